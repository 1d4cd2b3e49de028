// The object kind of the active view's selection and the contextual tab it brings.
#include "gui/shell/ribboncontext.h"

#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "edit/zpselect.h"
#include "edit/zpselect_border.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"

// The tests run in order of precedence: the text editor decides before any selection, and without
// the right to modify the result is 0. A selection of an image and a path has onlyImagesAndText
// false and hasImages true, so it gives 1; paths alone give 5. A selection whose groups hold
// nothing but removed members counts as images and text only yet has neither, and gives 1.
int RibbonContextKind(const RibbonSelectionFacts& f) {
  if (!f.view) return 0;
  if (f.textEditorActive) return f.textBlockEdited && f.canModify ? 3 : 0;
  if (!f.objectToolSelection || !f.canModify) return 0;
  if (f.onlyImagesAndText) return f.hasImages && f.hasText ? 4 : f.hasImages ? 2 : f.hasText ? 3 : 1;
  return f.hasImages || f.hasText ? 1 : 5;
}

RibbonContext RibbonContextOfKind(int kind) {
  switch (kind) {
    case 1: case 4: return RibbonContext::Object;
    case 2: return RibbonContext::Image;
    case 3: return RibbonContext::Text;
    case 5: return RibbonContext::Drawing;
    default: return RibbonContext::None;
  }
}

namespace {

// Whether v is wholly images and text blocks, noting which of them it holds. Deep groups are
// walked only so far: a damaged list must not take the stack.
bool classify(const ZPVisual* v, bool& hasImages, bool& hasText, int depth) {
  // Null must not turn the caller's result to false, so it counts as fitting.
  if (!v) return true;
  bool textBlock = zpVisualIsTextGroup(v) != 0;
  // A border group is a text block when one of its direct children is a text group; the search
  // does not go deeper.
  if (!textBlock && zpVisualIsBorderGroup(v))
    for (const ZPVisual* c = zpGroupGetFirstChild(v); c && !textBlock; c = c->next)
      textBlock = zpVisualIsTextGroup(c) != 0;
  if (textBlock) {
    hasText = true;
    return true;
  }
  if (zpVisualIsImage(v)) {
    hasImages = true;
    return true;
  }
  if (zpVisualIsGroup(v) && depth < 64) {
    bool only = true;
    int members = 0;
    // The member limit ends the walk even if the list loops back on itself. classify stands before
    // "&& only" so that it still runs, and sets its flags, after an earlier member has failed.
    for (const ZPVisual* c = zpGroupGetFirstChild(v); c && members < 100000; c = c->next, members++)
      if (!c->removed) only = classify(c, hasImages, hasText, depth + 1) && only;
    return only;
  }
  // Anything else lands here, as does a group at depth 64, which then counts as a different kind
  // of object.
  return false;
}

}  // namespace

void RibbonSelectionKinds(ZPSelect* select, bool& onlyImagesAndText, bool& hasImages, bool& hasText) {
  // These values stand as they are for a null or empty selection.
  onlyImagesAndText = true;
  hasImages = hasText = false;
  int32_t n = 0;
  ZPVisual** slots = select ? zpSelectGetSlots(select, &n) : nullptr;
  for (int32_t i = 0; slots && i < n; i++)
    if (slots[i]) onlyImagesAndText = classify(slots[i], hasImages, hasText, 0) && onlyImagesAndText;
}

RibbonSelectionFacts GatherRibbonSelectionFacts(COrvaloUnekView* view) {
  RibbonSelectionFacts f;
  if (!view) return f;
  f.view = true;
  f.canModify = view->HasPermission(VIEW_PERM_MODIFY);
  f.textEditorActive = view->IsTextEditActive();
  f.textBlockEdited = view->IsTextBlockEdited();
  f.objectToolSelection = view->ObjectToolHasSelection();
  // Without a selection the three kind facts keep their defaults, and RibbonContextKind returns
  // before it reads them.
  if (f.objectToolSelection)
    if (UnekSelectObj* tool = view->FindSelectObj())
      RibbonSelectionKinds(tool->GetSelection(), f.onlyImagesAndText, f.hasImages, f.hasText);
  return f;
}

RibbonContextSwitch::Step RibbonContextSwitch::Select(int kind) {
  m_kind = kind;
  Step step;
  step.show = RibbonContextOfKind(kind);
  step.activate = step.show != RibbonContext::None && m_activate;
  return step;
}

// An ordinary tab chosen while the kind is 0 leaves m_activate alone, so moving about with nothing
// selected does not cancel the earlier choice.
void RibbonContextSwitch::TabChosen(bool contextual) {
  if (m_busy) return;
  if (contextual) m_activate = true;
  else if (m_kind != 0) m_activate = false;
}
