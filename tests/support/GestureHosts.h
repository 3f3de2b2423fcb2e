// A window-less view for the gesture layer: holds the capture flag and
// counts repaints.
#pragma once

#include "ToolGestures.h"

struct RecordingHost : GestureHost {
    explicit RecordingHost(CMorvaneDoc* doc) : doc(doc) {}
    CMorvaneDoc* GestureDocument() override { return doc; }
    void GestureSetCapture() override { capture = true; }
    void GestureReleaseCapture() override { capture = false; }
    bool GestureHasCapture() override { return capture; }
    void GestureRepaint() override { ++repaints; }

    CMorvaneDoc* doc;
    bool capture = false;
    int repaints = 0;
};
