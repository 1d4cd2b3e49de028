// set-font, set-bold, set-italic and set-colour of tvtool edit --script: the text tool's character
// format commands on the current text selection.
#include "tools/tvtool/cmd_edit_charattrs.h"

#include <cstdio>

#include "content/zpcolour.h"
#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "edit/zptlselect_set.h"
#include "runtime/diag.h"
#include "tools/tvtool/flowtext.h"
#include "tools/tvtool/tvtool.h"

namespace {

// The step inside one undo group; a failing step leaves nothing of its group behind.
template <typename Fn>
int grouped(ZPDoc* doc, const char* label, Fn fn) {
  ZPSelect* select = zpDocGetSelect(doc);
  if (int rc = zpSelectUndoBegin(select, label)) return rc;
  int rc = fn();
  if (rc) {
    zpSelectUndoDiscardOpenGroup(select);
    return rc;
  }
  zpSelectUndoEndMark(select);
  return 0;
}

}  // namespace

int tvtoolSetFontStep(TvArgs& args, ZPDoc* doc, ZPTLSelect* selection, const std::string& name,
                      const std::function<int()>& reflow) {
  ZPFont* font = tvtoolFlowFont(args, doc, name.c_str());
  if (!font) return TVTOOL_USAGE_REFUSED;
  int changed = 0;
  int rc = grouped(doc, "Font", [&] {
    dvkErrorClear();
    zpTLSelectSetFont(selection, font, 0, 0, &changed);
    if (int err = dvkErrorGetCode()) return err;
    return reflow();
  });
  if (!rc) printf("font changed: %d\n", changed);
  return rc;
}

int tvtoolSetStyleStep(ZPDoc* doc, ZPTLSelect* selection, int32_t style, const std::function<int()>& reflow) {
  const bool bold = style == 1;
  int success = 0;
  int rc = grouped(doc, bold ? "Bold" : "Italic", [&] {
    int err = zpTLSelectApplyStyle(doc, selection, style, style, &success);
    return err ? err : reflow();
  });
  if (!rc) printf("%s: %s\n", bold ? "bold" : "italic", success ? "all" : "not every character");
  return rc;
}

int tvtoolSetColourStep(ZPDoc* doc, ZPTLSelect* selection, float r, float g, float b) {
  ZPColour colour{};
  zpColourSetRGB(&colour, r, g, b);
  colour.useMark = -3;
  // The setter makes its own undo group.
  int rc = zpTLSelectSetFillColour(selection, &colour, 0);
  if (rc) zpSelectUndoDiscardOpenGroup(zpDocGetSelect(doc));
  return rc;
}
