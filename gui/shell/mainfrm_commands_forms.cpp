// The frame's form-field commands: the jump to the next text field, and the two switches that
// shade what a page holds of fields (the "Show Fields" preference of the text fields, and the
// shading of the form's widgets).
#include <wx/utils.h>

#include "annots/zpacroform.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotwidget.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpsettings.h"

void CMainFrame::OnToggleTextFields() {
  AppPrefs* prefs = GetAppPrefs();
  if (!prefs) return;
  prefs->showFields = prefs->showFields ? 0 : 1;
  zpSetShowFields(prefs->showFields);
  if (COrvaloUnekView* view = ActiveView()) {
    view->RedrawAll();
    view->InvalidateComparisonView();
  }
}

ZPDict* GoToNextTextField(COrvaloUnekView* view) {
  ZPPage* page = view ? view->GetCurPage() : nullptr;
  CAnnotMaster* master = view ? view->GetAnnotMaster() : nullptr;
  if (!page || !master) return nullptr;
  // The search goes on from the widget the last jump (or a click) selected.
  ZPDict* selected = master->GetSelectedDict();
  ZPAcroForm* from = selected ? zpPageFindFieldByWidget(page, selected) : nullptr;
  ZPAcroForm* next = zpPageGetNextTextField(page, from);
  if (!next || !master->SelectByDict(next->widget)) return nullptr;
  auto* widget = dynamic_cast<CAnnotWidget*>(master->GetSelectedAnnot());
  if (!widget) return nullptr;
  const ViewRect r = widget->ViewRectOf();
  const ViewPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  widget->ActivateTextField(centre);
  ShowFieldTip(view, zpAcroFormGetFieldDict(next), view->GetLayout().ViewToClient(centre), 1);
  return next->widget;
}

void CMainFrame::OnGoToField() {
  COrvaloUnekView* view = ActiveView();
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (!view || !doc || !doc->GetEditorDoc()) return;
  wxBusyCursor wait;
  ShowStatusText("Searching for next field...");
  const bool found = GoToNextTextField(view) != nullptr;
  ShowStatusText("");
  if (!found) ShowMessageUtf8("There are no text fields in this document.");
}

void COrvaloUnekApp::OnShowWidgets() {
  COrvaloUnekView* view = GetDocView(GetActiveDoc());
  if (!view) return;
  zpSetShowWidgets(zpGetShowWidgets() ? 0 : 1);
  // The pages are drawn again with the shading on or off; the renderer takes the switch when it
  // starts again.
  view->RedrawEditedPages();
}
