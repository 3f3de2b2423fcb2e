#include "FuzzSupport.h"

#include "afxmem.h"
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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    struct Silent : AfxServicesOverride {
        int ShowMessageBox(const MessageBoxRequest& request) override { return AfxDefaultButton(request.style); }
    };
    static Silent silent;

    // In /proc/meminfo's form, in kB, with no swap to add.
    static InputFile meminfo;
    const std::string text = "MemTotal: " + std::to_string(kFuzzMemoryBudget / 1024) +
                             " kB\nMemAvailable: " + std::to_string(kFuzzMemoryBudget / 1024) + " kB\nSwapFree: 0 kB\n";
    meminfo.Replace(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    AfxSetMeminfoPathForTesting(meminfo.Path().c_str());
    return 0;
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

bool ReadThroughArchive(Image& image, const std::uint8_t* data, std::size_t size)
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
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    CheckBufferIsWhole(image.GetBits(), image.GetBitsSize());
    return true;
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
