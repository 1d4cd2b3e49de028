// The view's side of the object tool's numbering modes: the image-naming mode (click mode 1) and
// the tab-order mode of the current page's fields, started and ended by the frame's two Ordering
// commands. The tab-order mode shows the fields (the show-fields preference) while it is on and
// gives the preference back at its end.
#include <string>

#include <wx/utils.h>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zppage.h"
#include "edit/dvkbeginedit.h"
#include "edit/zpnumbering.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"
#include "content/zpdisplaylist.h"

int COrvaloUnekView::GetClickMode() const {
  const UnekSelectObj* tool = FindSelectObj();
  return tool && tool->GetPdf() == Pdf() ? tool->GetClickMode() : 0;
}

bool COrvaloUnekView::IsFieldOrdering() const {
  const UnekSelectObj* tool = FindSelectObj();
  return tool && tool->GetPdf() == Pdf() && tool->IsTabOrderMode();
}

bool COrvaloUnekView::IsImageTagMode() const { return GetClickMode() == 1; }
bool COrvaloUnekView::IsTextTagMode() const { return IsFieldOrdering(); }

void COrvaloUnekView::StartImageNaming(const wxString& baseName, int scale) {
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return;
  RedrawAll();
  std::u16string prefix;
  for (wxUniChar c : baseName) prefix.push_back(char16_t(c.GetValue()));
  tool->StartImageNaming(prefix, scale);
  SetClickMode(1, true);
}

void COrvaloUnekView::SetClickMode(int mode, bool redraw) {
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return;
  const bool changed = tool->GetClickMode() != mode;
  tool->SetClickMode(mode);
  if (redraw && changed) RedrawAll();
}

void COrvaloUnekView::EndClickMode() {
  SetClickMode(0, true);
  if (UnekSelectObj* tool = FindSelectObj()) tool->ClearSelection();
}

void COrvaloUnekView::StartFieldOrdering() {
  if (!IsObjectMode(m_nMouseMode)) SelectMouseMode(MOUSE_MODE_OBJECT, true);
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return;
  {
    wxBusyCursor busy;
    COrvaloUnekDoc* doc = GetDocument();
    DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
    const int32_t index = GetCurPageNum();
    DVKPage* analysed = editor && index >= 0 ? dvkDocGetPage(editor, index) : nullptr;
    if (analysed && dvkPageBeginEdit(analysed, nullptr) == 0) zpPageClearTabOrders(analysed->corePage);
    if (analysed) dvkPageFree(analysed);
    dvkErrorClear();
  }
  SetFieldOrdering(true, true);
}

void COrvaloUnekView::SetFieldOrdering(bool on, bool redraw) {
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return;
  if (on) {
    const AppPrefs* prefs = GetAppPrefs();
    tool->StartTabOrderMode(prefs ? prefs->showFields : 0);
    SetShowFieldsPreference(1);
  } else if (tool->IsTabOrderMode()) {
    SetShowFieldsPreference(tool->EndTabOrderMode());
  }
  // The fields' look changed with the preference: the pages are drawn again, and the current page
  // that letting go of the pictures released is taken again for the clicks to come.
  if (redraw) {
    RedrawEditedPages();
    SetCurPage(GetCurPageNum());
  }
}

void COrvaloUnekView::EndFieldOrdering() { SetFieldOrdering(false, true); }

bool COrvaloUnekView::CurPageHasFIDArray() const { return m_pCurPage && zpPageHasFIDArray(m_pCurPage); }

bool COrvaloUnekView::NumberingCommandState(unsigned id) const {
  ViewHost* frame = ViewHost::Get();
  if ((frame ? frame->WorkMode() : 2) != 2) return false;
  if (!HasPermission(VIEW_PERM_MODIFY) && !HasPermission(VIEW_PERM_FILL_FORMS)) return false;
  // The object tool is made when first used; a shown document has it.
  if (!IsObjectMode(m_nMouseMode) || !Pdf()) return false;
  return id == ID_NAME_IMAGES || (id == ID_ORDER_FIELDS && CurPageHasFIDArray());
}
