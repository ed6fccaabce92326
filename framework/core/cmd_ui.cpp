/*
 * Settles whether a command's item is enabled by asking the target's route.
 */
#include "framework/core/cmd_ui.h"

void CCmdUI::Enable(BOOL bOn) {
  m_bEnabled = bOn;
  m_bEnableChanged = TRUE;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) {
  m_bEnableChanged = FALSE;
  BOOL bResult = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
  // An update handler that ran without calling Enable also leads to this probe.
  if (bDisableIfNoHandler && !m_bEnableChanged)
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND_PROBE, nullptr));
  return bResult;
}
