// Opens every file of the conformance corpus through the document of
// its type, as the editor does, and holds the result to corpus.manifest:
// pixels equal to a reference decoding, or the right German refusal.
#include "DocumentTypes.h"
#include "LoadProgress.h"
#include "MorvaneDoc.h"
#include "PictureLoad.h"
#include "ReferencePictures.h"
#include "TempDir.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

const std::string failedToOpen = "Das Dokument konnte nicht geöffnet werden.";
const std::string outOfMemory = "Nicht genügend Arbeitsspeicher.";

struct CorpusEntry {
    std::string file;
    std::string outcome;
    std::string reference;
};

// Test names and failure messages show the file, not the record's bytes.
void PrintTo(const CorpusEntry& entry, std::ostream* os)
{
    *os << entry.file;
}

struct Manifest {
    std::vector<CorpusEntry> entries;
    std::vector<std::string> errors;
};

const std::set<std::string> outcomes = {"load",        "empty",      "refuse:variant", "refuse:format",
                                        "refuse:read", "refuse:eof", "refuse:memory",  "refuse:huge"};

bool knownReference(const std::string& reference)
{
    for (const char* kind : {"djpeg", "convert", "convert-white", "tga", "none"})
        if (reference == kind)
            return true;
    return reference.starts_with("png:") || reference.starts_with("png-white:");
}

const Manifest& theManifest()
{
    static const Manifest manifest = [] {
        Manifest m;
        std::ifstream in(MORVANE_CORPUS_MANIFEST);
        if (!in)
            m.errors.push_back("cannot read " MORVANE_CORPUS_MANIFEST);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            CorpusEntry entry;
            fields >> entry.file >> entry.outcome >> entry.reference;
            if (entry.file.empty())
                continue;
            const bool loads = entry.outcome == "load";
            if (!outcomes.contains(entry.outcome) || loads != !entry.reference.empty() ||
                (loads && !knownReference(entry.reference)))
                m.errors.push_back("line " + std::to_string(number) + ": " + line);
            else
                m.entries.push_back(entry);
        }
        return m;
    }();
    return manifest;
}

// The corpus is part of the tree: a missing one is a broken checkout, not a
// reason to check nothing.
const fs::path corpusRoot = MORVANE_CORPUS_DIR;

::testing::AssertionResult corpusPresent()
{
    if (fs::is_directory(corpusRoot))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no conformance corpus at " << corpusRoot;
}

std::string extensionOf(const std::string& file)
{
    std::string ext = fs::path(file).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::unique_ptr<CMorvaneDoc> documentFor(const std::string& file)
{
    const std::string ext = extensionOf(file);
    if (ext == ".tga")
        return std::make_unique<CMorvaneDoc>();
    if (ext == ".bmp")
        return std::make_unique<CMorvaneDocBmp>();
    if (ext == ".jpg" || ext == ".jpeg")
        return std::make_unique<CMorvaneDocJpg>();
    // Elsewhere PNG files are the reference decodings of other pictures.
    if (ext == ".png" && file.starts_with("png/"))
        return std::make_unique<CMorvaneDocPng>();
    return nullptr;
}

// The work image as a top-first RGB picture; its extra plane flattened in,
// as a reader of 8-bit pictures shows it (over white, rounded).
RgbPicture pictureOf(const WorkImage& image, const PlaneLayout& layout)
{
    RgbPicture picture{image.width, image.height, {}};
    picture.rgb.reserve(3 * static_cast<std::size_t>(image.width) * image.height);
    std::vector<std::uint8_t> flat(3 * static_cast<std::size_t>(image.width));
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* row = image.Bits() + y * image.stride;
        if (image.Extra()) {
            FlattenRow(row, image.Extra()->Bits() + y * image.Extra()->stride, layout,
                       static_cast<std::uint32_t>(image.width), flat.data());
            row = flat.data();
        }
        for (int x = 0; x < image.width; ++x)
            picture.rgb.insert(picture.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return picture;
}

// Runs an external decoder into a PNM file and parses it. Failures are test
// failures: the decoders are part of the test set-up (scripts/packages.sh).
std::optional<RgbPicture> decode(const std::string& program, const std::string& package,
                                 const std::vector<std::string>& args, const std::string& output, const TempDir& dir,
                                 std::initializer_list<int> goodStatus)
{
    if (program.empty()) {
        ADD_FAILURE() << "the reference decoder is missing: install " << package;
        return std::nullopt;
    }
    const std::string log = dir.file("decoder.log");
    const int status = RunProgram(program, args, log);
    if (std::find(goodStatus.begin(), goodStatus.end(), status) == goodStatus.end()) {
        std::ifstream in(log);
        ADD_FAILURE() << program << " ended with " << status << ": "
                      << std::string(std::istreambuf_iterator<char>(in), {});
        return std::nullopt;
    }
    auto picture = ParsePnm(readFile(output));
    if (!picture)
        ADD_FAILURE() << program << " wrote no 8-bit PNM picture";
    return picture;
}

std::optional<RgbPicture> referenceOf(const CorpusEntry& entry, const fs::path& root, const TempDir& dir)
{
    const std::string file = (root / entry.file).string();
    const std::string out = dir.file("reference.pnm");
    const auto imageMagick = [&](const std::string& input) {
        return decode(MORVANE_CONVERT, "imagemagick", {input, "-depth", "8", "ppm:" + out}, out, dir, {0});
    };
    if (entry.reference == "djpeg")  // status 2: decoded with a warning
        return decode(MORVANE_DJPEG, "libjpeg-turbo-progs", {"-pnm", "-outfile", out, file}, out, dir, {0, 2});
    if (entry.reference == "convert")
        return imageMagick(file);
    // Composited over white in 16 bits, rounded to 8 as the readers do.
    const auto overWhite = [&](const std::string& input) {
        return decode(MORVANE_CONVERT, "imagemagick",
                      {input, "-set", "colorspace", "sRGB", "-background", "white", "-alpha", "remove", "-alpha", "off",
                       "-depth", "16", "ppm:" + out},
                      out, dir, {0});
    };
    if (entry.reference == "convert-white")
        return overWhite(file);
    if (entry.reference == "tga") {
        auto picture = DecodeTargaAsStored(readFile(file));
        if (!picture)
            ADD_FAILURE() << "not a complete 24-bit TARGA file";
        return picture;
    }
    const std::string png = (root / entry.reference.substr(entry.reference.find(':') + 1)).string();
    return entry.reference.starts_with("png-white:") ? overWhite(png) : imageMagick(png);
}

std::vector<std::string> refusalOf(const CorpusEntry& entry, const std::string& path)
{
    if (entry.outcome == "refuse:variant")
        return {"Dieses Format wird nicht unterstützt", failedToOpen};
    if (entry.outcome == "refuse:format")
        return {"Format wird nicht unterstützt", failedToOpen};
    if (entry.outcome == "refuse:read")
        return {"Beim Lesen der Datei ist ein Fehler aufgetreten", failedToOpen};
    if (entry.outcome == "refuse:eof")
        return {"Unerwartetes Dateiende in " + path + "."};
    return {outOfMemory};
}

std::string shownTexts(const ScriptedMessageBoxes& boxes)
{
    std::string text;
    for (const std::string& t : boxes.texts())
        text += "\n  \"" + t + "\"";
    return text.empty() ? " none" : text;
}

class CorpusFile : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(CorpusFile, OpensAsListed)
{
    ASSERT_TRUE(corpusPresent());
    const CorpusEntry& entry = GetParam();
    const std::string path = (corpusRoot / entry.file).string();
    ASSERT_TRUE(fs::is_regular_file(path)) << path;

    ScriptedMessageBoxes boxes;
    const std::unique_ptr<CMorvaneDoc> doc = documentFor(entry.file);
    ASSERT_TRUE(doc) << "no document type for " << entry.file;
    const BOOL opened = doc->OnOpenDocument(path.c_str());
    const WorkImage* image = doc->GetWorkImage();

    if (entry.outcome == "empty") {
        EXPECT_TRUE(opened);
        EXPECT_EQ(image, nullptr);
        EXPECT_TRUE(boxes.shown.empty()) << "shown:" << shownTexts(boxes);
        return;
    }
    if (entry.outcome != "load") {
        EXPECT_FALSE(opened);
        EXPECT_EQ(image, nullptr);
        const std::vector<std::string> shown = boxes.texts();
        if (entry.outcome == "refuse:huge")
            EXPECT_TRUE(shown == refusalOf({"", "refuse:memory", ""}, path) ||
                        shown == refusalOf({"", "refuse:eof", ""}, path))
                << "shown:" << shownTexts(boxes);
        else
            EXPECT_EQ(shown, refusalOf(entry, path)) << "shown:" << shownTexts(boxes);
        return;
    }

    ASSERT_TRUE(opened) << "shown:" << shownTexts(boxes);
    EXPECT_TRUE(boxes.shown.empty()) << "shown:" << shownTexts(boxes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(doc->GetImageSize(), CSize(image->width, image->height));
    if (entry.reference == "none")
        return;

    TempDir dir;
    const std::optional<RgbPicture> expected = referenceOf(entry, corpusRoot, dir);
    ASSERT_TRUE(expected);
    const RgbPicture actual = pictureOf(*image, doc->GetPlaneLayout());
    EXPECT_TRUE(actual == *expected) << entry.reference << ": " << DescribeDifference(*expected, actual);
}

// What an open with progress reported: every band, and each row's bytes
// (in the file's depth) when it was first reported.
struct ReportedRows {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bands;
    std::map<std::uint32_t, std::vector<std::uint8_t>> rows;  // by row as shown, top row 0

    void Add(const Image& image, std::uint32_t top, std::uint32_t bottom)
    {
        bands.emplace_back(top, bottom);
        const auto rowBytes = static_cast<std::size_t>(image.GetRowBytes());
        for (std::uint32_t y = top; y < bottom; ++y) {
            if (rows.contains(y))
                continue;
            const std::uint8_t* row = image.GetBits() + (image.GetHeight() - 1 - y) * rowBytes;
            rows[y].assign(row, row + rowBytes);
        }
    }
};

// The file's rows as its format image reads them, without a document.
std::unique_ptr<Image> formatImageOf(const CMorvaneDoc& doc, const std::string& path)
{
    std::unique_ptr<Image> image = DocumentTypeOfClass(doc.GetRuntimeClass()).createImage();
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::typeBinary))
        return nullptr;
    CArchive ar(&file, CArchive::load);
    image->Load(ar);
    return image;
}

// The file opened in place, as every other way of opening it must end.
struct PlainOpen {
    std::unique_ptr<CMorvaneDoc> doc;
    BOOL opened = FALSE;
    std::vector<std::string> shown;  // the messages

    explicit PlainOpen(const std::string& file) : doc(documentFor(file))
    {
        ScriptedMessageBoxes boxes;
        opened = doc && doc->OnOpenDocument((corpusRoot / file).string().c_str());
        shown = boxes.texts();
    }

    // Whether other holds the same picture and warning, byte for byte; null
    // pictures on both sides are the same.
    void ExpectSamePicture(const CMorvaneDoc& other) const
    {
        const WorkImage* expected = doc->GetWorkImage();
        const WorkImage* image = other.GetWorkImage();
        ASSERT_EQ(image == nullptr, expected == nullptr);
        if (!image)
            return;
        EXPECT_EQ(other.GetImageSize(), doc->GetImageSize());
        EXPECT_EQ(other.GetLoadWarning(), doc->GetLoadWarning());
        ASSERT_EQ(image->stride, expected->stride);
        EXPECT_EQ(std::memcmp(image->Bits(), expected->Bits(), static_cast<std::size_t>(image->stride) * image->height),
                  0);
    }
};

// An open that reports its rows ends as the one that does not: the same
// picture byte for byte, the same warning, the same messages; the rows grow
// from one edge, each holding its final pixels when it is reported, and end
// as the whole picture.
TEST_P(CorpusFile, OpensTheSameReportingRows)
{
    ASSERT_TRUE(corpusPresent());
    const CorpusEntry& entry = GetParam();
    const std::string path = (corpusRoot / entry.file).string();

    const PlainOpen plain(entry.file);
    ASSERT_TRUE(plain.doc);

    ScriptedMessageBoxes boxes;
    ReportedRows reported;
    LoadProgress progress(
        [&](const Image& image, std::uint32_t top, std::uint32_t bottom) { reported.Add(image, top, bottom); });
    const std::unique_ptr<CMorvaneDoc> doc = documentFor(entry.file);
    doc->SetLoadProgress(&progress);
    EXPECT_EQ(doc->OnOpenDocument(path.c_str()), plain.opened);
    EXPECT_EQ(boxes.texts(), plain.shown);
    plain.ExpectSamePicture(*doc);
    const WorkImage* image = doc->GetWorkImage();
    if (!image || !plain.doc->GetWorkImage())
        return;

    const auto height = static_cast<std::uint32_t>(image->height);
    ASSERT_FALSE(reported.bands.empty());
    EXPECT_EQ(reported.bands.back(), std::make_pair(0u, height));
    // The first report may only tell the size.
    const auto firstRows = std::find_if(reported.bands.begin(), reported.bands.end(),
                                        [](const auto& band) { return band.first != band.second; });
    ASSERT_NE(firstRows, reported.bands.end());
    const bool fromTop = firstRows->first == 0 && firstRows->second != height;
    const auto first = static_cast<std::size_t>(firstRows - reported.bands.begin());
    for (std::size_t i = first; i < reported.bands.size(); ++i) {
        const auto [top, bottom] = reported.bands[i];
        EXPECT_LE(top, bottom);
        EXPECT_EQ(fromTop ? top : bottom, fromTop ? 0u : height) << "band " << i << " grows from both edges";
        if (i > first) {
            EXPECT_LE(top, reported.bands[i - 1].first) << "band " << i << " shrinks";
            EXPECT_GE(bottom, reported.bands[i - 1].second) << "band " << i << " shrinks";
        }
    }
    const std::unique_ptr<Image> stored = formatImageOf(*doc, path);
    ASSERT_TRUE(stored);
    ASSERT_EQ(reported.rows.size(), height);
    const auto rowBytes = static_cast<std::size_t>(stored->GetRowBytes());
    for (const auto& [y, bytes] : reported.rows) {
        const std::uint8_t* row = stored->GetBits() + (height - 1 - y) * rowBytes;
        ASSERT_TRUE(bytes.size() == rowBytes && std::equal(bytes.begin(), bytes.end(), row))
            << "row " << y << " was reported before it was read";
    }
}

// Counts an open's row reports; at report stopAt (1 for the first) it
// waits until another thread has cancelled the open.
struct CancelAt {
    explicit CancelAt(int stopAt) : stopAt(stopAt) {}

    int stopAt;
    int reports = 0;
    int reportsAfterCancel = 0;
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool cancelled = false;

    void Report(const Image&, std::uint32_t, std::uint32_t)
    {
        std::unique_lock lock(mutex);
        if (cancelled)
            ++reportsAfterCancel;
        if (++reports != stopAt)
            return;
        reached = true;
        changed.notify_all();
        changed.wait(lock, [this] { return cancelled; });
    }
};

// Read on a worker thread, as the editor opens a picture, a file gives the
// same picture, warning and messages as read in place; the messages are
// shown on the thread that waits.
TEST_P(CorpusFile, OpensTheSameOnAWorkerThread)
{
    ASSERT_TRUE(corpusPresent());
    const CorpusEntry& entry = GetParam();
    const std::string path = (corpusRoot / entry.file).string();

    const PlainOpen plain(entry.file);
    ASSERT_TRUE(plain.doc);

    ScriptedMessageBoxes boxes;
    const std::unique_ptr<PictureLoad> load = CMorvaneDoc::StartReading(documentFor(entry.file), path, [] {});
    ASSERT_TRUE(load);
    load->Wait();
    EXPECT_EQ(load->Succeeded(), plain.opened);
    EXPECT_EQ(boxes.texts(), plain.shown);
    for (const std::thread::id thread : boxes.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    plain.ExpectSamePicture(static_cast<CMorvaneDoc&>(load->Document()));
}
// Cancelled from another thread before it starts, at its first row report,
// halfway and after its last, the open ends without a message, without a
// picture and without another report; the sanitizer build finds anything
// it left allocated.
class LoadedCorpusFile : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(LoadedCorpusFile, CancelledOpenLeavesNothing)
{
    ASSERT_TRUE(corpusPresent());
    const CorpusEntry& entry = GetParam();
    const std::string path = (corpusRoot / entry.file).string();

    int reports = 0;
    {
        LoadProgress counting([&](const Image&, std::uint32_t, std::uint32_t) { ++reports; });
        const std::unique_ptr<CMorvaneDoc> doc = documentFor(entry.file);
        doc->SetLoadProgress(&counting);
        ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
    }
    ASSERT_GE(reports, 1);
    for (const int stopAt : std::set<int>{0, 1, (reports + 1) / 2, reports}) {
        SCOPED_TRACE("cancelled at report " + std::to_string(stopAt) + " of " + std::to_string(reports));
        ScriptedMessageBoxes boxes;
        CancelAt cancel(stopAt);
        LoadProgress progress(
            [&](const Image& image, std::uint32_t top, std::uint32_t bottom) { cancel.Report(image, top, bottom); });
        if (stopAt == 0)
            progress.Cancel();
        const std::unique_ptr<CMorvaneDoc> doc = documentFor(entry.file);
        doc->SetLoadProgress(&progress);
        BOOL opened = TRUE;
        std::thread reader([&] { opened = doc->OnOpenDocument(path.c_str()); });
        if (stopAt > 0) {
            std::unique_lock lock(cancel.mutex);
            cancel.changed.wait(lock, [&] { return cancel.reached; });
            progress.Cancel();
            cancel.cancelled = true;
            cancel.changed.notify_all();
        }
        reader.join();
        EXPECT_FALSE(opened);
        EXPECT_EQ(doc->GetWorkImage(), nullptr);
        EXPECT_EQ(cancel.reports, stopAt);
        EXPECT_EQ(cancel.reportsAfterCancel, 0);
        EXPECT_TRUE(boxes.shown.empty()) << "shown:" << shownTexts(boxes);
    }
}

// A read on a worker thread cancelled once it knows the size, or at its
// first rows, ends without a picture and without a message, and its thread
// with it; the sanitizer build finds anything left allocated.
TEST_P(LoadedCorpusFile, ABackgroundReadCancelledAnywhereLeavesNothing)
{
    ASSERT_TRUE(corpusPresent());
    const CorpusEntry& entry = GetParam();
    const std::string path = (corpusRoot / entry.file).string();
    for (const int stopAt : {1, 2}) {
        SCOPED_TRACE("cancelled at report " + std::to_string(stopAt));
        ScriptedMessageBoxes boxes;
        std::atomic<int> reports{0};
        std::atomic<PictureLoad*> reading{nullptr};
        {
            std::unique_ptr<PictureLoad> load = CMorvaneDoc::StartReading(
                documentFor(entry.file), path, [] {},
                [&](const PictureLoad::Rows&) {
                    if (++reports == stopAt) {
                        while (!reading.load()) {}
                        reading.load()->Cancel();
                    }
                });
            ASSERT_TRUE(load);
            reading = load.get();
            load->Wait();
            const bool cancelled = reports.load() >= stopAt;
            EXPECT_EQ(load->Succeeded() != FALSE, !cancelled);
            EXPECT_EQ(static_cast<CMorvaneDoc&>(load->Document()).GetWorkImage() == nullptr, cancelled);
        }
        EXPECT_TRUE(boxes.shown.empty()) << "shown:" << shownTexts(boxes);
    }
}

std::string testNameOf(const ::testing::TestParamInfo<CorpusEntry>& info)
{
    std::string name = info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, ::testing::ValuesIn(theManifest().entries), testNameOf);

std::vector<CorpusEntry> loadedEntries()
{
    std::vector<CorpusEntry> loaded;
    std::copy_if(theManifest().entries.begin(), theManifest().entries.end(), std::back_inserter(loaded),
                 [](const CorpusEntry& entry) { return entry.outcome == "load"; });
    return loaded;
}

INSTANTIATE_TEST_SUITE_P(Corpus, LoadedCorpusFile, ::testing::ValuesIn(loadedEntries()), testNameOf);

TEST(CorpusManifest, ListsEveryPictureOfTheCorpusExactlyOnce)
{
    const Manifest& manifest = theManifest();
    EXPECT_TRUE(manifest.errors.empty()) << "unreadable manifest lines:\n" << ::testing::PrintToString(manifest.errors);
    std::map<std::string, int> listed;
    for (const CorpusEntry& e : manifest.entries)
        ++listed[e.file];
    for (const auto& [file, count] : listed)
        EXPECT_EQ(count, 1) << file;

    ASSERT_TRUE(corpusPresent());
    std::set<std::string> present;
    for (const auto& e : fs::recursive_directory_iterator(corpusRoot)) {
        const std::string file = fs::relative(e.path(), corpusRoot).generic_string();
        if (e.is_regular_file() && documentFor(file))
            present.insert(file);
    }
    for (const std::string& file : present)
        EXPECT_TRUE(listed.contains(file)) << "not in the manifest: " << file;
    for (const auto& [file, count] : listed)
        EXPECT_TRUE(present.contains(file)) << "not in the corpus: " << file;
}

}  // namespace
