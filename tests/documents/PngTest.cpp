#include "DocFixture.h"
#include "PictureOf.h"
#include "PngImage.h"
#include "ReferencePictures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>

namespace {

// A PNG document whose picture a test puts in place.
class TestPngDoc : public CMorvaneDocPng {
public:
    void SetPicture(int width, int height, const std::vector<std::uint8_t>& packed, int xPelsPerMeter,
                    int yPelsPerMeter)
    {
        m_pWorkImage = std::make_unique<WorkImage>(width, height, packed.data());
        m_size = CSize(width, height);
        m_nXPelsPerMeter = xPelsPerMeter;
        m_nYPelsPerMeter = yPelsPerMeter;
    }
    int XPelsPerMeter() const { return m_nXPelsPerMeter; }
    int YPelsPerMeter() const { return m_nYPelsPerMeter; }
};

// A 16-bit RGBA picture (PAM) in which every sample of every pixel differs,
// alpha included, from fully transparent to opaque, so that a colour type's
// reduction, its depth's rounding and the compositing all show. With
// colours, the pixels are opaque and take that many colours in turn, for a
// palette of exactly that size.
std::vector<std::uint8_t> patternPam(int width, int height, unsigned colours = 0)
{
    const std::string header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                               "\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned i = static_cast<unsigned>(y * width + x);
            unsigned samples[4] = {(i * 7919u + 1000u) % 65536u, (x * 4099u + y * 257u) % 65536u,
                                   65535u - (i * 3109u) % 65536u,
                                   i % 5 == 0   ? 65535u
                                   : i % 5 == 1 ? 0u
                                                : (i * 12007u) % 65536u};
            if (colours > 0) {
                i = static_cast<unsigned>(x * 5 + y * 3) % colours;
                samples[0] = (i * 40503u + 7u) % 65536u / 257u * 257u;
                samples[1] = (i * 9973u) % 65536u / 257u * 257u;
                samples[2] = (65535u - (i * 30011u) % 65536u) / 257u * 257u;
                samples[3] = 65535u;
            }
            for (unsigned s : samples) {
                bytes.push_back(static_cast<std::uint8_t>(s >> 8));
                bytes.push_back(static_cast<std::uint8_t>(s));
            }
        }
    return bytes;
}

int runConvert(const std::vector<std::string>& args, const TempDir& dir)
{
    return RunProgram(MORVANE_CONVERT, args, dir.file("convert.log"));
}

// ImageMagick's decoding of the stored samples (the colorspace tag set aside,
// so that no gamma is applied), composited over white, in 16 bits.
std::optional<RgbPicture> referenceOf(const std::string& png, const TempDir& dir)
{
    const std::string out = dir.file("reference.ppm");
    if (runConvert({png, "-set", "colorspace", "sRGB", "-background", "white", "-alpha", "remove", "-alpha", "off",
                    "-depth", "16", "ppm:" + out},
                   dir) != 0)
        return std::nullopt;
    return ParsePnm(readFile(out));
}

// Every sample of the file as ImageMagick reads it: 16-bit RGBA.
std::vector<std::uint8_t> samplesOf(const std::string& png, const TempDir& dir)
{
    const std::string out = dir.file("samples.pam");
    if (runConvert({png, "-set", "colorspace", "sRGB", "-alpha", "on", "-depth", "16", "pam:" + out}, dir) != 0)
        return {};
    return readFile(out);
}

struct PngChunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

std::vector<PngChunk> chunksOf(const std::vector<std::uint8_t>& file)
{
    std::vector<PngChunk> chunks;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = be32(&file[at]);
        if (at + 12 + length > file.size())
            break;
        chunks.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8),
                          {file.begin() + at + 8, file.begin() + at + 8 + length}});
        at += 12 + length;
    }
    return chunks;
}

struct PngTest : DocFixture {
    void SetUp() override
    {
        if (std::string(MORVANE_CONVERT).empty())
            FAIL() << "ImageMagick's convert is missing: install imagemagick";
    }

    // Writes the picture as a PNG through the document and returns the file.
    std::string save(int width, int height, const std::vector<std::uint8_t>& packed, int xPels, int yPels,
                     const std::string& name = "out.png")
    {
        TestPngDoc doc;
        doc.SetPicture(width, height, packed, xPels, yPels);
        const std::string path = dir.file(name);
        EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
        return path;
    }
};

struct PngKind {
    int colourType;
    int depth;
};

TEST_F(PngTest, EveryColourTypeAndDepthEqualsImageMagicksDecodingOverWhite)
{
    const std::vector<PngKind> kinds{{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                     {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    const std::vector<std::pair<int, int>> sizes{{1, 1}, {3, 2}, {17, 9}};
    for (const auto& [width, height] : sizes) {
        writeFile(dir.file("pattern.pam"), patternPam(width, height));
        for (const PngKind kind : kinds)
            for (const bool interlaced : {false, true}) {
                const std::string name = std::to_string(width) + "x" + std::to_string(height) + "-type" +
                                         std::to_string(kind.colourType) + "-" + std::to_string(kind.depth) +
                                         (interlaced ? "-interlaced" : "") + ".png";
                SCOPED_TRACE(name);
                const std::string png = dir.file(name);
                // ImageMagick writes a type only for pictures that fit it:
                // grey ones in the depth's levels, palettes of at most as
                // many colours as the depth holds (with no background colour
                // of their own taking a place).
                std::vector<std::string> args{dir.file("pattern.pam")};
                if (kind.colourType == 3) {
                    writeFile(dir.file("palette.pam"), patternPam(width, height, 1u << kind.depth));
                    args = {dir.file("palette.pam"), "-define", "png:exclude-chunks=bKGD"};
                }
                if (kind.colourType == 0 || kind.colourType == 2)
                    args.insert(args.end(), {"-alpha", "off"});
                if (kind.colourType == 0 || kind.colourType == 4)
                    args.insert(args.end(), {"-colorspace", "Gray", "-depth", std::to_string(kind.depth)});
                args.insert(args.end(), {"-define", "png:color-type=" + std::to_string(kind.colourType), "-define",
                                         "png:bit-depth=" + std::to_string(kind.depth), "-interlace",
                                         interlaced ? "PNG" : "none", png});
                ASSERT_EQ(runConvert(args, dir), 0);
                // The file is of the kind asked for.
                const std::vector<std::uint8_t> file = readFile(png);
                ASSERT_GE(file.size(), 29u);
                ASSERT_EQ(file[24], kind.depth);
                ASSERT_EQ(file[25], kind.colourType);
                ASSERT_EQ(file[28], interlaced ? 1 : 0);

                const std::optional<RgbPicture> expected = referenceOf(png, dir);
                ASSERT_TRUE(expected);
                auto doc = std::make_unique<CMorvaneDocPng>();
                ASSERT_TRUE(doc->OnOpenDocument(png.c_str())) << ::testing::PrintToString(boxes.texts());
                EXPECT_TRUE(boxes.shown.empty());
                const RgbPicture actual = PictureOf(*doc->GetWorkImage(), doc->GetPlaneLayout());
                EXPECT_TRUE(actual == *expected) << DescribeDifference(*expected, actual);
                // What the picture could not keep: the pattern's one pixel
                // is opaque, and so is every palette colour.
                const bool translucent = (kind.colourType & 4) != 0 && width * height > 1;
                EXPECT_EQ(doc->GetFileChannels(), (FileChannels{translucent, kind.depth == 16 ? 16 : 8}));
                // Saved unchanged, it is a file of its own kind again, with
                // every sample as it was, alpha and low bytes included.
                const std::string again = dir.file("again.png");
                ASSERT_TRUE(doc->OnSaveDocument(again.c_str()));
                EXPECT_TRUE(boxes.shown.empty()) << "nothing is lost, so nothing is asked";
                const std::vector<std::uint8_t> saved = readFile(again);
                ASSERT_GE(saved.size(), 29u);
                EXPECT_EQ(saved[24], kind.depth);
                EXPECT_EQ(saved[25], kind.colourType);
                const std::vector<std::uint8_t> before = samplesOf(png, dir);
                ASSERT_FALSE(before.empty());
                EXPECT_TRUE(samplesOf(again, dir) == before);
            }
    }
}

TEST_F(PngTest, SavedAsEightBitRgbAndReadBackToTheByte)
{
    const int width = 13, height = 7;
    std::vector<std::uint8_t> packed(3 * width * height);
    for (std::size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<std::uint8_t>(i * 37 + i / 3);
    const std::string path = save(width, height, packed, 3780, 2835);

    const std::vector<std::uint8_t> file = readFile(path);
    const std::vector<PngChunk> chunks = chunksOf(file);
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(be32(&chunks.front().data[0]), unsigned(width));
    EXPECT_EQ(be32(&chunks.front().data[4]), unsigned(height));
    EXPECT_EQ(chunks.front().data[8], 8) << "8 bits";
    EXPECT_EQ(chunks.front().data[9], 2) << "RGB";
    EXPECT_EQ(chunks.front().data[12], 0) << "not interlaced";
    const auto phys = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "pHYs"; });
    ASSERT_NE(phys, chunks.end());
    EXPECT_EQ(be32(&phys->data[0]), 3780u);
    EXPECT_EQ(be32(&phys->data[4]), 2835u);
    EXPECT_EQ(phys->data[8], 1) << "per metre";

    auto doc = std::make_unique<TestPngDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
    EXPECT_EQ(packedRows(*doc), packed);
    EXPECT_EQ(doc->XPelsPerMeter(), 3780);
    EXPECT_EQ(doc->YPelsPerMeter(), 2835);

    // ImageMagick sees the same picture, top row first.
    const std::optional<RgbPicture> other = referenceOf(path, dir);
    ASSERT_TRUE(other);
    EXPECT_TRUE(*other == PictureOf(*doc->GetWorkImage(), doc->GetPlaneLayout()))
        << DescribeDifference(*other, PictureOf(*doc->GetWorkImage(), doc->GetPlaneLayout()));
}

TEST_F(PngTest, APictureWithoutResolutionIsWrittenWithoutOne)
{
    const std::vector<std::uint8_t> packed{1, 2, 3};
    const std::vector<PngChunk> chunks = chunksOf(readFile(save(1, 1, packed, 0, 0)));
    EXPECT_TRUE(std::none_of(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "pHYs"; }));
    auto doc = std::make_unique<TestPngDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(dir.file("out.png").c_str()));
    EXPECT_EQ(packedRows(*doc), packed);
    EXPECT_EQ(doc->XPelsPerMeter(), 0);
    EXPECT_EQ(doc->YPelsPerMeter(), 0);
}

TEST_F(PngTest, BrokenAndTruncatedFilesAreRefusedWithTheReadMessage)
{
    std::vector<std::uint8_t> packed(3 * 40 * 30);
    for (std::size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<std::uint8_t>(i * 7);
    const std::vector<std::uint8_t> good = readFile(save(40, 30, packed, 0, 0, "good.png"));

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> broken;
    // good.size() - 13 is inside the last checksum of the picture data.
    for (std::size_t length :
         {std::size_t(4), std::size_t(8), std::size_t(20), std::size_t(33), good.size() / 2, good.size() - 13})
        broken.emplace_back("cut at " + std::to_string(length),
                            std::vector<std::uint8_t>(good.begin(), good.begin() + length));
    std::vector<std::uint8_t> badCrc = good;
    badCrc[29] ^= 0xFF;  // the header's checksum
    broken.emplace_back("header checksum", badCrc);
    std::vector<std::uint8_t> badData = good;
    for (std::size_t i = 60; i < 90; ++i)
        badData[i] = 0x55;  // inside the compressed rows
    broken.emplace_back("compressed rows", badData);
    broken.emplace_back("no PNG at all", std::vector<std::uint8_t>{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3});

    for (const auto& [what, bytes] : broken) {
        SCOPED_TRACE(what);
        boxes.shown.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(open<CMorvaneDocPng>(bytes, "broken.png"), nullptr);
        EXPECT_EQ(boxes.texts(), refused("Beim Lesen der Datei ist ein Fehler aufgetreten"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the library's own words are not the user's";
    }

    // What follows the picture data is not read: a file cut in its end
    // chunk holds the whole picture.
    boxes.shown.clear();
    const auto cut = open<CMorvaneDocPng>({good.begin(), good.end() - 1}, "cut.png");
    ASSERT_TRUE(cut);
    EXPECT_EQ(packedRows(*cut), packed);
    EXPECT_TRUE(boxes.shown.empty());
}

// A PNG of only a header and one empty data chunk: what a reader sees before
// it has to reserve anything.
std::vector<std::uint8_t> headerOnlyPng(std::uint32_t width, std::uint32_t height, int colourType)
{
    const auto crc = [](const std::vector<std::uint8_t>& bytes, std::size_t from) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = from; i < bytes.size(); ++i) {
            c ^= bytes[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto be32 = [&png](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        be32(static_cast<std::uint32_t>(data.size()));
        const std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        be32(crc(png, start));
    };
    std::vector<std::uint8_t> header;
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<std::uint8_t>(v >> shift));
    header.insert(header.end(), {8, static_cast<std::uint8_t>(colourType), 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", {});
    chunk("IEND", {});
    return png;
}

TEST_F(PngTest, PicturesTooLargeToHoldFailAsOutOfMemoryBeforeAnyRowIsRead)
{
    // 20 MB to give: a 2000 x 2000 picture (12 MB, and twice that for the
    // work image) does not fit, though reserving it alone would succeed.
    TempDir dir;
    std::ofstream(dir.file("meminfo")) << "MemAvailable:   20000 kB\nSwapFree:  0 kB\n";
    struct FakeMeminfo {
        explicit FakeMeminfo(const std::string& path) { AfxSetMeminfoPathForTesting(path.c_str()); }
        ~FakeMeminfo() { AfxSetMeminfoPathForTesting(nullptr); }
    };
    std::optional<FakeMeminfo> fake(std::in_place, dir.file("meminfo"));
    for (int colourType : {2, 6}) {
        SCOPED_TRACE(colourType);
        boxes.shown.clear();
        EXPECT_EQ(open<CMorvaneDocPng>(headerOnlyPng(2000, 2000, colourType), "gross.png"), nullptr);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Nicht genügend Arbeitsspeicher."});
    }
    // A size that fits is only short of its rows.
    boxes.shown.clear();
    EXPECT_EQ(open<CMorvaneDocPng>(headerOnlyPng(30, 20, 6), "klein.png"), nullptr);
    EXPECT_EQ(boxes.texts(), refused("Beim Lesen der Datei ist ein Fehler aufgetreten"));
    fake.reset();

    // Without any limit of the test, the library's own largest size.
    boxes.shown.clear();
    EXPECT_EQ(open<CMorvaneDocPng>(headerOnlyPng(1000000, 1000000, 6), "riesig.png"), nullptr);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Nicht genügend Arbeitsspeicher."});
}

}  // namespace

namespace {

// The exception a PNG read or write on the file at path throws, or null.
ImageException* failureOf(const std::string& path, bool storing, PngImage& image)
{
    CFile file(path.c_str(), storing ? CFile::modeCreate | CFile::modeWrite : CFile::modeRead);
    CArchive ar(&file, storing ? CArchive::store : CArchive::load);
    try {
        if (storing)
            image.Write(ar, 0, nullptr);
        else
            image.Load(ar);
    } catch (ImageException* e) {
        return e;
    }
    return nullptr;
}

TEST_F(PngTest, FailuresAreThePngReadersOwnWithTheReadAndWriteMessages)
{
    writeFile(dir.file("broken.png"), headerOnlyPng(30, 20, 2));
    PngImage empty;
    ImageException* read = failureOf(dir.file("broken.png"), false, empty);
    ASSERT_NE(read, nullptr);
    // A picture without a row is one the library refuses to write.
    PngImage none(0, 0);
    ImageException* written = failureOf(dir.file("none.png"), true, none);
    ASSERT_NE(written, nullptr);
    for (ImageException* e : {read, written}) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(PngException))) << e->GetRuntimeClass()->m_lpszClassName;
        e->ReportError(0, 0);
        e->Delete();
    }
    PngException(4).ReportError(0, 0);
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{"Beim Lesen der Datei ist ein Fehler aufgetreten",
                                        "Beim Schreiben der Datei ist ein Fehler aufgetreten", "Unbekannter Fehler"}));
}

}  // namespace
