// RLE8 bitmaps as ImageMagick writes them: every row padded to four indices
// and closed by an end-of-line, the padding often a run of its own. They
// must open as the picture ImageMagick encoded, which is also how it decodes
// them itself from 3 pixels wide up (its reader, 6.9.11, lets the padding of
// 1- and 2-pixel rows spill into later rows).
#include "MorvaneDoc.h"
#include "ReferencePictures.h"
#include "TempDir.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// A picture of width × 7 with a plasma (many short runs of varied length)
// or a flat colour with single dots (long runs, separate padding runs).
struct RleCase {
    int width;
    const char* source;
};

void PrintTo(const RleCase& c, std::ostream* out)
{
    *out << c.width << " wide, " << c.source;
}

class ImageMagickRle : public ::testing::TestWithParam<RleCase> {};

std::string caseName(const ::testing::TestParamInfo<RleCase>& info)
{
    return "w" + std::to_string(info.param.width) + (std::string(info.param.source) == "plasma" ? "_plasma" : "_flat");
}

TEST_P(ImageMagickRle, OpensAsImageMagickDecodesIt)
{
    const std::string convert = MORVANE_CONVERT;
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const RleCase c = GetParam();
    TempDir dir;
    const std::string bmp = dir.file("in.bmp");
    const std::string ppm = dir.file("reference.ppm");
    const std::string size = std::to_string(c.width) + "x7";
    std::vector<std::string> make = {"-size", size};
    if (std::string(c.source) == "plasma")
        make.insert(make.end(), {"-seed", "11", "plasma:fractal", "-colors", "9"});
    else
        make.insert(make.end(), {"xc:red", "-fill", "blue", "-draw", "point " + std::to_string(c.width - 1) + ",2",
                                 "-draw", "point 0,4", "-type", "palette"});
    make.insert(make.end(), {"-depth", "8", "-write", "ppm:" + ppm, "-compress", "RLE", "BMP3:" + bmp});
    ASSERT_EQ(RunProgram(convert, make, dir.file("log")), 0);
    const std::vector<std::uint8_t> file = readFile(bmp);
    ASSERT_GE(file.size(), 54u);
    ASSERT_EQ(file[28], 8) << "an 8-bit palette picture";
    ASSERT_EQ(file[30], 1) << "RLE8";
    const std::optional<RgbPicture> expected = ParsePnm(readFile(ppm));
    ASSERT_TRUE(expected);
    if (c.width >= 3) {
        const std::string decoded = dir.file("decoded.ppm");
        ASSERT_EQ(RunProgram(convert, {bmp, "-depth", "8", decoded}, dir.file("log")), 0);
        ASSERT_TRUE(ParsePnm(readFile(decoded)) == expected) << "ImageMagick reads back what it wrote";
    }

    ScriptedMessageBoxes boxes;
    CMorvaneDocBmp doc;
    ASSERT_TRUE(doc.OnOpenDocument(bmp.c_str())) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
    const WorkImage* image = doc.GetWorkImage();
    ASSERT_TRUE(image);
    RgbPicture actual;
    actual.width = image->width;
    actual.height = image->height;
    for (int row = image->height - 1; row >= 0; --row) {
        const std::uint8_t* p = image->Bits() + row * image->stride;
        for (int x = 0; x < image->width; ++x, p += 3)
            actual.rgb.insert(actual.rgb.end(), {p[2], p[1], p[0]});
    }
    EXPECT_TRUE(actual == *expected) << DescribeDifference(*expected, actual);
}

std::vector<RleCase> allCases()
{
    std::vector<RleCase> cases;
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 37, 64})
        for (const char* source : {"plasma", "flat"})
            cases.push_back({width, source});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Widths, ImageMagickRle, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
