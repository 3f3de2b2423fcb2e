// The document's editable picture: a 24-bit bottom-up DIB with a working
// buffer (shown, edited, saved) and a source buffer (the picture before the
// current distortion). The warp members are defined with the engine.
#pragma once

#include "afxmem.h"
#include "afxtypes.h"

#include <cstdint>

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
    virtual ~WorkImage();
    WorkImage(const WorkImage&) = delete;
    WorkImage& operator=(const WorkImage&) = delete;

    void GetDib(BITMAPINFOHEADER* out, std::uint8_t** outBits) const;

    // Bytes per row of both buffers: 3 · width rounded up to a multiple of 4.
    static std::int64_t StrideOf(std::int64_t width) { return ((width * 24 + 31) / 32) * 4; }

    // --- engine (editor/engine) ---
    void ClampToImage(int& x, int& y) const;
    void ReadSourcePixel(int x, int y, std::uint8_t out[3]) const;
    void WritePixel(int x, int y, const std::uint8_t in[3]);
    void SaveSource();
    void RestoreWorking();
    virtual void MapTriangle(WarpTriangle triangle);
    void MovePointA(int x1, int y1, int x2, int y2);
    void MovePointB(int x1, int y1, int x2, int y2);
    void MoveCurve(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void ScaleRegion(int x1, int y1, int x2, int y2, double factor);

    int width;
    int height;
    WarpVertex* vertices = nullptr;
    BITMAPINFOHEADER header;
    std::uint8_t* bits;
    std::int64_t stride;
    std::uint8_t* sourceBits;

    std::uint64_t BufferSize() const { return static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(stride); }

private:
    ByteBuffer m_bits;
    ByteBuffer m_sourceBits;
};
