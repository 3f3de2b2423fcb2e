// The document's editable picture: a 24-bit bottom-up DIB with a working
// buffer (shown, edited, saved) and a source buffer (the picture before the
// current distortion). The warp members are defined with the engine.
#pragma once

#include "SmoothSampler.h"
#include "afxmem.h"
#include "afxtypes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

struct WarpVertex {
    std::int32_t x;     // destination column
    std::int32_t y;     // destination row
    std::int32_t srcX;  // source column
    std::int32_t srcY;  // source row
};

struct WarpTriangle {
    WarpVertex v[3];
};

// How the warp reads the source: the nearest pixel to each destination
// pixel's source position (the default), or smoothly, interpolated where
// the warp enlarges and averaged over the pixel's source area where it
// shrinks (editor/engine/SmoothSampler.h).
enum class Sampling { nearest, smooth };

class WorkImage {
public:
    // packed: height rows of 3 · width bytes, bottom row first.
    WorkImage(int width, int height, const std::uint8_t* packed);
    // The same picture in the packed buffer itself, its rows spread out to
    // the stride where they need fill (packed was allocated as ByteBuffers
    // are): no second full-size buffer.
    WorkImage(int width, int height, ByteBuffer packed);
    // A buffer of pixelBytes bytes per pixel laid out as the picture's (rows
    // of pixelBytes · width rounded up to 4 bytes): the extra plane.
    WorkImage(int width, int height, int pixelBytes, ByteBuffer packed);
    virtual ~WorkImage();
    WorkImage(const WorkImage&) = delete;
    WorkImage& operator=(const WorkImage&) = delete;

    // The header and the working pixels, to read: writing goes through
    // ChangeBits, which keeps the source copy in step.
    void GetDib(BITMAPINFOHEADER* out, const std::uint8_t** outBits) const;

    // Bytes per row of both buffers: 3 · width rounded up to a multiple of 4.
    static std::int64_t StrideOf(std::int64_t width)
    {
        return static_cast<std::int64_t>(AfxPictureBytes(static_cast<std::uint64_t>(width), 1, 24, 4, false).rowBytes);
    }
    // The size of one of the two buffers of a picture of that size.
    static std::uint64_t BytesFor(std::uint64_t width, std::uint64_t height)
    {
        return AfxPictureBytes(width, height, 24, 4, false).bytes;
    }
    // The header of a 24-bit bottom-up DIB of that size on rows of StrideOf.
    static BITMAPINFOHEADER HeaderFor(int width, int height);

    // What the file held beyond blue, green and red in 8 bits (alpha, the
    // low bytes of 16-bit samples), pixelBytes bytes per pixel in a buffer
    // of the picture's size and tiles. Every operation writes it at the
    // very pixels it writes the picture, from the same source positions,
    // and SaveSource and RestoreWorking copy it with the picture, so it
    // follows every step exactly. packed: height rows of pixelBytes · width
    // bytes, bottom row first. Null when the picture has none.
    void SetExtra(int pixelBytes, ByteBuffer packed);
    WorkImage* Extra() const { return m_extra.get(); }
    std::unique_ptr<WorkImage> TakeExtra() { return std::move(m_extra); }
    void SetExtra(std::unique_ptr<WorkImage> extra) { m_extra = std::move(extra); }
    int PixelBytes() const { return m_pixelBytes; }

    // --- engine (editor/engine) ---
    // x into 0 … width − 1, then y into 0 … height − 1.
    void ClampToImage(int& x, int& y) const;
    // Source pixel (x, y) after ClampToImage: reading never leaves the picture.
    void ReadSourcePixel(int x, int y, std::uint8_t out[3]) const;
    // Pixel (x, y) of bits; a position outside the picture writes nothing.
    void WritePixel(int x, int y, const std::uint8_t in[3]);
    // Row y of bits from column first to last: each pixel the source pixel
    // at (qx, qy), rounded and clamped, the position advancing by (dsx, dsy);
    // within a smooth MapTriangle, the source sampled smoothly there.
    void WarpRow(std::int64_t y, std::int64_t first, std::int64_t last, double qx, double qy, double dsx, double dsy);
    // sourceBits := bits and bits := sourceBits. Both leave the buffers byte
    // for byte as a copy of the whole buffer would, but copy only the changed
    // rectangle (see ChangedRect).
    void SaveSource();
    void RestoreWorking();
    virtual void MapTriangle(WarpTriangle triangle);
    void MovePointA(int x1, int y1, int x2, int y2);
    void MovePointB(int x1, int y1, int x2, int y2);
    void MoveCurve(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void ScaleRegion(int x1, int y1, int x2, int y2, double factor);

    // The rectangle, pixels inclusive, outside which bits and sourceBits are
    // known to be equal. Every written triangle row and every WritePixel grows
    // it; SaveSource and RestoreWorking empty it.
    struct PixelRect {
        int left, bottom, right, top;
        bool Empty() const { return left > right; }
        // The smallest rectangle holding both.
        void Unite(const PixelRect& other);
    };
    PixelRect ChangedRect() const { return m_changed; }
    // The rectangle of bits written since the last call, which empties it:
    // what a view must show again. Every write that grows the changed
    // rectangle grows it too, and so does RestoreWorking.
    PixelRect TakeWrittenRect();
    // The source copy is made tile by tile, each tile of kTileSide² pixels
    // just before bits first changes in it: where no tile has been copied,
    // the source is bits itself. A picture that is only looked at never pays
    // for a second copy, and a drag pays for the tiles it touches.
    static constexpr int kTileShift = 6;
    static constexpr int kTileSide = 1 << kTileShift;
    // Bytes held by the source tiles copied so far.
    std::uint64_t SourceTileBytes() const { return m_poolUsed; }

    // A rectangle of the picture's buffers as it was, to put back later:
    // what the step history keeps of the pixels a step changed.
    struct Patch {
        PixelRect rect{0, 0, -1, -1};
        std::vector<std::uint8_t> pixels;  // the rectangle's rows, bottom row first
        std::vector<Patch> planes;         // the extra plane's, if there is one
        std::uint64_t Bytes() const
        {
            std::uint64_t bytes = pixels.capacity();
            for (const Patch& plane : planes)
                bytes += plane.Bytes();
            return bytes;
        }
    };
    enum class Buffer { working, source };
    // The pixels of r (inside the picture) in that buffer.
    Patch ReadPatch(const PixelRect& r, Buffer from) const;
    // Puts a patch back into that buffer, keeping the lazy source and the
    // changed rectangle as true as the engine's own writes do: writing the
    // working pixels copies the source tiles first, and either write grows
    // the changed rectangle by the patch.
    void WritePatch(const Patch& patch, Buffer to);

    // The working pixels, to read: height rows of stride bytes.
    const std::uint8_t* Bits() const { return bits; }
    // The source pixels, laid out as Bits(), in a buffer of their own.
    std::vector<std::uint8_t> SourceCopy() const;
    // For code outside the engine that changes pixels itself. Both mark the
    // whole picture changed, so that the next SaveSource or RestoreWorking
    // copies all of it and a view shows all of it again.
    // The working pixels, to write.
    std::uint8_t* ChangeBits();
    // The source pixels := rows, laid out as Bits().
    void SetSource(const std::uint8_t* rows);
    // Reference behaviour for tests and benchmarks: every SaveSource and
    // RestoreWorking copies the whole buffer, the plain way.
    bool wholeBufferCopies = false;
    // Tests: triangles (and copies) of at least this many pixels take the
    // path of big steps, rows spread over the worker pool; 0 restores the
    // default.
    static void SetBigStepPixelsForTesting(std::int64_t pixels);

    int width;
    int height;
    WarpVertex* vertices = nullptr;
    // The sampling of the operations that follow, the same for every plane.
    Sampling sampling = Sampling::nearest;
    BITMAPINFOHEADER header;

private:
    // Written only by the engine, which keeps the changed rectangle and the
    // lazy source in step with every write, and through ChangeBits.
    std::uint8_t* bits;

public:
    std::int64_t stride;

    std::uint64_t BufferSize() const { return static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(stride); }
    // The pixels without the fill at the end of each row.
    std::uint64_t PackedBytes() const
    {
        return static_cast<std::uint64_t>(m_pixelBytes) * static_cast<std::uint64_t>(std::max(width, 0)) *
               static_cast<std::uint64_t>(std::max(height, 0));
    }

private:
    void CopyRows(const std::uint8_t* packed);
    // bits holds height packed rows of 3 · width bytes at its start: lays
    // them out stride bytes apart.
    void SpreadRows();
    void MarkAllChanged();

    ByteBuffer m_bits;
    int m_pixelBytes = 3;
    std::unique_ptr<WorkImage> m_extra;

    // The source, tile by tile, row-major from the bottom left. A tile not
    // yet copied reads from bits. Source pixel (x, y) of a tile lies at
    // origin + y · pitch + pixelBytes · x, in bits or in the tile's copy (the sums
    // taken modulo the address width, since a copy's origin lies outside
    // it), so that reading needs no position inside the tile.
    struct SourceTile {
        std::uintptr_t origin;
        std::uintptr_t pitch;
        template <int Bytes = 3>
        const std::uint8_t* Pixel(std::int64_t x, std::int64_t y) const
        {
            return reinterpret_cast<const std::uint8_t*>(origin + static_cast<std::uintptr_t>(y) * pitch +
                                                         Bytes * static_cast<std::uintptr_t>(x));
        }
    };
    std::size_t TileIndex(std::int64_t x, std::int64_t y) const
    {
        return static_cast<std::size_t>((y >> kTileShift) * m_tilesAcross + (x >> kTileShift));
    }
    const SourceTile& TileAt(std::int64_t x, std::int64_t y) const { return m_tiles[TileIndex(x, y)]; }
    // Copies tile i from bits unless it already is: bits must not have
    // changed in it since its source was last equal to it.
    void CopyTile(std::size_t i);
    // CopyTile in two halves, so that many tiles can be filled at once:
    // ReserveTile gives tile i its place in the pool and the table,
    // FillTile then copies its pixels there. No pixel of the tile may be
    // read between the two.
    void ReserveTile(std::size_t i);
    void FillTile(std::size_t i) const;
    // The pool's bytes [from, to) are about to be filled all at once.
    void PreparePool(std::uint64_t from, std::uint64_t to);
    // The tiles holding row y from column first to last.
    void CopyTiles(std::int64_t y, std::int64_t first, std::int64_t last)
    {
        for (std::int64_t x = first & ~std::int64_t(kTileSide - 1); x <= last; x += kTileSide)
            if (!m_tileCopies[TileIndex(x, y)])
                CopyTile(TileIndex(x, y));
    }
    void CopyAllTiles();
    // Calls f(at, pitch, x, y, columns, rows) for each copied tile meeting r, with
    // the part of r inside it: (x, y) its bottom left pixel in the picture,
    // `at` that pixel in the tile's copy, whose rows lie pitch bytes apart.
    template <typename F>
    void ForCopiedTiles(const PixelRect& r, F f) const;
    std::int64_t m_tilesAcross = 0;
    std::vector<SourceTile> m_tiles;
    std::vector<std::uint8_t*> m_tileCopies;  // null until copied
    // Copies are handed out from one reservation the size of the picture's
    // pixels, in the order tiles are first touched and each as large as
    // its part of the picture (the last tiles of a row or column are
    // narrower or lower), so that memory grows with the tiles a drag
    // touches and never beyond one copy of the picture.
    ByteBuffer m_tilePool;
    std::uint64_t m_poolUsed = 0;

    // --- engine ---
    void GrowChanged(int left, int right, int y);
    void GrowChanged(const PixelRect& r);
    void CopyChanged(bool toWorking);
    // WarpRow for a row whose tiles have all been copied already.
    void WarpCopiedRow(std::int64_t y, std::int64_t first, std::int64_t last, double qx, double qy, double dsx,
                       double dsy) const;
    // MapTriangle's rows of a big triangle, spread over the worker pool.
    struct RowSpan {
        std::int64_t y, xs, first, last;
        double rx, ry;
    };
    void WarpRowsInParallel(const std::vector<RowSpan>& rows, double dsx, double dsy);
    // Up to 64 rows of consecutive y, side by side (their tiles copied).
    void WarpRowGroup(const RowSpan* rows, std::size_t count, double dsx, double dsy) const;
    std::vector<RowSpan> m_rowSpans;  // kept between steps: no allocation in a step
    // The box of the triangle being drawn; only read when m_smoothRows is set.
    bool m_smoothRows = false;
    SmoothBox m_box;
    // The box's weights, made when a triangle first needs them.
    struct SmoothTables {
        SmoothAxisTable x, y;
    };
    std::unique_ptr<SmoothTables> m_smoothTables;
    void BuildSmoothTables();
    const SmoothAxisTable* SmoothTableX() const { return m_smoothTables ? &m_smoothTables->x : nullptr; }
    const SmoothAxisTable* SmoothTableY() const { return m_smoothTables ? &m_smoothTables->y : nullptr; }
    PixelRect WholeRect() const { return PixelRect{0, 0, width - 1, height - 1}; }
    PixelRect m_changed{0, 0, -1, -1};
    PixelRect m_written{0, 0, -1, -1};
    bool m_allChanged = false;
    // The tiles not yet copied, spoken for until they are.
    AfxMemoryPledge m_sourcePledge;
};

template <typename F>
void WorkImage::ForCopiedTiles(const PixelRect& r, F f) const
{
    if (r.Empty())
        return;
    const std::int64_t mask = kTileSide - 1;
    for (std::int64_t ty = r.bottom & ~mask; ty <= r.top; ty += kTileSide)
        for (std::int64_t tx = r.left & ~mask; tx <= r.right; tx += kTileSide) {
            std::uint8_t* const copy = m_tileCopies[TileIndex(tx, ty)];
            if (!copy)
                continue;
            const std::int64_t x0 = std::max<std::int64_t>(tx, r.left);
            const std::int64_t x1 = std::min<std::int64_t>(tx + mask, r.right);
            const std::int64_t y0 = std::max<std::int64_t>(ty, r.bottom);
            const std::int64_t y1 = std::min<std::int64_t>(ty + mask, r.top);
            const std::int64_t pitch = static_cast<std::int64_t>(m_tiles[TileIndex(tx, ty)].pitch);
            f(copy + (y0 - ty) * pitch + m_pixelBytes * (x0 - tx), pitch, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
        }
}
