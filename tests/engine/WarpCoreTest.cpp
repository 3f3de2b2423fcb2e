// Rounding, clamping, pixel access, the buffer copies and the
// triangle cases of MapTriangle.
#include "EngineFixture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <set>

using namespace enginetest;

namespace {

WarpTriangle tri(WarpVertex a, WarpVertex b, WarpVertex c)
{
    return WarpTriangle{{a, b, c}};
}

WarpVertex pin(int x, int y)
{
    return WarpVertex{x, y, x, y};
}

// A picture whose working pixels are all 0 and whose source pixels are all
// 0xAA: after a warp, the non-zero working pixels are the ones written.
template <typename Image = WorkImage>
std::unique_ptr<Image> markerImage(int width, int height)
{
    const std::vector<std::uint8_t> zeros(3 * static_cast<std::size_t>(width) * height, 0);
    auto image = std::make_unique<Image>(width, height, zeros.data());
    std::vector<std::uint8_t> marked(image->BufferSize(), 0);
    for (int y = 0; y < height; ++y)
        std::memset(marked.data() + y * image->stride, 0xAA, 3 * static_cast<std::size_t>(width));
    image->SetSource(marked.data());
    return image;
}

std::set<std::pair<int, int>> writtenPixels(const WorkImage& image)
{
    std::set<std::pair<int, int>> written;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (PixelOf(image.Bits(), image, x, y)[0] != 0)
                written.insert({x, y});
    return written;
}

}  // namespace

TEST(RoundHalfUp, AddsAHalfAndTruncatesTowardZero)
{
    struct Case {
        double value;
        int result;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {2.5, 3},   {2.49, 2}, {-0.7, 0}, {-1.7, -1}, {-0.5, 0}, {-1.5, -1},
        {0.0, 0},   {-0.0, 0}, {7.0, 7},  {0.49999999999999994, 1},  // 0.5 added first rounds up to 1.0
        {2147483646.4, 2147483646}, {-2147483648.4, -2147483647},
        // Beyond the int range and NaN: the integer indefinite.
        {1e300, INT_MIN}, {-1e300, INT_MIN}, {2147483647.6, INT_MIN},
        {std::numeric_limits<double>::quiet_NaN(), INT_MIN},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfUp(c.value), c.result) << c.value;
}

TEST(WarpCore, ClampReadAndWrite)
{
    auto image = CodedImage(5, 3);
    struct Case {
        int x, y, cx, cy;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {2, 1, 2, 1}, {-1, 1, 0, 1}, {5, 1, 4, 1}, {2, -7, 2, 0}, {2, 3, 2, 2},
        {-9, 9, 0, 2}, {INT_MAX, INT_MIN, 4, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        image->ClampToImage(x, y);
        EXPECT_EQ(Position(x, y), Position(c.cx, c.cy));
        std::uint8_t pixel[3];
        image->ReadSourcePixel(c.x, c.y, pixel);
        EXPECT_EQ(DecodePixel(pixel), Position(c.cx, c.cy));
    }

    const auto before = Snapshot(image->Bits(), *image);
    const std::uint8_t white[3] = {255, 255, 255};
    for (auto [x, y] : {std::pair{-1, 0}, {5, 0}, {0, -1}, {0, 3}, {INT_MIN, INT_MAX}})
        image->WritePixel(x, y, white);
    EXPECT_EQ(Snapshot(image->Bits(), *image), before);
    image->WritePixel(4, 2, white);
    EXPECT_EQ(ChangedPixels(*image, before), (std::vector<Position>{{4, 2}}));
}

TEST(WarpCore, TriangleCoverage)
{
    // Rows y = 1 … 10 of the lower-left triangle (0,0), (10,0), (0,10): x from
    // 0 to 10 − y, drawn by the second half.
    auto lowerLeft = [](int firstX) {
        std::set<std::pair<int, int>> s{{firstX, 0}};
        for (int y = 1; y <= 10; ++y)
            for (int x = 0; x <= 10 - y; ++x)
                s.insert({x, y});
        return s;
    };
    std::set<std::pair<int, int>> upperLeft;  // (0,0), (0,10), (10,10): x 0 … y
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= y; ++x)
            upperLeft.insert({x, y});

    struct Case {
        const char* what;
        WarpTriangle triangle;
        std::set<std::pair<int, int>> written;
    };
    const WarpVertex a = pin(0, 0), b = pin(10, 0), c = pin(0, 10), d = pin(10, 10);
    // clang-format off
    const std::vector<Case> cases = {
        // Row 0 gets only the pixel at the first of the two y = 0 vertices.
        {"a b c", tri(a, b, c), lowerLeft(0)},
        {"b a c", tri(b, a, c), lowerLeft(10)},
        {"c a b", tri(c, a, b), lowerLeft(0)},
        {"c b a", tri(c, b, a), lowerLeft(10)},
        {"a c b", tri(a, c, b), lowerLeft(0)},
        {"b c a", tri(b, c, a), lowerLeft(10)},
        // Rows 0 … 10 by the first half, row 10 in full.
        {"a c d", tri(a, c, d), upperLeft},
        {"d c a", tri(d, c, a), upperLeft},
        {"collinear", tri(pin(1, 1), pin(5, 5), pin(9, 9)), {}},
        {"collinear on a row", tri(pin(1, 4), pin(5, 4), pin(9, 4)), {}},
        {"two coincide", tri(pin(3, 3), pin(3, 3), pin(8, 1)), {}},
        {"all coincide", tri(pin(3, 3), pin(3, 3), pin(3, 3)), {}},
    };
    // clang-format on
    // The engine, and the reference the other tests hold it to.
    for (const Case& k : cases) {
        auto image = markerImage(16, 16);
        image->MapTriangle(k.triangle);
        EXPECT_EQ(writtenPixels(*image), k.written) << k.what;
        auto reference = markerImage<ReferenceImage>(16, 16);
        reference->MapTriangle(k.triangle);
        EXPECT_EQ(writtenPixels(*reference), k.written) << k.what << ", the reference";
    }
}

TEST(WarpCore, TriangleMaps)
{
    struct Case {
        const char* what;
        WarpTriangle triangle;
        // Where the written pixel (x, y) must have come from.
        std::function<Position(int, int)> origin;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"identity", tri(pin(3, 2), pin(25, 7), pin(11, 28)), [](int x, int y) { return Position{x, y}; }},
        {"translation", tri({10, 10, 5, 5}, {20, 10, 15, 5}, {10, 20, 5, 15}),
         [](int x, int y) { return Position{x - 5, y - 5}; }},
        {"mirror in x", tri({10, 10, 20, 10}, {20, 10, 10, 10}, {10, 20, 20, 20}),
         [](int x, int y) { return Position{30 - x, y}; }},
        {"source beyond the left border repeats column 0", tri({0, 0, -40, 0}, {20, 0, -20, 0}, {0, 20, -40, 20}),
         [](int, int y) { return Position{0, y}; }},
        {"source beyond the top repeats the top row", tri({5, 5, 5, 45}, {25, 5, 25, 45}, {5, 25, 5, 65}),
         [](int x, int) { return Position{x, 29}; }},
    };
    // clang-format on
    for (const Case& k : cases) {
        auto image = CodedImage(30, 30);
        const auto before = Snapshot(image->Bits(), *image);
        image->MapTriangle(k.triangle);
        const std::vector<std::uint8_t> rows = CodedRows(30, 30);
        ReferenceImage reference(30, 30, rows.data());
        reference.MapTriangle(k.triangle);
        EXPECT_EQ(Snapshot(reference.Bits(), reference), Snapshot(image->Bits(), *image))
            << k.what << ", the reference";
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const Position was = DecodePixel(PixelOf(before.data(), *image, x, y));
                const Position now = Origin(*image, x, y);
                if (now != was) {
                    EXPECT_EQ(now, k.origin(x, y)) << k.what << " at " << Position{x, y};
                }
            }
        if (std::string(k.what) == "identity") {
            EXPECT_EQ(Snapshot(image->Bits(), *image), before);
        } else {
            EXPECT_FALSE(ChangedPixels(*image, before).empty()) << k.what;
        }
    }
}

TEST(WarpCore, RowsAreClippedToThePicture)
{
    // Triangles reaching outside the picture (no operation makes them, but
    // MapTriangle is public): the clipped rows must write exactly what the
    // unclipped walk writes inside the picture, and nothing else.
    std::mt19937 rng(11);
    for (int trial = 0; trial < 400; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
        std::uniform_int_distribution<int> xs(-w, 2 * w), ys(-h, 2 * h);
        WarpTriangle t;
        for (WarpVertex& v : t.v)
            v = WarpVertex{xs(rng), ys(rng), xs(rng), ys(rng)};
        const std::vector<std::uint8_t> rows = CodedRows(w, h);
        WorkImage image(w, h, rows.data());
        ReferenceImage reference(w, h, rows.data());
        image.MapTriangle(t);
        reference.MapTriangle(t);
        ASSERT_EQ(Snapshot(image.Bits(), image), Snapshot(reference.Bits(), reference)) << "trial " << trial;
    }
}

TEST(WarpCore, SaveAndRestore)
{
    auto image = CodedImage(40, 30);
    const auto original = Snapshot(image->Bits(), *image);

    image->MovePointA(10, 10, 20, 15);
    const auto afterFirst = Snapshot(image->Bits(), *image);
    EXPECT_NE(afterFirst, original);
    EXPECT_EQ(Snapshot(image->SourceCopy().data(), *image), original);

    // The second operation starts from the first one's result.
    image->MovePointA(30, 20, 25, 10);
    EXPECT_EQ(Snapshot(image->SourceCopy().data(), *image), afterFirst);
    image->RestoreWorking();
    EXPECT_EQ(Snapshot(image->Bits(), *image), afterFirst);
    EXPECT_TRUE(image->ChangedRect().Empty());
    image->RestoreWorking();
    EXPECT_EQ(Snapshot(image->Bits(), *image), afterFirst);

    // A drag: restore, then the step again from the same start.
    image->SaveSource();
    image->MovePointB(5, 5, 12, 9);
    const auto step = Snapshot(image->Bits(), *image);
    image->RestoreWorking();
    image->MovePointB(5, 5, 12, 9);
    EXPECT_EQ(Snapshot(image->Bits(), *image), step);
    image->RestoreWorking();
    EXPECT_EQ(Snapshot(image->Bits(), *image), afterFirst);
}

TEST(WarpCore, SourceIsFilledWhenFirstNeeded)
{
    // Whatever touches the picture first, the source is the picture as it
    // was loaded.
    static const std::uint8_t red[3] = {0, 0, 255};
    // clang-format off
    struct Case { const char* what; void (*first)(WorkImage&); } cases[] = {
        {"write a pixel", [](WorkImage& w) { w.WritePixel(3, 4, red); }},
        {"map a triangle", [](WorkImage& w) { w.MapTriangle(WarpTriangle{{{0, 0, 5, 5}, {20, 0, 25, 5}, {0, 20, 5, 25}}}); }},
        {"an operation", [](WorkImage& w) { w.MovePointA(10, 10, 20, 15); }},
        {"an undo", [](WorkImage& w) { w.RestoreWorking(); }},
        {"a source copy", [](WorkImage& w) { w.SaveSource(); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto image = CodedImage(40, 30);
        const auto original = Snapshot(image->Bits(), *image);
        c.first(*image);
        EXPECT_EQ(Snapshot(image->SourceCopy().data(), *image), original) << c.what;
        image->RestoreWorking();
        EXPECT_EQ(Snapshot(image->Bits(), *image), original) << c.what;
    }
}

TEST(WarpCore, SourceIsCopiedOnlyWhereAStepChangesThePicture)
{
    constexpr std::uint64_t tile = 3 * WorkImage::kTileSide * WorkImage::kTileSide;
    auto image = CodedImage(1000, 700);
    const auto original = Snapshot(image->Bits(), *image);
    EXPECT_EQ(image->SourceTileBytes(), 0u) << "opening copies nothing";

    // The tiles under the changed square, and none else.
    image->MovePointA(500, 300, 520, 310);
    const WorkImage::PixelRect r = image->ChangedRect();
    const auto tiles = [](int from, int to) { return static_cast<std::uint64_t>(to / 64 - from / 64 + 1); };
    const std::uint64_t touched = tiles(r.left, r.right) * tiles(r.bottom, r.top) * tile;
    EXPECT_EQ(image->SourceTileBytes(), touched);
    EXPECT_LE(touched, 4 * tile);
    EXPECT_EQ(Snapshot(image->SourceCopy().data(), *image), original);
    for (int i = 0; i < 5; ++i) {
        image->RestoreWorking();
        image->MovePointA(500, 300, 515 - i, 305 + i);
    }
    EXPECT_EQ(image->SourceTileBytes(), touched) << "a drag in one place copies no more";
    image->RestoreWorking();
    EXPECT_EQ(Snapshot(image->Bits(), *image), original);

    // At the picture's last, partial tiles, then across a tile corner.
    image->MovePointB(960, 690, 999, 699);
    const auto before = Snapshot(image->Bits(), *image);
    image->MovePointA(64, 64, 70, 60);
    EXPECT_EQ(Snapshot(image->SourceCopy().data(), *image), before);
    image->RestoreWorking();
    EXPECT_EQ(Snapshot(image->Bits(), *image), before);

    // Code outside the engine that writes bits has every tile copied first.
    image->ChangeBits()[0] ^= 1;
    EXPECT_EQ(image->SourceTileBytes(), 3u * 1000u * 700u) << "the copy is never larger than the picture";
    image->RestoreWorking();
    EXPECT_EQ(Snapshot(image->Bits(), *image), before);
}

TEST(WarpCore, ChangedRectangleFollowsTheWrittenRows)
{
    auto image = CodedImage(100, 80);
    EXPECT_TRUE(image->ChangedRect().Empty());
    image->MovePointA(50, 40, 60, 40);  // square (45, 30) to (65, 50)
    const WorkImage::PixelRect r = image->ChangedRect();
    EXPECT_EQ(r.left, 45);
    EXPECT_EQ(r.right, 65);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(r.top, 50);
    image->SaveSource();
    EXPECT_TRUE(image->ChangedRect().Empty());
}

TEST(WarpCore, TrianglesFarOutsideThePictureStayInside)
{
    // Reachable only by calling MapTriangle directly: the walk over the rows
    // and pixels outside the picture is shortened, and nothing is written
    // outside bits (the sanitizer build checks the addresses).
    const std::vector<WarpTriangle> triangles = {
        tri({-1000000, -1000000, 0, 0}, {1000000, 5, 19, 0}, {3, 1000000, 0, 19}),
        tri({INT_MIN, INT_MIN, 0, 0}, {INT_MAX, 3, 19, 0}, {5, INT_MAX, 5, 19}),
        tri({INT_MIN, 7, INT_MIN, INT_MAX}, {INT_MAX, 8, INT_MAX, INT_MIN}, {0, 12, 3, 3}),
        tri({-50, -50, 0, 0}, {70, -50, 19, 0}, {10, 90, 10, 19}),
    };
    for (const WarpTriangle& t : triangles) {
        auto image = CodedImage(20, 20);
        image->MapTriangle(t);
        const WorkImage::PixelRect r = image->ChangedRect();
        if (!r.Empty()) {
            EXPECT_GE(r.left, 0);
            EXPECT_LE(r.right, 19);
            EXPECT_GE(r.bottom, 0);
            EXPECT_LE(r.top, 19);
        }
    }
    // The big triangle around the picture covers it whole.
    auto image = markerImage(20, 20);
    image->MapTriangle(tri({-50, -50, 0, 0}, {70, -50, 19, 0}, {10, 90, 10, 19}));
    EXPECT_EQ(writtenPixels(*image).size(), 400u);
}
