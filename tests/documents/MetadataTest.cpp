// What a photo carries beside its pixels: the EXIF Orientation applied when
// it is read, and its metadata kept on saving and moved between formats,
// checked against ImageMagick's -auto-orient and exiftool's reading of the
// files they made.
#include "DocFixture.h"
#include "EditorText.h"
#include "JpgImage.h"
#include "PictureMetadata.h"
#include "PictureOf.h"
#include "ReferencePictures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <zlib.h>

namespace {

// ImageMagick's names of the eight orientations, for PNG files, whose eXIf
// it does not read itself.
const char* const kOrientNames[9] = {"",        "TopLeft",  "TopRight",    "BottomRight", "BottomLeft",
                                     "LeftTop", "RightTop", "RightBottom", "LeftBottom"};

struct MetadataTest : DocFixture {
    void SetUp() override
    {
        if (std::string(MORVANE_CONVERT).empty() || std::string(MORVANE_EXIFTOOL).empty())
            FAIL() << "convert and exiftool are missing: install imagemagick and libimage-exiftool-perl";
    }

    int run(const std::string& program, const std::vector<std::string>& args)
    {
        std::filesystem::remove(dir.file("tool.log"));
        return RunProgram(program, args, dir.file("tool.log"));
    }

    // A 23 x 14 picture no turn or mirror maps onto itself, as a JPEG (no
    // chroma subsampling, so that decoders agree) or an 8-bit PNG.
    std::string makePicture(const std::string& name)
    {
        const std::string path = dir.file(name);
        EXPECT_EQ(run(MORVANE_CONVERT,
                      {"-size", "23x14", "gradient:red-blue", "-fill", "yellow", "-draw", "rectangle 1,1 6,4", "-depth",
                       "8", "-quality", "100", "-sampling-factor", "1x1", path}),
                  0);
        return path;
    }

    // exiftool's reading of the file: one "[group] name: value" a line.
    std::vector<std::string> tags(const std::string& path)
    {
        EXPECT_EQ(run(MORVANE_EXIFTOOL, {"-a", "-G1", "-s", "-q", "-q", path}), 0);
        std::istringstream in(std::string(readFileText(dir.file("tool.log"))));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static std::string readFileText(const std::string& path)
    {
        const std::vector<std::uint8_t> bytes = readFile(path);
        return {bytes.begin(), bytes.end()};
    }

    // The document of the extension's type on the file, or null.
    static std::unique_ptr<CMorvaneDoc> openFile(const std::string& ext, const std::string& path)
    {
        std::unique_ptr<CMorvaneDoc> doc;
        if (ext == "jpg")
            doc = std::make_unique<CMorvaneDocJpg>();
        else
            doc = std::make_unique<CMorvaneDocPng>();
        if (!doc->OnOpenDocument(path.c_str()))
            return nullptr;
        return doc;
    }
};

// The groups whose tags a save must keep as they were, of those a target
// format can hold; the file's own structure (sizes, sampling, chunks of the
// picture) is the writer's.
bool kept(const std::string& line, bool sameFormat)
{
    static const char* const kMoving[] = {"[IFD0]", "[ExifIFD]", "[XMP-", "[ICC"};
    static const char* const kOwn[] = {"[IPTC]", "[File]      Comment", "[PNG]           Comment",
                                       "[PNG]           Gamma", "[PNG]           WhitePoint"};
    const auto starts = [&](const char* prefix) { return line.rfind(prefix, 0) == 0; };
    if (line.find("Orientation") != std::string::npos || line.find("ExifImage") != std::string::npos ||
        starts("[XMP-x]"))
        return false;
    return std::any_of(std::begin(kMoving), std::end(kMoving), starts) ||
           (sameFormat && std::any_of(std::begin(kOwn), std::end(kOwn), starts));
}

std::set<std::string> keptTags(const std::vector<std::string>& lines, bool sameFormat)
{
    std::set<std::string> out;
    for (const std::string& line : lines)
        if (kept(line, sameFormat))
            out.insert(line);
    return out;
}

TEST_F(MetadataTest, EveryOrientationGivesThePixelsOfAutoOrient)
{
    for (const std::string ext : {"jpg", "png"}) {
        const std::string base = makePicture("base." + ext);
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(ext + " orientation " + std::to_string(orientation));
            const std::string path = dir.file("o" + std::to_string(orientation) + "." + ext);
            std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
            ASSERT_EQ(run(MORVANE_EXIFTOOL,
                          {"-q", "-overwrite_original", "-n", "-Orientation=" + std::to_string(orientation), path}),
                      0);
            const std::string reference = dir.file("reference.ppm");
            std::vector<std::string> args{path};
            if (ext == "png")
                args.insert(args.end(), {"-orient", kOrientNames[orientation]});
            args.insert(args.end(), {"-auto-orient", "-depth", "8", "ppm:" + reference});
            ASSERT_EQ(run(MORVANE_CONVERT, args), 0);
            const auto expected = ParsePnm(readFile(reference));
            ASSERT_TRUE(expected);

            const std::unique_ptr<CMorvaneDoc> doc = openFile(ext, path);
            ASSERT_TRUE(doc) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
            const RgbPicture actual = PictureOf(*doc->GetWorkImage(), doc->GetPlaneLayout());
            EXPECT_EQ(doc->GetImageSize(), CSize(expected->width, expected->height));
            EXPECT_TRUE(actual == *expected) << DescribeDifference(*expected, actual);
            EXPECT_EQ(ExifOrientation(doc->GetMetadata().exif), 1);
        }
    }
}

// An open that shows its rows as they come shows a turned picture only
// once it is upright: every report has the upright size, and the last is
// the whole picture.
TEST_F(MetadataTest, ATurnedPictureIsReportedOnlyUpright)
{
    const std::string path = makePicture("turned.jpg");
    ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-q", "-overwrite_original", "-n", "-Orientation=6", path}), 0);
    std::vector<std::array<std::uint32_t, 4>> reports;
    LoadProgress progress([&](const Image& image, std::uint32_t top, std::uint32_t bottom) {
        reports.push_back({image.GetWidth(), image.GetHeight(), top, bottom});
    });
    CMorvaneDocJpg doc;
    doc.SetLoadProgress(&progress);
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    ASSERT_FALSE(reports.empty());
    for (const auto& r : reports) {
        EXPECT_EQ(r[0], 14u);
        EXPECT_EQ(r[1], 23u);
    }
    EXPECT_EQ(reports.back()[2], 0u);
    EXPECT_EQ(reports.back()[3], 23u);
}

// A photo's EXIF (camera, date, Orientation, thumbnail), XMP, profile,
// IPTC, comment and PNG text chunks, saved unchanged in its own format and
// in the other: exiftool reads every tag the target can hold as it was but
// the Orientation, which is now 1, and the thumbnail is gone.
TEST_F(MetadataTest, SavingKeepsWhatTheFileCarried)
{
    const std::string profile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    if (!std::filesystem::exists(profile))
        FAIL() << profile << " is missing: install icc-profiles-free";
    const std::string thumbnail = dir.file("thumb.jpg");
    ASSERT_EQ(run(MORVANE_CONVERT, {"-size", "8x6", "xc:green", thumbnail}), 0);
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {{"jpg", "jpg"}, {"png", "png"}, {"jpg", "png"}, {"png", "jpg"}};
    for (const Case& c : cases) {
        const std::string from = c.from, to = c.to;
        SCOPED_TRACE(from + " to " + to);
        const std::string source = makePicture("source." + from);
        std::vector<std::string> args{"-q",
                                      "-overwrite_original",
                                      "-n",
                                      "-Orientation=6",
                                      "-Make=Telefon",
                                      "-Model=X 1",
                                      "-DateTimeOriginal=2024:05:06 07:08:09",
                                      "-ExifImageWidth=23",
                                      "-ExifImageHeight=14",
                                      "-XMP-dc:Title=Titel",
                                      "-XMP-dc:Subject=Baum",
                                      "-ICC_Profile<=" + profile};
        if (from == "jpg")
            args.insert(args.end(), {"-IPTC:Keywords=Wald", "-Comment=ein Kommentar", "-ThumbnailImage<=" + thumbnail});
        else
            args.insert(args.end(), {"-PNG:Comment=ein Kommentar"});
        args.push_back(source);
        ASSERT_EQ(run(MORVANE_EXIFTOOL, args), 0) << readFileText(dir.file("tool.log"));
        const std::vector<std::string> before = tags(source);
        if (from == "jpg") {
            ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const std::string& l) {
                return l.find("ThumbnailImage") != std::string::npos;
            }));
        }

        const std::unique_ptr<CMorvaneDoc> doc = openFile(from, source);
        ASSERT_TRUE(doc);
        const std::string target = dir.file("saved." + to);
        if (to == "jpg") {
            CMorvaneDocJpg jpeg;
            jpeg.TakePictureFrom(*doc);
            ASSERT_TRUE(jpeg.SaveJpeg(target.c_str(), {90, FALSE}));
        } else {
            CMorvaneDocPng png;
            png.TakePictureFrom(*doc);
            ASSERT_TRUE(png.OnSaveDocument(target.c_str()));
        }
        const std::vector<std::string> after = tags(target);
        const bool same = from == to;
        EXPECT_EQ(keptTags(after, same), keptTags(before, same));
        EXPECT_FALSE(keptTags(before, same).empty());
        // The stored picture was 23 wide; upright it is 14, and its EXIF says so.
        ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-s3", "-n", "-Orientation", "-ThumbnailImage", "-ImageSize",
                                         "-ExifImageWidth", "-ExifImageHeight", target}),
                  0);
        EXPECT_EQ(readFileText(dir.file("tool.log")), "1\n14 23\n14\n23\n");
    }
}

// ImageMagick writes its text chunks after the picture's data, and an eXIf
// may stand there too: both are read. The EXIF's Orientation turns the
// picture, and a save keeps the comment and the EXIF.
TEST_F(MetadataTest, ChunksAfterThePictureDataAreKept)
{
    const std::string source = dir.file("late.png");
    ASSERT_EQ(run(MORVANE_CONVERT, {"-size", "23x14", "gradient:red-blue", "-set", "comment", "nach den Daten",
                                    "-define", "png:exclude-chunks=date,time", "PNG24:" + source}),
              0);
    std::vector<std::uint8_t> bytes = readFile(source);
    const auto find = [&](std::string_view what) {
        return std::search(bytes.begin(), bytes.end(), what.begin(), what.end()) - bytes.begin();
    };
    ASSERT_LT(find("IDAT"), find("nach den Daten"));
    // An eXIf saying Orientation 6, just before the end chunk.
    const std::vector<std::uint8_t> exif = [&] {
        const std::string tiffPath = dir.file("exif.jpg");
        makePicture("exif.jpg");
        EXPECT_EQ(
            run(MORVANE_EXIFTOOL, {"-q", "-overwrite_original", "-n", "-Orientation=6", "-Make=Telefon", tiffPath}), 0);
        EXPECT_EQ(run(MORVANE_EXIFTOOL, {"-b", "-EXIF", tiffPath}), 0);
        return readFile(dir.file("tool.log"));
    }();
    ASSERT_GT(exif.size(), 8u);
    std::vector<std::uint8_t> chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<std::uint8_t>(exif.size() >> shift));
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), exif.begin(), exif.end());
    const auto crc = static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4)));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    bytes.insert(bytes.end() - 12, chunk.begin(), chunk.end());
    writeFile(source, bytes);

    const std::unique_ptr<CMorvaneDoc> doc = openFile("png", source);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetImageSize(), CSize(14, 23));
    const std::string target = dir.file("saved.png");
    ASSERT_TRUE(doc->OnSaveDocument(target.c_str()));
    ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-s3", "-n", "-PNG:Comment", "-Make", "-Orientation", "-ImageSize", target}), 0);
    EXPECT_EQ(readFileText(dir.file("tool.log")), "nach den Daten\nTelefon\n1\n14 23\n");
}

// XMP too large for one JPEG segment (a PNG's, which has no such bound) is
// written as standard and extended XMP: exiftool reads it whole again.
TEST_F(MetadataTest, LargeXmpGoesIntoAJpegAsExtendedXmp)
{
    const std::string source = makePicture("large-xmp.png");
    std::string description;
    for (int i = 0; description.size() < 200000; ++i)
        description += "Zeile " + std::to_string(i) + " einer langen Beschreibung. ";
    writeFile(dir.file("description.txt"), {description.begin(), description.end()});
    ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-q", "-overwrite_original", "-XMP-dc:Title=Titel",
                                     "-XMP-dc:Description<=" + dir.file("description.txt"), source}),
              0);
    const std::unique_ptr<CMorvaneDoc> doc = openFile("png", source);
    ASSERT_TRUE(doc);
    ASSERT_GT(doc->GetMetadata().xmp.size(), 200000u);
    CMorvaneDocJpg jpeg;
    jpeg.TakePictureFrom(*doc);
    const std::string target = dir.file("large-xmp.jpg");
    ASSERT_TRUE(jpeg.SaveJpeg(target.c_str(), {90, FALSE}));
    ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-b", "-XMP-dc:Description", target}), 0);
    EXPECT_EQ(readFileText(dir.file("tool.log")), description);
    ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-s3", "-XMP-dc:Title", "-Warning", target}), 0);
    EXPECT_EQ(readFileText(dir.file("tool.log")), "Titel\n");
}

// An EXIF larger than a JPEG file can hold (a PNG's may be) is not written:
// the save says so first, Abbrechen saves nothing, OK saves the rest.
TEST_F(MetadataTest, AnExifTooLargeForAJpegIsAskedAboutAndLeftOut)
{
    const std::string source = makePicture("large-exif.png");
    writeFile(dir.file("comment.txt"), std::vector<std::uint8_t>(70000, 'k'));
    ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-q", "-overwrite_original", "-Make=Telefon", "-XMP-dc:Title=Titel",
                                     "-UserComment<=" + dir.file("comment.txt"), source}),
              0);
    const std::unique_ptr<CMorvaneDoc> doc = openFile("png", source);
    ASSERT_TRUE(doc);
    const std::size_t exif = doc->GetMetadata().exif.size();
    ASSERT_GT(exif, 70000u);
    CMorvaneDocJpg jpeg;
    jpeg.TakePictureFrom(*doc);
    const std::string target = dir.file("large-exif.jpg");
    boxes.answers = {IDCANCEL};
    EXPECT_FALSE(jpeg.OnSaveDocument(target.c_str()));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{EditorText::ExifTooLarge(exif)});
    boxes.shown.clear();
    boxes.answers = {IDOK};
    ASSERT_TRUE(jpeg.OnSaveDocument(target.c_str()));
    ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-s3", "-Make", "-XMP-dc:Title", target}), 0);
    EXPECT_EQ(readFileText(dir.file("tool.log")), "Titel\n");
    EXPECT_EQ(EditorText::ExifTooLarge(70 << 10),
              "Die EXIF-Daten des Bildes sind mit 70 KB zu groß für eine JPEG-Datei (höchstens 64 KB) und gehen beim "
              "Speichern verloren");
}

// A file without metadata gets none: the writers add nothing of their own.
TEST_F(MetadataTest, APictureWithoutMetadataIsWrittenWithout)
{
    for (const std::string ext : {"jpg", "png"}) {
        SCOPED_TRACE(ext);
        const std::string source = dir.file("plain." + ext);
        ASSERT_EQ(
            run(MORVANE_CONVERT, {"-size", "9x7", "xc:orange", "-strip", "-define", "png:exclude-chunk=all", source}),
            0);
        const std::unique_ptr<CMorvaneDoc> doc = openFile(ext, source);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(doc->GetMetadata().Empty());
        const std::string target = dir.file("saved." + ext);
        if (ext == "jpg")
            ASSERT_TRUE(static_cast<CMorvaneDocJpg&>(*doc).SaveJpeg(target.c_str(), {90, FALSE}));
        else
            ASSERT_TRUE(doc->OnSaveDocument(target.c_str()));
        ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-s3", "-EXIF:all", "-XMP:all", "-ICC_Profile:all", "-PNG:Comment", target}),
                  0);
        EXPECT_EQ(readFileText(dir.file("tool.log")), "");
    }
}

// A little-endian or big-endian TIFF structure with IFD0 holding entries of
// (tag, type, count, value), then IFD1 with a thumbnail of 4 bytes.
std::vector<std::uint8_t> tiff(bool big, const std::vector<std::array<std::uint32_t, 4>>& entries, bool thumbnail)
{
    std::vector<std::uint8_t> out;
    const auto u16 = [&](std::uint32_t v) {
        if (big)
            out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    const auto u32 = [&](std::uint32_t v) {
        if (big) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    const std::uint8_t order = big ? 'M' : 'I';
    out.insert(out.end(), {order, order});
    u16(42);
    u32(8);
    u16(static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
        u16(e[0]);
        u16(e[1]);
        u32(e[2]);
        if (e[1] == 3) {
            u16(e[3]);
            u16(0);
        } else {
            u32(e[3]);
        }
    }
    const auto ifd1 = static_cast<std::uint32_t>(out.size() + 4);
    u32(thumbnail ? ifd1 : 0);
    if (thumbnail) {
        u16(2);
        const auto data = static_cast<std::uint32_t>(out.size() + 2 * 12 + 4);
        for (const auto& e : {std::array<std::uint32_t, 2>{0x0201, data}, std::array<std::uint32_t, 2>{0x0202, 4}}) {
            u16(e[0]);
            u16(4);
            u32(1);
            u32(e[1]);
        }
        u32(0);
        out.insert(out.end(), {0xFF, 0xD8, 0xFF, 0xD9});
    }
    return out;
}

TEST(ExifOrientation, ReadOnlyWhereTheStructureHoldsIt)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> exif;
        int orientation;
    };
    std::vector<Case> cases = {
        {"little-endian 6", tiff(false, {{0x0100, 4, 1, 640}, {0x0112, 3, 1, 6}}, true), 6},
        {"big-endian 8", tiff(true, {{0x0112, 3, 1, 8}}, false), 8},
        {"0", tiff(false, {{0x0112, 3, 1, 0}}, false), 1},
        {"99", tiff(true, {{0x0112, 3, 1, 99}}, false), 1},
        {"a LONG", tiff(false, {{0x0112, 4, 1, 6}}, false), 1},
        {"two values", tiff(false, {{0x0112, 3, 2, 6}}, false), 1},
        {"none", tiff(false, {{0x0100, 4, 1, 6}}, false), 1},
        {"empty", {}, 1},
        {"not TIFF", {'I', 'I', 43, 0, 8, 0, 0, 0}, 1},
    };
    // IFD0 beyond the end, and an entry count that runs past it.
    std::vector<std::uint8_t> outside = tiff(false, {{0x0112, 3, 1, 6}}, false);
    outside[4] = 0xF0;
    cases.push_back({"IFD0 outside", outside, 1});
    std::vector<std::uint8_t> cut = tiff(false, {{0x0100, 4, 1, 1}, {0x0112, 3, 1, 6}}, false);
    cut.resize(cut.size() - 10);
    cases.push_back({"entry cut off", cut, 1});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExifOrientation(c.exif), c.orientation);
        const std::size_t size = c.exif.size();
        ExifMakeUpright(c.exif);
        EXPECT_EQ(c.exif.size(), size);
        EXPECT_EQ(ExifOrientation(c.exif), 1);
    }
}

TEST(ExifOrientation, UprightClearsTheThumbnailAndKeepsTheRest)
{
    for (const bool big : {false, true}) {
        std::vector<std::uint8_t> exif = tiff(big, {{0x0100, 4, 1, 640}, {0x0112, 3, 1, 5}}, true);
        std::vector<std::uint8_t> expected = tiff(big, {{0x0100, 4, 1, 640}, {0x0112, 3, 1, 1}}, false);
        ExifMakeUpright(exif);
        // IFD0 as written without a thumbnail, the rest cleared.
        ASSERT_GE(exif.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), exif.begin())) << big;
        EXPECT_TRUE(std::all_of(exif.begin() + static_cast<std::ptrdiff_t>(expected.size()), exif.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

// After a quarter turn the width and height (and the two resolutions) of
// IFD0 describe the upright picture; a half turn or a mirror keeps them,
// and a pair that cannot be swapped whole stays as it was.
TEST(ExifOrientation, AQuarterTurnSwapsTheSizes)
{
    using Entries = std::vector<std::array<std::uint32_t, 4>>;
    struct Case {
        const char* what;
        int orientation;
        Entries before;
        Entries after;
    } cases[] = {
        {"LONG and SHORT", 6, {{0x0100, 4, 1, 640}, {0x0101, 3, 1, 480}}, {{0x0100, 4, 1, 480}, {0x0101, 3, 1, 640}}},
        {"turned anticlockwise", 8, {{0x0100, 3, 1, 64}, {0x0101, 3, 1, 48}}, {{0x0100, 3, 1, 48}, {0x0101, 3, 1, 64}}},
        {"transposed", 5, {{0x0100, 4, 1, 7}, {0x0101, 4, 1, 9}}, {{0x0100, 4, 1, 9}, {0x0101, 4, 1, 7}}},
        {"the resolutions", 7, {{0x011A, 5, 1, 100}, {0x011B, 5, 1, 200}}, {{0x011A, 5, 1, 200}, {0x011B, 5, 1, 100}}},
        {"half turn", 3, {{0x0100, 4, 1, 640}, {0x0101, 3, 1, 480}}, {{0x0100, 4, 1, 640}, {0x0101, 3, 1, 480}}},
        {"too wide for the SHORT",
         6,
         {{0x0100, 4, 1, 70000}, {0x0101, 3, 1, 480}},
         {{0x0100, 4, 1, 70000}, {0x0101, 3, 1, 480}}},
        {"width alone", 6, {{0x0100, 4, 1, 640}}, {{0x0100, 4, 1, 640}}},
        {"a resolution and a number",
         6,
         {{0x011A, 5, 1, 100}, {0x011B, 4, 1, 200}},
         {{0x011A, 5, 1, 100}, {0x011B, 4, 1, 200}}},
    };
    for (const bool big : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (big ? ", big-endian" : ""));
            Entries before = c.before, after = c.after;
            before.push_back({0x0112, 3, 1, static_cast<std::uint32_t>(c.orientation)});
            after.push_back({0x0112, 3, 1, 1});
            std::vector<std::uint8_t> exif = tiff(big, before, false);
            ExifMakeUpright(exif, c.orientation);
            EXPECT_EQ(exif, tiff(big, after, false));
        }
}

}  // namespace

namespace {

// The mean and the largest difference of one channel between two pictures.
std::pair<double, int> differences(const RgbPicture& a, const RgbPicture& b)
{
    double sum = 0;
    int largest = 0;
    for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) {
        const int d = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        sum += d;
        largest = std::max(largest, d);
    }
    return {a.rgb.empty() ? 0 : sum / double(a.rgb.size()), largest};
}

// A grey JPEG, grey PNGs of every depth up to 8 and a palette PNG, saved
// unchanged and after a warp (which samples, so makes no new colour), stay
// what they were; a pixel of a new colour makes them truecolour.
TEST_F(MetadataTest, GreyStaysGreyAndPaletteStaysPalette)
{
    struct Case {
        const char* what;
        std::string ext;
        std::vector<std::string> convertArgs;
        std::string kind;  // exiftool's ColorType or ColorComponents, then BitDepth for PNG
    } cases[] = {
        {"grey JPEG", "jpg", {"-colorspace", "gray"}, "1"},
        {"grey PNG, 1 bit", "png", {"-colorspace", "gray", "-threshold", "50%", "-depth", "1"}, "0 1"},
        {"grey PNG, 4 bits", "png", {"-colorspace", "gray", "-depth", "4"}, "0 4"},
        {"grey PNG, 8 bits", "png", {"-colorspace", "gray", "-depth", "8"}, "0 8"},
        {"palette PNG", "png", {"-colors", "7", "-depth", "8"}, "3 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = dir.file("kind." + c.ext);
        std::vector<std::string> args{"-size", "31x17", "gradient:red-blue"};
        args.insert(args.end(), c.convertArgs.begin(), c.convertArgs.end());
        args.insert(args.end(), {"-quality", "95", (c.ext == "png" ? "PNG:" : "") + source});
        ASSERT_EQ(run(MORVANE_CONVERT, args), 0);
        const auto kindOf = [&](const std::string& path) {
            run(MORVANE_EXIFTOOL, {"-s3", "-n", c.ext == "jpg" ? "-ColorComponents" : "-ColorType", "-BitDepth", path});
            std::string text = readFileText(dir.file("tool.log"));
            std::replace(text.begin(), text.end(), '\n', ' ');
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        ASSERT_EQ(kindOf(source), c.kind);
        for (const char* change : {"none", "warp", "new colour"}) {
            SCOPED_TRACE(change);
            const std::unique_ptr<CMorvaneDoc> doc = openFile(c.ext, source);
            ASSERT_TRUE(doc);
            WorkImage& image = *doc->GetWorkImage();
            if (std::string(change) == "warp")
                image.MovePointA(10, 8, 14, 5);
            if (std::string(change) == "new colour") {
                const std::uint8_t odd[3] = {10, 200, 30};
                image.WritePixel(3, 3, odd);
            }
            const RgbPicture before = PictureOf(image);
            const std::string target = dir.file("saved." + c.ext);
            if (c.ext == "jpg")
                ASSERT_TRUE(static_cast<CMorvaneDocJpg&>(*doc).SaveJpeg(target.c_str(), {100, FALSE}));
            else
                ASSERT_TRUE(doc->OnSaveDocument(target.c_str()));
            const std::string truecolour = c.ext == "jpg" ? "3" : "2 8";
            EXPECT_EQ(kindOf(target), std::string(change) == "new colour" ? truecolour : c.kind);
            const std::unique_ptr<CMorvaneDoc> again = openFile(c.ext, target);
            ASSERT_TRUE(again);
            const auto [mean, largest] = differences(PictureOf(*again->GetWorkImage(), again->GetPlaneLayout()),
                                                     before);
            if (c.ext == "png") {
                EXPECT_EQ(largest, 0);
            } else {
                EXPECT_LT(mean, 1.0);
            }
        }
    }
}

// CMYK JPEGs (ImageMagick writes Adobe's inverted YCCK) open converted to
// RGB, by the usual formula or through their profile, with a word in the
// status bar, and are saved as RGB without the CMYK profile.
TEST_F(MetadataTest, CmykOpensConvertedAndIsSavedAsRgb)
{
    const std::string cmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    const std::string srgbProfile = "/usr/share/color/icc/ghostscript/srgb.icc";
    if (!std::filesystem::exists(cmykProfile) || !std::filesystem::exists(srgbProfile))
        FAIL() << "the profiles of libgs-common are missing";
    for (const bool profile : {false, true}) {
        SCOPED_TRACE(profile ? "with a profile" : "without one");
        const std::string source = dir.file("cmyk.jpg");
        ASSERT_EQ(run(MORVANE_CONVERT, {"-size", "31x17", "gradient:red-blue", "-fill", "yellow", "-draw",
                                        "rectangle 2,2 9,6", "-colorspace", "CMYK", "-quality", "100", source}),
                  0);
        std::vector<std::string> reference{source};
        if (profile) {
            ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-q", "-overwrite_original", "-ICC_Profile<=" + cmykProfile, source}), 0);
            reference.insert(reference.end(),
                             {"-intent", "perceptual", "-black-point-compensation", "-profile", srgbProfile});
        } else {
            reference.insert(reference.end(), {"-colorspace", "sRGB"});
        }
        reference.insert(reference.end(), {"-depth", "8", "ppm:" + dir.file("reference.ppm")});
        ASSERT_EQ(run(MORVANE_CONVERT, reference), 0);
        const auto expected = ParsePnm(readFile(dir.file("reference.ppm")));
        ASSERT_TRUE(expected);

        const std::unique_ptr<CMorvaneDoc> doc = openFile("jpg", source);
        ASSERT_TRUE(doc) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        EXPECT_EQ(doc->GetLoadWarning(), EditorText::CmykConverted);
        const auto [mean, largest] = differences(PictureOf(*doc->GetWorkImage(), doc->GetPlaneLayout()), *expected);
        EXPECT_LT(mean, profile ? 2.0 : 0.5);
        if (!profile) {
            EXPECT_LE(largest, 1);
        }
        EXPECT_TRUE(doc->GetMetadata().iccProfile.empty());
        const std::string target = dir.file("rgb.jpg");
        ASSERT_TRUE(static_cast<CMorvaneDocJpg&>(*doc).SaveJpeg(target.c_str(), {90, FALSE}));
        ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-s3", "-ColorComponents", "-ICC_Profile:ColorSpaceData", target}), 0);
        EXPECT_EQ(readFileText(dir.file("tool.log")), "3\n");
    }
}

}  // namespace

namespace {

// A grey picture's grey profile is kept while it is saved grey, and left
// out once a new colour makes it colour: with colour pixels it would be
// read as wrong colours.
TEST_F(MetadataTest, AGreyProfileGoesOnlyWithGreyPixels)
{
    const std::string grey = "/usr/share/color/icc/Gray.icc";
    if (!std::filesystem::exists(grey))
        FAIL() << grey << " is missing: install icc-profiles-free";
    for (const std::string ext : {"jpg", "png"}) {
        SCOPED_TRACE(ext);
        const std::string source = dir.file("grey." + ext);
        ASSERT_EQ(run(MORVANE_CONVERT, {"-size", "20x10", "gradient:", "-colorspace", "gray", "-depth", "8",
                                        (ext == "png" ? "PNG:" : "") + source}),
                  0);
        ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-q", "-overwrite_original", "-ICC_Profile<=" + grey, source}), 0);
        for (const bool colour : {false, true}) {
            const std::unique_ptr<CMorvaneDoc> doc = openFile(ext, source);
            ASSERT_TRUE(doc);
            if (colour) {
                const std::uint8_t red[3] = {0, 0, 255};
                doc->GetWorkImage()->WritePixel(1, 1, red);
            }
            const std::string target = dir.file("saved." + ext);
            if (ext == "jpg")
                ASSERT_TRUE(static_cast<CMorvaneDocJpg&>(*doc).SaveJpeg(target.c_str(), {90, FALSE}));
            else
                ASSERT_TRUE(doc->OnSaveDocument(target.c_str()));
            ASSERT_EQ(run(MORVANE_EXIFTOOL, {"-s3", "-ICC_Profile:ColorSpaceData", target}), 0);
            EXPECT_EQ(readFileText(dir.file("tool.log")), colour ? "" : "GRAY\n") << colour;
        }
    }
}

}  // namespace
