#include "ViewZoom.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array<ZoomFactor, 20> kSteps{{{1, 64}, {1, 48}, {1, 32}, {1, 24}, {1, 16}, {1, 12}, {1, 8},
                                             {1, 6},  {1, 4},  {1, 3},  {1, 2},  {2, 3},  {1, 1},  {2, 1},
                                             {3, 1},  {4, 1},  {6, 1},  {8, 1},  {12, 1}, {16, 1}}};

// Division rounded toward minus infinity and toward plus infinity.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    return -floorDiv(-a, b);
}

}  // namespace

std::span<const ZoomFactor> ZoomSteps()
{
    return kSteps;
}

int ZoomStepOne()
{
    for (std::size_t i = 0; i < kSteps.size(); ++i)
        if (kSteps[i].IsOne())
            return static_cast<int>(i);
    return 0;
}

int ZoomStepToFit(int width, int height, int clientWidth, int clientHeight)
{
    for (int i = static_cast<int>(kSteps.size()) - 1; i > 0; --i)
        if (ZoomedLength(width, kSteps[i]) <= clientWidth && ZoomedLength(height, kSteps[i]) <= clientHeight)
            return i;
    return 0;
}

int ZoomedLength(int n, ZoomFactor z)
{
    return static_cast<int>(ceilDiv(static_cast<std::int64_t>(n) * z.num, z.den));
}

int ZoomedToPicture(int d, ZoomFactor z)
{
    return static_cast<int>(
        floorDiv((2 * static_cast<std::int64_t>(d) + 1) * z.den, 2 * static_cast<std::int64_t>(z.num)));
}

int PictureToZoomed(int p, ZoomFactor z)
{
    return static_cast<int>(
        floorDiv((2 * static_cast<std::int64_t>(p) + 1) * z.num, 2 * static_cast<std::int64_t>(z.den)));
}

void ZoomedSpan(int from, int to, ZoomFactor z, int& first, int& last)
{
    first = static_cast<int>(floorDiv(static_cast<std::int64_t>(from) * z.num, z.den));
    last = static_cast<int>(ceilDiv(static_cast<std::int64_t>(to) * z.num, z.den));
}

std::string ZoomText(ZoomFactor z)
{
    // Tenths of a percent, rounded half up; the tenth only where it is not 0.
    const std::int64_t tenths = (2000 * static_cast<std::int64_t>(z.num) + z.den) /
                                (2 * static_cast<std::int64_t>(z.den));
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text += "," + std::to_string(tenths % 10);
    return text + " %";
}
