#include "GuiFixture.h"
#include "Resource.h"
#include "RestoreAtExit.h"
#include "afxdrawdib.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <QUrl>

namespace {

using FrameworkServicesTest = GuiFixture;

TEST_F(FrameworkServicesTest, DroppedFilesOpen)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(writeTga("a.tga", 4, 4))),
                  QUrl::fromLocalFile(QString::fromStdString(writeTga("b.tga", 4, 4)))});
    QMainWindow* window = frame()->GetMainWindow();
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    EXPECT_EQ(frame()->GetChildFrames().size(), 2u);
}

TEST_F(FrameworkServicesTest, WithoutDrawingTheViewSaysSoOncePerWindowAndStillWorks)
{
    {
        const RestoreAtExit drawingAgain([] { AfxSetDrawDibAvailable(true); });
        AfxSetDrawDibAvailable(false);
        ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 20, 20).c_str()));
        frame()->SendCommand(ID_WINDOW_NEW);
    }
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>(2, "Konnte Video für Windows nicht öffnen")));
    EXPECT_EQ(boxes.shown[0].icon(), MB_ICONEXCLAMATION);
    CMorvaneView* view = activeView();
    EXPECT_EQ(view->GetDrawDib(), nullptr);
    frame()->SendCommand(ID_EDIT_UNDO);
    EXPECT_TRUE(view->GetDocument()->IsModified()) << "tools still change the document";
}

TEST_F(FrameworkServicesTest, PrintGoesThroughThePrintDialogIntoAFile)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 40, 30).c_str()));
    const std::string pdf = dir.file("druck.pdf");
    modals.answers.push_back({true, pdf, IDOK, {}});
    QTest::keyClick(frame()->GetMainWindow(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(modals.asked.size(), 1u);
    EXPECT_EQ(modals.asked[0].kind, ModalRequest::print);
    EXPECT_EQ(modals.asked[0].title, "Drucken");
    const auto bytes = readFile(pdf);
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");

    modals.answers.push_back({false, {}, IDCANCEL, {}});
    std::filesystem::remove(pdf);
    frame()->SendCommand(ID_FILE_PRINT);
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "cancelled: nothing printed";

    // Printing from the command line asks nothing.
    const std::size_t asked = modals.asked.size();
    frame()->SendCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(modals.asked.size(), asked);
}

// The real dialog, as the user sees it: what it shows, then a file chosen.
struct RealPrintSetup {
    std::string title;
    std::vector<std::string> buttons;
};

RealPrintSetup setUpPrinterIntoFile(CMainFrame* frame, const std::string& pdf)
{
    RealPrintSetup seen;
    // The fixture's script steps aside: the real dialog is shown.
    struct RealDialogs : AfxServicesOverride {
        std::optional<ModalAnswer> AskModal(const ModalRequest&) override { return std::nullopt; }
    } real;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        seen.title = dialog->windowTitle().toStdString();
        for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
            if (b->isVisibleTo(dialog))
                seen.buttons.push_back(b->text().remove('&').toStdString());
        auto* file = dialog->findChild<QLineEdit*>("filename");
        ASSERT_TRUE(file);
        file->setText(QString::fromStdString(pdf));
        dialog->accept();
    });
    frame->SendCommand(ID_FILE_PRINT_SETUP);
    return seen;
}

bool isPdf(const std::string& path)
{
    const auto bytes = readFile(path);
    return bytes.size() > 100 && std::string(bytes.begin(), bytes.begin() + 5) == "%PDF-";
}

TEST_F(FrameworkServicesTest, PrintSetupChoosesWherePrintsGoAndKeepsIt)
{
    const std::string setUp = dir.file("eingerichtet.pdf"), other = dir.file("anders.pdf");
    const RealPrintSetup seen = setUpPrinterIntoFile(frame(), setUp);
    EXPECT_EQ(seen.title, "Druckereinrichtung");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK", "Abbrechen"})) << "it sets up, it does not print";
    EXPECT_FALSE(std::filesystem::exists(setUp)) << "setting up prints nothing";

    // Printing without asking goes where the setup chose; the print dialog
    // starts from it.
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 40, 30).c_str()));
    frame()->SendCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_TRUE(isPdf(setUp));
    std::filesystem::remove(setUp);
    modals.answers.push_back({true, {}, IDOK, {}});
    frame()->SendCommand(ID_FILE_PRINT);
    ASSERT_EQ(modals.asked.size(), 1u);
    EXPECT_EQ(modals.asked[0].initialPath, setUp);
    EXPECT_TRUE(isPdf(setUp));

    // What the print dialog chose is the next setup's start; a cancelled
    // setup changes nothing.
    modals.answers.push_back({true, other, IDOK, {}});
    frame()->SendCommand(ID_FILE_PRINT);
    EXPECT_TRUE(isPdf(other));
    frame()->SendCommand(ID_FILE_PRINT_SETUP);
    ASSERT_EQ(modals.asked.size(), 3u);
    EXPECT_EQ(modals.asked[2].kind, ModalRequest::printSetup);
    EXPECT_EQ(modals.asked[2].initialPath, other);
    std::filesystem::remove(other);
    frame()->SendCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_TRUE(isPdf(other));
}

TEST_F(FrameworkServicesTest, PreviewEndsWithItsOwnCommand)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 40, 30).c_str()));
    std::string closeText, closePrompt;
    modals.answers.push_back({true, {}, IDOK, [&](void* p) {
                                  auto* preview = static_cast<QPrintPreviewDialog*>(p);
                                  QAction* close = preview->findChild<QAction*>("afxPreviewClose");
                                  ASSERT_TRUE(close);
                                  closeText = close->text().toStdString();
                                  closePrompt = close->statusTip().toStdString();
                              }});
    frame()->SendCommand(ID_FILE_PRINT_PREVIEW);
    ASSERT_EQ(modals.asked.size(), 1u);
    EXPECT_EQ(modals.asked[0].title, "Seitenansicht");
    EXPECT_EQ(closeText, "Seitenansicht beenden");
    EXPECT_EQ(closePrompt, "Beendet die Seitenansicht.");
}

}  // namespace
