// The Qt widgets behind the framework's windows, and what the framework's
// own files share about them.
#pragma once

#include "afxwin.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMdiSubWindow>

class QSinglePointEvent;

class CViewWidget : public QAbstractScrollArea {
public:
    explicit CViewWidget(CView* view);

    CView* view() const { return m_view; }
    void presenting(bool on) { m_present = on; }
    // The view is gone; the widget waits for its deletion and does nothing.
    void forgetView() { m_view = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    UINT flagsOf(const QSinglePointEvent* event) const;

    CView* m_view;
    bool m_present = false;  // the surface is already drawn: only show it
};

class CMainWindowWidget : public QMainWindow {
public:
    explicit CMainWindowWidget(CMDIFrameWnd* frame);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    CMDIFrameWnd* m_frame;
};

class CChildWindowWidget : public QMdiSubWindow {
public:
    explicit CChildWindowWidget(CMDIChildWnd* frame);
    CMDIChildWnd* frame() const { return m_frame; }
    void forgetFrame() { m_frame = nullptr; }
    // The framework's own placement, which leaves the window following its view.
    void place(const QRect& geometry);
    // Whether a size was given to the window other than by place(): the
    // user's (or the window commands') size, which a new zoom keeps.
    bool isSizedElsewhere() const { return m_sizedElsewhere; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CMDIChildWnd* m_frame;
    bool m_placing = false;
    bool m_sizedElsewhere = false;
    QSize m_placedSize;  // empty until placed
};

// Qt text of a menu or button: the framework's "&" mnemonics and tab-separated
// key names are Qt's too.
QString AfxQt(const std::string& text);
std::string AfxStd(const QString& text);

// A text in capitals, for comparing extensions and switches without case.
std::string AfxUpperCase(std::string s);

// The icon of a resource id; empty when the program has none.
QIcon AfxIconOf(UINT nID);
// The status prompt and tooltip of a command: before and after the line feed.
std::string AfxPromptOf(UINT nID);
std::string AfxTipOf(UINT nID);

class QPrinter;
// The printer a print goes to, or the file it goes into; the page layout
// with it.
void AfxCopyPrintTarget(const QPrinter& from, QPrinter& to);
// Points a printer at a PDF file.
void AfxPrintIntoFile(QPrinter& printer, const std::string& path);

// Enables and checks a QAction from the command's update.
class CActionCmdUI : public CCmdUI {
public:
    CActionCmdUI(UINT nID, QAction* action) : CCmdUI(nID), m_action(action) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_action->setEnabled(bOn != 0);
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        m_action->setCheckable(true);
        m_action->setChecked(nCheck != 0);
    }

private:
    QAction* m_action;
};
