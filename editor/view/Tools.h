// The state of the view's four mouse tools: plain records with setters whose
// side effects the gestures rely on.
#pragma once

#include "afxtypes.h"

class CPointDragTool {
public:
    void Press(int x, int y) { start = CPoint(x, y); applied = 0; }
    void SetEnd(int x, int y) { end = CPoint(x, y); }
    void MarkApplied() { applied = 1; }

    CPoint GetStart() const { return start; }
    CPoint GetEnd() const { return end; }
    int IsApplied() const { return applied; }

private:
    CPoint start;
    CPoint end;
    int applied = 0;
};

class CScaleTool {
public:
    void Press(int x, int y) { p0 = CPoint(x, y); applied = 0; defined = 0; factor = 1.0; }
    void SetCorner(int x, int y) { p1 = CPoint(x, y); defined = 1; visible = 1; }
    void Grow() { factor = factor + 0.1; }
    void Shrink()
    {
        factor = factor - 0.1;
        if (factor < 0.1)
            factor = 0.1;
    }
    void MarkApplied() { applied = 1; visible = 0; }

    CPoint GetP0() const { return p0; }
    CPoint GetP1() const { return p1; }
    double GetFactor() const { return factor; }
    int IsApplied() const { return applied; }
    int IsDefined() const { return defined; }
    int IsVisible() const { return visible; }

private:
    CPoint p0;
    CPoint p1;
    double factor = 1.0;
    int applied = 0;
    int defined = 0;
    int visible = 0;
};

class CCurveTool {
public:
    void SetStart(int x, int y) { p0 = CPoint(x, y); applied = 0; }
    void SetEnd(int x, int y) { p1 = CPoint(x, y); }
    void SetControl(int x, int y) { p2 = CPoint(x, y); }
    void SetTarget(int x, int y) { p3 = CPoint(x, y); }
    void MarkApplied() { applied = 1; }
    void NextPhase() { phase = (phase + 1) % 4; }

    CPoint GetStart() const { return p0; }
    CPoint GetEnd() const { return p1; }
    CPoint GetControl() const { return p2; }
    CPoint GetTarget() const { return p3; }
    int IsApplied() const { return applied; }
    int GetPhase() const { return phase; }

private:
    CPoint p0;
    CPoint p1;
    CPoint p2;
    CPoint p3;
    int applied = 0;
    int phase = 0;
};
