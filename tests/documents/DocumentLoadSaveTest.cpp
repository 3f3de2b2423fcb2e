#include "DocFixture.h"
#include "DocumentTypes.h"
#include "EditorText.h"
#include "LoadProgress.h"
#include "TestDocs.h"

#include <algorithm>
#include <zlib.h>

#include <cstring>
#include <filesystem>

namespace {

using DocumentLoadSaveTest = DocFixture;

TEST_F(DocumentLoadSaveTest, AnEmptyFileOpensWithoutPictureAndCannotBeSaved)
{
    const auto doc = open<CMorvaneDocBmp>({}, "leer.bmp");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetWorkImage(), nullptr);
    EXPECT_EQ(doc->GetImageSize(), CSize(0, 0));
    EXPECT_FALSE(doc->OnSaveDocument(dir.file("leer.bmp").c_str()));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Kein Daten zum Speichern vorhanden");
    EXPECT_EQ(boxes.shown[0].icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(readFile(dir.file("leer.bmp")).size(), 0u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"leer.bmp"}) << "no temporary file is left";
}

// A picture saved in a format, with one field of its header changed: width
// and height where they lie in each format, and a header value the reader
// refuses for comparison.
struct HeaderEdit {
    enum Field { width, height, refused };
    const char* name;
    std::vector<std::uint8_t> (*edit)(std::vector<std::uint8_t> file, Field field, unsigned value);
};

void put16le(std::vector<std::uint8_t>& f, std::size_t at, unsigned v)
{
    f.at(at) = static_cast<std::uint8_t>(v);
    f.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

void put32le(std::vector<std::uint8_t>& f, std::size_t at, unsigned v)
{
    put16le(f, at, v & 0xFFFF);
    put16le(f, at + 2, v >> 16);
}

void put16be(std::vector<std::uint8_t>& f, std::size_t at, unsigned v)
{
    f.at(at) = static_cast<std::uint8_t>(v >> 8);
    f.at(at + 1) = static_cast<std::uint8_t>(v);
}

void put32be(std::vector<std::uint8_t>& f, std::size_t at, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        f.at(at + i) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

const HeaderEdit kHeaderEdits[] = {
    {"bild.tga",
     [](std::vector<std::uint8_t> f, HeaderEdit::Field field, unsigned v) {
         if (field == HeaderEdit::refused)
             f.at(16) = 48;  // pixel depth
         else
             put16le(f, field == HeaderEdit::width ? 12 : 14, v);
         return f;
     }},
    {"bild.bmp",
     [](std::vector<std::uint8_t> f, HeaderEdit::Field field, unsigned v) {
         if (field == HeaderEdit::refused)
             put16le(f, 28, 2);  // biBitCount
         else
             put32le(f, field == HeaderEdit::width ? 18 : 22, v);
         return f;
     }},
    {"bild.png",
     [](std::vector<std::uint8_t> f, HeaderEdit::Field field, unsigned v) {
         // IHDR's data at 16, its check sum after it over type and data.
         if (field == HeaderEdit::refused)
             f.at(24) = 3;  // bit depth
         else
             put32be(f, field == HeaderEdit::width ? 16 : 20, v);
         put32be(f, 29, static_cast<unsigned>(crc32(0, f.data() + 12, 17)));
         return f;
     }},
    {"bild.jpg",
     [](std::vector<std::uint8_t> f, HeaderEdit::Field field, unsigned v) {
         // The frame header: marker, length, precision, height, width.
         std::size_t sof = 2;
         while (!(f.at(sof) == 0xFF && f.at(sof + 1) == 0xC0))
             sof += 2 + (f.at(sof + 2) << 8 | f.at(sof + 3));
         if (field == HeaderEdit::refused)
             f.at(sof + 4) = 3;  // sample precision
         else
             put16be(f, sof + (field == HeaderEdit::height ? 5 : 7), v);
         return f;
     }},
};

// A picture without pixels could be neither shown nor saved: every format
// refuses it with the message of any other header it cannot read.
TEST_F(DocumentLoadSaveTest, APictureOfWidthOrHeightZeroIsRefusedAsAnUnreadableHeader)
{
    for (const HeaderEdit& format : kHeaderEdits) {
        SCOPED_TRACE(format.name);
        const std::string path = dir.file(format.name);
        PictureDoc picture(5, 3);
        std::unique_ptr<CMorvaneDoc> saving = CreateDocumentOfType(DocumentTypeOfPath(path));
        saving->TakePictureFrom(picture);
        ASSERT_TRUE(saving->OnSaveDocument(path.c_str()));
        const std::vector<std::uint8_t> saved = readFile(path);
        const auto opens = [&](const std::vector<std::uint8_t>& bytes) {
            writeFile(path, bytes);
            boxes.shown.clear();
            return CreateDocumentOfType(DocumentTypeOfPath(path))->OnOpenDocument(path.c_str());
        };
        ASSERT_TRUE(opens(format.edit(saved, HeaderEdit::width, 5))) << "the edit alone keeps the file readable";
        ASSERT_TRUE(boxes.shown.empty());
        ASSERT_FALSE(opens(format.edit(saved, HeaderEdit::refused, 0)));
        const std::vector<std::string> unreadable = boxes.texts();
        ASSERT_EQ(unreadable.size(), 2u);
        for (const HeaderEdit::Field field : {HeaderEdit::width, HeaderEdit::height}) {
            EXPECT_FALSE(opens(format.edit(saved, field, 0))) << field;
            EXPECT_EQ(boxes.texts(), unreadable) << field;
        }
    }
}

TEST_F(DocumentLoadSaveTest, DeleteContentsDropsThePictureAndCanRepeat)
{
    auto doc = open<CMorvaneDoc>(tgaHeader(2, 1, 1).u8(1).u8(2).u8(3));
    ASSERT_TRUE(doc);
    ASSERT_NE(doc->GetWorkImage(), nullptr);
    doc->DeleteContents();
    EXPECT_EQ(doc->GetWorkImage(), nullptr);
    doc->DeleteContents();
    EXPECT_EQ(doc->GetWorkImage(), nullptr);
}

TEST_F(DocumentLoadSaveTest, NoEmptyDocumentCanBeCreated)
{
    CMorvaneDoc doc;
    EXPECT_FALSE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetWorkImage(), nullptr);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DocumentLoadSaveTest, RunTimeClassesAreCreatedByName)
{
    for (const CRuntimeClass* cls :
         {RUNTIME_CLASS(CMorvaneDoc), RUNTIME_CLASS(CMorvaneDocBmp), RUNTIME_CLASS(CMorvaneDocJpg)}) {
        std::unique_ptr<CObject> object(cls->CreateObject());
        ASSERT_TRUE(object);
        EXPECT_EQ(object->GetRuntimeClass(), cls);
        EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CMorvaneDoc)));
        EXPECT_EQ(cls->m_wSchema, 0xFFFFu);
    }
    EXPECT_STREQ(RUNTIME_CLASS(CMorvaneDocBmp)->m_lpszClassName, "CMorvaneDocBmp");
}

TEST_F(DocumentLoadSaveTest, ReopeningReplacesThePicture)
{
    auto doc = open<CMorvaneDoc>(tgaHeader(2, 1, 1).u8(1).u8(2).u8(3), "a.tga");
    ASSERT_TRUE(doc);
    writeFile(dir.file("b.tga"), tgaHeader(2, 2, 1).repeat(9, 6));
    ASSERT_TRUE(doc->OnOpenDocument(dir.file("b.tga").c_str()));
    EXPECT_EQ(doc->GetImageSize(), CSize(2, 1));
    // A failed open leaves no picture behind.
    writeFile(dir.file("c.tga"), tgaHeader(2, 1, 1, 48).u32(0).u16(0));
    EXPECT_FALSE(doc->OnOpenDocument(dir.file("c.tga").c_str()));
    EXPECT_EQ(doc->GetWorkImage(), nullptr);
}

// The readers of true-colour files write their rows into memory that is not
// cleared first: what that memory held before must never show. Each file is
// opened after a buffer of the picture's size was filled and given back, so
// that the reader's rows are likely to be that very memory.
TEST_F(DocumentLoadSaveTest, TrueColourRowsDoNotShowWhatTheirMemoryHeld)
{
    constexpr unsigned kWidth = 23, kHeight = 9;
    const auto pixels = patternRows(kWidth, kHeight);
    Bytes rle = tgaHeader(10, kWidth, kHeight);
    // Raw packets of every length up to 4, runs of 3, and a last run that
    // is cut off at the last pixel.
    std::vector<std::uint8_t> rleRows;
    for (unsigned k = 0; rleRows.size() + 3 * 8 < pixels.size(); ++k) {
        const unsigned n = 1 + k % 4;
        rle.u8(n - 1);
        for (unsigned i = 0; i < 3 * n; ++i) {
            rle.u8(pixels[rleRows.size()]);
            rleRows.push_back(pixels[rleRows.size()]);
        }
        rle.u8(0x82).u8(1).u8(2).u8(3);
        rleRows.insert(rleRows.end(), {1, 2, 3, 1, 2, 3, 1, 2, 3});
    }
    rle.u8(0xFF).u8(4).u8(5).u8(6);
    while (rleRows.size() < pixels.size())
        rleRows.insert(rleRows.end(), {4, 5, 6});
    // BMP rows of 69 bytes and 3 of fill.
    Bytes bmp = bmpHeaders(kWidth, kHeight, 24);
    for (unsigned y = 0; y < kHeight; ++y)
        bmp.raw(std::vector<std::uint8_t>(pixels.begin() + 3 * kWidth * y, pixels.begin() + 3 * kWidth * (y + 1)))
            .repeat(0xEE, 3);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::vector<std::uint8_t> rows;
    } cases[] = {{"uncompressed TARGA", tgaHeader(2, kWidth, kHeight).raw(pixels).get(), pixels},
                 {"run-length TARGA", rle.get(), rleRows},
                 {"BMP", bmp.get(), pixels}};
    for (const Case& c : cases) {
        for (const std::uint8_t held : {0x00, 0xA5, 0xFF}) {
            {
                ByteBuffer before = AfxAllocBytes(pixels.size());
                std::memset(before.get(), held, pixels.size());
            }
            std::unique_ptr<CMorvaneDoc> doc;
            if (std::string(c.name) == "BMP")
                doc = open<CMorvaneDocBmp>(c.file);
            else
                doc = open<CMorvaneDoc>(c.file);
            ASSERT_TRUE(doc) << c.name;
            EXPECT_EQ(packedRows(*doc), c.rows) << c.name << ", memory held " << int(held);
        }
    }
}

TEST_F(DocumentLoadSaveTest, SavedPictureIsTheWorkingBufferNotTheSource)
{
    auto doc = open<CMorvaneDoc>(tgaHeader(2, 1, 1).u8(1).u8(2).u8(3));
    ASSERT_TRUE(doc);
    doc->GetWorkImage()->ChangeBits()[0] = 200;
    const std::string out = dir.file("out.tga");
    ASSERT_TRUE(doc->OnSaveDocument(out.c_str()));
    EXPECT_EQ(readFile(out).at(18), 200);
}

TEST_F(DocumentLoadSaveTest, ResolutionTravelsFromBmpToBmp)
{
    Bytes file;
    file.u16(0x4D42).u32(0).u16(0).u16(0).u32(54);
    file.u32(40).u32(1).u32(1).u16(1).u16(24).u32(0).u32(0).u32(1234).u32(5678).u32(0).u32(0).u8(1).u8(2).u8(3).u8(0);
    auto doc = open<CMorvaneDocBmp>(file);
    ASSERT_TRUE(doc);
    const std::string out = dir.file("out.bmp");
    ASSERT_TRUE(doc->OnSaveDocument(out.c_str()));
    const auto bytes = readFile(out);
    EXPECT_EQ(bytes[38] | bytes[39] << 8, 1234);
    EXPECT_EQ(bytes[42] | bytes[43] << 8, 5678);
    EXPECT_EQ(bytes[10], 54);
}

// The 24-bit picture keeps neither transparency nor samples of more than 8
// bits; the document knows which its file had, and a save (which writes 8-bit
// colour without alpha in every format) says so first and may be cancelled.
// Once saved, the file holds what the picture holds: nothing more to lose.
TEST_F(DocumentLoadSaveTest, ASaveThatWouldLoseWhatTheFileHeldAsksFirst)
{
    // clang-format off
    const struct Case { const char* what; Bytes file; FileChannels channels; } cases[] = {
        {"TARGA 32 bits, one pixel translucent", tgaHeader(2, 2, 1, 32, 0, 0, 0, 0, 8).u32(0xFF010203).u32(0x80010203),
         {true, 8}},
        {"TARGA 32 bits, every pixel opaque", tgaHeader(2, 2, 1, 32, 0, 0, 0, 0, 8).u32(0xFF010203).u32(0xFF010203),
         {false, 8}},
        {"TARGA 32 bits without attribute bits", tgaHeader(2, 1, 1, 32).u32(0x00010203), {false, 8}},
        {"TARGA 16 bits with the alpha bit clear", tgaHeader(2, 1, 1, 16, 0, 0, 0, 0, 1).u16(0x7FFF), {true, 8}},
        {"TARGA grey and alpha", tgaHeader(3, 1, 1, 16, 0, 0, 0, 0, 8).u8(9).u8(0), {true, 8}},
        {"TARGA 24 bits", tgaHeader(2, 1, 1).u8(1).u8(2).u8(3), {false, 8}},
        {"BMP alpha mask", bmpHeaders(1, 1, 32, 6, 70).u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0xFF000000)
         .u32(0x7F010203), {true, 8}},
        {"BMP 10-bit fields", bmpHeaders(1, 1, 32, 3, 66).u32(0x3FF00000).u32(0xFFC00).u32(0x3FF).u32(0), {false, 10}},
        {"BMP 10-bit fields and alpha", bmpHeaders(1, 1, 32, 6, 70).u32(0x3FF00000).u32(0xFFC00).u32(0x3FF)
         .u32(0xC0000000).u32(0), {true, 10}},
        {"BMP 16 bits", bmpHeaders(1, 1, 16).u16(0x7FFF).u16(0), {false, 8}},
    };
    // clang-format on
    // Into JPEG, which holds neither alpha nor deeper samples.
    const std::string out = dir.file("each.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("in.dat"), c.file);
        std::unique_ptr<CMorvaneDoc> doc = CreateDocumentOfType(DocumentTypeOfFile(dir.file("in.dat")));
        ASSERT_TRUE(doc->OnOpenDocument(dir.file("in.dat").c_str()));
        EXPECT_EQ(doc->GetFileChannels(), c.channels);

        writeFile(out, {1, 2, 3});
        boxes.shown.clear();
        boxes.answers = {IDCANCEL};
        const bool asks = c.channels.MoreThanThePicture();
        std::unique_ptr<CMorvaneDoc> tga = std::make_unique<CMorvaneDocJpg>();
        ASSERT_TRUE(doc->MoveContentsTo(*tga));
        EXPECT_EQ(tga->OnSaveDocument(out.c_str()), !asks);
        if (!asks) {
            EXPECT_TRUE(boxes.shown.empty());
            continue;
        }
        ASSERT_EQ(boxes.texts(),
                  std::vector<std::string>{EditorText::SaveLoses(c.channels.alpha, c.channels.sampleBits)});
        EXPECT_EQ(boxes.shown[0].style, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
        EXPECT_EQ(readFile(out), (std::vector<std::uint8_t>{1, 2, 3})) << "cancelled: nothing written";

        boxes.shown.clear();
        boxes.answers = {IDOK};
        ASSERT_TRUE(tga->OnSaveDocument(out.c_str()));
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(readFile(out)[0], 0xFF) << "a JPEG";
        EXPECT_EQ(tga->GetFileChannels(), FileChannels{});
        boxes.shown.clear();
        ASSERT_TRUE(tga->OnSaveDocument(out.c_str()));
        EXPECT_TRUE(boxes.shown.empty()) << "the file holds what the picture holds";
    }

    // The fact moves with the picture to another type's document, and back
    // when that save is cancelled; a JPEG asks before its settings.
    writeFile(dir.file("in.tga"), cases[0].file);
    CMorvaneDoc tga;
    ASSERT_TRUE(tga.OnOpenDocument(dir.file("in.tga").c_str()));
    CMorvaneDocJpg jpeg;
    ASSERT_TRUE(tga.MoveContentsTo(jpeg));
    EXPECT_EQ(tga.GetFileChannels(), FileChannels{});
    EXPECT_EQ(jpeg.GetFileChannels(), cases[0].channels);
    int settingsAsked = 0;
    jpeg.SetSaveHandler([&](CMorvaneDocJpg& doc, const char* path) {
        ++settingsAsked;
        return doc.SaveJpeg(path, JpegSaveOptions{});
    });
    const std::string jpegPath = dir.file("out.jpg");
    boxes.shown.clear();
    boxes.answers = {IDCANCEL};
    EXPECT_FALSE(jpeg.OnSaveDocument(jpegPath.c_str()));
    EXPECT_EQ(settingsAsked, 0);
    EXPECT_FALSE(std::filesystem::exists(jpegPath));
    ASSERT_TRUE(jpeg.MoveContentsTo(tga));
    EXPECT_EQ(tga.GetFileChannels(), cases[0].channels);
    ASSERT_TRUE(tga.MoveContentsTo(jpeg));
    boxes.answers = {IDOK};
    EXPECT_TRUE(jpeg.OnSaveDocument(jpegPath.c_str()));
    EXPECT_EQ(settingsAsked, 1);
    EXPECT_EQ(jpeg.GetFileChannels(), FileChannels{});
}

}  // namespace

// The question goes by the picture as it is at the save: a warp that has
// moved every clear pixel out of it leaves nothing to lose.
TEST_F(DocumentLoadSaveTest, TheLossAskedAboutIsThatOfThePictureAsItIsNow)
{
    Bytes file = tgaHeader(2, 16, 16, 32, 0, 0, 0, 0, 8);
    for (unsigned i = 0; i < 256; ++i)
        file.u8(i).u8(255 - i).u8(i / 2).u8(i == 9 * 16 + 9 ? 0 : 255);
    writeFile(dir.file("in.tga"), file);
    CMorvaneDoc tga;
    ASSERT_TRUE(tga.OnOpenDocument(dir.file("in.tga").c_str()));
    CMorvaneDocJpg jpeg;
    ASSERT_TRUE(tga.MoveContentsTo(jpeg));
    const std::string path = dir.file("out.jpg");
    boxes.answers = {IDCANCEL};
    EXPECT_FALSE(jpeg.OnSaveDocument(path.c_str()));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{EditorText::SaveLoses(true, 8)});

    // Shrunk to half about (8, 8), the rectangle shows every second pixel:
    // the one clear pixel, next to the middle, is gone.
    jpeg.GetWorkImage()->ScaleRegion(4, 4, 12, 12, 0.5);
    const std::vector<std::uint8_t> alpha = planeRows(jpeg);
    ASSERT_EQ(alpha.size(), 256u);
    ASSERT_TRUE(std::all_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a == 255; }));
    boxes.shown.clear();
    EXPECT_TRUE(jpeg.OnSaveDocument(path.c_str()));
    EXPECT_TRUE(boxes.shown.empty());
}

// A file that fails after its first rows were reported: its message when
// nobody cancelled, nothing at all when the open was cancelled before the
// reader failed.
TEST_F(DocumentLoadSaveTest, AFailureAfterACancelIsNoError)
{
    constexpr int width = 1000;
    constexpr int height = 400;
    std::vector<std::uint8_t> rows = patternRows(width, height);
    rows.resize(3 * width * (height - 20));
    const std::string name = "kurz.tga";
    writeFile(dir.file(name), tgaHeader(2, width, height).raw(rows));

    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "not cancelled");
        boxes.shown.clear();
        int reports = 0;
        // The size first, then the rows before the file ends; the cancel
        // comes with those rows.
        LoadProgress reporting([&](const Image&, std::uint32_t top, std::uint32_t bottom) {
            ++reports;
            if (cancelled && top != bottom)
                reporting.Cancel();
        });
        CMorvaneDoc doc;
        doc.SetLoadProgress(&reporting);
        EXPECT_FALSE(doc.OnOpenDocument(dir.file(name).c_str()));
        EXPECT_EQ(doc.GetWorkImage(), nullptr);
        EXPECT_EQ(reports, 2);
        EXPECT_EQ(boxes.texts(), cancelled
                                     ? std::vector<std::string>{}
                                     : std::vector<std::string>{"Unerwartetes Dateiende in " + dir.file(name) + "."});
    }
}
