// The editor's application object.
#pragma once

#include "afxwin.h"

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

    // Where the steps on the picture of the command line are recorded
    // (--record); empty: nowhere.
    std::string m_strRecordPath;

    DECLARE_MESSAGE_MAP()
private:
    // Keeps m_strRecordPath equal to the document's step record from now on;
    // false, after saying why, when the file cannot be written.
    bool StartRecording(CMorvaneDoc& doc);

    // The command line's pictures still being read: once none of them has
    // opened and nothing else is open, the program ends, as it does when
    // they cannot be opened at once.
    void StartupOpenEnded(CMorvaneDoc* doc, bool opened);

    std::unique_ptr<StepRecordFile> m_pRecordFile;
    std::vector<CMorvaneDoc*> m_startupLoads;
    bool m_bStartupOpened = false;
};
