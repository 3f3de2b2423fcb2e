#include "wininternal.h"
#include "winscript.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QValidator>

#include <cstring>

namespace {

// Escape, the close button and the system menu all mean Cancel.
class Win32Dialog : public QDialog, public Win32Forwarder {
public:
    Win32Dialog(HWND hwnd, QWidget* parent) : QDialog(parent), Win32Forwarder(hwnd) {}

    void reject() override { command(IDCANCEL, nullptr); }

    void command(int id, HWND control)
    {
        if (m_hwnd && m_hwnd->dlgProc)
            m_hwnd->dlgProc(m_hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                            reinterpret_cast<LPARAM>(control));
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        command(IDCANCEL, nullptr);
    }
};

// EM_LIMITTEXT counts bytes, as the programs' buffers do.
class ByteLimit : public QValidator {
public:
    ByteLimit(std::size_t limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    State validate(QString& input, int&) const override
    {
        return static_cast<std::size_t>(input.toUtf8().size()) <= m_limit ? Acceptable : Invalid;
    }

private:
    std::size_t m_limit;
};

// The longest start of text within limit bytes that does not split a character.
std::string cutToBytes(const std::string& text, std::size_t limit)
{
    if (limit == 0 || text.size() <= limit)
        return text;
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

std::string toCrLf(const QString& text)
{
    std::string out;
    for (char c : text.toStdString()) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

QString fromCrLf(const char* text)
{
    QString result = QString::fromUtf8(text);
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return result;
}

HWND controlOf(HWND dialog, int id)
{
    if (!Win32Internal::IsLive(dialog))
        return nullptr;
    for (HWND control : dialog->controls)
        if (control->controlId == id)
            return control;
    return nullptr;
}

std::string controlText(HWND control)
{
    QWidget* w = control->widget;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        return toCrLf(edit->toPlainText());
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text().toStdString();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text().toStdString();
    return {};
}

void setControlText(HWND control, const char* text)
{
    QWidget* w = control->widget;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        edit->setPlainText(fromCrLf(text));
    else if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setText(QString::fromUtf8(text));
    else if (auto* button = qobject_cast<QPushButton*>(w))
        button->setText(QString::fromUtf8(text));
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(QString::fromUtf8(text));
}

QRect pixels(HWND dialog, int x, int y, int cx, int cy)
{
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(dialog, &r);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QWidget* makeControl(HWND dialog, HWND control, const DialogItem& item, Win32Dialog* parent)
{
    const QRect area = pixels(dialog, item.x, item.y, item.cx, item.cy);
    QWidget* widget = nullptr;
    switch (item.itemClass) {
    case DialogItemClass::Button: {
        auto* button = new QPushButton(QString::fromUtf8(item.text), parent);
        button->setDefault((item.style & 0x0F) == BS_DEFPUSHBUTTON);
        const int id = item.id;
        QObject::connect(button, &QPushButton::clicked, parent, [parent, control, id] { parent->command(id, control); });
        widget = button;
        break;
    }
    case DialogItemClass::Edit:
        if (item.style & ES_MULTILINE) {
            auto* edit = new QPlainTextEdit(fromCrLf(item.text), parent);
            edit->setReadOnly(item.style & ES_READONLY);
            edit->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            const bool wraps = !(item.style & (ES_AUTOHSCROLL | WS_HSCROLL));
            edit->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            if (!(item.style & WS_BORDER))
                edit->setFrameShape(QFrame::NoFrame);
            widget = edit;
        } else {
            auto* line = new QLineEdit(QString::fromUtf8(item.text), parent);
            line->setReadOnly(item.style & ES_READONLY);
            line->setFrame(item.style & WS_BORDER);
            widget = line;
        }
        break;
    case DialogItemClass::Static:
        if ((item.style & 0x1F) == SS_ICON) {
            auto* label = new QLabel(parent);
            if (HICON icon = LoadIconA(dialog->instance, MAKEINTRESOURCEA(item.iconId)))
                label->setPixmap(icon->icon.pixmap(32, 32));
            widget = label;
            widget->setGeometry(area.x(), area.y(), 32, 32);
            return widget;
        } else {
            auto* label = new QLabel(QString::fromUtf8(item.text), parent);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setAutoFillBackground(!(item.exStyle & WS_EX_TRANSPARENT));
            widget = label;
        }
        break;
    }
    widget->setGeometry(area);
    return widget;
}

HWND createDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param, bool modal)
{
    const DialogTemplate* templ = FindDialogTemplate(instance, name);
    if (!templ || !proc || !QGuiApplication::instance())
        return nullptr;

    HWND dialog = Win32Internal::NewWindow(HWND__::Kind::Dialog);
    dialog->instance = instance;
    dialog->owner = owner;
    dialog->dlgProc = proc;
    dialog->templateId = templ->id;
    dialog->style = templ->style;
    dialog->modal = modal;

    auto* widget = new Win32Dialog(dialog, Win32Internal::ParentWidget(owner));
    dialog->widget = widget;
    QFont font(QString::fromUtf8(templ->faceName), templ->pointSize);
    font.setStyleHint(QFont::SansSerif);
    widget->setFont(font);
    // The platform's base units: the average width of the 52 letters,
    // rounded, and the full character height.
    const QFontMetrics metrics(widget->font());
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    dialog->baseUnitX = (letters / 26 + 1) / 2;
    dialog->baseUnitY = metrics.height();

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (templ->style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    widget->setWindowFlags(flags);
    widget->setWindowTitle(QString::fromUtf8(templ->caption));
    const QRect client = pixels(dialog, templ->x, templ->y, templ->cx, templ->cy);
    widget->setFixedSize(client.size());
    if (templ->style & DS_CENTER) {
        const QScreen* screen = widget->parentWidget() ? widget->parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame(QPoint(), client.size());
            frame.moveCenter(screen->availableGeometry().center());
            widget->move(frame.topLeft());
        }
    } else if (QWidget* parent = widget->parentWidget()) {
        widget->move(parent->mapToGlobal(client.topLeft()));
    }

    for (const DialogItem& item : templ->items) {
        HWND control = Win32Internal::NewWindow(HWND__::Kind::Control);
        control->dialog = dialog;
        control->controlId = item.id;
        control->itemClass = item.itemClass;
        control->style = item.style;
        control->instance = instance;
        control->widget = makeControl(dialog, control, item, widget);
        dialog->controls.push_back(control);
    }

    proc(dialog, WM_INITDIALOG, 0, param);
    if (!Win32Internal::IsLive(dialog))
        return nullptr;

    if (ModalScript* script = Win32CurrentScript()) {
        ShownDialog shown;
        shown.templateId = templ->id;
        shown.caption = templ->caption;
        shown.modal = modal;
        shown.ownerTitle = Win32Internal::TitleOf(owner);
        shown.window = dialog;
        for (HWND control : dialog->controls)
            shown.controls.push_back({control->controlId, control->itemClass, controlText(control)});
        script->dialogs.push_back(std::move(shown));
    }
    return dialog;
}

// Typing into an edit: what does not fit its limit cannot be typed.
void typeInto(HWND control, const std::string& text)
{
    if (control->itemClass != DialogItemClass::Edit)
        return;
    const std::string typed = cutToBytes(text, control->textLimit);
    if (auto* line = qobject_cast<QLineEdit*>(control->widget.data()))
        line->setText(QString::fromStdString(typed));
    else
        setControlText(control, typed.c_str());
}

INT_PTR runScripted(HWND dialog, ModalScript& script)
{
    if (script.dialogAnswers.empty())
        return -1;
    const DialogAnswer answer = script.dialogAnswers.front();
    script.dialogAnswers.pop_front();
    for (const auto& [id, text] : answer.typed)
        if (HWND control = controlOf(dialog, id))
            typeInto(control, text);
    static_cast<Win32Dialog*>(dialog->widget.data())->command(answer.button, controlOf(dialog, answer.button));
    return -1;
}

} // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM param)
{
    HWND dialog = createDialog(instance, templateName, owner, dialogProc, param, true);
    if (!dialog)
        return -1;
    if (!dialog->ended) {
        if (ModalScript* script = Win32CurrentScript()) {
            runScripted(dialog, *script);
        } else {
            QEventLoop loop;
            dialog->loop = &loop;
            dialog->widget->setWindowModality(Qt::ApplicationModal);
            dialog->widget->show();
            loop.exec();
            if (Win32Internal::IsLive(dialog))
                dialog->loop = nullptr;
        }
    }
    if (!Win32Internal::IsLive(dialog))
        return -1;
    const INT_PTR result = dialog->ended ? dialog->result : -1;
    Win32Internal::Destroy(dialog);
    return result;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM param)
{
    HWND dialog = createDialog(instance, templateName, owner, dialogProc, param, false);
    if (dialog && (dialog->style & WS_VISIBLE))
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    if (!Win32Internal::IsLive(dialog) || dialog->kind != HWND__::Kind::Dialog)
        return FALSE;
    dialog->ended = true;
    dialog->result = result;
    if (dialog->widget)
        dialog->widget->hide();
    if (dialog->loop)
        dialog->loop->quit();
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND control = controlOf(dialog, id);
    if (!control || !control->widget)
        return FALSE;
    setControlText(control, text ? text : "");
    return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    HWND control = controlOf(dialog, id);
    if (!control || !control->widget)
        return 0;
    const std::string text = cutToBytes(controlText(control), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<UINT>(text.size());
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM)
{
    HWND control = controlOf(dialog, id);
    if (!control || message != EM_LIMITTEXT || control->itemClass != DialogItemClass::Edit)
        return 0;
    control->textLimit = wParam;
    if (auto* line = qobject_cast<QLineEdit*>(control->widget.data()))
        line->setValidator(wParam ? new ByteLimit(wParam, line) : nullptr);
    return 0;
}

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    if (!rect || !Win32Internal::IsLive(dialog) || dialog->kind != HWND__::Kind::Dialog)
        return FALSE;
    // value * base / divisor, rounded half away from zero
    auto mulDiv = [](LONG value, int base, int divisor) {
        const long long product = static_cast<long long>(value) * base;
        const long long rounded = (product < 0 ? -product : product) + divisor / 2;
        return static_cast<LONG>((product < 0 ? -1 : 1) * (rounded / divisor));
    };
    auto mapX = [&](LONG v) { return mulDiv(v, dialog->baseUnitX, 4); };
    auto mapY = [&](LONG v) { return mulDiv(v, dialog->baseUnitY, 8); };
    *rect = RECT{mapX(rect->left), mapY(rect->top), mapX(rect->right), mapY(rect->bottom)};
    return TRUE;
}
