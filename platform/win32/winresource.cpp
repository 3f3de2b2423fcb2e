#include "winresource.h"

namespace {

template <typename Resource>
const Resource* findById(std::span<const Resource> table, LPCSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    for (const Resource& resource : table)
        if (resource.id == RESOURCE_ID(name))
            return &resource;
    return nullptr;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name)
{
    return module ? findById(module->dialogs, name) : nullptr;
}

const IconResource* FindIconResource(HINSTANCE module, LPCSTR name)
{
    return module ? findById(module->icons, name) : nullptr;
}

const BitmapResource* FindBitmapResource(HINSTANCE module, LPCSTR name)
{
    return module ? findById(module->bitmaps, name) : nullptr;
}
