// The thin requests through which the frame's dialogs, bars and panes reach the view's tools, and
// the tools' notifications to the frame. Each hands its work to the tool that owns it.
#include <cstdlib>

#include "document/zppage.h"
#include "content/zpvisual.h"
#include "edit/zpselect.h"
#include "edit/zpselect_common.h"
#include "edit/zpselect_transform.h"
#include "gui/controls/messagebox.h"
#include "gui/dialogs/textspacingdlg.h"
#include "gui/dialogs/transformdlg.h"
#include "gui/text/texttoolbar.h"
#include "gui/view/autofitdefaults.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/unekselectobj_textattribs.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// The frame's window, where its palettes live; null without a frame.
wxWindow* frameWindow() { return dynamic_cast<wxWindow*>(ViewHost::Get()); }

// The object tool while it holds a selection of this view's document; null otherwise.
UnekSelectObj* selectionTool(COrvaloUnekView& view) {
  UnekSelectObj* tool = view.FindSelectObj();
  return tool && view.ObjectToolHasSelection() ? tool : nullptr;
}

// The page's quarter turns; false without the page.
bool spaceOf(ZPDoc* pdf, int32_t page, DVKQuadSpace* space) {
  ZPPage* core = pdf && page >= 0 ? zpDocGetPage(pdf, page) : nullptr;
  if (!core) return false;
  zpPageGetQuadSpace(core, space);
  zpPageRelease(core);
  return true;
}

// After an engine operation on the selection: the pages drawn again from the edited document, the
// frame rebuilt round the selection, the document modified.
void selectionEdited(COrvaloUnekView& view, UnekSelectObj& tool, int32_t page) {
  if (ZPDoc* pdf = view.GetPdfDoc())
    if (ZPPage* core = zpDocGetPage(pdf, page)) {
      zpPageSetEdited(core);
      zpPageRelease(core);
    }
  view.RedrawEditedPages();
  tool.RebuildSelectRect();
  if (COrvaloUnekDoc* doc = view.GetDocument()) doc->SetModifiedFlag(true);
  view.RedrawAll();
}

}  // namespace

// ---- Transformations of the object selection

int COrvaloUnekView::SkewSelection(double degrees) {
  CViewPresetBracket preset(this);
  UnekSelectObj* tool = selectionTool(*this);
  ZPQuad quad{};
  int32_t page = -1;
  DVKQuadSpace space{};
  if (!tool || !tool->GetSelectionQuad(&quad, &page) || !spaceOf(Pdf(), page, &space)) return 0;
  ZPRect bounds;
  dvkQuadBounds(&bounds, &quad);
  dvkRectNormalise(&bounds);
  ZPPoint centre{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
  dvkQuadSpaceRotatePoint(&space, &centre);
  const int rc = zpSelectSkew(tool->GetSelection(), dvkDegToRad(degrees), centre, page);
  selectionEdited(*this, *tool, page);
  if (rc) ShowLastError();
  return rc;
}

int COrvaloUnekView::MoveSelectionBy(float dx, float dy) {
  CViewPresetBracket preset(this);
  UnekSelectObj* tool = selectionTool(*this);
  const int32_t page = tool ? tool->GetSelectionPage() : -1;
  DVKQuadSpace space{};
  if (!tool || !spaceOf(Pdf(), page, &space)) return 0;
  // The offsets are the page's as shown; the engine moves in the page's own orientation.
  ZPPoint by{dx, dy};
  dvkQuadSpaceRotateVector(&space, &by);
  const int rc = zpSelectMoveBy(tool->GetSelection(), by.x, by.y, page);
  selectionEdited(*this, *tool, page);
  NotifySelectionChanged();
  if (rc) ShowLastError();
  return rc;
}

// ---- Text attributes of the text blocks picked with the object tool

bool COrvaloUnekView::ToggleSelectionBold() { return selectionTool(*this) && ToggleSelectedBlocksBold(*this) > 0; }
bool COrvaloUnekView::ToggleSelectionItalic() { return selectionTool(*this) && ToggleSelectedBlocksItalic(*this) > 0; }
int COrvaloUnekView::SetSelectionLineStyle(int strike) {
  return selectionTool(*this) ? SetSelectedBlocksDecoration(*this, strike) : 0;
}
int COrvaloUnekView::SetSelectionScript(int superscript) {
  return selectionTool(*this) ? SetSelectedBlocksScript(*this, superscript) : 0;
}
int COrvaloUnekView::SetSelectionFont(ZPFont* font) {
  return selectionTool(*this) && font ? SetSelectedBlocksFont(*this, font) : 0;
}
int COrvaloUnekView::SetSelectionLeading(const char* name) {
  return selectionTool(*this) && name ? SetSelectedBlocksLeadingByName(*this, name) : 0;
}
int COrvaloUnekView::SetSelectionFontSize(float size) {
  return selectionTool(*this) ? SetSelectedBlocksFontSize(*this, size) : 0;
}
int COrvaloUnekView::SetSelectionTextAlign(const ZPObj* alignment) {
  return selectionTool(*this) && alignment ? SetSelectedBlocksTextAlign(*this, alignment) : 0;
}

// ---- Views onto the selection

void COrvaloUnekView::RevealSelection() {
  if (!IsObjectOrRotateMode(m_nMouseMode)) return;
  if (UnekSelectObj* tool = selectionTool(*this)) tool->ScrollSelectionIntoView();
}

bool COrvaloUnekView::GetSelectionQuad(ZPQuad* quad) const {
  const UnekSelectObj* tool = FindSelectObj();
  int32_t page = -1;
  return quad && tool && ObjectToolHasSelection() && tool->GetSelectionQuad(quad, &page);
}

bool COrvaloUnekView::CanEditSelectionTag() const {
  const UnekSelectObj* tool = FindSelectObj();
  if (m_nMouseMode != MOUSE_MODE_OBJECT || !tool || !ObjectToolHasSelection()) return false;
  // Images and text blocks carry tags.
  if (zpSelectHasImage(tool->GetSelection(), 1)) return true;
  int32_t count = 0;
  ZPVisual** blocks = zpSelectGetGalleys(tool->GetSelection(), 0, &count);
  free(blocks);
  return count > 0;
}

// ---- Notifications of the tools

void COrvaloUnekView::NotifySelectionChanged() {
  // The frame shows the selection's colours on its colour buttons, its text tool bar the picked
  // text blocks' attributes, and its transform palette, while shown, the selection's geometry.
  if (ViewHost* host = ViewHost::Get())
    if (host->ActiveView() == this) host->RefreshSelectionColours();
  if (UnekSelectObj* tool = selectionTool(*this)) NotifyTextBlockSelected(tool->GetSelection(), tool->GetSelectionPage());
  if (TransformDlg* palette = TransformDlg::Find(frameWindow()))
    if (palette->IsShown()) palette->UpdateFromSelection(this, FindSelectObj());
}

void COrvaloUnekView::NotifyTextChanged() {
  if (TextSpacingDlg* palette = TextSpacingDlg::Find(frameWindow()))
    if (palette->IsShown()) palette->UpdateFromView(this);
}

void COrvaloUnekView::NotifyUndoRecorded(ZPSelect* selection) {
  // The frame's object properties are its colour buttons, which follow the selection.
  if (selection) NotifySelectionChanged();
}

void COrvaloUnekView::NotifyTextBlockSelected(ZPSelect* selection, int32_t page) {
  // The frame's text tool bar (and through it the font and size boxes) shows the picked blocks'
  // attributes; the text being edited in place is the editor's to show.
  if (!selection || !IsObjectOrRotateMode(m_nMouseMode)) return;
  if (ViewHost* host = ViewHost::Get())
    if (host->ActiveView() == this)
      if (TextToolBar* bar = HostTextToolBar()) bar->UpdateFromTextBlock(selection, page);
}

void COrvaloUnekView::NotifySizeIndicator() {
  if (ViewHost* host = ViewHost::Get()) host->UpdateSizeIndicators();
}

void COrvaloUnekView::NotifyAnnotationSelected(ZPDict*) {
  // The frame has no annotation list pane to select the annotation in.
}

void COrvaloUnekView::StoreDefaultAutofit(const ZPAutofitSettings* settings) {
  SetDefaultAutofitSettings(settings);
}
