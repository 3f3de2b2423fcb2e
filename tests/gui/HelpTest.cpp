#include "GuiFixture.h"
#include "Resource.h"
#include "afxhelp.h"
#include "winwindows.h"

#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

namespace {

// Waits until a window manager has placed the window and put its frame
// around it, which it does a moment after the window is shown: it is on
// the screen then. Offscreen there is no frame.
bool waitForItsFrame(QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    if (QGuiApplication::platformName() == "offscreen")
        return true;
    return QTest::qWaitFor(
        [window] { return window->windowHandle() && !window->windowHandle()->frameMargins().isNull(); }, 10000);
}

TEST(HelpFileTest, EveryCommandOfTheMenusAndToolbarHasATopic)
{
    const std::vector<HelpTopic> topics = AfxReadHelpFile(MORVANE_HELP_FILE);
    ASSERT_FALSE(topics.empty());
    EXPECT_EQ(topics.front().id, 0u);
    EXPECT_EQ(topics.front().title, "Inhalt");
    RegisterMorvaneResources();
    std::vector<UINT> ids;
    const std::function<void(const std::vector<MenuItemResource>&)> collect = [&](const auto& items) {
        for (const MenuItemResource& item : items) {
            collect(item.items);
            if (item.id && item.id != ID_FILE_MRU_FILE1)
                ids.push_back(item.id);
        }
    };
    for (const auto& [id, menu] : AfxResources().menus)
        collect(menu);
    for (UINT id : AfxResources().toolbars[IDR_MAINFRAME].items)
        if (id)
            ids.push_back(id);
    for (UINT id : ids)
        EXPECT_EQ(AfxFindHelpTopic(topics, id)->id, id) << "no topic for " << id;
    EXPECT_EQ(AfxFindHelpTopic(topics, 12345)->id, 0u) << "unknown ids show the contents";
}

// F1 in a picture's window shows the topic of its type; "Öffnen" names every
// extension that picks a type.
TEST(HelpFileTest, EveryDocumentTypeHasATopicAndItsExtensionsAreNamed)
{
    const std::vector<HelpTopic> topics = AfxReadHelpFile(MORVANE_HELP_FILE);
    const QString open = QString::fromStdString(AfxFindHelpTopic(topics, ID_FILE_OPEN)->text);
    for (const DocumentType& type : DocumentTypes()) {
        EXPECT_EQ(AfxFindHelpTopic(topics, type.resourceId)->id, type.resourceId) << type.filterName;
        for (const QString& extension : QString(type.extensions).toLower().split(';'))
            EXPECT_TRUE(open.contains(QRegularExpression(QRegularExpression::escape(extension) + "\\b")))
                << extension.toStdString();
    }
}

using HelpViewerTest = GuiFixture;

// A click as the window system delivers it, which a modal dialog blocks
// for every window it does not own.
void clickAt(QWidget* widget, QPoint at)
{
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
    QApplication::processEvents();
}

TEST_F(HelpViewerTest, HelpAskedForFromAModalDialogAnswersWhileTheDialogIsOpen)
{
    app->m_pszHelpFilePath = MORVANE_HELP_FILE;
    // An application-modal dialog, as the program's dialogs run, whose help
    // button asks for the help of the JPEG settings.
    QDialog modal(frame()->GetMainWindow());
    modal.setWindowModality(Qt::ApplicationModal);
    modal.setGeometry(30, 60, 240, 160);
    auto* button = new QPushButton("Hilfe", &modal);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    QObject::connect(button, &QPushButton::clicked, [&] { app->WinHelp(IDR_MORVATYPE_JPG); });
    QString before, after;
    QTimer::singleShot(0, [&] {
        // However the checks end (an ASSERT returns at once), the dialog
        // closes, so that a failure is reported instead of waited for.
        const QScopeGuard closeTheDialog([&modal] {
            if (modal.isVisible())
                modal.reject();
        });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&modal));
        clickAt(button, button->rect().center());
        ASSERT_EQ(pressed, 1);
        auto* viewer = frame()->GetMainWindow()->findChild<QDialog*>("afxHelpViewer");
        ASSERT_TRUE(viewer && viewer->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
        // Beside the dialog, not over it, and inside the screen.
        ASSERT_TRUE(waitForItsFrame(&modal) && waitForItsFrame(viewer));
        EXPECT_FALSE(viewer->frameGeometry().intersects(modal.frameGeometry()));
        EXPECT_TRUE(viewer->screen()->availableGeometry().contains(viewer->frameGeometry()));
        auto* list = viewer->findChild<QListWidget*>("afxHelpTopics");
        auto* text = viewer->findChild<QTextBrowser*>("afxHelpText");
        before = text->toPlainText();
        clickAt(list->viewport(), list->visualItemRect(list->item(0)).center());
        after = text->toPlainText();
        clickAt(button, button->rect().center());
        EXPECT_EQ(pressed, 2) << "the dialog answers too";
        modal.accept();
    });
    modal.exec();
    EXPECT_TRUE(before.contains("JPEG")) << before.toStdString();
    EXPECT_NE(after, before) << "the click on the contents reached the viewer";
    EXPECT_TRUE(after.startsWith("Inhalt")) << after.toStdString();

    // The dialog gone, the viewer stays and answers, the main window's again.
    auto* viewer = frame()->GetMainWindow()->findChild<QDialog*>("afxHelpViewer");
    ASSERT_TRUE(viewer && viewer->isVisible());
    EXPECT_EQ(viewer->windowHandle()->transientParent(), frame()->GetMainWindow()->windowHandle());
    auto* list = viewer->findChild<QListWidget*>("afxHelpTopics");
    clickAt(list->viewport(), list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(HelpViewerTest, EveryTopicTitleShowsWhole)
{
    AfxHelpViewer(MORVANE_HELP_FILE, 0);
    auto* viewer = frame()->GetMainWindow()->findChild<QDialog*>("afxHelpViewer");
    ASSERT_TRUE(viewer && QTest::qWaitForWindowExposed(viewer));
    auto* list = viewer->findChild<QListWidget*>("afxHelpTopics");
    ASSERT_GT(list->count(), 3);
    QApplication::processEvents();
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    viewer->close();
}

// Message boxes stand over the window the user works in, as its dialogs do,
// without minimise and maximise buttons.
TEST(MessageBoxTest, StandsOverTheWindowInUse)
{
    static int argc = 1;
    static char name[] = "morvane";
    static char* argv[] = {name, nullptr};
    AfxInitQt(argc, argv);
    QWidget owner;
    owner.setWindowTitle("Besitzer");
    owner.setGeometry(60, 80, 560, 380);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    QWidget* parent = nullptr;
    Qt::WindowFlags flags;
    QRect box, around;
    QTimer::singleShot(0, [&] {
        QWidget* shown = nullptr;
        // However the checks end, the box closes, so that a failure is
        // reported instead of waited for.
        const QScopeGuard closeTheBox([&shown] {
            if (QWidget* box = shown ? shown : QApplication::activeModalWidget())
                box->close();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return (shown = QApplication::activeModalWidget()) && shown->isVisible(); }));
        ASSERT_TRUE(waitForItsFrame(shown) && waitForItsFrame(&owner));
        parent = shown->parentWidget();
        flags = shown->windowFlags();
        box = shown->frameGeometry();
        around = owner.frameGeometry();
    });
    MessageBoxA(nullptr, "Ein Text", "Morvane", MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(parent, &owner);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Centred, up to the frame's own size: a window not yet mapped is
    // placed before the window manager has told its frame.
    const QSize frameSize = around.size() - owner.size();
    EXPECT_LE(std::abs(box.center().x() - around.center().x()), frameSize.width() + 1) << box.x() << " " << around.x();
    EXPECT_LE(std::abs(box.center().y() - around.center().y()), frameSize.height() + 1) << box.y() << " " << around.y();
}

TEST(HelpFileTest, AHelpFileThatCannotBeReadIsNamedInTheMessage)
{
    ScriptedMessageBoxes boxes;
    AfxHelpViewer("/nicht/da/Morvane.hlp", 0);
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Die Hilfedatei /nicht/da/Morvane.hlp konnte nicht geöffnet werden."});
}

TEST(HelpFileTest, FoundBesideTheProgramElseInItsPackagesDataFolder)
{
    TempDir dir;
    const std::filesystem::path root = dir.path();
    for (const char* folder : {"usr/bin", "usr/share/morvane", "opt/Morvane", "opt/share/Morvane"})
        std::filesystem::create_directories(root / folder);
    writeFile((root / "usr/share/morvane/morvane.hlp").string(), {'#'});
    writeFile((root / "opt/share/Morvane/Morvane.hlp").string(), {'#'});
    const struct {
        const char* program;
        const char* help;
    } cases[] = {
        {"usr/bin/morvane", "usr/share/morvane/morvane.hlp"},
        // Only a "bin" folder has a data folder beside it.
        {"opt/Morvane/Morvane.exe", "opt/Morvane/Morvane.hlp"},
        // Nothing anywhere: the name beside the program, for the viewer's message.
        {"usr/bin/morvane-other", "usr/bin/morvane-other.hlp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AfxHelpFilePathFor((root / c.program).string()), (root / c.help).string());

    writeFile((root / "usr/bin/morvane.hlp").string(), {'#'});
    EXPECT_EQ(AfxHelpFilePathFor((root / "usr/bin/morvane").string()), (root / "usr/bin/morvane.hlp").string())
        << "the file beside the program comes first";
}

}  // namespace
