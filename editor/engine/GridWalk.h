// The source walk q, q + d, (q + d) + d, … of a row in integers, where that
// is exact: each pixel's RoundHalfUp(q) then becomes an integer addition
// and a shift, with no chain of floating-point additions to wait on.
//
// Why it is exact. Let q lie in [2^b, 2^(b+1)) with 0 ≤ b < 30; the doubles
// there are the multiples of G = 2^(b−52). Write q = m·G and d = t·G (exact
// scalings by a power of two), t = k + f with k an integer and 0 ≤ f < 1.
// While the exact sum q + d stays in [2^b, 2^(b+1)), the double nearest to
// it is (m + k)·G when f < 1/2 and (m + k + 1)·G when f > 1/2 (f = 1/2 is a
// tie, decided by m's parity: not walked here). So every addition adds the
// same s = k or k + 1 grid steps, and after n additions q = (m + n·s)·G
// exactly. RoundHalfUp(q) adds 0.5 and truncates: 0.5 is a multiple of G,
// and q + 0.5 is exact below 2^(b+1) and rounds to at most 2^(b+1) + 0.5
// above, so for q ≥ 1 RoundHalfUp(q) = floor(q + 0.5) = (m·... + 2^(51−b))
// >> (52 − b) in grid units. The tests compare this with the doubles on
// millions of walks, ties and binade ends included.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// 2^k for a normal power of two; a multiplication by it is exact.
inline double PowerOfTwo(int k)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + k) << 52);
}

struct GridWalk {
    std::int64_t at;     // q + 0.5, in grid units: the pixel is at >> shift
    std::int64_t step;   // grid units added per pixel
    int shift;           // 52 − b
    std::int64_t steps;  // additions known exact from here (at least 1)

    int Pixel() const { return static_cast<int>(at >> shift); }
    // The pixel after n more additions (n ≤ steps).
    int PixelAfter(std::int64_t n) const { return static_cast<int>((at + n * step) >> shift); }
    // The double the walk has reached after n additions (n ≤ steps).
    double ValueAfter(std::int64_t n) const
    {
        return static_cast<double>(at + n * step - (std::int64_t{1} << (shift - 1))) * PowerOfTwo(-shift);
    }
};

// The walk from q by d, when its next addition at least is exact so.
inline bool GridWalkOf(double q, double d, GridWalk& walk)
{
    if (!(q >= 1.0 && q < 1073741824.0))  // 1 ≤ q < 2^30; false for NaN too
        return false;
    // q in [2^b, 2^(b+1)): b is its biased exponent less 1023.
    const int b = static_cast<int>(std::bit_cast<std::uint64_t>(q) >> 52) - 1023;
    const int shift = 52 - b;
    const double m = q * PowerOfTwo(shift);    // in [2^52, 2^53)
    const double t = d * PowerOfTwo(shift);    // exact unless it overflows
    if (!(std::fabs(t) < 4503599627370496.0))  // |t| < 2^52, finite
        return false;
    const double k = std::floor(t);
    const double f = t - k;  // exact: k and t are that close
    if (f == 0.5)
        return false;
    const std::int64_t mi = static_cast<std::int64_t>(m);
    const std::int64_t ki = static_cast<std::int64_t>(k);
    const std::int64_t s = ki + (f > 0.5 ? 1 : 0);
    // Addition n sums (mi + n·s + ki + f) grid units: that and the next
    // integer up must lie in the binade [2^52, 2^53).
    constexpr std::int64_t lo = std::int64_t{1} << 52;
    constexpr std::int64_t hi = (std::int64_t{1} << 53) - 1;
    const std::int64_t a = mi + ki;
    if (a < lo || a + 1 > hi)
        return false;
    std::int64_t steps;
    if (s > 0)
        steps = (hi - 1 - a) / s + 1;
    else if (s < 0)
        steps = (a - lo) / -s + 1;
    else
        steps = INT64_MAX;
    walk = GridWalk{mi + (std::int64_t{1} << (shift - 1)), s, shift, steps};
    return true;
}
