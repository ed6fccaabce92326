/*
 * Makes CMainFrame creatable through its runtime class, as the document template requires.
 */
#include "app/main_frame.h"

KEM_IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

