#include "afxcmd.h"

#include <cstdint>
#include <vector>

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

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    return &CCmdTarget::messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return &CCmdTarget::messageMap;
}

namespace {

// The first entry along a map chain that handles nID for nCode, or null.
const AFX_MSGMAP_ENTRY* searchChain(const AFX_MSGMAP* chain, UINT nID, int nCode)
{
    for (const AFX_MSGMAP* map = chain; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->pfnEntries(); e->nID != 0; ++e)
            if (nID >= e->nID && nID <= e->nLastID &&
                (nCode == CN_COMMAND ? e->pfnCommand != nullptr : nCode == CN_UPDATE_COMMAND_UI && e->pfnUpdate))
                return e;
    return nullptr;
}

// The maps are fixed tables, so each chain is searched once per command and
// code; the idle update asks the same questions after every event, well
// over a hundred of them, so the answers are kept in an open-addressed
// table of their own (a slot with no chain is free).
// Set once this thread's cache is gone: a window torn down after it (a
// static object's destructor at exit) may still route commands.
thread_local bool entryCacheGone = false;

class EntryCache {
public:
    EntryCache() = default;
    EntryCache(const EntryCache&) = delete;
    EntryCache& operator=(const EntryCache&) = delete;
    ~EntryCache() { entryCacheGone = true; }

    const AFX_MSGMAP_ENTRY* Find(const AFX_MSGMAP* chain, UINT nID, int nCode)
    {
        for (std::size_t i = Home(chain, nID, nCode);; i = (i + 1) & (m_slots.size() - 1)) {
            const Answer& slot = m_slots[i];
            if (!slot.chain)
                break;
            if (slot.chain == chain && slot.id == nID && slot.code == nCode)
                return slot.entry;
        }
        const AFX_MSGMAP_ENTRY* entry = searchChain(chain, nID, nCode);
        if (2 * (m_used + 1) > m_slots.size())
            Grow();
        Insert({chain, nID, nCode, entry});
        return entry;
    }

private:
    struct Answer {
        const AFX_MSGMAP* chain;
        UINT id;
        int code;
        const AFX_MSGMAP_ENTRY* entry;
    };

    std::size_t Home(const AFX_MSGMAP* chain, UINT nID, int nCode) const
    {
        const std::uint64_t key = reinterpret_cast<std::uintptr_t>(chain) ^ (std::uint64_t{nID} << 8) ^
                                  static_cast<std::uint8_t>(nCode);
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & (m_slots.size() - 1);
    }
    void Insert(const Answer& entry)
    {
        std::size_t i = Home(entry.chain, entry.id, entry.code);
        while (m_slots[i].chain)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = entry;
        ++m_used;
    }
    void Grow()
    {
        std::vector<Answer> old(2 * m_slots.size());
        old.swap(m_slots);
        m_used = 0;
        for (const Answer& entry : old)
            if (entry.chain)
                Insert(entry);
    }

    std::vector<Answer> m_slots = std::vector<Answer>(256);
    std::size_t m_used = 0;
};

const AFX_MSGMAP_ENTRY* findEntry(const AFX_MSGMAP* chain, UINT nID, int nCode)
{
    if (entryCacheGone)
        return searchChain(chain, nID, nCode);
    thread_local EntryCache cache;
    return cache.Find(chain, nID, nCode);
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
