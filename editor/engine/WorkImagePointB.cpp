// "Punkt verschieben, Typ B": the segment through the start point,
// at right angles to the drag and as long as it, is bowed toward the end point.
#include "QuadCurve.h"
#include "WarpMesh.h"

void WorkImage::MovePointB(int x1, int y1, int x2, int y2)
{
    // Unlike type A the points are not clamped; every vertex made from them is.
    MeshVertices w(*this, 10);

    // Six pinned corners and sides, then the bent line through the start.
    const Vector p = MakeVector2(x1, y1);
    const Vector q = MakeVector2(x2, y2);
    const Vector d = q - p;
    Vector n = MakeVector2(d.Get(2), -d.Get(1));
    n *= 0.5;
    Vector h = d;
    h *= -0.5;

    w[5] = Pinned(RoundClamp(*this, p + n));
    w[4] = Pinned(RoundClamp(*this, p - n));
    w[0] = Pinned(RoundClamp(*this, p + h - n));
    w[1] = Pinned(RoundClamp(*this, p + h + n));
    w[2] = Pinned(RoundClamp(*this, p + n + d));
    w[3] = Pinned(RoundClamp(*this, p - n + d));

    QuadCurve curve;
    curve.SetStart(w[4].x, w[4].y);
    curve.SetEnd(w[5].x, w[5].y);
    curve.SetControl(x2, y2);

    n *= 0.5;
    double cx, cy;
    curve.Evaluate(0.25, cx, cy);
    w[6] = Moved(RoundClamp(*this, cx, cy), RoundClamp(*this, p - n));
    curve.Evaluate(0.5, cx, cy);
    w[7] = Moved(RoundClamp(*this, cx, cy), PixelPoint{x1, y1});
    curve.Evaluate(0.75, cx, cy);
    w[8] = Moved(RoundClamp(*this, cx, cy), RoundClamp(*this, p + n));

    // The back half of the rectangle, then the front half.
    // clang-format off
    DrawMesh(*this, {{0, 4, 6}, {0, 6, 7}, {0, 7, 1}, {1, 7, 8}, {1, 8, 5},
                     {3, 4, 6}, {3, 6, 7}, {3, 7, 2}, {2, 7, 8}, {2, 8, 5}});
    // clang-format on
}
