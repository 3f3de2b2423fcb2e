#include "Matrix.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The framework's allocation behaviour: failure is its memory exception.
double* allocElements(std::uint64_t count)
{
    double* p = new (std::nothrow) double[count]();
    if (!p)
        AfxThrowMemoryException();
    return p;
}

std::uint64_t countOf(std::uint32_t rows, std::uint32_t cols)
{
    return static_cast<std::uint64_t>(rows) * cols;
}

// Owns a work array of ints for the length of one inversion.
struct IntArray {
    explicit IntArray(std::uint32_t n, int fill)
    {
        p = new (std::nothrow) int[n];
        if (!p)
            AfxThrowMemoryException();
        for (std::uint32_t i = 0; i < n; ++i)
            p[i] = fill;
    }
    ~IntArray() { delete[] p; }
    IntArray(const IntArray&) = delete;
    IntArray& operator=(const IntArray&) = delete;
    int& operator[](std::uint32_t i) { return p[i]; }
    int* p;
};

}  // namespace

Matrix::Matrix(std::uint32_t rows, std::uint32_t cols) : data(nullptr), cols(cols), rows(rows)
{
    if (rows == 0 || cols == 0)
        throw MatrixException(MatrixException::wrongDimension);
    data = allocElements(countOf(rows, cols));
}

Matrix::Matrix(const Matrix& m) : data(allocElements(countOf(m.rows, m.cols))), cols(m.cols), rows(m.rows)
{
    std::memcpy(data, m.data, countOf(rows, cols) * sizeof(double));
}

Matrix::~Matrix()
{
    delete[] data;
}

Matrix& Matrix::operator=(const Matrix& m)
{
    if (rows != m.rows || cols != m.cols)
        throw MatrixException(MatrixException::wrongDimension);
    if (this != &m)
        std::memcpy(data, m.data, countOf(rows, cols) * sizeof(double));
    return *this;
}

Matrix& Matrix::operator+=(const Matrix& m)
{
    if (rows != m.rows || cols != m.cols)
        throw MatrixException(MatrixException::wrongDimension);
    const std::uint64_t n = countOf(rows, cols);
    for (std::uint64_t i = 0; i < n; ++i)
        data[i] = data[i] + m.data[i];
    return *this;
}

Matrix& Matrix::operator-=(const Matrix& m)
{
    if (rows != m.rows || cols != m.cols)
        throw MatrixException(MatrixException::wrongDimension);
    const std::uint64_t n = countOf(rows, cols);
    for (std::uint64_t i = 0; i < n; ++i)
        data[i] = data[i] - m.data[i];
    return *this;
}

Matrix Matrix::operator+(const Matrix& m) const
{
    Matrix result(rows, cols);
    if (rows != m.rows || cols != m.cols)
        throw MatrixException(MatrixException::wrongDimension);
    const std::uint64_t n = countOf(rows, cols);
    for (std::uint64_t i = 0; i < n; ++i)
        result.data[i] = data[i] + m.data[i];
    return result;
}

Matrix Matrix::operator-(const Matrix& m) const
{
    Matrix result(rows, cols);
    if (rows != m.rows || cols != m.cols)
        throw MatrixException(MatrixException::wrongDimension);
    const std::uint64_t n = countOf(rows, cols);
    for (std::uint64_t i = 0; i < n; ++i)
        result.data[i] = data[i] - m.data[i];
    return result;
}

namespace {

// c(i, j) := c(i, j) + m(k, j) · a(i, k) with i outer, j, then k inner; c is
// all 0.0 on entry and has a.rows × m.cols elements.
void multiplyInto(double* c, const double* a, std::uint32_t aRows, std::uint32_t aCols, const double* m,
                  std::uint32_t mCols)
{
    for (std::uint32_t i = 0; i < aRows; ++i)
        for (std::uint32_t j = 0; j < mCols; ++j) {
            double& cij = c[static_cast<std::uint64_t>(i) * mCols + j];
            for (std::uint32_t k = 0; k < aCols; ++k)
                cij = cij + m[static_cast<std::uint64_t>(k) * mCols + j] * a[static_cast<std::uint64_t>(i) * aCols + k];
        }
}

}  // namespace

Matrix Matrix::operator*(const Matrix& m) const
{
    Matrix result(rows, m.cols);
    if (cols != m.rows)
        throw MatrixException(MatrixException::wrongDimension);
    multiplyInto(result.data, data, rows, cols, m.data, m.cols);
    return result;
}

Matrix& Matrix::operator*=(const Matrix& m)
{
    if (cols != m.rows || rows != m.cols)
        throw MatrixException(MatrixException::wrongDimension);
    double* product = allocElements(countOf(rows, m.cols));
    multiplyInto(product, data, rows, cols, m.data, m.cols);
    delete[] data;
    data = product;
    cols = m.cols;
    return *this;
}

bool Matrix::operator==(const Matrix& m) const
{
    if (rows != m.rows || cols != m.cols)
        throw MatrixException(MatrixException::wrongDimension);
    const std::uint64_t n = countOf(rows, cols);
    for (std::uint64_t i = 0; i < n; ++i)
        if (data[i] != m.data[i])
            return false;
    return true;
}

bool Matrix::operator!=(const Matrix& m) const
{
    return !(*this == m);
}

void Matrix::Transpose()
{
    double* t = allocElements(countOf(rows, cols));
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c)
            t[static_cast<std::uint64_t>(c) * rows + r] = data[static_cast<std::uint64_t>(r) * cols + c];
    delete[] data;
    data = t;
    const std::uint32_t oldRows = rows;
    rows = cols;
    cols = oldRows;
}

void Matrix::Invert()
{
    if (rows != cols || rows == 0)
        throw MatrixException(MatrixException::notInvertible);
    const std::uint32_t n = rows;
    auto a = [this, n](std::uint32_t r, std::uint32_t c) -> double& {
        return data[static_cast<std::uint64_t>(r) * n + c];
    };

    IntArray pivotColOfRow(n, 0);
    IntArray pivotRowOfCol(n, 0);
    IntArray rowFree(n, 1);
    IntArray colFree(n, 1);
    std::uint32_t steps = 0;

    for (;;) {
        double pivot = 0.0;
        std::uint32_t pr = 0;
        std::uint32_t pc = 0;
        for (std::uint32_t r = 0; r < n; ++r) {
            if (!rowFree[r])
                continue;
            for (std::uint32_t c = 0; c < n; ++c) {
                if (!colFree[c])
                    continue;
                if (std::fabs(a(r, c)) > std::fabs(pivot)) {
                    pivot = a(r, c);
                    pr = r;
                    pc = c;
                }
            }
        }
        if (pivot == 0.0)
            break;

        rowFree[pr] = 0;
        colFree[pc] = 0;
        ++steps;
        pivotColOfRow[pr] = static_cast<int>(pc);
        pivotRowOfCol[pc] = static_cast<int>(pr);

        const double q = 1.0 / a(pr, pc);
        a(pr, pc) = q;
        for (std::uint32_t c = 0; c < n; ++c)
            if (c != pc)
                a(pr, c) = -(q * a(pr, c));
        for (std::uint32_t r = 0; r < n; ++r) {
            if (r == pr)
                continue;
            for (std::uint32_t c = 0; c < n; ++c)
                if (c != pc)
                    a(r, c) = a(pr, c) * a(r, pc) + a(r, c);
        }
        for (std::uint32_t r = 0; r < n; ++r)
            if (r != pr)
                a(r, pc) = q * a(r, pc);

        if (steps >= n)
            break;
    }

    if (steps < n)
        throw MatrixException(MatrixException::notInvertible);

    double* inverse = allocElements(countOf(n, n));
    for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t c = 0; c < n; ++c)
            inverse[static_cast<std::uint64_t>(pivotColOfRow[r]) * n + pivotRowOfCol[c]] = a(r, c);
    delete[] data;
    data = inverse;
}
