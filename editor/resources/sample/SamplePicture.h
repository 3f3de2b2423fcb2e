// The sample picture: a soft colour landscape with a grid, rings and the
// program's name in block letters, so that any distortion shows at once.
#pragma once

#include <cstdint>
#include <vector>

// Rows of 3 · width bytes (blue, green, red), bottom row first.
std::vector<std::uint8_t> RenderSamplePicture(int width, int height);
