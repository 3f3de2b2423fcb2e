// The display zoom of a view: its steps, and the mapping between picture
// pixels and zoomed pixels. The picture itself, and everything that works on
// it, stays in picture pixels; only drawing and the mouse see the zoom.
#pragma once

#include <span>
#include <string>

struct ZoomFactor {
    int num;  // a zoomed pixel is den / num picture pixels wide
    int den;
    bool operator==(const ZoomFactor&) const = default;
    bool IsOne() const { return num == den; }
    bool Below1() const { return num < den; }
};

// The steps "Hineinzoomen" and "Herauszoomen" go through, smallest first.
std::span<const ZoomFactor> ZoomSteps();
// The index of 1:1 in ZoomSteps().
int ZoomStepOne();
// The largest step at which a picture of width × height fits into
// clientWidth × clientHeight zoomed pixels; the smallest step when none does.
int ZoomStepToFit(int width, int height, int clientWidth, int clientHeight);

// Picture length n at the zoom, rounded up: a partly covered zoomed pixel
// still shows.
int ZoomedLength(int n, ZoomFactor z);
// The picture pixel under the centre of zoomed pixel d (d may lie outside
// the picture, either side): floor((d + 0.5) / zoom).
int ZoomedToPicture(int d, ZoomFactor z);
// The zoomed pixel under the centre of picture pixel p: floor((p + 0.5) · zoom).
int PictureToZoomed(int p, ZoomFactor z);
// The zoomed pixels [first, last) that show any of picture pixels [from, to).
void ZoomedSpan(int from, int to, ZoomFactor z, int& first, int& last);

// "25 %", "12,5 %", "1600 %".
std::string ZoomText(ZoomFactor z);
