#include "afxtypes.h"

#include <gtest/gtest.h>

namespace {

bool same(const CRect& a, const CRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(RectTest, EmptyWhenWidthOrHeightIsNotPositive)
{
    EXPECT_FALSE((CRect{0, 0, 1, 1}.IsRectEmpty()));
    EXPECT_FALSE((CRect{-5, -5, -4, -4}.IsRectEmpty()));
    EXPECT_TRUE((CRect{}.IsRectEmpty()));
    EXPECT_TRUE((CRect{2, 0, 2, 5}.IsRectEmpty()));  // no width
    EXPECT_TRUE((CRect{0, 3, 5, 3}.IsRectEmpty()));  // no height
    EXPECT_TRUE((CRect{5, 0, 1, 5}.IsRectEmpty()));  // turned inside out
    EXPECT_TRUE((CRect{0, 5, 5, 1}.IsRectEmpty()));
}

TEST(RectTest, UnionLeavesOutEmptyRectangles)
{
    struct Case {
        CRect a, b, expected;
        BOOL notEmpty;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 2, 2}, {5, 6, 7, 9}, {0, 0, 7, 9}, TRUE},
        {{1, 1, 9, 9}, {2, 2, 3, 3}, {1, 1, 9, 9}, TRUE},  // one inside the other
        {{-3, 4, -1, 8}, {0, 0, 1, 1}, {-3, 0, 1, 8}, TRUE},
        // An empty one adds nothing, wherever it lies.
        {{10, 10, 10, 20}, {1, 2, 3, 4}, {1, 2, 3, 4}, TRUE},
        {{1, 2, 3, 4}, {-50, -50, -60, 90}, {1, 2, 3, 4}, TRUE},
        {{}, {4, 4, 6, 6}, {4, 4, 6, 6}, TRUE},
        // Two empty ones give the empty rectangle at the origin.
        {{3, 3, 3, 9}, {7, 7, 1, 1}, {}, FALSE},
    };
    // clang-format on
    for (const Case& c : cases) {
        CRect r{99, 99, 100, 100};
        EXPECT_EQ(r.UnionRect(&c.a, &c.b), c.notEmpty);
        EXPECT_TRUE(same(r, c.expected)) << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
    }
}

TEST(RectTest, UnionIntoOneOfItsOwnOperands)
{
    CRect r{0, 0, 2, 2};
    const CRect other{1, 1, 4, 5};
    EXPECT_TRUE(r.UnionRect(&r, &other));
    EXPECT_TRUE(same(r, CRect{0, 0, 4, 5}));
    CRect s{1, 1, 4, 5};
    EXPECT_TRUE(s.UnionRect(&other, &s));
    EXPECT_TRUE(same(s, other));
}

}  // namespace
