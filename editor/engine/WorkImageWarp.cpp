// The triangle warp core: pixel access, the two buffer copies that
// follow the changed rectangle, and MapTriangle's destination-driven scan
// conversion with the incremental source walk.
#include "WarpMesh.h"

#include "GridWalk.h"
#include "Matrix.h"
#include "RoundHalfUp.h"
#include "Vector.h"
#include "WorkImage.h"
#include "WorkerPool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace {

// A triangle with fewer pixels than this is drawn on the calling thread, row
// after row: the ordinary drag's triangles are far below it, and waking the
// workers would cost more than they save.
constexpr std::int64_t kBigPixels = std::int64_t{1} << 17;
std::int64_t bigPixels = kBigPixels;

// Rows of a big triangle handed to one worker at a time.
constexpr std::size_t kRowsPerTask = 32;

// Rows and pixels outside the picture are walked over, not drawn. The walk
// repeats the additions of the rows it skips so that the first drawn pixel
// gets the very source position the unclipped walk would give it; only a
// walk far outside the picture (which no operation produces) is shortened
// to one multiplication.
constexpr std::int64_t kExactSkipLimit = 4096;

inline void Advance(double& value, double step, std::int64_t count)
{
    if (count <= kExactSkipLimit) {
        for (std::int64_t i = 0; i < count; ++i)
            value += step;
    } else {
        value += static_cast<double>(count) * step;
    }
}

}  // namespace

void WorkImage::SetBigStepPixelsForTesting(std::int64_t pixels)
{
    bigPixels = pixels > 0 ? pixels : kBigPixels;
}

// ---------------------------------------------------------------------------
// Pixel access and the buffer copies

void WorkImage::ClampToImage(int& x, int& y) const
{
    if (x < 0)
        x = 0;
    if (x > width - 1)
        x = width - 1;
    if (y < 0)
        y = 0;
    if (y > height - 1)
        y = height - 1;
}

void WorkImage::ReadSourcePixel(int x, int y, std::uint8_t out[3]) const
{
    if (width <= 0 || height <= 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    ClampToImage(x, y);
    std::memcpy(out, TileAt(x, y).Pixel(x, y), 3);
}

void WorkImage::WritePixel(int x, int y, const std::uint8_t in[3])
{
    if (x < 0 || x >= width || y < 0 || y >= height)
        return;
    CopyTiles(y, x, x);
    GrowChanged(x, x, y);
    std::memcpy(bits + y * stride + 3 * static_cast<std::int64_t>(x), in, 3);
}

void WorkImage::GrowChanged(int left, int right, int y)
{
    const PixelRect row{left, y, right, y};
    m_changed.Unite(row);
    m_written.Unite(row);
    if (m_extra)
        m_extra->GrowChanged(left, right, y);
}

// Outside the changed rectangle the two buffers are equal, so copying the
// rectangle alone leaves `to` exactly as a whole-buffer copy would; afterwards
// they are equal everywhere and the rectangle is empty again. Inside it, a
// tile not yet copied is equal in both already.
void WorkImage::CopyChanged(bool toWorking)
{
    if (toWorking)
        m_written.Unite(m_allChanged ? WholeRect() : m_changed);
    const PixelRect r = wholeBufferCopies || m_allChanged ? WholeRect() : m_changed;
    const auto copy = [&](std::uint8_t* at, std::int64_t pitch, std::int64_t x, std::int64_t y, std::int64_t columns,
                          std::int64_t rows) {
        const std::size_t bytes = static_cast<std::size_t>(m_pixelBytes) * static_cast<std::size_t>(columns);
        std::uint8_t* row = bits + y * stride + m_pixelBytes * x;
        for (std::int64_t i = 0; i < rows; ++i, row += stride, at += pitch) {
            if (toWorking)
                std::memcpy(row, at, bytes);
            else
                std::memcpy(at, row, bytes);
        }
    };
    // A big rectangle is copied band by band of tiles, the bands side by
    // side on the worker pool: each touches its own rows of both buffers.
    const std::int64_t area = r.Empty() ? 0
                                        : (static_cast<std::int64_t>(r.right) - r.left + 1) *
                                              (static_cast<std::int64_t>(r.top) - r.bottom + 1);
    if (area / 8 >= bigPixels && WorkerPool::Instance().Threads() > 1) {
        const int firstBand = r.bottom >> kTileShift;
        const int bands = (r.top >> kTileShift) - firstBand + 1;
        WorkerPool::Instance().Run(static_cast<std::size_t>(bands), [&](std::size_t band) {
            const int y0 = (firstBand + static_cast<int>(band)) << kTileShift;
            ForCopiedTiles(PixelRect{r.left, std::max(r.bottom, y0), r.right, std::min(r.top, y0 + kTileSide - 1)},
                           copy);
        });
    } else {
        ForCopiedTiles(r, copy);
    }
    m_changed = PixelRect{0, 0, -1, -1};
    m_allChanged = false;
}

void WorkImage::SaveSource()
{
    // The reference copies every tile, every time.
    if (wholeBufferCopies)
        CopyAllTiles();
    CopyChanged(false);
    if (m_extra) {
        m_extra->wholeBufferCopies = wholeBufferCopies;
        m_extra->SaveSource();
    }
}

void WorkImage::RestoreWorking()
{
    if (wholeBufferCopies)
        CopyAllTiles();
    CopyChanged(true);
    if (m_extra) {
        m_extra->wholeBufferCopies = wholeBufferCopies;
        m_extra->RestoreWorking();
    }
}

void WorkImage::WarpRow(std::int64_t y, std::int64_t first, std::int64_t last, double qx, double qy, double dsx,
                        double dsy)
{
    // The source of what is about to change is copied first; reads then
    // find every pixel where it is, in a copy or in bits.
    CopyTiles(y, first, last);
    WarpCopiedRow(y, first, last, qx, qy, dsx, dsy);
    if (m_extra)
        m_extra->WarpRow(y, first, last, qx, qy, dsx, dsy);
}

namespace {

// The tile of the source pixel last read: neighbouring pixels mostly read
// from one tile, so its place is looked up only when the tile changes,
// which keeps the table off the pixel's path. -1 differs from every
// position in its high bits.
template <typename Tile>
struct TileCursor {
    int u = -1;
    int w = -1;
    Tile tile{};
};

// The pixels from out to end of a destination row, each the source pixel at
// (qx, qy) rounded and clamped, the position advancing by (dsx, dsy): the
// sums are those of the unbroken walk, wherever the row is cut.
// How many pixels from the walk's position `at` (grid units, step s, pixel
// at >> shift = pixel) on stay in the pixel's tile, that one included.
inline std::int64_t PixelsInTile(std::int64_t at, std::int64_t s, int shift, int pixel)
{
    const std::int64_t first = static_cast<std::int64_t>(pixel >> WorkImage::kTileShift) << WorkImage::kTileShift;
    if (s > 0) {
        const std::int64_t beyond = (first + WorkImage::kTileSide) << shift;  // the next tile's first position
        return (beyond - at + s - 1) / s;
    }
    if (s < 0)
        return (at - (first << shift)) / -s + 1;
    return INT64_MAX;
}

// Pixels of a row walked in fewer than this many exact integer steps are
// walked with the doubles.
constexpr std::int64_t kMinGridRun = 8;

// The pixels from out to end of a destination row, each the source pixel at
// (qx, qy) rounded and clamped, the position advancing by (dsx, dsy): the
// sums are those of the unbroken walk, wherever the row is cut. Where the
// walk is exact in integers (GridWalk.h), it runs so, the clamp left out
// where both ends of the run lie inside the picture (the walk is monotone).
template <int Bytes, typename Tile>
inline void WarpPixels(std::uint8_t* out, std::uint8_t* const end, double& qxAt, double& qyAt, double dsx, double dsy,
                       const Tile* tiles, std::int64_t across, int maxX, int maxY, TileCursor<Tile>& at)
{
    // Locals, which the byte stores cannot alias: they stay in registers.
    double qx = qxAt;
    double qy = qyAt;
    int tileU = at.u;
    int tileW = at.w;
    std::uintptr_t origin = at.tile.origin;
    std::uintptr_t pitch = at.tile.pitch;
    const auto copy = [&](std::uint8_t* to, int u, int w) {
        if (((u ^ tileU) | (w ^ tileW)) >> WorkImage::kTileShift) {
            tileU = u;
            tileW = w;
            const Tile& tile = tiles[(w >> WorkImage::kTileShift) * across + (u >> WorkImage::kTileShift)];
            origin = tile.origin;
            pitch = tile.pitch;
        }
        std::memcpy(to, Tile{origin, pitch}.template Pixel<Bytes>(u, w), Bytes);
    };
    while (out != end) {
        const std::int64_t left = (end - out) / Bytes;
        GridWalk gx{}, gy{};
        if (left >= kMinGridRun && GridWalkOf(qx, dsx, gx) && GridWalkOf(qy, dsy, gy)) {
            const std::int64_t n = std::min({left, gx.steps, gy.steps});
            if (n >= kMinGridRun) {
                std::uint8_t* const stop = out + Bytes * n;
                std::int64_t ax = gx.at, ay = gy.at;
                const std::int64_t sx = gx.step, sy = gy.step;
                const int hx = gx.shift, hy = gy.shift;
                const int u0 = gx.Pixel(), u1 = gx.PixelAfter(n - 1);
                const int w0 = gy.Pixel(), w1 = gy.PixelAfter(n - 1);
                if (std::max(u0, u1) <= maxX && std::max(w0, w1) <= maxY) {
                    // Piece by piece, each within one source tile: where the
                    // walk leaves a tile is known exactly, so the pixels
                    // between need no look-up.
                    while (out != stop) {
                        const int u = static_cast<int>(ax >> hx);
                        const int w = static_cast<int>(ay >> hy);
                        const std::int64_t run = std::min({static_cast<std::int64_t>(stop - out) / Bytes,
                                                           PixelsInTile(ax, sx, hx, u), PixelsInTile(ay, sy, hy, w)});
                        const Tile& tile = tiles[(w >> WorkImage::kTileShift) * across + (u >> WorkImage::kTileShift)];
                        const std::uintptr_t tileOrigin = tile.origin;
                        const std::uintptr_t tilePitch = tile.pitch;
                        for (std::uint8_t* const pieceEnd = out + Bytes * run; out != pieceEnd; out += Bytes) {
                            std::memcpy(out,
                                        reinterpret_cast<const std::uint8_t*>(
                                            tileOrigin + static_cast<std::uintptr_t>(ay >> hy) * tilePitch +
                                            Bytes * static_cast<std::uintptr_t>(ax >> hx)),
                                        Bytes);
                            ax += sx;
                            ay += sy;
                        }
                    }
                    tileU = tileW = -1;
                } else {
                    for (; out != stop; out += Bytes) {
                        copy(out, std::min(static_cast<int>(ax >> hx), maxX),
                             std::min(static_cast<int>(ay >> hy), maxY));
                        ax += sx;
                        ay += sy;
                    }
                }
                qx = gx.ValueAfter(n);
                qy = gy.ValueAfter(n);
                continue;
            }
        }
        // The Parts' own walk, with ReadSourcePixel's clamp, for a few pixels.
        std::uint8_t* const stop = out + Bytes * std::min<std::int64_t>(left, kMinGridRun);
        for (; out != stop; out += Bytes) {
            int u = RoundHalfUp(qx);
            int w = RoundHalfUp(qy);
            qx += dsx;
            qy += dsy;
            u = u < 0 ? 0 : (u > maxX ? maxX : u);
            w = w < 0 ? 0 : (w > maxY ? maxY : w);
            copy(out, u, w);
        }
    }
    qxAt = qx;
    qyAt = qy;
    at = TileCursor<Tile>{tileU, tileW, Tile{origin, pitch}};
}

// Calls f with the pixel size as a constant, so that each size's walk
// copies its pixels with fixed-size moves; the picture's 3 comes first.
template <typename F>
inline void WithPixelBytes(int bytes, F f)
{
    switch (bytes) {
    case 3: f(std::integral_constant<int, 3>{}); break;
    case 1: f(std::integral_constant<int, 1>{}); break;
    case 2: f(std::integral_constant<int, 2>{}); break;
    case 4: f(std::integral_constant<int, 4>{}); break;
    default: f(std::integral_constant<int, 5>{}); break;
    }
}

// The pixels from out to end of a destination row sampled smoothly at
// (qx, qy) with the triangle's box, the position advancing by (dsx, dsy)
// in the doubles of the unbroken walk. The common box of one pixel each way
// (bilinear) takes the 2 × 2 pixels at once, from one tile where they lie
// in one; it gives what SmoothSample gives.
template <int Bytes, typename Tile>
inline void WarpSmoothPixels(std::uint8_t* out, std::uint8_t* const end, double& qxAt, double& qyAt, double dsx,
                             double dsy, const Tile* tiles, std::int64_t across, int maxX, int maxY,
                             const SmoothBox& box, const SmoothAxisTable* tableX, const SmoothAxisTable* tableY)
{
    double qx = qxAt;
    double qy = qyAt;
    const auto pixel = [&](int x, int y) {
        return tiles[(y >> WorkImage::kTileShift) * across + (x >> WorkImage::kTileShift)].template Pixel<Bytes>(x, y);
    };
    constexpr int mask = WorkImage::kTileSide - 1;
    if (!box.Bilinear()) {
        // Sums of at most 255 · 256 · 256: 32 bits hold them.
        for (; out != end; out += Bytes) {
            const std::int64_t lx = SmoothBoxLow(qx, box.widthX, maxX);
            const std::int64_t ly = SmoothBoxLow(qy, box.widthY, maxY);
            qx += dsx;
            qy += dsy;
            const SmoothAxis& ax = tableX->At(lx);
            const SmoothAxis& ay = tableY->At(ly);
            const std::int64_t x0 = lx >> kSmoothShift, x1 = x0 + ax.count - 1;
            const std::int64_t y0 = ly >> kSmoothShift, y1 = y0 + ay.count - 1;
            std::uint32_t sum[Bytes] = {};
            if (x0 >= 0 && x1 <= maxX && y0 >= 0 && y1 <= maxY &&
                (x0 & ~std::int64_t{mask}) == (x1 & ~std::int64_t{mask}) &&
                (y0 & ~std::int64_t{mask}) == (y1 & ~std::int64_t{mask})) {
                // The box within one tile: its rows lie pitch bytes apart.
                const Tile& tile = tiles[(y0 >> WorkImage::kTileShift) * across + (x0 >> WorkImage::kTileShift)];
                const std::uint8_t* row = tile.template Pixel<Bytes>(x0, y0);
                for (int j = 0; j < ay.count; ++j, row += tile.pitch) {
                    std::uint32_t part[Bytes] = {};
                    const std::uint8_t* p = row;
                    for (int i = 0; i < ax.count; ++i, p += Bytes)
                        for (int c = 0; c < Bytes; ++c)
                            part[c] += p[c] * ax.weight[i];
                    for (int c = 0; c < Bytes; ++c)
                        sum[c] += part[c] * ay.weight[j];
                }
            } else {
                for (int j = 0; j < ay.count; ++j) {
                    const int y = static_cast<int>(std::clamp<std::int64_t>(y0 + j, 0, maxY));
                    std::uint32_t part[Bytes] = {};
                    for (int i = 0; i < ax.count; ++i) {
                        const std::uint8_t* p = pixel(static_cast<int>(std::clamp<std::int64_t>(x0 + i, 0, maxX)), y);
                        for (int c = 0; c < Bytes; ++c)
                            part[c] += p[c] * ax.weight[i];
                    }
                    for (int c = 0; c < Bytes; ++c)
                        sum[c] += part[c] * ay.weight[j];
                }
            }
            for (int c = 0; c < Bytes; ++c)
                out[c] = static_cast<std::uint8_t>((sum[c] + (1u << (2 * kSmoothShift - 1))) >> (2 * kSmoothShift));
        }
        qxAt = qx;
        qyAt = qy;
        return;
    }
    for (; out != end; out += Bytes) {
        const std::int64_t lx = SmoothBoxLow(qx, kSmoothOne, maxX);
        const std::int64_t ly = SmoothBoxLow(qy, kSmoothOne, maxY);
        qx += dsx;
        qy += dsy;
        const std::uint32_t fx = static_cast<std::uint32_t>(lx & (kSmoothOne - 1));
        const std::uint32_t fy = static_cast<std::uint32_t>(ly & (kSmoothOne - 1));
        const std::int64_t x = lx >> kSmoothShift;
        const std::int64_t y = ly >> kSmoothShift;
        const std::uint8_t *p00, *p01, *p10, *p11;
        if (x >= 0 && x < maxX && y >= 0 && y < maxY && (x & mask) != mask && (y & mask) != mask) {
            const Tile& tile = tiles[(y >> WorkImage::kTileShift) * across + (x >> WorkImage::kTileShift)];
            p00 = tile.template Pixel<Bytes>(x, y);
            p01 = p00 + Bytes;
            p10 = p00 + tile.pitch;
            p11 = p10 + Bytes;
        } else {
            const int x0 = static_cast<int>(std::clamp<std::int64_t>(x, 0, maxX));
            const int x1 = static_cast<int>(std::clamp<std::int64_t>(x + 1, 0, maxX));
            const int y0 = static_cast<int>(std::clamp<std::int64_t>(y, 0, maxY));
            const int y1 = static_cast<int>(std::clamp<std::int64_t>(y + 1, 0, maxY));
            p00 = pixel(x0, y0);
            p01 = pixel(x1, y0);
            p10 = pixel(x0, y1);
            p11 = pixel(x1, y1);
        }
        const std::uint32_t gx = kSmoothOne - fx;
        const std::uint32_t gy = kSmoothOne - fy;
        for (int c = 0; c < Bytes; ++c) {
            const std::uint32_t low = p00[c] * gx + p01[c] * fx;
            const std::uint32_t high = p10[c] * gx + p11[c] * fx;
            out[c] = static_cast<std::uint8_t>((low * gy + high * fy + (1u << (2 * kSmoothShift - 1))) >>
                                               (2 * kSmoothShift));
        }
    }
    qxAt = qx;
    qyAt = qy;
}

}  // namespace

void WorkImage::WarpCopiedRow(std::int64_t y, std::int64_t first, std::int64_t last, double qx, double qy, double dsx,
                              double dsy) const
{
    WithPixelBytes(m_pixelBytes, [&](auto bytes) {
        constexpr int kBytes = decltype(bytes)::value;
        std::uint8_t* out = bits + y * stride + kBytes * first;
        if (m_smoothRows) {
            WarpSmoothPixels<kBytes>(out, out + kBytes * (last - first + 1), qx, qy, dsx, dsy, m_tiles.data(),
                                     m_tilesAcross, width - 1, height - 1, m_box, SmoothTableX(), SmoothTableY());
            return;
        }
        TileCursor<SourceTile> at;
        WarpPixels<kBytes>(out, out + kBytes * (last - first + 1), qx, qy, dsx, dsy, m_tiles.data(), m_tilesAcross,
                           width - 1, height - 1, at);
    });
}

void WorkImage::WarpRowGroup(const RowSpan* rows, std::size_t count, double dsx, double dsy) const
{
    // Neighbouring rows read neighbouring source rows, from the same few
    // tiles: the group's rows are drawn side by side, one band of columns
    // at a time, so that each band's tiles are read from the cache for
    // every row instead of coming from memory again for each one.
    constexpr std::size_t kMaxRows = 64;
    constexpr std::int64_t kBand = 2 * kTileSide;
    struct State {
        double qx, qy;
        std::int64_t x;
        TileCursor<SourceTile> at;
    };
    State states[kMaxRows];
    count = std::min(count, kMaxRows);
    std::int64_t from = INT64_MAX, to = INT64_MIN;
    for (std::size_t i = 0; i < count; ++i) {
        const RowSpan& r = rows[i];
        State& st = states[i];
        st.qx = r.rx;
        st.qy = r.ry;
        if (r.first > r.xs) {
            Advance(st.qx, dsx, r.first - r.xs);
            Advance(st.qy, dsy, r.first - r.xs);
        }
        st.x = r.first;
        st.at = {};
        from = std::min(from, r.first);
        to = std::max(to, r.last);
    }
    for (std::int64_t band = from & ~(kBand - 1); band <= to; band += kBand) {
        for (std::size_t i = 0; i < count; ++i) {
            const RowSpan& r = rows[i];
            State& st = states[i];
            const std::int64_t stop = std::min(r.last, band + kBand - 1);
            if (st.x > stop)
                continue;
            std::uint8_t* out = bits + r.y * stride + m_pixelBytes * st.x;
            WithPixelBytes(m_pixelBytes, [&](auto bytes) {
                constexpr int kBytes = decltype(bytes)::value;
                if (m_smoothRows)
                    WarpSmoothPixels<kBytes>(out, out + kBytes * (stop - st.x + 1), st.qx, st.qy, dsx, dsy,
                                             m_tiles.data(), m_tilesAcross, width - 1, height - 1, m_box,
                                             SmoothTableX(), SmoothTableY());
                else
                    WarpPixels<kBytes>(out, out + kBytes * (stop - st.x + 1), st.qx, st.qy, dsx, dsy, m_tiles.data(),
                                       m_tilesAcross, width - 1, height - 1, st.at);
            });
            st.x = stop + 1;
            // The row's next band is drawn after every other row's: ask for
            // its memory now, where it will be written and where its first
            // source pixels lie.
            if (st.x <= r.last) {
                const std::uint8_t* next = bits + r.y * stride + m_pixelBytes * st.x;
                for (std::int64_t b = 0; b < m_pixelBytes * kBand; b += 64)
                    __builtin_prefetch(next + b, 1);
                const int u = std::clamp(RoundHalfUp(st.qx), 0, width - 1);
                const int w = std::clamp(RoundHalfUp(st.qy), 0, height - 1);
                const SourceTile& tile = TileAt(u, w);
                const std::uint8_t* from = reinterpret_cast<const std::uint8_t*>(
                    tile.origin + static_cast<std::uintptr_t>(w) * tile.pitch +
                    static_cast<std::uintptr_t>(m_pixelBytes) * static_cast<std::uintptr_t>(u));
                __builtin_prefetch(from);
                __builtin_prefetch(from + 64);
                __builtin_prefetch(from + 128);
            }
        }
    }
}

void WorkImage::GrowChanged(const PixelRect& r)
{
    m_changed.Unite(r);
    m_written.Unite(r);
    if (m_extra)
        m_extra->GrowChanged(r);
}

void WorkImage::BuildSmoothTables()
{
    if (!m_smoothTables)
        m_smoothTables = std::make_unique<SmoothTables>();
    m_smoothTables->x.Build(m_box.widthX, m_box.scaleX);
    m_smoothTables->y.Build(m_box.widthY, m_box.scaleY);
}

// ---------------------------------------------------------------------------
// MapTriangle

namespace {

// Slope dy/dx of a destination edge: 1e10 for a vertical edge, 1.0 in place
// of an exact 0.0 (a horizontal edge).
inline double EdgeSlope(double ya, double yb, double xa, double xb)
{
    if (xa == xb)
        return 1e10;
    const double k = (ya - yb) / (xa - xb);
    return k == 0.0 ? 1.0 : k;
}

// The left and right edge of the current row and the source position at the
// exact left edge, advanced row by row.
struct EdgeWalk {
    double xl, xr, rx, ry;

    void Step(double left, double right, double sourceX, double sourceY)
    {
        xl += left;
        xr += right;
        rx += sourceX;
        ry += sourceY;
    }
    void Skip(std::int64_t rows, double left, double right, double sourceX, double sourceY)
    {
        Advance(xl, left, rows);
        Advance(xr, right, rows);
        Advance(rx, sourceX, rows);
        Advance(ry, sourceY, rows);
    }
};

// Sorts by destination y with three compare-exchange steps; vertices on the
// same row keep their input order.
void SortByRow(WarpTriangle& triangle)
{
    auto compareExchange = [&triangle](int a, int b) {
        if (triangle.v[b].y < triangle.v[a].y)
            std::swap(triangle.v[a], triangle.v[b]);
    };
    compareExchange(0, 1);
    compareExchange(1, 2);
    compareExchange(0, 1);
}

// The steps of one triangle's walk. The first half runs from P0 up to row
// y1, the second from P2 down to row y1 + 1; along each, the left and right
// edges and the source position at the exact left edge advance per row.
struct TriangleSteps {
    double dsx, dsy;          // source step per pixel
    double aL, aR, eax, eay;  // first half, per row
    double bL, bR, ebx, eby;  // second half, per row
    double startX, startY;    // source position at P2
    SmoothBox box;            // the smooth sampling's box
};

// M = S · A⁻¹ carries a destination offset from P0 to a source offset: A has
// the destination edges as columns, S the source edges. Empty when A cannot
// be inverted (collinear or coinciding destination vertices): such a
// triangle is skipped without a word.
std::optional<TriangleSteps> StepsOf(const WarpVertex& p0, const WarpVertex& p1, const WarpVertex& p2)
{
    // Differences are taken in doubles: exact, and free of int overflow.
    const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const double sx0 = p0.srcX, sy0 = p0.srcY, sx1 = p1.srcX, sy1 = p1.srcY, sx2 = p2.srcX, sy2 = p2.srcY;

    Matrix a(2, 2);
    a.Set(1, 1, x1 - x0);
    a.Set(2, 1, y1 - y0);
    a.Set(1, 2, x2 - x0);
    a.Set(2, 2, y2 - y0);
    try {
        a.Invert();
    } catch (const MatrixException&) {
        return std::nullopt;
    }
    Matrix m(2, 2);
    m.Set(1, 1, sx1 - sx0);
    m.Set(2, 1, sy1 - sy0);
    m.Set(1, 2, sx2 - sx0);
    m.Set(2, 2, sy2 - sy0);
    m *= a;

    TriangleSteps steps;
    const Vector pixelStep = m * MakeVector2(1.0, 0.0);
    steps.dsx = pixelStep.Get(1);
    steps.dsy = pixelStep.Get(2);
    const Vector rowStep = m * MakeVector2(0.0, 1.0);
    steps.box = SmoothBoxOf(steps.dsx, steps.dsy, rowStep.Get(1), rowStep.Get(2));

    // Horizontal edge steps per row, from the destination slopes.
    const double k01 = EdgeSlope(y1, y0, x1, x0);
    const double k02 = EdgeSlope(y2, y0, x2, x0);
    const double k20 = EdgeSlope(y0, y2, x0, x2);
    const double k21 = EdgeSlope(y1, y2, x1, x2);
    steps.aL = std::min(1 / k01, 1 / k02);
    steps.aR = std::max(1 / k01, 1 / k02);
    steps.bL = std::min(-1 / k20, -1 / k21);
    steps.bR = std::max(-1 / k20, -1 / k21);

    // Source steps per row along the left edge.
    const Vector firstStep = m * MakeVector2(steps.aL, 1.0);
    steps.eax = firstStep.Get(1);
    steps.eay = firstStep.Get(2);
    const Vector secondStep = m * MakeVector2(steps.bL, -1.0);
    steps.ebx = secondStep.Get(1);
    steps.eby = secondStep.Get(2);

    const Vector start = m * MakeVector2(x2 - x0, y2 - y0) + MakeVector2(sx0, sy0);
    steps.startX = start.Get(1);
    steps.startY = start.Get(2);
    return steps;
}

// The walk's source position belongs to the row's exact left edge, and its
// first pixel lies up to half a pixel beside it. Nearest sampling rounds
// that away; smooth sampling would show it as a shift from row to row along
// a slanted edge, so it starts from the first pixel's own position.
inline void SmoothRowStart(std::int64_t xs, double xl, double dsx, double dsy, double& qx, double& qy)
{
    const double offset = static_cast<double>(xs) - xl;
    qx += offset * dsx;
    qy += offset * dsy;
}

struct ColumnRange {
    std::int64_t first, last;
};

// One row: the pixels from the rounded left to the rounded right edge, cut
// once to the picture; the source walk starts at the exact edge. Returns the
// columns written (none when first > last).
inline ColumnRange DrawRow(WorkImage& image, std::int64_t y, const EdgeWalk& walk, double dsx, double dsy)
{
    const std::int64_t xs = RoundHalfUp(walk.xl);
    const std::int64_t xe = RoundHalfUp(walk.xr);
    const ColumnRange columns{std::max<std::int64_t>(xs, 0), std::min<std::int64_t>(xe, image.width - 1)};
    if (columns.first > columns.last)
        return columns;
    double qx = walk.rx;
    double qy = walk.ry;
    if (image.sampling == Sampling::smooth)
        SmoothRowStart(xs, walk.xl, dsx, dsy, qx, qy);
    if (columns.first > xs) {
        Advance(qx, dsx, columns.first - xs);
        Advance(qy, dsy, columns.first - xs);
    }
    image.WarpRow(y, columns.first, columns.last, qx, qy, dsx, dsy);
    return columns;
}

// Calls f(y, walk) for every row of the triangle inside the picture, in
// drawing order: the second half first, from P2 down to row y1 + 1, then the
// first half from P0 up to row y1 inclusive.
template <typename F>
void ForEachRow(const WarpVertex& p0, const WarpVertex& p1, const WarpVertex& p2, const TriangleSteps& s,
                std::int64_t lastRow, F f)
{
    const std::int64_t iy0 = p0.y;
    const std::int64_t iy1 = p1.y;
    const std::int64_t iy2 = p2.y;
    {
        EdgeWalk walk{static_cast<double>(p2.x), static_cast<double>(p2.x), s.startX, s.startY};
        std::int64_t y = iy2;
        if (y > lastRow) {
            const std::int64_t skip = std::min(y - lastRow, y - iy1);
            walk.Skip(skip, s.bL, s.bR, s.ebx, s.eby);
            y -= skip;
        }
        for (; y > iy1 && y >= 0; --y) {
            f(y, walk);
            walk.Step(s.bL, s.bR, s.ebx, s.eby);
        }
    }
    {
        EdgeWalk walk{static_cast<double>(p0.x), static_cast<double>(p0.x), static_cast<double>(p0.srcX),
                      static_cast<double>(p0.srcY)};
        std::int64_t y = iy0;
        if (y < 0) {
            const std::int64_t skip = std::min(-y, iy1 - y + 1);
            walk.Skip(skip, s.aL, s.aR, s.eax, s.eay);
            y += skip;
        }
        for (; y <= iy1 && y <= lastRow; ++y) {
            f(y, walk);
            walk.Step(s.aL, s.aR, s.eax, s.eay);
        }
    }
}

}  // namespace

// Destination-driven scan conversion: the second half of the triangle is
// drawn first, then the first half, each row from its left to its right edge
// with the incremental source walk.
void WorkImage::MapTriangle(WarpTriangle triangle)
{
    SortByRow(triangle);
    const WarpVertex& p0 = triangle.v[0];
    const WarpVertex& p1 = triangle.v[1];
    const WarpVertex& p2 = triangle.v[2];
    const std::optional<TriangleSteps> found = StepsOf(p0, p1, p2);
    if (!found)
        return;
    const TriangleSteps& s = *found;
    const std::int64_t lastRow = static_cast<std::int64_t>(height) - 1;
    m_smoothRows = sampling == Sampling::smooth;
    m_box = s.box;
    if (m_smoothRows && !m_box.Bilinear())
        BuildSmoothTables();
    if (m_extra) {
        m_extra->sampling = sampling;
        m_extra->m_smoothRows = m_smoothRows;
        m_extra->m_box = m_box;
        if (m_smoothRows && !m_box.Bilinear())
            m_extra->BuildSmoothTables();
    }

    // Each row is drawn from the walk's state when it is reached, and no
    // pixel is written twice: rows can be drawn in any order, on any thread,
    // once the source of every row's pixels has been copied.
    // Half its bounds within the picture (which keeps the product small).
    const std::int64_t left = std::max(std::min({p0.x, p1.x, p2.x}), 0);
    const std::int64_t right = std::min(std::max({p0.x, p1.x, p2.x}), width - 1);
    const std::int64_t bottom = std::max(p0.y, 0);
    const std::int64_t top = std::min(p2.y, height - 1);
    const std::int64_t estimate = left > right || bottom > top ? 0 : (right - left + 1) * (top - bottom + 1) / 2;
    if (estimate >= bigPixels) {
        m_rowSpans.clear();
        ForEachRow(p0, p1, p2, s, lastRow, [&](std::int64_t y, const EdgeWalk& walk) {
            const std::int64_t xs = RoundHalfUp(walk.xl);
            const std::int64_t xe = RoundHalfUp(walk.xr);
            const std::int64_t first = std::max<std::int64_t>(xs, 0);
            const std::int64_t last = std::min<std::int64_t>(xe, width - 1);
            if (first <= last) {
                double qx = walk.rx;
                double qy = walk.ry;
                if (m_smoothRows)
                    SmoothRowStart(xs, walk.xl, s.dsx, s.dsy, qx, qy);
                m_rowSpans.push_back(RowSpan{y, xs, first, last, qx, qy});
            }
        });
        WarpRowsInParallel(m_rowSpans, s.dsx, s.dsy);
        return;
    }
    ForEachRow(p0, p1, p2, s, lastRow, [&](std::int64_t y, const EdgeWalk& walk) {
        const ColumnRange columns = DrawRow(*this, y, walk, s.dsx, s.dsy);
        if (columns.first <= columns.last)
            GrowChanged(static_cast<int>(columns.first), static_cast<int>(columns.last), static_cast<int>(y));
    });
}

void WorkImage::WarpRowsInParallel(const std::vector<RowSpan>& rows, double dsx, double dsy)
{
    if (rows.empty())
        return;
    WorkerPool& pool = WorkerPool::Instance();

    // Every tile a row writes is copied before any row is drawn, so that no
    // thread reads a tile while another copies it or writes into it. The
    // places in the pool are handed out here, in order; the copies are
    // then made side by side. A band of 64 rows takes the tiles under the
    // union of its spans: a few more at a slanted edge, which only copy
    // pixels that are equal in both buffers.
    std::vector<std::size_t> fresh;
    const std::uint64_t poolBefore = m_poolUsed;
    {
        std::int64_t band = -1, from = 0, to = -1;
        auto reserveBand = [&] {
            if (band < 0)
                return;
            for (std::int64_t x = from & ~std::int64_t(kTileSide - 1); x <= to; x += kTileSide) {
                const std::size_t i = TileIndex(x, band << kTileShift);
                if (!m_tileCopies[i]) {
                    ReserveTile(i);
                    fresh.push_back(i);
                }
            }
        };
        for (const RowSpan& r : rows) {
            if (r.y >> kTileShift != band) {
                reserveBand();
                band = r.y >> kTileShift;
                from = r.first;
                to = r.last;
            } else {
                from = std::min(from, r.first);
                to = std::max(to, r.last);
            }
        }
        reserveBand();
    }
    PreparePool(poolBefore, m_poolUsed);
    constexpr std::size_t kTilesPerTask = 16;
    pool.Run((fresh.size() + kTilesPerTask - 1) / kTilesPerTask, [&](std::size_t task) {
        const std::size_t end = std::min(fresh.size(), (task + 1) * kTilesPerTask);
        for (std::size_t i = task * kTilesPerTask; i < end; ++i)
            FillTile(fresh[i]);
    });

    const std::size_t tasks = (rows.size() + kRowsPerTask - 1) / kRowsPerTask;
    std::vector<PixelRect> written(tasks, PixelRect{0, 0, -1, -1});
    pool.Run(tasks, [&](std::size_t task) {
        const std::size_t end = std::min(rows.size(), (task + 1) * kRowsPerTask);
        PixelRect& rect = written[task];
        const std::size_t begin = task * kRowsPerTask;
        WarpRowGroup(rows.data() + begin, end - begin, dsx, dsy);
        for (std::size_t i = begin; i < end; ++i)
            rect.Unite(PixelRect{static_cast<int>(rows[i].first), static_cast<int>(rows[i].y),
                                 static_cast<int>(rows[i].last), static_cast<int>(rows[i].y)});
    });
    for (const PixelRect& r : written)
        GrowChanged(r);
    if (m_extra)
        m_extra->WarpRowsInParallel(rows, dsx, dsy);
}

// ---------------------------------------------------------------------------
// Mesh helpers (WarpMesh.h)

MeshVertices::MeshVertices(WorkImage& image, int n) : m_image(image)
{
    WarpVertex* vertices = new (std::nothrow) WarpVertex[n]();
    if (!vertices)
        AfxThrowMemoryException();
    image.vertices = vertices;
}

MeshVertices::~MeshVertices()
{
    delete[] m_image.vertices;
    m_image.vertices = nullptr;
}

PixelPoint RoundClamp(const WorkImage& image, double x, double y)
{
    PixelPoint p{RoundHalfUp(x), RoundHalfUp(y)};
    image.ClampToImage(p.x, p.y);
    return p;
}

void DrawMesh(WorkImage& image, std::initializer_list<TriangleIndices> triangles)
{
    image.SaveSource();
    const WarpVertex* w = image.vertices;
    for (const TriangleIndices& t : triangles)
        image.MapTriangle(WarpTriangle{{w[t.a], w[t.b], w[t.c]}});
}
