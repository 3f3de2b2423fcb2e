// Matrix, Vector, MatrixException and QuadCurve.
#include "Matrix.h"
#include "QuadCurve.h"
#include "Vector.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

Matrix makeMatrix(std::uint32_t rows, std::uint32_t cols, std::initializer_list<double> rowMajor)
{
    Matrix m(rows, cols);
    auto it = rowMajor.begin();
    for (std::uint32_t r = 1; r <= rows; ++r)
        for (std::uint32_t c = 1; c <= cols; ++c)
            m.Set(r, c, *it++);
    return m;
}

std::vector<double> elements(const Matrix& m)
{
    return std::vector<double>(m.Data(), m.Data() + m.Rows() * m.Cols());
}

int causeOf(auto&& action)
{
    try {
        action();
    } catch (const MatrixException& e) {  // thrown by value, not by pointer
        return e.cause;
    }
    return 0;
}

constexpr int kDim = MatrixException::wrongDimension;
constexpr int kInv = MatrixException::notInvertible;

}  // namespace

TEST(Matrix, ConstructionAndOneBasedAccess)
{
    EXPECT_EQ(causeOf([] { Matrix(0, 3); }), kDim);
    EXPECT_EQ(causeOf([] { Matrix(3, 0); }), kDim);
    EXPECT_EQ(causeOf([] { Vector(0); }), kDim);

    Matrix m(2, 3);
    EXPECT_EQ(elements(m), std::vector<double>(6, 0.0));
    m.Set(2, 1, 5.0);
    EXPECT_EQ(m.Data()[3], 5.0);
    EXPECT_EQ(m.Get(2, 1), 5.0);
}

TEST(Matrix, ShapeRulesOfTheOperators)
{
    const Matrix a23 = makeMatrix(2, 3, {1, 2, 3, 4, 5, 6});
    const Matrix b32 = makeMatrix(3, 2, {1, 0, 0, 1, 1, 1});
    const Matrix s22 = makeMatrix(2, 2, {1, 2, 3, 4});

    struct Case {
        const char* what;
        std::function<void()> action;
        int cause;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"2x3 *= 3x2 gives a square result", [&] { Matrix m = a23; m *= b32; }, 0},
        {"2x2 *= 2x3 is refused", [&] { Matrix m = s22; m *= a23; }, kDim},
        {"2x2 * 2x3 is accepted", [&] { (void)(s22 * a23); }, 0},
        {"2x3 * 2x2 is refused", [&] { (void)(a23 * s22); }, kDim},
        {"+ with unequal shapes", [&] { (void)(s22 + a23); }, kDim},
        {"- with unequal shapes", [&] { (void)(s22 - a23); }, kDim},
        {"+= with unequal shapes", [&] { Matrix m = s22; m += a23; }, kDim},
        {"-= with unequal shapes", [&] { Matrix m = s22; m -= a23; }, kDim},
        {"= with unequal shapes", [&] { Matrix m = s22; m = a23; }, kDim},
        {"== with unequal shapes throws", [&] { (void)(s22 == Matrix(2, 1)); }, kDim},
        {"!= with unequal shapes throws", [&] { (void)(s22 != Matrix(2, 1)); }, kDim},
        {"Dot of unequal lengths", [&] { (void)Vector(2).Dot(Vector(3)); }, kDim},
        {"Cross of 2-element vectors", [&] { (void)Vector(2).Cross(Vector(2)); }, kDim},
        {"CrossAssign with a 2-element vector", [&] { Vector(3).CrossAssign(Vector(2)); }, kDim},
        {"Invert of a 2x3 matrix", [&] { Matrix m = a23; m.Invert(); }, kInv},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(causeOf(c.action), c.cause) << c.what;

    Matrix m = a23;
    m *= b32;
    EXPECT_EQ(m.Rows(), 2u);
    EXPECT_EQ(m.Cols(), 2u);
    EXPECT_EQ(elements(m), (std::vector<double>{4, 5, 10, 11}));
    const Matrix p = s22 * a23;
    EXPECT_EQ(p.Rows(), 2u);
    EXPECT_EQ(p.Cols(), 3u);
    EXPECT_EQ(elements(p), (std::vector<double>{9, 12, 15, 19, 26, 33}));
}

TEST(Matrix, FailedAssignmentLeavesTheTargetUnchanged)
{
    Vector v = MakeVector2(7, 8);
    EXPECT_EQ(causeOf([&] { v = Matrix(3, 1); }), kDim);
    EXPECT_EQ(elements(v), (std::vector<double>{7, 8}));
    Matrix s = makeMatrix(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(causeOf([&] { s *= Matrix(2, 3); }), kDim);
    EXPECT_EQ(elements(s), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(s.Cols(), 2u);
}

TEST(Matrix, ComparisonAndTranspose)
{
    const Matrix a = makeMatrix(2, 2, {1, 2, 3, 4});
    EXPECT_TRUE(a == makeMatrix(2, 2, {1, 2, 3, 4}));
    EXPECT_FALSE(a == makeMatrix(2, 2, {1, 2, 3, 5}));
    EXPECT_TRUE(a != makeMatrix(2, 2, {1, 2, 3, 5}));
    EXPECT_TRUE(makeMatrix(1, 1, {0.0}) == makeMatrix(1, 1, {-0.0}));

    Matrix t = makeMatrix(2, 3, {1, 2, 3, 4, 5, 6});
    t.Transpose();
    EXPECT_EQ(t.Rows(), 3u);
    EXPECT_EQ(t.Cols(), 2u);
    EXPECT_EQ(elements(t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

TEST(Matrix, ProductAccumulatesInTheStatedOrder)
{
    // c(i, j) := c(i, j) + m(k, j) · a(i, k) for k = 1, 2, 3 from 0.0: the
    // left-to-right sum 1e16 + 1 - 1e16 is 0, not 1.
    const Matrix row = makeMatrix(1, 3, {1e16, 1, -1e16});
    const Matrix ones = makeMatrix(3, 1, {1, 1, 1});
    EXPECT_EQ((row * ones).Get(1, 1), 0.0);
    const Matrix reordered = makeMatrix(1, 3, {1e16, -1e16, 1});
    EXPECT_EQ((reordered * ones).Get(1, 1), 1.0);
}

TEST(Matrix, Inversion)
{
    struct Case {
        const char* what;
        Matrix input;
        int cause;
        std::vector<double> after;  // the inverse, or what the failed steps left
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"zero diagonal is no obstacle", makeMatrix(2, 2, {0, 1, 1, 0}), 0, {0, 1, 1, 0}},
        {"diagonal", makeMatrix(2, 2, {2, 0, 0, 4}), 0, {0.5, 0, 0, 0.25}},
        {"equal magnitudes: first in row-major order", makeMatrix(2, 2, {1, -1, 1, 1}), 0, {0.5, 0.5, -0.5, 0.5}},
        {"equal magnitudes decide the step a singular matrix keeps", makeMatrix(2, 2, {1, -1, -1, 1}), kInv,
         {1, 1, -1, 0}},
        {"1x1", makeMatrix(1, 1, {4}), 0, {0.25}},
        {"3x3 permutation with scale", makeMatrix(3, 3, {0, 0, 2, 4, 0, 0, 0, 8, 0}), 0,
         {0, 0.25, 0, 0, 0, 0.125, 0.5, 0, 0}},
        {"singular, after one step", makeMatrix(2, 2, {1, 2, 2, 4}), kInv, {0, 0.5, -0.5, 0.25}},
        {"all zero: no step at all", makeMatrix(2, 2, {0, 0, 0, 0}), kInv, {0, 0, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Matrix m = c.input;
        EXPECT_EQ(causeOf([&] { m.Invert(); }), c.cause) << c.what;
        EXPECT_EQ(elements(m), c.after) << c.what;
    }

    // Zeros of the result may be negative zero; it compares equal to 0.0.
    Matrix swap = makeMatrix(2, 2, {0, 1, 1, 0});
    swap.Invert();
    EXPECT_TRUE(std::signbit(swap.Get(1, 1)));
}

TEST(Matrix, InversionOfRandomMatricesIsTheInverse)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> element(-10, 10);
    for (int trial = 0; trial < 200; ++trial) {
        const std::uint32_t n = 1 + trial % 5;
        Matrix m(n, n);
        for (std::uint32_t r = 1; r <= n; ++r)
            for (std::uint32_t c = 1; c <= n; ++c)
                m.Set(r, c, element(rng));
        Matrix inverse = m;
        inverse.Invert();
        const Matrix product = m * inverse;
        for (std::uint32_t r = 1; r <= n; ++r)
            for (std::uint32_t c = 1; c <= n; ++c)
                EXPECT_NEAR(product.Get(r, c), r == c ? 1.0 : 0.0, 1e-9) << "trial " << trial;
    }
}

TEST(Vector, NormNormalizeDotCross)
{
    Vector v = MakeVector2(3, 4);
    EXPECT_EQ(v.Norm(), 5.0);
    v.Normalize();
    EXPECT_EQ(v.Get(1), 0.6);
    EXPECT_EQ(v.Get(2), 0.8);

    Vector zero(2);
    zero.Normalize();
    EXPECT_TRUE(std::isnan(zero.Get(1)));
    EXPECT_TRUE(std::isnan(zero.Get(2)));
    EXPECT_TRUE(std::isnan(zero.Norm()));
    EXPECT_FALSE(zero.Norm() >= 0.001);

    EXPECT_EQ(MakeVector2(1, 2).Dot(MakeVector2(3, -4)), -5.0);
    Vector s = MakeVector2(1.5, -2);
    s *= 2.0;
    EXPECT_EQ(s.Get(1), 3.0);
    EXPECT_EQ(s.Get(2), -4.0);

    Vector x(3), y(3);
    x.Set(1, 1);
    y.Set(2, 1);
    const Vector z = x.Cross(y);
    EXPECT_EQ(z.Get(3), 1.0);
    Vector a(3), b(3);
    a.Set(1, 1), a.Set(2, 2), a.Set(3, 3);
    b.Set(1, 4), b.Set(2, 5), b.Set(3, 6);
    a.CrossAssign(b);  // all three components from the old values
    EXPECT_EQ(elements(a), (std::vector<double>{-3, 6, -3}));

    // A vector taken from a matrix keeps the matrix's shape.
    const Vector fromProduct = makeMatrix(2, 2, {1, 2, 3, 4}) * MakeVector2(1, 1);
    EXPECT_EQ(fromProduct.Rows(), 2u);
    EXPECT_EQ(fromProduct.Get(2), 7.0);
}

TEST(MatrixException, MessagesThroughTheMessageBox)
{
    ScriptedMessageBoxes boxes;
    struct Case {
        int cause;
        UINT style;
        int result;
        std::vector<std::string> shown;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {MatrixException::wrongDimension, MB_OK, TRUE, {"Falsche Dimension"}},
        {MatrixException::notInvertible, MB_ICONEXCLAMATION, TRUE, {"Nicht invertierbar"}},
        {0, MB_OK, FALSE, {}},
        {3, MB_OK, FALSE, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        boxes.shown.clear();
        MatrixException e(c.cause);
        EXPECT_EQ(e.ReportError(c.style, 0), c.result) << c.cause;
        EXPECT_EQ(boxes.texts(), c.shown) << c.cause;
        for (const MessageBoxRequest& r : boxes.shown) {
            EXPECT_EQ(r.style, c.style);
            EXPECT_EQ(r.helpId, 0u);
        }
    }

    char buffer[8] = "keep";
    MatrixException e(1);
    EXPECT_EQ(e.GetErrorMessage(buffer, sizeof buffer), FALSE);
    EXPECT_STREQ(buffer, "keep");
    const MatrixException copy = e;
    EXPECT_EQ(copy.cause, 1);
}

TEST(QuadCurve, Evaluate)
{
    QuadCurve c;
    c.SetStart(0, 0).SetEnd(8, 4).SetControl(4, 8);
    struct Case {
        double t, x, y;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {0.0, 0, 0}, {1.0, 8, 4}, {0.5, 4, 5}, {-0.3, 0, 0}, {1.7, 8, 4},
    };
    // clang-format on
    for (const Case& k : cases) {
        double x, y;
        c.Evaluate(k.t, x, y);
        EXPECT_EQ(x, k.x) << k.t;
        EXPECT_EQ(y, k.y) << k.t;
    }
    // The documented order of products, bit for bit.
    QuadCurve d;
    d.SetStart(50, 55).SetEnd(50, 45).SetControl(60, 50);
    for (double t : {0.1, 0.2, 0.25, 0.3, 0.6, 0.75, 0.8}) {
        double x, y;
        d.Evaluate(t, x, y);
        const double u = 1 - t;
        EXPECT_EQ(x, u * u * 50 + (t - t * t) * 60 * 2 + 50 * t * t);
        EXPECT_EQ(y, u * u * 55 + (t - t * t) * 50 * 2 + 45 * t * t);
    }
}
