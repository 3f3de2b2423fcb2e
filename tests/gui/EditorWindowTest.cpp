#include "GuiFixture.h"
#include "MorvaneVersion.h"
#include "Resource.h"
#include "winkeys.h"
#include "winwindows.h"

#include <QBackingStore>
#include <QFileDialog>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

namespace {

using EditorWindowTest = GuiFixture;

TEST_F(EditorWindowTest, StartsWithTheFrameMenuAndNoDocument)
{
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"&Datei", "&Ansicht", "&?"}));
    EXPECT_TRUE(frame()->GetChildFrames().empty());
    EXPECT_EQ(frame()->GetMainWindow()->windowTitle().toStdString(), "Morvane");
    // Without a view nothing handles the tools.
    for (UINT id : {ID_TOOL_POINT_A, ID_TOOL_POINT_B, ID_TOOL_CURVE, ID_TOOL_SCALE, ID_SCALE_GROW, ID_SCALE_SHRINK,
                    ID_FILE_SAVE, ID_EDIT_CUT})
        EXPECT_FALSE(buttonEnabled(id)) << id;
    EXPECT_TRUE(buttonEnabled(ID_FILE_OPEN));
    EXPECT_TRUE(buttonEnabled(ID_APP_ABOUT));
    EXPECT_EQ(frame()->GetStatusBarControl().GetPaneText(0), "Drücken Sie F1, um Hilfe zu erhalten");
}

TEST_F(EditorWindowTest, OpensByExtensionWithTheTemplatesMenu)
{
    const std::string path = writeTga("bild.TgA", 30, 20);
    ASSERT_TRUE(app->OpenDocumentFile(path.c_str()));
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Ansicht", "&Fenster", "&?"}));
    ASSERT_EQ(frame()->GetChildFrames().size(), 1u);
    CMDIChildWnd* child = frame()->GetChildFrames()[0];
    EXPECT_EQ(child->GetMenuResourceId(), IDR_MORVATYPE_TGA);
    EXPECT_EQ(child->GetWindowText(), "bild.TgA");
    EXPECT_TRUE(child->GetActiveDocument()->IsKindOf(RUNTIME_CLASS(CMorvaneDoc)));

    // The same file again only brings its window forward.
    EXPECT_EQ(app->OpenDocumentFile(path.c_str()), child->GetActiveDocument());
    EXPECT_EQ(frame()->GetChildFrames().size(), 1u);

    // Any other extension is read as TARGA, and a file that is none fails
    // with the TARGA reader's error.
    writeFile(dir.file("bild.gif"), tgaHeader(3, 2, 2, 24).repeat(0, 12));
    EXPECT_EQ(app->OpenDocumentFile(dir.file("bild.gif").c_str()), nullptr);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Dieses Format wird nicht unterstützt",
                                                       "Das Dokument konnte nicht geöffnet werden."}));
    EXPECT_EQ(frame()->GetChildFrames().size(), 1u);
}

TEST_F(EditorWindowTest, APngOpensInItsOwnTypeAndSavesWithoutAsking)
{
    CMorvaneDoc tga;
    ASSERT_TRUE(tga.OnOpenDocument(writeTga("seed.tga", 9, 5).c_str()));
    CMorvaneDocPng seed;
    seed.TakePictureFrom(tga);
    const std::string path = dir.file("bild.PNG");
    ASSERT_TRUE(seed.OnSaveDocument(path.c_str()));

    CDocument* doc = app->OpenDocumentFile(path.c_str());
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CMorvaneDocPng)));
    ASSERT_EQ(frame()->GetChildFrames().size(), 1u);
    EXPECT_EQ(frame()->GetChildFrames()[0]->GetMenuResourceId(), IDR_MORVATYPE_PNG);
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Ansicht", "&Fenster", "&?"}));

    const auto before = readFile(path);
    std::filesystem::remove(path);
    doc->SetModifiedFlag();
    frame()->SendCommand(ID_FILE_SAVE);
    EXPECT_TRUE(script.dialogs.empty()) << "no settings to ask for";
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(readFile(path), before);
}

TEST_F(EditorWindowTest, EveryJpegExtensionInAnyCaseOpensAndSavesAsJpeg)
{
    CMorvaneDoc tga;
    ASSERT_TRUE(tga.OnOpenDocument(writeTga("seed.tga", 9, 5).c_str()));
    CMorvaneDocJpg seed;
    seed.TakePictureFrom(tga);
    const std::string path = dir.file("foto.Jpeg");
    ASSERT_TRUE(seed.SaveJpeg(path.c_str(), JpegSaveOptions{}));

    CDocument* doc = app->OpenDocumentFile(path.c_str());
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CMorvaneDocJpg)));
    EXPECT_EQ(frame()->GetChildFrames()[0]->GetMenuResourceId(), IDR_MORVATYPE_JPG);
    EXPECT_TRUE(boxes.shown.empty());

    // Saved under another of the names, and under none: the first one is added.
    for (const auto& [typed, saved] :
         {std::pair{"kopie.JFIF", "kopie.JFIF"}, {"kopie.jpe", "kopie.jpe"}, {"kopie", "kopie.JPG"}}) {
        script.dialogAnswers.push_back({IDOK});
        modals.answers.push_back({true, dir.file(typed), IDOK, {}});
        frame()->SendCommand(ID_FILE_SAVE_AS);
        const auto bytes = readFile(dir.file(saved));
        ASSERT_GE(bytes.size(), 2u) << saved;
        EXPECT_EQ(bytes[0], 0xFF) << saved;
        EXPECT_EQ(bytes[1], 0xD8) << saved;
        EXPECT_EQ(activeView()->GetDocument()->GetPathName(), dir.file(saved));
        EXPECT_TRUE(activeView()->GetDocument()->IsKindOf(RUNTIME_CLASS(CMorvaneDocJpg))) << saved;
    }
}

TEST_F(EditorWindowTest, OpenDialogListsEveryPictureThenTheFourFiltersInOrder)
{
    modals.answers.push_back({true, writeTga("a.tga", 4, 4), 0, {}});
    ASSERT_TRUE(frame()->SendCommand(ID_FILE_OPEN));
    ASSERT_EQ(modals.asked.size(), 1u);
    EXPECT_EQ(modals.asked[0].kind, ModalRequest::openFile);
    EXPECT_EQ(modals.asked[0].title, "Öffnen");
    EXPECT_EQ(modals.asked[0].filters,
              (std::vector<std::string>{"Alle Bilder (*.tga;*.bmp;*.jpg;*.jpeg;*.jpe;*.png)", "TARGA Grafik (*.tga)",
                                        "Bitmap Grafik (*.bmp)", "JPEG-Grafik (*.jpg;*.jpeg;*.jpe;*.jfif)",
                                        "PNG-Grafik (*.png)"}));
    EXPECT_EQ(frame()->GetChildFrames().size(), 1u);
}

// The real file dialog opens on every picture, whatever its type.
TEST_F(EditorWindowTest, TheOpenDialogStartsOnEveryPicture)
{
    struct RealDialogs : AfxServicesOverride {
        std::optional<ModalAnswer> AskModal(const ModalRequest&) override { return std::nullopt; }
    } real;
    QStringList offered;
    QString chosen;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        offered = dialog->nameFilters();
        chosen = dialog->selectedNameFilter();
        QMetaObject::invokeMethod(dialog, "reject");
    });
    frame()->SendCommand(ID_FILE_OPEN);
    ASSERT_EQ(offered.size(), 6) << "every picture, the four types, every file";
    EXPECT_EQ(chosen, offered[0]);
    EXPECT_TRUE(chosen.startsWith("Alle Bilder (*.tga *.bmp *.jpg *.jpeg *.jpe *.png ")) << chosen.toStdString();
    EXPECT_TRUE(offered[3].startsWith("JPEG-Grafik (*.jpg *.jpeg *.jpe *.jfif ")) << offered[3].toStdString();
    EXPECT_TRUE(frame()->GetChildFrames().empty());
}

TEST_F(EditorWindowTest, RecentFileListKeepsFourNamesInTheProfile)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(app->OpenDocumentFile(writeTga("p" + std::to_string(i) + ".tga", 2, 2).c_str()));
    ASSERT_EQ(app->GetRecentFiles().size(), 4u);
    EXPECT_EQ(std::filesystem::path(app->GetRecentFiles().front()).filename(), "p4.tga");
    QMenu* file = menu("&Datei");
    int entries = 0;
    for (QAction* a : file->actions())
        entries += a->text().startsWith("&") && a->data().isValid() && a->data().toUInt() >= ID_FILE_MRU_FILE1 &&
                   a->data().toUInt() <= ID_FILE_MRU_FILE16;
    EXPECT_EQ(entries, 4);

    // A new start reads them back.
    CMorvaneApp again;
    again.LoadStdProfileSettings(4);
    EXPECT_EQ(again.GetRecentFiles(), app->GetRecentFiles());
}

TEST_F(EditorWindowTest, CtrlZUndoesAsTheMenuSays)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 20, 20).c_str()));
    CMorvaneView* view = activeView();
    auto* doc = view->GetDocument();
    const auto bits = [&] {
        const WorkImage* image = doc->GetWorkImage();
        return std::vector<std::uint8_t>(image->Bits(), image->Bits() + image->BufferSize());
    };
    const std::vector<std::uint8_t> original = bits();
    doc->GetWorkImage()->MovePointA(10, 10, 14, 12);
    ASSERT_NE(bits(), original);
    doc->SetModifiedFlag(FALSE);
    QTest::keyClick(frame()->GetMainWindow(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bits(), original);
    EXPECT_TRUE(doc->IsModified());
    // Cut, copy and paste have no handler: greyed, and their keys do nothing.
    EXPECT_FALSE(menuItemEnabled("&Bearbeiten", ID_EDIT_COPY));
    EXPECT_FALSE(menuItemEnabled("&Bearbeiten", ID_EDIT_PASTE));
    doc->SetModifiedFlag(FALSE);
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_V, Qt::Key_C})
        QTest::keyClick(frame()->GetMainWindow(), key, Qt::ControlModifier);
    EXPECT_EQ(bits(), original);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(EditorWindowTest, SavingTargaWritesTheFileAndClearsModified)
{
    const std::string path = writeTga("a.tga", 6, 5);
    ASSERT_TRUE(app->OpenDocumentFile(path.c_str()));
    auto* doc = activeView()->GetDocument();
    doc->GetWorkImage()->ChangeBits()[0] = 99;
    doc->SetModifiedFlag();
    QTest::keyClick(frame()->GetMainWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(readFile(path).at(18), 99);
}

// A 16 x 16 JPEG written directly at quality 80, opened in the editor.
CMorvaneDoc* openJpeg(GuiFixture& f, const std::string& path)
{
    CMorvaneDocJpg seed;
    writeFile(f.dir.file("seed.tga"), tgaHeader(2, 16, 16).raw(patternRows(16, 16)));
    CMorvaneDoc tga;
    if (!tga.OnOpenDocument(f.dir.file("seed.tga").c_str()))
        return nullptr;
    seed.TakePictureFrom(tga);
    if (!seed.SaveJpeg(path.c_str(), {80, FALSE}) || !f.app->OpenDocumentFile(path.c_str()))
        return nullptr;
    return f.activeView()->GetDocument();
}

TEST_F(EditorWindowTest, JpegSaveAsksForTheSettingsEveryTime)
{
    const std::string path = dir.file("b.jpg");
    CMorvaneDoc* doc = openJpeg(*this, path);
    ASSERT_TRUE(doc);
    const auto before = readFile(path);

    // Cancelled: nothing written, still modified.
    doc->SetModifiedFlag();
    script.dialogAnswers.push_back({IDCANCEL});
    frame()->SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(doc->IsModified());

    // The trackbar at the very top is quality 100; progressive ticked.
    script.dialogAnswers.push_back(
        {.button = IDOK, .checked = {{IDC_PROGRESSIVE, BST_CHECKED}}, .moved = {{IDC_QUALITY_SLIDER, 0}}});
    frame()->SendCommand(ID_FILE_SAVE);
    EXPECT_FALSE(doc->IsModified());
    const auto after = readFile(path);
    bool progressive = false;
    for (std::size_t i = 0; i + 1 < after.size(); ++i)
        progressive |= after[i] == 0xFF && after[i + 1] == 0xC2;
    EXPECT_TRUE(progressive);

    // Nothing is remembered from the save before.
    script.dialogAnswers.push_back({IDCANCEL});
    frame()->SendCommand(ID_FILE_SAVE);

    ASSERT_EQ(script.dialogs.size(), 3u);
    for (const ShownDialog& shown : script.dialogs) {
        EXPECT_EQ(shown.templateId, static_cast<int>(IDD_JPEG_SETTINGS));
        EXPECT_EQ(shown.caption, "JPEG-Einstellungen");
        EXPECT_TRUE(shown.modal);
        EXPECT_TRUE(shown.destroyed);
        ASSERT_TRUE(shown.control(IDC_QUALITY_SLIDER) && shown.control(IDC_PROGRESSIVE));
        EXPECT_EQ(100 - shown.control(IDC_QUALITY_SLIDER)->position, 80) << "starts at 80";
        EXPECT_EQ(shown.control(IDC_PROGRESSIVE)->checked, BST_UNCHECKED) << "and not progressive";
    }

    // Same picture at quality 100, written directly, matches.
    CMorvaneDocJpg direct;
    direct.TakePictureFrom(*doc);
    const std::string reference = dir.file("ref.jpg");
    ASSERT_TRUE(direct.SaveJpeg(reference.c_str(), {100, TRUE}));
    EXPECT_EQ(readFile(reference), after);
}

TEST_F(EditorWindowTest, JpegSettingsHelpGoesToTheFramesHelp)
{
    RecordedHelp help;
    const std::vector<UINT>& topics = help.topics;
    const std::string path = dir.file("b.jpg");
    CMorvaneDoc* doc = openJpeg(*this, path);
    ASSERT_TRUE(doc);
    const auto before = readFile(path);
    doc->SetModifiedFlag();
    script.dialogAnswers.push_back({static_cast<int>(ID_HELP)});
    frame()->SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(topics, std::vector<UINT>{IDR_MORVATYPE_JPG}) << "the topic of the active document type";
    // The dialog stayed open: the script then gave it up, which saves nothing.
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(EditorWindowTest, TruncatedJpegSaysSoInTheStatusBar)
{
    const std::string whole = writeJpeg("ganz.jpg", 64, 64);
    ASSERT_TRUE(app->OpenDocumentFile(whole.c_str()));
    EXPECT_EQ(frame()->GetStatusBarControl().GetPaneText(0), "Drücken Sie F1, um Hilfe zu erhalten");
    // Cut a little way into the scan.
    auto bytes = readFile(whole);
    std::size_t scan = 0;
    while (scan + 1 < bytes.size() && !(bytes[scan] == 0xFF && bytes[scan + 1] == 0xDA))
        ++scan;
    ASSERT_LT(scan + 40, bytes.size());
    bytes.resize(scan + 40);
    writeFile(dir.file("halb.jpg"), bytes);
    ASSERT_TRUE(app->OpenDocumentFile(dir.file("halb.jpg").c_str()));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(frame()->GetStatusBarControl().GetPaneText(0),
              "Die JPEG-Datei ist unvollständig, der fehlende Teil des Bildes bleibt grau");
    // A second window of it says nothing again.
    frame()->ShowIdleMessage();
    frame()->SendCommand(ID_WINDOW_NEW);
    EXPECT_EQ(frame()->GetStatusBarControl().GetPaneText(0), "Drücken Sie F1, um Hilfe zu erhalten");
}

// Dialog 141 in dialog units, laid out by its font's base units.
TEST_F(EditorWindowTest, JpegSettingsKeepTheirProportions)
{
    ASSERT_TRUE(openJpeg(*this, dir.file("b.jpg")));
    script.dialogAnswers.push_back({IDCANCEL});
    frame()->SendCommand(ID_FILE_SAVE);
    ASSERT_EQ(script.dialogs.size(), 1u);
    const ShownDialog& shown = script.dialogs[0];
    ASSERT_GT(shown.baseUnitX, 0);
    ASSERT_GT(shown.baseUnitY, 0);
    auto x = [&](int units) { return (units * shown.baseUnitX + 2) / 4; };
    auto y = [&](int units) { return (units * shown.baseUnitY + 4) / 8; };
    EXPECT_EQ(shown.client.right, x(187));
    EXPECT_EQ(shown.client.bottom, y(100));

    const struct {
        const char* text;
        int id;
        int left, top, width, height;
    } controls[] = {
        {"Qualität", -1, 7, 7, 93, 85},
        {"100 %\nhohe Qualität", -1, 20, 18, 43, 17},
        {"niedrige Qualität\n0 %", -1, 11, 71, 52, 16},
        {"", static_cast<int>(IDC_QUALITY_SLIDER), 71, 14, 14, 77},
        {"Progressive JPEG", static_cast<int>(IDC_PROGRESSIVE), 107, 15, 73, 10},
        {"OK", IDOK, 130, 33, 50, 14},
        {"Abbrechen", IDCANCEL, 130, 52, 50, 14},
        {"Hilfe", static_cast<int>(ID_HELP), 130, 79, 50, 14},
    };
    ASSERT_EQ(shown.controls.size(), std::size(controls));
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const auto& c = controls[i];
        const ShownControl& control = shown.controls[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(control.id, c.id);
        EXPECT_EQ(control.text, c.text);
        // A text with its own line breaks keeps its lines and may grow away
        // from its aligned (right) edge where our font sets it wider.
        if (std::string(c.text).find('\n') != std::string::npos)
            EXPECT_LE(control.rect.left, x(c.left));
        else
            EXPECT_EQ(control.rect.left, x(c.left));
        EXPECT_EQ(control.rect.top, y(c.top));
        EXPECT_EQ(control.rect.right, x(c.left + c.width));
        EXPECT_EQ(control.rect.bottom, y(c.top + c.height));
    }
}

TEST_F(EditorWindowTest, ClosingAModifiedDocumentAsksToSave)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 4, 4).c_str()));
    activeView()->GetDocument()->SetModifiedFlag();
    boxes.answers.push_back(IDCANCEL);
    frame()->SendCommand(ID_FILE_CLOSE);
    EXPECT_EQ(frame()->GetChildFrames().size(), 1u) << "cancel keeps it open";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Änderungen in a.tga speichern?");
    EXPECT_EQ(boxes.shown[0].buttons(), MB_YESNOCANCEL);
    boxes.answers.push_back(IDNO);
    frame()->SendCommand(ID_FILE_CLOSE);
    EXPECT_TRUE(frame()->GetChildFrames().empty());
    EXPECT_EQ(menuTitles().size(), 3u) << "back to the frame's own menu";
}

// Strg+F4 closes the active document window as its close box does: one of a
// picture's two windows goes alone, the last one asks about the changes
// first, as "Schließen" does.
TEST_F(EditorWindowTest, CtrlF4ClosesTheActiveDocumentWindow)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 40, 30).c_str()));
    activeView()->GetDocument()->SetModifiedFlag();
    frame()->SendCommand(ID_WINDOW_NEW);
    ASSERT_EQ(frame()->GetChildFrames().size(), 2u);
    QWidget* main = frame()->GetMainWindow();
    QTest::keyClick(main, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(frame()->GetChildFrames().size(), 1u);
    EXPECT_TRUE(boxes.shown.empty());
    boxes.answers.push_back(IDCANCEL);
    QTest::keyClick(main, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(frame()->GetChildFrames().size(), 1u) << "cancel keeps it open";
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Änderungen in a.tga speichern?"});
    boxes.answers.push_back(IDNO);
    QTest::keyClick(main, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(frame()->GetChildFrames().empty());
    // Without a document window the key does nothing.
    QTest::keyClick(main, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(frame()->GetMainWindow()->isVisible());
}

// The pointer is a cross-hair where a press takes hold of the picture and
// all through a drag, an arrow beside the picture.
TEST_F(EditorWindowTest, TheCursorIsACrossHairOverThePictureAndAnArrowBesideIt)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 200, 130).c_str()));
    CMorvaneView* view = activeView();
    QMdiSubWindow* sub = frame()->MDIGetActive()->GetSubWindow();
    QApplication::processEvents();
    sub->resize(sub->size() + QSize(100, 100));
    QApplication::processEvents();
    QWidget* viewport = view->GetViewport();
    // A real pointer's move comes back as an event a moment later.
    const auto shows = [&](QPoint at, Qt::CursorShape expected) {
        QTest::mouseMove(viewport, at);
        return QTest::qWaitFor([&] { return viewport->cursor().shape() == expected; }, 5000);
    };
    for (const UINT tool : {ID_TOOL_POINT_A, ID_TOOL_POINT_B, ID_TOOL_CURVE, ID_TOOL_SCALE}) {
        frame()->SendCommand(tool);
        EXPECT_TRUE(shows(QPoint(10, 10), Qt::CrossCursor)) << tool;
        EXPECT_TRUE(shows(QPoint(200, 60), Qt::ArrowCursor)) << tool;
        EXPECT_TRUE(shows(QPoint(199, 129), Qt::CrossCursor)) << tool;
        EXPECT_TRUE(shows(QPoint(60, 130), Qt::ArrowCursor)) << tool;
    }
    // Zoomed, the picture's edge moves with it.
    frame()->SendCommand(ID_TOOL_POINT_A);
    view->SetZoomStep(ZoomStepOne() - 1);
    QApplication::processEvents();
    const ZoomFactor z = view->GetZoom();
    const int zoomedWidth = ZoomedLength(200, z);
    EXPECT_TRUE(shows(QPoint(zoomedWidth - 1, 64), Qt::CrossCursor));
    EXPECT_TRUE(shows(QPoint(zoomedWidth, 20), Qt::ArrowCursor));
    // A drag that leaves the picture keeps the cross-hair until the release.
    EXPECT_TRUE(shows(QPoint(50, 30), Qt::CrossCursor));
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 30));
    QTest::mouseMove(viewport, QPoint(150, 110));
    // Beyond the picture's bottom-right corner: its end clamped to that pixel.
    ASSERT_GT(ZoomedToPicture(110, z), 129);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->Gestures().GetPointToolA()->GetEnd() == CPoint(199, 129); }, 5000));
    EXPECT_EQ(viewport->cursor().shape(), Qt::CrossCursor);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(150, 110));
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewport->cursor().shape() == Qt::ArrowCursor; }, 5000));
}

TEST_F(EditorWindowTest, NewWindowSharesTheDocumentWithItsOwnTool)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 30, 30).c_str()));
    CMorvaneView* first = activeView();
    frame()->SendCommand(ID_TOOL_SCALE);
    frame()->SendCommand(ID_WINDOW_NEW);
    ASSERT_EQ(frame()->GetChildFrames().size(), 2u);
    CMorvaneView* second = activeView();
    ASSERT_NE(first, second);
    EXPECT_EQ(first->GetDocument(), second->GetDocument());
    EXPECT_EQ(first->Gestures().GetToolMode(), ToolGestures::modeScale);
    EXPECT_EQ(second->Gestures().GetToolMode(), ToolGestures::modePointA);
    EXPECT_EQ(frame()->GetChildFrames()[0]->GetWindowText(), "a.tga:1");
    // Closing one window of two asks nothing.
    first->GetDocument()->SetModifiedFlag();
    frame()->GetChildFrames()[1]->CloseFrame();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(frame()->GetChildFrames().size(), 1u);
}

TEST_F(EditorWindowTest, MainTitleNamesTheActiveWindowOnce)
{
    QMainWindow* window = frame()->GetMainWindow();
    auto title = [&] {
        QApplication::processEvents();
        return window->windowTitle().toStdString();
    };
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("eins.tga", 8, 8).c_str()));
    EXPECT_EQ(title(), "Morvane - eins.tga");
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("zwei.tga", 8, 8).c_str()));
    EXPECT_EQ(title(), "Morvane - zwei.tga");
    QMdiSubWindow* second = frame()->GetChildFrames()[1]->GetSubWindow();
    second->showMaximized();
    EXPECT_EQ(title(), "Morvane - zwei.tga") << "maximised: the name once";
    frame()->GetChildFrames()[0]->MDIActivate();
    EXPECT_EQ(title(), "Morvane - eins.tga");
    frame()->SendCommand(ID_WINDOW_NEW);
    EXPECT_EQ(title(), "Morvane - eins.tga:2");
    frame()->MDIGetActive()->GetSubWindow()->showNormal();
    EXPECT_EQ(title(), "Morvane - eins.tga:2");
    frame()->SendCommand(ID_FILE_CLOSE);
    frame()->SendCommand(ID_FILE_CLOSE);
    EXPECT_EQ(title(), "Morvane");
}

// Where new windows go and what cascade and tile make of them: each window
// fully inside the window area; new ones and cascaded ones one title bar
// apart, cascaded ones all of one size that leaves the area's last corner
// to the front window.
TEST_F(EditorWindowTest, WindowsStayInsideTheAreaWhenOpenedCascadedAndTiled)
{
    QMainWindow* window = frame()->GetMainWindow();
    window->resize(1000, 720);
    QMdiArea* area = frame()->GetMdiArea();
    QApplication::processEvents();
    const QRect inside = area->viewport()->rect();
    std::vector<QRect> opened;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(app->OpenDocumentFile(writeTga("b" + std::to_string(i) + ".tga", 500, 350).c_str()));
        QApplication::processEvents();
        opened.push_back(frame()->MDIGetActive()->GetSubWindow()->geometry());
    }
    const int step = opened[1].top() - opened[0].top();
    EXPECT_GE(step, 16) << "a title bar apart";
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(inside.contains(opened[static_cast<std::size_t>(i)])) << "inside";
        EXPECT_EQ(opened[static_cast<std::size_t>(i)].topLeft(), QPoint(i * step, i * step));
    }
    // The picture and its frame, whole: 500 x 350 fits.
    const QMargins m = frame()->MDIGetActive()->GetSubWindow()->contentsMargins();
    EXPECT_EQ(opened[0].size(), QSize(500 + m.left() + m.right(), 350 + m.top() + m.bottom()));

    frame()->SendCommand(ID_WINDOW_CASCADE);
    QApplication::processEvents();
    const auto windows = area->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(windows.size(), 5);
    const QSize cascaded(inside.width() - 4 * step, inside.height() - 4 * step);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windows[i]->geometry(), QRect(QPoint(i * step, i * step), cascaded));
    }
    EXPECT_EQ(windows.back()->geometry().bottomRight(), inside.bottomRight());

    frame()->SendCommand(ID_WINDOW_TILE_HORZ);
    QApplication::processEvents();
    for (QMdiSubWindow* sub : windows) {
        EXPECT_TRUE(inside.contains(sub->geometry()));
        for (QMdiSubWindow* other : windows) {
            if (other != sub) {
                EXPECT_FALSE(sub->geometry().intersects(other->geometry()));
            }
        }
    }
}

// A new window shows its whole picture and nothing more: its client area is
// the picture, with no scroll bars, whatever the style draws around it; a
// picture larger than the window area opens at the largest zoom that shows
// it whole.
TEST_F(EditorWindowTest, ANewWindowIsAsLargeAsItsPicture)
{
    QMainWindow* window = frame()->GetMainWindow();
    window->resize(1000, 720);
    QApplication::processEvents();
    const QSize area = frame()->GetMdiArea()->viewport()->size();
    struct Case {
        QSize picture;
        bool fitted;
    };
    for (const Case& c : {Case{{320, 240}, false}, Case{{37, 23}, false}, Case{{area.width() + 50, 200}, true},
                          Case{{300, area.height() * 3}, true}}) {
        SCOPED_TRACE(c.picture.width());
        const std::string name = "fit" + std::to_string(c.picture.width()) + ".tga";
        ASSERT_TRUE(app->OpenDocumentFile(writeTga(name, c.picture.width(), c.picture.height()).c_str()));
        CMorvaneView* view = activeView();
        auto* scroll = qobject_cast<QAbstractScrollArea*>(view->GetSafeHwnd());
        ASSERT_NE(scroll, nullptr);
        // As the user sees it once the window stands: placed again after the
        // events of its showing, and under a window manager once that has
        // shown it.
        EXPECT_TRUE(QTest::qWaitFor(
            [scroll] {
                return scroll->isVisible() && !scroll->horizontalScrollBar()->isVisible() &&
                       !scroll->verticalScrollBar()->isVisible();
            },
            10000))
            << "scroll bars: " << scroll->horizontalScrollBar()->isVisible() << " "
            << scroll->verticalScrollBar()->isVisible();
        const ZoomFactor z = view->GetZoom();
        const QSize shown(ZoomedLength(c.picture.width(), z), ZoomedLength(c.picture.height(), z));
        EXPECT_EQ(z.Below1(), c.fitted);
        if (c.fitted) {
            // The largest step: at the next one the window and its frame
            // would not fit the window area.
            const QMargins m = frame()->MDIGetActive()->GetSubWindow()->contentsMargins();
            const ZoomFactor next = ZoomSteps()[static_cast<std::size_t>(view->GetZoomStep() + 1)];
            EXPECT_TRUE(ZoomedLength(c.picture.width(), next) + m.left() + m.right() > area.width() ||
                        ZoomedLength(c.picture.height(), next) + m.top() + m.bottom() > area.height());
            EXPECT_TRUE(QRect(QPoint(), view->GetViewport()->size()).contains(QRect(QPoint(), shown)));
            EXPECT_TRUE(QRect(QPoint(), area).contains(frame()->MDIGetActive()->GetSubWindow()->geometry()));
        } else if (c.picture.width() >= 160) {
            EXPECT_EQ(view->GetViewport()->size(), c.picture);
        } else {
            // The smallest window is larger than a tiny picture.
            EXPECT_TRUE(QRect(QPoint(), view->GetViewport()->size()).contains(QRect(QPoint(), c.picture)));
        }
        frame()->MDIGetActive()->CloseFrame();
    }
}

// A zoom command gives a window the size of its picture at the new zoom,
// within the window area, until the user sizes it or it is maximised; beyond
// the picture the view shows the window area's colour.
TEST_F(EditorWindowTest, AWindowFollowsTheZoomUntilItIsSizedOrMaximised)
{
    QMainWindow* window = frame()->GetMainWindow();
    window->resize(1000, 720);
    QApplication::processEvents();
    const QRect area(QPoint(), frame()->GetMdiArea()->viewport()->size());
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("klein.tga", 200, 130).c_str()));
    CMorvaneView* view = activeView();
    QMdiSubWindow* sub = frame()->MDIGetActive()->GetSubWindow();
    QWidget* viewport = view->GetViewport();
    auto* scroll = qobject_cast<QAbstractScrollArea*>(view->GetSafeHwnd());
    const auto stands = [&](QSize client) {
        return QTest::qWaitFor([&] {
            return viewport->size() == client && !scroll->horizontalScrollBar()->isVisible() &&
                   !scroll->verticalScrollBar()->isVisible();
        });
    };
    ASSERT_TRUE(stands(QSize(200, 130))) << viewport->width() << " x " << viewport->height();

    frame()->SendCommand(ID_VIEW_ZOOM_IN);
    frame()->SendCommand(ID_VIEW_ZOOM_IN);
    EXPECT_EQ(view->GetZoom(), (ZoomFactor{3, 1}));
    EXPECT_TRUE(stands(QSize(600, 390))) << viewport->width() << " x " << viewport->height();
    // Moved far to the right and down, the window comes back as far as its new size needs.
    sub->move(area.width() - 300, area.height() - 200);
    frame()->SendCommand(ID_VIEW_ZOOM_OUT);
    EXPECT_TRUE(stands(QSize(400, 260))) << viewport->width() << " x " << viewport->height();
    EXPECT_TRUE(area.contains(sub->geometry()));
    // Larger than the area: as large as the area, scrolling.
    for (int i = 0; i < 3; ++i)
        frame()->SendCommand(ID_VIEW_ZOOM_IN);
    EXPECT_EQ(view->GetZoom(), (ZoomFactor{6, 1}));
    QApplication::processEvents();
    EXPECT_EQ(sub->geometry(), area);
    // Smaller than the smallest window: the rest is the window area's colour.
    view->SetZoomStep(ZoomStepOne() - 2);
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(sub->geometry()));
    view->PaintAll();
    const QColor workspace = frame()->GetMdiArea()->background().color();
    EXPECT_EQ(view->GetBackgroundColour(), workspace);
    EXPECT_NE(workspace.rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(view->Surface().pixel(viewport->width() - 1, viewport->height() - 1), workspace.rgb());
    EXPECT_NE(view->Surface().pixel(0, 0), workspace.rgb());

    // Sized by the user, the window keeps its size.
    sub->resize(500, 400);
    QApplication::processEvents();
    const QRect sized = sub->geometry();
    frame()->SendCommand(ID_VIEW_ZOOM_ACTUAL);
    frame()->SendCommand(ID_VIEW_ZOOM_IN);
    QApplication::processEvents();
    EXPECT_EQ(sub->geometry(), sized);
    // So does a maximised one, and it comes back to its own size.
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("zweites.tga", 200, 130).c_str()));
    QMdiSubWindow* second = frame()->MDIGetActive()->GetSubWindow();
    second->showMaximized();
    QApplication::processEvents();
    const QRect maximised = second->geometry();
    frame()->SendCommand(ID_VIEW_ZOOM_IN);
    QApplication::processEvents();
    EXPECT_TRUE(second->isMaximized());
    EXPECT_EQ(second->geometry(), maximised);
    second->showNormal();
    frame()->SendCommand(ID_VIEW_ZOOM_IN);
    view = activeView();
    viewport = view->GetViewport();
    scroll = qobject_cast<QAbstractScrollArea*>(view->GetSafeHwnd());
    EXPECT_TRUE(stands(QSize(600, 390))) << viewport->width() << " x " << viewport->height();
}

// Maximised (which only a window manager really does), the main window's
// area is the screen's: pictures larger than it still open inside it,
// without scroll bars, and cascade inside it.
TEST_F(EditorWindowTest, WindowsStayInsideTheAreaOfAMaximisedMainWindow)
{
    QMainWindow* window = frame()->GetMainWindow();
    window->showMaximized();
    // A window manager's new size may come after the state.
    const QRect screen = window->screen()->availableGeometry();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->isMaximized() && window->frameGeometry().width() >= screen.width() - 16; }, 10000));
    QApplication::processEvents();
    QMdiArea* area = frame()->GetMdiArea();
    const QRect inside = area->viewport()->rect();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(app->OpenDocumentFile(writeTga("c" + std::to_string(i) + ".tga", 1800, 1400).c_str()));
        QApplication::processEvents();
        EXPECT_TRUE(inside.contains(frame()->MDIGetActive()->GetSubWindow()->geometry())) << i;
    }
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    frame()->SendCommand(ID_WINDOW_CASCADE);
    QApplication::processEvents();
    for (QMdiSubWindow* sub : area->subWindowList())
        EXPECT_TRUE(inside.contains(sub->geometry()));
}

// A main window just shown has its backing store ready while it waits for
// the window manager, and what it then shows is its first paint, not the
// plain background the store was readied with.
TEST_F(EditorWindowTest, AWindowJustShownHasItsStoreReadyAndShowsItsFirstPaint)
{
    auto second = std::make_unique<CMainFrame>();
    ASSERT_TRUE(second->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    QMainWindow* window = second->GetMainWindow();
    second->ShowWindow(SW_SHOW);
    second->UpdateWindow();
    if (!window->windowHandle()->isExposed()) {
        ASSERT_TRUE(window->backingStore());
        EXPECT_EQ(window->backingStore()->size(), window->size()) << "ready before the first expose";
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QImage shown;
    const bool painted = QTest::qWaitFor(
        [&] {
            shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            return shown == window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        },
        20000);
    EXPECT_TRUE(painted) << "the window shows what its widgets paint";
    EXPECT_NE(shown.pixelColor(shown.width() / 2, shown.height() / 2), window->palette().window().color())
        << "the window area, not the background";
}

// The prompt of what the mouse rests on in an open menu.
std::string promptOver(GuiFixture& f, QMenu* menu, const QString& text)
{
    menu->popup(QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    f.frame()->ShowIdleMessage();
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            const QPoint at = menu->actionGeometry(a).center();
            // A menu takes moves near where the pointer was when it opened
            // for the pointer resting, until a few have come.
            for (int i = 0; i < 8; ++i) {
                QMouseEvent move(QEvent::MouseMove, at, menu->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(menu, &move);
            }
            // Read while the pointer rests there: on a real display the
            // pointer's own place comes back with the next events.
            const std::string prompt = f.frame()->GetStatusBarControl().GetPaneText(0);
            menu->hide();
            return prompt;
        }
    ADD_FAILURE() << "no item " << text.toStdString();
    menu->hide();
    return {};
}

TEST_F(EditorWindowTest, DisabledItemsAndTheWindowListShowTheirPrompts)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 8, 8).c_str()));
    QMenu* edit = menu("&Bearbeiten");
    frame()->UpdateMenuState(edit);
    // clang-format off
    const struct { const char* item; const char* prompt; } cases[] = {
        {"&Ausschneiden\tStrg+X", "Entfernt die Markierung und überträgt sie in die Zwischenablage."},
        {"&Kopieren\tStrg+C", "Kopiert die Markierung und überträgt sie in die Zwischenablage."},
        {"E&infügen\tStrg+V", "Fügt den Inhalt der Zwischenablage ein."},
        {"&Rückgängig\tStrg+Z", "Macht die letzte Aktion rückgängig."},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(promptOver(*this, edit, QString::fromUtf8(c.item)), c.prompt) << c.item;
    QMenu* windows = menu("&Fenster");
    emit windows->aboutToShow();
    EXPECT_EQ(promptOver(*this, windows, "&1 a.tga"), "Aktiviert dieses Fenster.");
}

// The window list marks the active window only: the others carry no empty
// check box. Arranged icons lie above the normal windows.
TEST_F(EditorWindowTest, WindowListAndArrangedIcons)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 300, 200).c_str()));
    QMdiSubWindow* a = frame()->MDIGetActive()->GetSubWindow();
    frame()->SendCommand(ID_WINDOW_NEW);
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("b.tga", 300, 200).c_str()));
    QMdiSubWindow* b = frame()->MDIGetActive()->GetSubWindow();
    QApplication::processEvents();
    QMenu* windows = menu("&Fenster");
    emit windows->aboutToShow();
    std::vector<std::string> marked, unmarked;
    for (QAction* action : windows->actions())
        if (action->property("afxWindowList").toBool() && !action->isSeparator())
            (action->isCheckable() ? marked : unmarked).push_back(action->text().toStdString());
    EXPECT_EQ(marked, std::vector<std::string>{"&3 b.tga"});
    EXPECT_EQ(unmarked, (std::vector<std::string>{"&1 a.tga:1", "&2 a.tga:2"}));

    // b minimised, then a brought forward over the place of b's icon.
    b->showMinimized();
    frame()->GetMdiArea()->setActiveSubWindow(a);
    a->setGeometry(frame()->GetMdiArea()->viewport()->rect());
    a->raise();
    QApplication::processEvents();
    frame()->SendCommand(ID_WINDOW_ARRANGE);
    QApplication::processEvents();
    const auto order = frame()->GetMdiArea()->subWindowList(QMdiArea::StackingOrder);
    EXPECT_GT(order.indexOf(b), order.indexOf(a)) << "the icon lies above the normal window";
    EXPECT_EQ(b->geometry().bottom(), frame()->GetMdiArea()->viewport()->height() - 1);
}

TEST_F(EditorWindowTest, AboutBoxShowsItsTexts)
{
    script.dialogAnswers.push_back({IDOK});
    frame()->SendCommand(ID_APP_ABOUT);
    ASSERT_EQ(script.dialogs.size(), 1u);
    const ShownDialog& about = script.dialogs[0];
    EXPECT_EQ(about.templateId, static_cast<int>(IDD_ABOUTBOX));
    EXPECT_EQ(about.caption, "Info über Morvane");
    EXPECT_EQ(about.ownerTitle, "Morvane") << "owned by the main window";
    EXPECT_TRUE(about.destroyed);
    const std::vector<std::string> texts = about.texts(-1);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], "Morvane, Version " MORVANE_VERSION);
    EXPECT_EQ(texts[3], "Der Code zum Laden und Speichern von JPEG-Bildern stammt von der Independent JPEG-Group.");
    EXPECT_EQ(about.texts(IDOK), std::vector<std::string>{"OK"});
    // The picture takes its bitmap's size.
    const RECT picture = about.controls[0].rect;
    EXPECT_EQ(picture.right - picture.left, AboutPicture().width());
    EXPECT_EQ(picture.bottom - picture.top, AboutPicture().height());
}

TEST_F(EditorWindowTest, ToolbarAndStatusBarShowAndHide)
{
    // Without a document, hide the toolbar; with one open it comes back and
    // goes again, and both bars keep their check marks.
    EXPECT_TRUE(menuItemEnabled("&Ansicht", ID_VIEW_TOOLBAR));
    frame()->SendCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(frame()->GetToolBarControl().IsVisible());
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 8, 8).c_str()));
    for (UINT id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR})
        EXPECT_TRUE(menuItemEnabled("&Ansicht", id)) << id;
    auto checked = [&](UINT id) {
        frame()->UpdateMenuState(menu("&Ansicht"));
        for (QAction* a : menu("&Ansicht")->actions())
            if (a->data().isValid() && a->data().toUInt() == id)
                return a->isChecked();
        return false;
    };
    EXPECT_FALSE(checked(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(checked(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(frame()->SendCommand(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(frame()->GetToolBarControl().IsVisible());
    EXPECT_TRUE(checked(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(frame()->SendCommand(ID_VIEW_STATUS_BAR));
    EXPECT_FALSE(frame()->GetStatusBarControl().IsVisible());
    EXPECT_TRUE(frame()->SendCommand(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(frame()->GetStatusBarControl().IsVisible());
    frame()->SendCommand(ID_FILE_CLOSE);
    ASSERT_TRUE(frame()->GetChildFrames().empty());
    frame()->SendCommand(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(frame()->GetStatusBarControl().IsVisible());
    // Tooltips and status prompts come from the strings.
    QAction* pointA = frame()->GetToolBarControl().GetButton(ID_TOOL_POINT_A);
    EXPECT_EQ(pointA->toolTip().toStdString(), "Punkt verschieben, Typ A");
    EXPECT_EQ(frame()->GetToolBarControl().GetButton(ID_TOOL_SCALE)->toolTip().toStdString(),
              "Vergrößern - Verkleinern");
    EXPECT_EQ(frame()->GetToolBarControl().GetButton(ID_FILE_OPEN)->statusTip().toStdString(),
              "Öffnet ein bestehendes Dokument.");
}

// The indicators follow the lock keys, and the display is asked only when
// they may have changed (a lock key's own event, the program gaining the
// focus), never on every idle pass: over X each question is a round trip.
TEST_F(EditorWindowTest, IndicatorsShowTheLockKeysThatAreOn)
{
    std::set<int> on = {VK_CAPITAL, VK_SCROLL};
    int asked = 0;
    Win32SetKeyStateSource([&](int key) -> SHORT {
        ++asked;
        return on.count(key) ? 1 : 0;
    });
    frame()->OnIdleUpdateCmdUI();
    CStatusBar& bar = frame()->GetStatusBarControl();
    EXPECT_EQ(bar.GetPaneText(1), "UF");
    EXPECT_EQ(bar.GetPaneText(2), "");
    EXPECT_EQ(bar.GetPaneText(3), "RF");

    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 40, 30).c_str()));
    QWidget* viewport = activeView()->GetViewport();
    asked = 0;
    for (int i = 0; i < 50; ++i) {
        QTest::mouseMove(viewport, QPoint(5 + i % 20, 5));
        frame()->OnIdleUpdateCmdUI();
    }
    EXPECT_EQ(asked, 0) << "moves and idle passes ask nothing";

    on = {VK_NUMLOCK};
    QTest::keyClick(frame()->GetMainWindow(), Qt::Key_NumLock);
    frame()->OnIdleUpdateCmdUI();
    EXPECT_EQ(bar.GetPaneText(1), "");
    EXPECT_EQ(bar.GetPaneText(2), "NUM");
    EXPECT_EQ(bar.GetPaneText(3), "");
    EXPECT_LE(asked, 3) << "once for each lock key";
    Win32SetKeyStateSource({});
}

// The first question goes to a thread of its own, which opens a connection
// to the display: the window does not wait for it, and its answer shows
// without any input.
TEST_F(EditorWindowTest, TheFirstLockKeyAnswerComesWithoutHoldingTheWindowUp)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool answer = false;
    Win32SetKeyStateSource([&](int key) -> SHORT {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return answer; });
        return key == VK_NUMLOCK ? 1 : 0;
    });
    Win32RestartKeyStates();
    frame()->OnIdleUpdateCmdUI();
    CStatusBar& bar = frame()->GetStatusBarControl();
    EXPECT_EQ(bar.GetPaneText(2), "") << "not known yet";
    {
        const std::lock_guard<std::mutex> lock(mutex);
        answer = true;
    }
    changed.notify_all();
    // Each wake of the event loop brings an idle pass.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frame()->OnIdleUpdateCmdUI();
            return bar.GetPaneText(2) == "NUM";
        },
        20000));
    EXPECT_EQ(bar.GetPaneText(1), "");
    Win32SetKeyStateSource({});
}

TEST_F(EditorWindowTest, ContextHelpModeShowsItsPromptAndOpensTheTopic)
{
    RecordedHelp help;
    const std::vector<UINT>& topics = help.topics;
    QTest::keyClick(frame()->GetMainWindow(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(frame()->IsInContextHelpMode());
    EXPECT_EQ(frame()->GetStatusBarControl().GetPaneText(0), "Wählen Sie das Objekt, zu dem Sie Hilfe wünschen.");
    frame()->GetToolBarControl().GetButton(ID_FILE_OPEN)->trigger();
    EXPECT_FALSE(frame()->IsInContextHelpMode());
    EXPECT_EQ(topics, std::vector<UINT>{ID_FILE_OPEN});
    EXPECT_TRUE(frame()->GetChildFrames().empty()) << "the command itself did not run";
    QTest::keyClick(frame()->GetMainWindow(), Qt::Key_F1);
    EXPECT_EQ(topics.back(), 0u) << "F1 without a document: the contents";

    // Escape leaves the mode, from the main window or a document window,
    // and opens no help.
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 8, 8).c_str()));
    for (QWidget* target : {static_cast<QWidget*>(frame()->GetMainWindow()), activeView()->GetViewport()}) {
        QTest::keyClick(frame()->GetMainWindow(), Qt::Key_F1, Qt::ShiftModifier);
        ASSERT_TRUE(frame()->IsInContextHelpMode());
        const std::size_t shown = topics.size();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(frame()->IsInContextHelpMode());
        EXPECT_EQ(frame()->GetStatusBarControl().GetPaneText(0), "Drücken Sie F1, um Hilfe zu erhalten");
        EXPECT_EQ(topics.size(), shown);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the help cursor goes too";
    }
}

TEST_F(EditorWindowTest, EveryFileOfTheCommandLineOpensAndOneThatFailsDoesNotEndTheProgram)
{
    CCommandLineInfo info;
    info.m_nShellCommand = CCommandLineInfo::FileOpen;
    info.m_strFileName = writeTga("a.tga", 4, 3);
    writeFile(dir.file("kaputt.tga"), {1, 2, 3});
    info.m_moreFileNames = {dir.file("kaputt.tga"), writeTga("c.tga", 5, 2)};
    EXPECT_TRUE(app->ProcessShellCommand(info));
    EXPECT_EQ(frame()->GetChildFrames().size(), 2u);
    EXPECT_FALSE(boxes.shown.empty()) << "the broken file says why";

    CCommandLineInfo none;
    none.m_nShellCommand = CCommandLineInfo::FileOpen;
    none.m_strFileName = dir.file("kaputt.tga");
    none.m_moreFileNames = {dir.file("fehlt.tga")};
    EXPECT_FALSE(app->ProcessShellCommand(none)) << "nothing opened";
}

}  // namespace
