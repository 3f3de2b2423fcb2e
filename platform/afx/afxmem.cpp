#include "afxmem.h"

#include "afxexcept.h"

#include <cstddef>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool representable(std::uint64_t bytes)
{
    return bytes <= static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

// Whole-picture buffers are filled once and then walked end to end. Backing
// them with huge pages cuts the cost of first touching them (and of giving
// them back) severalfold: one fault per 2 MB instead of one per 4 KB.
constexpr std::uint64_t hugeBufferBytes = std::uint64_t(8) << 20;

void preferHugePages(void* p, std::uint64_t bytes)
{
    if (bytes < hugeBufferBytes)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
    // Only advice: without transparent huge pages the buffer stays as it is.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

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
    void* p = std::malloc(bytes ? static_cast<std::size_t>(bytes) : 1);
    if (!p)
        AfxThrowMemoryException();
    preferHugePages(p, bytes);
    return ByteBuffer(static_cast<std::uint8_t*>(p));
}
