// The window of a floating toolbar, as the framework's mini frame: a small
// caption with the bar's title and a close box, and the bar's buttons below
// it. With CBRS_SIZE_DYNAMIC its edges can be dragged, and the buttons then
// wrap into as many rows as the new size asks for.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QToolButton;

class CMiniDockFrame : public QWidget {
public:
    // The buttons share the bar's actions (null entries are separators);
    // the frame calls back into the bar to dock.
    CMiniDockFrame(QWidget* mainWindow, const std::vector<QAction*>& buttons, QSize iconSize);

    void SetCaption(const QString& text);
    void SetResizable(bool on) { m_bResizable = on; }
    // The buttons in rows of at most this many.
    void SetButtonsPerRow(int count);
    int GetButtonsPerRow() const { return m_nPerRow; }
    int GetRowCount() const;

    QWidget* GetCaption() const { return m_pCaption; }
    QToolButton* GetCloseButton() const { return m_pClose; }
    const std::vector<QToolButton*>& GetButtons() const { return m_buttons; }

    // Told when the caption is released after a drag (at this global
    // point), double-clicked, or the close box pressed.
    std::function<void(QPoint globalPos)> onCaptionReleased;
    std::function<void()> onCaptionDoubleClicked;
    std::function<void()> onClosed;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QSize content;
        std::vector<QRect> places;  // one per entry of m_entries; empty for a dropped separator
    };
    Layout LayoutFor(int perRow) const;
    void Apply(const Layout& layout);
    // The row length whose layout best fits a content size the user drags
    // to: the width decides when a side edge moves, the height otherwise.
    int PerRowFitting(QSize content, bool byWidth) const;
    Qt::Edges EdgesAt(QPoint pos) const;
    int ButtonCount() const;

    QPointer<QWidget> m_pMainWindow;
    QWidget* m_pCaption = nullptr;
    QLabel* m_pTitle = nullptr;
    QToolButton* m_pClose = nullptr;
    std::vector<QToolButton*> m_entries;  // as the bar's, null for separators
    std::vector<QToolButton*> m_buttons;
    std::vector<QRect> m_separators;  // the gaps a separator leaves inside a row
    int m_nPerRow = 0;
    bool m_bResizable = true;
    // A drag of the caption (offset from the frame's corner) or of edges.
    bool m_bMoving = false;
    QPoint m_moveOffset;
    Qt::Edges m_resizing;
    QRect m_startGeometry;
    QPoint m_startPos;
};
