#include "Vector.h"

#include <cmath>

Vector::Vector(std::uint32_t n) : Matrix(n, 1) {}

Vector& Vector::operator*=(double s)
{
    for (std::uint32_t i = 0; i < rows; ++i)
        data[i] = data[i] * s;
    return *this;
}

double Vector::Norm() const
{
    double sum = 0.0;
    for (std::uint32_t i = 0; i < rows; ++i)
        sum = sum + data[i] * data[i];
    return std::sqrt(sum);
}

Vector& Vector::Normalize()
{
    // A zero vector is not guarded against: 0.0 / 0.0 makes every element
    // NaN, and the curve operation relies on that.
    const double norm = Norm();
    for (std::uint32_t i = 0; i < rows; ++i)
        data[i] = data[i] / norm;
    return *this;
}

double Vector::Dot(const Vector& v) const
{
    if (rows != v.rows)
        throw MatrixException(MatrixException::wrongDimension);
    double sum = 0.0;
    for (std::uint32_t i = 0; i < rows; ++i)
        sum = sum + data[i] * v.data[i];
    return sum;
}

Vector Vector::Cross(const Vector& v) const
{
    Vector result(3);
    if (rows != 3 || v.rows != 3)
        throw MatrixException(MatrixException::wrongDimension);
    const double* a = data;
    const double* b = v.data;
    result.data[0] = a[1] * b[2] - a[2] * b[1];
    result.data[1] = a[2] * b[0] - a[0] * b[2];
    result.data[2] = a[0] * b[1] - a[1] * b[0];
    return result;
}

Vector& Vector::CrossAssign(const Vector& v)
{
    if (rows != 3 || v.rows != 3)
        throw MatrixException(MatrixException::wrongDimension);
    const double* a = data;
    const double* b = v.data;
    const double c1 = a[1] * b[2] - a[2] * b[1];
    const double c2 = a[2] * b[0] - a[0] * b[2];
    const double c3 = a[0] * b[1] - a[1] * b[0];
    data[0] = c1;
    data[1] = c2;
    data[2] = c3;
    return *this;
}
