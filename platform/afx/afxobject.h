// Run-time class records and the common base object.
#pragma once

#include "afxtypes.h"

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    UINT m_wSchema;                   // 0xFFFF for classes that are not serialised
    CObject* (*m_pfnCreateObject)();  // null unless the class is created dynamically
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

#define DECLARE_DYNAMIC(name)               \
public:                                     \
    static const CRuntimeClass class##name; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
    DECLARE_DYNAMIC(name)       \
    static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS(name, base, schema, create)                                \
    const CRuntimeClass name::class##name = {#name, schema, create, RUNTIME_CLASS(base)}; \
    const CRuntimeClass* name::GetRuntimeClass() const                                    \
    {                                                                                     \
        return RUNTIME_CLASS(name);                                                       \
    }

#define IMPLEMENT_DYNAMIC(name, base) IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(name, base) \
    CObject* name::CreateObject()       \
    {                                   \
        return new name;                \
    }                                   \
    IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, name::CreateObject)
