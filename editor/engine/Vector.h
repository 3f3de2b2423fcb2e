// A column vector: a Matrix built with one column. Its own element
// loops run over the first `rows` elements of the storage.
#pragma once

#include "Matrix.h"

class Vector : public Matrix {
public:
    // n elements, all 0.0; throws wrongDimension if n is 0.
    explicit Vector(std::uint32_t n);
    // Deep copy of any matrix, keeping its shape (takes an operator's result).
    Vector(const Matrix& m) : Matrix(m) {}
    Vector(const Vector& v) : Matrix(v) {}

    Vector& operator=(const Vector& v)
    {
        Matrix::operator=(v);
        return *this;
    }
    Vector& operator=(const Matrix& m)
    {
        Matrix::operator=(m);
        return *this;
    }

    using Matrix::Get;
    using Matrix::Set;
    double Get(int i) const { return Matrix::Get(i, 1); }
    void Set(int i, double value) { Matrix::Set(i, 1, value); }

    using Matrix::operator*=;
    Vector& operator*=(double s);

    // Square root of the sum of squares, accumulated from 0.0 in index order.
    double Norm() const;
    // Divides every element by the norm; a zero vector becomes NaN.
    Vector& Normalize();
    // Needs equal row counts.
    double Dot(const Vector& v) const;
    // Both need 3 rows.
    Vector Cross(const Vector& v) const;
    Vector& CrossAssign(const Vector& v);
};

// A 2-element vector (x, y), the engine's usual value.
inline Vector MakeVector2(double x, double y)
{
    Vector v(2);
    v.Set(1, x);
    v.Set(2, y);
    return v;
}
