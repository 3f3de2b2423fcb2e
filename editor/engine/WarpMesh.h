// Helpers shared by the four operations' meshes: the
// vertex array that lives for one operation, the rounded and clamped point,
// and the common drawing step.
#pragma once

#include "RoundHalfUp.h"
#include "Vector.h"
#include "WorkImage.h"

#include <cstdint>
#include <initializer_list>

// Allocates n vertices into image.vertices and frees them again, also when an
// exception leaves the operation.
class MeshVertices {
public:
    MeshVertices(WorkImage& image, int n);
    ~MeshVertices();
    MeshVertices(const MeshVertices&) = delete;
    MeshVertices& operator=(const MeshVertices&) = delete;

    WarpVertex& operator[](int i) { return m_image.vertices[i]; }

private:
    WorkImage& m_image;
};

struct PixelPoint {
    int x;
    int y;
};

// R(p): RoundHalfUp of each coordinate, then ClampToImage.
PixelPoint RoundClamp(const WorkImage& image, double x, double y);
inline PixelPoint RoundClamp(const WorkImage& image, const Vector& p)
{
    return RoundClamp(image, p.Get(1), p.Get(2));
}

inline WarpVertex Pinned(PixelPoint p)
{
    return WarpVertex{p.x, p.y, p.x, p.y};
}

inline WarpVertex Moved(PixelPoint destination, PixelPoint source)
{
    return WarpVertex{destination.x, destination.y, source.x, source.y};
}

// The drawing of every operation: SaveSource, then MapTriangle for each
// listed triple of vertex indices, in order, each with fresh copies.
struct TriangleIndices {
    int a, b, c;
};
void DrawMesh(WorkImage& image, std::initializer_list<TriangleIndices> triangles);

// 32-bit sums that wrap instead of overflowing
// into undefined behaviour (only reachable with absurd factors).
inline int WrapAdd(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline int WrapSub(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
