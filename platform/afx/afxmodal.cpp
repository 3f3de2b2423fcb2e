#include "afxmodal.h"

#include "afxservices.h"

std::optional<ModalAnswer> AfxAskModalScript(const ModalRequest& request)
{
    return AfxGetServices().AskModal(request);
}
