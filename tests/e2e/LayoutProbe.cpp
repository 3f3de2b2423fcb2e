// Starts the editor's window on a picture, as the program does, and prints
// where the "Punkt verschieben, Typ A" button and the picture's top-left
// pixel lie on the screen; the real program then shows the same layout.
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
    QTest::qWaitForWindowExposed(frame->GetMainWindow());
    QTest::qWait(300);
    QAction* button = frame->GetToolBarControl().GetButton(ID_TOOL_POINT_A);
    QWidget* buttonWidget = frame->GetToolBarControl().GetToolBar()->widgetForAction(button);
    const QPoint b = buttonWidget->mapToGlobal(buttonWidget->rect().center());
    const QPoint v = frame->GetActiveView()->GetViewport()->mapToGlobal(QPoint(0, 0));
    std::printf("%d %d %d %d\n", b.x(), b.y(), v.x(), v.y());
    return 0;
}
