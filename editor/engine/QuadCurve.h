// The quadratic Bézier curve of the curve tool. The constructor
// leaves the points undefined: the caller sets all three.
#pragma once

class QuadCurve {
public:
    QuadCurve() {}

    QuadCurve& SetStart(double x, double y);
    QuadCurve& SetEnd(double x, double y);
    QuadCurve& SetControl(double x, double y);

    // The point at t, t clamped to [0, 1] first.
    void Evaluate(double t, double& x, double& y) const;

private:
    double startX, startY;
    double endX, endY;
    double controlX, controlY;
};
