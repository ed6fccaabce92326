// CObject and the run-time class record.
//
// The framework's classes that are asked for their class at run time derive
// from CObject: the command targets (the application, documents, document
// templates and every window), files and exceptions, and the program's
// classes built on them. Values and helpers do not (CString,
// CCommandLineInfo, CDocManager, CRecentFileList, CSettingsStore, CIniText,
// the resource records): nothing asks them for their class. A class that
// declares a run-time class record can report its name and its base class at
// run time, and when it is declared creatable, a default object can be made
// from the record alone (this is how a document template makes its document,
// frame and view).
#pragma once

#include <memory>

#include "framework/core/types.h"

class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;           // the class name, as written in the code
  UINT m_wSchema;                        // 0xFFFF: the class cannot be serialized
  CObject* (*m_pfnCreateObject)();       // nullptr when the class is not creatable
  const CRuntimeClass* m_pBaseClass;     // the base's record; nullptr for CObject

  // A new default-constructed object, or nullptr when the class is not creatable.
  CObject* CreateObject() const;
  // True when this class is pClass or derives from it.
  bool IsDerivedFrom(const CRuntimeClass* pClass) const;
};

class CObject {
public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;

  bool IsKindOf(const CRuntimeClass* pClass) const;

  static const CRuntimeClass classCObject;

protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// Declares the run-time class record of a class: put it in the class body.
#define KEM_DECLARE_RUNTIME_CLASS(class_name)                                     \
public:                                                                           \
  static const CRuntimeClass class##class_name;                                   \
  static const CRuntimeClass* GetThisClass() { return &class##class_name; }      \
  const CRuntimeClass* GetRuntimeClass() const override;                          \
  static CObject* CreateObject();

// Defines the record of a class that can only be inspected.
#define KEM_IMPLEMENT_RUNTIME_CLASS(class_name, base_name)                                  \
  const CRuntimeClass class_name::class##class_name = {#class_name, 0xFFFF, nullptr,        \
                                                       &base_name::class##base_name};       \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return &class##class_name; }  \
  CObject* class_name::CreateObject() { return nullptr; }

// Defines the record of a class that can also be created from its record.
#define KEM_IMPLEMENT_DYNCREATE(class_name, base_name)                                     \
  const CRuntimeClass class_name::class##class_name = {                                    \
      #class_name, 0xFFFF, &class_name::CreateObject, &base_name::class##base_name};       \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return &class##class_name; }  \
  CObject* class_name::CreateObject() { return new class_name; }

// The record of a class by its name.
#define KEM_RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// A new object of the class pClass describes, when that class is creatable
// and is a kind of T; otherwise nullptr, and nothing is left behind.
template <class T>
std::unique_ptr<T> AfxCreateObject(const CRuntimeClass* pClass) {
  std::unique_ptr<CObject> pObject(pClass ? pClass->CreateObject() : nullptr);
  if (!pObject || !pObject->IsKindOf(T::GetThisClass()))
    return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(pObject.release()));
}
