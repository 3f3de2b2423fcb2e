// The command line: a file to open, or to print with the print switches.
#include "afxwidgets.h"

#include <QPrinter>

#include <algorithm>
#include <cctype>
#include <filesystem>

// ---------------------------------------------------------------------------
// CCommandLineInfo

CCommandLineInfo::CCommandLineInfo() = default;
CCommandLineInfo::~CCommandLineInfo() = default;

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL)
{
    const std::string param = pszParam;
    if (bFlag) {
        const std::string flag = AfxUpperCase(param);
        if (flag == "P")
            m_nShellCommand = FilePrint;
        else if (flag == "PT") {
            m_nShellCommand = FilePrintTo;
            m_nPrintToArgs = 0;
        }
        return;
    }
    if (m_nShellCommand == FilePrintTo && !m_strFileName.empty()) {
        // /pt FILE PRINTER DRIVER PORT
        switch (m_nPrintToArgs++) {
        case 0: m_strPrinterName = param; break;
        case 1: m_strDriverName = param; break;
        case 2: m_strPortName = param; break;
        }
        return;
    }
    if (m_strFileName.empty()) {
        m_strFileName = param;
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    } else if (m_nShellCommand == FileOpen) {
        m_moreFileNames.push_back(param);
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    for (std::size_t i = 0; i < m_arguments.size(); ++i) {
        const std::string& arg = m_arguments[i];
        // Switches are "/p" and "-p" style words; an absolute path is a file.
        const bool word = arg.size() > 1 &&
                          std::all_of(arg.begin() + 1, arg.end(), [](unsigned char c) { return std::isalpha(c); });
        const bool flag = word && (arg[0] == '-' || (arg[0] == '/' && !std::filesystem::exists(arg)));
        rCmdInfo.ParseParam(flag ? arg.c_str() + 1 : arg.c_str(), flag, i + 1 == m_arguments.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew: OnFileNew(); return TRUE;
    case CCommandLineInfo::FileOpen: {
        // Each file that cannot be opened reports why; the program goes on
        // while any of them opened.
        bool opened = OpenDocumentFile(rCmdInfo.m_strFileName.c_str()) != nullptr;
        for (const std::string& file : rCmdInfo.m_moreFileNames)
            opened = OpenDocumentFile(file.c_str()) != nullptr || opened;
        return opened;
    }
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        CDocument* doc = OpenDocumentFile(rCmdInfo.m_strFileName.c_str());
        if (!doc || !doc->FinishOpening())
            return FALSE;
        if (rCmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo && !rCmdInfo.m_strPrinterName.empty())
            GetPrinter().setPrinterName(AfxQt(rCmdInfo.m_strPrinterName));
        if (auto* main = AfxGetMDIFrame())
            main->OnCmdMsg(ID_FILE_PRINT_DIRECT, CN_COMMAND, nullptr);
        // Printing from the command line ends the program.
        return FALSE;
    }
    default: return TRUE;
    }
}
