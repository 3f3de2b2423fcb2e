#include "ToolGestures.h"

#include "Matrix.h"
#include "MorvaneDoc.h"
#include "QuadCurve.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// A curve point's coordinate as a pixel of the outline: + 0.5 truncated,
// then limited to at most extent − 1 and at least 0. The value is limited
// in doubles first, as one far outside the picture would not fit an int.
int feedbackPixel(double value, int extent)
{
    int pixel = static_cast<int>(std::clamp(value + 0.5, -1.0, static_cast<double>(extent)));
    if (pixel > extent - 1)
        pixel = extent - 1;
    if (pixel < 0)
        pixel = 0;
    return pixel;
}

} // namespace

ToolGestures::ToolGestures(GestureHost& host) : m_host(host) {}

ToolGestures::~ToolGestures() = default;

void ToolGestures::InitialUpdate()
{
    m_pPointToolA.reset();
    m_pScaleTool.reset();
    m_pPointToolB.reset();
    m_pCurveTool.reset();
    m_nToolMode = modePointA;
    m_pPointToolA = std::make_unique<CPointDragTool>();
}

void ToolGestures::SetTool(Mode mode)
{
    // The curve tool keeps the capture between its two presses; a tool that
    // is dropped must give it back, or the next click anywhere (a toolbar
    // button) would reach this view as a press.
    if (m_host.GestureHasCapture())
        m_host.GestureReleaseCapture();
    switch (m_nToolMode) {
    case modePointA: m_pPointToolA.reset(); break;
    case modeScale: m_pScaleTool.reset(); break;
    case modePointB: m_pPointToolB.reset(); break;
    case modeCurve: m_pCurveTool.reset(); break;
    }
    m_nToolMode = mode;
    switch (mode) {
    case modePointA: m_pPointToolA = std::make_unique<CPointDragTool>(); break;
    case modeScale: m_pScaleTool = std::make_unique<CScaleTool>(); break;
    case modePointB: m_pPointToolB = std::make_unique<CPointDragTool>(); break;
    case modeCurve: m_pCurveTool = std::make_unique<CCurveTool>(); break;
    }
    m_host.GestureRepaint();
}

CSize ToolGestures::PictureSize() const
{
    const CMorvaneDoc* doc = m_host.GestureDocument();
    return doc ? doc->GetImageSize() : CSize();
}

void ToolGestures::Clamp(CPoint& p) const
{
    const CSize size = PictureSize();
    if (p.x < 0)
        p.x = 0;
    if (p.y < 0)
        p.y = 0;
    if (p.x > size.cx - 1)
        p.x = size.cx - 1;
    if (p.y > size.cy - 1)
        p.y = size.cy - 1;
}

CPoint ToolGestures::ToImagePoint(CPoint p) const
{
    // H − y leaves int for a point far above or below the picture; the
    // engine then gets the nearest int, which it treats as any point outside.
    const std::int64_t y = static_cast<std::int64_t>(PictureSize().cy) - p.y;
    return CPoint(p.x, static_cast<int>(std::clamp<std::int64_t>(y, INT_MIN, INT_MAX)));
}

void ToolGestures::LButtonDown(UINT, CPoint point)
{
    m_host.GestureSetCapture();
    switch (m_nToolMode) {
    case modePointA:
        Clamp(point);
        m_pPointToolA->Press(point.x, point.y);
        break;
    case modeScale:
        Clamp(point);
        m_pScaleTool->Press(point.x, point.y);
        m_strScaleClicks.clear();
        break;
    case modePointB:
        Clamp(point);
        m_pPointToolB->Press(point.x, point.y);
        break;
    case modeCurve:
        if (m_pCurveTool->GetPhase() == 0) {
            Clamp(point);
            m_pCurveTool->SetStart(point.x, point.y);
        } else {
            m_pCurveTool->SetControl(point.x, point.y);
        }
        m_pCurveTool->NextPhase();
        break;
    }
}

void ToolGestures::MouseMove(UINT flags, CPoint point)
{
    if (!m_host.GestureHasCapture())
        return;
    if (flags & MK_LBUTTON) {
        switch (m_nToolMode) {
        case modeScale:
            Clamp(point);
            m_pScaleTool->SetCorner(point.x, point.y);
            m_host.GestureRepaint();
            break;
        case modePointA:
            Clamp(point);
            m_pPointToolA->SetEnd(point.x, point.y);
            ApplyStep();
            break;
        case modePointB:
            m_pPointToolB->SetEnd(point.x, point.y);
            ApplyStep();
            break;
        case modeCurve:
            if (m_pCurveTool->GetPhase() == 1) {
                Clamp(point);
                m_pCurveTool->SetEnd(point.x, point.y);
                m_host.GestureRepaint();
            } else {
                m_pCurveTool->SetTarget(point.x, point.y);
                ApplyStep();
            }
            break;
        }
    } else if (m_nToolMode == modeCurve && m_pCurveTool->GetPhase() == 2) {
        m_pCurveTool->SetControl(point.x, point.y);
        m_host.GestureRepaint();
    }
}

void ToolGestures::LButtonUp(UINT, CPoint point)
{
    if (!m_host.GestureHasCapture())
        return;
    switch (m_nToolMode) {
    case modePointA:
        Clamp(point);
        m_pPointToolA->SetEnd(point.x, point.y);
        ApplyStep();
        m_host.GestureReleaseCapture();
        break;
    case modeScale:
        Clamp(point);
        m_pScaleTool->SetCorner(point.x, point.y);
        m_host.GestureReleaseCapture();
        break;
    case modePointB:
        m_pPointToolB->SetEnd(point.x, point.y);
        ApplyStep();
        m_host.GestureReleaseCapture();
        break;
    case modeCurve:
        if (m_pCurveTool->GetPhase() == 1) {
            // The capture stays: the second press may come from anywhere.
            Clamp(point);
            m_pCurveTool->SetEnd(point.x, point.y);
        } else {
            m_pCurveTool->SetTarget(point.x, point.y);
            m_host.GestureReleaseCapture();
        }
        m_pCurveTool->NextPhase();
        break;
    }
}

template <class F>
decltype(auto) ToolGestures::WithTool(F f)
{
    switch (m_nToolMode) {
    case modeScale: return f(*m_pScaleTool);
    case modePointB: return f(*m_pPointToolB);
    case modeCurve: return f(*m_pCurveTool);
    case modePointA: break;
    }
    return f(*m_pPointToolA);
}

void ToolGestures::CallEngine(WorkImage& image) const
{
    switch (m_nToolMode) {
    case modePointA:
    case modePointB: {
        const CPointDragTool& tool = m_nToolMode == modePointA ? *m_pPointToolA : *m_pPointToolB;
        const CPoint s = ToImagePoint(tool.GetStart());
        const CPoint e = ToImagePoint(tool.GetEnd());
        if (m_nToolMode == modePointA)
            image.MovePointA(s.x, s.y, e.x, e.y);
        else
            image.MovePointB(s.x, s.y, e.x, e.y);
        break;
    }
    case modeCurve: {
        const CPoint p0 = ToImagePoint(m_pCurveTool->GetStart());
        const CPoint p1 = ToImagePoint(m_pCurveTool->GetEnd());
        const CPoint p2 = ToImagePoint(m_pCurveTool->GetControl());
        const CPoint p3 = ToImagePoint(m_pCurveTool->GetTarget());
        image.MoveCurve(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        break;
    }
    case modeScale: {
        const CPoint p0 = ToImagePoint(m_pScaleTool->GetP0());
        const CPoint p1 = ToImagePoint(m_pScaleTool->GetP1());
        image.ScaleRegion(p0.x, p0.y, p1.x, p1.y, m_pScaleTool->GetFactor());
        break;
    }
    }
}

void ToolGestures::ApplyStep()
{
    CMorvaneDoc* doc = m_host.GestureDocument();
    WorkImage* image = doc ? doc->GetWorkImage() : nullptr;
    if (!image)
        return;
    const bool again = WithTool([](const auto& tool) { return tool.IsApplied(); });
    if (again)
        image->RestoreWorking();
    if (m_nToolMode == modeScale) {
        // Only the point and curve calls report a matrix error; the scale
        // call lets one pass to its caller.
        CallEngine(*image);
    } else {
        try {
            CallEngine(*image);
        } catch (MatrixException& e) {
            e.ReportError(MB_OK, 0);
        }
    }
    WithTool([](auto& tool) { tool.MarkApplied(); });
    RecordStep(*doc, again);
    m_host.GestureRepaint();
    doc->SetModifiedFlag(TRUE);
}

GestureStep ToolGestures::CurrentStep() const
{
    auto coords = [](std::initializer_list<CPoint> points) {
        std::vector<int> c;
        for (const CPoint& p : points) {
            c.push_back(p.x);
            c.push_back(p.y);
        }
        return c;
    };
    switch (m_nToolMode) {
    case modePointB:
        return {GestureStep::pointB, coords({m_pPointToolB->GetStart(), m_pPointToolB->GetEnd()}), {}};
    case modeCurve:
        return {GestureStep::curve,
                coords({m_pCurveTool->GetStart(), m_pCurveTool->GetEnd(), m_pCurveTool->GetControl(),
                        m_pCurveTool->GetTarget()}),
                {}};
    case modeScale:
        return {GestureStep::scale, coords({m_pScaleTool->GetP0(), m_pScaleTool->GetP1()}), m_strScaleClicks};
    case modePointA: break;
    }
    return {GestureStep::pointA, coords({m_pPointToolA->GetStart(), m_pPointToolA->GetEnd()}), {}};
}

void ToolGestures::RecordStep(CMorvaneDoc& doc, bool again)
{
    StepRecord& record = doc.GetStepRecord();
    std::string line = FormatGestureStep(CurrentStep());
    // Applied again from the picture before the gesture: the gesture's line
    // now says what the last application did.
    if (again && record.ReplaceLast(m_nRecordedLine, line))
        return;
    // Another step came after the gesture's line. The restore that this
    // application began with is an undo, and the gesture replays afresh.
    if (again)
        record.Append(FormatGestureStep({GestureStep::undo, {}, {}}));
    m_nRecordedLine = record.Append(std::move(line));
}

bool ToolGestures::CanScale() const
{
    return m_nToolMode == modeScale && m_pScaleTool && m_pScaleTool->IsDefined();
}

void ToolGestures::ScaleGrow()
{
    // A disabled command never reaches its handler; callers without a
    // command router are held to the same rule here.
    if (!CanScale())
        return;
    m_pScaleTool->Grow();
    m_strScaleClicks += '+';
    ApplyStep();
}

void ToolGestures::ScaleShrink()
{
    if (!CanScale())
        return;
    m_pScaleTool->Shrink();
    m_strScaleClicks += '-';
    ApplyStep();
}

void ToolGestures::EditUndo()
{
    CMorvaneDoc* doc = m_host.GestureDocument();
    WorkImage* image = doc ? doc->GetWorkImage() : nullptr;
    if (!image)
        return;
    image->RestoreWorking();
    doc->GetStepRecord().Append(FormatGestureStep({GestureStep::undo, {}, {}}));
    m_host.GestureRepaint();
    doc->SetModifiedFlag(TRUE);
}

std::vector<CPoint> ToolGestures::FeedbackPath() const
{
    if (m_nToolMode == modeScale && m_pScaleTool->IsVisible()) {
        const CPoint p0 = m_pScaleTool->GetP0();
        const CPoint p1 = m_pScaleTool->GetP1();
        return {p0, CPoint(p1.x, p0.y), p1, CPoint(p0.x, p1.y), p0};
    }
    if (m_nToolMode != modeCurve)
        return {};
    const CCurveTool& tool = *m_pCurveTool;
    if (tool.GetPhase() == 1)
        return {tool.GetStart(), tool.GetEnd()};
    if (tool.GetPhase() != 2)
        return {};

    const CSize size = PictureSize();
    QuadCurve curve;
    curve.SetStart(tool.GetStart().x, tool.GetStart().y);
    curve.SetEnd(tool.GetEnd().x, tool.GetEnd().y);
    curve.SetControl(tool.GetControl().x, tool.GetControl().y);
    std::vector<CPoint> path{tool.GetStart()};
    for (double t = 0.1; t <= 1.0; t += 0.1) {
        double x, y;
        curve.Evaluate(t, x, y);
        path.push_back(CPoint(feedbackPixel(x, size.cx), feedbackPixel(y, size.cy)));
    }
    return path;
}
