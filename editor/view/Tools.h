// The state of the view's four mouse tools: plain records with setters whose
// side effects the gestures rely on.
#pragma once

#include "afxtypes.h"

class CPointDragTool {
public:
    void Press(int x, int y)
    {
        start = CPoint(x, y);
        applied = false;
    }
    void SetEnd(int x, int y) { end = CPoint(x, y); }
    void MarkApplied() { applied = true; }

    CPoint GetStart() const { return start; }
    CPoint GetEnd() const { return end; }
    bool IsApplied() const { return applied; }

private:
    CPoint start;
    CPoint end;
    bool applied = false;
};

class CScaleTool {
public:
    void Press(int x, int y)
    {
        p0 = CPoint(x, y);
        applied = false;
        defined = false;
        factor = 1.0;
    }
    void SetCorner(int x, int y)
    {
        p1 = CPoint(x, y);
        defined = true;
        visible = true;
    }
    void Grow() { factor = factor + 0.1; }
    void Shrink()
    {
        factor = factor - 0.1;
        if (factor < 0.1)
            factor = 0.1;
    }
    void MarkApplied()
    {
        applied = true;
        visible = false;
    }

    CPoint GetP0() const { return p0; }
    CPoint GetP1() const { return p1; }
    double GetFactor() const { return factor; }
    bool IsApplied() const { return applied; }
    bool IsDefined() const { return defined; }
    bool IsVisible() const { return visible; }

private:
    CPoint p0;
    CPoint p1;
    double factor = 1.0;
    bool applied = false;
    bool defined = false;
    bool visible = false;
};

class CCurveTool {
public:
    void SetStart(int x, int y)
    {
        p0 = CPoint(x, y);
        applied = false;
    }
    void SetEnd(int x, int y) { p1 = CPoint(x, y); }
    void SetControl(int x, int y) { p2 = CPoint(x, y); }
    void SetTarget(int x, int y) { p3 = CPoint(x, y); }
    void MarkApplied() { applied = true; }
    void NextPhase() { phase = (phase + 1) % 4; }

    CPoint GetStart() const { return p0; }
    CPoint GetEnd() const { return p1; }
    CPoint GetControl() const { return p2; }
    CPoint GetTarget() const { return p3; }
    bool IsApplied() const { return applied; }
    int GetPhase() const { return phase; }

private:
    CPoint p0;
    CPoint p1;
    CPoint p2;
    CPoint p3;
    bool applied = false;
    int phase = 0;
};
