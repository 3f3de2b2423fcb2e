#include "afxcmd.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {

const AFX_MSGMAP_ENTRY* noEntries()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, nullptr, nullptr}};
    return entries;
}

UINT currentCommand = 0;

}  // namespace

UINT AfxGetCurrentCommand()
{
    return currentCommand;
}

const AFX_MSGMAP CCmdTarget::messageMap = {nullptr, &noEntries};

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return &CCmdTarget::messageMap;
}

BOOL CCmdTarget::DispatchOwnMap(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pBaseMap) {
        for (const AFX_MSGMAP_ENTRY* e = map->pfnEntries(); e->nID != 0; ++e) {
            if (nID < e->nID || nID > e->nLastID)
                continue;
            if (nCode == CN_COMMAND && e->pfnCommand) {
                if (!bProbe) {
                    const UINT outer = currentCommand;
                    currentCommand = nID;
                    e->pfnCommand(this, nID);
                    currentCommand = outer;
                }
                return TRUE;
            }
            if (nCode == CN_UPDATE_COMMAND_UI && e->pfnUpdate) {
                e->pfnUpdate(this, pCmdUI);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe)
{
    return DispatchOwnMap(nID, nCode, pCmdUI, bProbe);
}

void CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    m_bEnableChanged = false;
    if (pTarget && pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this))
        return;
    if (bDisableIfNoHandler && !m_bEnableChanged)
        Enable(pTarget && pTarget->OnCmdMsg(m_nID, CN_COMMAND, nullptr, true));
}
