#include "WorkImage.h"

#include "afxexcept.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace {

// Tiles are copied a few at a time in the order they are first touched:
// small pages, so that a copy costs what it holds (a huge page would be
// cleared whole the first time one tile in it is written).
ByteBuffer AllocTilePool(std::uint64_t bytes)
{
    if (bytes > static_cast<std::uint64_t>(PTRDIFF_MAX))
        AfxThrowMemoryException();
    void* p = std::calloc(bytes ? static_cast<std::size_t>(bytes) : 1, 1);
    if (!p)
        AfxThrowMemoryException();
    return ByteBuffer(static_cast<std::uint8_t*>(p));
}

}  // namespace

WorkImage::WorkImage(int width, int height, const std::uint8_t* packed) : WorkImage(width, height, ByteBuffer())
{
    CopyRows(packed);
}

WorkImage::WorkImage(int width, int height, ByteBuffer packed) : WorkImage(width, height, 3, std::move(packed)) {}

WorkImage::WorkImage(int width, int height, int pixelBytes, ByteBuffer packed)
    : width(width), height(height), header{}, bits(nullptr),
      stride(static_cast<std::int64_t>(AfxPictureBytes(static_cast<std::uint64_t>(std::max(width, 0)), 1,
                                                       8 * static_cast<unsigned>(pixelBytes), 4, false)
                                           .rowBytes)),
      m_pixelBytes(pixelBytes)
{
    // The packed rows become the picture in their own buffer: as they are
    // where they have no fill, else spread out to the stride in place, so
    // that opening never holds the picture twice.
    const std::uint64_t bytes = BufferSize();
    const std::uint64_t packedBytes = PackedBytes();
    // Everything is checked before anything is reserved: the source copy
    // is touched only later, and the system would grant it now either way.
    // The source copy needs at most the picture's pixels without fill; the
    // packed rows, held already, grow only by their fill.
    AfxCheckMemory(packed ? bytes : bytes + packedBytes);

    header = HeaderFor(width, height);

    if (!packed) {
        m_bits = AfxAllocZeroed(bytes);
    } else if (bytes == packedBytes) {
        m_bits = std::move(packed);
    } else {
        void* grown = std::realloc(packed.get(), static_cast<std::size_t>(bytes));
        if (!grown)
            AfxThrowMemoryException();
        packed.release();
        m_bits.reset(static_cast<std::uint8_t*>(grown));
        SpreadRows();
    }
    bits = m_bits.get();

    // One tile table and one reservation for every copy, its pages touched
    // only as tiles are copied; the first few are touched now, so that the
    // first step after opening pays no more than a later one.
    const std::int64_t across = width > 0 ? (static_cast<std::int64_t>(width) + kTileSide - 1) >> kTileShift : 0;
    const std::int64_t down = height > 0 ? (static_cast<std::int64_t>(height) + kTileSide - 1) >> kTileShift : 0;
    const std::uint64_t tiles = static_cast<std::uint64_t>(across) * static_cast<std::uint64_t>(down);
    m_tilesAcross = across;
    m_tiles.assign(static_cast<std::size_t>(tiles),
                   SourceTile{reinterpret_cast<std::uintptr_t>(bits), static_cast<std::uintptr_t>(stride)});
    m_tileCopies.assign(static_cast<std::size_t>(tiles), nullptr);
    m_tilePool = AllocTilePool(packedBytes);
    const std::uint64_t kTouchedAtOnce = 64 * static_cast<std::uint64_t>(m_pixelBytes) * kTileSide * kTileSide;
    std::memset(m_tilePool.get(), 0, static_cast<std::size_t>(std::min(packedBytes, kTouchedAtOnce)));
    m_sourcePledge.Hold(packedBytes);
}

void WorkImage::SpreadRows()
{
    // From the last row down, each row moves to a place at or after its
    // own, past every row still to move; the fill bytes become 0.
    std::uint8_t* const rows = m_bits.get();
    const std::size_t rowBytes = static_cast<std::size_t>(m_pixelBytes) * static_cast<std::size_t>(width);
    for (std::int64_t row = static_cast<std::int64_t>(height) - 1; row >= 0; --row) {
        std::uint8_t* to = rows + row * stride;
        std::memmove(to, rows + row * static_cast<std::int64_t>(rowBytes), rowBytes);
        std::memset(to + rowBytes, 0, static_cast<std::size_t>(stride) - rowBytes);
    }
}

void WorkImage::CopyRows(const std::uint8_t* packed)
{
    // The fill bytes at the end of each row stay 0.
    const std::size_t rowBytes = static_cast<std::size_t>(m_pixelBytes) * static_cast<std::size_t>(width);
    for (int row = 0; row < height; ++row)
        std::memcpy(bits + row * stride, packed + row * rowBytes, rowBytes);
}

void WorkImage::CopyTile(std::size_t i)
{
    if (m_tileCopies[i])
        return;
    ReserveTile(i);
    FillTile(i);
}

void WorkImage::ReserveTile(std::size_t i)
{
    if (m_tileCopies[i])
        return;
    const std::int64_t x = (static_cast<std::int64_t>(i) % m_tilesAcross) << kTileShift;
    const std::int64_t y = (static_cast<std::int64_t>(i) / m_tilesAcross) << kTileShift;
    const std::size_t rowBytes = static_cast<std::size_t>(m_pixelBytes) *
                                 static_cast<std::size_t>(std::min<std::int64_t>(kTileSide, width - x));
    const std::int64_t rows = std::min<std::int64_t>(kTileSide, height - y);
    std::uint8_t* copy = m_tilePool.get() + m_poolUsed;
    m_tileCopies[i] = copy;
    m_tiles[i] = SourceTile{reinterpret_cast<std::uintptr_t>(copy) -
                                static_cast<std::uintptr_t>(y * rowBytes + m_pixelBytes * x),
                            rowBytes};
    m_poolUsed += rowBytes * static_cast<std::uint64_t>(rows);
    m_sourcePledge.Hold(PackedBytes() - m_poolUsed);
}

void WorkImage::FillTile(std::size_t i) const
{
    const std::int64_t x = (static_cast<std::int64_t>(i) % m_tilesAcross) << kTileShift;
    const std::int64_t y = (static_cast<std::int64_t>(i) / m_tilesAcross) << kTileShift;
    const std::size_t rowBytes = m_tiles[i].pitch;
    const std::int64_t rows = std::min<std::int64_t>(kTileSide, height - y);
    std::uint8_t* copy = m_tileCopies[i];
    for (std::int64_t row = 0; row < rows; ++row)
        std::memcpy(copy + row * static_cast<std::int64_t>(rowBytes), bits + (y + row) * stride + m_pixelBytes * x,
                    rowBytes);
}

void WorkImage::PreparePool(std::uint64_t from, std::uint64_t to)
{
    // A big step's copies fill the pool from `from` to `to` in one go: there
    // whole huge pages are used whole, and the kernel provides one per 2 MB
    // instead of a fault per small page.
    constexpr std::uint64_t kHuge = std::uint64_t{2} << 20;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(m_tilePool.get());
    const std::uintptr_t first = (base + from + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (base + to) & ~(kHuge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void WorkImage::CopyAllTiles()
{
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        CopyTile(i);
}

std::vector<std::uint8_t> WorkImage::SourceCopy() const
{
    std::vector<std::uint8_t> out(bits, bits + BufferSize());
    ForCopiedTiles(WholeRect(), [&](const std::uint8_t* at, std::int64_t pitch, std::int64_t x, std::int64_t y,
                                    std::int64_t columns, std::int64_t rows) {
        for (std::int64_t row = 0; row < rows; ++row)
            std::memcpy(out.data() + (y + row) * stride + m_pixelBytes * x, at + row * pitch,
                        static_cast<std::size_t>(m_pixelBytes) * static_cast<std::size_t>(columns));
    });
    return out;
}

WorkImage::Patch WorkImage::ReadPatch(const PixelRect& r, Buffer from) const
{
    Patch patch;
    patch.rect = r;
    if (r.Empty())
        return patch;
    const std::int64_t columns = static_cast<std::int64_t>(r.right) - r.left + 1;
    const std::size_t rowBytes = static_cast<std::size_t>(m_pixelBytes) * static_cast<std::size_t>(columns);
    patch.pixels.resize(rowBytes * static_cast<std::size_t>(r.top - r.bottom + 1));
    for (std::int64_t y = r.bottom; y <= r.top; ++y)
        std::memcpy(patch.pixels.data() + (y - r.bottom) * static_cast<std::int64_t>(rowBytes),
                    bits + y * stride + m_pixelBytes * static_cast<std::int64_t>(r.left), rowBytes);
    if (from == Buffer::source)
        ForCopiedTiles(r, [&](const std::uint8_t* at, std::int64_t pitch, std::int64_t x, std::int64_t y,
                              std::int64_t count, std::int64_t rows) {
            for (std::int64_t row = 0; row < rows; ++row)
                std::memcpy(patch.pixels.data() + (y + row - r.bottom) * static_cast<std::int64_t>(rowBytes) +
                                m_pixelBytes * (x - r.left),
                            at + row * pitch, static_cast<std::size_t>(m_pixelBytes) * static_cast<std::size_t>(count));
        });
    // The extra plane is kept alike.
    if (m_extra)
        patch.planes.push_back(m_extra->ReadPatch(r, from));
    return patch;
}

void WorkImage::WritePatch(const Patch& patch, Buffer to)
{
    const PixelRect& r = patch.rect;
    if (r.Empty())
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(m_pixelBytes) *
                                 (static_cast<std::size_t>(r.right) - static_cast<std::size_t>(r.left) + 1);
    // Either way every tile of r gets its copy: the source keeps its own
    // pixels where bits change, and source pixels can be written only in a copy.
    for (std::int64_t y = r.bottom; y <= r.top; y += kTileSide)
        CopyTiles(y, r.left, r.right);
    CopyTiles(r.top, r.left, r.right);
    if (to == Buffer::working) {
        for (std::int64_t y = r.bottom; y <= r.top; ++y)
            std::memcpy(bits + y * stride + m_pixelBytes * static_cast<std::int64_t>(r.left),
                        patch.pixels.data() + (y - r.bottom) * static_cast<std::int64_t>(rowBytes), rowBytes);
        m_written.Unite(r);
    } else {
        ForCopiedTiles(r, [&](std::uint8_t* at, std::int64_t pitch, std::int64_t x, std::int64_t y, std::int64_t count,
                              std::int64_t rows) {
            for (std::int64_t row = 0; row < rows; ++row)
                std::memcpy(at + row * pitch,
                            patch.pixels.data() + (y + row - r.bottom) * static_cast<std::int64_t>(rowBytes) +
                                m_pixelBytes * (x - r.left),
                            static_cast<std::size_t>(m_pixelBytes) * static_cast<std::size_t>(count));
        });
    }
    m_changed.Unite(r);
    if (m_extra && !patch.planes.empty())
        m_extra->WritePatch(patch.planes.front(), to);
}

void WorkImage::SetExtra(int pixelBytes, ByteBuffer packed)
{
    m_extra = std::make_unique<WorkImage>(width, height, pixelBytes, std::move(packed));
}

void WorkImage::MarkAllChanged()
{
    CopyAllTiles();
    m_allChanged = true;
    m_written = WholeRect();
}

std::uint8_t* WorkImage::ChangeBits()
{
    MarkAllChanged();
    return bits;
}

void WorkImage::SetSource(const std::uint8_t* rows)
{
    MarkAllChanged();
    ForCopiedTiles(WholeRect(), [&](std::uint8_t* at, std::int64_t pitch, std::int64_t x, std::int64_t y,
                                    std::int64_t columns, std::int64_t count) {
        for (std::int64_t row = 0; row < count; ++row)
            std::memcpy(at + row * pitch, rows + (y + row) * stride + m_pixelBytes * x,
                        static_cast<std::size_t>(m_pixelBytes) * static_cast<std::size_t>(columns));
    });
}

WorkImage::~WorkImage() = default;

BITMAPINFOHEADER WorkImage::HeaderFor(int width, int height)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(
        BytesFor(static_cast<std::uint64_t>(std::max(width, 0)), static_cast<std::uint64_t>(std::max(height, 0))));
    return header;
}

void WorkImage::GetDib(BITMAPINFOHEADER* out, const std::uint8_t** outBits) const
{
    std::memcpy(out, &header, sizeof header);
    *outBits = bits;
}

void WorkImage::PixelRect::Unite(const PixelRect& other)
{
    if (other.Empty())
        return;
    if (Empty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    bottom = std::min(bottom, other.bottom);
    right = std::max(right, other.right);
    top = std::max(top, other.top);
}

WorkImage::PixelRect WorkImage::TakeWrittenRect()
{
    const PixelRect written = m_written;
    m_written = PixelRect{0, 0, -1, -1};
    return written;
}
