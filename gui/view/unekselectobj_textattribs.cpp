/*
 * Applies one text format change to the text blocks selected with the Object tool. Each command
 * function puts its value and undo label into a TextBlockCommand and passes it with a small lambda
 * to ApplyToSelectedBlocks. That walk opens one undo group, and RunBlockStep points the view's
 * in-place editor at one block after another, runs the lambda and puts the cursor back. Once the
 * group is closed, the walk redraws the selection's old and new areas and rebuilds its frame.
 */
#include "gui/view/unekselectobj_textattribs.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <wx/utils.h>

#include "edit/zpselect.h"
#include "text/zptlselect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"

namespace {

// The editor pointed at one block for a step, and put back as it was afterwards.
void RunBlockStep(CTextEditor& editor, ZPTLSelect* whole, TextBlockCommand& command, TextBlockStep step) {
  // Copied by value, since the editor belongs to the view and may have its own caret and
  // selection; without the copy they would be left in the last block visited.
  const TETextCursor kept = editor.Cursor();
  editor.Cursor().PlaceAt(whole->line, 0);
  // The size, alignment and leading steps ignore their sel argument and act on the editor's own
  // selection, so it has to cover the block before they run. The other steps are given sel and run
  // with no selection in the editor.
  if (command.wholeTextSelection) editor.Cursor().Select(*whole);
  else editor.Cursor().Deselect();
  // The step works on a copy, so what it writes into the struct does not reach whole, which the
  // caller still has to free.
  ZPTLSelect work = *whole;
  step(editor, &work, command);
  editor.Cursor() = kept;
}

// Sorts the edges before widening, so a rectangle given upside down or mirrored grows too instead
// of shrinking. With top 100, bottom 120, left 50, right 10 and by 2 the result is top 122, bottom
// 98, left 8, right 52.
ZPRect Grown(ZPRect r, float by) {
  const float top = std::max(r.top, r.bottom), bottom = std::min(r.top, r.bottom);
  const float left = std::min(r.left, r.right), right = std::max(r.left, r.right);
  return ZPRect{top + by, left - by, bottom - by, right + by};
}

// Both extents must be zero: a level line has no height but still has a width, and its area must
// be redrawn.
bool IsEmpty(const ZPRect& r) { return r.top == r.bottom && r.left == r.right; }

}  // namespace

// The checks run before anything is changed, so a 0 from them leaves the command, the undo stack
// and the page as they were.
int ApplyToSelectedBlocks(COrvaloUnekView& view, TextBlockCommand& command, TextBlockStep step) {
  UnekSelectObj* tool = view.FindSelectObj();
  ZPDoc* pdf = view.GetPdfDoc();
  if (!tool || !pdf || !step || !view.HasPermission(VIEW_PERM_MODIFY)) return 0;
  ZPSelect* select = tool->GetSelection();
  if (!select || zpSelectCount(select) == 0) return 0;
  CTextEditor* editor = view.GetTextEditor();
  if (!editor) return 0;
  command.view = &view;
  command.document = pdf;

  wxBusyCursor busy;
  int32_t onPage = -1;
  // Taken before the first step, because a new size or font can change a block's extent and the
  // old area must be repainted as well.
  const ZPRect before = tool->GetSelectionBounds(&onPage);
  int32_t count = 0;
  ZPVisual** visuals = zpSelectGetVisArray(select, &count);
  int visited = 0;
  {
    // One step for the whole command, also for the commands whose editor step opens its own
    // group: their groups nest inside this one.
    const bool grouped = !command.label.empty() &&
                         zpSelectUndoBeginMarkIChar(select, command.label.c_str(), view.GetMouseMode()) == 0;
    for (int32_t i = 0; i < count; i++) {
      // Only a selected text box itself: the boxes inside a selected group are left alone.
      ZPTLSelect* whole = zpTLSelectGalley(visuals[i]);
      if (!whole) continue;
      RunBlockStep(*editor, whole, command, step);
      free(whole);
      visited++;
    }
    // Closed only if the begin mark succeeded; an end mark without its own begin could close a
    // group opened by someone else.
    if (grouped) zpSelectUndoEndMark(select);
  }
  free(visuals);
  if (COrvaloUnekDoc* doc = view.GetDocument()) doc->SetModifiedFlag(true);
  const ZPRect after = tool->GetSelectionBounds(nullptr);
  std::vector<ZPRect> changed;
  for (const ZPRect& r : {before, after})
    if (!IsEmpty(r)) changed.push_back(Grown(r, 2));
  // onPage keeps its -1 if the bounds call names no page, and then nothing is redrawn here.
  if (onPage >= 0 && !changed.empty()) view.RedrawEditedArea(onPage, changed);
  tool->RebuildSelectRect();
  return visited;
}

int ToggleSelectedBlocksBold(COrvaloUnekView& view) {
  if (!view.GetPdfDoc() || !view.HasPermission(VIEW_PERM_MODIFY)) return 0;
  TextBlockCommand command;
  command.label = TextUndoLabel(kLabelFontWeight);
  command.result = 1;
  // TextBlockStep is a plain function pointer, so the lambda cannot capture; whatever a step needs
  // has to travel in the command.
  return ApplyToSelectedBlocks(view, command, [](CTextEditor& editor, ZPTLSelect* sel, TextBlockCommand&) {
    editor.ToggleBold(sel);
  });
}

int ToggleSelectedBlocksItalic(COrvaloUnekView& view) {
  TextBlockCommand command;
  command.label = TextUndoLabel(kLabelFontWeight);
  command.result = 1;
  return ApplyToSelectedBlocks(view, command, [](CTextEditor& editor, ZPTLSelect* sel, TextBlockCommand&) {
    editor.ToggleItalic(sel);
  });
}

int SetSelectedBlocksDecoration(COrvaloUnekView& view, int strike) {
  TextBlockCommand command;
  command.flag = strike ? 1 : 0;
  command.label = TextUndoLabel(strike ? kLabelStrikethrough : kLabelUnderline);
  command.result = 1;
  return ApplyToSelectedBlocks(view, command, [](CTextEditor& editor, ZPTLSelect* sel, TextBlockCommand& c) {
    editor.SetDecoration(sel, c.flag);
  });
}

int SetSelectedBlocksScript(COrvaloUnekView& view, int super) {
  TextBlockCommand command;
  // The step's flag is 1 or 0, while the label takes 1 or -1: super 0 gives flag 0 and label
  // argument -1.
  command.flag = super ? 1 : 0;
  // The editor's step labels its own group by the new state; the walk's group keeps every block's
  // change one step.
  command.label = ScriptUndoLabel(super ? 1 : -1);
  return ApplyToSelectedBlocks(view, command, [](CTextEditor& editor, ZPTLSelect* sel, TextBlockCommand& c) {
    editor.SetScript(sel, c.flag);
  });
}

int SetSelectedBlocksFont(COrvaloUnekView& view, ZPFont* font) {
  if (!font) return 0;
  TextBlockCommand command;
  command.argument = font;
  command.label = FixedUndoLabel("font change");
  return ApplyToSelectedBlocks(view, command, [](CTextEditor& editor, ZPTLSelect* sel, TextBlockCommand& c) {
    // The argument field is const because it also carries names and attribute values; the cast
    // gives the font back the non-const type it came in with.
    editor.SetFont(static_cast<ZPFont*>(const_cast<void*>(c.argument)), sel, 0);
  });
}

int SetSelectedBlocksFontSize(COrvaloUnekView& view, float size) {
  // Written as a negated comparison so that NaN is turned away together with zero and negative
  // sizes.
  if (!(size > 0)) return 0;
  TextBlockCommand command;
  command.value = size;
  command.label = TextUndoLabel(kLabelFontSize);
  command.wholeTextSelection = true;
  return ApplyToSelectedBlocks(view, command, [](CTextEditor& editor, ZPTLSelect*, TextBlockCommand& c) {
    editor.SetFontSize(c.value);
  });
}

int SetSelectedBlocksTextAlign(COrvaloUnekView& view, const ZPObj* value) {
  if (!value) return 0;
  TextBlockCommand command;
  command.argument = value;
  command.attributeName = "TextAlign";
  command.label = GetAttributeUndoLabel("TextAlign");
  command.wholeTextSelection = true;
  return ApplyToSelectedBlocks(view, command, [](CTextEditor& editor, ZPTLSelect*, TextBlockCommand& c) {
    wxBusyCursor busy;
    editor.SetParaAttributeValue(c.attributeName, c.argument);
  });
}

int SetSelectedBlocksLeadingByName(COrvaloUnekView& view, const char* name) {
  if (!name || !*name) return 0;
  TextBlockCommand command;
  // Only the pointer is kept, which is enough because the walk finishes before this function
  // returns.
  command.argument = name;
  command.label = TextUndoLabel(kLabelLeading);
  command.wholeTextSelection = true;
  return ApplyToSelectedBlocks(view, command, [](CTextEditor& editor, ZPTLSelect*, TextBlockCommand& c) {
    editor.SetLeadingByName(static_cast<const char*>(c.argument));
  });
}
