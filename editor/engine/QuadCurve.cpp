#include "QuadCurve.h"

QuadCurve& QuadCurve::SetStart(double x, double y)
{
    startX = x;
    startY = y;
    return *this;
}

QuadCurve& QuadCurve::SetEnd(double x, double y)
{
    endX = x;
    endY = y;
    return *this;
}

QuadCurve& QuadCurve::SetControl(double x, double y)
{
    controlX = x;
    controlY = y;
    return *this;
}

void QuadCurve::Evaluate(double t, double& x, double& y) const
{
    if (t < 0.0)
        t = 0.0;
    if (t > 1.0)
        t = 1.0;
    const double u = 1.0 - t;
    // Written in this order on purpose: the order of the products decides the
    // last bit of the result.
    x = u * u * startX + (t - t * t) * controlX * 2 + endX * t * t;
    y = u * u * startY + (t - t * t) * controlY * 2 + endY * t * t;
}
