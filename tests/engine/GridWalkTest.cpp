// The integer walk against the doubles it stands for: for every start and
// step it accepts, each pixel and the value reached are those of the
// additions, bit for bit.
#include "GridWalk.h"
#include "RoundHalfUp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Walks n pixels both ways; returns false at the first difference.
::testing::AssertionResult sameWalk(double q, double d, std::int64_t limit)
{
    GridWalk walk{};
    if (!GridWalkOf(q, d, walk))
        return ::testing::AssertionSuccess();
    const std::int64_t n = std::min(walk.steps, limit);
    if (n < 1)
        return ::testing::AssertionFailure() << "no step for q " << q << " d " << d;
    double value = q;
    for (std::int64_t i = 0; i < n; ++i) {
        if (walk.PixelAfter(i) != RoundHalfUp(value))
            return ::testing::AssertionFailure() << std::hexfloat << "q " << q << " d " << d << " pixel " << i << ": "
                                                 << walk.PixelAfter(i) << " for " << value;
        value += d;
    }
    if (walk.ValueAfter(n) != value)
        return ::testing::AssertionFailure() << std::hexfloat << "q " << q << " d " << d << " after " << n << ": "
                                             << walk.ValueAfter(n) << " for " << value;
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(GridWalk, EveryAcceptedWalkIsTheDoublesOne)
{
    std::mt19937_64 rng(0x5eed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 9);
    int accepted = 0;
    for (int i = 0; i < 200000; ++i) {
        double q;
        switch (pick(rng)) {
        case 0: q = std::ldexp(1.0, pick(rng) + 1) - unit(rng) * 1e-3; break;  // just below a binade's end
        case 1: q = std::ldexp(1.0, pick(rng)) + unit(rng) * 1e-9; break;      // just above its start
        case 2: q = std::floor(unit(rng) * 20000) + 0.5; break;                // exact halves
        case 3:
            q = std::floor(unit(rng) * 20000) + 0.5 - std::ldexp(1.0, -40);  // just below them
            break;
        case 4: q = unit(rng) * 2.0; break;  // about 1
        default: q = unit(rng) * 20000.0; break;
        }
        double d;
        switch (pick(rng)) {
        case 0: d = std::ldexp(std::floor(unit(rng) * 64) - 32, -pick(rng)); break;  // dyadic: ties
        case 1: d = (unit(rng) - 0.5) * 1e-12; break;                                // below the grid
        case 2: d = (unit(rng) - 0.5) * 4000.0; break;                               // long jumps
        case 3: d = std::nextafter(1.0, pick(rng) < 5 ? 0.0 : 2.0); break;
        case 4: d = 1.0 / (1.0 + pick(rng) * 0.1); break;  // the scale steps
        default: d = (unit(rng) - 0.5) * 4.0; break;
        }
        ASSERT_TRUE(sameWalk(q, d, 3000));
        GridWalk walk{};
        accepted += GridWalkOf(q, d, walk) ? 1 : 0;
    }
    // Most walks are taken in integers; the rest fall back to the doubles.
    EXPECT_GT(accepted, 100000);
}

TEST(GridWalk, RefusesWhatItCannotWalkExactly)
{
    GridWalk walk{};
    EXPECT_FALSE(GridWalkOf(0.75, 0.1, walk));            // below 1
    EXPECT_FALSE(GridWalkOf(-5.0, 0.1, walk));            // negative
    EXPECT_FALSE(GridWalkOf(std::nan(""), 0.1, walk));    // not a number
    EXPECT_FALSE(GridWalkOf(100.0, std::nan(""), walk));  // nor the step
    EXPECT_FALSE(GridWalkOf(100.0, 1e300, walk));         // beyond the grid
    EXPECT_FALSE(GridWalkOf(2e9, 0.5, walk));             // beyond the int range
    // 1 + 2^-52 + 2^-53: half a grid step at 1, a tie its parity decides.
    EXPECT_FALSE(GridWalkOf(1.0, std::ldexp(1.0, -53), walk));
    // A binade's end is where a walk stops: 1.9 + 0.05 · n leaves [1, 2).
    ASSERT_TRUE(GridWalkOf(1.9, 0.05, walk));
    EXPECT_LE(walk.steps, 2);
}
