// Run-time class records and the common base object.
#pragma once

#include "afxtypes.h"

class CObject;

// The records are linked by functions, not by their addresses: a program's
// records then reach the framework's through entry points alone, which the
// program's loader fills, and no record of the framework is copied into the
// program.
struct CRuntimeClass {
    const char* m_lpszClassName;
    UINT m_wSchema;                               // 0xFFFF for classes that are not serialised
    CObject* (*m_pfnCreateObject)();              // null unless the class is created dynamically
    const CRuntimeClass* (*m_pfnGetBaseClass)();  // null for CObject

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    const CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass();

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (name::GetThisClass())

#define DECLARE_DYNAMIC(name)                                    \
public:                                                          \
    static const CRuntimeClass class##name;                      \
    [[maybe_unused]] static const CRuntimeClass* GetThisClass(); \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
    DECLARE_DYNAMIC(name)       \
    static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS(name, base, schema, create)                                \
    const CRuntimeClass name::class##name = {#name, schema, create, &base::GetThisClass}; \
    const CRuntimeClass* name::GetThisClass()                                             \
    {                                                                                     \
        return &name::class##name;                                                        \
    }                                                                                     \
    const CRuntimeClass* name::GetRuntimeClass() const                                    \
    {                                                                                     \
        return &name::class##name;                                                        \
    }

#define IMPLEMENT_DYNAMIC(name, base) IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(name, base) \
    CObject* name::CreateObject()       \
    {                                   \
        return new name;                \
    }                                   \
    IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, name::CreateObject)
