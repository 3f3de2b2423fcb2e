// Starts the editor's window on a picture, as the program does, and prints
// where the toolbar buttons and the picture's top-left pixel lie on the
// screen, then where a second window on the picture ("Neues Fenster") shows
// it; the real program then shows the same layout.
#include "MorvaneApp.h"
#include "MainFrm.h"
#include "MorvaneView.h"
#include "Resource.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

#include <cstdio>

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
    // "Neues Fenster" on the picture: where the second window shows it.
    frame->OnCmdMsg(ID_WINDOW_NEW, CN_COMMAND, nullptr);
    QTest::qWait(300);
    const QPoint v2 = frame->GetActiveView()->GetViewport()->mapToGlobal(QPoint(0, 0));
    std::printf("view2 %d %d\n", v2.x(), v2.y());
    return 0;
}
