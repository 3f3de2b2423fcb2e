#include "winscript.h"

namespace {

ModalScript*& current()
{
    static ModalScript* script = nullptr;
    return script;
}

}  // namespace

std::vector<std::string> ShownDialog::texts(int id) const
{
    std::vector<std::string> result;
    for (const ShownControl& control : controls)
        if (control.id == id)
            result.push_back(control.text);
    return result;
}

const ShownControl* ShownDialog::control(int id) const
{
    for (const ShownControl& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

ModalScript::ModalScript() : m_previous(current())
{
    current() = this;
}

ModalScript::~ModalScript()
{
    current() = m_previous;
}

ModalScript* Win32CurrentScript()
{
    return current();
}
