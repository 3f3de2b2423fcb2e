// What the view's mouse handlers and tool commands do, without a window: the
// current tool, clamping, the conversion to engine coordinates and
// the engine calls. The view supplies capture and repainting; morvane-batch
// supplies a window-less stand-in.
#pragma once

#include "GestureSteps.h"
#include "Tools.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class CMorvaneDoc;
class WorkImage;

class GestureHost {
public:
    virtual CMorvaneDoc* GestureDocument() = 0;
    virtual void GestureSetCapture() = 0;
    virtual void GestureReleaseCapture() = 0;
    virtual bool GestureHasCapture() = 0;
    // Shows at once what the last step changed: the picture the work
    // image wrote, then the feedback lines as they now stand.
    virtual void GestureRepaint() = 0;

protected:
    ~GestureHost() = default;
};

class ToolGestures {
public:
    enum Mode { modePointA = 0, modeScale = 1, modePointB = 2, modeCurve = 3 };

    explicit ToolGestures(GestureHost& host);
    ~ToolGestures();

    // Mode 0 with a fresh type A tool, without repainting.
    void InitialUpdate();
    void SetTool(Mode mode);

    // Points are logical view coordinates: picture pixels, y downwards.
    void LButtonDown(UINT flags, CPoint point);
    void MouseMove(UINT flags, CPoint point);
    void LButtonUp(UINT flags, CPoint point);

    void ScaleGrow();
    void ScaleShrink();
    // Whether "Vergrößern" and "Verkleinern" are enabled.
    bool CanScale() const;
    void EditUndo();

    // The feedback outline to invert over the picture: a move to the first
    // point and line steps to the others; empty when the tool shows none.
    std::vector<CPoint> FeedbackPath() const;

    Mode GetToolMode() const { return static_cast<Mode>(m_tool.index()); }
    // The current tool, null for the other three.
    const CPointDragTool* GetPointToolA() const { return std::get_if<PointToolA>(&m_tool); }
    const CScaleTool* GetScaleTool() const { return std::get_if<CScaleTool>(&m_tool); }
    const CPointDragTool* GetPointToolB() const { return std::get_if<PointToolB>(&m_tool); }
    const CCurveTool* GetCurveTool() const { return std::get_if<CCurveTool>(&m_tool); }

    // (x, H − y): engine rows run bottom-up.
    CPoint ToImagePoint(CPoint p) const;

    // "Glatt verzerren": whether the steps that follow sample the picture
    // smoothly. One choice for every window of the program; a step records
    // a smooth line before it when the choice differs from what its
    // document's record last said.
    static void SetSmooth(bool on) { s_smooth = on; }
    static bool Smooth() { return s_smooth; }
    // A replay samples as its steps say, whatever the windows' choice.
    void SetOwnSmooth(bool on) { m_ownSmooth = on; }
    bool SamplesSmoothly() const { return m_ownSmooth.value_or(s_smooth); }

private:
    // The two point tools keep the same record; their types tell them apart.
    struct PointToolA : CPointDragTool {};
    struct PointToolB : CPointDragTool {};
    // One tool at a time; its index is its mode.
    using Tool = std::variant<PointToolA, CScaleTool, PointToolB, CCurveTool>;

    CSize PictureSize() const;
    void Clamp(CPoint& p) const;
    // One apply step of the current tool: the picture before the gesture
    // restored if the gesture has applied before, the engine call, the
    // repaint and the modified flag.
    void ApplyStep();
    // The current tool's engine call, its points in engine coordinates.
    void CallEngine(WorkImage& image) const;
    // The current tool's step as morvane-batch replays it.
    GestureStep CurrentStep() const;
    // Adds the step just applied to the document's record; again: it was
    // applied from the restored picture before the gesture.
    void RecordStep(CMorvaneDoc& doc, bool again);

    static inline bool s_smooth = false;

    GestureHost& m_host;
    std::optional<bool> m_ownSmooth;
    Tool m_tool;
    // The grow and shrink clicks on the current scale rectangle, in order:
    // replay must add and subtract 0.1 in the same order to reach the same factor.
    std::string m_scaleClicks;
    std::uint64_t m_recordedLine = 0;  // the current gesture's line in the record
};
