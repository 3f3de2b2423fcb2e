// "Kurve verschieben": what lay on the source curve (A, B, control
// Q) moves onto the destination curve (A, B, control T), inside a pinned
// octagon around the chord.
#include "CurveSteps.h"
#include "QuadCurve.h"
#include "WarpMesh.h"

namespace {

constexpr double kTurn = 0.7071068;  // a 7-digit decimal, not 1/√2

Vector negated(const Vector& v)
{
    Vector n = v;
    n *= -1.0;
    return n;
}

}  // namespace

Vector ProjectOnto(const Vector& v, const Vector& w)
{
    const double norm = v.Norm();
    Vector p = v;
    p *= v.Dot(w) / (norm * norm);
    return p;
}

bool SameDirection(const Vector& a, const Vector& b)
{
    Vector na = a;
    na.Normalize();
    Vector np = ProjectOnto(a, b);
    np.Normalize();
    const Vector sum = na + np;
    return sum.Norm() >= 0.001;
}

namespace {

// The two 45° turns, with the 7-digit constant.
struct Turns {
    Matrix plus{2, 2};   // turns by +45°
    Matrix minus{2, 2};  // turns by −45°

    Turns()
    {
        plus.Set(1, 1, kTurn);
        plus.Set(1, 2, -kTurn);
        plus.Set(2, 1, kTurn);
        plus.Set(2, 2, kTurn);
        minus.Set(1, 1, kTurn);
        minus.Set(1, 2, kTurn);
        minus.Set(2, 1, -kTurn);
        minus.Set(2, 2, kTurn);
    }
};

// One side of the ring: the chord A–B shifted by off, and beyond each end
// the 45° diagonal that points away from the other end.
struct RingSide {
    WarpVertex atA, atB, beyondA, beyondB;
};

RingSide sideOf(const WorkImage& image, const Turns& turn, const Vector& a, const Vector& b, const Vector& off)
{
    RingSide side;
    side.atA = Pinned(RoundClamp(image, a + off));
    side.atB = Pinned(RoundClamp(image, b + off));
    const Vector r = turn.plus * off;
    const bool plusLeavesA = !SameDirection(b - a, r);
    side.beyondA = Pinned(RoundClamp(image, a + (plusLeavesA ? turn.plus : turn.minus) * off));
    side.beyondB = Pinned(RoundClamp(image, b + (plusLeavesA ? turn.minus : turn.plus) * off));
    return side;
}

// The pinned octagon W0 … W7 around the chord from A to B (clamped into the
// picture), reaching as far as the farther control point on the side of the
// bulge. False for a chord of zero length, which has no normal.
bool BuildCurveRing(WorkImage& image, MeshVertices& w, int ax, int ay, int bx, int by, const Vector& q, const Vector& t)
{
    image.ClampToImage(ax, ay);
    image.ClampToImage(bx, by);
    if (ax == bx && ay == by)
        return false;

    const Vector a = MakeVector2(ax, ay);
    const Vector b = MakeVector2(bx, by);
    const Vector e = b - a;
    Vector mid = q + t;
    mid *= 0.5;

    // The unit normal of the chord, toward the farther control point (a tie
    // goes to Q), and that point's distance from the chord's line.
    Vector n = MakeVector2(e.Get(2), -e.Get(1));
    n.Normalize();
    const Vector qa = q - a;
    const Vector ta = t - a;
    const double dQ = ProjectOnto(n, qa).Norm();
    const double dT = ProjectOnto(n, ta).Norm();
    double dMax;
    if (dT > dQ) {
        if (!SameDirection(n, ta))
            n = negated(n);
        dMax = dT;
    } else {
        if (!SameDirection(n, qa))
            n = negated(n);
        dMax = dQ;
    }

    const Turns turn;
    // Near side, away from the bulge.
    Vector nearOff = negated(n);
    nearOff *= dMax - ProjectOnto(n, mid - a).Norm();
    const RingSide nearSide = sideOf(image, turn, a, b, nearOff);
    w[0] = nearSide.atA;
    w[1] = nearSide.atB;
    w[7] = nearSide.beyondA;
    w[2] = nearSide.beyondB;
    // Far side, toward the bulge.
    Vector farOff = n;
    farOff *= dMax;
    const RingSide farSide = sideOf(image, turn, a, b, farOff);
    w[5] = farSide.atA;
    w[4] = farSide.atB;
    w[6] = farSide.beyondA;
    w[3] = farSide.beyondB;
    return true;
}

}  // namespace

void WorkImage::MoveCurve(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    MeshVertices w(*this, 12);
    const Vector q = MakeVector2(x3, y3);
    const Vector t = MakeVector2(x4, y4);
    if (!BuildCurveRing(*this, w, x1, y1, x2, y2, q, t)) {
        // Every value derived from a chord of zero length would be NaN: the
        // picture stays as it is, though the operation still takes its
        // source copy, like any degenerate one.
        SaveSource();
        return;
    }

    // The moved vertices: what lies on the source curve at t = 0.2, 0.4,
    // 0.6, 0.8 goes to the destination curve at the same t.
    ClampToImage(x1, y1);
    ClampToImage(x2, y2);
    QuadCurve source;
    source.SetStart(x1, y1).SetEnd(x2, y2).SetControl(x3, y3);
    QuadCurve destination;
    destination.SetStart(x1, y1).SetEnd(x2, y2).SetControl(x4, y4);
    const double ts[4] = {0.2, 0.4, 0.6, 0.8};
    for (int i = 0; i < 4; ++i) {
        double dx, dy, sx, sy;
        destination.Evaluate(ts[i], dx, dy);
        source.Evaluate(ts[i], sx, sy);
        w[8 + i] = Moved(RoundClamp(*this, dx, dy), RoundClamp(*this, sx, sy));
    }

    // The ring's triangles toward the moved vertices, around the chord.
    // clang-format off
    DrawMesh(*this, {{0, 7, 8}, {0, 8, 9}, {0, 9, 1}, {1, 9, 10}, {1, 10, 11}, {1, 2, 11}, {2, 3, 11},
                     {3, 4, 11}, {4, 10, 11}, {4, 9, 10}, {4, 5, 9}, {5, 8, 9}, {5, 6, 8}, {6, 7, 8}});
    // clang-format on
}
