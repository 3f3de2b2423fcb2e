#include "afxcmd.h"

#include <functional>
#include <unordered_map>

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

namespace {

// The first entry along a map chain that handles nID for nCode, or null.
const AFX_MSGMAP_ENTRY* searchChain(const AFX_MSGMAP* chain, UINT nID, int nCode)
{
    for (const AFX_MSGMAP* map = chain; map; map = map->pBaseMap)
        for (const AFX_MSGMAP_ENTRY* e = map->pfnEntries(); e->nID != 0; ++e)
            if (nID >= e->nID && nID <= e->nLastID &&
                (nCode == CN_COMMAND ? e->pfnCommand != nullptr : nCode == CN_UPDATE_COMMAND_UI && e->pfnUpdate))
                return e;
    return nullptr;
}

// The maps are fixed tables, so each chain is searched once per command and
// code; the idle update asks the same questions after every event.
const AFX_MSGMAP_ENTRY* findEntry(const AFX_MSGMAP* chain, UINT nID, int nCode)
{
    struct Key {
        const AFX_MSGMAP* chain;
        UINT id;
        int code;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            return std::hash<const void*>()(k.chain) ^ (std::hash<UINT>()(k.id) * 2 + (k.code == CN_COMMAND));
        }
    };
    thread_local std::unordered_map<Key, const AFX_MSGMAP_ENTRY*, KeyHash> found;
    const Key key{chain, nID, nCode};
    if (const auto it = found.find(key); it != found.end())
        return it->second;
    return found.emplace(key, searchChain(chain, nID, nCode)).first->second;
}

}  // namespace

BOOL CCmdTarget::DispatchOwnMap(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe)
{
    const AFX_MSGMAP_ENTRY* e = findEntry(GetMessageMap(), nID, nCode);
    if (!e)
        return FALSE;
    if (nCode == CN_COMMAND) {
        if (!bProbe) {
            const UINT outer = currentCommand;
            currentCommand = nID;
            e->pfnCommand(this, nID);
            currentCommand = outer;
        }
        return TRUE;
    }
    e->pfnUpdate(this, pCmdUI);
    return TRUE;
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
