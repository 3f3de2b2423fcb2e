#include "afxfloatbar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kBorder = 4;        // the frame around caption and buttons, where it is resized
constexpr int kSeparatorGap = 6;  // a separator inside a row

int captionHeight(const QWidget* frame)
{
    return std::max(frame->fontMetrics().height() + 4, 16);
}

}  // namespace

CMiniDockFrame::CMiniDockFrame(QWidget* mainWindow, const std::vector<QAction*>& buttons, QSize iconSize)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), m_pMainWindow(mainWindow)
{
    setObjectName("afxMiniDockFrame");
    setMouseTracking(true);
    m_pCaption = new QWidget(this);
    m_pCaption->setObjectName("afxBarCaption");
    m_pCaption->setAutoFillBackground(true);
    QPalette palette = m_pCaption->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    m_pCaption->setPalette(palette);
    m_pCaption->installEventFilter(this);
    m_pTitle = new QLabel(m_pCaption);
    m_pTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont small = m_pTitle->font();
    small.setBold(true);
    m_pTitle->setFont(small);
    m_pClose = new QToolButton(m_pCaption);
    m_pClose->setObjectName("afxBarClose");
    m_pClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_pClose->setAutoRaise(true);
    m_pClose->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_pClose, &QToolButton::clicked, this, [this]() {
        if (onClosed)
            onClosed();
    });
    for (QAction* action : buttons) {
        if (!action) {
            m_entries.push_back(nullptr);
            continue;
        }
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setIconSize(iconSize);
        button->setFocusPolicy(Qt::NoFocus);
        m_entries.push_back(button);
        m_buttons.push_back(button);
    }
    SetButtonsPerRow(ButtonCount());
}

void CMiniDockFrame::SetCaption(const QString& text)
{
    setWindowTitle(text);
    m_pTitle->setText(text);
}

int CMiniDockFrame::ButtonCount() const
{
    return static_cast<int>(m_buttons.size());
}

int CMiniDockFrame::GetRowCount() const
{
    return m_nPerRow > 0 ? (ButtonCount() + m_nPerRow - 1) / m_nPerRow : 0;
}

CMiniDockFrame::Layout CMiniDockFrame::LayoutFor(int perRow) const
{
    // Buttons fill each row in the bar's order; a separator where a row
    // wraps is dropped, inside a row it leaves a gap.
    Layout layout;
    layout.places.resize(m_entries.size());
    const QSize button = m_buttons.empty() ? QSize(16, 16) : m_buttons.front()->sizeHint();
    int x = 0, y = 0, inRow = 0, width = 0;
    std::size_t separator = 0;
    bool pending = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i]) {
            if (inRow > 0 && !pending) {
                pending = true;
                separator = i;
            }
            continue;
        }
        if (inRow == perRow) {
            x = 0;
            y += button.height();
            inRow = 0;
            pending = false;
        }
        if (pending) {
            layout.places[separator] = QRect(x, y, kSeparatorGap, button.height());
            x += kSeparatorGap;
            pending = false;
        }
        layout.places[i] = QRect(QPoint(x, y), button);
        x += button.width();
        width = std::max(width, x);
        ++inRow;
    }
    layout.content = m_buttons.empty() ? QSize() : QSize(width, y + button.height());
    return layout;
}

void CMiniDockFrame::Apply(const Layout& layout)
{
    const int caption = captionHeight(this);
    const QPoint origin(kBorder, kBorder + caption);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i])
            m_entries[i]->setGeometry(layout.places[i].translated(origin));
    const QSize total(std::max(layout.content.width(), caption * 2) + 2 * kBorder,
                      caption + layout.content.height() + 2 * kBorder);
    resize(total);
    m_pCaption->setGeometry(kBorder, kBorder, total.width() - 2 * kBorder, caption);
    m_pClose->setGeometry(m_pCaption->width() - caption, 0, caption, caption);
    m_pTitle->setGeometry(3, 0, std::max(0, m_pClose->x() - 3), caption);
    m_separators.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i] && !layout.places[i].isEmpty())
            m_separators.push_back(layout.places[i].translated(origin));
    update();
}

void CMiniDockFrame::SetButtonsPerRow(int count)
{
    m_nPerRow = std::clamp(count, 1, std::max(1, ButtonCount()));
    Apply(LayoutFor(m_nPerRow));
}

int CMiniDockFrame::PerRowFitting(QSize content, bool byWidth) const
{
    const int count = std::max(1, ButtonCount());
    if (byWidth) {
        int best = 1;
        for (int perRow = 1; perRow <= count; ++perRow)
            if (LayoutFor(perRow).content.width() <= content.width())
                best = perRow;
        return best;
    }
    // The most rows that still fit the height.
    for (int perRow = 1; perRow <= count; ++perRow)
        if (LayoutFor(perRow).content.height() <= content.height())
            return perRow;
    return count;
}

Qt::Edges CMiniDockFrame::EdgesAt(QPoint pos) const
{
    Qt::Edges edges;
    if (!m_bResizable)
        return edges;
    if (pos.x() < kBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < kBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool CMiniDockFrame::event(QEvent* event)
{
    // The buttons' prompts belong in the main window's status bar.
    if (event->type() == QEvent::StatusTip && m_pMainWindow) {
        QApplication::sendEvent(m_pMainWindow, event);
        return true;
    }
    return QWidget::event(event);
}

bool CMiniDockFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pCaption)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_bMoving = true;
        m_startPos = mouse->globalPosition().toPoint();
        m_moveOffset = m_startPos - pos();
        return true;
    case QEvent::MouseMove:
        if (m_bMoving)
            move(mouse->globalPosition().toPoint() - m_moveOffset);
        return m_bMoving;
    case QEvent::MouseButtonRelease:
        if (!m_bMoving || mouse->button() != Qt::LeftButton)
            return false;
        m_bMoving = false;
        if ((mouse->globalPosition().toPoint() - m_startPos).manhattanLength() >= QApplication::startDragDistance() &&
            onCaptionReleased)
            onCaptionReleased(mouse->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonDblClick:
        m_bMoving = false;
        if (mouse->button() == Qt::LeftButton && onCaptionDoubleClicked)
            onCaptionDoubleClicked();
        return true;
    default: return false;
    }
}

void CMiniDockFrame::mousePressEvent(QMouseEvent* event)
{
    m_resizing = event->button() == Qt::LeftButton ? EdgesAt(event->position().toPoint()) : Qt::Edges();
    m_startGeometry = geometry();
    m_startPos = event->globalPosition().toPoint();
}

void CMiniDockFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_resizing) {
        const Qt::Edges edges = EdgesAt(event->position().toPoint());
        const bool diagonal = (edges & (Qt::LeftEdge | Qt::RightEdge)) && (edges & (Qt::TopEdge | Qt::BottomEdge));
        if (!edges)
            unsetCursor();
        else if (diagonal)
            setCursor(edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)
                          ? Qt::SizeFDiagCursor
                          : Qt::SizeBDiagCursor);
        else
            setCursor(edges & (Qt::LeftEdge | Qt::RightEdge) ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        return;
    }
    // The size the user asks for; the frame then takes the nearest layout,
    // its opposite edges staying where they were.
    const QPoint delta = event->globalPosition().toPoint() - m_startPos;
    int width = m_startGeometry.width(), height = m_startGeometry.height();
    if (m_resizing & Qt::RightEdge)
        width += delta.x();
    if (m_resizing & Qt::LeftEdge)
        width -= delta.x();
    if (m_resizing & Qt::BottomEdge)
        height += delta.y();
    if (m_resizing & Qt::TopEdge)
        height -= delta.y();
    const bool byWidth = (m_resizing & (Qt::LeftEdge | Qt::RightEdge)) != 0;
    const QSize content(width - 2 * kBorder, height - 2 * kBorder - captionHeight(this));
    // Most steps of a drag keep the row length: the buttons stay laid out.
    if (const int perRow = PerRowFitting(content, byWidth); perRow != m_nPerRow)
        SetButtonsPerRow(perRow);
    QRect placed = geometry();
    if (m_resizing & Qt::LeftEdge)
        placed.moveRight(m_startGeometry.right());
    else
        placed.moveLeft(m_startGeometry.left());
    if (m_resizing & Qt::TopEdge)
        placed.moveBottom(m_startGeometry.bottom());
    else
        placed.moveTop(m_startGeometry.top());
    move(placed.topLeft());
}

void CMiniDockFrame::mouseReleaseEvent(QMouseEvent*)
{
    m_resizing = {};
}

void CMiniDockFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Mid));
    for (const QRect& s : m_separators)
        painter.drawLine(s.center().x(), s.top() + 2, s.center().x(), s.bottom() - 2);
}
