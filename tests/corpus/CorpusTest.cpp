// Opens every file of the conformance corpus through the document of
// its type, as the editor does, and holds the result to corpus.manifest:
// pixels equal to a reference decoding, or the right German refusal.
#include "MorvaneDoc.h"
#include "ReferencePictures.h"
#include "TempDir.h"
#include "afxtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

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

const std::set<std::string> outcomes = {"load", "empty", "refuse:variant", "refuse:format", "refuse:read",
                                        "refuse:eof", "refuse:memory", "refuse:huge"};

bool knownReference(const std::string& reference)
{
    for (const char* kind : {"djpeg", "convert", "convert-white", "tga", "none"})
        if (reference == kind)
            return true;
    return reference.starts_with("png:") || reference.starts_with("png-flipped:");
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
            if (!outcomes.contains(entry.outcome) || loads != !entry.reference.empty()
                || (loads && !knownReference(entry.reference)))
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

// The work image as a top-first RGB picture.
RgbPicture pictureOf(const WorkImage& image)
{
    RgbPicture picture{image.width, image.height, {}};
    picture.rgb.reserve(3 * static_cast<std::size_t>(image.width) * image.height);
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* row = image.Bits() + y * image.stride;
        for (int x = 0; x < image.width; ++x)
            picture.rgb.insert(picture.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return picture;
}

// Runs an external decoder into a PNM file and parses it. Failures are test
// failures: the decoders are part of the test set-up (scripts/packages.sh).
std::optional<RgbPicture> decode(const std::string& program, const std::string& package,
                                 const std::vector<std::string>& args, const std::string& output,
                                 const TempDir& dir, std::initializer_list<int> goodStatus)
{
    if (program.empty()) {
        ADD_FAILURE() << "the reference decoder is missing: install " << package;
        return std::nullopt;
    }
    const std::string log = dir.file("decoder.log");
    const int status = RunProgram(program, args, log);
    if (std::find(goodStatus.begin(), goodStatus.end(), status) == goodStatus.end()) {
        std::ifstream in(log);
        ADD_FAILURE() << program << " ended with " << status << ": " << std::string(std::istreambuf_iterator<char>(in), {});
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
    if (entry.reference == "convert-white")
        return decode(MORVANE_CONVERT, "imagemagick",
                      {file, "-set", "colorspace", "sRGB", "-background", "white", "-alpha", "remove", "-alpha", "off",
                       "-depth", "16", "ppm:" + out},
                      out, dir, {0});
    if (entry.reference == "tga") {
        auto picture = DecodeTargaAsStored(readFile(file));
        if (!picture)
            ADD_FAILURE() << "not a complete 24-bit TARGA file";
        return picture;
    }
    const bool flipped = entry.reference.starts_with("png-flipped:");
    auto picture = imageMagick((root / entry.reference.substr(entry.reference.find(':') + 1)).string());
    if (picture && flipped)
        picture->FlipRows();
    return picture;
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
            EXPECT_TRUE(shown == refusalOf({"", "refuse:memory", ""}, path) || shown == refusalOf({"", "refuse:eof", ""}, path))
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
    const RgbPicture actual = pictureOf(*image);
    EXPECT_TRUE(actual == *expected) << entry.reference << ": " << DescribeDifference(*expected, actual);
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

} // namespace
