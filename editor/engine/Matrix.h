// A dense matrix of doubles with 1-based element access. A value
// type with deep copies; its shape changes only through Transpose and the
// in-place product. Every failure is a MatrixException thrown by value.
#pragma once

#include "MatrixException.h"

#include <cstdint>

class Matrix {
public:
    // All elements 0.0; throws wrongDimension if rows or cols is 0.
    Matrix(std::uint32_t rows, std::uint32_t cols);
    Matrix(const Matrix& m);
    ~Matrix();

    // Copies m's elements; throws wrongDimension (this unchanged) unless m
    // has the same shape. Assignment never reshapes.
    Matrix& operator=(const Matrix& m);

    Matrix& operator+=(const Matrix& m);
    Matrix& operator-=(const Matrix& m);
    Matrix operator+(const Matrix& m) const;
    Matrix operator-(const Matrix& m) const;
    // this · m, rows × m.cols; needs cols == m.rows.
    Matrix operator*(const Matrix& m) const;
    // this := this · m; needs cols == m.rows and rows == m.cols.
    Matrix& operator*=(const Matrix& m);

    // Exact element comparison in storage order; throws wrongDimension when
    // the shapes differ instead of answering false.
    bool operator==(const Matrix& m) const;
    bool operator!=(const Matrix& m) const;

    void Transpose();
    // Gauss-Jordan exchange steps with complete pivoting and an exact zero
    // test. Throws notInvertible when not square or when no non-zero pivot is
    // left; the elements then keep the values of the completed steps.
    void Invert();

    // 1-based, no bounds check.
    double Get(int row, int col) const { return data[(row - 1) * static_cast<std::int64_t>(cols) + (col - 1)]; }
    void Set(int row, int col, double value) { data[(row - 1) * static_cast<std::int64_t>(cols) + (col - 1)] = value; }

    std::uint32_t Rows() const { return rows; }
    std::uint32_t Cols() const { return cols; }
    // The elements in storage order (row-major).
    const double* Data() const { return data; }

protected:
    double* data;
    std::uint32_t cols;
    std::uint32_t rows;
};
