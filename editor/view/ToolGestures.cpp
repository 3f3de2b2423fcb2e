#include "ToolGestures.h"

#include "Matrix.h"
#include "MorvaneDoc.h"
#include "QuadCurve.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>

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

// The lambdas of a visit, one for each kind of tool.
template <class... F>
struct overloaded : F... {
    using F::operator()...;
};
template <class... F>
overloaded(F...) -> overloaded<F...>;

}  // namespace

ToolGestures::ToolGestures(GestureHost& host) : m_host(host) {}

ToolGestures::~ToolGestures() = default;

void ToolGestures::InitialUpdate()
{
    m_tool = PointToolA{};
}

void ToolGestures::SetTool(Mode mode)
{
    // The curve tool keeps the capture between its two presses; a tool that
    // is dropped must give it back, or the next click anywhere (a toolbar
    // button) would reach this view as a press.
    if (m_host.GestureHasCapture())
        m_host.GestureReleaseCapture();
    static const Tool kFreshTools[] = {PointToolA{}, CScaleTool{}, PointToolB{}, CCurveTool{}};
    static_assert(std::is_same_v<std::variant_alternative_t<modeScale, Tool>, CScaleTool> &&
                  std::is_same_v<std::variant_alternative_t<modePointB, Tool>, PointToolB> &&
                  std::is_same_v<std::variant_alternative_t<modeCurve, Tool>, CCurveTool>);
    m_tool = kFreshTools[mode];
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
    std::visit(overloaded{[&](CPointDragTool& tool) {
                              Clamp(point);
                              tool.Press(point.x, point.y);
                          },
                          [&](CScaleTool& tool) {
                              Clamp(point);
                              tool.Press(point.x, point.y);
                              m_scaleClicks.clear();
                          },
                          [&](CCurveTool& tool) {
                              if (tool.GetPhase() == 0) {
                                  Clamp(point);
                                  tool.SetStart(point.x, point.y);
                              } else {
                                  tool.SetControl(point.x, point.y);
                              }
                              tool.NextPhase();
                          }},
               m_tool);
}

void ToolGestures::MouseMove(UINT flags, CPoint point)
{
    if (!m_host.GestureHasCapture())
        return;
    if (!(flags & MK_LBUTTON)) {
        // Between the curve's two presses the pointer bends it.
        if (auto* curve = std::get_if<CCurveTool>(&m_tool); curve && curve->GetPhase() == 2) {
            curve->SetControl(point.x, point.y);
            m_host.GestureRepaint();
        }
        return;
    }
    // Type B drags to points outside the picture; type A stays inside.
    std::visit(overloaded{[&](CScaleTool& tool) {
                              Clamp(point);
                              tool.SetCorner(point.x, point.y);
                              m_host.GestureRepaint();
                          },
                          [&](PointToolA& tool) {
                              Clamp(point);
                              tool.SetEnd(point.x, point.y);
                              ApplyStep();
                          },
                          [&](PointToolB& tool) {
                              tool.SetEnd(point.x, point.y);
                              ApplyStep();
                          },
                          [&](CCurveTool& tool) {
                              if (tool.GetPhase() == 1) {
                                  Clamp(point);
                                  tool.SetEnd(point.x, point.y);
                                  m_host.GestureRepaint();
                              } else {
                                  tool.SetTarget(point.x, point.y);
                                  ApplyStep();
                              }
                          }},
               m_tool);
}

void ToolGestures::LButtonUp(UINT, CPoint point)
{
    if (!m_host.GestureHasCapture())
        return;
    std::visit(overloaded{[&](PointToolA& tool) {
                              Clamp(point);
                              tool.SetEnd(point.x, point.y);
                              ApplyStep();
                              m_host.GestureReleaseCapture();
                          },
                          [&](CScaleTool& tool) {
                              Clamp(point);
                              tool.SetCorner(point.x, point.y);
                              m_host.GestureReleaseCapture();
                          },
                          [&](PointToolB& tool) {
                              tool.SetEnd(point.x, point.y);
                              ApplyStep();
                              m_host.GestureReleaseCapture();
                          },
                          [&](CCurveTool& tool) {
                              if (tool.GetPhase() == 1) {
                                  // The capture stays: the second press may come from anywhere.
                                  Clamp(point);
                                  tool.SetEnd(point.x, point.y);
                              } else {
                                  tool.SetTarget(point.x, point.y);
                                  m_host.GestureReleaseCapture();
                              }
                              tool.NextPhase();
                          }},
               m_tool);
}

void ToolGestures::CallEngine(WorkImage& image) const
{
    image.sampling = SamplesSmoothly() ? Sampling::smooth : Sampling::nearest;
    std::visit(overloaded{[&](const PointToolA& tool) {
                              const CPoint s = ToImagePoint(tool.GetStart());
                              const CPoint e = ToImagePoint(tool.GetEnd());
                              image.MovePointA(s.x, s.y, e.x, e.y);
                          },
                          [&](const PointToolB& tool) {
                              const CPoint s = ToImagePoint(tool.GetStart());
                              const CPoint e = ToImagePoint(tool.GetEnd());
                              image.MovePointB(s.x, s.y, e.x, e.y);
                          },
                          [&](const CCurveTool& tool) {
                              const CPoint p0 = ToImagePoint(tool.GetStart());
                              const CPoint p1 = ToImagePoint(tool.GetEnd());
                              const CPoint p2 = ToImagePoint(tool.GetControl());
                              const CPoint p3 = ToImagePoint(tool.GetTarget());
                              image.MoveCurve(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
                          },
                          [&](const CScaleTool& tool) {
                              const CPoint p0 = ToImagePoint(tool.GetP0());
                              const CPoint p1 = ToImagePoint(tool.GetP1());
                              image.ScaleRegion(p0.x, p0.y, p1.x, p1.y, tool.GetFactor());
                          }},
               m_tool);
}

void ToolGestures::ApplyStep()
{
    CMorvaneDoc* doc = m_host.GestureDocument();
    WorkImage* image = doc ? doc->GetWorkImage() : nullptr;
    if (!image)
        return;
    const bool again = std::visit([](const auto& tool) { return tool.IsApplied(); }, m_tool);
    // What the history keeps of the steps before this one, before the
    // picture changes: a gesture going on changes only its own step.
    // Applied again as anything but its own line going on (RecordStep), the
    // restore below is an undo.
    StepStates& states = doc->GetStepStates();
    const StepRecord& record = doc->GetStepRecord();
    if (!again)
        states.KeepLast(*image, record);
    else if (RecordedSmooth(record.Lines()) != SamplesSmoothly() || !record.IsLast(m_recordedLine))
        states.KeepUndo(*image, record);
    if (again)
        image->RestoreWorking();
    if (std::holds_alternative<CScaleTool>(m_tool)) {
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
    std::visit([](auto& tool) { tool.MarkApplied(); }, m_tool);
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
    return std::visit(overloaded{[&](const PointToolA& tool) -> GestureStep {
                                     return {GestureStep::pointA, coords({tool.GetStart(), tool.GetEnd()}), {}};
                                 },
                                 [&](const PointToolB& tool) -> GestureStep {
                                     return {GestureStep::pointB, coords({tool.GetStart(), tool.GetEnd()}), {}};
                                 },
                                 [&](const CCurveTool& tool) -> GestureStep {
                                     return {
                                         GestureStep::curve,
                                         coords({tool.GetStart(), tool.GetEnd(), tool.GetControl(), tool.GetTarget()}),
                                         {}};
                                 },
                                 [&](const CScaleTool& tool) -> GestureStep {
                                     return {GestureStep::scale, coords({tool.GetP0(), tool.GetP1()}), m_scaleClicks};
                                 }},
                      m_tool);
}

void ToolGestures::RecordStep(CMorvaneDoc& doc, bool again)
{
    StepRecord& record = doc.GetStepRecord();
    std::string line = FormatGestureStep(CurrentStep());
    const bool smooth = SamplesSmoothly();
    const bool sameSampling = RecordedSmooth(record.Lines()) == smooth;
    // Applied again from the picture before the gesture, with the sampling
    // the record states: the gesture's line now says what the last
    // application did.
    if (again && sameSampling && record.ReplaceLast(m_recordedLine, line))
        return;
    // Another step came after the gesture's line, or "Glatt verzerren" was
    // switched since. The restore that this application began with is an
    // undo, and the gesture replays afresh.
    if (again)
        record.Append(FormatGestureStep({GestureStep::undo, {}, {}}));
    if (!sameSampling)
        record.Append(FormatGestureStep({smooth ? GestureStep::smoothOn : GestureStep::smoothOff, {}, {}}));
    m_recordedLine = record.Append(std::move(line));
}

bool ToolGestures::CanScale() const
{
    const CScaleTool* tool = std::get_if<CScaleTool>(&m_tool);
    return tool && tool->IsDefined();
}

void ToolGestures::ScaleGrow()
{
    // A disabled command never reaches its handler; callers without a
    // command router are held to the same rule here.
    if (!CanScale())
        return;
    std::get<CScaleTool>(m_tool).Grow();
    m_scaleClicks += '+';
    ApplyStep();
}

void ToolGestures::ScaleShrink()
{
    if (!CanScale())
        return;
    std::get<CScaleTool>(m_tool).Shrink();
    m_scaleClicks += '-';
    ApplyStep();
}

void ToolGestures::EditUndo()
{
    CMorvaneDoc* doc = m_host.GestureDocument();
    WorkImage* image = doc ? doc->GetWorkImage() : nullptr;
    if (!image)
        return;
    doc->GetStepStates().KeepUndo(*image, doc->GetStepRecord());
    image->RestoreWorking();
    doc->GetStepRecord().Append(FormatGestureStep({GestureStep::undo, {}, {}}));
    m_host.GestureRepaint();
    doc->SetModifiedFlag(TRUE);
}

std::vector<CPoint> ToolGestures::FeedbackPath() const
{
    if (const CScaleTool* scale = std::get_if<CScaleTool>(&m_tool); scale && scale->IsVisible()) {
        const CPoint p0 = scale->GetP0();
        const CPoint p1 = scale->GetP1();
        return {p0, CPoint(p1.x, p0.y), p1, CPoint(p0.x, p1.y), p0};
    }
    const CCurveTool* curveTool = std::get_if<CCurveTool>(&m_tool);
    if (!curveTool)
        return {};
    const CCurveTool& tool = *curveTool;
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
