#include "EditorText.h"
#include "GuiFixture.h"
#include "Resource.h"

#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <set>

namespace {

using SaveAsTest = GuiFixture;

TEST_F(SaveAsTest, SaveAsTakesTheNewNameAndAddsTheExtension)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 6, 4).c_str()));
    auto* doc = activeView()->GetDocument();
    modals.answers.push_back({true, dir.file("kopie"), IDOK, {}});
    frame()->SendCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(modals.asked.size(), 1u);
    EXPECT_EQ(modals.asked[0].kind, ModalRequest::saveFile);
    EXPECT_EQ(modals.asked[0].title, "Speichern unter");
    EXPECT_EQ(modals.asked[0].filters.size(), 4u) << "every type";
    const auto saved = readFile(dir.file("kopie.TGA"));
    const auto original = readFile(dir.file("a.tga"));
    ASSERT_EQ(saved.size(), original.size());
    EXPECT_TRUE(std::equal(saved.begin() + 18, saved.end(), original.begin() + 18)) << "the same pixels";
    EXPECT_EQ(doc->GetPathName(), dir.file("kopie.TGA"));
    EXPECT_EQ(frame()->GetChildFrames()[0]->GetWindowText(), "kopie.TGA");
    EXPECT_EQ(app->GetRecentFiles().front(), dir.file("kopie.TGA"));

    // Cancelled: nothing written, the name stays.
    modals.answers.push_back({false, {}, IDCANCEL, {}});
    frame()->SendCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(doc->GetPathName(), dir.file("kopie.TGA"));
}

// The real file dialog: the document's own type is the chosen filter, and
// a name typed without extension takes the extension of the filter the user
// picks, and so its type.
TEST_F(SaveAsTest, TheDialogsChosenFilterGivesANameWithoutExtensionItsType)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 6, 4).c_str()));
    QStringList offered;
    QString first;
    struct RealDialogs : AfxServicesOverride {
        std::optional<ModalAnswer> AskModal(const ModalRequest&) override { return std::nullopt; }
    } real;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        offered = dialog->nameFilters();
        first = dialog->selectedNameFilter();
        dialog->selectNameFilter(offered.value(1));
        dialog->selectFile(QString::fromStdString(dir.file("bild")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    frame()->SendCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(offered.size(), 4);
    EXPECT_TRUE(first.startsWith("TARGA Grafik")) << first.toStdString();
    EXPECT_TRUE(offered[1].startsWith("Bitmap Grafik")) << offered[1].toStdString();
    CMorvaneDoc* doc = activeView()->GetDocument();
    EXPECT_EQ(doc->GetPathName(), dir.file("bild.BMP"));
    EXPECT_EQ(doc->GetRuntimeClass(), RUNTIME_CLASS(CMorvaneDocBmp));
    const auto bytes = readFile(dir.file("bild.BMP"));
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "BM");
}

// The picture as a document of the file's type reads it.
std::vector<std::uint8_t> picturePixels(const std::string& path)
{
    std::unique_ptr<CMorvaneDoc> doc = CreateDocumentOfType(DocumentTypeOfPath(path));
    if (!doc->OnOpenDocument(path.c_str()) || !doc->GetWorkImage())
        return {};
    const WorkImage* w = doc->GetWorkImage();
    return {w->Bits(), w->Bits() + w->BufferSize()};
}

TEST_F(SaveAsTest, ANameOfAnotherTypeSavesInThatTypeAndTheWindowsFollow)
{
    const std::string original = writeTga("a.tga", 6, 4);
    ASSERT_TRUE(app->OpenDocumentFile(original.c_str()));
    frame()->SendCommand(ID_WINDOW_NEW);
    const std::vector<std::uint8_t> pixels = picturePixels(original);
    const struct Case {
        const char* name;
        const CRuntimeClass* type;
        UINT resource;
        std::string magic;
        bool lossless;
    } cases[] = {
        {"bild.bmp", RUNTIME_CLASS(CMorvaneDocBmp), IDR_MORVATYPE_BMP, "BM", true},
        {"bild.png", RUNTIME_CLASS(CMorvaneDocPng), IDR_MORVATYPE_PNG, "\x89PNG", true},
        {"bild.jpg", RUNTIME_CLASS(CMorvaneDocJpg), IDR_MORVATYPE_JPG, "\xFF\xD8", false},
        {"bild.tga", RUNTIME_CLASS(CMorvaneDoc), IDR_MORVATYPE_TGA, std::string("\0\0\x02", 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        activeView()->GetDocument()->SetModifiedFlag();
        const std::size_t dialogs = script.dialogs.size();
        if (c.type == RUNTIME_CLASS(CMorvaneDocJpg)) {
            // The settings are asked; cancelled, nothing changes.
            CMorvaneDoc* before = activeView()->GetDocument();
            script.dialogAnswers.push_back({IDCANCEL});
            modals.answers.push_back({true, path, IDOK, {}});
            frame()->SendCommand(ID_FILE_SAVE_AS);
            ASSERT_EQ(script.dialogs.size(), dialogs + 1);
            EXPECT_EQ(script.dialogs.back().templateId, static_cast<int>(IDD_JPEG_SETTINGS));
            EXPECT_FALSE(std::filesystem::exists(path));
            EXPECT_EQ(activeView()->GetDocument(), before);
            EXPECT_EQ(before->GetPathName(), dir.file("bild.png"));
            EXPECT_TRUE(before->IsModified());
            ASSERT_TRUE(before->GetWorkImage()) << "the picture came back";
            script.dialogAnswers.push_back({IDOK});
        }
        modals.answers.push_back({true, path, IDOK, {}});
        frame()->SendCommand(ID_FILE_SAVE_AS);
        EXPECT_EQ(modals.asked.back().filters,
                  (std::vector<std::string>{"TARGA Grafik (*.tga)", "Bitmap Grafik (*.bmp)",
                                            "JPEG-Grafik (*.jpg;*.jpeg;*.jpe;*.jfif)", "PNG-Grafik (*.png)"}));

        const auto bytes = readFile(path);
        ASSERT_GE(bytes.size(), c.magic.size());
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.magic.size())), c.magic);
        if (c.lossless) {
            EXPECT_EQ(picturePixels(path), pixels);
        }

        // One document of the new type, in both windows, with its template's
        // menu and icon.
        CMorvaneDoc* doc = activeView()->GetDocument();
        EXPECT_EQ(doc->GetRuntimeClass(), c.type);
        EXPECT_EQ(doc->GetDocTemplate()->GetResourceId(), c.resource);
        EXPECT_EQ(app->GetOpenDocuments(), std::vector<CDocument*>{doc});
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), path);
        ASSERT_TRUE(doc->GetWorkImage());
        const std::vector<CMDIChildWnd*> windows = frame()->GetChildFrames();
        ASSERT_EQ(windows.size(), 2u);
        std::set<std::string> titles;
        for (CMDIChildWnd* w : windows) {
            EXPECT_EQ(w->GetActiveDocument(), doc);
            EXPECT_EQ(w->GetMenuResourceId(), c.resource);
            const QImage icon = AfxIcons().at(c.resource)();
            EXPECT_EQ(w->GetSubWindow()->windowIcon().pixmap(icon.size()).toImage().convertToFormat(icon.format()),
                      icon);
            titles.insert(w->GetWindowText());
        }
        EXPECT_EQ(titles, (std::set<std::string>{std::string(c.name) + ":1", std::string(c.name) + ":2"}));
        EXPECT_EQ(frame()->GetMainWindow()->windowTitle().toStdString(),
                  "Morvane - " + frame()->MDIGetActive()->GetWindowText());
        EXPECT_EQ(app->GetRecentFiles().front(), path);
    }
    // The JPEG step kept the picture in memory as it was: the TARGA holds
    // the original's pixels.
    const auto saved = readFile(dir.file("bild.tga")), before = readFile(original);
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 18, saved.end()),
              std::vector<std::uint8_t>(before.begin() + 18, before.end()));
}

// A picture opens by its content: a PNG named .jpg is a PNG document with
// the PNG menu. "Speichern unter" under a name of no type keeps the
// document's type, and that file opens again as that type.
TEST_F(SaveAsTest, ThePictureOpensByItsContentAndAnUnknownNameKeepsTheType)
{
    std::unique_ptr<CMorvaneDoc> png = CreateDocumentOfType(DocumentTypeOfPath("a.png"));
    CMorvaneDoc tga;
    ASSERT_TRUE(tga.OnOpenDocument(writeTga("a.tga", 6, 4).c_str()));
    png->TakePictureFrom(tga);
    const std::string named = dir.file("foto.jpg");
    ASSERT_TRUE(png->OnSaveDocument(named.c_str()));
    const std::vector<std::uint8_t> pixels = picturePixels(dir.file("a.tga"));

    ASSERT_TRUE(app->OpenDocumentFile(named.c_str()));
    CMorvaneDoc* doc = activeView()->GetDocument();
    EXPECT_EQ(doc->GetRuntimeClass(), RUNTIME_CLASS(CMorvaneDocPng));
    EXPECT_EQ(frame()->MDIGetActive()->GetMenuResourceId(), IDR_MORVATYPE_PNG);
    ASSERT_TRUE(doc->GetWorkImage());
    EXPECT_EQ(std::vector<std::uint8_t>(doc->GetWorkImage()->Bits(),
                                        doc->GetWorkImage()->Bits() + doc->GetWorkImage()->BufferSize()),
              pixels);

    const std::string unknown = dir.file("bild.gif");
    modals.answers.push_back({true, unknown, IDOK, {}});
    frame()->SendCommand(ID_FILE_SAVE_AS);
    doc = activeView()->GetDocument();
    EXPECT_EQ(doc->GetRuntimeClass(), RUNTIME_CLASS(CMorvaneDocPng));
    EXPECT_EQ(doc->GetPathName(), unknown);
    const auto bytes = readFile(unknown);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "\x89PNG");
    frame()->SendCommand(ID_FILE_CLOSE);
    ASSERT_TRUE(frame()->GetChildFrames().empty());

    ASSERT_TRUE(app->OpenDocumentFile(unknown.c_str()));
    doc = activeView()->GetDocument();
    EXPECT_EQ(doc->GetRuntimeClass(), RUNTIME_CLASS(CMorvaneDocPng));
    ASSERT_TRUE(doc->GetWorkImage());
    EXPECT_EQ(std::vector<std::uint8_t>(doc->GetWorkImage()->Bits(),
                                        doc->GetWorkImage()->Bits() + doc->GetWorkImage()->BufferSize()),
              pixels);
}

// In the window: "Speichern" of a picture whose file had transparency asks
// first; "Abbrechen" writes nothing and the picture stays modified, OK
// saves, and "Speichern unter" a JPEG asks before the settings.
TEST_F(SaveAsTest, SavingAPictureWhoseFileHadTransparencyAsksFirst)
{
    const std::string path = dir.file("alpha.tga");
    writeFile(path, tgaHeader(2, 2, 1, 32, 0, 0, 0, 0, 8).u32(0xFF010203).u32(0x00010203));
    const std::vector<std::uint8_t> original = readFile(path);
    ASSERT_TRUE(app->OpenDocumentFile(path.c_str()));
    CMorvaneDoc* doc = activeView()->GetDocument();
    doc->SetModifiedFlag();
    const std::string question = EditorText::SaveLoses(true, 8);

    // Its own format keeps the transparency: nothing to ask, the file as it was.
    frame()->SendCommand(ID_FILE_SAVE);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(readFile(path), original);
    EXPECT_FALSE(doc->IsModified());

    // A JPEG cannot hold it: asked before the settings, and cancelled there
    // no dialog was asked for.
    doc->SetModifiedFlag();
    const std::size_t dialogs = script.dialogs.size();
    boxes.answers.push_back(IDCANCEL);
    modals.answers.push_back({true, dir.file("alpha.jpg"), IDOK, {}});
    frame()->SendCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(boxes.texts(), std::vector<std::string>{question});
    EXPECT_EQ(boxes.shown[0].style, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
    EXPECT_EQ(script.dialogs.size(), dialogs);
    EXPECT_FALSE(std::filesystem::exists(dir.file("alpha.jpg")));
    EXPECT_EQ(activeView()->GetDocument(), doc);
    EXPECT_TRUE(doc->IsModified());

    // Answered, the settings follow and the JPEG is written; saving it again
    // asks nothing more.
    boxes.shown.clear();
    boxes.answers.push_back(IDOK);
    script.dialogAnswers.push_back({IDOK});
    modals.answers.push_back({true, dir.file("alpha.jpg"), IDOK, {}});
    frame()->SendCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{question});
    EXPECT_EQ(script.dialogs.size(), dialogs + 1);
    ASSERT_TRUE(std::filesystem::exists(dir.file("alpha.jpg")));
    boxes.shown.clear();
    activeView()->GetDocument()->SetModifiedFlag();
    script.dialogAnswers.push_back({IDOK});
    frame()->SendCommand(ID_FILE_SAVE);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(activeView()->GetDocument()->IsModified());
}

}  // namespace
