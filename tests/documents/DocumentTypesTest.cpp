#include "DocumentTypes.h"
#include "DocFixture.h"
#include "TestDocs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using DocumentTypesTest = DocFixture;

enum class Format { tga, bmp, jpeg, png };

// Which writer wrote the file, told by its first bytes.
Format formatOf(const std::vector<std::uint8_t>& bytes)
{
    const auto startsWith = [&](std::initializer_list<std::uint8_t> magic) {
        return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
    };
    if (startsWith({'B', 'M'}))
        return Format::bmp;
    if (startsWith({0xFF, 0xD8, 0xFF}))
        return Format::jpeg;
    if (startsWith({0x89, 'P', 'N', 'G'}))
        return Format::png;
    return Format::tga;
}

// A name's type saves its picture with that format's writer, and a document
// of the type the same name gives reads it back: the extension decides,
// without regard to case, and TARGA takes every name that has none of the
// others.
TEST_F(DocumentTypesTest, ANamesExtensionSavesAndOpensItsFormat)
{
    const struct Case {
        const char* name;
        Format format;
    } cases[] = {
        {"bild.tga", Format::tga},   {"BILD.TGA", Format::tga},      {"bild.Tga", Format::tga},
        {"bild.bmp", Format::bmp},   {"bild.BmP", Format::bmp},      {"bild.jpg", Format::jpeg},
        {"bild.JPG", Format::jpeg},  {"bild.jpeg", Format::jpeg},    {"bild.JPEG", Format::jpeg},
        {"bild.jpe", Format::jpeg},  {"bild.JfIf", Format::jpeg},    {"bild.png", Format::png},
        {"BILD.pNg", Format::png},   {"bild.jpeg.bmp", Format::bmp}, {"bild.bmp.tga", Format::tga},
        {"bild.gif", Format::tga},   {"bild", Format::tga},          {"bildjpg", Format::tga},
        {"bild.jpegx", Format::tga}, {"bild.jp", Format::tga},       {".jpeg", Format::jpeg},
    };
    PictureDoc picture(5, 3);
    const std::vector<std::uint8_t> pixels = picture.Bits();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        std::unique_ptr<CMorvaneDoc> saving = CreateDocumentOfType(DocumentTypeOfPath(path));
        saving->TakePictureFrom(picture);
        ASSERT_TRUE(saving->OnSaveDocument(path.c_str()));
        EXPECT_EQ(formatOf(readFile(path)), c.format);

        std::unique_ptr<CMorvaneDoc> opening = CreateDocumentOfType(DocumentTypeOfPath(path));
        ASSERT_TRUE(opening->OnOpenDocument(path.c_str()));
        ASSERT_EQ(opening->GetImageSize(), CSize(5, 3));
        if (c.format != Format::jpeg) {
            const WorkImage* w = opening->GetWorkImage();
            EXPECT_EQ(std::vector<std::uint8_t>(w->Bits(), w->Bits() + w->BufferSize()), pixels);
        }
        picture.TakePictureFrom(*opening);
        if (c.format == Format::jpeg)
            picture.SetPicture(5, 3, patternRows(5, 3));
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// A file's first bytes choose its reader whatever its name: a PNG named .jpg
// opens as PNG, and a picture saved under a name of no type (Speichern unter
// keeps the document's own format then) opens again. What has no signature,
// as TARGA, goes by the name, and so does what cannot be looked into.
TEST_F(DocumentTypesTest, AFilesSignatureChoosesItsTypeBeforeItsName)
{
    PictureDoc picture(5, 3);
    const std::vector<std::uint8_t> pixels = picture.Bits();
    const struct Case {
        const char* savedAs;  // the format written, by this name's type
        const char* name;     // the name it is then opened under
        Format opensAs;
    } cases[] = {
        {"a.png", "png-als.jpg", Format::png},   {"a.bmp", "bmp-als.png", Format::bmp},
        {"a.jpg", "jpeg-als.bmp", Format::jpeg}, {"a.png", "bild.gif", Format::png},
        {"a.bmp", "BILD", Format::bmp},          {"a.tga", "tga.gif", Format::tga},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CMorvaneDoc> saving = CreateDocumentOfType(DocumentTypeOfPath(c.savedAs));
        saving->TakePictureFrom(picture);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(saving->OnSaveDocument(path.c_str()));
        const DocumentType& type = DocumentTypeOfFile(path);
        EXPECT_EQ(&type, &DocumentTypeOfPath(c.savedAs));
        std::unique_ptr<CMorvaneDoc> opening = CreateDocumentOfType(type);
        ASSERT_TRUE(opening->OnOpenDocument(path.c_str()));
        if (c.opensAs != Format::jpeg) {
            const WorkImage* w = opening->GetWorkImage();
            EXPECT_EQ(std::vector<std::uint8_t>(w->Bits(), w->Bits() + w->BufferSize()), pixels);
        }
        EXPECT_EQ(formatOf(readFile(path)), c.opensAs);
        picture.TakePictureFrom(*opening);
        picture.SetPicture(5, 3, patternRows(5, 3));
    }
    EXPECT_TRUE(boxes.shown.empty());

    // No signature, too short for one, or nothing to read: the name decides.
    writeFile(dir.file("kaputt.png"), {'B'});
    EXPECT_EQ(DocumentTypeOfFile(dir.file("kaputt.png")).resourceId, IDR_MORVATYPE_PNG);
    writeFile(dir.file("leer.bmp"), {});
    EXPECT_EQ(DocumentTypeOfFile(dir.file("leer.bmp")).resourceId, IDR_MORVATYPE_BMP);
    EXPECT_EQ(DocumentTypeOfFile(dir.file("fehlt.jpg")).resourceId, IDR_MORVATYPE_JPG);
    // A FIFO without a writer is not waited for.
    const std::string fifo = dir.file("rohr.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(DocumentTypeOfFile(fifo).resourceId, IDR_MORVATYPE_PNG);
}

}  // namespace
