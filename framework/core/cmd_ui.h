// CCmdUI: asks the command targets whether a command can run now, on behalf
// of the menu item (or accelerator) that would send it.
//
// An update handler (ON_UPDATE_COMMAND_UI) may enable or disable the item.
// When no update handler speaks and no command handler exists anywhere on
// the route, the item is disabled: a command nobody serves is never offered.
#pragma once

#include "framework/core/cmd_target.h"

class CCmdUI {
public:
  explicit CCmdUI(UINT nID) : m_nID(nID) {}

  // Enables or disables the item.
  void Enable(BOOL bOn = TRUE);

  // Asks pTarget's route for an update handler; with bDisableIfNoHandler an
  // item without one is enabled exactly when some command handler exists.
  // Returns TRUE when an update handler took it.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

  UINT m_nID;                     // the command
  BOOL m_bEnabled = TRUE;         // the item's state after the update
  BOOL m_bEnableChanged = FALSE;  // an update handler called Enable
};
