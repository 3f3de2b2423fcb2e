// A message box centred on the screen, not on its owner: an owner that the
// window manager has not maximised yet would put it in a corner. The box
// takes its final size only when it is shown, so it is placed then, before
// it is mapped. Header-only: the loader shows it before the layer is loaded.
#pragma once

#include <QMessageBox>
#include <QScreen>

class Win32CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
};
