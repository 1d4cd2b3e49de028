// The view's style commands on the object selection and the queries their enabling and check marks
// read: locking, clipping masks, layers, borders and backgrounds, dashes, arrows, line widths and
// paint removal reach the object-selection tool of the current page through here.
#include <cstdlib>

#include "content/zpcolour.h"
#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_border.h"
#include "edit/zpselect_common.h"
#include "edit/zpselect_style.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"

namespace {

// Lists at depth 0 to 64 are scanned; listHasLocked enters no Clip group below that, so a locked
// object nested deeper goes unreported.
constexpr int kMaxDepth = 64;

// A Clip group, or the clipping path at the head of one.
bool isClipUnit(ZPVisual* v) {
  if (!v) return false;
  if (zpVisualIsGroup(v) && zpGroupIsClip(v)) return true;
  ZPVisual* parent = zpVisualGetParent(v);
  // Only the first child counts as the group's clipping path: a clip path further down the list,
  // or one whose parent is not a Clip group, gives false.
  return zpVisualIsClipPath(v) && parent && zpGroupIsClip(parent) && zpGroupGetFirstChild(parent) == v;
}

// One match is enough, so a mixed selection counts. Only the selected objects themselves are
// tested, not what lies inside other selected groups.
bool holdsClipGroup(ZPSelect* select) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  for (int32_t i = 0; slots && i < n; i++)
    if (isClipUnit(slots[i])) return true;
  return false;
}

// A locked object in the list from v, Clip groups entered (the unlocking reaches into them too).
bool listHasLocked(ZPVisual* v, int depth) {
  // The step limit ends the walk even if the links form a loop; past a million entries the answer
  // is false.
  for (int steps = 0; v && steps < 1000000; v = v->next, steps++) {
    // Removed objects can still be linked in the list. Skipping one also skips everything inside
    // it.
    if (v->removed) continue;
    if (zpVisualIsLocked(v) && zpVisualIsSelectable(v)) return true;
    // A locked object that is not selectable falls through to here, so a Clip group of that kind
    // is still searched. Other groups are not entered.
    if (depth < kMaxDepth && zpVisualIsGroup(v) && zpGroupIsClip(v) &&
        listHasLocked(zpGroupGetFirstChild(v), depth + 1))
      return true;
  }
  return false;
}

}  // namespace

// ---- Lock, unlock, clipping masks, layers

bool COrvaloUnekView::ObjectStyleCommandState(unsigned id) const {
  const UnekSelectObj* tool = FindSelectObj();
  // Unlocking works on the whole page and needs no selection, so it is answered before the
  // selection test below, which would refuse it.
  if (id == ID_OBJECT_UNLOCKALL) {
    if (!HasPermission(VIEW_PERM_MODIFY) || !IsObjectMode(m_nMouseMode) || !tool || tool->GetPdf() != Pdf())
      return false;
    ZPPage* page = Pdf() ? zpDocGetLoadedPage(Pdf(), GetCurPageNum()) : nullptr;
    // The scan starts behind the list's head entry, which is itself never tested.
    return page && listHasLocked(page->head->next, 0);
  }
  // From here on tool is used without a null test, relying on ObjectToolHasSelection being true
  // only when there is a tool.
  if (!ObjectToolHasSelection() || IsImageTagMode() || IsTextTagMode()) return false;
  ZPSelect* select = tool->GetSelection();
  const bool guide = zpSelectGetGuideFlags(select) != 0;
  switch (id) {
    case ID_OBJECT_LOCKSELECTION: return m_nMouseMode == MOUSE_MODE_OBJECT;
    case ID_EDIT_MAKECLIPPINGMASK: return zpSelectCanMakeClip(select, tool->GetSelectionPage()) != 0;
    case ID_EDIT_RELEASECLIPPINGMASK: return holdsClipGroup(select);
    // The Clip group is itself one of the selected objects, so something else must be selected
    // with it: a count of 1 fails, 2 passes.
    case ID_EDIT_ADDTOCLIP: return holdsClipGroup(select) && tool->GetSelectedCount() > 1 && !guide;
    case ID_EDIT_REMOVEFROMCLIP: return zpSelectHasClipped(select) != 0;
    case ID_EDIT_MOVESELECTIONTOLAYER: return true;
    default: return false;
  }
}

bool COrvaloUnekView::RunObjectStyleCommand(unsigned id) {
  // The enabling test is repeated here, so a command that arrives while disabled changes nothing.
  if (!ObjectStyleCommandState(id)) return false;
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return false;
  switch (id) {
    case ID_OBJECT_LOCKSELECTION: tool->LockSelection(); break;
    case ID_OBJECT_UNLOCKALL: tool->UnlockAll(GetCurPageNum()); break;
    case ID_EDIT_MAKECLIPPINGMASK: tool->MakeClipMask(); break;
    case ID_EDIT_RELEASECLIPPINGMASK: tool->ReleaseClipMask(); break;
    // The one command whose outcome is passed on, 0 from the tool becoming true. For the others
    // true means only that the tool was called.
    case ID_EDIT_ADDTOCLIP: return tool->AddToClip() == 0;
    case ID_EDIT_REMOVEFROMCLIP: tool->RemoveFromClip(); break;
    // The layer command passes the enabling test but ends here, as it needs a layer: it goes
    // through MoveSelectionToLayer.
    default: return false;
  }
  return true;
}

int COrvaloUnekView::MoveSelectionToLayer(ZPDict* layer) {
  if (!ObjectStyleCommandState(ID_EDIT_MOVESELECTIONTOLAYER)) return 0;
  UnekSelectObj* tool = GetSelectObj();
  return tool ? tool->MoveToLayer(layer) : 0;
}

// ---- Borders and backgrounds

namespace {

// The tool's selection when the view's object commands apply, else null.
ZPSelect* pickedSelection(const COrvaloUnekView& view) {
  return view.ObjectToolHasSelection() ? view.FindSelectObj()->GetSelection() : nullptr;
}

// Call this only after pickedSelection has returned a selection: the tool is not tested for null
// here.
int32_t pickedPage(const COrvaloUnekView& view) { return view.FindSelectObj()->GetSelectionPage(); }

}  // namespace

bool COrvaloUnekView::SelectionHasBorder() const {
  ZPSelect* select = pickedSelection(*this);
  return select && zpSelectIsAllBorder(select);
}

// False has two meanings: some objects have a border and others do not, or nothing is selected.
bool COrvaloUnekView::SelectionBorderUniform() const {
  ZPSelect* select = pickedSelection(*this);
  return select && (zpSelectIsAllBorder(select) || zpSelectHasNoBorder(select));
}

float COrvaloUnekView::SelectionBorderWidth() const {
  ZPSelect* select = pickedSelection(*this);
  return select ? zpSelectGetBorderWidth(select) : -1;
}

int COrvaloUnekView::AddBorder(const ZPGState* attributes) {
  // The selection is tested first because GetSelectObj creates a tool when there is none; without
  // a selection the result is 0.
  return pickedSelection(*this) ? GetSelectObj()->AddBorder(attributes) : 0;
}

int COrvaloUnekView::RemoveBorder() {
  return pickedSelection(*this) ? GetSelectObj()->RemoveBorder(ZP_BORDER_KIND_BORDER) : 0;
}

int COrvaloUnekView::AddBackground(int kind) {
  if (!IsObjectOrRotateMode(m_nMouseMode) || !pickedSelection(*this)) return 0;
  // Any kind other than 1 is passed as 0, so 2 gives the same background as 0.
  return GetSelectObj()->AddBackground(kind == 1 ? 1 : 0);
}

int COrvaloUnekView::RemoveBackground() {
  if (!IsObjectOrRotateMode(m_nMouseMode) || !pickedSelection(*this)) return 0;
  return GetSelectObj()->RemoveBorder(ZP_BORDER_KIND_BACKGROUND);
}

// Returns 1 for white, 0 for black, 2 for another colour, and -1 when nothing is selected or the
// engine gives no colour.
int COrvaloUnekView::GetSelectionBackground() const {
  ZPSelect* select = pickedSelection(*this);
  if (!select) return -1;
  int has = 0;
  const ZPColour* colour = zpSelectGetBackgroundColour(select, &has);
  if (!colour) return -1;
  ZPColour white = zpColourMakeGray(1), black = zpColourMakeGray(0);
  // A nonzero result from zpColourCompare is taken as a match, the reverse of strcmp.
  if (zpColourCompare(colour, &white)) return 1;
  if (zpColourCompare(colour, &black)) return 0;
  return 2;
}

bool COrvaloUnekView::SelectionHasTextBoxes() const {
  ZPSelect* select = pickedSelection(*this);
  int32_t n = 0;
  ZPVisual** slots = select ? zpSelectGetSlots(select, &n) : nullptr;
  // As the engine gives backgrounds: to a text box, or to the Border group that wraps one.
  for (int32_t i = 0; slots && i < n; i++) {
    bool textBox = zpVisualIsTextGroup(slots[i]) != 0;
    // Only the direct children of a Border group are looked at, and the loop stops at the first
    // text box.
    if (!textBox && zpVisualIsBorderGroup(slots[i]))
      for (ZPVisual* c = zpGroupGetFirstChild(slots[i]); c && !textBox; c = c->next) textBox = zpVisualIsTextGroup(c);
    if (textBox) return true;
  }
  return false;
}

// ---- Dashes, arrows, widths, paint

int COrvaloUnekView::SetLineDash(const int32_t* dash, int32_t count) {
  return pickedSelection(*this) ? GetSelectObj()->SetLineDash(dash, count) : 0;
}

int COrvaloUnekView::GetLineDashKind() const {
  ZPSelect* select = pickedSelection(*this);
  return select ? zpSelectGetDashPreset(select, pickedPage(*this)) : -1;
}

std::vector<int32_t> COrvaloUnekView::GetSelectionDash() const {
  std::vector<int32_t> out;
  ZPSelect* select = pickedSelection(*this);
  if (!select) return out;
  int32_t count = 0;
  int same = 0;
  int32_t* dash = zpSelectGetCommonDash(select, pickedPage(*this), &count, &same);
  // The numbers are copied before the engine's array is freed. Differing dashes leave the result
  // empty, just as no selection does.
  if (dash && same) out.assign(dash, dash + count);
  free(dash);
  return out;
}

int COrvaloUnekView::SetArrowStyle(int end, int style) {
  if (!pickedSelection(*this)) return 0;
  // The side that is not being set is passed as -1: end 0 with style 3 calls SetArrows(3, -1), end
  // 1 calls SetArrows(-1, 3).
  const int rc = end ? GetSelectObj()->SetArrows(-1, style) : GetSelectObj()->SetArrows(style, -1);
  // Arrow heads reach beyond the lines' frame.
  RedrawAll();
  return rc;
}

void COrvaloUnekView::GetArrowStyles(int* start, int* end) const {
  int32_t s = -1, e = -1;
  if (ZPSelect* select = pickedSelection(*this)) zpSelectGetCommonArrows(select, &s, &e, GetCurPageNum());
  if (start) *start = s;
  if (end) *end = e;
}

// An object selection takes precedence over selected text. The text branch returns 0 whatever the
// editor does, so 0 does not tell whether anything changed.
int COrvaloUnekView::SetOutlineWidth(float width) {
  if (pickedSelection(*this)) return GetSelectObj()->SetLineWidth(width);
  if (CTextEditor* editor = EditedTextSelection()) editor->SetOutlineWidth(width);
  return 0;
}

float COrvaloUnekView::GetSelectionLineWidth() const {
  float width = -1;
  if (ZPSelect* select = pickedSelection(*this)) zpSelectGetCommonLineWidth(select, GetCurPageNum(), &width);
  return width;
}

bool COrvaloUnekView::SelectionHasLines() const {
  ZPSelect* select = pickedSelection(*this);
  return select && zpSelectHasStrokedPath(select);
}

void COrvaloUnekView::GetSelectionPaintStates(int* fill, int* stroke) const {
  int32_t fillState = -1, strokeState = -1;
  if (ZPSelect* select = pickedSelection(*this)) {
    ZPColour fillColour{}, strokeColour{};
    float width = -1;
    // With a selection the states start at 0, so -1 from the initial values is left only when
    // nothing is selected. The colours and width are fetched for the call and dropped.
    fillState = strokeState = 0;
    zpSelectGetCommonPaint(select, pickedPage(*this), &fillColour, &strokeColour, &fillState, &strokeState, &width,
                           nullptr);
  }
  if (fill) *fill = fillState;
  if (stroke) *stroke = strokeState;
}

int COrvaloUnekView::RemoveFillColour() {
  if (pickedSelection(*this)) return GetSelectObj()->RemovePaint(ZPSELECT_PAINT_FILL);
  if (CTextEditor* editor = EditedTextSelection()) editor->RemoveFillColour();
  return 0;
}

// As with the fill, the text editor is reached only when no object selection applies, and its
// outcome is not returned.
int COrvaloUnekView::RemoveStrokeColour() {
  if (pickedSelection(*this)) return GetSelectObj()->RemovePaint(ZPSELECT_PAINT_STROKE);
  if (CTextEditor* editor = EditedTextSelection()) editor->RemoveStrokeColour();
  return 0;
}
