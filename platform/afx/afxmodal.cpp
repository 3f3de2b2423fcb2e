#include "afxmodal.h"

namespace {

ModalHandler& currentHandler()
{
    static ModalHandler handler;
    return handler;
}

} // namespace

ModalHandler AfxSetModalHandler(ModalHandler handler)
{
    ModalHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

std::optional<ModalAnswer> AfxAskModalScript(const ModalRequest& request)
{
    if (const ModalHandler& handler = currentHandler())
        return handler(request);
    return std::nullopt;
}
