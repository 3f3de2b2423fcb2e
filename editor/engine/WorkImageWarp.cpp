// The warp members of WorkImage. Only the virtual slot exists so far; the
// engine's triangle warp and the four operations replace this file.
#include "WorkImage.h"

void WorkImage::MapTriangle(WarpTriangle) {}
