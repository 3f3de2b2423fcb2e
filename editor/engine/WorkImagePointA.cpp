// "Punkt verschieben, Typ A": the start point's content is carried
// to the end point inside an axis-parallel square around the drag.
#include "WarpMesh.h"

void WorkImage::MovePointA(int x1, int y1, int x2, int y2)
{
    MeshVertices w(*this, 5);
    ClampToImage(x1, y1);
    ClampToImage(x2, y2);

    // The square's half side is the whole drag length,
    // centred on the drag's midpoint.
    const Vector p = MakeVector2(x1, y1);
    const Vector q = MakeVector2(x2, y2);
    const Vector d = q - p;
    const double r = d.Norm();
    Vector half = d;
    half *= 0.5;
    const Vector mid = p + half;
    int xa = RoundHalfUp(mid.Get(1) - r);
    int ya = RoundHalfUp(mid.Get(2) - r);
    int xb = RoundHalfUp(mid.Get(1) + r);
    int yb = RoundHalfUp(mid.Get(2) + r);
    ClampToImage(xa, ya);
    ClampToImage(xb, yb);

    w[0] = WarpVertex{xa, ya, xa, ya};
    w[1] = WarpVertex{xb, ya, xb, ya};
    w[2] = WarpVertex{x2, y2, x1, y1};
    w[3] = WarpVertex{xa, yb, xa, yb};
    w[4] = WarpVertex{xb, yb, xb, yb};

    // Four triangles fanned around the moved point.
    DrawMesh(*this, {{0, 1, 2}, {2, 3, 4}, {0, 2, 3}, {2, 4, 1}});
}
