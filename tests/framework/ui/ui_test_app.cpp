// The application object of the framework's tests: a plain CWinApp.
#include "framework/ui/win_app.h"

CWinApp theTestApp("KemUiTest");
