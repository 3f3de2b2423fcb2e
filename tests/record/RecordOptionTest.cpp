// The editor started as "morvane --record FILE PICTURE", in process on Qt's
// offscreen platform.
#include "BackgroundOpen.h"
#include "GuiFixture.h"
#include "MainFrm.h"
#include "MorvaneApp.h"
#include "MorvaneDoc.h"
#include "MorvaneView.h"
#include "PictureFiles.h"
#include "Resource.h"
#include "RowGate.h"
#include "afxtesting.h"
#include "winlocations.h"

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

struct RecordOptionTest : ::testing::Test {
    TempDir dir;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<CMorvaneApp> app;
    std::string picture = dir.file("bild.tga");
    std::string record = dir.file("schritte.txt");

    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "morvane";
        static char* argv[] = {name, nullptr};
        Win32OverrideLocation(Win32Location::WindowsDirectory, dir.path().string());
        AfxInitQt(argc, argv);
        // Each picture opens whole before the program goes on.
        BackgroundOpen::SetWait(std::chrono::hours(1));
        writeFile(picture, tgaHeader(2, 200, 150).raw(patternRows(200, 150)));
    }

    void TearDown() override
    {
        finish();
        Win32ResetLocations();
    }

    void finish()
    {
        if (auto* main = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr) {
            for (CDocument* doc : app->GetOpenDocuments())
                doc->SetModifiedFlag(FALSE);
            main->CloseMainWindow();
            delete main;
        }
        app.reset();
    }

    // What the command line "--record recordPath picture [more...]" starts.
    bool start(const std::string& recordPath, const std::vector<std::string>& more = {},
               PictureLoad::RowsReadHook rowsRead = {})
    {
        app = std::make_unique<CMorvaneApp>();
        app->SetRowsReadHook(std::move(rowsRead));
        AfxSetAppTitle("Morvane");
        app->m_arguments = {picture};
        app->m_arguments.insert(app->m_arguments.end(), more.begin(), more.end());
        app->m_strRecordPath = recordPath;
        return app->InitInstance();
    }

    CMainFrame* frame() const { return dynamic_cast<CMainFrame*>(app->m_pMainWnd); }

    void drag(QPoint from, QPoint to)
    {
        QWidget* viewport = dynamic_cast<CMorvaneView*>(frame()->GetActiveView())->GetViewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }

    std::string recorded() const
    {
        const auto bytes = readFile(record);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(RecordOptionTest, StepsInEveryWindowOnThePictureReachTheFileAtOnce)
{
    writeFile(record, std::vector<std::uint8_t>(100, '#'));
    ASSERT_TRUE(start(record));
    EXPECT_EQ(recorded(), "") << "an old file is emptied at the start";
    drag(QPoint(40, 30), QPoint(60, 50));
    EXPECT_EQ(recorded(), "a:40,30,60,50\n");

    frame()->SendCommand(ID_WINDOW_NEW);
    QApplication::processEvents();
    frame()->SendCommand(ID_TOOL_POINT_B);
    drag(QPoint(100, 80), QPoint(90, 120));
    frame()->SendCommand(ID_EDIT_UNDO);
    EXPECT_EQ(recorded(), "a:40,30,60,50\nb:100,80,90,120\nundo\n");

    // Another picture has a record of its own, which goes nowhere.
    const std::string other = dir.file("anderes.tga");
    writeFile(other, tgaHeader(2, 50, 40).raw(patternRows(50, 40)));
    ASSERT_TRUE(app->OpenDocumentFile(other.c_str()));
    drag(QPoint(10, 10), QPoint(20, 20));
    EXPECT_EQ(recorded(), "a:40,30,60,50\nb:100,80,90,120\nundo\n");
    EXPECT_TRUE(boxes.shown.empty());
}

// A picture read in the background is recorded too: the recording starts
// while its window stands, and the steps after the picture is whole reach
// the file, in picture pixels at the zoom it opened at (too tall for the
// window at 1:1).
TEST_F(RecordOptionTest, APictureReadInTheBackgroundIsRecordedOnceItIsWhole)
{
    writeFile(picture, tgaHeader(2, 700, 1000).raw(patternRows(700, 1000)));
    BackgroundOpen::SetWait(std::chrono::milliseconds(0));
    RowGate gate(1);
    ASSERT_TRUE(start(record, {}, gate.Hook()));
    ASSERT_TRUE(gate.WaitUntilHeld());
    auto* doc = dynamic_cast<CMorvaneDoc*>(frame()->GetActiveDocument());
    ASSERT_TRUE(doc && doc->IsLoading());
    gate.Release();
    ASSERT_TRUE(QTest::qWaitFor([doc] { return !doc->IsLoading(); }, 20000));
    drag(QPoint(40, 30), QPoint(60, 50));
    const ZoomFactor z = dynamic_cast<CMorvaneView*>(frame()->GetActiveView())->GetZoom();
    ASSERT_TRUE(z.Below1());
    const auto at = [z](int d) { return std::to_string(ZoomedToPicture(d, z)); };
    EXPECT_EQ(recorded(), "a:" + at(40) + "," + at(30) + "," + at(60) + "," + at(50) + "\n");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RecordOptionTest, OfSeveralPicturesTheFirstIsRecorded)
{
    const std::string other = dir.file("anderes.tga");
    writeFile(other, tgaHeader(2, 50, 40).raw(patternRows(50, 40)));
    ASSERT_TRUE(start(record, {other}));
    ASSERT_EQ(frame()->GetChildFrames().size(), 2u);
    drag(QPoint(10, 10), QPoint(20, 20));  // in the active window: the last picture
    EXPECT_EQ(recorded(), "");
    ASSERT_TRUE(app->OpenDocumentFile(picture.c_str()));  // brings the first to the front
    drag(QPoint(40, 30), QPoint(60, 50));
    EXPECT_EQ(recorded(), "a:40,30,60,50\n");
}

TEST_F(RecordOptionTest, AFileThatCannotBeWrittenEndsTheStartAndLeavesThePicture)
{
    const auto original = readFile(picture);
    // clang-format off
    struct Case { std::string path; std::string message; } cases[] = {
        {picture, picture + " ist das Bild selbst."},
        {dir.file("fehlt/schritte.txt"), dir.file("fehlt/schritte.txt") + " wurde nicht gefunden."},
        {dir.path().string(), dir.path().string() + " ist keine gewöhnliche Datei."},
    };
    // clang-format on
    for (const Case& c : cases) {
        boxes.shown.clear();
        EXPECT_FALSE(start(c.path)) << c.path;
        EXPECT_EQ(boxes.texts(),
                  std::vector<std::string>{"Die Schritte können nicht aufgezeichnet werden: " + c.message});
        EXPECT_EQ(readFile(picture), original);
        finish();
    }
}

TEST_F(RecordOptionTest, AFailedWriteIsToldOnceAndEndsTheRecording)
{
    ASSERT_TRUE(start(record));
    drag(QPoint(40, 30), QPoint(60, 50));
    // The file may not grow beyond what it holds: the next line fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = recorded().size();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    drag(QPoint(100, 80), QPoint(90, 120));
    drag(QPoint(10, 10), QPoint(20, 20));
    frame()->SendCommand(ID_EDIT_UNDO);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Die Aufzeichnung ist abgebrochen: Der Datenträger ist voll: " +
                                                      record + " konnte nicht vollständig geschrieben werden."});
    EXPECT_EQ(recorded(), "a:40,30,60,50\n") << "what was recorded stays";
}

}  // namespace

namespace {

// "Schritt zurück" (Strg+Alt+Z) and "Schritt vor" (Strg+Umschalt+Z) in the
// window: enabled where there is a step to go to, the recording cut back
// and written again, the modified flag of the position.
TEST_F(RecordOptionTest, StepBackAndForwardByKeysKeepTheRecording)
{
    ASSERT_TRUE(start(record));
    auto* doc = dynamic_cast<CMorvaneDoc*>(frame()->GetActiveDocument());
    QWidget* window = frame()->GetMainWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << "the keys go to the active window";
    EXPECT_FALSE(frame()->SendCommand(ID_STEP_BACK)) << "nothing to go back to";
    EXPECT_FALSE(frame()->SendCommand(ID_STEP_FORWARD));
    drag(QPoint(40, 30), QPoint(60, 50));
    frame()->SendCommand(ID_TOOL_POINT_B);
    drag(QPoint(100, 80), QPoint(90, 120));
    const std::vector<std::uint8_t> after2 = doc->GetWorkImage()->SourceCopy();
    const std::string both = "a:40,30,60,50\nb:100,80,90,120\n";
    ASSERT_EQ(recorded(), both);

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(recorded(), "a:40,30,60,50\n");
    const WorkImage& image = *doc->GetWorkImage();
    EXPECT_TRUE(std::vector<std::uint8_t>(image.Bits(), image.Bits() + image.BufferSize()) == after2)
        << "the picture after the first step, which the second began from";
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(recorded(), "");
    EXPECT_FALSE(doc->IsModified()) << "as opened";
    EXPECT_FALSE(frame()->SendCommand(ID_STEP_BACK));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(recorded(), both);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(frame()->SendCommand(ID_STEP_FORWARD)) << "nothing ahead";

    // "Rückgängig" is unchanged, and a step of its own.
    EXPECT_TRUE(image.SourceCopy() == after2) << "the source after going forward, which Rückgängig restores";
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(recorded(), both + "undo\n");
    EXPECT_TRUE(std::vector<std::uint8_t>(image.Bits(), image.Bits() + image.BufferSize()) == after2);
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace

namespace {

std::vector<std::uint8_t> pixelsOf(CMorvaneDoc& doc)
{
    const WorkImage& image = *doc.GetWorkImage();
    return {image.Bits(), image.Bits() + image.BufferSize()};
}

// "Schritte speichern…" writes the steps up to the current one as a
// recording would, after the picture's size; "Schritte anwenden…" applies
// them to another picture, scaled to its width as morvane-batch --scale
// does, each a step of its history; a malformed file changes nothing.
TEST_F(RecordOptionTest, SavedStepsApplyToAPictureOfAnotherSize)
{
    ScriptedModals modals;
    ASSERT_TRUE(start(record));
    drag(QPoint(40, 30), QPoint(60, 50));
    frame()->SendCommand(ID_TOOL_SCALE);
    drag(QPoint(20, 20), QPoint(120, 90));
    frame()->SendCommand(ID_SCALE_GROW);
    frame()->SendCommand(ID_SCALE_GROW);
    frame()->SendCommand(ID_TOOL_POINT_B);
    drag(QPoint(100, 80), QPoint(90, 121));
    frame()->SendCommand(ID_STEP_BACK);
    const std::string steps = dir.file("gespeichert");
    modals.answers.push_back(ModalAnswer{true, steps, IDOK, {}});
    frame()->SendCommand(ID_FILE_SAVE_STEPS);
    ASSERT_EQ(modals.asked.size(), 1u);
    EXPECT_EQ(modals.asked[0].title, "Schritte speichern");
    const std::vector<std::uint8_t> saved = readFile(steps + ".txt");
    EXPECT_EQ(std::string(saved.begin(), saved.end()),
              "# Bildgröße: 200 x 150\na:40,30,60,50\nscale:20,20,120,90,++\n");

    // On a picture twice as wide, as morvane-batch --scale 2 replays them.
    const std::string wide = dir.file("breit.tga");
    writeFile(wide, tgaHeader(2, 400, 300).raw(patternRows(400, 300)));
    ASSERT_TRUE(app->OpenDocumentFile(wide.c_str()));
    auto* doc = dynamic_cast<CMorvaneDoc*>(frame()->GetActiveDocument());
    modals.answers.push_back(ModalAnswer{true, steps + ".txt", IDOK, {}});
    frame()->SendCommand(ID_FILE_APPLY_STEPS);
    EXPECT_EQ(doc->GetStepRecord().Lines(), (std::vector<std::string>{"a:80,60,120,100", "scale:40,40,240,180,++"}));
    const std::string out = dir.file("batch.bmp");
    const std::string command = std::string(MORVANE_BATCH) + " --scale 2 --steps " + steps + ".txt " + wide + " " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::uint8_t> bmp = readFile(out);
    EXPECT_TRUE(pixelsOf(*doc) == std::vector<std::uint8_t>(bmp.begin() + 54, bmp.end()));
    EXPECT_TRUE(doc->IsModified());
    frame()->SendCommand(ID_STEP_BACK);
    frame()->SendCommand(ID_STEP_BACK);
    EXPECT_FALSE(doc->IsModified()) << "each applied step is gone back through";

    // A malformed file: the batch's message with the line, nothing changed.
    const std::string bad = dir.file("kaputt.txt");
    const std::string badText = "a:1,2,3,4\n# gut\nb:1,2,3\n";
    writeFile(bad, std::vector<std::uint8_t>(badText.begin(), badText.end()));
    const std::vector<std::uint8_t> before = pixelsOf(*doc);
    modals.answers.push_back(ModalAnswer{true, bad, IDOK, {}});
    frame()->SendCommand(ID_FILE_APPLY_STEPS);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Zeile 3 in " + bad + ": ungültiger Schritt b:1,2,3 (b braucht 4 Koordinaten)");
    EXPECT_TRUE(pixelsOf(*doc) == before);
    EXPECT_TRUE(doc->GetStepRecord().Lines().empty());
    EXPECT_EQ(doc->GetStepRecord().Ahead().size(), 2u) << "the steps ahead stay";
    EXPECT_FALSE(doc->IsModified());
}

}  // namespace

namespace {

std::vector<std::string> listed(QListWidget* list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back((list->item(i)->font().bold() ? "> " : "") + list->item(i)->text().toStdString());
    return texts;
}

// "Ansicht" → "Verlauf": the active picture's steps in words, the current
// one marked; a click on one goes there, and the list follows the active
// window.
TEST_F(RecordOptionTest, TheWindowVerlaufListsTheStepsAndGoesWhereItIsClicked)
{
    ASSERT_TRUE(start(record));
    auto* doc = dynamic_cast<CMorvaneDoc*>(frame()->GetActiveDocument());
    CHistoryBar& bar = frame()->GetHistoryBar();
    EXPECT_FALSE(bar.IsVisible());
    frame()->SendCommand(ID_VIEW_HISTORY);
    ASSERT_TRUE(bar.IsVisible());
    QListWidget* list = bar.GetList();
    drag(QPoint(40, 30), QPoint(60, 50));
    frame()->SendCommand(ID_TOOL_SCALE);
    drag(QPoint(20, 20), QPoint(120, 90));
    for (UINT click : {ID_SCALE_GROW, ID_SCALE_GROW, ID_SCALE_GROW, ID_SCALE_SHRINK})
        frame()->SendCommand(click);
    frame()->SendCommand(ID_EDIT_UNDO);
    frame()->OnIdleUpdateCmdUI();
    EXPECT_EQ(listed(list), (std::vector<std::string>{"Geöffnet", "Punkt verschieben, Typ A",
                                                      "Vergrößern ×3, Verkleinern", "> Rückgängig"}));

    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(recorded(), "a:40,30,60,50\n");
    EXPECT_EQ(listed(list), (std::vector<std::string>{"Geöffnet", "> Punkt verschieben, Typ A",
                                                      "Vergrößern ×3, Verkleinern", "Rückgängig"}));
    EXPECT_TRUE(doc->IsModified());

    // Another picture's window: its own steps; back: the first one's again.
    const std::string other = dir.file("anderes.tga");
    writeFile(other, tgaHeader(2, 50, 40).raw(patternRows(50, 40)));
    ASSERT_TRUE(app->OpenDocumentFile(other.c_str()));
    frame()->OnIdleUpdateCmdUI();
    EXPECT_EQ(listed(list), (std::vector<std::string>{"> Geöffnet"}));
    frame()->GetMdiArea()->activatePreviousSubWindow();
    frame()->OnIdleUpdateCmdUI();
    EXPECT_EQ(listed(list).size(), 4u);

    // The menu item hides it again.
    frame()->SendCommand(ID_VIEW_HISTORY);
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace

namespace {

// The memory the history may keep is a setting of the profile, in megabytes.
TEST_F(RecordOptionTest, TheHistoryBudgetIsASettingOfTheProfile)
{
    const std::uint64_t before = StepStates::Budget();
    {
        CMorvaneApp writer;
        AfxSetAppTitle("Morvane");
        ASSERT_TRUE(writer.WriteProfileInt("Settings", "HistoryMegabytes", 3));
    }
    ASSERT_TRUE(start(record));
    EXPECT_EQ(StepStates::Budget(), std::uint64_t{3} << 20);
    StepStates::SetBudget(before);
}

}  // namespace
