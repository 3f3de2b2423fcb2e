// "Vegrößern / Verkleinern": the rectangle's content is scaled
// about its centre; an octagon of pinned points absorbs the change.
#include "WarpMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kOctagon = 0.7071068;  // a 7-digit decimal, not 1/√2

}  // namespace

void WorkImage::ScaleRegion(int x1, int y1, int x2, int y2, double factor)
{
    factor = std::fabs(factor);
    MeshVertices w(*this, 13);

    ClampToImage(x1, y1);
    ClampToImage(x2, y2);
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);

    const int cx = (x1 + x2) / 2;
    const int cy = (y1 + y2) / 2;
    w[12] = WarpVertex{cx, cy, cx, cy};

    // The destination rectangle. With an absurd factor RoundHalfUp gives the
    // int indefinite and the sums wrap in 32 bits;
    // the clamp then keeps every corner inside the picture.
    const int hx = RoundHalfUp((x2 - x1) * factor / 2.0);
    int xa = WrapSub(cx, hx);
    int xb = WrapAdd(cx, hx);
    const int hy = RoundHalfUp((y2 - y1) * factor / 2.0);
    int ya = WrapSub(cy, hy);
    int yb = WrapAdd(cy, hy);
    ClampToImage(xa, ya);
    ClampToImage(xb, yb);

    w[0] = WarpVertex{xa, ya, x1, y1};
    w[1] = WarpVertex{xb, ya, x2, y1};
    w[2] = WarpVertex{xa, yb, x1, y2};
    w[3] = WarpVertex{xb, yb, x2, y2};

    double size;
    if (factor < 1.0)
        size = std::max(y2 - y1, x2 - x1) * kOctagon;
    else
        size = std::max(yb - ya, xb - xa);

    // The pinned octagon around the centre.
    const int d = RoundHalfUp(size * kOctagon);
    const int r = RoundHalfUp(size);
    auto ring = [this](int x, int y) {
        ClampToImage(x, y);
        return WarpVertex{x, y, x, y};
    };
    w[4] = ring(cx - r, cy);
    w[5] = ring(cx - d, cy - d);
    w[6] = ring(cx, cy - r);
    w[7] = ring(cx + d, cy - d);
    w[8] = ring(cx + r, cy);
    w[9] = ring(cx + d, cy + d);
    w[10] = ring(cx, cy + r);
    w[11] = ring(cx - d, cy + d);

    // The rectangle around its centre, then the ring.
    // clang-format off
    DrawMesh(*this, {{0, 1, 12}, {1, 3, 12}, {3, 2, 12}, {2, 0, 12},
                     {0, 5, 6}, {0, 1, 6}, {1, 6, 7}, {1, 7, 8}, {1, 3, 8}, {3, 8, 9},
                     {3, 9, 10}, {2, 3, 10}, {2, 10, 11}, {2, 4, 11}, {2, 0, 4}, {0, 4, 5}});
    // clang-format on
}
