#include "DocFixture.h"
#include "ReferencePictures.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace {

using BmpTest = DocFixture;

// A palette of n entries: entry i is (i, 100 + i, 200 - i, reserved 77).
Bytes palette(int n)
{
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.u8(i).u8(100 + i).u8(200 - i).u8(77);
    return b;
}

std::vector<std::uint8_t> entry(int i)
{
    return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(100 + i), static_cast<std::uint8_t>(200 - i)};
}

std::vector<std::uint8_t> entries(std::initializer_list<int> indices)
{
    std::vector<std::uint8_t> out;
    for (int i : indices) {
        const auto e = i < 0 ? std::vector<std::uint8_t>{0, 0, 0} : entry(i);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

TEST_F(BmpTest, TwentyFourBitWithRowFillLoadsAndKeepsResolution)
{
    // 3 x 2: 9 pixel bytes and 3 fill bytes per row.
    const auto pixels = patternRows(3, 2);
    Bytes file = bmpHeaders(3, 2, 24);
    file.raw({pixels.begin(), pixels.begin() + 9})
        .repeat(0xEE, 3)
        .raw({pixels.begin() + 9, pixels.end()})
        .repeat(0xEE, 3);
    const auto doc = open<CMorvaneDocBmp>(file);
    ASSERT_TRUE(doc);
    EXPECT_EQ(packedRows(*doc), pixels);

    const std::string out = dir.file("out.bmp");
    ASSERT_TRUE(doc->OnSaveDocument(out.c_str()));
    Bytes expected = bmpHeaders(3, 2, 24);
    expected.raw({pixels.begin(), pixels.begin() + 9})
        .repeat(0, 3)
        .raw({pixels.begin() + 9, pixels.end()})
        .repeat(0, 3);
    auto written = readFile(out);
    ASSERT_EQ(written.size(), 54u + 24u);
    // bfSize and biSizeImage are the only fields the writer fills in beyond the reader's file.
    EXPECT_EQ(written[2] | written[3] << 8, 12 * 2 + 54);
    EXPECT_EQ(written[34] | written[35] << 8, 12 * 2);
    written[2] = written[3] = written[34] = written[35] = 0;
    EXPECT_EQ(written, expected.get());
}

TEST_F(BmpTest, ManyRowsWithFillLoadAndSaveByteForByte)
{
    // Over a megabyte of 12-byte file rows: read and written in several
    // pieces of many rows each, the last one short.
    const int width = 3, height = 100000;
    const auto pixels = patternRows(width, height);
    Bytes file = bmpHeaders(width, height, 24);
    Bytes saved = bmpHeaders(width, height, 24);
    for (int y = 0; y < height; ++y) {
        const std::vector<std::uint8_t> row(pixels.begin() + 9 * y, pixels.begin() + 9 * (y + 1));
        file.raw(row).repeat(0xEE, 3);
        saved.raw(row).repeat(0, 3);
    }
    const auto doc = open<CMorvaneDocBmp>(file);
    ASSERT_TRUE(doc);
    EXPECT_EQ(packedRows(*doc), pixels);

    const std::string out = dir.file("out.bmp");
    ASSERT_TRUE(doc->OnSaveDocument(out.c_str()));
    const auto written = readFile(out);
    ASSERT_EQ(written.size(), saved.get().size());
    EXPECT_TRUE(std::equal(written.begin() + 54, written.end(), saved.get().begin() + 54)) << "pixel rows and fill";
}

TEST_F(BmpTest, FourPixelsWideHasNoFill)
{
    const auto pixels = patternRows(4, 2);
    const auto doc = open<CMorvaneDocBmp>(bmpHeaders(4, 2, 24).raw(pixels));
    ASSERT_TRUE(doc);
    const std::string out = dir.file("out.bmp");
    ASSERT_TRUE(doc->OnSaveDocument(out.c_str()));
    const auto written = readFile(out);
    ASSERT_EQ(written.size(), 54u + pixels.size());
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin() + 54, written.end()), pixels);
}

TEST_F(BmpTest, PalettePicturesLoadAsTwentyFourBits)
{
    // 8 bits, 3 x 1 (one fill byte); 4 bits, 3 x 2 (rows 0x12 0x30 and 0xF0 0x00, two fill bytes).
    const auto eight = open<CMorvaneDocBmp>(
        bmpHeaders(3, 1, 8, 0, 54 + 1024).raw(palette(256)).u8(5).u8(255).u8(0).u8(0xEE));
    ASSERT_TRUE(eight);
    EXPECT_EQ(packedRows(*eight), entries({5, 255, 0}));

    const auto four = open<CMorvaneDocBmp>(
        bmpHeaders(3, 2, 4, 0, 54 + 64).raw(palette(16)).u8(0x12).u8(0x30).u16(0).u8(0xF0).u8(0).u16(0));
    ASSERT_TRUE(four);
    EXPECT_EQ(packedRows(*four), entries({1, 2, 3, 15, 0, 0}));

    const std::string out = dir.file("out.bmp");
    ASSERT_TRUE(four->OnSaveDocument(out.c_str()));
    EXPECT_EQ(readFile(out)[28], 24) << "saved as 24 bits";
}

TEST_F(BmpTest, ShortPaletteIsReadAsGivenAndRowsFromTheirOffset)
{
    // biClrUsed 2: two entries, then a gap of 6 bytes before the rows.
    const auto doc = open<CMorvaneDocBmp>(
        bmpHeaders(4, 1, 8, 0, 54 + 8 + 6, 2).raw(palette(2)).repeat(0x99, 6).u8(1).u8(0).u8(2).u8(200));
    ASSERT_TRUE(doc);
    EXPECT_EQ(packedRows(*doc), entries({1, 0, -1, -1})) << "indices beyond the file's palette read black";

    // No gap: rows right after the two entries.
    const auto packed = open<CMorvaneDocBmp>(
        bmpHeaders(4, 1, 4, 0, 54 + 8, 2).raw(palette(2)).u8(0x10).u8(0x01).u16(0));
    ASSERT_TRUE(packed);
    EXPECT_EQ(packedRows(*packed), entries({1, 0, 0, 1}));
}

TEST_F(BmpTest, RunLengthEightBit)
{
    // 4 x 3: run of 3 x 7, end of line; absolute 1 2 3 (padded), delta (1, 0), end of bitmap.
    Bytes rle;
    rle.u8(3).u8(7).u8(0).u8(0);
    rle.u8(0).u8(3).u8(1).u8(2).u8(3).u8(0);
    rle.u8(0).u8(2).u8(1).u8(0);
    rle.u8(1).u8(9).u8(0).u8(1);
    const auto doc = open<CMorvaneDocBmp>(bmpHeaders(4, 3, 8, 1, 54 + 1024).raw(palette(256)).raw(rle.get()));
    ASSERT_TRUE(doc);
    EXPECT_EQ(packedRows(*doc), entries({7, 7, 7, 0, 1, 2, 3, 0, 9, 0, 0, 0}))
        << "the delta skips the last pixel of row 1, the end mark leaves the rest at entry 0";
}

// Each case's palette indices, bottom row first; pixels no run writes are
// entry 0. A row ends at the picture's width: what a run or an absolute
// block holds beyond it is dropped, and the end of line after it starts the
// next row.
TEST_F(BmpTest, RunLengthEightBitPixels)
{
    const struct Case {
        const char* what;
        int width, height;
        Bytes rle;
        std::vector<int> indices;
    } cases[] = {
        // The next row is written in part only, so that what spilt into it would show.
        {"a run crossing the row's end",
         3,
         2,
         Bytes().u8(5).u8(7).u8(0).u8(0).u8(1).u8(8).u8(0).u8(1),
         {7, 7, 7, 8, 0, 0}},
        {"an absolute block crossing the row's end",
         3,
         2,
         Bytes().u8(0).u8(5).u8(1).u8(2).u8(3).u8(4).u8(5).u8(0).u8(0).u8(0).u8(1).u8(6).u8(0).u8(1),
         {1, 2, 3, 6, 0, 0}},
        {"a run past the last pixel", 2, 2, Bytes().u8(2).u8(1).u8(0).u8(0).u8(5).u8(3), {1, 1, 3, 3}},
        {"an absolute block past the last pixel",
         2,
         2,
         Bytes().u8(2).u8(1).u8(0).u8(0).u8(0).u8(3).u8(4).u8(5).u8(6).u8(0),
         {1, 1, 4, 5}},
        {"a delta across rows",
         4,
         3,
         Bytes().u8(1).u8(5).u8(0).u8(2).u8(2).u8(1).u8(1).u8(6).u8(0).u8(0).u8(4).u8(9).u8(0).u8(1),
         {5, 0, 0, 0, 0, 0, 0, 6, 9, 9, 9, 9}},
        {"an end of line early",
         4,
         2,
         Bytes().u8(2).u8(5).u8(0).u8(0).u8(4).u8(6).u8(0).u8(1),
         {5, 5, 0, 0, 6, 6, 6, 6}},
        {"an end of line where a row starts",
         2,
         2,
         Bytes().u8(0).u8(0).u8(2).u8(5).u8(0).u8(0).u8(2).u8(6).u8(0).u8(1),
         {5, 5, 6, 6}},
        {"an end of bitmap early", 4, 2, Bytes().u8(3).u8(5).u8(0).u8(1).u8(4).u8(9), {5, 5, 5, 0, 0, 0, 0, 0}},
        {"no end of bitmap", 2, 1, Bytes().u8(2).u8(5), {5, 5}},
    };
    for (const Case& c : cases) {
        const auto doc = open<CMorvaneDocBmp>(
            bmpHeaders(c.width, c.height, 8, 1, 54 + 1024).raw(palette(256)).raw(c.rle.get()));
        ASSERT_TRUE(doc) << c.what;
        std::vector<std::uint8_t> expected;
        for (const int i : c.indices) {
            const auto e = entry(i);
            expected.insert(expected.end(), e.begin(), e.end());
        }
        EXPECT_EQ(packedRows(*doc), expected) << c.what;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(BmpTest, RunLengthDataLongerThanTheReadAheadDecodesWhole)
{
    // A few hundred kilobytes of runs, absolute blocks (odd and even, so
    // with and without their pad byte) and line ends, so that counts,
    // escapes and blocks all fall across the decoder's read-ahead somewhere.
    const int width = 500, height = 800;
    Bytes rle;
    std::vector<int> expected;  // palette indices, bottom row first
    for (int y = 0, k = 0; y < height; ++y) {
        int x = 0;
        for (; x < width - 60; ++k) {
            const int n = 3 + (k * 29) % 57;
            if (k % 2) {
                rle.u8(n).u8(k % 256);
                expected.insert(expected.end(), n, k % 256);
            } else {
                rle.u8(0).u8(n);
                for (int i = 0; i < n; ++i) {
                    rle.u8((i * 7 + k) % 256);
                    expected.push_back((i * 7 + k) % 256);
                }
                if (n % 2)
                    rle.u8(0xEE);
            }
            x += n;
        }
        rle.u8(0).u8(0);
        expected.insert(expected.end(), width - x, 0);
    }
    rle.u8(0).u8(1);
    std::vector<std::uint8_t> pixels;
    for (const int i : expected) {
        const auto e = entry(i);
        pixels.insert(pixels.end(), e.begin(), e.end());
    }
    ASSERT_GT(rle.get().size(), 3u * 64 * 1024);
    const auto doc = open<CMorvaneDocBmp>(bmpHeaders(width, height, 8, 1, 54 + 1024).raw(palette(256)).raw(rle.get()));
    ASSERT_TRUE(doc);
    EXPECT_EQ(packedRows(*doc), pixels);
}

TEST_F(BmpTest, RunLengthNeverWritesPastTheLastPixel)
{
    // In the last row, where a row's end is the picture's end.
    const std::vector<Bytes> overruns = {
        Bytes().u8(0).u8(2).u8(0).u8(1).u8(255).u8(4),                   // run of 255 into 2 pixels
        Bytes().u8(0).u8(2).u8(0).u8(1).u8(0).u8(9).repeat(4, 9).u8(0),  // absolute block of 9
        Bytes().u8(2).u8(4).u8(0).u8(2).u8(255).u8(255).u8(1).u8(4)};    // delta far beyond the end
    for (const Bytes& rle : overruns) {
        const auto doc = open<CMorvaneDocBmp>(bmpHeaders(2, 2, 8, 1).raw(palette(256)).raw(rle.get()));
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->GetImageSize(), CSize(2, 2));
    }
}

// The headers after the 40-byte one add masks, colour space and profile
// fields after its fields: BITMAPFILEHEADER, an info header of size bytes
// with the given masks (red, green, blue, alpha as far as the size holds
// them) and zeros for the rest.
Bytes laterHeaders(std::uint32_t size, std::int32_t width, std::int32_t height, unsigned bitCount, unsigned compression,
                   std::uint32_t offBits, std::array<std::uint32_t, 4> masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000})
{
    Bytes b = bmpHeaders(width, height, bitCount, compression, offBits, 0, size);
    for (std::uint32_t at = 40, i = 0; at < size && i < 4; at += 4, ++i)
        b.u32(masks[i]);
    return b.repeat(0, size > 56 ? size - 56 : 0);
}

TEST_F(BmpTest, LaterInfoHeadersReadAsTheFortyByteOne)
{
    // 24 bits 3 x 2 with fill; 8 bits RLE8 4 x 2; 4 bits 3 x 1.
    const auto pixels = patternRows(3, 2);
    Bytes rows;
    rows.raw({pixels.begin(), pixels.begin() + 9}).repeat(0xEE, 3);
    rows.raw({pixels.begin() + 9, pixels.end()}).repeat(0xEE, 3);
    Bytes rle;
    rle.u8(4).u8(7).u8(0).u8(0).u8(0).u8(3).u8(1).u8(2).u8(3).u8(0).u8(0).u8(1);
    for (const std::uint32_t size : {52u, 56u, 108u, 124u}) {
        SCOPED_TRACE(size);
        const std::uint32_t start = 14 + size;
        auto doc = open<CMorvaneDocBmp>(laterHeaders(size, 3, 2, 24, 0, start).raw(rows.get()));
        ASSERT_TRUE(doc);
        EXPECT_EQ(packedRows(*doc), pixels);

        doc = open<CMorvaneDocBmp>(laterHeaders(size, 4, 2, 8, 1, start + 1024).raw(palette(256)).raw(rle.get()));
        ASSERT_TRUE(doc);
        EXPECT_EQ(packedRows(*doc), entries({7, 7, 7, 7, 1, 2, 3, 0}));

        // The rows where bfOffBits says, past what lies between.
        doc = open<CMorvaneDocBmp>(
            laterHeaders(size, 3, 1, 4, 0, start + 64 + 8).raw(palette(16)).repeat(0x99, 8).u8(0x12).u8(0x30).u16(0));
        ASSERT_TRUE(doc);
        EXPECT_EQ(packedRows(*doc), entries({1, 2, 3}));
        EXPECT_TRUE(boxes.shown.empty());

        // Cut inside the header: the end of the file, nothing read beyond.
        const std::vector<std::uint8_t> whole = laterHeaders(size, 3, 2, 24, 0, start).raw(rows.get()).get();
        EXPECT_FALSE(open<CMorvaneDocBmp>({whole.begin(), whole.begin() + 14 + size - 2}));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Unerwartetes Dateiende in " + dir.file("in.dat") + "."});
        boxes.shown.clear();
    }
}

TEST_F(BmpTest, PlainBitFieldsReadAsUncompressedTwentyFourBits)
{
    const auto pixels = patternRows(3, 1);
    const std::vector<std::uint8_t> row{pixels.begin(), pixels.end()};
    const auto filled = Bytes().raw(row).repeat(0, 3);
    // The masks after a 40-byte header, then inside the later ones; the
    // alpha mask of 24-bit pixels selects nothing.
    auto doc = open<CMorvaneDocBmp>(bmpHeaders(3, 1, 24, 3, 66).u32(0xFF0000).u32(0xFF00).u32(0xFF).raw(filled.get()));
    ASSERT_TRUE(doc);
    EXPECT_EQ(packedRows(*doc), pixels);
    for (const std::uint32_t size : {52u, 56u, 108u, 124u}) {
        doc = open<CMorvaneDocBmp>(laterHeaders(size, 3, 1, 24, 3, 14 + size).raw(filled.get()));
        ASSERT_TRUE(doc) << size;
        EXPECT_EQ(packedRows(*doc), pixels) << size;
    }
    EXPECT_TRUE(boxes.shown.empty());

    // Any other placement of the colours is refused.
    for (const std::array<std::uint32_t, 4> masks :
         {std::array<std::uint32_t, 4>{0xFF, 0xFF00, 0xFF0000, 0}, {0xFF0000, 0xFF00, 0x7F, 0}, {0, 0, 0, 0}}) {
        boxes.shown.clear();
        EXPECT_FALSE(open<CMorvaneDocBmp>(laterHeaders(124, 3, 1, 24, 3, 138, masks).raw(filled.get())));
        EXPECT_EQ(boxes.texts(), refused("Dieses Format wird nicht unterstützt"));
    }
}

// What ImageMagick writes by default (a 124-byte header, also for palette
// and RLE8 pictures) and with the 40-byte one reads as the picture it was
// written from.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// The same file stored from the top down: its rows in the other order and
// its height negative.
std::vector<std::uint8_t> topDown(std::vector<std::uint8_t> file)
{
    const std::size_t rowsAt = le32(file, 10);
    const auto width = static_cast<std::int32_t>(le32(file, 18));
    const auto height = static_cast<std::int32_t>(le32(file, 22));
    const std::size_t row = (std::size_t(file[28] | file[29] << 8) * width + 31) / 32 * 4;
    for (std::int32_t y = 0; y < height / 2; ++y)
        std::swap_ranges(file.begin() + static_cast<std::ptrdiff_t>(rowsAt + y * row),
                         file.begin() + static_cast<std::ptrdiff_t>(rowsAt + (y + 1) * row),
                         file.begin() + static_cast<std::ptrdiff_t>(rowsAt + (height - 1 - y) * row));
    const auto negative = static_cast<std::uint32_t>(-height);
    for (int i = 0; i < 4; ++i)
        file[22 + i] = static_cast<std::uint8_t>(negative >> (8 * i));
    return file;
}

TEST_F(BmpTest, FilesImageMagickWritesOpen)
{
    if (std::string(MORVANE_CONVERT).empty())
        FAIL() << "ImageMagick's convert is missing: install imagemagick";
    const std::string source = dir.file("source.ppm");
    // 7 x 5 in 6 colours: few enough for every palette variant.
    Bytes ppm;
    ppm.raw({'P', '6', ' ', '7', ' ', '5', ' ', '2', '5', '5', '\n'});
    std::vector<std::uint8_t> expected(3 * 7 * 5);  // blue, green, red, bottom row first
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const int k = (x + 2 * y) % 6;
            const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(40 * k), static_cast<std::uint8_t>(255 - 30 * k),
                                         static_cast<std::uint8_t>(k % 2 ? 200 : 10)};
            ppm.raw({rgb[0], rgb[1], rgb[2]});
            std::uint8_t* out = &expected[3 * ((4 - y) * 7 + x)];
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    writeFile(source, ppm.get());
    const struct Case {
        std::vector<std::string> options;
        const char* format;  // ImageMagick's name of the variant, empty for its default
        bool exact = true;   // whether it holds the colours as they were
    } cases[] = {
        {{}, ""},
        {{}, "BMP3"},
        {{"-type", "Palette"}, ""},
        {{"-type", "Palette", "-compress", "RLE"}, ""},
        {{"-type", "Bilevel", "-threshold", "50%"}, "", false},
        {{"-define", "bmp:subtype=RGB565"}, "", false},
        {{"-type", "TrueColorAlpha"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{source};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string out = dir.file("out.bmp");
        args.push_back(std::string(c.format) + (*c.format ? ":" : "") + out);
        SCOPED_TRACE(args.back() + " " + (c.options.empty() ? "" : c.options.back()));
        ASSERT_EQ(RunProgram(MORVANE_CONVERT, args, dir.file("convert.log")), 0);
        auto doc = std::make_unique<CMorvaneDocBmp>();
        ASSERT_TRUE(doc->OnOpenDocument(out.c_str()));
        const std::vector<std::uint8_t> rows = packedRows(*doc);
        if (c.exact) {
            EXPECT_EQ(rows, expected);
        }
        // The same rows stored from the top down open as the same picture
        // (run-length data cannot be stored so).
        if (std::find(c.options.begin(), c.options.end(), "RLE") == c.options.end()) {
            writeFile(dir.file("top-down.bmp"), topDown(readFile(out)));
            auto turned = std::make_unique<CMorvaneDocBmp>();
            ASSERT_TRUE(turned->OnOpenDocument(dir.file("top-down.bmp").c_str()));
            EXPECT_EQ(packedRows(*turned), rows) << "top-down";
        }
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// ImageMagick puts a picture's profile after its rows and names it in a
// version 5 header: it is read, and saved as BMP, PNG or JPEG it goes along,
// byte for byte as ImageMagick reads it back.
TEST_F(BmpTest, AVersionFiveProfileIsReadAndKept)
{
    if (std::string(MORVANE_CONVERT).empty())
        FAIL() << "ImageMagick's convert is missing: install imagemagick";
    const std::string profile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    if (!std::filesystem::exists(profile))
        FAIL() << profile << " is missing: install icc-profiles-free";
    const std::vector<std::uint8_t> profileBytes = readFile(profile);
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "top-down" : "bottom-up");
        const std::string source = dir.file("profiled.bmp");
        ASSERT_EQ(RunProgram(MORVANE_CONVERT, {"-size", "7x5", "gradient:red-blue", "-profile", profile, source},
                             dir.file("convert.log")),
                  0);
        if (down)
            writeFile(source, topDown(readFile(source)));
        auto doc = std::make_unique<CMorvaneDocBmp>();
        ASSERT_TRUE(doc->OnOpenDocument(source.c_str()));
        EXPECT_EQ(doc->GetMetadata().iccProfile, profileBytes);
        EXPECT_NE(doc->GetDisplayColour(), nullptr);
        const std::vector<std::uint8_t> rows = packedRows(*doc);
        for (const char* ext : {"bmp", "png", "jpg"}) {
            SCOPED_TRACE(ext);
            const std::string target = dir.file(std::string("saved.") + ext);
            if (std::string(ext) == "bmp") {
                ASSERT_TRUE(doc->OnSaveDocument(target.c_str()));
                auto again = std::make_unique<CMorvaneDocBmp>();
                ASSERT_TRUE(again->OnOpenDocument(target.c_str()));
                EXPECT_EQ(packedRows(*again), rows);
            } else if (std::string(ext) == "png") {
                CMorvaneDocPng png;
                png.TakePictureFrom(*doc);
                ASSERT_TRUE(png.OnSaveDocument(target.c_str()));
                doc->TakePictureFrom(png);
            } else {
                CMorvaneDocJpg jpeg;
                jpeg.TakePictureFrom(*doc);
                ASSERT_TRUE(jpeg.SaveJpeg(target.c_str(), {90, FALSE}));
                doc->TakePictureFrom(jpeg);
            }
            const std::string extracted = dir.file("extracted.icc");
            ASSERT_EQ(RunProgram(MORVANE_CONVERT, {target, extracted}, dir.file("convert.log")), 0);
            EXPECT_EQ(readFile(extracted), profileBytes);
        }
    }
    // A picture without a profile keeps the 40-byte header.
    auto plain = std::make_unique<CMorvaneDocBmp>();
    writeFile(dir.file("plain.bmp"), bmpHeaders(1, 1, 24).u32(0x00112233).get());
    ASSERT_TRUE(plain->OnOpenDocument(dir.file("plain.bmp").c_str()));
    ASSERT_TRUE(plain->OnSaveDocument(dir.file("plain-saved.bmp").c_str()));
    const std::vector<std::uint8_t> saved = readFile(dir.file("plain-saved.bmp"));
    ASSERT_EQ(saved.size(), 58u);
    EXPECT_EQ(le32(saved, 14), 40u);
}

TEST_F(BmpTest, RefusedFiles)
{
    // clang-format off
    struct Case { const char* what; std::vector<std::uint8_t> file; const char* message; } cases[] = {
        {"not BM", Bytes().u16(0x4D41).repeat(0, 60), "Format wird nicht unterstützt"},
        {"RLE4", bmpHeaders(2, 1, 4, 2).raw(palette(16)).u32(0), "Dieses Format wird nicht unterstützt"},
        {"24 bits RLE8", bmpHeaders(1, 1, 24, 1).u32(0), "Dieses Format wird nicht unterstützt"},
        {"8 bits RLE4", bmpHeaders(1, 1, 8, 2).raw(palette(256)).u32(0), "Dieses Format wird nicht unterstützt"},
        {"bitfields, red and blue swapped", bmpHeaders(1, 1, 24, 3).u32(0xFF).u32(0xFF00).u32(0xFF0000).u32(0),
         "Dieses Format wird nicht unterstützt"},
        {"16-bit bit fields without blue", bmpHeaders(1, 1, 16, 3, 66).u32(0xF800).u32(0x07E0).u32(0).u32(0),
         "Dieses Format wird nicht unterstützt"},
        {"overlapping bit fields", bmpHeaders(1, 1, 16, 3, 66).u32(0xFC00).u32(0x07E0).u32(0x1F).u32(0),
         "Dieses Format wird nicht unterstützt"},
        {"bit fields with a gap", bmpHeaders(1, 1, 32, 3, 66).u32(0xFF0F00).u32(0xF0).u32(0xF).u32(0),
         "Dieses Format wird nicht unterstützt"},
        {"bit field outside 16 bits", bmpHeaders(1, 1, 16, 3, 66).u32(0x1F0000).u32(0x7E0).u32(0x1F).u32(0),
         "Dieses Format wird nicht unterstützt"},
        {"alpha overlapping red", bmpHeaders(1, 1, 32, 6, 70).u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0xFF800000)
         .u32(0), "Dieses Format wird nicht unterstützt"},
        {"24 bits with alpha bit fields", bmpHeaders(1, 1, 24, 6, 70).u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0)
         .u32(0), "Dieses Format wird nicht unterstützt"},
        {"top-down RLE8", bmpHeaders(1, -1, 8, 1).raw(palette(256)).u32(0), "Dieses Format wird nicht unterstützt"},
        {"zero width", bmpHeaders(0, 1, 24).u32(0), "Dieses Format wird nicht unterstützt"},
        {"negative width", bmpHeaders(-4, 1, 24).u32(0), "Dieses Format wird nicht unterstützt"},
        {"OS/2 header", bmpHeaders(1, 1, 24, 0, 54 + 24, 0, 64).repeat(0, 28), "Dieses Format wird nicht unterstützt"},
        {"core header", bmpHeaders(1, 1, 24, 0, 26, 0, 12).u32(0), "Dieses Format wird nicht unterstützt"},
    };
    // clang-format on
    for (const Case& c : cases) {
        boxes.shown.clear();
        EXPECT_FALSE(open<CMorvaneDocBmp>(c.file)) << c.what;
        EXPECT_EQ(boxes.texts(), refused(c.message)) << c.what;
    }
}

// Two pixels of each of the depths read through bit fields or a two-entry
// palette, as blue, green, red. A field of fewer than 8 bits repeats its
// bits downwards (5 bits abcde read abcdeabc, as ImageMagick reads them, so
// every field's largest value is 255), a wider one is rounded; alpha, where
// the header has a mask for it, composites over white.
TEST_F(BmpTest, OneSixteenAndThirtyTwoBitPicturesReadAsTwentyFourBits)
{
    // clang-format off
    const struct Case { const char* what; Bytes file; std::vector<std::uint8_t> pixels; } cases[] = {
        {"1 bit", bmpHeaders(2, 1, 1).raw(palette(2)).u8(0x40).repeat(0, 3), {0, 100, 200, 1, 101, 199}},
        {"1 bit, a one-entry palette", bmpHeaders(2, 1, 1, 0, 54 + 4, 1).raw(palette(1)).u8(0x40).repeat(0, 3),
         {0, 100, 200, 0, 0, 0}},
        {"16 bits, 5-5-5", bmpHeaders(2, 1, 16).u16(0x7C00 | 4).u16(0x03E0), {33, 0, 255, 0, 255, 0}},
        {"16 bits, top bit unused", bmpHeaders(1, 1, 16).u16(0x801F).u16(0), {255, 0, 0}},
        {"16 bits, 5-6-5", bmpHeaders(2, 1, 16, 3, 66).u32(0xF800).u32(0x07E0).u32(0x1F).u16(1 << 5).u16(0xF800),
         {0, 4, 0, 0, 0, 255}},
        {"16 bits, 2-3-1", bmpHeaders(2, 1, 16, 3, 66).u32(0x30).u32(0xE).u32(1).u16(0x3F).u16(0x12),
         {255, 255, 255, 0, 36, 85}},
        {"32 bits, fourth byte unused", bmpHeaders(2, 1, 32).u32(0xFF0A141E).u32(0x00C86432),
         {30, 20, 10, 50, 100, 200}},
        {"32 bits, bit fields", bmpHeaders(1, 1, 32, 3, 66).u32(0xFF).u32(0xFF00).u32(0xFF0000).u32(0x00112233),
         {0x11, 0x22, 0x33}},
        {"32 bits, 10-bit fields", bmpHeaders(1, 1, 32, 3, 66).u32(0x3FF00000).u32(0xFFC00).u32(0x3FF).u32(0x3FF | 3 << 10),
         {255, 1, 0}},
        {"32 bits, alpha mask of the v4 header", bmpHeaders(2, 1, 32, 3, 14 + 108, 0, 108).u32(0xFF0000).u32(0xFF00)
         .u32(0xFF).u32(0xFF000000).repeat(0, 108 - 56).u32(0x400A141E).u32(0xFF0A141E),
         {199, 196, 194, 30, 20, 10}},
        {"32 bits, alpha bit fields", bmpHeaders(1, 1, 32, 6, 70).u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0xFF000000)
         .u32(0x000A141E), {255, 255, 255}},
        {"16 bits, 1-bit alpha mask", bmpHeaders(2, 1, 16, 3, 14 + 56, 0, 56).u32(0x7C00).u32(0x3E0).u32(0x1F)
         .u32(0x8000).u16(0x001F).u16(0x801F), {255, 255, 255, 255, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = open<CMorvaneDocBmp>(c.file);
        ASSERT_TRUE(doc);
        EXPECT_EQ(packedRows(*doc), c.pixels);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(BmpTest, TruncatedFilesFailWithTheEndOfFileReport)
{
    const std::string path = dir.file("in.dat");
    const std::vector<std::vector<std::uint8_t>> files = {
        bmpHeaders(3, 2, 24).repeat(0, 23),              // last fill byte missing
        bmpHeaders(3, 2, 8).raw(palette(100)),           // palette cut short
        bmpHeaders(2, 2, 8, 1).raw(palette(256)).u8(2),  // run without its value
        Bytes().u16(0x4D42).u32(0)};                     // file header cut short
    for (const auto& file : files) {
        boxes.shown.clear();
        EXPECT_FALSE(open<CMorvaneDocBmp>(file));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Unerwartetes Dateiende in " + path + "."});
    }
}

TEST_F(BmpTest, PicturesTooLargeToHoldFailAsOutOfMemory)
{
    boxes.shown.clear();
    EXPECT_FALSE(open<CMorvaneDocBmp>(bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 24).u32(0)));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Nicht genügend Arbeitsspeicher."});
}

// A 32-bit picture with an alpha mask keeps its alpha beside the colour as
// stored, and an unchanged save writes both back: 32 bits with an alpha
// mask in a version 5 header, read so by ImageMagick.
TEST_F(BmpTest, AlphaIsKeptAndWrittenBackWithItsMask)
{
    const std::vector<std::uint32_t> pixels = {0x00102030, 0x80405060, 0xFF708090, 0x40A0B0C0, 0xFFD0E0F0, 0x01020304};
    Bytes file = bmpHeaders(3, 2, 32, 6, 70);
    file.u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0xFF000000);
    for (std::uint32_t p : pixels)
        file.u32(p);
    const auto doc = open<CMorvaneDocBmp>(file);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->GetPlaneLayout().alpha);
    std::vector<std::uint8_t> colour(18), alpha;
    CMorvaneDoc::PackRows(3, 2, doc->GetWorkImage()->Bits(), colour.data());
    std::vector<std::uint8_t> expectedColour;
    for (std::uint32_t p : pixels) {
        expectedColour.insert(expectedColour.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16)});
        alpha.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    EXPECT_EQ(colour, expectedColour) << "the colour as stored, not composited";
    EXPECT_EQ(planeRows(*doc), alpha);

    const std::string out = dir.file("out.bmp");
    ASSERT_TRUE(doc->OnSaveDocument(out.c_str()));
    EXPECT_TRUE(boxes.shown.empty()) << "nothing is lost, so nothing is asked";
    const std::vector<std::uint8_t> saved = readFile(out);
    ASSERT_EQ(saved.size(), 14u + 124u + 4 * pixels.size());
    EXPECT_EQ(saved[14], 124) << "a version 5 header";
    EXPECT_EQ(saved[28], 32);
    EXPECT_EQ(saved[30], 3) << "bit fields";
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 66, saved.begin() + 70),
              (std::vector<std::uint8_t>{0, 0, 0, 0xFF}))
        << "the alpha mask";
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 138, saved.end()),
              std::vector<std::uint8_t>(file.get().begin() + 70, file.get().end()));

    // ImageMagick reads the same samples, alpha included (top row first).
    if (std::string(MORVANE_CONVERT).empty())
        FAIL() << "ImageMagick's convert is missing: install imagemagick";
    ASSERT_EQ(RunProgram(MORVANE_CONVERT, {out, "-depth", "8", "rgba:" + dir.file("out.rgba")}, dir.file("log")), 0);
    std::vector<std::uint8_t> rgba;
    for (int row : {1, 0})
        for (int x = 0; x < 3; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(row * 3 + x)];
            rgba.insert(rgba.end(),
                        {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p >> 24)});
        }
    EXPECT_EQ(readFile(dir.file("out.rgba")), rgba);
}

}  // namespace
