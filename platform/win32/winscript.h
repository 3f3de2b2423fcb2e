// Scripted modal interaction: while a ModalScript is alive, every message box
// and dialog is recorded with what it would show and answered from the
// script's queues instead of waiting for a person.
#pragma once

#include "winresource.h"
#include "wintypes.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

struct ShownMessageBox {
    std::string text;
    std::string caption;
    UINT style = 0;
    std::string ownerTitle;    // title of the owner window, empty without one
    HCURSOR cursor = nullptr;  // the application's cursor while it was shown

    UINT buttons() const { return style & MB_TYPEMASK; }
    UINT icon() const { return style & MB_ICONMASK; }
};

// A control as it was after initialisation.
struct ShownControl {
    int id = -1;
    DialogItemClass itemClass = DialogItemClass::Static;
    std::string text;  // an icon's, a picture's and a trackbar's text is empty
    DWORD style = 0;
    RECT rect{};                  // in pixels of the dialog's client area
    int checked = BST_UNCHECKED;  // check boxes
    int position = 0;             // trackbars
};

struct ShownDialog {
    int templateId = 0;
    std::string caption;
    bool modal = false;
    std::string ownerTitle;
    RECT client{};      // in pixels
    int baseUnitX = 0;  // the font's average character width
    int baseUnitY = 0;  // and height: 4 and 8 dialog units
    std::vector<ShownControl> controls;
    HWND window = nullptr;
    bool destroyed = false;
    bool hiddenWhenDestroyed = false;

    // Texts of the controls with that id, in template order.
    std::vector<std::string> texts(int id) const;
    // The first control with that id, null without one.
    const ShownControl* control(int id) const;
};

// What the person does in a modal dialog: type into edits, click check boxes
// into a state (BST_CHECKED, BST_UNCHECKED), drag trackbars to a position,
// then press.
struct DialogAnswer {
    int button = IDOK;
    std::vector<std::pair<int, std::string>> typed{};
    std::vector<std::pair<int, int>> checked{};
    std::vector<std::pair<int, int>> moved{};
};

class ModalScript {
public:
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // A box without an answer gets its first button. A modal dialog without
    // an answer is refused: DialogBoxParamA returns -1.
    std::deque<int> messageBoxAnswers;
    std::deque<DialogAnswer> dialogAnswers;

    std::vector<ShownMessageBox> messageBoxes;
    std::vector<ShownDialog> dialogs;

private:
    ModalScript* m_previous;
};

ModalScript* Win32CurrentScript();
