// Smooth sampling for the warp: each destination pixel is the average of
// the source over a box around its source position, as wide along each
// source axis as the destination pixel reaches there, but never narrower
// than one pixel. One pixel wide, the box average is bilinear
// interpolation (where the warp enlarges or keeps the size); wider, it
// covers the source area the pixel stands for (where the warp shrinks), so
// fine detail is averaged instead of aliased.
//
// Everything after the source position is integer arithmetic: the box's
// ends are placed on a grid of 1/256 pixel, each source pixel weighs what
// of it lies in the box, and the sum is rounded once. A uniform area stays
// uniform, a position exactly on a pixel reads that pixel alone, and the
// result depends on nothing but the position and the box, so rows can be
// drawn in any order and on any thread. The 24-bit picture and every
// further plane (one sample or several, 8 or 16 bits) share it.
#pragma once

#include "RoundHalfUp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The position's grid: 1/256 pixel.
inline constexpr int kSmoothShift = 8;
inline constexpr std::int64_t kSmoothOne = std::int64_t{1} << kSmoothShift;
// A box is at most this many pixels wide: a triangle squeezed thinner than
// that (a sliver beside a greatly enlarged rectangle) is averaged over so
// many only, which keeps the cost of a pixel bounded.
inline constexpr int kSmoothMaxWidth = 32;
inline constexpr int kSmoothMaxTaps = kSmoothMaxWidth + 2;

// The box of one triangle: its width along source x and source y, in grid
// units, from the local map's source steps per destination column (dxc,
// dyc) and per destination row (dxr, dyr). Along each source axis the box
// is as wide as one destination step moves that coordinate at most.
// Shares of 256 from overlaps of up to 256 in a box of `width` grid
// units are overlap · scale >> 16 with this scale (the products stay below
// 2^33); one division per triangle, not per pixel.
inline std::int64_t SmoothShareScale(std::int64_t width)
{
    return (std::int64_t{1} << 24) / width;
}

struct SmoothBox {
    std::int64_t widthX = kSmoothOne;
    std::int64_t widthY = kSmoothOne;
    std::int64_t scaleX = SmoothShareScale(kSmoothOne);
    std::int64_t scaleY = SmoothShareScale(kSmoothOne);

    bool Bilinear() const { return widthX == kSmoothOne && widthY == kSmoothOne; }
};

inline SmoothBox SmoothBoxOf(double dxc, double dyc, double dxr, double dyr)
{
    const auto width = [](double a, double b) {
        const double w = std::hypot(a, b);
        if (!(w > 1.0))
            return kSmoothOne;
        return static_cast<std::int64_t>(RoundHalfUp(std::min(w, static_cast<double>(kSmoothMaxWidth)) * kSmoothOne));
    };
    const std::int64_t x = width(dxc, dxr), y = width(dyc, dyr);
    return SmoothBox{x, y, SmoothShareScale(x), SmoothShareScale(y)};
}

// The pixels of one axis the box covers and their weights, which sum to
// 256 on every axis: the share of each pixel in the box, rounded, the
// rounding's remainder spread from the middle. A box of one pixel keeps its
// two overlaps as they are (bilinear), and a sample is then one sum of
// products rounded once, whatever the box.
struct SmoothAxis {
    std::int64_t first;  // the first pixel, unclamped
    int count;
    std::uint32_t weight[kSmoothMaxTaps];
};

// The low end of the box of the given width centred on c, in grid units,
// pixel i's cell being [256 i, 256 i + 256) of the axis of pixels 0 … max.
inline std::int64_t SmoothBoxLow(double c, std::int64_t width, int max)
{
    // Far outside, every pixel of the box is the edge pixel already; the
    // clamp also keeps NaN and huge values out of the integers.
    const double reach = static_cast<double>(kSmoothMaxWidth) + 2.0;
    if (!(c > -reach))
        c = -reach;
    if (!(c < max + reach))
        c = max + reach;
    const std::int64_t offset = (kSmoothOne - width) >> 1;  // half a pixel less half the box
    const double low = c * static_cast<double>(kSmoothOne) + static_cast<double>(offset);
    // floor(low + 0.5), as a truncation of a positive value: the clamp
    // keeps low above −2^14.
    constexpr double bias = 16384.0;
    return static_cast<std::int64_t>(low + 0.5 + bias) - static_cast<std::int64_t>(bias);
}

// The box of the given width centred on c. Pixel i covers [i − 0.5,
// i + 0.5); positions beyond the picture read its edge, as the nearest
// sampling's clamp does.
// The box from its low end lo (grid units) on: its weights depend on lo's
// fraction of a pixel alone.
inline void SmoothAxisFrom(std::int64_t lo, std::int64_t width, std::int64_t scale, SmoothAxis& axis)
{
    const std::int64_t hi = lo + width;
    const std::int64_t first = lo >> kSmoothShift;
    const std::int64_t last = (hi - 1) >> kSmoothShift;
    axis.first = first;
    axis.count = static_cast<int>(last - first + 1);
    if (width == kSmoothOne) {
        const std::uint32_t f = static_cast<std::uint32_t>(lo & (kSmoothOne - 1));
        axis.weight[0] = static_cast<std::uint32_t>(kSmoothOne) - f;
        axis.weight[1] = f;
        return;
    }
    std::int64_t sum = 0;
    for (int i = 0; i < axis.count; ++i) {
        const std::int64_t cell = (first + i) << kSmoothShift;
        const std::int64_t overlap = std::min(hi, cell + kSmoothOne) - std::max(lo, cell);
        const std::int64_t share = (overlap * scale + (std::int64_t{1} << 15)) >> 16;
        axis.weight[i] = static_cast<std::uint32_t>(share);
        sum += share;
    }
    // The remainder of the rounding (at most one a pixel), a unit at a time
    // from the middle out, where the shares are largest.
    for (int i = axis.count / 2; sum != kSmoothOne;) {
        if (sum < kSmoothOne) {
            ++axis.weight[i];
            ++sum;
        } else if (axis.weight[i] > 0) {
            --axis.weight[i];
            --sum;
        }
        if (++i == axis.count)
            i = 0;
    }
}

inline void SmoothAxisAt(double c, std::int64_t width, std::int64_t scale, int max, SmoothAxis& axis)
{
    SmoothAxisFrom(SmoothBoxLow(c, width, max), width, scale, axis);
}

// The boxes of one width for every fraction of a pixel their low end may
// have: SmoothAxisFrom looked up instead of worked out at every pixel.
class SmoothAxisTable {
public:
    void Build(std::int64_t width, std::int64_t scale)
    {
        if (width == m_width)
            return;
        m_width = width;
        for (int f = 0; f < kSmoothOne; ++f)
            SmoothAxisFrom(f, width, scale, m_axes[f]);
    }
    // The box whose low end is lo; its first pixel is lo >> kSmoothShift.
    const SmoothAxis& At(std::int64_t lo) const { return m_axes[lo & (kSmoothOne - 1)]; }

private:
    std::int64_t m_width = 0;
    SmoothAxis m_axes[kSmoothOne];
};

// One destination pixel of `channels` samples of type T from the source
// position (qx, qy): pixel(x, y) gives the first sample of source pixel
// (x, y), both already inside 0 … maxX and 0 … maxY.
template <typename T, int channels, typename PixelAt>
inline void SmoothSample(double qx, double qy, const SmoothBox& box, int maxX, int maxY, PixelAt pixel, T* out)
{
    SmoothAxis ax, ay;
    SmoothAxisAt(qx, box.widthX, box.scaleX, maxX, ax);
    SmoothAxisAt(qy, box.widthY, box.scaleY, maxY, ay);
    std::uint64_t sum[channels] = {};
    for (int j = 0; j < ay.count; ++j) {
        const int y = static_cast<int>(std::clamp<std::int64_t>(ay.first + j, 0, maxY));
        std::uint64_t row[channels] = {};
        for (int i = 0; i < ax.count; ++i) {
            const int x = static_cast<int>(std::clamp<std::int64_t>(ax.first + i, 0, maxX));
            const T* p = pixel(x, y);
            for (int c = 0; c < channels; ++c)
                row[c] += std::uint64_t{p[c]} * ax.weight[i];
        }
        for (int c = 0; c < channels; ++c)
            sum[c] += row[c] * ay.weight[j];
    }
    constexpr int shift = 2 * kSmoothShift;
    for (int c = 0; c < channels; ++c)
        out[c] = static_cast<T>((sum[c] + (std::uint64_t{1} << (shift - 1))) >> shift);
}
