// The toolbar undocked by dragging its handle: its own window with a
// caption, buttons that work, rows that follow the window's size, and the
// ways back into the frame.
#include "GuiFixture.h"
#include "Resource.h"
#include "afxfloatbar.h"

#include <QLabel>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace {

struct FloatingBarTest : GuiFixture {
    CToolBar& bar() const { return frame()->GetToolBarControl(); }
    CMiniDockFrame* floating() const { return bar().GetFloatingFrame(); }

    // Presses at a point of a top-level window and releases at another,
    // through the window system's path, as a person drags. The points are
    // the window's at the start: a window that moves under the mouse keeps
    // the pointer's place on the screen.
    void drag(QWidget* window, QPoint from, QPoint to) const
    {
        const QPoint start = window->mapToGlobal(from), end = window->mapToGlobal(to);
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(window->windowHandle(), window->mapFromGlobal(start + (end - start) * i / 10));
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, window->mapFromGlobal(end));
        QApplication::processEvents();
        settle();
    }

    // A window manager answers the frame's resizes later than the frame lays
    // out its buttons, on a busy machine much later, and until then the
    // window reports an earlier size: waits until the window has the size
    // of its layout (the caption spans it inside the border, the last row
    // ends a border above its bottom).
    void settle() const
    {
        CMiniDockFrame* frame = floating();
        if (!frame || frame->isHidden())
            return;
        const auto laidOut = [frame] {
            const QRect caption = frame->GetCaption()->geometry();
            int bottom = caption.bottom();
            for (QToolButton* b : frame->GetButtons())
                bottom = std::max(bottom, b->geometry().bottom());
            return QSize(caption.width() + 2 * caption.x(), bottom + 1 + caption.x());
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->size() == laidOut(); }, 10000))
            << "the window keeps " << frame->width() << "x" << frame->height() << ", not its layout's size";
    }

    // Undocks the bar: its handle dragged to a point of the main window.
    void floatAt(QPoint inMainWindow)
    {
        QToolBar* toolBar = bar().GetToolBar();
        // The options the bar paints its handle with (its own filler is
        // protected): a movable bar in its area, across or down.
        QStyleOptionToolBar options;
        options.initFrom(toolBar);
        options.features = QStyleOptionToolBar::Movable;
        options.toolBarArea = frame()->GetMainWindow()->toolBarArea(toolBar);
        if (toolBar->orientation() == Qt::Horizontal)
            options.state |= QStyle::State_Horizontal;
        const QRect handle = toolBar->style()->subElementRect(QStyle::SE_ToolBarHandle, &options, toolBar);
        QMainWindow* main = frame()->GetMainWindow();
        drag(main, toolBar->mapTo(main, handle.center()), inMainWindow);
        ASSERT_TRUE(bar().IsFloating());
        ASSERT_TRUE(floating());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(floating()));
        settle();
    }

    // The buttons' rows: their distinct tops.
    int rows() const
    {
        std::set<int> tops;
        for (QToolButton* b : floating()->GetButtons())
            tops.insert(b->y());
        return static_cast<int>(tops.size());
    }

    // Every button inside the window, none over another, in the bar's order
    // row by row.
    void expectTidy() const
    {
        const auto& buttons = floating()->GetButtons();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_TRUE(floating()->rect().contains(buttons[i]->geometry())) << i;
            if (i > 0) {
                const QRect a = buttons[i - 1]->geometry(), b = buttons[i]->geometry();
                EXPECT_TRUE(b.top() > a.top() || (b.top() == a.top() && b.left() >= a.right())) << i;
            }
        }
    }

    QToolButton* floatingButton(UINT id) const
    {
        for (QToolButton* b : floating()->GetButtons())
            if (b->defaultAction()->data().toUInt() == id)
                return b;
        ADD_FAILURE() << "no button " << id;
        return nullptr;
    }

    bool toolbarChecked()
    {
        QMenu* view = menu("&Ansicht");
        frame()->UpdateMenuState(view);
        for (QAction* a : view->actions())
            if (a->data().isValid() && a->data().toUInt() == ID_VIEW_TOOLBAR)
                return a->isChecked();
        return false;
    }
};

TEST_F(FloatingBarTest, UndockedItHasACaptionAndItsButtonsWorkAndPrompt)
{
    ASSERT_TRUE(app->OpenDocumentFile(writeTga("a.tga", 40, 30).c_str()));
    const QPoint target = frame()->GetMainWindow()->mapToGlobal(QPoint(300, 300));
    floatAt(frame()->GetMainWindow()->mapFromGlobal(target));
    EXPECT_TRUE(bar().GetToolBar()->isHidden()) << "the frame shows the buttons";
    EXPECT_LE((floating()->pos() - target).manhattanLength(), 40);
    EXPECT_EQ(floating()->windowTitle().toStdString(), "Symbolleiste");
    EXPECT_EQ(floating()->GetCaption()->findChild<QLabel*>()->text().toStdString(), "Symbolleiste");
    EXPECT_TRUE(floating()->GetCaption()->isVisible());
    EXPECT_TRUE(floating()->GetCloseButton()->isVisible());
    EXPECT_EQ(floating()->GetButtons().size(), 14u);
    EXPECT_EQ(rows(), 1);
    expectTidy();

    // The buttons are the commands': enabled as they are, and they run.
    EXPECT_FALSE(floatingButton(ID_SCALE_GROW)->isEnabled());
    QToolButton* scale = floatingButton(ID_TOOL_SCALE);
    QTest::mouseClick(floating()->windowHandle(), Qt::LeftButton, {}, scale->geometry().center());
    QApplication::processEvents();
    EXPECT_EQ(activeView()->Gestures().GetToolMode(), ToolGestures::modeScale);

    // Resting on a button shows its prompt in the main window's status bar.
    frame()->ShowIdleMessage();
    QTest::mouseMove(floating()->windowHandle(), floatingButton(ID_TOOL_CURVE)->geometry().center());
    QApplication::processEvents();
    EXPECT_EQ(frame()->GetStatusBarControl().GetPaneText(0), "Kurve verschieben");
}

TEST_F(FloatingBarTest, DraggingItsEdgesWrapsTheButtonsIntoRows)
{
    floatAt(QPoint(300, 300));
    const QSize oneRow = floating()->size();
    const int button = floating()->GetButtons().front()->width();

    // The right edge drawn in to about four buttons' width: more rows, a
    // narrower window, the left edge where it was.
    const int left = floating()->x();
    drag(floating(), QPoint(oneRow.width() - 2, oneRow.height() / 2), QPoint(4 * button + 12, oneRow.height() / 2));
    EXPECT_GT(rows(), 1);
    EXPECT_LT(floating()->width(), oneRow.width());
    EXPECT_EQ(floating()->x(), left);
    EXPECT_EQ(floating()->GetRowCount(), rows());
    expectTidy();

    // The bottom edge pulled down: more rows again; pushed up: one row.
    const int wrapped = rows();
    QSize size = floating()->size();
    drag(floating(), QPoint(size.width() / 2, size.height() - 2), QPoint(size.width() / 2, size.height() + 6 * button));
    EXPECT_GT(rows(), wrapped);
    expectTidy();
    size = floating()->size();
    drag(floating(), QPoint(size.width() / 2, size.height() - 2), QPoint(size.width() / 2, 10));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(floating()->size(), oneRow);

    // Without a dynamic size the window keeps its one row.
    bar().SetBarStyle(bar().GetBarStyle() & ~CBRS_SIZE_DYNAMIC);
    bar().DockAt(Qt::TopToolBarArea);
    floatAt(QPoint(300, 300));
    drag(floating(), QPoint(oneRow.width() - 2, oneRow.height() / 2), QPoint(4 * button, oneRow.height() / 2));
    EXPECT_EQ(rows(), 1);
}

TEST_F(FloatingBarTest, ItHidesShowsAndDocksAgain)
{
    floatAt(QPoint(300, 300));
    EXPECT_TRUE(toolbarChecked());
    // "Symbolleiste" hides and shows it where it floats.
    frame()->SendCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(floating()->isHidden());
    EXPECT_FALSE(toolbarChecked());
    frame()->SendCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(floating()->isVisible());
    EXPECT_TRUE(bar().IsFloating());
    EXPECT_TRUE(bar().GetToolBar()->isHidden());
    // Its close box hides it too.
    QTest::mouseClick(floating()->GetCloseButton(), Qt::LeftButton);
    EXPECT_TRUE(floating()->isHidden());
    EXPECT_FALSE(toolbarChecked());
    frame()->SendCommand(ID_VIEW_TOOLBAR);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(floating()));

    // A double click on the caption docks it where it was.
    QWidget* caption = floating()->GetCaption();
    QTest::mouseDClick(floating()->windowHandle(), Qt::LeftButton, {}, caption->geometry().center());
    QApplication::processEvents();
    EXPECT_FALSE(bar().IsFloating());
    EXPECT_TRUE(floating()->isHidden());
    EXPECT_TRUE(bar().GetToolBar()->isVisible());
    EXPECT_EQ(frame()->GetMainWindow()->toolBarArea(bar().GetToolBar()), Qt::TopToolBarArea);

    // Its caption dragged to the window area's left edge docks it there,
    // upright; dragged elsewhere it only moves.
    floatAt(QPoint(300, 300));
    const QPoint grip = caption->geometry().center();
    drag(floating(), grip, grip + QPoint(60, 40));
    EXPECT_TRUE(bar().IsFloating());
    QMdiArea* area = frame()->GetMdiArea();
    const QPoint edge = floating()->mapFromGlobal(area->mapToGlobal(QPoint(2, area->height() / 2)));
    drag(floating(), grip, edge);
    EXPECT_FALSE(bar().IsFloating());
    EXPECT_EQ(frame()->GetMainWindow()->toolBarArea(bar().GetToolBar()), Qt::LeftToolBarArea);
    EXPECT_EQ(bar().GetToolBar()->orientation(), Qt::Vertical);
    EXPECT_TRUE(toolbarChecked());
}

}  // namespace
