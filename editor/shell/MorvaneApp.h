// The editor's application object.
#pragma once

#include "PictureLoad.h"
#include "afxwin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMorvaneDoc;
class StepRecordFile;

class CMorvaneApp : public CWinApp {
public:
    CMorvaneApp();
    ~CMorvaneApp() override;

    BOOL InitInstance() override;
    // Ends the reads still going before the documents go.
    int ExitInstance() override;
    // Every picture first, so that a folder of any type shows its pictures.
    std::vector<std::string> GetOpenFilters() const override;
    // The template of the file's type by its first bytes, else by its name.
    CDocTemplate* GetTemplateFor(const std::string& path) const override;
    void OnAppAbout();
    // "Glatt verzerren": switches the sampling of every window's next step,
    // remembered in the profile.
    void OnEditSmooth();
    void OnUpdateEditSmooth(CCmdUI* pCmdUI);
    // For tests: called on the worker of every background read from now on
    // (those of the command line too, when set before InitInstance), after
    // each report of rows.
    void SetRowsReadHook(PictureLoad::RowsReadHook hook);

    // Where the steps on the picture of the command line are recorded
    // (--record); empty: nowhere.
    std::string m_strRecordPath;

    DECLARE_MESSAGE_MAP()
private:
    // Keeps m_strRecordPath equal to the document's step record from now on;
    // false, after saying why, when the file cannot be written.
    bool StartRecording(CMorvaneDoc& doc);

    // The command line's pictures still being read (by their reads' ids,
    // which outlive the documents): once none of them has opened and
    // nothing else is open, the program ends, as it does when they cannot
    // be opened at once. A read the user cancelled keeps the program.
    void StartupOpenEnded(std::uint64_t load, bool keepsTheProgram);

    PictureLoad::RowsReadHook m_rowsReadHook;
    std::unique_ptr<StepRecordFile> m_pRecordFile;
    std::vector<std::uint64_t> m_startupLoads;
    bool m_bStartupOpened = false;
};
