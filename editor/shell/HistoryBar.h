// The window "Verlauf": the active document's steps in German words beside
// the pictures, the current one marked; a click goes to that step. It docks,
// floats and hides as the toolbar does, and follows the active window.
#pragma once

#include <QDockWidget>
#include <QListWidget>
#include <QPointer>

#include <cstdint>

class CMDIFrameWnd;
class CMorvaneDoc;

class CHistoryBar {
public:
    CHistoryBar() = default;
    // The widgets may outlive the bar as the main window goes: they stop
    // calling it.
    ~CHistoryBar();
    CHistoryBar(const CHistoryBar&) = delete;
    CHistoryBar& operator=(const CHistoryBar&) = delete;

    // Made hidden, at the main window's right edge.
    void Create(CMDIFrameWnd* frame);
    bool IsVisible() const;
    void SetVisible(bool show);
    // Lists what the active document holds now, if that changed.
    void Update();

    QDockWidget* GetDockWidget() const { return m_pDock; }
    QListWidget* GetList() const { return m_pList; }

private:
    CMorvaneDoc* ActiveDocument() const;
    void GoTo(int row);

    CMDIFrameWnd* m_pFrame = nullptr;
    // Owned by the main window.
    QPointer<QDockWidget> m_pDock;
    QPointer<QListWidget> m_pList;
    // What the list shows: the document and its record's version.
    const CMorvaneDoc* m_pShown = nullptr;
    std::uint64_t m_nShownVersion = 0;
    bool m_bFilling = false;
};
