// bare-window FILE: the least a Qt program does to show a picture, for the
// editor's first paint and mouse moves to be measured against. It reads the
// picture through Qt's own readers and shows it unscaled from its top-left
// corner. A drag with the left button repaints what the editor's "Punkt
// verschieben, Typ A" drag repaints: the square the step rewrote (with the
// one of the move before, which the step restored) and the line from the
// start point; a move without a button repaints nothing, as in the editor.
//
// bare-window --bars FILE: the same picture in a main window with the least
// a desktop program shows around it, a menu bar of five menus and a status
// bar with one line of text, to tell what the first text costs any program
// from what the editor itself does before its first paint.
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

class PictureWidget : public QWidget {
public:
    explicit PictureWidget(QImage image) : m_image(std::move(image))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QRect r = event->rect();
        painter.drawImage(r.topLeft(), m_image, r);
        if (m_dragging)
            painter.drawLine(m_start, m_end);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        m_dragging = event->button() == Qt::LeftButton;
        m_start = m_end = event->position().toPoint();
        m_shown = QRect();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragging)
            return;
        m_end = event->position().toPoint();
        const QPointF d = QPointF(m_end - m_start);
        const double r = std::hypot(d.x(), d.y());
        const QPointF mid = QPointF(m_start) + d / 2;
        const QRect square = QRectF(mid.x() - r, mid.y() - r, 2 * r + 1, 2 * r + 1).toAlignedRect();
        const QRect line = QRect(m_start, m_end).normalized().adjusted(-1, -1, 1, 1);
        update(square.united(m_shown).united(line));
        m_shown = square.united(line);
    }

    void mouseReleaseEvent(QMouseEvent*) override { m_dragging = false; }

private:
    QImage m_image;
    bool m_dragging = false;
    QPoint m_start, m_end;
    QRect m_shown;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool bars = argc == 3 && std::strcmp(argv[1], "--bars") == 0;
    if (argc != 2 && !bars) {
        std::fprintf(stderr, "usage: %s [--bars] FILE\n", argv[0]);
        return 2;
    }
    const char* file = argv[argc - 1];
    QImageReader::setAllocationLimit(0);  // the big test pictures exceed Qt's default
    QImage image(QString::fromLocal8Bit(file));
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], file);
        return 1;
    }
    const QSize size = image.size().boundedTo(QApplication::primaryScreen()->availableSize() * 0.9);
    if (!bars) {
        PictureWidget widget(std::move(image));
        widget.setWindowTitle(QStringLiteral("bare-window"));
        widget.resize(size);
        widget.show();
        return QApplication::exec();
    }
    QMainWindow main;
    for (const char* title : {"&Datei", "&Bearbeiten", "&Ansicht", "&Fenster", "&Hilfe"})
        main.menuBar()->addMenu(QString::fromUtf8(title))->addAction(QStringLiteral("Eintrag"));
    main.statusBar()->addWidget(new QLabel(QString::fromUtf8("Drücken Sie F1, um Hilfe zu erhalten")), 1);
    auto* widget = new PictureWidget(std::move(image));
    widget->setMinimumSize(size);
    main.setCentralWidget(widget);
    main.setWindowTitle(QStringLiteral("bare-window"));
    main.show();
    return QApplication::exec();
}
