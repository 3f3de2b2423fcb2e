// Pictures for the engine tests: every pixel names its own position, so a
// warped picture tells where each of its pixels was read from.
#pragma once

#include "Matrix.h"
#include "RoundHalfUp.h"
#include "SmoothSampler.h"
#include "Vector.h"
#include "WorkImage.h"

#include <gtest/gtest.h>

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

// The warp as plainly written, without the row clip: each pixel goes
// through WritePixel (smooth pixels from the general box average), whose guard drops what lies outside the picture, and
// both copies are whole-buffer copies. The engine's clipped, rectangle-
// tracking warp must leave the very same bytes.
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
        Matrix a(2, 2);
        a.Set(1, 1, x1 - x0);
        a.Set(2, 1, y1 - y0);
        a.Set(1, 2, x2 - x0);
        a.Set(2, 2, y2 - y0);
        try {
            a.Invert();
        } catch (const MatrixException&) {
            return;
        }
        Matrix m(2, 2);
        m.Set(1, 1, t.v[1].srcX - sx0);
        m.Set(2, 1, t.v[1].srcY - sy0);
        m.Set(1, 2, t.v[2].srcX - sx0);
        m.Set(2, 2, t.v[2].srcY - sy0);
        m *= a;
        const Vector ds = m * MakeVector2(1, 0);
        const Vector dr = m * MakeVector2(0, 1);
        const SmoothBox box = SmoothBoxOf(ds.Get(1), ds.Get(2), dr.Get(1), dr.Get(2));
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
        const Vector ea = m * MakeVector2(aL, 1);
        const Vector eb = m * MakeVector2(bL, -1);
        auto row = [&](int y, double xl, double xr, double rx, double ry) {
            double qx = rx, qy = ry;
            if (sampling == Sampling::smooth) {  // from the first pixel's own position
                qx += (RoundHalfUp(xl) - xl) * ds.Get(1);
                qy += (RoundHalfUp(xl) - xl) * ds.Get(2);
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
                qx += ds.Get(1);
                qy += ds.Get(2);
                WritePixel(x, y, pixel);
            }
        };
        const Vector r2 = m * MakeVector2(x2 - x0, y2 - y0) + MakeVector2(sx0, sy0);
        double xl = x2, xr = x2, rx = r2.Get(1), ry = r2.Get(2);
        for (int y = t.v[2].y; y > t.v[1].y; --y) {
            row(y, xl, xr, rx, ry);
            xl += bL, xr += bR, rx += eb.Get(1), ry += eb.Get(2);
        }
        xl = x0, xr = x0, rx = sx0, ry = sy0;
        for (int y = t.v[0].y; y <= t.v[1].y; ++y) {
            row(y, xl, xr, rx, ry);
            xl += aL, xr += aR, rx += ea.Get(1), ry += ea.Get(2);
        }
    }
};

}  // namespace enginetest
