#include "afxmem.h"

#include "afxexcept.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

bool representable(std::uint64_t bytes)
{
    return bytes <= static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

// a · b + c without wrapping; false when it would not fit in 64 bits.
bool mulAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t& out)
{
    std::uint64_t product;
    return !__builtin_mul_overflow(a, b, &product) && !__builtin_add_overflow(product, c, &out);
}

std::atomic<std::uint64_t> pledged{0};
std::string meminfoPath = "/proc/meminfo";

// Reads a small file of /proc in one go; empty when it cannot be read.
std::string readProcFile(const char* path)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// A "Name:   123 kB" line of /proc/meminfo in bytes; false when missing.
bool meminfoField(const std::string& text, const char* name, std::uint64_t& bytes)
{
    const std::string key = std::string("\n") + name + ":";
    const std::size_t at = ("\n" + text).find(key);
    if (at == std::string::npos)
        return false;
    bytes = std::strtoull(text.c_str() + at + key.size() - 1, nullptr, 10) * 1024;
    return true;
}

// What the memory and swap can give; unlimited when the system does not say.
std::uint64_t systemAvailable()
{
    const std::string text = readProcFile(meminfoPath.c_str());
    std::uint64_t available = 0, swapFree = 0;
    if (!meminfoField(text, "MemAvailable", available))
        return kUnlimited;
    meminfoField(text, "SwapFree", swapFree);
    return available + swapFree;
}

// Room left under one resource limit, given what the process uses of it.
std::uint64_t roomUnder(int resource, std::uint64_t used)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnlimited;
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

std::uint64_t processLimitRoom()
{
    rlimit as{}, data{};
    const bool limitedAs = ::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
    const bool limitedData = ::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY;
    if (!limitedAs && !limitedData)
        return kUnlimited;
    // statm: total size and data (with stack) in pages.
    unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, dataPages = 0;
    std::sscanf(readProcFile("/proc/self/statm").c_str(), "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared,
                &text, &lib, &dataPages);
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return std::min(roomUnder(RLIMIT_AS, size * page), roomUnder(RLIMIT_DATA, dataPages * page));
}

// Reading the system's figures costs a few microseconds; reservations this
// small are left to the allocator.
constexpr std::uint64_t kCheckedFrom = std::uint64_t(1) << 20;

// Whole-picture buffers are filled once and then walked end to end. Backing
// them with huge pages cuts the cost of first touching them (and of giving
// them back) severalfold: one fault per 2 MB instead of one per 4 KB.
constexpr std::uint64_t kHugeBufferBytes = std::uint64_t(2) << 20;

std::atomic<bool> hugePictureBuffers{true};

// Advice for a whole-picture buffer: huge pages, or small ones where the
// program asked for them (a system that backs everything with huge pages
// would otherwise give them unasked).
void advisePictureBuffer(void* p, std::size_t bytes)
{
    ::madvise(p, bytes, hugePictureBuffers.load(std::memory_order_relaxed) ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
}

void preferHugePages(void* p, std::uint64_t bytes)
{
    if (bytes < kHugeBufferBytes)
        return;
    // Every page the buffer touches, its first and last included: a buffer
    // the allocator mapped on its own stays one mapping then, which it can
    // still grow in place (realloc) instead of copying it.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
    // Only advice: without transparent huge pages the buffer stays as it is.
    if (end > begin)
        advisePictureBuffer(reinterpret_cast<void*>(begin), end - begin);
}

}  // namespace

AfxPictureSize AfxPictureBytes(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel, unsigned rowAlign,
                               bool checkMemory)
{
    // Bits of a row, rounded up to whole alignment units.
    const std::uint64_t unitBits = 8 * static_cast<std::uint64_t>(rowAlign ? rowAlign : 1);
    std::uint64_t rowBits;
    if (!mulAdd(width, bitsPerPixel, unitBits - 1, rowBits))
        AfxThrowMemoryException();
    const std::uint64_t rowBytes = rowBits / unitBits * (unitBits / 8);
    std::uint64_t bytes;
    if (!mulAdd(rowBytes, height, 0, bytes) || !representable(bytes))
        AfxThrowMemoryException();
    if (checkMemory)
        AfxCheckMemory(bytes);
    return {rowBytes, bytes};
}

std::uint64_t AfxAvailableMemory()
{
    const std::uint64_t system = systemAvailable();
    const std::uint64_t spoken = pledged.load();
    const std::uint64_t free = system == kUnlimited ? kUnlimited : (system > spoken ? system - spoken : 0);
    return std::min(free, processLimitRoom());
}

void AfxCheckMemory(std::uint64_t bytes)
{
    if (!representable(bytes) || (bytes >= kCheckedFrom && bytes > AfxAvailableMemory()))
        AfxThrowMemoryException();
}

void AfxMemoryPledge::Hold(std::uint64_t bytes)
{
    Release();
    m_bytes = bytes;
    pledged += bytes;
}

void AfxMemoryPledge::Release()
{
    pledged -= m_bytes;
    m_bytes = 0;
}

void AfxSetHugePictureBuffers(bool huge)
{
    hugePictureBuffers = huge;
}

bool AfxHugePictureBuffers()
{
    return hugePictureBuffers;
}

void AfxSetMeminfoPathForTesting(const char* path)
{
    meminfoPath = path ? path : "/proc/meminfo";
}

ByteBuffer AfxAllocZeroed(std::uint64_t bytes)
{
    if (!representable(bytes))
        AfxThrowMemoryException();
    // calloc leaves fresh pages untouched, so a large buffer costs nothing
    // until it is written.
    void* p = std::calloc(bytes ? static_cast<std::size_t>(bytes) : 1, 1);
    if (!p)
        AfxThrowMemoryException();
    preferHugePages(p, bytes);
    return ByteBuffer(static_cast<std::uint8_t*>(p));
}

ByteBuffer AfxAllocBytes(std::uint64_t bytes)
{
    if (!representable(bytes))
        AfxThrowMemoryException();
    void* p;
    if (bytes >= kHugeBufferBytes) {
        // On huge-page boundaries and in whole huge pages, so that every
        // part of it can be one, its first and last 2 MB included (only
        // those lying wholly inside the buffer can be, and the allocator's
        // own header, written first, keeps the one it lies in in small
        // pages). A calloc'd buffer cannot be placed so; this one need not
        // be cleared. It costs at most one huge page more than asked for.
        const std::uint64_t rounded = (bytes + kHugeBufferBytes - 1) & ~(kHugeBufferBytes - 1);
        if (!representable(rounded))
            AfxThrowMemoryException();
        p = std::aligned_alloc(static_cast<std::size_t>(kHugeBufferBytes), static_cast<std::size_t>(rounded));
        if (p)
            advisePictureBuffer(p, static_cast<std::size_t>(rounded));
    } else {
        p = std::malloc(bytes ? static_cast<std::size_t>(bytes) : 1);
    }
    if (!p)
        AfxThrowMemoryException();
    return ByteBuffer(static_cast<std::uint8_t*>(p));
}

void AfxResizeBytes(ByteBuffer& buffer, std::uint64_t bytes)
{
    if (!representable(bytes))
        AfxThrowMemoryException();
    void* p = std::realloc(buffer.get(), bytes ? static_cast<std::size_t>(bytes) : 1);
    if (!p)
        AfxThrowMemoryException();
    static_cast<void>(buffer.release());
    buffer.reset(static_cast<std::uint8_t*>(p));
    preferHugePages(p, bytes);
}

void AfxPreferSmallPages(void* data, std::uint64_t bytes)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    // Only advice: where it is not taken the pages stay as they were.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_NOHUGEPAGE);
}

void AfxPagePrefetch::Start(void* data, std::uint64_t bytes)
{
    Stop();
    // Below this the filling pays little for its pages.
    constexpr std::uint64_t kWorthIt = std::uint64_t{64} << 20;
    if (!data || bytes < kWorthIt)
        return;
#ifdef MADV_POPULATE_WRITE
    m_stop = false;
    // Without a thread (a process limit) the filling pays for its pages
    // itself, as it would without the prefetch.
    try {
        m_thread = std::thread([this, data, bytes] {
            const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
            const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
            const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
            // Pieces of 8 MB, so that a stop is heard soon.
            constexpr std::uintptr_t kPiece = std::uintptr_t{8} << 20;
            for (std::uintptr_t top = end; top > begin && !m_stop.load(std::memory_order_relaxed);) {
                const std::uintptr_t bottom = top - begin > kPiece ? top - kPiece : begin;
                // The system may not know the request (older kernels): then nothing.
                if (::madvise(reinterpret_cast<void*>(bottom), top - bottom, MADV_POPULATE_WRITE) != 0)
                    return;
                top = bottom;
            }
        });
    } catch (const std::system_error&) {}
#endif
}

void AfxPagePrefetch::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}
