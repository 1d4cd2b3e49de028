// What the page view's object-selection tool asks of the main frame: the switch between the normal
// accelerator table and the selection's.
#include "gui/shell/mainfrm.h"

int CMainFrame::SetAcceleratorTable(int id) { return ::SetAcceleratorTable(id); }
