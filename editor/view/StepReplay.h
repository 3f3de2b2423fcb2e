// Replays steps on a document through the editor's gesture layer, with a
// stand-in for the view's window: capture is a flag, repainting does nothing
// (the work image keeps what it wrote for the views). morvane-batch replays
// its steps so, and the history the steps it goes forward over.
#pragma once

#include "GestureSteps.h"
#include "ToolGestures.h"

class StepReplayer : public GestureHost {
public:
    explicit StepReplayer(CMorvaneDoc& doc);

    void Run(const GestureStep& step);
    // The sampling of the steps from here on; at first, what the document's
    // record says.
    void SetSmooth(bool on) { m_gestures.SetOwnSmooth(on); }

    CMorvaneDoc* GestureDocument() override { return &m_doc; }
    void GestureSetCapture() override { m_capture = true; }
    void GestureReleaseCapture() override { m_capture = false; }
    bool GestureHasCapture() override { return m_capture; }
    void GestureRepaint() override {}

    const ToolGestures& Gestures() const { return m_gestures; }

private:
    // Press at from, one move with the button down to to (unless not
    // moves), release there.
    void Drag(CPoint from, CPoint to, bool moves = true);

    CMorvaneDoc& m_doc;
    ToolGestures m_gestures;
    bool m_capture = false;
};
