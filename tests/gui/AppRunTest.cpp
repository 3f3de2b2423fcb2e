// CWinApp::Run: the idle work it hooks into the event loop.
#include "afxwin.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct IdleCountingApp : CWinApp {
    BOOL OnIdle(LONG) override
    {
        ++idles;
        return FALSE;
    }
    int idles = 0;
};

// Lets the event loop wake and wait several times.
void spinEventLoop()
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [] {});
    tick.start(5);
    QTimer::singleShot(60, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(AppRun, IdleWorkRunsWhileTheLoopRunsAndEndsWithIt)
{
    static int argc = 1;
    static char name[] = "morvane";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AfxInitQt(argc, argv);
    IdleCountingApp app;
    for (int run = 0; run < 2; ++run) {
        app.idles = 0;
        QTimer::singleShot(60, qApp, &QCoreApplication::quit);
        EXPECT_EQ(app.Run(), 0);
        EXPECT_GE(app.idles, 1) << "run " << run;
        // After Run has returned, nothing of it is called any more.
        const int idlesInRun = app.idles;
        spinEventLoop();
        EXPECT_EQ(app.idles, idlesInRun) << "run " << run;
    }
}

}  // namespace
