// The program's entry.
#include "gui/shell/orvalounek.h"

wxIMPLEMENT_APP(COrvaloUnekApp);
