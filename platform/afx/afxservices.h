// What the framework asks of whoever owns the screen: message boxes, its own
// modal dialogs, help, and a document's ways into the windows that show it.
//
// One interface serves all of them. The display-free default answers every
// message box with its first button (writing the text to standard error),
// leaves the framework's dialogs to be shown for real, shows no help, asks
// for no file name and has no windows to update: a document still opens and
// saves without a GUI. The GUI installs its own services at start-up. A test
// or a tool replaces some of them for a while with an AfxServicesOverride,
// which hands every service it does not replace to the one below it and
// restores the previous state when it goes.
#pragma once

#include "afxmodal.h"
#include "afxtypes.h"

#include <optional>
#include <string>

class CDocument;
struct MessageBoxRequest;

class AfxServices {
public:
    virtual ~AfxServices() = default;

    // Shows a message box and returns the button pressed (IDOK, IDYES...).
    virtual int ShowMessageBox(const MessageBoxRequest& request);
    // A scripted answer to one of the framework's dialogs, or nothing when
    // the real dialog must be shown.
    virtual std::optional<ModalAnswer> AskModal(const ModalRequest& request);
    // Opens the help file at the topic of a command or resource id.
    virtual void ShowHelp(const std::string& helpFile, UINT topic);

    // Asks for the name to save a document under; false when the user
    // cancels.
    virtual bool PromptSaveName(CDocument& doc, std::string& path);
    // Saves under a chosen name that belongs to another document type: the
    // contents move into a document of that type, which takes this one's
    // place. Nothing when the name is this type's own (or no type's).
    virtual std::optional<BOOL> SaveAsOtherType(CDocument& doc, const std::string& path);
    // Closes every window of the document and then the document itself;
    // without windows, only its contents are deleted.
    virtual void CloseDocument(CDocument& doc);
    virtual void AddToRecentFiles(const std::string& path);
    virtual void TitleChanged(CDocument& doc);
};

// The services in force: the newest override, else the installed ones, else
// the display-free default.
AfxServices& AfxGetServices();
// Installs the services an override hands on to at the bottom (the GUI's);
// nullptr restores the display-free default. Overrides stay in force.
void AfxInstallServices(AfxServices* services);

class AfxServicesOverride : public AfxServices {
public:
    AfxServicesOverride();
    ~AfxServicesOverride() override;
    AfxServicesOverride(const AfxServicesOverride&) = delete;
    AfxServicesOverride& operator=(const AfxServicesOverride&) = delete;

    int ShowMessageBox(const MessageBoxRequest& request) override { return Next().ShowMessageBox(request); }
    std::optional<ModalAnswer> AskModal(const ModalRequest& request) override { return Next().AskModal(request); }
    void ShowHelp(const std::string& helpFile, UINT topic) override { Next().ShowHelp(helpFile, topic); }
    bool PromptSaveName(CDocument& doc, std::string& path) override { return Next().PromptSaveName(doc, path); }
    std::optional<BOOL> SaveAsOtherType(CDocument& doc, const std::string& path) override
    {
        return Next().SaveAsOtherType(doc, path);
    }
    void CloseDocument(CDocument& doc) override { Next().CloseDocument(doc); }
    void AddToRecentFiles(const std::string& path) override { Next().AddToRecentFiles(path); }
    void TitleChanged(CDocument& doc) override { Next().TitleChanged(doc); }

protected:
    // The services below this override.
    AfxServices& Next() const;

private:
    AfxServicesOverride* m_pBelow = nullptr;
    AfxServicesOverride* m_pAbove = nullptr;
};
