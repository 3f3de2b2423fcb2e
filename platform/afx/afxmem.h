// Pixel and palette buffers. Sizes are computed in 64 bits by the caller; a
// size the machine cannot hold or allocate becomes the framework's memory
// exception instead of a crash or a silently short buffer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

struct AfxFreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};

using ByteBuffer = std::unique_ptr<std::uint8_t[], AfxFreeDeleter>;

// Zero-filled buffer of the given size; throws CMemoryException*.
ByteBuffer AfxAllocZeroed(std::uint64_t bytes);
// Buffer with undefined content; throws CMemoryException*.
ByteBuffer AfxAllocBytes(std::uint64_t bytes);
