#include "PicturePlanes.h"

#include "Image.h"

void FlattenRow(const std::uint8_t* bgr, const std::uint8_t* extra, const PlaneLayout& layout, std::uint32_t width,
                std::uint8_t* out)
{
    const int bytes = layout.Bytes();
    const int low = layout.alpha ? 1 : 0;
    for (std::uint32_t x = 0; x < width; ++x, bgr += 3, out += 3, extra += bytes) {
        if (!layout.Sixteen()) {
            const unsigned a = layout.alpha ? extra[0] : 255;
            for (int c = 0; c < 3; ++c)
                out[c] = CompositeOverWhite(bgr[c], a);
            continue;
        }
        const auto lowOf = [&](int c) { return extra[low + (layout.lowColourBytes == 1 ? 0 : c)]; };
        if (!layout.alpha) {
            for (int c = 0; c < 3; ++c)
                out[c] = ScaleSixteen(bgr[c], lowOf(c));
            continue;
        }
        // As the 16-bit reader composited: at 16 bits, then rounded.
        const std::uint64_t a = unsigned(extra[0]) << 8 | (layout.lowAlpha ? extra[bytes - 1] : extra[0]);
        for (int c = 0; c < 3; ++c) {
            const std::uint64_t sample = unsigned(bgr[c]) << 8 | lowOf(c);
            const auto composite = static_cast<unsigned>((sample * a + 65535 * (65535 - a) + 32767) / 65535);
            out[c] = static_cast<std::uint8_t>((composite + 128) / 257);
        }
    }
}

bool PlaneHasTransparency(const std::uint8_t* rows, std::int64_t stride, const PlaneLayout& layout, std::uint32_t width,
                          std::uint32_t height)
{
    if (!layout.alpha)
        return false;
    const int bytes = layout.Bytes();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = rows + y * stride;
        for (std::uint32_t x = 0; x < width; ++x, p += bytes)
            if (p[0] != 255 || (layout.lowAlpha && p[bytes - 1] != 255))
                return true;
    }
    return false;
}
