/*
 * Answers class questions by following base-record pointers from an object's own record up to
 * CObject's.
 */
#include "framework/core/object.h"

const CRuntimeClass CObject::classCObject = {"CObject", 0xFFFF, nullptr, nullptr};

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pClass) const {
  // A null pClass gives false: the loop ends before p could equal it.
  for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
    if (p == pClass)
      return true;
  return false;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

bool CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
