// Command targets, message maps and command-state updates. Display-free:
// the windows that route commands live in the GUI part of the framework.
#pragma once

#include "afxobject.h"

#include <string>

class CCmdTarget;
class CCmdUI;

enum : int { CN_COMMAND = 0, CN_UPDATE_COMMAND_UI = -1 };

struct AFX_MSGMAP_ENTRY {
    UINT nID;
    UINT nLastID;  // equal to nID unless the entry covers a range
    void (*pfnCommand)(CCmdTarget*, UINT nID);
    void (*pfnUpdate)(CCmdTarget*, CCmdUI*);
};

// Linked by function, as the run-time class records are (afxobject.h).
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for CCmdTarget
    const AFX_MSGMAP_ENTRY* (*pfnEntries)();
};

// clang-format off
#define DECLARE_MESSAGE_MAP()                                      \
protected:                                                         \
    static const AFX_MSGMAP_ENTRY* GetThisMessageEntries();        \
                                                                   \
public:                                                            \
    static const AFX_MSGMAP messageMap;                            \
    [[maybe_unused]] static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;              \
                                                                   \
protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                  \
    const AFX_MSGMAP theClass::messageMap = {&baseClass::GetThisMessageMap, &theClass::GetThisMessageEntries}; \
    const AFX_MSGMAP* theClass::GetThisMessageMap() { return &theClass::messageMap; }          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return &theClass::messageMap; }        \
    const AFX_MSGMAP_ENTRY* theClass::GetThisMessageEntries()                                   \
    {                                                                                           \
        using ThisClass [[maybe_unused]] = theClass;                                                           \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                  \
            {0, 0, nullptr, nullptr}       \
        };                                 \
        return entries;                    \
    }
// clang-format on

#define ON_COMMAND(id, memberFxn) \
    {id, id, [](CCmdTarget* t, UINT) { static_cast<ThisClass*>(t)->memberFxn(); }, nullptr},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    {id, idLast, [](CCmdTarget* t, UINT n) { static_cast<ThisClass*>(t)->memberFxn(n); }, nullptr},
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
    {id, id, nullptr, [](CCmdTarget* t, CCmdUI* ui) { static_cast<ThisClass*>(t)->memberFxn(ui); }},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
    {id, idLast, nullptr, [](CCmdTarget* t, CCmdUI* ui) { static_cast<ThisClass*>(t)->memberFxn(ui); }},

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // CN_COMMAND: runs the handler of nID (or, with bProbe, only says whether
    // there is one). CN_UPDATE_COMMAND_UI: lets the update handler of nID set
    // pCmdUI. TRUE when this target (or one it routes to) had the entry.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe = false);

    static const AFX_MSGMAP messageMap;
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

protected:
    // The entries of this object's own map chain only, no routing.
    BOOL DispatchOwnMap(UINT nID, int nCode, CCmdUI* pCmdUI, bool bProbe);
};

// The id of the command whose handler is running (0 outside one): handlers
// shared by several commands tell them apart by it.
UINT AfxGetCurrentCommand();

// The state of one menu item or toolbar button while its command is asked
// whether it is enabled.
class CCmdUI {
public:
    explicit CCmdUI(UINT nID) : m_nID(nID) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE)
    {
        m_bEnabled = bOn;
        m_bEnableChanged = true;
    }
    virtual void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }
    virtual void SetText(const std::string& text)
    {
        m_strText = text;
        m_bTextChanged = true;
    }

    // Asks target: an update handler decides; without one, the command is
    // enabled exactly when some handler for it exists along the route.
    void DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler = TRUE);

    UINT m_nID;
    BOOL m_bEnabled = TRUE;
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
    std::string m_strText;
    bool m_bTextChanged = false;
};
