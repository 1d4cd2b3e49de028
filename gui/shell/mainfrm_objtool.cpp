// What the page view's object-selection and crop tools ask of the main frame: the switch between the
// normal accelerator table and the one of a tool that takes the keys.
#include "gui/shell/mainfrm.h"

int CMainFrame::SetAcceleratorTable(int id) { return ::SetAcceleratorTable(id); }
