// The editor's own toolbar images, icons and about picture, drawn in code.
#include "Resource.h"
#include "afxwin.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

namespace {

constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 15;

const QColor kInk(30, 30, 30);
const QColor kPaper(250, 250, 245);
const QColor kAccent(200, 40, 40);
const QColor kBlue(40, 80, 190);
const QColor kYellow(230, 190, 60);

using Drawer = std::function<void(QPainter&)>;

void folder(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kYellow);
    p.drawRect(1, 4, 12, 8);
    p.drawRect(1, 3, 5, 1);
    p.setBrush(kYellow.lighter(130));
    p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 12), QPoint(1, 12)}));
}

void floppy(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kBlue);
    p.drawRect(1, 1, 13, 12);
    p.setBrush(kPaper);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(180, 180, 180));
    p.drawRect(4, 9, 7, 4);
}

void scissors(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(4, 1, 10, 9);
    p.drawLine(11, 1, 5, 9);
    p.drawEllipse(2, 9, 4, 4);
    p.drawEllipse(9, 9, 4, 4);
}

void pages(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawRect(1, 1, 8, 9);
    p.drawRect(6, 4, 8, 9);
    for (int y = 7; y <= 11; y += 2)
        p.drawLine(8, y, 12, y);
}

void clipboard(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(QColor(170, 120, 70));
    p.drawRect(2, 2, 10, 12);
    p.setBrush(kPaper);
    p.drawRect(4, 4, 6, 8);
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(5, 1, 4, 2);
}

void printer(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(1, 6, 13, 5);
    p.setBrush(kPaper);
    p.drawRect(4, 10, 7, 4);
}

void letter(QPainter& p, const QString& text, QColor color, QRect box)
{
    QFont font = p.font();
    font.setPixelSize(box.height());
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
}

void about(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kBlue);
    p.drawEllipse(1, 0, 13, 13);
    letter(p, "i", kPaper, QRect(1, 1, 13, 12));
}

void contextHelp(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawPolygon(QPolygon(
        {QPoint(1, 1), QPoint(1, 11), QPoint(4, 8), QPoint(6, 13), QPoint(8, 12), QPoint(6, 7), QPoint(10, 7)}));
    letter(p, "?", kBlue, QRect(8, 0, 8, 10));
}

void pointA(QPainter& p)
{
    p.setPen(QPen(kAccent, 1));
    p.drawLine(2, 12, 9, 5);
    p.drawLine(9, 5, 6, 5);
    p.drawLine(9, 5, 9, 8);
    p.setBrush(kInk);
    p.setPen(kInk);
    p.drawEllipse(1, 11, 2, 2);
    letter(p, "A", kInk, QRect(8, 7, 8, 8));
}

void pointB(QPainter& p)
{
    QPainterPath path(QPointF(1, 11));
    path.quadTo(QPointF(6, 1), QPointF(11, 11));
    p.setPen(QPen(kAccent, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(kInk, 1, Qt::DotLine));
    p.drawLine(1, 11, 11, 11);
    letter(p, "B", kInk, QRect(9, 0, 7, 8));
}

void curve(QPainter& p)
{
    QPainterPath path(QPointF(1, 12));
    path.quadTo(QPointF(8, -6), QPointF(14, 12));
    p.setPen(QPen(kBlue, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(kInk, 1, Qt::DotLine));
    p.drawLine(1, 12, 14, 12);
    p.setPen(kAccent);
    p.setBrush(kAccent);
    p.drawRect(7, 2, 2, 2);
}

void scaleTool(QPainter& p)
{
    p.setPen(QPen(kInk, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(1, 1, 13, 12);
    p.setPen(QPen(kAccent, 1));
    p.drawLine(5, 7, 10, 7);
    p.drawLine(7, 4, 7, 10);
    p.drawLine(4, 4, 5, 5);
    p.drawLine(10, 10, 11, 11);
}

void magnifier(QPainter& p, bool grow)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawEllipse(1, 1, 9, 9);
    p.setPen(QPen(kInk, 2));
    p.drawLine(9, 9, 14, 13);
    p.setPen(QPen(kAccent, 1));
    p.drawLine(3, 5, 8, 5);
    if (grow)
        p.drawLine(5, 3, 5, 8);
}

QImage strip()
{
    const std::vector<Drawer> drawers = {
        folder,
        floppy,
        scissors,
        pages,
        clipboard,
        printer,
        about,
        contextHelp,
        pointA,
        pointB,
        curve,
        scaleTool,
        [](QPainter& p) { magnifier(p, true); },
        [](QPainter& p) { magnifier(p, false); },
    };
    QImage image(kButtonWidth * static_cast<int>(drawers.size()), kButtonHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (std::size_t i = 0; i < drawers.size(); ++i) {
        QPainter p(&image);
        p.translate(static_cast<int>(i) * kButtonWidth, 0);
        p.setClipRect(0, 0, kButtonWidth, kButtonHeight);
        drawers[i](p);
    }
    return image;
}

// A framed picture with a bent grid: what the program does, at a glance.
QImage picture(int size, QColor frame, const QString& label)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(frame.darker(150), size / 16.0));
    p.setBrush(QColor(235, 240, 250));
    p.drawRoundedRect(QRectF(size * 0.05, size * 0.05, size * 0.9, size * 0.9), size * 0.1, size * 0.1);
    p.setPen(QPen(frame, size / 24.0));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i < 4; ++i) {
        const double t = i / 4.0;
        QPainterPath h(QPointF(size * 0.12, size * t));
        h.quadTo(QPointF(size * 0.5, size * (t + 0.18 * (i == 2))), QPointF(size * 0.88, size * t));
        p.drawPath(h);
        QPainterPath v(QPointF(size * t, size * 0.12));
        v.quadTo(QPointF(size * (t + 0.18 * (i == 2)), size * 0.5), QPointF(size * t, size * 0.88));
        p.drawPath(v);
    }
    if (!label.isEmpty()) {
        QFont font = p.font();
        font.setPixelSize(size / 3);
        font.setBold(true);
        p.setFont(font);
        p.setPen(frame.darker(200));
        p.drawText(QRectF(0, size * 0.55, size * 0.92, size * 0.4), Qt::AlignRight | Qt::AlignBottom, label);
    }
    return image;
}

}  // namespace

QImage AboutPicture()
{
    return ProgramIcon(64);
}

QImage ProgramIcon(int size)
{
    return picture(size, kBlue, QString());
}

void RegisterMorvaneImages()
{
    AfxBitmaps()[IDR_MAINFRAME] = strip;
    AfxIcons()[IDR_MAINFRAME] = [] { return ProgramIcon(32); };
    // Each document type's icon carries its extension's first letter.
    const std::map<UINT, QColor> frames{{IDR_MORVATYPE_TGA, QColor(30, 140, 60)},
                                        {IDR_MORVATYPE_BMP, QColor(180, 110, 20)},
                                        {IDR_MORVATYPE_JPG, QColor(170, 40, 40)},
                                        {IDR_MORVATYPE_PNG, QColor(120, 60, 170)}};
    for (const DocumentType& type : DocumentTypes()) {
        const QColor frame = frames.at(type.resourceId);
        const QString label(QChar(type.extensions[1]));
        AfxIcons()[type.resourceId] = [frame, label] { return picture(32, frame, label); };
    }
}
