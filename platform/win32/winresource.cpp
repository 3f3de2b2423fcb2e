#include "winresource.h"

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name)
{
    if (!module || !IS_INTRESOURCE(name))
        return nullptr;
    for (const DialogTemplate& dialog : module->dialogs)
        if (dialog.id == RESOURCE_ID(name))
            return &dialog;
    return nullptr;
}

const IconResource* FindIconResource(HINSTANCE module, LPCSTR name)
{
    if (!module || !IS_INTRESOURCE(name))
        return nullptr;
    for (const IconResource& icon : module->icons)
        if (icon.id == RESOURCE_ID(name))
            return &icon;
    return nullptr;
}
