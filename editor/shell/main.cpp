#include "EditorOptions.h"
#include "EditorText.h"
#include "MorvaneApp.h"
#include "afxhelp.h"
#include "afxids.h"
#include "afxmem.h"
#include "afxres.h"

#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <filesystem>

// The one application object, constructed before start-up.
CMorvaneApp theApp;

namespace {

// The help viewer alone, as the menu's help entry starts it: closing it, by
// its close box or by Escape, ends the program.
int showHelpWindow(int argc, char** argv, const std::string& helpFile)
{
    AfxInitQt(argc, argv);
    AfxSetAppTitle(AfxLoadString(AFX_IDS_APP_TITLE));
    AfxHelpViewer(helpFile, 0);  // a file it cannot read is told in a message box
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* viewer = qobject_cast<QDialog*>(window); viewer && viewer->isVisible()) {
            QObject::connect(viewer, &QDialog::finished, qApp, &QApplication::quit);
            return QApplication::exec();
        }
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Help, the version and a malformed call need no display: answered before the
    // framework starts.
    EditorOptions options = ParseEditorOptions(argc, argv);
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    switch (options.action) {
    case EditorOptions::help: std::fputs(EditorText::EditorHelp(name).c_str(), stdout); return 0;
    case EditorOptions::version: std::fputs(EditorVersionText(name).c_str(), stdout); return 0;
    case EditorOptions::helpWindow: return showHelpWindow(argc, argv, options.helpPath);
    case EditorOptions::usage:
        std::fprintf(stderr, "%s: %s\n%s", name.c_str(), options.problem.c_str(),
                     EditorText::EditorUsage(name).c_str());
        return 2;
    case EditorOptions::run: break;
    }
    theApp.m_strRecordPath = options.recordPath;
    return AfxWinMain(static_cast<int>(options.rest.size()) - 1, options.rest.data());
}
