// What a file's pixels hold beyond 8-bit blue, green and red, kept beside
// the 24-bit picture as its extra plane: the picture then holds the file's
// colour as it is (not composited, the high byte of a 16-bit sample), and
// a target that cannot hold the plane gets the picture flattened exactly as
// a reader of 8-bit pictures would have made it.
#pragma once

#include "afxmem.h"

#include <cstdint>

// The bytes of each pixel of the extra plane, in this order: alpha (its
// high byte where it has 16 bits), the low bytes of 16-bit colour samples
// (blue, green and red, or one for a grey file), the low byte of alpha.
struct PlaneLayout {
    bool alpha = false;
    int lowColourBytes = 0;  // 0, 1 or 3
    bool lowAlpha = false;
    int Bytes() const { return int{alpha} + lowColourBytes + int{lowAlpha}; }
    bool Empty() const { return Bytes() == 0; }
    bool Sixteen() const { return lowColourBytes > 0; }
    friend bool operator==(const PlaneLayout&, const PlaneLayout&) = default;
};

// A 16-bit sample rounded to 8 bits as libpng scales it.
constexpr std::uint8_t ScaleSixteen(unsigned high, unsigned low)
{
    int tmp = static_cast<int>(high);
    tmp += ((static_cast<int>(low) - tmp + 128) * 65535) >> 24;
    return static_cast<std::uint8_t>(tmp);
}

// One row of width pixels: bgr the picture's, extra the plane's (layout),
// out 3 · width bytes composited over white at the file's depth and
// rounded to 8 bits.
void FlattenRow(const std::uint8_t* bgr, const std::uint8_t* extra, const PlaneLayout& layout, std::uint32_t width,
                std::uint8_t* out);

// Whether some pixel of the plane's rows (stride bytes apart) is not opaque.
bool PlaneHasTransparency(const std::uint8_t* rows, std::int64_t stride, const PlaneLayout& layout, std::uint32_t width,
                          std::uint32_t height);
