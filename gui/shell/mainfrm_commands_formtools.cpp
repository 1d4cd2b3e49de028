// The frame's form-field and comment tools and the form-field properties command: a form tool puts
// the page view into its mode, where the annotation layer drags out a new field (a comment tool,
// where the layer makes a comment); the properties command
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
  // Text box, Button, Checkbox, Combo box, Radio button, List box: the modes 24 to 29 in order.
  if (id < ID_FORMTEXT || id > ID_FORMTEXT_LAST) return -1;
  return 24 + static_cast<int>(id - ID_FORMTEXT);
}

// The comment and shape tools: Rectangle note, Circle note, Sticky note, Polygon note, Scribble
// note, Line note and Insert stamp, the modes 31, 32, 22 and 33 to 36.
static int CommentToolMode(unsigned id) {
  if (id < ID_ANNOTSQUARE || id > ID_ANNOTSQUARE_LAST) return -1;
  static constexpr int kModes[] = {31, 32, 22, 33, 34, 35, 36};
  return kModes[id - ID_ANNOTSQUARE];
}

void CMainFrame::OnAnnotOrFieldTool(unsigned id) {
  int mode = FormToolMode(id);
  if (mode < 0) mode = CommentToolMode(id);
  if (mode < 0) return;
  COrvaloUnekView* view = GetFrameView(this);
  if (!GetFrameDoc(this) || !view || !view->GetPdfDoc()) return;
  // Leaving the mode ends the drawing tool under way; the widgets' windows take no input while a
  // form tool places fields.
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
