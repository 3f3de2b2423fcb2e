// The document's editable picture: a 24-bit bottom-up DIB with a working
// buffer (shown, edited, saved) and a source buffer (the picture before the
// current distortion). The warp members are defined with the engine.
#pragma once

#include "afxmem.h"
#include "afxtypes.h"

#include <cstdint>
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

class WorkImage {
public:
    // packed: height rows of 3 · width bytes, bottom row first.
    WorkImage(int width, int height, const std::uint8_t* packed);
    // The same picture, taking over the packed buffer where its rows need no
    // fill (bits then is that buffer): one full-size buffer less to fill.
    WorkImage(int width, int height, ByteBuffer packed);
    virtual ~WorkImage();
    WorkImage(const WorkImage&) = delete;
    WorkImage& operator=(const WorkImage&) = delete;

    void GetDib(BITMAPINFOHEADER* out, std::uint8_t** outBits) const;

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

    // --- engine (editor/engine) ---
    // x into 0 … width − 1, then y into 0 … height − 1.
    void ClampToImage(int& x, int& y) const;
    // Pixel (x, y) of sourceBits after ClampToImage: reading never leaves the picture.
    void ReadSourcePixel(int x, int y, std::uint8_t out[3]) const;
    // Pixel (x, y) of bits; a position outside the picture writes nothing.
    void WritePixel(int x, int y, const std::uint8_t in[3]);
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
    // The source copy is reserved with the picture but filled only when it
    // is first needed: until then it is the picture itself, and a picture
    // that is only looked at never pays for a second full copy.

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

    int width;
    int height;
    WarpVertex* vertices = nullptr;
    BITMAPINFOHEADER header;

private:
    // Written only by the engine, which keeps the changed rectangle and the
    // lazy source in step with every write, and through ChangeBits.
    std::uint8_t* bits;

public:
    std::int64_t stride;

private:
    std::uint8_t* sourceBits;

public:

    std::uint64_t BufferSize() const { return static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(stride); }

private:
    void CopyRows(const std::uint8_t* packed);
    void EnsureSource() const;
    void MarkAllChanged();

    ByteBuffer m_bits;
    ByteBuffer m_sourceBits;

    // --- engine ---
    void GrowChanged(int left, int right, int y);
    void CopyChanged(std::uint8_t* to, const std::uint8_t* from);
    PixelRect WholeRect() const { return PixelRect{0, 0, width - 1, height - 1}; }
    PixelRect m_changed{0, 0, -1, -1};
    PixelRect m_written{0, 0, -1, -1};
    bool m_allChanged = false;
    mutable bool m_sourcePending = true;  // sourceBits not yet filled: it equals bits
    // The source copy's pages, spoken for until the copy is made.
    mutable AfxMemoryPledge m_sourcePledge;
};
