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

TEST_F(TgaTest, TopLeftOriginIsNotConsulted)
{
    const auto pixels = patternRows(2, 2);
    const auto doc = open<CMorvaneDoc>(tgaHeader(2, 2, 2, 24, 0, 0, 0, 0, 0x20).raw(pixels));
    ASSERT_TRUE(doc);
    EXPECT_EQ(packedRows(*doc), pixels) << "rows stay in file order";
}

TEST_F(TgaTest, RefusedVariants)
{
    struct Case {
        unsigned type, depth;
    } cases[] = {{2, 32}, {2, 16}, {10, 8}, {1, 24}, {3, 24}, {9, 24}, {11, 24}};
    for (const Case& c : cases) {
        boxes.shown.clear();
        EXPECT_FALSE(open<CMorvaneDoc>(tgaHeader(c.type, 1, 1, c.depth).repeat(0, 4)));
        EXPECT_EQ(boxes.texts(), refused("Dieses Format wird nicht unterstützt")) << c.type << "/" << c.depth;
        EXPECT_EQ(boxes.shown[0].style, MB_OK);
    }
}

TEST_F(TgaTest, TruncatedFilesFailWithTheEndOfFileReport)
{
    const std::string path = dir.file("in.dat");
    const std::vector<std::vector<std::uint8_t>> files = {
        tgaHeader(2, 2, 2).repeat(0, 11),    // one pixel byte short
        tgaHeader(10, 2, 2).u8(0x81).u8(1),  // a run cut inside its pixel
        tgaHeader(2, 2, 2).get(),            // header only
        Bytes().u8(0).u8(0).u8(2).get()};    // header cut short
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

}  // namespace
