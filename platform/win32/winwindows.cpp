#include "wincentredbox.h"
#include "wininternal.h"
#include "winqt.h"
#include "winscript.h"
#include "wintexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <map>
#include <memory>
#include <set>
#include <strings.h>

struct HDC__ {
    QPainter* painter = nullptr;
};

struct HBRUSH__ {
    QColor colour;
};

struct HCURSOR__ {
    Qt::CursorShape shape;
};

namespace {

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

struct WindowClass {
    WNDCLASSA wc;
    std::string name;
};

std::map<std::string, WindowClass, CaseInsensitiveLess>& classes()
{
    static std::map<std::string, WindowClass, CaseInsensitiveLess> c;
    return c;
}

std::set<HWND>& liveWindows()
{
    static std::set<HWND> w;
    return w;
}

std::set<HBRUSH>& liveBrushes()
{
    static std::set<HBRUSH> b;
    return b;
}

// A registered class's window: painting and closing go to its procedure.
class Win32Window : public QWidget, public Win32Forwarder {
public:
    explicit Win32Window(HWND hwnd) : Win32Forwarder(hwnd) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_hwnd)
            return;
        QPainter painter(this);
        HDC__ dc{&painter};
        m_hwnd->paintDc = &dc;
        m_hwnd->wndProc(m_hwnd, WM_PAINT, 0, 0);
        m_hwnd->paintDc = nullptr;
    }
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (m_hwnd)
            m_hwnd->wndProc(m_hwnd, WM_CLOSE, 0, 0);
    }
};

QColor systemColour(int index)
{
    const QPalette palette = QApplication::palette();
    switch (index) {
    case COLOR_WINDOW: return palette.color(QPalette::Base);
    case COLOR_BTNFACE: return palette.color(QPalette::Button);
    default: return palette.color(QPalette::Window);
    }
}

bool colourOf(HBRUSH brush, QColor* colour)
{
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (value > 0 && value <= 31) {
        *colour = systemColour(static_cast<int>(value) - 1);
        return true;
    }
    if (!liveBrushes().contains(brush))
        return false;
    *colour = brush->colour;
    return true;
}

const HCURSOR__ kArrow{Qt::ArrowCursor};
const HCURSOR__ kWait{Qt::WaitCursor};
const HCURSOR__ kCross{Qt::CrossCursor};
HCURSOR g_cursor = &kArrow;
bool g_overrideActive = false;

QMessageBox::Icon messageIcon(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

std::vector<int> buttonsOf(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

QMessageBox::ButtonRole roleOf(int id)
{
    switch (id) {
    case IDOK:
    case IDYES:
    case IDRETRY: return QMessageBox::AcceptRole;
    case IDNO: return QMessageBox::NoRole;
    case IDCANCEL:
    case IDABORT: return QMessageBox::RejectRole;
    default: return QMessageBox::ActionRole;
    }
}

int showMessageBox(HWND owner, const QString& text, const QString& caption, UINT style)
{
    // Without an owner the box belongs to the window the user works in, so
    // that it stands over it rather than wherever the window manager likes.
    // A window already closed stays active until its deferred deletion, which
    // would take the box with it.
    const auto shown = [](QWidget* w) { return w && w->isVisible() ? w : nullptr; };
    QWidget* parent = Win32Internal::ParentWidget(owner);
    if (!parent)
        parent = shown(QApplication::activeModalWidget());
    if (!parent)
        parent = shown(QApplication::activeWindow());
    // On the heap: should its owner be deleted while the box is open, the
    // owner takes the box with it and the answer is Cancel.
    auto* box = new Win32CentredMessageBox(messageIcon(style), caption, text, QMessageBox::NoButton, parent);
    const QPointer<QMessageBox> alive(box);
    box->setTextFormat(Qt::PlainText);
    std::map<QAbstractButton*, int> ids;
    const std::vector<int> buttons = buttonsOf(style);
    for (int id : buttons) {
        QPushButton* button = box->addButton(QString::fromUtf8(Win32Text::ButtonText(id)), roleOf(id));
        ids[button] = id;
        if (id == buttons.front())
            box->setDefaultButton(button);
        // Escape answers Cancel where there is one, the only button otherwise.
        if (id == IDCANCEL || buttons.size() == 1)
            box->setEscapeButton(button);
    }
    box->exec();
    if (!alive)
        return IDCANCEL;
    const auto found = ids.find(box->clickedButton());
    const int answer = found != ids.end() ? found->second : IDCANCEL;
    delete box;
    return answer;
}

}  // namespace

namespace Win32Internal {

HWND NewWindow(HWND__::Kind kind)
{
    HWND window = new HWND__(kind);
    liveWindows().insert(window);
    return window;
}

bool IsLive(HWND window)
{
    return window && liveWindows().contains(window);
}

std::string TitleOf(HWND window)
{
    if (!IsLive(window) || !window->widget)
        return {};
    return window->widget->windowTitle().toStdString();
}

QWidget* ParentWidget(HWND owner)
{
    return IsLive(owner) ? owner->widget.data() : nullptr;
}

void PaintNow()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void PaintShownWindow(QWidget* widget)
{
    if (!QCoreApplication::instance())
        return;
    // A window manager maps a new window a moment later; until then nothing
    // can be drawn. The program is about to block (copying, deleting), so
    // wait for the window, within reason, and paint it now.
    if (QWindow* handle = widget->windowHandle()) {
        QDeadlineTimer deadline(2000);
        while (!handle->isExposed() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(2);
        }
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (widget->isVisible())
        widget->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Destroy(HWND window)
{
    if (!IsLive(window) || window->foreign)
        return;
    if (window->wndProc)
        window->wndProc(window, WM_DESTROY, 0, 0);
    else if (window->dlgProc)
        window->dlgProc(window, WM_DESTROY, 0, 0);
    if (ModalScript* script = Win32CurrentScript()) {
        for (auto it = script->dialogs.rbegin(); it != script->dialogs.rend(); ++it) {
            if (it->window == window && !it->destroyed) {
                it->destroyed = true;
                it->hiddenWhenDestroyed = !window->widget || !window->widget->isVisible();
                break;
            }
        }
    }
    for (HWND control : window->controls)
        liveWindows().erase(control), delete control;
    if (window->loop)
        window->loop->quit();
    liveWindows().erase(window);
    if (QWidget* widget = window->widget.data()) {
        if (auto* forwarder = dynamic_cast<Win32Forwarder*>(widget))
            forwarder->detach();
        widget->hide();
        widget->deleteLater();
    }
    delete window;
}

}  // namespace Win32Internal

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    const std::string name = windowClass->lpszClassName;
    if (name.empty() || classes().contains(name))
        return 0;
    WindowClass& entry = classes()[name];
    entry.wc = *windowClass;
    entry.name = name;
    entry.wc.lpszClassName = entry.name.c_str();
    return static_cast<ATOM>(0xC000 + classes().size());
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU, HINSTANCE instance, LPVOID)
{
    if (!className || !QApplication::instance())
        return nullptr;
    const auto found = classes().find(className);
    if (found == classes().end())
        return nullptr;
    const WNDCLASSA& wc = found->second.wc;

    HWND window = Win32Internal::NewWindow(HWND__::Kind::Window);
    window->instance = instance;
    window->owner = parent;
    window->style = style;
    window->wndProc = wc.lpfnWndProc;
    window->background = wc.hbrBackground;
    auto* widget = new Win32Window(window);
    window->widget = widget;
    widget->setWindowTitle(QString::fromUtf8(windowName ? windowName : ""));
    if (wc.hIcon)
        widget->setWindowIcon(wc.hIcon->icon);
    if (wc.hCursor)
        widget->setCursor(wc.hCursor->shape);
    // Without CS_HREDRAW/CS_VREDRAW only the uncovered part is repainted.
    widget->setAttribute(Qt::WA_StaticContents, (wc.style & (CS_HREDRAW | CS_VREDRAW)) == 0);
    if (width != CW_USEDEFAULT && height != CW_USEDEFAULT && width > 0 && height > 0)
        widget->resize(width, height);
    if (x != CW_USEDEFAULT && y != CW_USEDEFAULT)
        widget->move(x, y);
    if (style & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    return window;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    default: return 0;
    }
}

BOOL ShowWindow(HWND window, int command)
{
    if (!Win32Internal::IsLive(window) || !window->widget)
        return FALSE;
    QWidget* widget = window->widget;
    const BOOL wasVisible = widget->isVisible();
    switch (command) {
    case SW_HIDE: widget->hide(); break;
    case SW_SHOWMAXIMIZED: widget->showMaximized(); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: widget->showNormal(); break;
    default: widget->show(); break;
    }
    if (command != SW_HIDE && widget->isWindow())
        Win32Internal::PaintShownWindow(widget);
    else
        Win32Internal::PaintNow();
    return wasVisible;
}

BOOL DestroyWindow(HWND window)
{
    if (!Win32Internal::IsLive(window) || window->foreign)
        return FALSE;
    Win32Internal::Destroy(window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return Win32Internal::IsLive(window);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!paint || !Win32Internal::IsLive(window) || !window->paintDc)
        return nullptr;
    paint->hdc = window->paintDc;
    paint->fErase = TRUE;
    GetClientRect(window, &paint->rcPaint);
    if (QColor background; window->background && colourOf(window->background, &background))
        window->paintDc->painter->fillRect(window->widget->rect(), background);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    return Win32Internal::IsLive(window) && paint && paint->hdc == window->paintDc;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!rect || !Win32Internal::IsLive(window) || !window->widget)
        return FALSE;
    *rect = RECT{0, 0, window->widget->width(), window->widget->height()};
    return TRUE;
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    HBRUSH brush = new HBRUSH__{QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour))};
    liveBrushes().insert(brush);
    return brush;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    QColor colour;
    if (!dc || !dc->painter || !rect || !colourOf(brush, &colour))
        return 0;
    if (rect->right > rect->left && rect->bottom > rect->top)
        dc->painter->fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), colour);
    return 1;
}

BOOL DeleteObject(HGDIOBJ object)
{
    const auto brush = static_cast<HBRUSH>(object);
    if (!liveBrushes().erase(brush))
        return FALSE;
    delete brush;
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    const IconResource* resource = FindIconResource(instance, name);
    if (!resource)
        return nullptr;
    static std::map<const IconResource*, std::unique_ptr<HICON__>> cache;
    std::unique_ptr<HICON__>& icon = cache[resource];
    if (!icon) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const IconShape& shape : resource->shapes) {
            painter.setBrush(QColor(GetRValue(shape.fill), GetGValue(shape.fill), GetBValue(shape.fill)));
            painter.setPen(QColor(GetRValue(shape.outline), GetGValue(shape.outline), GetBValue(shape.outline)));
            QPolygon polygon;
            for (const POINT& p : shape.points)
                polygon << QPoint(p.x, p.y);
            if (shape.kind == IconShapeKind::Ellipse && polygon.size() == 2)
                painter.drawEllipse(QRect(polygon[0], polygon[1]));
            else
                painter.drawPolygon(polygon);
        }
        painter.end();
        icon = std::make_unique<HICON__>(HICON__{QIcon(pixmap)});
    }
    return icon.get();
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;
    if (name == IDC_ARROW)
        return &kArrow;
    if (name == IDC_WAIT)
        return &kWait;
    if (name == IDC_CROSS)
        return &kCross;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR previous = g_cursor;
    g_cursor = cursor ? cursor : &kArrow;
    if (QGuiApplication::instance()) {
        if (g_cursor == &kArrow) {
            if (g_overrideActive)
                QGuiApplication::restoreOverrideCursor();
            g_overrideActive = false;
        } else if (g_overrideActive) {
            QGuiApplication::changeOverrideCursor(g_cursor->shape);
        } else {
            QGuiApplication::setOverrideCursor(g_cursor->shape);
            g_overrideActive = true;
        }
    }
    return previous;
}

int MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type)
{
    const std::string body = text ? text : "";
    const std::string title = caption ? caption : Win32Text::DefaultCaption();
    if (ModalScript* script = Win32CurrentScript()) {
        script->messageBoxes.push_back({body, title, type, Win32Internal::TitleOf(window), g_cursor});
        if (script->messageBoxAnswers.empty())
            return buttonsOf(type).front();
        const int answer = script->messageBoxAnswers.front();
        script->messageBoxAnswers.pop_front();
        return answer;
    }
    if (!QApplication::instance())
        return 0;
    return showMessageBox(window, QString::fromUtf8(body), QString::fromUtf8(title), type);
}

QWidget* Win32WidgetOf(HWND window)
{
    return Win32Internal::ParentWidget(window);
}

HWND Win32HandleOf(QWidget* widget)
{
    if (!widget)
        return nullptr;
    static std::map<const QWidget*, HWND> handles;
    if (const auto found = handles.find(widget); found != handles.end())
        return found->second;
    HWND window = Win32Internal::NewWindow(HWND__::Kind::Window);
    window->widget = widget;
    window->foreign = true;
    handles[widget] = window;
    QObject::connect(widget, &QObject::destroyed, [widget] {
        const auto found = handles.find(widget);
        liveWindows().erase(found->second);
        delete found->second;
        handles.erase(found);
    });
    return window;
}
