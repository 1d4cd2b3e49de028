// The frame's form-field and comment tools and the form-field properties command: a tool puts the
// page view into its mode, where the annotation layer drags out a new field or draws a comment; the properties command
// runs the properties sheet of the widget the layer has selected (a widget's double click posts it).
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/annotwidget.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

int FormToolMode(unsigned id) {
  // Rectangle note, Circle note, Sticky note, Polygon note, Scribble note, Line note, Insert stamp:
  // the modes 31, 32, 22 and 33 to 36.
  if (id >= ID_ANNOTSQUARE && id <= ID_ANNOTSQUARE_LAST) {
    if (id == ID_NOTETOOL) return MOUSE_MODE_STICKY_NOTE;
    return 31 + static_cast<int>(id - ID_ANNOTSQUARE) - (id > ID_NOTETOOL ? 1 : 0);
  }
  // Text box, Button, Checkbox, Combo box, Radio button, List box: the modes 24 to 29 in order.
  if (id < ID_FORMTEXT || id > ID_FORMTEXT_LAST) return -1;
  return 24 + static_cast<int>(id - ID_FORMTEXT);
}

void CMainFrame::OnAnnotOrFieldTool(unsigned id) {
  const int mode = FormToolMode(id);
  if (mode < 0) return;
  COrvaloUnekView* view = GetFrameView(this);
  if (!GetFrameDoc(this) || !view || !view->GetPdfDoc()) return;
  // Leaving the mode ends the drawing tool under way; the widgets' windows take no input while a
  // form or comment tool is chosen.
  view->SetMouseMode(mode, true);
  view->SetWidgetsEnabled(false);
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
}

void CMainFrame::OnFieldProperties() {
  COrvaloUnekView* view = GetFrameView(this);
  CAnnotMaster* layer = view ? view->GetAnnotMaster() : nullptr;
  auto* widget = layer ? dynamic_cast<CAnnotWidget*>(layer->GetSelectedAnnot()) : nullptr;
  if (!widget) return;  // no field selected: nothing to show
  dvkErrorClear();
  widget->ShowProperties();
  // A sheet that could not run says why.
  if (dvkErrorGetCode() != 0 && dvkErrorGetCode() != DVK_ERR_CANCEL) ShowLastError();
}
