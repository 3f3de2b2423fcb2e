#include "afxdrawdib.h"

#include "afxmem.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

struct DrawDibContext {
    AfxDrawDibFilter filter = nullptr;
    const void* filterContext = nullptr;
    AfxDrawDibAlpha alpha;
};

namespace {

bool& available()
{
    static bool on = true;
    return on;
}

// Destination pixels [x0, x1) of a surface row from the source pixels that
// sourceColumn gives them; columns outside the source are left as they are.
template <class SourceColumn>
void convertRow(const std::uint8_t* in, int width, QRgb* out, int x0, int x1, SourceColumn sourceColumn)
{
    for (int x = x0; x < x1; ++x) {
        const int column = sourceColumn(x);
        if (column < 0 || column >= width)
            continue;
        const std::uint8_t* p = in + 3 * column;
        out[x] = 0xFF000000u | (static_cast<QRgb>(p[2]) << 16) | (static_cast<QRgb>(p[1]) << 8) | p[0];
    }
}

// count pixels of a 24-bit row, blue first, onto 32-bit surface pixels. A
// surface pixel is the row's three bytes with an opaque fourth above them,
// so on a little-endian machine each is one unaligned load and an or; the
// last pixel is read byte by byte so that nothing past the row is touched.
void convertSpan(const std::uint8_t* in, QRgb* out, int count)
{
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 1 < count; ++i) {
            std::uint32_t pixel;
            std::memcpy(&pixel, in + 3 * static_cast<std::ptrdiff_t>(i), sizeof pixel);
            out[i] = pixel | 0xFF000000u;
        }
    }
    for (; i < count; ++i) {
        const std::uint8_t* p = in + 3 * static_cast<std::ptrdiff_t>(i);
        out[i] = 0xFF000000u | (static_cast<QRgb>(p[2]) << 16) | (static_cast<QRgb>(p[1]) << 8) | p[0];
    }
}

// A surface pixel over `under` (grey) by alpha a, rounded.
inline QRgb blendOver(QRgb pixel, unsigned a, unsigned under)
{
    const auto mix = [&](unsigned c) { return (c * a + under * (255 - a) + 127) / 255; };
    return 0xFF000000u | mix((pixel >> 16) & 0xFF) << 16 | mix((pixel >> 8) & 0xFF) << 8 | mix(pixel & 0xFF);
}

// The alpha of DIB pixel (column, row from the top) of a width × height DIB.
inline unsigned alphaAt(const AfxDrawDibAlpha& a, int width, int height, int column, int fromTop)
{
    const std::int64_t ax = a.width == width ? column : static_cast<std::int64_t>(column) * a.width / width;
    const std::int64_t ay = a.height == height ? fromTop : static_cast<std::int64_t>(fromTop) * a.height / height;
    return a.rows[(a.height - 1 - ay) * a.stride + ax * a.step];
}

// count surface pixels over the checkerboard by the alpha bytes `step` apart
// from `alpha`; the first is picture pixel (column, row). Without branches,
// so that a plane of alpha alone (step 1) is blended many pixels at once.
#if defined(__GNUC__) && !defined(__clang__)
#define AFX_VECTORIZE __attribute__((optimize("tree-vectorize")))
#else
#define AFX_VECTORIZE
#endif
template <int Step>
AFX_VECTORIZE void blendSpan(QRgb* out, const std::uint8_t* alpha, int step, int count, int column, int row)
{
    const unsigned rowBit = static_cast<unsigned>(row >> 3) & 1;
    const int by = Step > 0 ? Step : step;
    for (int i = 0; i < count; ++i) {
        const unsigned a = alpha[static_cast<std::ptrdiff_t>(i) * by];
        const unsigned under = ((static_cast<unsigned>(column + i) >> 3 & 1) ^ rowBit) != 0 ? 0x99 : 0x66;
        const unsigned rest = under * (255 - a) + 127;
        const QRgb p = out[i];
        // v / 255 for v below 65535, in shifts: the sums stay below 255 · 255 + 127.
        const auto by255 = [](unsigned v) { return (v + 1 + (v >> 8)) >> 8; };
        const unsigned r = by255((p >> 16 & 0xFF) * a + rest);
        const unsigned g = by255((p >> 8 & 0xFF) * a + rest);
        const unsigned b = by255((p & 0xFF) * a + rest);
        out[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

}  // namespace

std::uint8_t AfxCheckerGrey(int x, int y)
{
    // Squares of 8 pixels, the two greys image editors show transparency on.
    return ((x >> 3) ^ (y >> 3)) & 1 ? 0x99 : 0x66;
}

void AfxSetDrawDibAlpha(HDRAWDIB hdd, const AfxDrawDibAlpha& alpha)
{
    if (hdd)
        hdd->alpha = alpha;
}

void AfxSetDrawDibFilter(HDRAWDIB hdd, AfxDrawDibFilter filter, const void* context)
{
    if (!hdd)
        return;
    hdd->filter = filter;
    hdd->filterContext = context;
}

void AfxSetDrawDibAvailable(bool on)
{
    available() = on;
}

HDRAWDIB DrawDibOpen()
{
    return available() ? new DrawDibContext : nullptr;
}

BOOL DrawDibClose(HDRAWDIB hdd)
{
    delete hdd;
    return TRUE;
}

BOOL DrawDibDraw(HDRAWDIB hdd, CDC* pDC, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* header,
                 const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT)
{
    if (!header || header->biWidth <= 0)
        return FALSE;
    const auto stride = static_cast<std::int64_t>(AfxPictureBytes(header->biWidth, 1, 24, 4, false).rowBytes);
    return AfxDrawDibRows(hdd, pDC, xDst, yDst, dxDst, dyDst, header, bits, stride, xSrc, ySrc, dxSrc, dySrc);
}

BOOL AfxDrawDibRows(HDRAWDIB hdd, CDC* pDC, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* header,
                    const void* bits, std::int64_t stride, int xSrc, int ySrc, int dxSrc, int dySrc)
{
    if (!hdd || !pDC || !header || !bits || header->biBitCount != 24 || header->biHeight <= 0 || header->biWidth <= 0)
        return FALSE;
    const int width = header->biWidth;
    const int height = header->biHeight;
    const auto* rows = static_cast<const std::uint8_t*>(bits);
    if (dxDst < 0)
        dxDst = dxSrc;
    if (dyDst < 0)
        dyDst = dySrc;

    double sx, sy, ox, oy;
    pDC->LogicalToDevice(sx, sy, ox, oy);
    QImage* image = pDC->GetImage();
    if (image && sx == 1.0 && sy == 1.0 && dxDst > 0 && dyDst > 0 && dxSrc > 0 && dySrc > 0) {
        // Onto a surface: convert only the rows and columns that land inside
        // it, straight from the picture's rows. Stretched, each destination
        // pixel is the source pixel under it (nearest neighbour).
        const int left = static_cast<int>(ox) + xDst;
        const int top = static_cast<int>(oy) + yDst;
        const QRect box = pDC->ClipBox();
        const int x0 = std::max(box.left(), left);
        const int y0 = std::max(box.top(), top);
        const int x1 = std::min(box.right() + 1, left + dxDst);
        const int y1 = std::min(box.bottom() + 1, top + dyDst);
        if (x0 >= x1 || y0 >= y1)
            return TRUE;
        const bool unscaled = dxDst == dxSrc && dyDst == dySrc;
        std::vector<int> columns;
        // Stretched, the surface columns that show the picture (the source
        // columns only grow), for the filter.
        int filterFirst = x1, filterEnd = x0;
        if (!unscaled)
            for (int x = x0; x < x1; ++x) {
                columns.push_back(xSrc + static_cast<int>(static_cast<std::int64_t>(x - left) * dxSrc / dxDst));
                if (columns.back() >= 0 && columns.back() < width) {
                    filterFirst = std::min(filterFirst, x);
                    filterEnd = x + 1;
                }
            }
        for (int y = y0; y < y1; ++y) {
            // Source row counted from the top of the section, bottom-up in memory.
            const int fromTop = ySrc + (unscaled
                                            ? y - top
                                            : static_cast<int>(static_cast<std::int64_t>(y - top) * dySrc / dyDst));
            if (fromTop < 0 || fromTop >= height)
                continue;
            const std::uint8_t* in = rows + static_cast<std::int64_t>(height - 1 - fromTop) * stride;
            auto* out = reinterpret_cast<QRgb*>(image->scanLine(y));
            const AfxDrawDibAlpha& alpha = hdd->alpha;
            if (unscaled) {
                // The columns inside the picture, as one run.
                const int first = std::max(x0, left - xSrc);
                const int end = static_cast<int>(
                    std::min<std::int64_t>(x1, static_cast<std::int64_t>(left) - xSrc + width));
                if (first < end) {
                    convertSpan(in + 3 * static_cast<std::int64_t>(xSrc + (first - left)), out + first, end - first);
                    if (hdd->filter)
                        hdd->filter(hdd->filterContext, out + first, end - first);
                    if (alpha.rows && alpha.width == width && alpha.height == height) {
                        const int column = xSrc + (first - left);
                        const std::uint8_t* a = alpha.rows +
                                                static_cast<std::int64_t>(height - 1 - fromTop) * alpha.stride +
                                                static_cast<std::int64_t>(column) * alpha.step;
                        if (alpha.step == 1)
                            blendSpan<1>(out + first, a, 1, end - first, column, fromTop);
                        else
                            blendSpan<0>(out + first, a, alpha.step, end - first, column, fromTop);
                    }
                }
            } else {
                convertRow(in, width, out, x0, x1, [&](int x) { return columns[static_cast<std::size_t>(x - x0)]; });
                if (hdd->filter && filterEnd > filterFirst)
                    hdd->filter(hdd->filterContext, out + filterFirst, filterEnd - filterFirst);
                if (alpha.rows)
                    for (int x = filterFirst; x < filterEnd; ++x) {
                        const int column = columns[static_cast<std::size_t>(x - x0)];
                        if (column < 0 || column >= width)
                            continue;
                        const unsigned a = alphaAt(alpha, width, height, column, fromTop);
                        if (a != 255)
                            out[x] = blendOver(out[x], a, AfxCheckerGrey(x - left, y - top));
                    }
            }
        }
        pDC->AddDrawn(QRect(x0, y0, x1 - x0, y1 - y0));
        return TRUE;
    }

    // Scaled (printing): the rows wrap as an upside-down image without a
    // copy, and the painter flips and scales them. With alpha, a copy over
    // white is printed instead: paper is white; with a filter (a profile's
    // colours in sRGB), a copy through it, so that the page shows what the
    // screen does.
    QImage wrapped(rows, width, height, static_cast<qsizetype>(stride), QImage::Format_BGR888);
    if (hdd->alpha.rows) {
        QImage over(width, height, QImage::Format_BGR888);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = rows + static_cast<std::int64_t>(y) * stride;
            std::uint8_t* out = over.scanLine(y);
            for (int x = 0; x < width; ++x) {
                const unsigned a = alphaAt(hdd->alpha, width, height, x, height - 1 - y);
                for (int c = 0; c < 3; ++c)
                    out[3 * x + c] = static_cast<std::uint8_t>((in[3 * x + c] * a + 255 * (255 - a) + 127) / 255);
            }
        }
        wrapped = std::move(over);
    }
    if (hdd->filter) {
        QImage converted(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* out = reinterpret_cast<QRgb*>(converted.scanLine(y));
            convertSpan(wrapped.constScanLine(y), out, width);
            hdd->filter(hdd->filterContext, out, width);
        }
        wrapped = std::move(converted);
    }
    QPainter* painter = pDC->GetPainter();
    std::unique_ptr<QPainter> own;
    if (!painter) {
        own = std::make_unique<QPainter>(image);
        painter = own.get();
    }
    painter->save();
    painter->setTransform(QTransform(sx, 0, 0, sy, ox, oy));
    painter->translate(xDst, yDst + dyDst);
    painter->scale(static_cast<double>(dxDst) / dxSrc, -static_cast<double>(dyDst) / dySrc);
    painter->drawImage(QRectF(0, 0, dxSrc, dySrc), wrapped, QRectF(xSrc, height - ySrc - dySrc, dxSrc, dySrc));
    painter->restore();
    return TRUE;
}
