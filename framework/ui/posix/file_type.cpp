// The desktop's registration of document types on Linux: Kem registers none
// (it installs no desktop entry and no MIME type), so unregistering has
// nothing to remove.
#include "framework/ui/window_system.h"

BOOL AfxUnregisterFileType(const CString& /*strFileTypeId*/) { return TRUE; }
