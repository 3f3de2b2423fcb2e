// Pixel and palette buffers. Every picture buffer's size comes from
// AfxPictureBytes, in 64 bits, and is checked against what the system can
// give before anything is reserved: Linux grants almost any reservation and
// kills the process later, when the pages are touched, so a size the machine
// cannot hold must become the framework's memory exception up front.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

struct AfxFreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};

using ByteBuffer = std::unique_ptr<std::uint8_t[], AfxFreeDeleter>;

// The layout of a picture buffer: height rows of width pixels at
// bitsPerPixel, each row rounded up to a multiple of rowAlign bytes.
struct AfxPictureSize {
    std::uint64_t rowBytes;
    std::uint64_t bytes;  // rowBytes · height
};

// Computes the layout in 64 bits; throws CMemoryException* when the size
// cannot be represented. With checkMemory, also when the system cannot give
// that many bytes now (see AfxCheckMemory).
AfxPictureSize AfxPictureBytes(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel, unsigned rowAlign,
                               bool checkMemory = true);

// What this process can still be given, in bytes: the available memory and
// swap, within its address-space and data-size limits, less what pending
// reservations (AfxMemoryPledge) have already spoken for.
std::uint64_t AfxAvailableMemory();
// Throws CMemoryException* when bytes more cannot be had.
void AfxCheckMemory(std::uint64_t bytes);

// Memory reserved now but touched only later (a copy made on first use):
// while the pledge lives, AfxAvailableMemory counts it as taken.
class AfxMemoryPledge {
public:
    AfxMemoryPledge() = default;
    ~AfxMemoryPledge() { Release(); }
    AfxMemoryPledge(const AfxMemoryPledge&) = delete;
    AfxMemoryPledge& operator=(const AfxMemoryPledge&) = delete;
    // Speaks for bytes (in place of what the pledge held before).
    void Hold(std::uint64_t bytes);
    void Release();

private:
    std::uint64_t m_bytes = 0;
};

// Whether whole-picture buffers ask for transparent huge pages (the default)
// or for small ones. Huge pages make loads faster, one fault per 2 MB; small
// ones give a process that has just started its first pages sooner, for a
// program that must hold a whole picture before it can show any of it. Set
// once at start, before any picture is read.
void AfxSetHugePictureBuffers(bool huge);
bool AfxHugePictureBuffers();

// Tests: read the available memory from a file in /proc/meminfo's format
// instead; null restores the real one.
void AfxSetMeminfoPathForTesting(const char* path);

// Zero-filled buffer of the given size; throws CMemoryException*.
ByteBuffer AfxAllocZeroed(std::uint64_t bytes);
// Buffer with undefined content, for one its user fills whole before reading
// it (a large one is laid out for huge pages, which makes it cheaper to fill
// than a zero-filled one); throws CMemoryException*.
ByteBuffer AfxAllocBytes(std::uint64_t bytes);
// Grows (or shrinks) a buffer of either kind to bytes, keeping its content
// up to the smaller size; a large one mapped on its own grows where it lies
// without being copied, so its old and new sizes are never held at once.
// Throws CMemoryException* and leaves the buffer as it was.
void AfxResizeBytes(ByteBuffer& buffer, std::uint64_t bytes);

// Asks for small pages over the part of a buffer from data for bytes: the
// kernel then never compacts memory to fault it in, which it may do for a
// huge page, at length, when another program has just freed its memory.
void AfxPreferSmallPages(void* data, std::uint64_t bytes);

// Has the system provide the pages of a large buffer on a thread of its own,
// from its end backwards, while its owner fills it: the kernel's clearing of
// fresh pages then runs beside the filling instead of inside it. The pages'
// contents are never touched, so the owner may write anywhere meanwhile.
// Nothing happens for a small buffer or where the system cannot do it
// (nor where it cannot make a thread).
// Stop (or the destructor) waits for the thread; call it before the buffer
// is freed or moved.
class AfxPagePrefetch {
public:
    AfxPagePrefetch() = default;
    ~AfxPagePrefetch() { Stop(); }
    AfxPagePrefetch(const AfxPagePrefetch&) = delete;
    AfxPagePrefetch& operator=(const AfxPagePrefetch&) = delete;

    void Start(void* data, std::uint64_t bytes);
    void Stop();

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
