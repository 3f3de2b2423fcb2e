// The triangle warp core: pixel access, the two buffer copies that
// follow the changed rectangle, and MapTriangle's destination-driven scan
// conversion with the incremental source walk.
#include "WarpMesh.h"

#include "Matrix.h"
#include "RoundHalfUp.h"
#include "Vector.h"
#include "WorkImage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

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
    EnsureSource();
    ClampToImage(x, y);
    std::memcpy(out, sourceBits + y * stride + 3 * static_cast<std::int64_t>(x), 3);
}

void WorkImage::WritePixel(int x, int y, const std::uint8_t in[3])
{
    if (x < 0 || x >= width || y < 0 || y >= height)
        return;
    EnsureSource();
    GrowChanged(x, x, y);
    std::memcpy(bits + y * stride + 3 * static_cast<std::int64_t>(x), in, 3);
}

void WorkImage::GrowChanged(int left, int right, int y)
{
    if (m_changed.Empty()) {
        m_changed = PixelRect{left, y, right, y};
        return;
    }
    m_changed.left = std::min(m_changed.left, left);
    m_changed.right = std::max(m_changed.right, right);
    m_changed.bottom = std::min(m_changed.bottom, y);
    m_changed.top = std::max(m_changed.top, y);
}

// Outside the changed rectangle the two buffers are equal, so copying the
// rectangle alone leaves `to` exactly as a whole-buffer copy would; afterwards
// they are equal everywhere and the rectangle is empty again.
void WorkImage::CopyChanged(std::uint8_t* to, const std::uint8_t* from)
{
    if (wholeBufferCopies || m_allChanged) {
        std::memcpy(to, from, BufferSize());
    } else if (!m_changed.Empty()) {
        const std::int64_t offset = 3 * static_cast<std::int64_t>(m_changed.left);
        const std::size_t bytes = 3 * static_cast<std::size_t>(m_changed.right - m_changed.left + 1);
        for (std::int64_t y = m_changed.bottom; y <= m_changed.top; ++y)
            std::memcpy(to + y * stride + offset, from + y * stride + offset, bytes);
    }
    m_changed = PixelRect{0, 0, -1, -1};
    m_allChanged = false;
}

void WorkImage::SaveSource()
{
    // A source not yet filled is filled whole; it then equals bits.
    EnsureSource();
    CopyChanged(sourceBits, bits);
}

void WorkImage::RestoreWorking()
{
    // Nothing has been written since the picture was made: nothing to undo.
    if (m_sourcePending)
        return;
    CopyChanged(bits, sourceBits);
}

// ---------------------------------------------------------------------------
// MapTriangle

namespace {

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

}  // namespace

void WorkImage::MapTriangle(WarpTriangle triangle)
{
    EnsureSource();
    // 1. Sort by destination y with three compare-exchange steps; equal rows
    //    keep their input order.
    auto compareExchange = [&triangle](int a, int b) {
        if (triangle.v[b].y < triangle.v[a].y)
            std::swap(triangle.v[a], triangle.v[b]);
    };
    compareExchange(0, 1);
    compareExchange(1, 2);
    compareExchange(0, 1);

    const WarpVertex& p0 = triangle.v[0];
    const WarpVertex& p1 = triangle.v[1];
    const WarpVertex& p2 = triangle.v[2];
    // Differences are taken in doubles: exact, and free of int overflow.
    const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const double sx0 = p0.srcX, sy0 = p0.srcY, sx1 = p1.srcX, sy1 = p1.srcY, sx2 = p2.srcX, sy2 = p2.srcY;

    // 2. The destination edges as columns, inverted; a degenerate triangle
    //    is skipped without a word.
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

    // 3. M = S · A⁻¹ carries a destination offset from P0 to a source offset.
    Matrix m(2, 2);
    m.Set(1, 1, sx1 - sx0);
    m.Set(2, 1, sy1 - sy0);
    m.Set(1, 2, sx2 - sx0);
    m.Set(2, 2, sy2 - sy0);
    m *= a;

    // 4. Source step per pixel.
    const Vector pixelStep = m * MakeVector2(1.0, 0.0);
    const double dsx = pixelStep.Get(1);
    const double dsy = pixelStep.Get(2);

    // 5., 6. Edge steps per row.
    const double k01 = EdgeSlope(y1, y0, x1, x0);
    const double k02 = EdgeSlope(y2, y0, x2, x0);
    const double k20 = EdgeSlope(y0, y2, x0, x2);
    const double k21 = EdgeSlope(y1, y2, x1, x2);
    const double aL = std::min(1 / k01, 1 / k02);
    const double aR = std::max(1 / k01, 1 / k02);
    const double bL = std::min(-1 / k20, -1 / k21);
    const double bR = std::max(-1 / k20, -1 / k21);

    // 7. Source steps per row along the left edge.
    const Vector firstStep = m * MakeVector2(aL, 1.0);
    const double eax = firstStep.Get(1);
    const double eay = firstStep.Get(2);
    const Vector secondStep = m * MakeVector2(bL, -1.0);
    const double ebx = secondStep.Get(1);
    const double eby = secondStep.Get(2);

    const std::int64_t lastRow = static_cast<std::int64_t>(height) - 1;
    const std::int64_t lastColumn = static_cast<std::int64_t>(width) - 1;

    // 10. One row: the pixels from the rounded left to the rounded right edge,
    //     cut once to the picture; the source walk starts at the exact edge.
    auto drawRow = [&](std::int64_t y, const EdgeWalk& walk) {
        const std::int64_t xs = RoundHalfUp(walk.xl);
        const std::int64_t xe = RoundHalfUp(walk.xr);
        const std::int64_t first = std::max<std::int64_t>(xs, 0);
        const std::int64_t last = std::min<std::int64_t>(xe, lastColumn);
        if (first > last)
            return;
        double qx = walk.rx;
        double qy = walk.ry;
        if (first > xs) {
            Advance(qx, dsx, first - xs);
            Advance(qy, dsy, first - xs);
        }
        GrowChanged(static_cast<int>(first), static_cast<int>(last), static_cast<int>(y));
        std::uint8_t* out = bits + y * stride + 3 * first;
        std::uint8_t* const end = out + 3 * (last - first + 1);
        const int maxX = width - 1;
        const int maxY = height - 1;
        for (; out != end; out += 3) {
            int u = RoundHalfUp(qx);
            int w = RoundHalfUp(qy);
            qx += dsx;
            qy += dsy;
            // ReadSourcePixel's clamp, inline.
            u = u < 0 ? 0 : (u > maxX ? maxX : u);
            w = w < 0 ? 0 : (w > maxY ? maxY : w);
            std::memcpy(out, sourceBits + w * stride + 3 * static_cast<std::int64_t>(u), 3);
        }
    };

    const std::int64_t iy0 = p0.y;
    const std::int64_t iy1 = p1.y;
    const std::int64_t iy2 = p2.y;

    // 8. Second half first: rows y2 down to y1 + 1, leaving P2.
    {
        const Vector start = m * MakeVector2(x2 - x0, y2 - y0) + MakeVector2(sx0, sy0);
        EdgeWalk walk{x2, x2, start.Get(1), start.Get(2)};
        std::int64_t y = iy2;
        if (y > lastRow) {
            const std::int64_t skip = std::min(y - lastRow, y - iy1);
            walk.Skip(skip, bL, bR, ebx, eby);
            y -= skip;
        }
        for (; y > iy1 && y >= 0; --y) {
            drawRow(y, walk);
            walk.Step(bL, bR, ebx, eby);
        }
    }

    // 9. Then the first half: rows y0 up to y1 inclusive, leaving P0.
    {
        EdgeWalk walk{x0, x0, sx0, sy0};
        std::int64_t y = iy0;
        if (y < 0) {
            const std::int64_t skip = std::min(-y, iy1 - y + 1);
            walk.Skip(skip, aL, aR, eax, eay);
            y += skip;
        }
        for (; y <= iy1 && y <= lastRow; ++y) {
            drawRow(y, walk);
            walk.Step(aL, aR, eax, eay);
        }
    }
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
