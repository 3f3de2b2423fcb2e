// The engine's one rounding rule: add 0.5, truncate toward zero to
// a 32-bit int, so 2.5 gives 3, −0.7 gives 0 and −1.7 gives −1.
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// A value beyond the int range, or NaN, gives INT32_MIN, the processor's
// "integer indefinite" for such a conversion. The C++ cast alone would be undefined there; every caller clamps the
// result.
inline std::int32_t RoundHalfUp(double value)
{
    const double shifted = value + 0.5;
#if defined(__SSE2__) || defined(_M_X64)
    return _mm_cvttsd_si32(_mm_set_sd(shifted));
#else
    if (shifted > -2147483649.0 && shifted < 2147483648.0)
        return static_cast<std::int32_t>(shifted);
    return INT32_MIN;
#endif
}
