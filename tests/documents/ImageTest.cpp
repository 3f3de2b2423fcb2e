#include "BmpImage.h"
#include "ImageException.h"
#include "JpgImage.h"
#include "MorvaneDoc.h"
#include "PictureFiles.h"
#include "PngImage.h"
#include "TgaImage.h"
#include "WorkImage.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// An image whose pixels and palette a test sets directly.
class RawImage : public Image {
public:
    using Image::Image;
    void Write(CArchive&, int, const JpegSaveOptions*) override {}
    void Read(CArchive&) override {}
    std::uint8_t* Palette() { return palette.get(); }
};

TEST(WorkImageTest, StrideAndFillBytes)
{
    struct Case {
        int width;
        std::int64_t stride;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {7, 24}};
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> packed(static_cast<std::size_t>(3 * c.width * 2), 0xEE);
        WorkImage image(c.width, 2, packed.data());
        EXPECT_EQ(image.stride, c.stride) << c.width;
        const std::vector<std::uint8_t> source = image.SourceCopy();
        for (int row = 0; row < 2; ++row)
            for (std::int64_t i = 0; i < c.stride; ++i) {
                const std::uint8_t expected = i < 3 * c.width ? 0xEE : 0;
                EXPECT_EQ(image.Bits()[row * c.stride + i], expected);
                EXPECT_EQ(source[row * c.stride + i], expected);
            }
    }
}

// A picture that may not be changed hands out nothing to write through: its
// pixels change only through ChangeBits, which keeps the source copy in step.
static_assert(std::is_same_v<decltype(std::declval<const CMorvaneDoc&>().GetWorkImage()), const WorkImage*>);
static_assert(std::is_same_v<decltype(std::declval<CMorvaneDoc&>().GetWorkImage()), WorkImage*>);
static_assert(!std::is_invocable_v<decltype(&WorkImage::GetDib), const WorkImage&, BITMAPINFOHEADER*, std::uint8_t**>);
static_assert(
    std::is_invocable_v<decltype(&WorkImage::GetDib), const WorkImage&, BITMAPINFOHEADER*, const std::uint8_t**>);

TEST(WorkImageTest, HeaderAndRowsInFileOrder)
{
    const std::uint8_t packed[] = {1, 2, 3, 4, 5, 6};  // two rows of one pixel
    WorkImage image(1, 2, packed);
    BITMAPINFOHEADER h;
    const std::uint8_t* bits = nullptr;
    image.GetDib(&h, &bits);
    EXPECT_EQ(bits, image.Bits());
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 1);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 8u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(bits, bits + 8), (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
    EXPECT_EQ(image.vertices, nullptr);

    std::vector<std::uint8_t> repacked(6);
    CMorvaneDoc::PackRows(1, 2, bits, repacked.data());
    EXPECT_EQ(repacked, std::vector<std::uint8_t>(packed, packed + 6));
}

TEST(ImageTest, CreateSetsDepthRowBytesAndPalette)
{
    struct Case {
        int depth;
        std::uint32_t width;
        std::int64_t rowBytes;
        int paletteSize;
    } cases[] = {{1, 9, 2, 2}, {1, 8, 1, 2}, {4, 3, 2, 16}, {4, 4, 2, 16}, {8, 5, 5, 256}, {24, 5, 15, 0}};
    for (const Case& c : cases) {
        RawImage image(c.width, 3, c.depth);
        EXPECT_EQ(image.GetBitsPerPixel(), c.depth);
        EXPECT_EQ(image.GetRowBytes(), c.rowBytes) << c.depth << " bits, width " << c.width;
        EXPECT_EQ(image.GetPaletteSize(), c.paletteSize);
        EXPECT_EQ(image.GetBitsSize(), static_cast<std::uint64_t>(c.rowBytes) * 3);
        for (std::uint64_t i = 0; i < image.GetBitsSize(); ++i)
            ASSERT_EQ(image.GetBits()[i], 0);
        int x, y;
        image.GetResolution(&x, &y);
        EXPECT_EQ(x, 11811);
        EXPECT_EQ(y, 11811);
    }
    RawImage mono(1, 1, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(mono.Palette(), mono.Palette() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
    EXPECT_EQ(RawImage(1, 1, 24).GetPalette(), nullptr);
}

TEST(ImageTest, UnsupportedDepthIsRefused)
{
    for (int depth : {0, 2, 16, 32}) {
        try {
            RawImage image(1, 1, depth);
            FAIL() << depth;
        } catch (ImageException* e) {
            EXPECT_EQ(e->cause, ImageException::unsupportedVariant);
            e->Delete();
        }
    }
}

TEST(ImageTest, ConvertFourBitOddWidthThroughPalette)
{
    RawImage image(3, 1, 4);
    image.GetBits()[0] = 0x12;
    image.GetBits()[1] = 0x30;
    for (int i = 0; i < 16; ++i) {
        image.Palette()[4 * i] = static_cast<std::uint8_t>(i);
        image.Palette()[4 * i + 1] = static_cast<std::uint8_t>(16 + i);
        image.Palette()[4 * i + 2] = static_cast<std::uint8_t>(32 + i);
        image.Palette()[4 * i + 3] = 0xFF;
    }
    image.ConvertTo24();
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    EXPECT_EQ(image.GetRowBytes(), 9);
    EXPECT_EQ(image.GetPalette(), nullptr);
    EXPECT_EQ(image.GetPaletteSize(), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(image.GetBits(), image.GetBits() + 9),
              (std::vector<std::uint8_t>{1, 17, 33, 2, 18, 34, 3, 19, 35}));
}

TEST(ImageTest, ConvertFourBitOddWidthSkipsTheHalfByteAtEachRowEnd)
{
    RawImage image(1, 2, 4);
    image.GetBits()[0] = 0x1F;  // low nibble is not a pixel
    image.GetBits()[1] = 0x20;
    image.Palette()[4] = 10;
    image.Palette()[8] = 20;
    image.ConvertTo24();
    EXPECT_EQ(std::vector<std::uint8_t>(image.GetBits(), image.GetBits() + 6),
              (std::vector<std::uint8_t>{10, 0, 0, 20, 0, 0}));
}

TEST(ImageTest, ConvertEightBitIgnoresTheReservedByte)
{
    RawImage image(2, 2, 8);
    const std::uint8_t indices[] = {0, 255, 7, 7};
    std::memcpy(image.GetBits(), indices, 4);
    const std::uint8_t entries[][4] = {{1, 2, 3, 99}, {4, 5, 6, 99}, {7, 8, 9, 99}};
    std::memcpy(image.Palette(), entries[0], 4);
    std::memcpy(image.Palette() + 4 * 255, entries[1], 4);
    std::memcpy(image.Palette() + 4 * 7, entries[2], 4);
    image.ConvertTo24();
    EXPECT_EQ(std::vector<std::uint8_t>(image.GetBits(), image.GetBits() + 12),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9}));
}

TEST(ImageTest, OneBitCannotBeConvertedAndStaysAsItWas)
{
    RawImage image(8, 1, 1);
    image.GetBits()[0] = 0xA5;
    try {
        image.ConvertTo24();
        FAIL();
    } catch (ImageException* e) {
        EXPECT_EQ(e->cause, ImageException::notConvertible);
        e->Delete();
    }
    EXPECT_EQ(image.GetBitsPerPixel(), 1);
    EXPECT_EQ(image.GetBits()[0], 0xA5);
}

TEST(ImageExceptionTest, MessagesByCause)
{
    ScriptedMessageBoxes boxes;
    for (int cause : {1, 2, 3, 0, 4, -1}) {
        ImageException e(cause);
        char buffer[4] = "x";
        EXPECT_FALSE(e.GetErrorMessage(buffer, sizeof buffer));
        EXPECT_EQ(buffer[0], 'x') << "writes nothing";
        e.ReportError(0, 0);
    }
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{"Dieses Format wird nicht unterstützt", "Format wird nicht unterstützt",
                                        "Bild konnte nicht konvertiert werden", "Unbekannter Fehler",
                                        "Unbekannter Fehler", "Unbekannter Fehler"}));
    for (const MessageBoxRequest& r : boxes.shown)
        EXPECT_EQ(r.style, MB_OK);
    EXPECT_STREQ(ImageException(1).GetRuntimeClass()->m_lpszClassName, "ImageException");
}

// Saving hands each writer the work image's rows where they lie, fill and
// all; every format must write the very file it writes from packed rows.
TEST(ImageTest, WritersGivenTheWorkImagesRowsWriteWhatPackedRowsWrite)
{
    TempDir dir;
    struct Format {
        const char* name;
        std::function<std::unique_ptr<Image>()> make;
    } formats[] = {
        {"a.tga", [] { return std::make_unique<TgaImage>(); }},
        {"a.bmp", [] { return std::make_unique<BmpImage>(); }},
        {"a.jpg", [] { return std::make_unique<JpgImage>(); }},
        {"a.png", [] { return std::make_unique<PngImage>(); }},
    };
    auto write = [](Image& image, const std::string& path) {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        image.Write(ar, 0, nullptr);
        ar.Close();
        file.Close();
    };
    for (const int width : {4, 5, 6, 7, 37}) {  // 0, 1, 2, 3 and 1 fill bytes a row
        const int height = 23;
        WorkImage picture(width, height, patternRows(width, height).data());
        picture.MovePointA(width / 2, 8, width / 2 + 2, 14);
        std::vector<std::uint8_t> rows(3 * static_cast<std::size_t>(width) * height);
        CMorvaneDoc::PackRows(width, height, picture.Bits(), rows.data());
        for (const Format& f : formats) {
            const std::unique_ptr<Image> packed = f.make();
            packed->Create24(width, height);
            std::memcpy(packed->GetBits(), rows.data(), rows.size());
            write(*packed, dir.file(std::string("packed-") + f.name));
            const std::unique_ptr<Image> borrowed = f.make();
            borrowed->BorrowRows(width, height, picture.Bits(), picture.stride);
            write(*borrowed, dir.file(std::string("borrowed-") + f.name));
            EXPECT_EQ(readFile(dir.file(std::string("borrowed-") + f.name)),
                      readFile(dir.file(std::string("packed-") + f.name)))
                << f.name << ", " << width << " pixels wide";
        }
    }
}

}  // namespace
