#include "StepReplay.h"

#include "MorvaneDoc.h"

StepReplayer::StepReplayer(CMorvaneDoc& doc) : m_doc(doc), m_gestures(*this)
{
    m_gestures.InitialUpdate();
    m_gestures.SetOwnSmooth(RecordedSmooth(doc.GetStepRecord().Lines()));
}

void StepReplayer::Drag(CPoint from, CPoint to, bool moves)
{
    m_gestures.LButtonDown(MK_LBUTTON, from);
    if (moves)
        m_gestures.MouseMove(MK_LBUTTON, to);
    m_gestures.LButtonUp(0, to);
}

void StepReplayer::Run(const GestureStep& step)
{
    const std::vector<int>& c = step.coords;
    switch (step.kind) {
    case GestureStep::pointA:
        m_gestures.SetTool(ToolGestures::modePointA);
        // The release applies the drag as a move there would: once is enough.
        Drag(CPoint(c[0], c[1]), CPoint(c[2], c[3]), false);
        break;
    case GestureStep::pointB:
        m_gestures.SetTool(ToolGestures::modePointB);
        Drag(CPoint(c[0], c[1]), CPoint(c[2], c[3]), false);
        break;
    case GestureStep::curve:
        m_gestures.SetTool(ToolGestures::modeCurve);
        Drag(CPoint(c[0], c[1]), CPoint(c[2], c[3]));
        // The pointer travels to the second press without a button.
        m_gestures.MouseMove(0, CPoint(c[4], c[5]));
        Drag(CPoint(c[4], c[5]), CPoint(c[6], c[7]));
        break;
    case GestureStep::scale:
        m_gestures.SetTool(ToolGestures::modeScale);
        Drag(CPoint(c[0], c[1]), CPoint(c[2], c[3]));
        for (char click : step.clicks) {
            if (click == '+')
                m_gestures.ScaleGrow();
            else
                m_gestures.ScaleShrink();
        }
        break;
    case GestureStep::undo: m_gestures.EditUndo(); break;
    case GestureStep::smoothOn:
    case GestureStep::smoothOff:
        // The record keeps the line, so that it goes on saying how the
        // steps after it sample.
        m_gestures.SetOwnSmooth(step.kind == GestureStep::smoothOn);
        m_doc.GetStepRecord().Append(FormatGestureStep(step));
        break;
    }
}
