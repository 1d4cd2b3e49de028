#include "gui/annots/widgetprefssheet.h"

#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

int RunWidgetPrefsSheet(COrvaloUnekView* view, CAnnotWidget* widget) {
  (void)view;
  (void)widget;
  dvkErrorNotInVersion("RunWidgetPrefsSheet");
  return IDCANCEL;
}
