#include "wincentredbox.h"
#include "wininternal.h"
#include "winscript.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QValidator>

#include <algorithm>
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
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text().toStdString();
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->title().toStdString();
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
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(QString::fromUtf8(text));
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(QString::fromUtf8(text));
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(QString::fromUtf8(text));
}

// Without TBS_AUTOTICKS the platform marks only both ends; a page is a fifth
// of the range.
void setTrackRange(QSlider* slider, int minimum, int maximum)
{
    slider->setRange(minimum, maximum);
    slider->setTickInterval(std::max(1, maximum - minimum));
    slider->setPageStep(std::max(1, (maximum - minimum) / 5));
}

// The platform's vertical trackbar has its minimum at the top, Qt's at the
// bottom; the arrow keys follow the thumb.
QSlider* makeTrackBar(const DialogItem& item, QWidget* parent)
{
    const bool vertical = item.style & TBS_VERT;
    auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    slider->setInvertedAppearance(vertical);
    slider->setInvertedControls(vertical);
    // TBS_LEFT is TBS_TOP on a horizontal one, as TicksLeft is TicksAbove.
    slider->setTickPosition((item.style & TBS_LEFT) ? QSlider::TicksLeft : QSlider::TicksRight);
    setTrackRange(slider, 0, 100);
    return slider;
}

QRect pixels(HWND dialog, int x, int y, int cx, int cy)
{
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(dialog, &r);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QAbstractButton* makeButton(HWND control, const DialogItem& item, Win32Dialog* parent)
{
    const QString text = QString::fromUtf8(item.text);
    QAbstractButton* button = nullptr;
    if ((item.style & 0x0F) == BS_AUTOCHECKBOX) {
        button = new QCheckBox(text, parent);
    } else {
        auto* push = new QPushButton(text, parent);
        push->setDefault((item.style & 0x0F) == BS_DEFPUSHBUTTON);
        button = push;
    }
    const int id = item.id;
    QObject::connect(button, &QAbstractButton::clicked, parent,
                     [parent, control, id] { parent->command(id, control); });
    return button;
}

QWidget* makeEdit(const DialogItem& item, QWidget* parent)
{
    if (!(item.style & ES_MULTILINE)) {
        auto* line = new QLineEdit(QString::fromUtf8(item.text), parent);
        line->setReadOnly(item.style & ES_READONLY);
        line->setFrame(item.style & WS_BORDER);
        return line;
    }
    auto* edit = new QPlainTextEdit(fromCrLf(item.text), parent);
    edit->setReadOnly(item.style & ES_READONLY);
    edit->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const bool wraps = !(item.style & (ES_AUTOHSCROLL | WS_HSCROLL));
    edit->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    if (!(item.style & WS_BORDER))
        edit->setFrameShape(QFrame::NoFrame);
    return edit;
}

// An icon is shown at its own 32 × 32 pixels and a bitmap at its own size,
// both from the item's top-left corner.
QLabel* makePicture(HWND dialog, const DialogItem& item, const QRect& area, QWidget* parent)
{
    auto* label = new QLabel(parent);
    if ((item.style & 0x1F) == SS_ICON) {
        if (HICON icon = LoadIconA(dialog->instance, MAKEINTRESOURCEA(item.iconId)))
            label->setPixmap(icon->icon.pixmap(32, 32));
        label->setGeometry(area.x(), area.y(), 32, 32);
        return label;
    }
    const BitmapResource* bitmap = FindBitmapResource(dialog->instance, MAKEINTRESOURCEA(item.bitmapId));
    const QPixmap pixmap = bitmap && bitmap->draw ? QPixmap::fromImage(bitmap->draw()) : QPixmap();
    label->setPixmap(pixmap);
    label->setGeometry(QRect(area.topLeft(), pixmap.size()));
    return label;
}

QLabel* makeText(const DialogItem& item, const QRect& area, QWidget* parent)
{
    const QString text = QString::fromUtf8(item.text);
    const bool right = (item.style & 0x1F) == SS_RIGHT;
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    label->setAutoFillBackground(!(item.exStyle & WS_EX_TRANSPARENT));
    if (!text.contains(QLatin1Char('\n'))) {
        label->setWordWrap(true);
        label->setGeometry(area);
        return label;
    }
    // A text with its own line breaks keeps exactly those lines. Our fonts
    // set some words a little wider than the template's face, so such a
    // label grows away from its aligned edge instead of wrapping a word onto
    // a line that is not there.
    int needed = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        needed = std::max(needed, label->fontMetrics().horizontalAdvance(line) + 2);
    QRect grown = area;
    if (needed > grown.width()) {
        if (right)
            grown.setLeft(std::max(0, grown.right() + 1 - needed));
        else
            grown.setWidth(needed);
    }
    label->setGeometry(grown);
    return label;
}

// The widget of one template item, placed where the item's dialog units say.
QWidget* makeControl(HWND dialog, HWND control, const DialogItem& item, Win32Dialog* parent)
{
    const QRect area = pixels(dialog, item.x, item.y, item.cx, item.cy);
    QWidget* widget = nullptr;
    switch (item.itemClass) {
    case DialogItemClass::Button:
        if ((item.style & 0x0F) == BS_GROUPBOX)
            widget = new QGroupBox(QString::fromUtf8(item.text), parent);
        else
            widget = makeButton(control, item, parent);
        break;
    case DialogItemClass::TrackBar: widget = makeTrackBar(item, parent); break;
    case DialogItemClass::Edit: widget = makeEdit(item, parent); break;
    case DialogItemClass::Static: {
        const DWORD type = item.style & 0x1F;
        if (type == SS_ICON || type == SS_BITMAP)
            return makePicture(dialog, item, area, parent);
        return makeText(item, area, parent);
    }
    }
    widget->setGeometry(area);
    return widget;
}

// The template's font, and the dialog units it gives: the platform's base
// units are the average width of the 52 letters, rounded, and the full
// character height.
void useTemplateFont(HWND dialog, const DialogTemplate& templ, QWidget* widget)
{
    // The templates' face is rarely installed here: prefer the faces of
    // about its width, so texts keep the lines their controls were made for.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Arial"), QStringLiteral("Helvetica")});
        return true;
    }();
    (void)substituted;
    QFont font(QString::fromUtf8(templ.faceName), templ.pointSize);
    font.setStyleHint(QFont::SansSerif);
    widget->setFont(font);
    const QFontMetrics metrics(widget->font());
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    dialog->baseUnitX = (letters / 26 + 1) / 2;
    dialog->baseUnitY = metrics.height();
}

// Title bar, fixed client size, and place: centred on the owner with
// DS_CENTER, otherwise at the template's position in the owner.
void placeDialog(HWND dialog, const DialogTemplate& templ, QWidget* widget)
{
    widget->setWindowFlags(Win32DialogFlags((templ.style & WS_SYSMENU) != 0));
    widget->setWindowTitle(QString::fromUtf8(templ.caption));
    const QRect client = pixels(dialog, templ.x, templ.y, templ.cx, templ.cy);
    widget->setFixedSize(client.size());
    if (templ.style & DS_CENTER)
        widget->move(Win32CentredOn(widget->parentWidget(), client.size()));
    else if (QWidget* parent = widget->parentWidget())
        widget->move(parent->mapToGlobal(client.topLeft()));
}

void addControls(HWND dialog, const DialogTemplate& templ, Win32Dialog* widget)
{
    for (const DialogItem& item : templ.items) {
        HWND control = Win32Internal::NewWindow(HWND__::Kind::Control);
        control->dialog = dialog;
        control->controlId = item.id;
        control->itemClass = item.itemClass;
        control->style = item.style;
        control->instance = dialog->instance;
        control->widget = makeControl(dialog, control, item, widget);
        dialog->controls.push_back(control);
    }
    // A group frame is transparent on the platform: texts inside it show
    // the frame's own background instead of a box of the dialog's.
    for (HWND group : dialog->controls) {
        if (!qobject_cast<QGroupBox*>(group->widget))
            continue;
        for (HWND control : dialog->controls)
            if (auto* label = qobject_cast<QLabel*>(control->widget);
                label && group->widget->geometry().contains(label->geometry()))
                label->setAutoFillBackground(false);
    }
}

// What a test script sees of a dialog as it is shown, after WM_INITDIALOG
// has filled it in.
ShownDialog describeShown(HWND dialog, const DialogTemplate& templ)
{
    ShownDialog shown;
    shown.templateId = templ.id;
    shown.caption = templ.caption;
    shown.modal = dialog->modal;
    shown.ownerTitle = Win32Internal::TitleOf(dialog->owner);
    shown.client = RECT{0, 0, dialog->widget->width(), dialog->widget->height()};
    shown.baseUnitX = dialog->baseUnitX;
    shown.baseUnitY = dialog->baseUnitY;
    shown.window = dialog;
    for (HWND control : dialog->controls) {
        const QRect area = control->widget->geometry();
        shown.controls.push_back({
            .id = control->controlId,
            .itemClass = control->itemClass,
            .text = controlText(control),
            .style = control->style,
            .rect = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
            .checked = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0)),
            .position = static_cast<int>(SendMessageA(control, TBM_GETPOS, 0, 0)),
        });
    }
    return shown;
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
    useTemplateFont(dialog, *templ, widget);
    placeDialog(dialog, *templ, widget);
    addControls(dialog, *templ, widget);

    proc(dialog, WM_INITDIALOG, 0, param);
    if (!Win32Internal::IsLive(dialog))
        return nullptr;
    if (ModalScript* script = Win32CurrentScript())
        script->dialogs.push_back(describeShown(dialog, *templ));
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

// Clicking a check box that is not in the state wanted, as a person does:
// it toggles and tells the dialog.
void clickInto(HWND control, int state)
{
    if (auto* box = qobject_cast<QCheckBox*>(control->widget.data()); box && box->isChecked() != (state == BST_CHECKED))
        box->click();
}

void dragTo(HWND control, int position)
{
    if (auto* slider = qobject_cast<QSlider*>(control->widget.data()))
        slider->setValue(position);
}

void runScripted(HWND dialog, ModalScript& script)
{
    if (script.dialogAnswers.empty())
        return;
    const DialogAnswer answer = script.dialogAnswers.front();
    script.dialogAnswers.pop_front();
    for (const auto& [id, text] : answer.typed)
        if (HWND control = controlOf(dialog, id))
            typeInto(control, text);
    for (const auto& [id, state] : answer.checked)
        if (HWND control = controlOf(dialog, id))
            clickInto(control, state);
    for (const auto& [id, position] : answer.moved)
        if (HWND control = controlOf(dialog, id))
            dragTo(control, position);
    if (Win32Internal::IsLive(dialog) && !dialog->ended)
        static_cast<Win32Dialog*>(dialog->widget.data())->command(answer.button, controlOf(dialog, answer.button));
}

}  // namespace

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

HWND GetDlgItem(HWND dialog, int id)
{
    return controlOf(dialog, id);
}

LRESULT SendMessageA(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Win32Internal::IsLive(control) || control->kind != HWND__::Kind::Control || !control->widget)
        return 0;
    QWidget* widget = control->widget;
    auto* box = qobject_cast<QCheckBox*>(widget);
    auto* slider = qobject_cast<QSlider*>(widget);
    switch (message) {
    case EM_LIMITTEXT:
        if (control->itemClass == DialogItemClass::Edit) {
            control->textLimit = wParam;
            if (auto* line = qobject_cast<QLineEdit*>(widget))
                line->setValidator(wParam ? new ByteLimit(wParam, line) : nullptr);
        }
        return 0;
    case BM_GETCHECK: return box && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (box)
            box->setChecked(wParam == BST_CHECKED);
        return 0;
    case TBM_GETPOS: return slider ? slider->value() : 0;
    case TBM_SETPOS:
        if (slider)
            slider->setValue(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        if (slider)
            setTrackRange(slider, LOWORD(static_cast<WPARAM>(lParam)), HIWORD(static_cast<WPARAM>(lParam)));
        return 0;
    default: return 0;
    }
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(controlOf(dialog, id), message, wParam, lParam);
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
