// The worked examples of the four operations, their
// triangle orders and their identity cases.
#include "CurveSteps.h"
#include "EngineFixture.h"

#include <climits>
#include <functional>
#include <string>

using namespace enginetest;

namespace {

struct V {
    int x, y, sx, sy;
};

std::vector<V> meshOf(const RecordingImage& image)
{
    std::vector<V> mesh;
    for (const WarpVertex& w : image.mesh)
        mesh.push_back({w.x, w.y, w.srcX, w.srcY});
    return mesh;
}

bool operator==(const V& a, const V& b)
{
    return a.x == b.x && a.y == b.y && a.sx == b.sx && a.sy == b.sy;
}

std::ostream& operator<<(std::ostream& os, const V& v)
{
    return os << '(' << v.x << ", " << v.y << " | " << v.sx << ", " << v.sy << ')';
}

// A mesh vertex that does not move.
V fixedAt(int x, int y)
{
    return {x, y, x, y};
}

// The recorded triangles are the listed vertex triples, in the listed order.
void expectTriangleOrder(const RecordingImage& image, const std::vector<std::array<int, 3>>& order)
{
    ASSERT_EQ(image.triangles.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const WarpVertex& got = image.triangles[i].v[k];
            const WarpVertex& want = image.mesh[order[i][k]];
            EXPECT_TRUE(got.x == want.x && got.y == want.y && got.srcX == want.srcX && got.srcY == want.srcY)
                << "triangle " << i << " vertex " << k;
        }
}

// Every changed pixel lies inside [x0, x1] × [y0, y1].
void expectChangesInside(const WorkImage& image, const std::vector<std::uint8_t>& before, int x0, int y0, int x1,
                         int y1)
{
    for (const Position& p : ChangedPixels(image, before))
        EXPECT_TRUE(p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) << p;
}

}  // namespace

TEST(MovePointA, WorkedExamples)
{
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        std::vector<V> mesh;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"worked example", 50, 50, 60, 50, {fixedAt(45, 40), fixedAt(65, 40), {60, 50, 50, 50}, fixedAt(45, 60), fixedAt(65, 60)}},
        {"downward", 50, 50, 50, 40, {fixedAt(40, 35), fixedAt(60, 35), {50, 40, 50, 50}, fixedAt(40, 55), fixedAt(60, 55)}},
        {"start outside, clamped first", -5, 50, 10, 50, {fixedAt(0, 40), fixedAt(15, 40), {10, 50, 0, 50}, fixedAt(0, 60), fixedAt(15, 60)}},
        {"end outside, square cut", 190, 190, 250, 195,
         {fixedAt(184, 182), fixedAt(199, 182), {199, 195, 190, 190}, fixedAt(184, 199), fixedAt(199, 199)}},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto image = CodedImage<RecordingImage>(200, 200);
        image->Reset(5);
        image->MovePointA(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(meshOf(*image), c.mesh) << c.what;
        expectTriangleOrder(*image, {{0, 1, 2}, {2, 3, 4}, {0, 2, 3}, {2, 4, 1}});
        EXPECT_EQ(image->vertices, nullptr);
    }

    auto image = CodedImage(200, 200);
    const auto before = Snapshot(image->Bits(), *image);
    image->MovePointA(50, 50, 60, 50);
    EXPECT_EQ(Origin(*image, 60, 50), Position(50, 50));
    expectChangesInside(*image, before, 45, 40, 65, 60);
}

TEST(MovePointB, WorkedExamples)
{
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        std::vector<V> mesh;  // W0 … W8
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"worked example", 50, 50, 60, 50,
         {fixedAt(45, 55), fixedAt(45, 45), fixedAt(60, 45), fixedAt(60, 55), fixedAt(50, 55), fixedAt(50, 45), {54, 53, 50, 53}, {55, 50, 50, 50},
          {54, 48, 50, 48}}},
        {"reversed drag mirrors the mesh", 60, 50, 50, 50,
         {fixedAt(65, 45), fixedAt(65, 55), fixedAt(50, 55), fixedAt(50, 45), fixedAt(60, 45), fixedAt(60, 55), {56, 48, 60, 48}, {55, 50, 60, 50},
          {56, 53, 60, 53}}},
        {"start beyond the border: W7's source stays unclamped", -3, 50, 7, 50,
         {fixedAt(0, 55), fixedAt(0, 45), fixedAt(7, 45), fixedAt(7, 55), fixedAt(0, 55), fixedAt(0, 45), {3, 53, 0, 53}, {4, 50, -3, 50},
          {3, 48, 0, 48}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto image = CodedImage<RecordingImage>(200, 200);
        image->Reset(9);
        image->MovePointB(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(meshOf(*image), c.mesh) << c.what;
        // clang-format off
        expectTriangleOrder(*image, {{0, 4, 6}, {0, 6, 7}, {0, 7, 1}, {1, 7, 8}, {1, 8, 5},
                                     {3, 4, 6}, {3, 6, 7}, {3, 7, 2}, {2, 7, 8}, {2, 8, 5}});
        // clang-format on
        EXPECT_EQ(image->vertices, nullptr);
    }

    auto image = CodedImage(200, 200);
    const auto before = Snapshot(image->Bits(), *image);
    image->MovePointB(50, 50, 60, 50);
    EXPECT_EQ(Origin(*image, 55, 50), Position(50, 50));
    expectChangesInside(*image, before, 45, 45, 60, 55);

    // Reading beyond the border repeats the border pixels.
    auto border = CodedImage(200, 200);
    border->MovePointB(-3, 50, 7, 50);
    for (int y = 45; y <= 55; ++y)
        for (int x = 0; x <= 7; ++x)
            EXPECT_GE(Origin(*border, x, y).x, 0);
    EXPECT_EQ(Origin(*border, 4, 50), Position(0, 50));
}

TEST(MoveCurve, WorkedExamples)
{
    struct Case {
        const char* what;
        int ax, ay, bx, by, qx, qy, tx, ty;
        std::vector<V> mesh;  // the ring W0 … W7, then W8 … W11
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"worked example", 20, 50, 80, 50, 50, 70, 50, 90,
         {fixedAt(20, 40), fixedAt(80, 40), fixedAt(87, 43), fixedAt(108, 78), fixedAt(80, 90), fixedAt(20, 90), fixedAt(0, 78), fixedAt(13, 43),
          {32, 63, 32, 56}, {44, 69, 44, 60}, {56, 69, 56, 60}, {68, 63, 68, 56}}},
        {"controls on opposite sides: near side beyond the nearer", 20, 50, 80, 50, 50, 40, 50, 90,
         {fixedAt(20, 25), fixedAt(80, 25), fixedAt(98, 32), fixedAt(108, 78), fixedAt(80, 90), fixedAt(20, 90), fixedAt(0, 78), fixedAt(2, 32),
          {32, 63, 32, 47}, {44, 69, 44, 45}, {56, 69, 56, 45}, {68, 63, 68, 47}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto image = CodedImage<RecordingImage>(200, 200);
        image->Reset(12);
        image->MoveCurve(c.ax, c.ay, c.bx, c.by, c.qx, c.qy, c.tx, c.ty);
        EXPECT_EQ(meshOf(*image), c.mesh) << c.what;
        // clang-format off
        expectTriangleOrder(*image, {{0, 7, 8}, {0, 8, 9}, {0, 9, 1}, {1, 9, 10}, {1, 10, 11}, {1, 2, 11}, {2, 3, 11},
                                     {3, 4, 11}, {4, 10, 11}, {4, 9, 10}, {4, 5, 9}, {5, 8, 9}, {5, 6, 8}, {6, 7, 8}});
        // clang-format on
        EXPECT_EQ(image->vertices, nullptr);
    }

    // What lay on the source curve now lies on the destination curve.
    auto image = CodedImage(200, 200);
    image->MoveCurve(20, 50, 80, 50, 50, 70, 50, 90);
    EXPECT_EQ(Origin(*image, 44, 69), Position(44, 60));
    EXPECT_EQ(Origin(*image, 68, 63), Position(68, 56));
}

TEST(MoveCurve, ZeroLengthChordLeavesThePictureUnchanged)
{
    // A = B after clamping: no normal exists (a case with no sensible result).
    struct Case {
        int ax, ay, bx, by;
    };
    for (const Case& c : std::vector<Case>{{30, 30, 30, 30}, {-5, 10, -9, 10}, {250, 250, 199, 300}}) {
        auto image = CodedImage<RecordingImage>(200, 200);
        image->MovePointA(10, 10, 20, 30);  // something to undo
        image->Reset(12);
        const auto before = Snapshot(image->Bits(), *image);
        image->MoveCurve(c.ax, c.ay, c.bx, c.by, 50, 70, 60, 90);
        EXPECT_EQ(Snapshot(image->Bits(), *image), before);
        EXPECT_TRUE(image->triangles.empty());
        EXPECT_EQ(image->vertices, nullptr);
        // Like every degenerate operation it took its source copy: undo is a no-op.
        image->RestoreWorking();
        EXPECT_EQ(Snapshot(image->Bits(), *image), before);
    }
}

TEST(ScaleRegion, WorkedExamples)
{
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        double factor;
        std::vector<V> mesh;  // W0 … W12
    };
    const std::vector<V> grown = {{35, 30, 40, 40}, {65, 30, 60, 40}, {35, 90, 40, 80}, {65, 90, 60, 80},
                                  fixedAt(0, 60),   fixedAt(8, 18),   fixedAt(50, 0),   fixedAt(92, 18),
                                  fixedAt(110, 60), fixedAt(92, 102), fixedAt(50, 120), fixedAt(8, 102),
                                  fixedAt(50, 60)};
    // clang-format off
    const std::vector<Case> cases = {
        {"1.5", 40, 40, 60, 80, 1.5, grown},
        {"0.5", 40, 40, 60, 80, 0.5,
         {{45, 50, 40, 40}, {55, 50, 60, 40}, {45, 70, 40, 80}, {55, 70, 60, 80}, fixedAt(22, 60), fixedAt(30, 40), fixedAt(50, 32),
          fixedAt(70, 40), fixedAt(78, 60), fixedAt(70, 80), fixedAt(50, 88), fixedAt(30, 80), fixedAt(50, 60)}},
        {"1.0", 40, 40, 60, 80, 1.0,
         {fixedAt(40, 40), fixedAt(60, 40), fixedAt(40, 80), fixedAt(60, 80), fixedAt(10, 60), fixedAt(22, 32), fixedAt(50, 20), fixedAt(78, 32), fixedAt(90, 60),
          fixedAt(78, 88), fixedAt(50, 100), fixedAt(22, 88), fixedAt(50, 60)}},
        {"corners in the other order", 60, 80, 40, 40, 1.5, grown},
        {"negative factor acts as its absolute value", 40, 40, 60, 80, -1.5, grown},
        {"mixed corners", 60, 40, 40, 80, 1.5, grown},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto image = CodedImage<RecordingImage>(200, 200);
        image->Reset(13);
        image->ScaleRegion(c.x1, c.y1, c.x2, c.y2, c.factor);
        EXPECT_EQ(meshOf(*image), c.mesh) << c.what;
        // clang-format off
        expectTriangleOrder(*image, {{0, 1, 12}, {1, 3, 12}, {3, 2, 12}, {2, 0, 12}, {0, 5, 6}, {0, 1, 6},
                                     {1, 6, 7}, {1, 7, 8}, {1, 3, 8}, {3, 8, 9}, {3, 9, 10}, {2, 3, 10},
                                     {2, 10, 11}, {2, 4, 11}, {2, 0, 4}, {0, 4, 5}});
        // clang-format on
        EXPECT_EQ(image->vertices, nullptr);
    }

    // Enlarging by 1.5 about (50, 60): the corner (40, 40) lands on (35, 30).
    auto image = CodedImage(200, 200);
    image->ScaleRegion(40, 40, 60, 80, 1.5);
    EXPECT_EQ(Origin(*image, 35, 30), Position(40, 40));
    EXPECT_EQ(Origin(*image, 50, 60), Position(50, 60));
}

TEST(Operations, IdentityCasesLeaveThePictureUnchanged)
{
    struct Case {
        std::string what;
        int width, height;
        std::function<void(WorkImage&)> op;
    };
    std::vector<Case> cases;
    const std::vector<std::pair<int, int>> points = {{50, 50},   {0, 0},    {199, 149}, {0, 77},
                                                     {120, 149}, {-20, 30}, {230, 400}, {INT_MIN, INT_MAX}};
    for (const auto& point : points) {
        const int x = point.first, y = point.second;
        const std::string at = " at " + std::to_string(x) + ", " + std::to_string(y);
        cases.push_back({"A, start == end" + at, 200, 150, [=](WorkImage& i) { i.MovePointA(x, y, x, y); }});
        cases.push_back({"B, start == end" + at, 200, 150, [=](WorkImage& i) { i.MovePointB(x, y, x, y); }});
    }
    // Even extents only: see OddExtentsShiftTheRectangleAtFactorOne.
    const std::vector<std::array<int, 4>> rects = {{40, 40, 60, 80},  {0, 0, 198, 148},   {10, 10, 10, 40},
                                                   {5, 7, 7, 9},      {-30, 21, 90, 300}, {179, 129, 199, 149},
                                                   {33, 22, 117, 98}, {3, 100, 171, 104}, {-5, -5, 250, 300}};
    for (const auto& r : rects) {
        const std::string at = " on " + std::to_string(r[0]) + ", " + std::to_string(r[1]) + " to " +
                               std::to_string(r[2]) + ", " + std::to_string(r[3]);
        cases.push_back(
            {"scale 1.0" + at, 200, 150, [=](WorkImage& i) { i.ScaleRegion(r[0], r[1], r[2], r[3], 1.0); }});
        cases.push_back(
            {"scale -1.0" + at, 200, 150, [=](WorkImage& i) { i.ScaleRegion(r[2], r[3], r[0], r[1], -1.0); }});
    }
    const std::vector<std::array<int, 6>> curves = {{20, 50, 80, 50, 50, 70},    {20, 50, 80, 50, 50, 20},
                                                    {10, 10, 150, 120, 30, 100}, {0, 0, 199, 149, 100, 0},
                                                    {60, 30, 61, 90, 200, 60},   {100, 20, 40, 130, 150, 150}};
    for (const auto& c : curves) {
        const std::string at = " chord " + std::to_string(c[0]) + ", " + std::to_string(c[1]) + " to " +
                               std::to_string(c[2]) + ", " + std::to_string(c[3]);
        cases.push_back({"curve T == Q" + at, 200, 150,
                         [=](WorkImage& i) { i.MoveCurve(c[0], c[1], c[2], c[3], c[4], c[5], c[4], c[5]); }});
    }
    for (const Case& c : cases) {
        auto image = CodedImage(c.width, c.height);
        const auto before = Snapshot(image->Bits(), *image);
        c.op(*image);
        EXPECT_EQ(ChangedPixels(*image, before), std::vector<Position>{}) << c.what;
        EXPECT_EQ(Snapshot(image->SourceCopy().data(), *image), before) << c.what;
    }
}

// Two places where the arithmetic, followed to the bit, is not the
// identity that their edge-case lists promise.
TEST(Operations, IdentityIsOnlyAsExactAsTheArithmetic)
{
    // An identity triangle whose M = S · A⁻¹ is not exactly the unit matrix
    // (M(1,2) = −8.9e-16): row 1 starts at the exact left edge 4.5, its
    // source walk at 4.499999999999999, so pixel 5 reads pixel 4.
    auto image = CodedImage(200, 150);
    image->MapTriangle(WarpTriangle{{{0, 0, 0, 0}, {50, 2, 50, 2}, {18, 4, 18, 4}}});
    EXPECT_EQ(Origin(*image, 5, 1), Position(4, 1));
    EXPECT_EQ(Origin(*image, 4, 1), Position(4, 1));

    // The same triangle is W7, W8, W9 of this curve with T == Q.
    auto curve = CodedImage(200, 150);
    curve->MoveCurve(100, 20, 40, 130, -50, -50, -50, -50);
    EXPECT_EQ(Origin(*curve, 5, 1), Position(4, 1));
}

TEST(ScaleRegion, OddExtentsShiftTheRectangleAtFactorOne)
{
    // Extent 77 rows: cy = (21 + 98) / 2 = 59 truncates, hy = RoundHalfUp(38.5)
    // = 39 rounds up, so the destination starts one row lower (20, not 21).
    auto image = CodedImage<RecordingImage>(200, 150);
    image->Reset(13);
    image->ScaleRegion(33, 21, 117, 98, 1.0);
    ASSERT_EQ(image->mesh.size(), 13u);
    EXPECT_EQ(meshOf(*image)[0], (V{33, 20, 33, 21}));
    EXPECT_EQ(meshOf(*image)[3], (V{117, 98, 117, 98}));
    EXPECT_EQ(Origin(*image, 33, 20), Position(33, 21));
}

TEST(MoveCurve, ProjectOntoAndSameDirection)
{
    const Vector p = ProjectOnto(MakeVector2(0, 2), MakeVector2(3, 4));
    EXPECT_EQ(p.Get(1), 0.0);
    EXPECT_EQ(p.Get(2), 4.0);

    struct Case {
        double ax, ay, bx, by;
        bool same;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {1, 0, 1, 1, true},    {1, 0, -1, 5, false}, {0, -1, 30, 40, false}, {0, 1, 30, 40, true},
        {1, 0, 0, 3, false},   // a · b = 0: the normalised projection is NaN
        {60, 0, 7.07, -7.07, true}, {60, 0, -28.28, 28.28, false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(SameDirection(MakeVector2(c.ax, c.ay), MakeVector2(c.bx, c.by)), c.same)
            << c.ax << ", " << c.ay << " / " << c.bx << ", " << c.by;
}
