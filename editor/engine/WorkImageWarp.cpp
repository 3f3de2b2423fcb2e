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
#include <optional>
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
}

// Outside the changed rectangle the two buffers are equal, so copying the
// rectangle alone leaves `to` exactly as a whole-buffer copy would; afterwards
// they are equal everywhere and the rectangle is empty again. Inside it, a
// tile not yet copied is equal in both already.
void WorkImage::CopyChanged(bool toWorking)
{
    if (toWorking)
        m_written.Unite(m_allChanged ? WholeRect() : m_changed);
    ForCopiedTiles(wholeBufferCopies || m_allChanged ? WholeRect() : m_changed,
                   [&](std::uint8_t* at, std::int64_t pitch, std::int64_t x, std::int64_t y, std::int64_t columns,
                       std::int64_t rows) {
                       const std::size_t bytes = 3 * static_cast<std::size_t>(columns);
                       std::uint8_t* row = bits + y * stride + 3 * x;
                       for (std::int64_t i = 0; i < rows; ++i, row += stride, at += pitch) {
                           if (toWorking)
                               std::memcpy(row, at, bytes);
                           else
                               std::memcpy(at, row, bytes);
                       }
                   });
    m_changed = PixelRect{0, 0, -1, -1};
    m_allChanged = false;
}

void WorkImage::SaveSource()
{
    // The reference copies every tile, every time.
    if (wholeBufferCopies)
        CopyAllTiles();
    CopyChanged(false);
}

void WorkImage::RestoreWorking()
{
    if (wholeBufferCopies)
        CopyAllTiles();
    CopyChanged(true);
}

void WorkImage::WarpRow(std::int64_t y, std::int64_t first, std::int64_t last, double qx, double qy, double dsx,
                        double dsy)
{
    // The source of what is about to change is copied first; reads then
    // find every pixel where it is, in a copy or in bits.
    CopyTiles(y, first, last);
    const SourceTile* const tiles = m_tiles.data();
    const std::int64_t across = m_tilesAcross;
    std::uint8_t* out = bits + y * stride + 3 * first;
    std::uint8_t* const end = out + 3 * (last - first + 1);
    const int maxX = width - 1;
    const int maxY = height - 1;
    // A pixel of the tile last looked up (none yet: -1 differs from every
    // position in its high bits).
    int tileU = -1;
    int tileW = -1;
    SourceTile tile{};
    for (; out != end; out += 3) {
        int u = RoundHalfUp(qx);
        int w = RoundHalfUp(qy);
        qx += dsx;
        qy += dsy;
        // ReadSourcePixel's clamp and tile, inline. Neighbouring pixels
        // mostly read from one tile: its place is looked up only when the
        // tile changes, which keeps the table off the pixel's path.
        u = u < 0 ? 0 : (u > maxX ? maxX : u);
        w = w < 0 ? 0 : (w > maxY ? maxY : w);
        if (((u ^ tileU) | (w ^ tileW)) >> kTileShift) {
            tileU = u;
            tileW = w;
            tile = tiles[(w >> kTileShift) * across + (u >> kTileShift)];
        }
        std::memcpy(out, tile.Pixel(u, w), 3);
    }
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
    if (columns.first > xs) {
        Advance(qx, dsx, columns.first - xs);
        Advance(qy, dsy, columns.first - xs);
    }
    image.WarpRow(y, columns.first, columns.last, qx, qy, dsx, dsy);
    return columns;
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
    const std::int64_t iy0 = p0.y;
    const std::int64_t iy1 = p1.y;
    const std::int64_t iy2 = p2.y;
    auto drawRow = [&](std::int64_t y, const EdgeWalk& walk) {
        const ColumnRange columns = DrawRow(*this, y, walk, s.dsx, s.dsy);
        if (columns.first <= columns.last)
            GrowChanged(static_cast<int>(columns.first), static_cast<int>(columns.last), static_cast<int>(y));
    };

    // Rows y2 down to y1 + 1, leaving P2.
    {
        EdgeWalk walk{static_cast<double>(p2.x), static_cast<double>(p2.x), s.startX, s.startY};
        std::int64_t y = iy2;
        if (y > lastRow) {
            const std::int64_t skip = std::min(y - lastRow, y - iy1);
            walk.Skip(skip, s.bL, s.bR, s.ebx, s.eby);
            y -= skip;
        }
        for (; y > iy1 && y >= 0; --y) {
            drawRow(y, walk);
            walk.Step(s.bL, s.bR, s.ebx, s.eby);
        }
    }

    // Then rows y0 up to y1 inclusive, leaving P0.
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
            drawRow(y, walk);
            walk.Step(s.aL, s.aR, s.eax, s.eay);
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
