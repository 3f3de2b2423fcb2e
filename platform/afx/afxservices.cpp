#include "afxservices.h"

#include "afxdoc.h"
#include "afxmsgbox.h"

#include <cstdio>

namespace {

struct ServiceState {
    AfxServices fallback;
    AfxServices* installed = nullptr;
    AfxServicesOverride* top = nullptr;
};

ServiceState& state()
{
    static ServiceState s;
    return s;
}

AfxServices& bottom()
{
    ServiceState& s = state();
    return s.installed ? *s.installed : s.fallback;
}

}  // namespace

int AfxServices::ShowMessageBox(const MessageBoxRequest& request)
{
    if (request.caption.empty())
        std::fprintf(stderr, "%s\n", request.text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return AfxDefaultButton(request.style);
}

std::optional<ModalAnswer> AfxServices::AskModal(const ModalRequest&)
{
    return std::nullopt;
}
void AfxServices::ShowHelp(const std::string&, UINT) {}
bool AfxServices::PromptSaveName(CDocument&, std::string&)
{
    return false;
}
std::optional<BOOL> AfxServices::SaveAsOtherType(CDocument&, const std::string&)
{
    return std::nullopt;
}
void AfxServices::CloseDocument(CDocument& doc)
{
    doc.DeleteContents();
}
void AfxServices::AddToRecentFiles(const std::string&) {}
void AfxServices::TitleChanged(CDocument&) {}

AfxServices& AfxGetServices()
{
    ServiceState& s = state();
    return s.top ? *s.top : bottom();
}

void AfxInstallServices(AfxServices* services)
{
    state().installed = services;
}

AfxServicesOverride::AfxServicesOverride()
{
    ServiceState& s = state();
    m_pBelow = s.top;
    if (m_pBelow)
        m_pBelow->m_pAbove = this;
    s.top = this;
}

AfxServicesOverride::~AfxServicesOverride()
{
    // Overrides normally end in the reverse order of their start; one that
    // ends early leaves the others linked as they were.
    if (m_pAbove)
        m_pAbove->m_pBelow = m_pBelow;
    else
        state().top = m_pBelow;
    if (m_pBelow)
        m_pBelow->m_pAbove = m_pAbove;
}

AfxServices& AfxServicesOverride::Next() const
{
    return m_pBelow ? *m_pBelow : bottom();
}
