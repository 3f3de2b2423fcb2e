#include "FuzzSupport.h"

#include "afxmsgbox.h"
#include "afxservices.h"

#include <cstdlib>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_FUZZ_ASAN 1
#include <sanitizer/asan_interface.h>
#endif
#endif
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::uint32_t le16(const std::uint8_t* p)
{
    return p[0] | p[1] << 8;
}

std::uint64_t magnitude32(const std::uint8_t* p)
{
    const auto v = static_cast<std::int32_t>(le16(p) | le16(p + 2) << 16);
    return v < 0 ? -static_cast<std::int64_t>(v) : v;
}

} // namespace

bool TgaDeclaresTooManyPixels(const std::uint8_t* data, std::size_t size)
{
    return size >= 16 && static_cast<std::uint64_t>(le16(data + 12)) * le16(data + 14) > kMaxFuzzPixels;
}

bool BmpDeclaresTooManyPixels(const std::uint8_t* data, std::size_t size)
{
    return size >= 26 && magnitude32(data + 18) * magnitude32(data + 22) > kMaxFuzzPixels;
}

bool JpegDeclaresTooManyPixels(const std::uint8_t* data, std::size_t size)
{
    // SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC); height and width
    // follow the length and the precision.
    for (std::size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] != 0xFF || (data[i + 1] & 0xF0) != 0xC0)
            continue;
        const unsigned marker = data[i + 1];
        if (marker == 0xC4 || marker == 0xC8 || marker == 0xCC)
            continue;
        const std::uint64_t height = data[i + 5] << 8 | data[i + 6];
        const std::uint64_t width = data[i + 7] << 8 | data[i + 8];
        if (width * height > kMaxFuzzPixels)
            return true;
    }
    return false;
}

bool PngDeclaresTooManyPixels(const std::uint8_t* data, std::size_t size)
{
    const auto be32 = [data](std::size_t at) {
        return std::uint64_t(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
    };
    return size >= 24 && be32(16) * be32(20) > kMaxFuzzPixels;
}

void SilenceMessageBoxes()
{
    struct Silent : AfxServicesOverride {
        int ShowMessageBox(const MessageBoxRequest& request) override { return AfxDefaultButton(request.style); }
    };
    static Silent silent;
}

InputFile::InputFile() : m_fd(::memfd_create("fuzz-input", 0))
{
    if (m_fd < 0)
        throw std::runtime_error("memfd_create failed");
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

InputFile::~InputFile()
{
    ::close(m_fd);
}

void InputFile::Replace(const std::uint8_t* data, std::size_t size)
{
    if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
}

int InputFile::NewDescriptor() const
{
    // A dup shares the offset with m_fd, which nobody else moves.
    const int fd = ::dup(m_fd);
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    return fd;
}

void ReadThroughArchive(Image& image, const std::uint8_t* data, std::size_t size)
{
    static InputFile input;
    input.Replace(data, size);
    CFile file(input.NewDescriptor(), input.Path().c_str());
    try {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        image.Load(ar);
        image.ConvertTo24();
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    CheckBufferIsWhole(image.GetBits(), image.GetBitsSize());
}

void CheckBufferIsWhole(const std::uint8_t* p, std::uint64_t size)
{
    if (size == 0)
        return;
#ifdef MORVANE_FUZZ_ASAN
    if (__asan_region_is_poisoned(const_cast<std::uint8_t*>(p), size))
        __builtin_trap();
#else
    volatile std::uint8_t sum = 0;
    for (const std::uint8_t* end = p + size; p != end; ++p)
        sum = sum + *p;
#endif
}
