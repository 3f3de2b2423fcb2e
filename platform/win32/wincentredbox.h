// Message boxes and dialogs centred on their owner, or on the screen without
// one. An owner that the window manager is still maximising (Setup's
// backdrop) counts as its screen: its own place would put the box in a
// corner. A message box takes its final size only when it is shown, so it is
// placed then, before it is mapped. Header-only: the loader shows a box
// before the layer is loaded.
#pragma once

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

// Where a window of the given client size goes: centred on the owner's
// window, inside the screen. Its frame is not known before it is shown, and
// a window that is not mapped yet is placed by its client area.
inline QPoint Win32CentredOn(const QWidget* owner, QSize size)
{
    const QWidget* window = owner ? owner->window() : nullptr;
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), size);
    QRect around = area;
    if (window && window->isVisible() && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        around = window->frameGeometry();
    QRect placed(QPoint(), size);
    placed.moveCenter(around.center());
    placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() + 1 - size.width())));
    placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - size.height())));
    return placed.topLeft();
}

// The title bar of a dialog: its caption, the system menu and close button
// where asked for, never minimise or maximise.
inline Qt::WindowFlags Win32DialogFlags(bool systemMenu)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (systemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

class Win32CentredMessageBox : public QMessageBox {
public:
    Win32CentredMessageBox(Icon icon, const QString& caption, const QString& text, StandardButtons buttons,
                           QWidget* owner = nullptr)
        : QMessageBox(icon, caption, text, buttons, owner)
    {
        setWindowFlags(Win32DialogFlags(true));
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        move(Win32CentredOn(parentWidget(), size()));
    }
};
