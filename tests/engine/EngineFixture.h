// Pictures for the engine tests: every pixel names its own position, so a
// warped picture tells where each of its pixels was read from.
#pragma once

#include "RoundHalfUp.h"
#include "SmoothSampler.h"
#include "WorkImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace enginetest {

// Blue and green are the low bytes of x and y, red holds their high nibbles:
// unique for pictures up to 4096 × 4096.
inline void PixelCode(int x, int y, std::uint8_t out[3])
{
    out[0] = static_cast<std::uint8_t>(x & 0xFF);
    out[1] = static_cast<std::uint8_t>(y & 0xFF);
    out[2] = static_cast<std::uint8_t>(((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4));
}

struct Position {
    constexpr Position(int x, int y) : x(x), y(y) {}
    int x;
    int y;
    friend bool operator==(const Position&, const Position&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Position& p)
{
    return os << '(' << p.x << ", " << p.y << ')';
}

inline Position DecodePixel(const std::uint8_t* p)
{
    return Position{p[0] | ((p[2] & 0x0F) << 8), p[1] | ((p[2] >> 4) << 8)};
}

inline std::vector<std::uint8_t> CodedRows(int width, int height)
{
    std::vector<std::uint8_t> rows(3 * static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            PixelCode(x, y, &rows[3 * (static_cast<std::size_t>(y) * width + x)]);
    return rows;
}

// A picture whose pixels name their own positions.
template <typename Image = WorkImage>
std::unique_ptr<Image> CodedImage(int width, int height)
{
    const std::vector<std::uint8_t> rows = CodedRows(width, height);
    return std::make_unique<Image>(width, height, rows.data());
}

inline const std::uint8_t* PixelOf(const std::uint8_t* buffer, const WorkImage& image, int x, int y)
{
    return buffer + y * image.stride + 3 * static_cast<std::int64_t>(x);
}

// Where the working pixel (x, y) of a coded picture came from.
inline Position Origin(const WorkImage& image, int x, int y)
{
    return DecodePixel(PixelOf(image.Bits(), image, x, y));
}

inline std::vector<std::uint8_t> Snapshot(const std::uint8_t* buffer, const WorkImage& image)
{
    return std::vector<std::uint8_t>(buffer, buffer + image.BufferSize());
}

// Positions whose working pixel differs from `before` (a snapshot of bits).
inline std::vector<Position> ChangedPixels(const WorkImage& image, const std::vector<std::uint8_t>& before)
{
    std::vector<Position> changed;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (std::memcmp(PixelOf(image.Bits(), image, x, y), PixelOf(before.data(), image, x, y), 3) != 0)
                changed.push_back({x, y});
    return changed;
}

// Records every triangle it is given and the operation's whole vertex array
// (copied at the first triangle, while `vertices` is alive), then warps as
// usual.
class RecordingImage : public WorkImage {
public:
    using WorkImage::WorkImage;

    void MapTriangle(WarpTriangle triangle) override
    {
        if (triangles.empty() && vertices)
            mesh.assign(vertices, vertices + expectedVertices);
        triangles.push_back(triangle);
        WorkImage::MapTriangle(triangle);
    }

    void Reset(int vertexCount)
    {
        expectedVertices = vertexCount;
        mesh.clear();
        triangles.clear();
    }

    int expectedVertices = 0;
    std::vector<WarpVertex> mesh;
    std::vector<WarpTriangle> triangles;
};

// The affine map of a triangle as the triangle warp's steps describe it,
// computed here from those steps alone (none of the engine's Matrix and
// Vector code): the destination edge matrix inverted by Gauss-Jordan with
// complete pivoting, the source edge matrix times it, and products summed
// from 0.0 in the order the matrix product takes its terms, so that the
// doubles are the very ones the steps give.
struct AffineMap {
    double m[2][2];  // row, column

    // m · (x, y)
    void Apply(double x, double y, double& outX, double& outY) const
    {
        outX = 0.0 + x * m[0][0] + y * m[0][1];
        outY = 0.0 + x * m[1][0] + y * m[1][1];
    }
};

// In place, a := a⁻¹; false when no non-zero pivot is left.
inline bool InvertByExchangeSteps(double (&a)[2][2])
{
    constexpr int n = 2;
    int pivotColOfRow[n] = {}, pivotRowOfCol[n] = {};
    bool rowFree[n] = {true, true}, colFree[n] = {true, true};
    int steps = 0;
    while (steps < n) {
        double pivot = 0.0;
        int pr = 0, pc = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (rowFree[r] && colFree[c] && std::abs(a[r][c]) > std::abs(pivot)) {
                    pivot = a[r][c];
                    pr = r;
                    pc = c;
                }
        if (pivot == 0.0)
            return false;
        rowFree[pr] = colFree[pc] = false;
        ++steps;
        pivotColOfRow[pr] = pc;
        pivotRowOfCol[pc] = pr;
        const double q = a[pr][pc] = 1.0 / a[pr][pc];
        for (int c = 0; c < n; ++c)
            if (c != pc)
                a[pr][c] = -(q * a[pr][c]);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (r != pr && c != pc)
                    a[r][c] = a[pr][c] * a[r][pc] + a[r][c];
        for (int r = 0; r < n; ++r)
            if (r != pr)
                a[r][pc] = q * a[r][pc];
    }
    double inverse[n][n];
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            inverse[pivotColOfRow[r]][pivotRowOfCol[c]] = a[r][c];
    std::memcpy(a, inverse, sizeof inverse);
    return true;
}

// The map of destination offsets from P0 to source offsets from its source,
// or none for a destination triangle without area.
inline bool AffineMapOf(const WarpTriangle& t, AffineMap& map)
{
    double a[2][2] = {{double(t.v[1].x) - t.v[0].x, double(t.v[2].x) - t.v[0].x},
                      {double(t.v[1].y) - t.v[0].y, double(t.v[2].y) - t.v[0].y}};
    if (!InvertByExchangeSteps(a))
        return false;
    const double s[2][2] = {{double(t.v[1].srcX) - t.v[0].srcX, double(t.v[2].srcX) - t.v[0].srcX},
                            {double(t.v[1].srcY) - t.v[0].srcY, double(t.v[2].srcY) - t.v[0].srcY}};
    // c(i, j) := c(i, j) + a(k, j) · s(i, k), from 0.0, k in order.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            map.m[i][j] = 0.0 + a[0][j] * s[i][0] + a[1][j] * s[i][1];
    return true;
}

// The warp as plainly written, without the row clip: each pixel goes
// through WritePixel (smooth pixels from the general box average), whose
// guard drops what lies outside the picture, and both copies are
// whole-buffer copies. The engine's clipped, rectangle-tracking warp must
// leave the very same bytes.
class ReferenceImage : public WorkImage {
public:
    ReferenceImage(int width, int height, const std::uint8_t* packed) : WorkImage(width, height, packed)
    {
        wholeBufferCopies = true;
    }

    void MapTriangle(WarpTriangle t) override
    {
        for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{0, 1}})
            if (t.v[b].y < t.v[a].y)
                std::swap(t.v[a], t.v[b]);
        const double x0 = t.v[0].x, y0 = t.v[0].y, x1 = t.v[1].x, y1 = t.v[1].y, x2 = t.v[2].x, y2 = t.v[2].y;
        const double sx0 = t.v[0].srcX, sy0 = t.v[0].srcY;
        AffineMap map;
        if (!AffineMapOf(t, map))
            return;
        struct Step {
            double x, y;
        };
        const auto mapped = [&map](double x, double y) {
            Step out;
            map.Apply(x, y, out.x, out.y);
            return out;
        };
        const Step ds = mapped(1, 0);
        const Step dr = mapped(0, 1);
        const SmoothBox box = SmoothBoxOf(ds.x, ds.y, dr.x, dr.y);
        auto slope = [](double ya, double yb, double xa, double xb) {
            if (xa == xb)
                return 1e10;
            const double k = (ya - yb) / (xa - xb);
            return k == 0.0 ? 1.0 : k;
        };
        const double k01 = slope(y1, y0, x1, x0), k02 = slope(y2, y0, x2, x0);
        const double k20 = slope(y0, y2, x0, x2), k21 = slope(y1, y2, x1, x2);
        const double aL = std::min(1 / k01, 1 / k02), aR = std::max(1 / k01, 1 / k02);
        const double bL = std::min(-1 / k20, -1 / k21), bR = std::max(-1 / k20, -1 / k21);
        const Step ea = mapped(aL, 1);
        const Step eb = mapped(bL, -1);
        auto row = [&](int y, double xl, double xr, double rx, double ry) {
            double qx = rx, qy = ry;
            if (sampling == Sampling::smooth) {  // from the first pixel's own position
                qx += (RoundHalfUp(xl) - xl) * ds.x;
                qy += (RoundHalfUp(xl) - xl) * ds.y;
            }
            for (int x = RoundHalfUp(xl); x <= RoundHalfUp(xr); ++x) {
                const int u = RoundHalfUp(qx), w = RoundHalfUp(qy);
                std::uint8_t pixel[3];
                if (sampling == Sampling::smooth) {
                    std::uint8_t read[3];
                    const auto at = [&](int sx, int sy) {
                        ReadSourcePixel(sx, sy, read);
                        return static_cast<const std::uint8_t*>(read);
                    };
                    SmoothSample<std::uint8_t, 3>(qx, qy, box, width - 1, height - 1, at, pixel);
                } else {
                    ReadSourcePixel(u, w, pixel);
                }
                qx += ds.x;
                qy += ds.y;
                WritePixel(x, y, pixel);
            }
        };
        const Step r2 = mapped(x2 - x0, y2 - y0);
        double xl = x2, xr = x2, rx = r2.x + sx0, ry = r2.y + sy0;
        for (int y = t.v[2].y; y > t.v[1].y; --y) {
            row(y, xl, xr, rx, ry);
            xl += bL, xr += bR, rx += eb.x, ry += eb.y;
        }
        xl = x0, xr = x0, rx = sx0, ry = sy0;
        for (int y = t.v[0].y; y <= t.v[1].y; ++y) {
            row(y, xl, xr, rx, ry);
            xl += aL, xr += aR, rx += ea.x, ry += ea.y;
        }
    }
};

}  // namespace enginetest
