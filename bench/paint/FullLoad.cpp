// full-load FILE: the editor opening FILE in its window (on Qt's offscreen
// platform), from the start of the program until the document holds the
// whole picture and its tools are enabled, as a user waits for it; exits 0
// then, 1 when the picture did not open. Timed from outside (farm-bench)
// against djpeg decoding the same file.
#include "BackgroundOpen.h"
#include "MorvaneApp.h"
#include "MorvaneDoc.h"
#include "Resource.h"
#include "afxmsgbox.h"
#include "afxwin.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: full-load FILE\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    AfxInitQt(qtArgc, argv);
    CMorvaneApp app;
    AfxSetAppTitle("Morvane");
    if (!app.InitInstance())
        return 1;
    auto* doc = dynamic_cast<CMorvaneDoc*>(app.OpenDocumentFile(argv[1]));
    while (doc && doc->IsLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Reopening an open file only finds its document again.
    doc = dynamic_cast<CMorvaneDoc*>(app.OpenDocumentFile(argv[1]));
    CCmdUI tool(ID_TOOL_POINT_A);
    if (CMDIFrameWnd* main = AfxGetMDIFrame())
        tool.DoUpdate(main, TRUE);
    const bool whole = doc && doc->GetWorkImage() && tool.m_bEnabled;
    std::_Exit(whole ? 0 : 1);
}
