// The framework's run-time class records: each class that declares one
// names itself and its base, so that an object tells its class and whether
// it is a kind of another (type information only, no dynamic creation).
#pragma once

#include "platform/Windows.h"

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    const CRuntimeClass* m_pBaseClass;

    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

// In the class: its record and the override that hands it out.
#define DECLARE_DYNAMIC(theClass)                         \
public:                                                   \
    static const CRuntimeClass class##theClass;           \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                                   \
    const CRuntimeClass theClass::class##theClass = {#theClass, static_cast<int>(sizeof(theClass)), \
                                                     RUNTIME_CLASS(baseClass)};                   \
    const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }
