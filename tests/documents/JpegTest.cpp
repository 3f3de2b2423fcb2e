#include "DocFixture.h"
#include "JpgImage.h"
#include "LoadProgress.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A JPEG document whose picture a test puts in place.
class TestJpgDoc : public CMorvaneDocJpg {
public:
    void SetPicture(int width, int height, const std::vector<std::uint8_t>& packed)
    {
        m_pWorkImage = std::make_unique<WorkImage>(width, height, packed.data());
        m_size = CSize(width, height);
    }
};

// Bottom row blue, top row red (BGR order), each row a gradient.
std::vector<std::uint8_t> twoBands(int width, int height)
{
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool top = y >= height / 2;
            rows.push_back(top ? 0 : 255);
            rows.push_back(static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1)));
            rows.push_back(top ? 255 : 0);
        }
    return rows;
}

bool hasMarker(const std::vector<std::uint8_t>& file, std::uint8_t marker)
{
    for (std::size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == marker)
            return true;
    return false;
}

struct JpegTest : DocFixture {
    std::string save(const JpegSaveOptions& options, int width = 16, int height = 8,
                     const std::string& name = "out.jpg")
    {
        TestJpgDoc doc;
        doc.SetPicture(width, height, twoBands(width, height));
        doc.SetModifiedFlag();
        const std::string path = dir.file(name);
        EXPECT_TRUE(doc.SaveJpeg(path.c_str(), options));
        EXPECT_FALSE(doc.IsModified());
        return path;
    }
};

TEST_F(JpegTest, SavedAndReloadedKeepsSizeAndOrientation)
{
    const std::string path = save({100, FALSE}, 16, 8);
    const auto bytes = readFile(path);
    EXPECT_TRUE(hasMarker(bytes, 0xC0)) << "baseline";
    EXPECT_FALSE(hasMarker(bytes, 0xC2));

    std::filesystem::copy_file(path, dir.file("in.dat"));
    const auto doc = open<CMorvaneDocJpg>(readFile(path));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetImageSize(), CSize(16, 8));
    // The bottom and top rows, away from the band edge that chroma
    // subsampling blurs: blue at the start of bits, red at its end.
    const auto rows = packedRows(*doc);
    const auto expected = twoBands(16, 8);
    const std::size_t rowBytes = 3 * 16;
    for (std::size_t i = 0; i < rowBytes; ++i) {
        ASSERT_NEAR(rows[i], expected[i], 12) << "bottom row, byte " << i;
        ASSERT_NEAR(rows[rows.size() - rowBytes + i], expected[rows.size() - rowBytes + i], 12)
            << "top row, byte " << i;
    }
}

TEST_F(JpegTest, ProgressiveIsWrittenWhenAskedFor)
{
    const auto bytes = readFile(save({80, TRUE}));
    EXPECT_TRUE(hasMarker(bytes, 0xC2));
    EXPECT_FALSE(hasMarker(bytes, 0xC0));
}

// A progressive file's scans are all read before its first row: a cancel
// ends the read there, before any row is made (the read is left at the
// library's next step, not after all of its scans).
TEST_F(JpegTest, ACancelledProgressiveReadEndsBeforeItsRows)
{
    for (const BOOL progressive : {TRUE, FALSE}) {
        const std::string path = save({80, progressive}, 64, 48, progressive ? "p.jpg" : "b.jpg");
        LoadProgress progress;
        progress.Cancel();
        JpgImage image;
        image.SetProgress(&progress);
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::typeBinary));
        CArchive ar(&file, CArchive::load);
        bool cancelled = false;
        try {
            image.Load(ar);
        } catch (LoadCancelledException* e) {
            cancelled = true;
            e->Delete();
        }
        EXPECT_TRUE(cancelled) << progressive;
        if (progressive) {
            EXPECT_EQ(image.GetBits(), nullptr);
        }
    }
    // Not cancelled, the monitor lets the read through.
    const auto doc = open<CMorvaneDocJpg>(readFile(save({80, TRUE}, 64, 48, "q.jpg")));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetImageSize(), CSize(64, 48));
}

TEST_F(JpegTest, QualityOutsideTheRangeMeansEighty)
{
    const auto eighty = readFile(save({80, FALSE}, 16, 8, "a.jpg"));
    EXPECT_EQ(readFile(save({101, FALSE}, 16, 8, "b.jpg")), eighty);
    EXPECT_EQ(readFile(save({-1, FALSE}, 16, 8, "c.jpg")), eighty);
    EXPECT_NE(readFile(save({0, FALSE}, 16, 8, "d.jpg")), eighty);
}

TEST_F(JpegTest, NotAJpegFailsToRead)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open<CMorvaneDocJpg>(bmpHeaders(1, 1, 24).u32(0)));
    EXPECT_EQ(boxes.texts(), refused("Beim Lesen der Datei ist ein Fehler aufgetreten"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the library's own words are not the user's";
}

TEST_F(JpegTest, TruncatedJpegStillOpensAsTheLibraryPadsIt)
{
    const auto bytes = readFile(save({90, FALSE}, 64, 64));
    std::size_t scanStart = 0;
    while (scanStart + 1 < bytes.size() && !(bytes[scanStart] == 0xFF && bytes[scanStart + 1] == 0xDA))
        ++scanStart;
    ASSERT_LT(scanStart + 40, bytes.size());
    testing::internal::CaptureStderr();
    const auto doc = open<CMorvaneDocJpg>(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + scanStart + 40));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the warning is the user's, not standard error's";
    ASSERT_TRUE(doc) << "a warning, not a fatal error";
    EXPECT_EQ(doc->GetImageSize(), CSize(64, 64));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(doc->GetLoadWarning(), "Die JPEG-Datei ist unvollständig, der fehlende Teil des Bildes bleibt grau");

    // The whole file opens without one; so does the document opened again.
    writeFile(dir.file("in.dat"), bytes);
    ASSERT_TRUE(doc->OnOpenDocument(dir.file("in.dat").c_str()));
    EXPECT_EQ(doc->GetLoadWarning(), "");
}

TEST_F(JpegTest, WriterFailureIsReportedAndTheSaveFails)
{
    // Wider than a JPEG can be: the library stops with a fatal error.
    const std::string path = dir.file("old.jpg");
    writeFile(path, {1, 2, 3});
    TestJpgDoc doc;
    doc.SetPicture(70000, 1, std::vector<std::uint8_t>(3 * 70000, 128));
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.SaveJpeg(path.c_str(), {80, FALSE}));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Beim Schreiben der Datei ist ein Fehler aufgetreten"});
    EXPECT_EQ(readFile(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.jpg"});
}

// The library writes through the file the save opened, not the path: a
// link's target is replaced whole, a device is written in place, and a full
// one is the framework's disk-full error under the name saved to.
TEST_F(JpegTest, TheWriterWritesTheFileTheSaveOpened)
{
    const std::string target = dir.file("real.jpg");
    writeFile(target, {1, 2, 3});
    ::symlink("real.jpg", dir.file("link.jpg").c_str());
    save({80, FALSE}, 16, 8, "link.jpg");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.jpg")));
    const auto bytes = readFile(target);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);

    // As root a device node of our own, so that a fault cannot replace the system's.
    std::string full = "/dev/full";
    if (::geteuid() == 0) {
        full = dir.file("full");
        if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            GTEST_SKIP() << "root may not make device nodes here, and the system's own are not for a test to risk";
    }
    ::symlink(full.c_str(), dir.file("full.jpg").c_str());
    TestJpgDoc doc;
    doc.SetPicture(64, 64, twoBands(64, 64));
    doc.SetModifiedFlag();
    boxes.shown.clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.SaveJpeg(dir.file("full.jpg").c_str(), {80, FALSE}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Der Datenträger ist voll: " + dir.file("full.jpg") +
                                                      " konnte nicht vollständig geschrieben werden."});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(std::filesystem::is_character_file(full));
}

TEST_F(JpegTest, ExceptionMessagesByCause)
{
    for (int cause : {1, 2, 3, 4}) {
        JpgException e(cause);
        e.ReportError(0, 0);
    }
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{"Datei nicht geöffnet", "Beim Lesen der Datei ist ein Fehler aufgetreten",
                                        "Beim Schreiben der Datei ist ein Fehler aufgetreten", "Unbekannter Fehler"}));
    JpgException e(1);
    EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(ImageException)));
}

TEST_F(JpegTest, StoringThroughSerializeIsRefused)
{
    TestJpgDoc doc;
    doc.SetPicture(1, 1, {1, 2, 3});
    const std::string path = dir.file("x.jpg");
    EXPECT_FALSE(doc.CDocument::OnSaveDocument(path.c_str())) << "the framework's own save goes through Serialize";
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(doc.OnSaveDocument(path.c_str())) << "the document's save takes its own path";
    EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
