/*
 * Finds handlers by searching static entry tables from the object's own map through its base maps,
 * and runs or merely reports the one found for a command.
 */
#include "framework/core/cmd_target.h"

KEM_IMPLEMENT_RUNTIME_CLASS(CCmdTarget, CObject)

const CMessageMap* CCmdTarget::GetThisMessageMap() {
  static const CMessageEntry entries[] = {EndMessageMap()};
  static const CMessageMap map = {nullptr, entries};
  return &map;
}

const CMessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const CMessageEntry* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nID, CMessageSig nSig) const {
  for (const CMessageMap* pMap = GetMessageMap(); pMap;
       pMap = pMap->m_pfnGetBaseMap ? pMap->m_pfnGetBaseMap() : nullptr) {
    // A derived entry hides a base one only if its signature matches too.
    for (const CMessageEntry* p = pMap->m_pEntries; p->m_nSig != CMessageSig::End; ++p)
      if (p->m_nMessage == nMessage && p->m_nID == nID && p->m_nSig == nSig)
        return p;
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode) {
  // Asking for the Command signature ensures that m_pfnVoid is the union member in use.
  const CMessageEntry* pEntry = FindMessageEntry(WM_COMMAND, nID, CMessageSig::Command);
  if (!pEntry)
    return FALSE;
  if (nCode == CN_COMMAND)
    (this->*(pEntry->m_pfn.m_pfnVoid))();
  return TRUE;
}
