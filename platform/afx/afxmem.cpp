#include "afxmem.h"

#include "afxexcept.h"

#include <cstddef>
#include <limits>

namespace {

bool representable(std::uint64_t bytes)
{
    return bytes <= static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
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
    return ByteBuffer(static_cast<std::uint8_t*>(p));
}

ByteBuffer AfxAllocBytes(std::uint64_t bytes)
{
    if (!representable(bytes))
        AfxThrowMemoryException();
    void* p = std::malloc(bytes ? static_cast<std::size_t>(bytes) : 1);
    if (!p)
        AfxThrowMemoryException();
    return ByteBuffer(static_cast<std::uint8_t*>(p));
}
