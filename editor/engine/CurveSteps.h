// The two vector steps of the curve operation, on 2-element vectors.
#pragma once

#include "Vector.h"

// v · ((v · w) / |v|²): the component of w along the direction of v.
Vector ProjectOnto(const Vector& v, const Vector& w);

// Whether b has a positive component along a: the normalised a plus the
// normalised projection of b on a is at least 0.001 long. When a · b is 0 the
// normalised projection is NaN and the answer is false.
bool SameDirection(const Vector& a, const Vector& b);
