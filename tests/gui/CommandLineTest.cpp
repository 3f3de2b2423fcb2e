#include "GuiFixture.h"

namespace {

TEST(CommandLineTest, FilesAndPrintSwitches)
{
    struct Case {
        std::vector<std::string> args;
        int command;
        const char* file;
        const char* printer;
        std::vector<std::string> more = {};
    } cases[] = {
        {{}, CCommandLineInfo::FileNew, "", ""},
        {{"/tmp/bild.tga"}, CCommandLineInfo::FileOpen, "/tmp/bild.tga", ""},
        {{"bild.jpg"}, CCommandLineInfo::FileOpen, "bild.jpg", ""},
        {{"a.png", "b c.jpg", "d.bmp"}, CCommandLineInfo::FileOpen, "a.png", "", {"b c.jpg", "d.bmp"}},
        {{"/p", "bild.bmp"}, CCommandLineInfo::FilePrint, "bild.bmp", ""},
        {{"-P", "bild.bmp"}, CCommandLineInfo::FilePrint, "bild.bmp", ""},
        {{"/pt", "bild.tga", "Laser", "treiber", "port"}, CCommandLineInfo::FilePrintTo, "bild.tga", "Laser"},
    };
    for (const Case& c : cases) {
        CWinApp app;
        app.m_arguments = c.args;
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.args.size();
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_strPrinterName, c.printer);
        EXPECT_EQ(info.m_moreFileNames, c.more);
    }
}

}  // namespace
