// Shows a picture whose colour profile is not sRGB in sRGB: the display's
// conversion of its pixels through the profile, while the pixels themselves
// (what the tools warp and a save writes) stay in the file's space.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class DisplayColour {
public:
    // The conversion for pictures with this profile; null where none is
    // needed or possible: no profile, an sRGB one, one not for RGB pictures
    // or one Little CMS refuses.
    static std::unique_ptr<DisplayColour> ForProfile(std::span<const std::uint8_t> profile);
    ~DisplayColour();
    DisplayColour(const DisplayColour&) = delete;
    DisplayColour& operator=(const DisplayColour&) = delete;

    // Converts 32-bit pixels in place, each blue, green, red and an opaque
    // byte in memory order (the surface's 0xFFRRGGBB). Safe from any thread.
    void ToSrgb(std::uint32_t* pixels, int count) const;
    // The same, to the bit, without the vector instructions ToSrgb uses
    // where the processor has them.
    void ToSrgbPlain(std::uint32_t* pixels, int count) const;
    // The same as a plain function on its object, for the drawing layer.
    static void Filter(const void* self, std::uint32_t* pixels, int count)
    {
        static_cast<const DisplayColour*>(self)->ToSrgb(pixels, count);
    }

private:
    DisplayColour() = default;

    // Matrix and curves: each channel through its curve to linear light
    // (16-bit fixed point), the 3 × 3 matrix to sRGB's linear light (fixed
    // point, 14 fractional bits), sRGB's curve from a table.
    bool m_matrixShaper = false;
    std::int32_t m_linear[3][256] = {};
    std::int32_t m_matrix[3][3] = {};
    std::vector<std::uint32_t> m_encode;
    // Any other profile: Little CMS itself, without its cache, so that
    // threads may share it.
    void* m_transform = nullptr;
};
