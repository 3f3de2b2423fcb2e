// The framework's own basic types. The operating system's types, styles and
// results come from the layer below it.
#pragma once

#include "wintypes.h"

#include <algorithm>

struct CSize {
    int cx = 0;
    int cy = 0;
    constexpr CSize() = default;
    constexpr CSize(int x, int y) : cx(x), cy(y) {}
    friend constexpr bool operator==(const CSize&, const CSize&) = default;
};

struct CPoint {
    int x = 0;
    int y = 0;
    constexpr CPoint() = default;
    constexpr CPoint(int x, int y) : x(x), y(y) {}
    friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // No width or no height: nothing inside.
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    // The smallest rectangle holding both; an empty one adds nothing, and
    // two empty ones give the empty rectangle at 0, 0. FALSE when empty.
    BOOL UnionRect(const CRect* lpRect1, const CRect* lpRect2)
    {
        const CRect a = *lpRect1;
        const CRect b = *lpRect2;
        if (a.IsRectEmpty())
            *this = b.IsRectEmpty() ? CRect() : b;
        else if (b.IsRectEmpty())
            *this = a;
        else
            *this = CRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                          std::max(a.bottom, b.bottom)};
        return !IsRectEmpty();
    }
};
