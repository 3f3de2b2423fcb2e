// "Kurve verschieben": what lay on the source curve (A, B, control
// Q) moves onto the destination curve (A, B, control T), inside a pinned
// octagon around the chord.
#include "CurveSteps.h"
#include "QuadCurve.h"
#include "WarpMesh.h"

namespace {

constexpr double kTurn = 0.7071068;  // a 7-digit decimal, not 1/√2

Vector Negated(const Vector& v)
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

void WorkImage::MoveCurve(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    MeshVertices w(*this, 12);

    // BuildCurveRing, on its own copies of the points.
    {
        Matrix rp(2, 2);  // turns by +45°
        rp.Set(1, 1, kTurn);
        rp.Set(1, 2, -kTurn);
        rp.Set(2, 1, kTurn);
        rp.Set(2, 2, kTurn);
        Matrix rm(2, 2);  // turns by −45°
        rm.Set(1, 1, kTurn);
        rm.Set(1, 2, kTurn);
        rm.Set(2, 1, -kTurn);
        rm.Set(2, 2, kTurn);

        int ax = x1, ay = y1, bx = x2, by = y2;
        ClampToImage(ax, ay);
        ClampToImage(bx, by);

        // A chord of zero length has no normal; every value derived from it
        // would be NaN. Nothing sensible can be drawn: the picture stays as it is
        // (the operation still takes its source copy, like any degenerate one).
        if (ax == bx && ay == by) {
            SaveSource();
            return;
        }

        const Vector a = MakeVector2(ax, ay);
        const Vector b = MakeVector2(bx, by);
        const Vector q = MakeVector2(x3, y3);
        const Vector t = MakeVector2(x4, y4);
        const Vector e = b - a;
        Vector mid = q + t;
        mid *= 0.5;

        Vector n = MakeVector2(e.Get(2), -e.Get(1));
        n.Normalize();

        const Vector qa = q - a;
        const Vector ta = t - a;
        const double dQ = ProjectOnto(n, qa).Norm();
        const double dT = ProjectOnto(n, ta).Norm();

        double dMax;
        if (dT > dQ) {
            if (!SameDirection(n, ta))
                n = Negated(n);
            dMax = dT;
        } else {
            if (!SameDirection(n, qa))
                n = Negated(n);
            dMax = dQ;
        }

        // Near side, away from the bulge.
        {
            Vector off = Negated(n);
            off *= dMax - ProjectOnto(n, mid - a).Norm();
            w[0] = Pinned(RoundClamp(*this, a + off));
            w[1] = Pinned(RoundClamp(*this, b + off));
            const Vector r = rp * off;
            if (SameDirection(e, r)) {
                w[7] = Pinned(RoundClamp(*this, a + rm * off));
                w[2] = Pinned(RoundClamp(*this, b + rp * off));
            } else {
                w[7] = Pinned(RoundClamp(*this, a + rp * off));
                w[2] = Pinned(RoundClamp(*this, b + rm * off));
            }
        }
        // Far side, toward the bulge.
        {
            Vector off = n;
            off *= dMax;
            w[4] = Pinned(RoundClamp(*this, b + off));
            w[5] = Pinned(RoundClamp(*this, a + off));
            const Vector r = rp * off;
            if (SameDirection(e, r)) {
                w[6] = Pinned(RoundClamp(*this, a + rm * off));
                w[3] = Pinned(RoundClamp(*this, b + rp * off));
            } else {
                w[6] = Pinned(RoundClamp(*this, a + rp * off));
                w[3] = Pinned(RoundClamp(*this, b + rm * off));
            }
        }
    }

    // The operation's own copies of A and B.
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

    // DrawCurveMesh
    DrawMesh(*this, {{0, 7, 8}, {0, 8, 9}, {0, 9, 1}, {1, 9, 10}, {1, 10, 11}, {1, 2, 11}, {2, 3, 11},
                     {3, 4, 11}, {4, 10, 11}, {4, 9, 10}, {4, 5, 9}, {5, 8, 9}, {5, 6, 8}, {6, 7, 8}});
}
