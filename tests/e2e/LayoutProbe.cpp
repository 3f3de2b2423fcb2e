// Starts the editor's window on a picture, as the program does, and prints
// where the toolbar buttons and the picture's top-left pixel lie on the
// screen, then where a second window on the picture ("Neues Fenster") shows
// it; the real program then shows the same layout. For each of the two
// windows also the close box and the system-menu icon of its title bar, and
// last where the window "Verlauf" lists its steps.
#include "MainFrm.h"
#include "MorvaneApp.h"
#include "MorvaneView.h"
#include "Resource.h"

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolBar>

#include <cstdio>

namespace {

// "closeN X Y" and "menuN X Y": where the active document window's title bar
// has its close box and its system-menu icon, laid out by the window's style
// as the window draws them.
void printTitleBar(CMainFrame* frame, int n)
{
    QMdiSubWindow* sub = frame->MDIGetActive()->GetSubWindow();
    QStyleOptionTitleBar bar;
    bar.initFrom(sub);
    bar.subControls = QStyle::SC_All;
    bar.titleBarFlags = sub->windowFlags();
    bar.titleBarState = sub->windowState();
    bar.text = sub->windowTitle();
    bar.icon = sub->windowIcon();
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, sub);
    bar.rect = QRect(border, border, sub->width() - 2 * border, height - border);
    const auto print = [&](const char* name, QStyle::SubControl control) {
        const QRect box = sub->style()->subControlRect(QStyle::CC_TitleBar, &bar, control, sub);
        const QPoint p = sub->mapToGlobal(box.center());
        std::printf("%s%d %d %d\n", name, n, p.x(), p.y());
    };
    print("close", QStyle::SC_TitleBarCloseButton);
    print("menu", QStyle::SC_TitleBarSysMenu);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE\n", argv[0]);
        return 2;
    }
    AfxInitQt(argc, argv);
    CMorvaneApp app;
    app.m_arguments = {argv[1]};
    AfxSetAppTitle("Morvane");
    if (!app.InitInstance())
        return 1;
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    if (!frame || !frame->GetActiveView()) {
        std::fprintf(stderr, "the picture did not open\n");
        return 1;
    }
    if (!QTest::qWaitForWindowExposed(frame->GetMainWindow()))
        return 1;
    QTest::qWait(300);
    // One line per toolbar button, "ID X Y", then "view X Y".
    for (QAction* button : frame->GetToolBarControl().GetButtons()) {
        if (!button)
            continue;
        QWidget* w = frame->GetToolBarControl().GetToolBar()->widgetForAction(button);
        const QPoint p = w->mapToGlobal(w->rect().center());
        std::printf("%u %d %d\n", button->data().toUInt(), p.x(), p.y());
    }
    const QPoint v = frame->GetActiveView()->GetViewport()->mapToGlobal(QPoint(0, 0));
    std::printf("view %d %d\n", v.x(), v.y());
    printTitleBar(frame, 1);
    // "Neues Fenster" on the picture: where the second window shows it.
    frame->OnCmdMsg(ID_WINDOW_NEW, CN_COMMAND, nullptr);
    QTest::qWait(300);
    const QPoint v2 = frame->GetActiveView()->GetViewport()->mapToGlobal(QPoint(0, 0));
    std::printf("view2 %d %d\n", v2.x(), v2.y());
    printTitleBar(frame, 2);
    // "history X Y H": the first row of the window "Verlauf" once it shows
    // (at the main window's right edge) and the height of a row.
    frame->SendCommand(ID_VIEW_HISTORY);
    QListWidget* list = frame->GetHistoryBar().GetList();
    if (!QTest::qWaitFor([list] { return list->isVisible() && list->count() > 0; }))
        return 1;
    const QRect row = list->visualItemRect(list->item(0));
    const QPoint h = list->viewport()->mapToGlobal(row.center());
    std::printf("history %d %d %d\n", h.x(), h.y(), row.height());
    return 0;
}
