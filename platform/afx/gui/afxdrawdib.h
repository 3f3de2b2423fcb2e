// Drawing a 24-bit bottom-up DIB into a device context, at the logical
// origin on screen (unscaled, or stretched nearest-neighbour to the
// destination size) and scaled by the mapping mode when printing.
#pragma once

#include "afxwin.h"

struct DrawDibContext;
using HDRAWDIB = DrawDibContext*;

constexpr UINT DDF_NORMAL = 0;

HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB hdd);
// dxDst and dyDst of -1 take the source size. Draws nothing with a null
// handle.
BOOL DrawDibDraw(HDRAWDIB hdd, CDC* pDC, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* header,
                 const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags);
// The same for rows laid out stride bytes apart rather than on the DIB's
// own 4-byte rows. Only the source rows ySrc to ySrc + dySrc - 1 are read.
BOOL AfxDrawDibRows(HDRAWDIB hdd, CDC* pDC, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* header,
                    const void* bits, std::int64_t stride, int xSrc, int ySrc, int dxSrc, int dySrc);

// Called on every run of pixels a draw puts on a surface, once they are
// there (32-bit 0xFFRRGGBB): a view converts them for the screen with it.
using AfxDrawDibFilter = void (*)(const void* context, std::uint32_t* pixels, int count);
// Sets the filter of one handle's draws from now on; a null filter, as a
// handle starts, draws the pixels as they are.
void AfxSetDrawDibFilter(HDRAWDIB hdd, AfxDrawDibFilter filter, const void* context);

// The alpha of the pixels a handle draws: byte 0 of every `step` bytes, rows
// `stride` apart, bottom row first, over width × height pixels (mapped onto
// the DIB when it has another size, as a zoomed-out copy has). A pixel that
// is not opaque is shown over a grey checkerboard on screen, over white when
// printing. Null rows, as a handle starts: every pixel is opaque.
struct AfxDrawDibAlpha {
    const std::uint8_t* rows = nullptr;
    std::int64_t stride = 0;
    int step = 1;
    int width = 0;
    int height = 0;
};
void AfxSetDrawDibAlpha(HDRAWDIB hdd, const AfxDrawDibAlpha& alpha);
// The checkerboard's grey at a pixel counted from the picture's top left.
std::uint8_t AfxCheckerGrey(int x, int y);

// Makes DrawDibOpen fail, as on a system without the library.
void AfxSetDrawDibAvailable(bool available);
