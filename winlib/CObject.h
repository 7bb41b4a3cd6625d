#pragma once

#include <windows.h>

class CObject;

// Run-time class record: the class's name and its base, enough for IsKindOf,
// and a factory for the classes that can be made from their record.
struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)(); // null: the class cannot be made from its record

    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    CObject* CreateObject() const; // null when the class has no factory
};

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

// In the class body (leaves the access public).
#define DECLARE_DYNAMIC(theClass)               \
public:                                         \
    static const CRuntimeClass class##theClass; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(theClass) \
    DECLARE_DYNAMIC(theClass)       \
    static CObject* CreateObject();

// In the class's .cpp. The records are constant-initialised, so their order of
// static initialisation does not matter.
#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                                      \
    const CRuntimeClass theClass::class##theClass = {#theClass, RUNTIME_CLASS(baseClass), nullptr}; \
    const CRuntimeClass* theClass::GetRuntimeClass() const                                          \
    {                                                                                               \
        return RUNTIME_CLASS(theClass);                                                             \
    }

#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                                    \
    CObject* theClass::CreateObject()                                                                               \
    {                                                                                                               \
        return new theClass;                                                                                        \
    }                                                                                                               \
    const CRuntimeClass theClass::class##theClass = {#theClass, RUNTIME_CLASS(baseClass), &theClass::CreateObject}; \
    const CRuntimeClass* theClass::GetRuntimeClass() const                                                          \
    {                                                                                                               \
        return RUNTIME_CLASS(theClass);                                                                             \
    }

// Root of the class library: run-time class information and a virtual destructor.
// Objects of the library own handles, so they are not copied.
class CObject {
public:
    static const CRuntimeClass classCObject;

    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
};
