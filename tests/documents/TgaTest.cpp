#include "DocFixture.h"

#include <algorithm>

namespace {

using TgaTest = DocFixture;

TEST_F(TgaTest, UncompressedWithImageIdAndColourMapLoads)
{
    const auto pixels = patternRows(3, 2);
    const auto doc = open<CMorvaneDoc>(
        tgaHeader(2, 3, 2, 24, 5, 1, 4, 24).repeat(0xAA, 5).repeat(0xBB, 12).raw(pixels));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetImageSize(), CSize(3, 2));
    EXPECT_EQ(packedRows(*doc), pixels);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TgaTest, RunLengthPacketsCrossingRowsMatchTheUncompressedFile)
{
    // 3 x 2: a run of 4 pixels crosses the end of row 0, then a raw packet of 2.
    const auto doc = open<CMorvaneDoc>(
        tgaHeader(10, 3, 2).u8(0x83).u8(1).u8(2).u8(3).u8(0x01).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9));
    ASSERT_TRUE(doc);
    EXPECT_EQ(packedRows(*doc), (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(TgaTest, RunLengthDataLongerThanTheReadAheadDecodesWhole)
{
    // A few hundred kilobytes of raw and run packets of every length, so
    // that packet headers, run pixels and raw blocks all fall across the
    // decoder's read-ahead boundaries somewhere.
    const unsigned width = 400, height = 300;
    Bytes file = tgaHeader(10, width, height);
    std::vector<std::uint8_t> expected;
    for (unsigned k = 0; expected.size() < 3u * width * height; ++k) {
        const unsigned n = std::min(1 + (k * 37) % 128, static_cast<unsigned>(width * height - expected.size() / 3));
        if (k % 2) {
            const std::uint8_t pixel[3] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), 0x5A};
            file.u8(0x80 | (n - 1)).u8(pixel[0]).u8(pixel[1]).u8(pixel[2]);
            for (unsigned i = 0; i < n; ++i)
                expected.insert(expected.end(), pixel, pixel + 3);
        } else {
            file.u8(n - 1);
            for (unsigned i = 0; i < 3 * n; ++i) {
                const auto b = static_cast<std::uint8_t>(expected.size() * 7 + k);
                file.u8(b);
                expected.push_back(b);
            }
        }
    }
    const auto doc = open<CMorvaneDoc>(file);
    ASSERT_TRUE(doc);
    EXPECT_EQ(packedRows(*doc), expected);
}

TEST_F(TgaTest, RunPastTheLastPixelIsCutOff)
{
    // Into a 2 x 1 picture, then bytes that must not matter: a few, or enough
    // for whole packets to be decoded straight from the read-ahead.
    for (const int after : {20, 2000}) {
        // A run of 128 pixels.
        auto doc = open<CMorvaneDoc>(tgaHeader(10, 2, 1).u8(0xFF).u8(9).u8(8).u8(7).repeat(0x55, after));
        ASSERT_TRUE(doc);
        EXPECT_EQ(packedRows(*doc), (std::vector<std::uint8_t>{9, 8, 7, 9, 8, 7})) << after;
        // One pixel, then a raw packet of 3.
        doc = open<CMorvaneDoc>(tgaHeader(10, 2, 1).u8(0x00).u8(1).u8(2).u8(3).u8(0x02).repeat(0x44, after));
        ASSERT_TRUE(doc);
        EXPECT_EQ(packedRows(*doc), (std::vector<std::uint8_t>{1, 2, 3, 0x44, 0x44, 0x44})) << after;
    }
}

// Run-length packets into a picture of total pixel bytes, and the bytes they
// decode to: each packet's pixels from its own seed, cut at the last pixel.
struct RlePackets {
    std::size_t total;
    Bytes data;
    std::vector<std::uint8_t> expected;

    void add(bool run, unsigned count)
    {
        const auto seed = static_cast<std::uint8_t>(expected.size() / 3 + count);
        data.u8((run ? 0x80 : 0) | (count - 1));
        for (unsigned i = 0; i < (run ? 1 : count); ++i)
            data.u8(seed + i).u8(seed ^ 0x5A).u8(i);
        for (unsigned i = 0; i < count && expected.size() < total; ++i)
            expected.insert(expected.end(),
                            {static_cast<std::uint8_t>(seed + (run ? 0 : i)), static_cast<std::uint8_t>(seed ^ 0x5A),
                             static_cast<std::uint8_t>(run ? 0 : i)});
    }
    // Runs of up to 128 pixels up to byte position pos.
    void fillTo(std::size_t pos)
    {
        while (expected.size() < pos)
            add(true, static_cast<unsigned>(std::min<std::size_t>(128, (pos - expected.size()) / 3)));
    }
};

// Whole packets are decoded straight from the read-ahead while the picture
// has room for what their pieces write and the read-ahead holds what they
// read: 573 bytes of room and 574 bytes from the packet's header. The
// packets of each kind at those margins and at the places inside them where
// their pieces reach the end decode to their pixels (and, under the
// sanitizers, write nothing beyond the picture).
TEST_F(TgaTest, RunLengthPacketsAtTheReadAheadMargins)
{
    const unsigned width = 400;
    const std::size_t total = 3 * width;
    const struct Kind {
        bool run;
        unsigned count;
    } kinds[] = {{true, 1}, {false, 1}, {false, 64}, {false, 65}, {true, 128}, {false, 128}};
    for (const Kind& k : kinds) {
        // The packet with room of 573 bytes left, of 570, and where the
        // pieces of some kind of packet reach the picture's end exactly and
        // three bytes beyond it; read-ahead to spare.
        for (const std::size_t room : {573u, 570u, 384u, 381u, 240u, 237u, 192u, 189u, 48u, 45u, 3u}) {
            RlePackets packets{total, {}, {}};
            packets.fillTo(total - room);
            packets.add(k.run, k.count);
            packets.fillTo(total);
            const auto doc = open<CMorvaneDoc>(tgaHeader(10, width, 1).raw(packets.data.get()).repeat(0x55, 2000));
            ASSERT_TRUE(doc);
            EXPECT_EQ(packedRows(*doc), packets.expected) << k.run << " " << k.count << " room " << room;
        }
        // The packet first, with 574 and 573 bytes from its header to the
        // file's end, room to spare.
        RlePackets packets{total, {}, {}};
        packets.add(k.run, k.count);
        packets.fillTo(total);
        ASSERT_LE(packets.data.get().size(), 573u);
        for (const std::size_t ahead : {574u, 573u}) {
            const auto doc = open<CMorvaneDoc>(
                tgaHeader(10, width, 1).raw(packets.data.get()).repeat(0x55, ahead - packets.data.get().size()));
            ASSERT_TRUE(doc);
            EXPECT_EQ(packedRows(*doc), packets.expected) << k.run << " " << k.count << " ahead " << ahead;
        }
    }
}

// Pixels of a 2 x 2 file in its own order, for the origins: the file's
// first row is the bottom one unless bit 5 says top, its first pixel the
// left one unless bit 4 says right.
TEST_F(TgaTest, TheOriginBitsPlaceRowsAndColumnsAsTheWriterMeant)
{
    const std::vector<std::uint8_t> a{1, 2, 3}, b{4, 5, 6}, c_{7, 8, 9}, d{10, 11, 12};
    const auto join = [](std::initializer_list<std::vector<std::uint8_t>> pixels) {
        std::vector<std::uint8_t> out;
        for (const auto& p : pixels)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<std::uint8_t> file = join({a, b, c_, d});  // rows a b, then c d
    const struct Case {
        unsigned descriptor;
        std::vector<std::uint8_t> bottomFirst;
    } cases[] = {
        {0x00, join({a, b, c_, d})},
        {0x20, join({c_, d, a, b})},
        {0x10, join({b, a, d, c_})},
        {0x30, join({d, c_, b, a})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor);
        const auto stored = open<CMorvaneDoc>(tgaHeader(2, 2, 2, 24, 0, 0, 0, 0, c.descriptor).raw(file));
        ASSERT_TRUE(stored);
        EXPECT_EQ(packedRows(*stored), c.bottomFirst);
        // Run-length packets, one across the row end, and 32 bits.
        const Bytes rle =
            tgaHeader(10, 2, 2, 24, 0, 0, 0, 0, c.descriptor).u8(0x00).raw(a).u8(0x01).raw(b).raw(c_).u8(0).raw(d);
        const auto runs = open<CMorvaneDoc>(rle);
        ASSERT_TRUE(runs);
        EXPECT_EQ(packedRows(*runs), c.bottomFirst);
        Bytes wide = tgaHeader(2, 2, 2, 32, 0, 0, 0, 0, c.descriptor);
        for (const auto& p : {a, b, c_, d})
            wide.raw(p).u8(0x55);
        const auto deep = open<CMorvaneDoc>(wide);
        ASSERT_TRUE(deep);
        EXPECT_EQ(packedRows(*deep), c.bottomFirst);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// Two pixels of each depth and type, as blue, green, red: 5-bit samples
// scale as ImageMagick scales them, alpha (where the attribute bits say
// there is one) composites over white, grey spreads over the three colours,
// an index reads its colour map entry and one the map does not hold is black.
TEST_F(TgaTest, EveryDepthAndTypeReadsAsTwentyFourBits)
{
    const auto header = [](unsigned type, unsigned depth, unsigned descriptor, unsigned mapType = 0,
                           unsigned mapFirst = 0, unsigned mapLength = 0, unsigned mapEntry = 0) {
        Bytes b;
        b.u8(0).u8(mapType).u8(type).u16(mapFirst).u16(mapLength).u8(mapEntry).u16(0).u16(0).u16(2).u16(1);
        b.u8(depth).u8(descriptor);
        return b;
    };
    // clang-format off
    const struct Case { const char* what; Bytes file; std::vector<std::uint8_t> pixels; } cases[] = {
        {"15 bits", header(2, 15, 0).u16(0x7C1F).u16(0x0010),                 {255, 0, 255, 131, 0, 0}},
        {"16 bits, no alpha", header(2, 16, 0).u16(0x001F).u16(0x03E0),       {255, 0, 0, 0, 255, 0}},
        {"16 bits, 5-bit steps", header(2, 16, 0).u16(4).u16(3 << 10),        {32, 0, 0, 0, 0, 24}},
        {"16 bits, alpha bit", header(2, 16, 1).u16(0x8000 | 0x1F).u16(0x1F), {255, 0, 0, 255, 255, 255}},
        {"32 bits, alpha", header(2, 32, 8).u32(0xFF0A141E).u32(0x40C86432), {30, 20, 10, 204, 216, 241}},
        {"32 bits, attribute bits 0", header(2, 32, 0).u32(0x000A141E).u32(0x00C86432), {30, 20, 10, 50, 100, 200}},
        {"32 bits run-length", header(10, 32, 8).u8(0x81).u32(0x800A141E),   {142, 137, 132, 142, 137, 132}},
        {"16 bits run-length", header(10, 16, 0).u8(0x01).u16(0x7FFF).u16(0), {255, 255, 255, 0, 0, 0}},
        {"grey", header(3, 8, 0).u8(9).u8(200),                              {9, 9, 9, 200, 200, 200}},
        {"grey run-length", header(11, 8, 0).u8(0x81).u8(77),                {77, 77, 77, 77, 77, 77}},
        {"grey and alpha", header(3, 16, 8).u8(100).u8(255).u8(100).u8(0),   {100, 100, 100, 255, 255, 255}},
        {"colour map, 24-bit entries", header(1, 8, 0, 1, 0, 2, 24).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(1).u8(0),
         {4, 5, 6, 1, 2, 3}},
        {"colour map from entry 5", header(1, 8, 0, 1, 5, 1, 24).u8(1).u8(2).u8(3).u8(5).u8(4), {1, 2, 3, 0, 0, 0}},
        {"colour map index past its end", header(1, 8, 0, 1, 0, 1, 24).u8(1).u8(2).u8(3).u8(0).u8(255),
         {1, 2, 3, 0, 0, 0}},
        {"colour map, 16-bit entries", header(1, 8, 0, 1, 0, 1, 16).u16(0x7C00).u8(0).u8(0), {0, 0, 255, 0, 0, 255}},
        {"colour map, 15-bit entries", header(1, 8, 0, 1, 0, 1, 15).u16(0x001F).u8(0).u8(0), {255, 0, 0, 255, 0, 0}},
        {"colour map with alpha", header(1, 8, 8, 1, 0, 2, 32).u32(0x00112233).u32(0xFF112233).u8(0).u8(1),
         {255, 255, 255, 0x33, 0x22, 0x11}},
        {"colour map, 16-bit indices", header(1, 16, 0, 1, 0, 2, 24).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u16(1).u16(256),
         {4, 5, 6, 0, 0, 0}},
        {"colour map run-length", header(9, 8, 0, 1, 0, 1, 24).u8(7).u8(8).u8(9).u8(0x81).u8(0), {7, 8, 9, 7, 8, 9}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = open<CMorvaneDoc>(c.file);
        ASSERT_TRUE(doc);
        EXPECT_EQ(packedRows(*doc), c.pixels);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TgaTest, RefusedVariants)
{
    struct Case {
        unsigned type, depth, mapType = 0, mapLength = 0, mapEntrySize = 0, descriptor = 0;
    } cases[] = {{2, 8},
                 {2, 48},
                 {10, 8},
                 {3, 24},
                 {11, 32},
                 {1, 24, 1, 1, 24},
                 {9, 8},
                 {1, 8, 1, 0, 24},
                 {1, 8, 1, 1, 8},
                 {0, 24},
                 {32, 24},
                 {2, 24, 0, 0, 0, 0x40},
                 {10, 32, 0, 0, 0, 0x88}};
    for (const Case& c : cases) {
        boxes.shown.clear();
        const unsigned mapBytes = c.mapLength * ((c.mapEntrySize + 7) / 8);
        EXPECT_FALSE(
            open<CMorvaneDoc>(tgaHeader(c.type, 1, 1, c.depth, 0, c.mapType, c.mapLength, c.mapEntrySize, c.descriptor)
                                  .repeat(0, mapBytes + 6)));
        EXPECT_EQ(boxes.texts(), refused("Dieses Format wird nicht unterstützt")) << c.type << "/" << c.depth;
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].style, MB_OK);
    }
}

TEST_F(TgaTest, TruncatedFilesFailWithTheEndOfFileReport)
{
    const std::string path = dir.file("in.dat");
    const std::vector<std::vector<std::uint8_t>> files = {
        tgaHeader(2, 2, 2).repeat(0, 11),                             // one pixel byte short
        tgaHeader(10, 2, 2).u8(0x81).u8(1),                           // a run cut inside its pixel
        tgaHeader(2, 2, 2).get(),                                     // header only
        Bytes().u8(0).u8(0).u8(2).get(),                              // header cut short
        tgaHeader(1, 1, 1, 8, 0, 1, 300, 24).repeat(0, 899).get(),    // colour map cut short
        tgaHeader(2, 2, 1, 32, 0, 0, 0, 0, 0x28).repeat(0, 7).get(),  // 32-bit pixels, top-down
        tgaHeader(11, 3, 1, 8).u8(0x01).u8(5).get()};                 // grey packets for less than a row
    for (const auto& file : files) {
        boxes.shown.clear();
        EXPECT_FALSE(open<CMorvaneDoc>(file));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Unerwartetes Dateiende in " + path + "."});
    }
}

TEST_F(TgaTest, SaveWritesUncompressedTypeTwo)
{
    // Loaded from run-length data, saved as header plus the very pixel bytes.
    const auto doc = open<CMorvaneDoc>(tgaHeader(10, 3, 1, 24, 2).u8(0).u8(0).u8(0x82).u8(1).u8(2).u8(3));
    ASSERT_TRUE(doc);
    const std::string out = dir.file("out.tga");
    ASSERT_TRUE(doc->OnSaveDocument(out.c_str()));
    EXPECT_EQ(readFile(out), tgaHeader(2, 3, 1, 24, 0, 0, 0, 24).raw({1, 2, 3, 1, 2, 3, 1, 2, 3}).get());
}

TEST_F(TgaTest, RoundTripKeepsPixelRowsByteForByte)
{
    const auto pixels = patternRows(5, 3);
    const auto bytes = tgaHeader(2, 5, 3, 24, 0, 0, 0, 24).raw(pixels).get();
    const auto doc = open<CMorvaneDoc>(bytes);
    ASSERT_TRUE(doc);
    const std::string out = dir.file("out.tga");
    ASSERT_TRUE(doc->OnSaveDocument(out.c_str()));
    EXPECT_EQ(readFile(out), bytes);
}

// Alpha stays beside the colour as the file has it, and an unchanged picture
// is written back as the file was: 32 bits with 8 attribute bits, or 16
// with the alpha bit; origin bits and run-length data as stored bottom-up.
TEST_F(TgaTest, AlphaIsKeptAndWrittenBackInTheFilesDepth)
{
    const std::vector<std::uint8_t> bgra = {30, 20, 10, 0, 200, 100, 50, 128, 1, 2, 3, 255};
    Bytes stored = tgaHeader(2, 3, 1, 32, 0, 0, 0, 0, 8);
    stored.raw(bgra);
    // clang-format off
    const struct Case { const char* what; Bytes file; Bytes written; std::vector<std::uint8_t> colour, alpha; } cases[] = {
        {"32 bits", stored, stored, {30, 20, 10, 200, 100, 50, 1, 2, 3}, {0, 128, 255}},
        {"32 bits run-length", tgaHeader(10, 3, 1, 32, 0, 0, 0, 0, 8).u8(0x02).raw(bgra), stored,
         {30, 20, 10, 200, 100, 50, 1, 2, 3}, {0, 128, 255}},
        {"32 bits right to left", tgaHeader(2, 3, 1, 32, 0, 0, 0, 0, 0x18).raw({1, 2, 3, 255, 200, 100, 50, 128,
         30, 20, 10, 0}), stored, {30, 20, 10, 200, 100, 50, 1, 2, 3}, {0, 128, 255}},
        {"16 bits, alpha bit", tgaHeader(2, 2, 1, 16, 0, 0, 0, 0, 1).u16(0x001F).u16(0x8000 | 0x7C00),
         tgaHeader(2, 2, 1, 16, 0, 0, 0, 0, 1).u16(0x001F).u16(0x8000 | 0x7C00), {255, 0, 0, 0, 0, 255}, {0, 255}},
        {"grey and alpha, as 32 bits", tgaHeader(3, 1, 1, 16, 0, 0, 0, 0, 8).u8(9).u8(77),
         tgaHeader(2, 1, 1, 32, 0, 0, 0, 0, 8).u8(9).u8(9).u8(9).u8(77), {9, 9, 9}, {77}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = open<CMorvaneDoc>(c.file);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(doc->GetPlaneLayout().alpha);
        std::vector<std::uint8_t> colour(c.colour.size());
        CMorvaneDoc::PackRows(doc->GetImageSize().cx, doc->GetImageSize().cy, doc->GetWorkImage()->Bits(),
                              colour.data());
        EXPECT_EQ(colour, c.colour) << "the colour as the file has it, not composited";
        EXPECT_EQ(planeRows(*doc), c.alpha);
        const std::string out = dir.file("out.tga");
        ASSERT_TRUE(doc->OnSaveDocument(out.c_str()));
        EXPECT_TRUE(boxes.shown.empty()) << "nothing is lost, so nothing is asked";
        EXPECT_EQ(readFile(out), c.written.get());
    }
}

}  // namespace
