// tvtool linewidth IN OUT PAGE --at X,Y [--lines N] [--width PT] [--free] [--text TEXT]
//                 [--password PW]
//
// Manual text flow as the editor's commands make it: opens page PAGE for editing, takes the text
// line nearest to X,Y (points of the page's own space) and the N-1 lines after it in its box
// (N 1 by default), fixes their widths (--free: gives them the box's measure again) and reflows.
// With --width each fixed line's right limit becomes its left limit plus PT, as a drag of the
// ruler's limit does. With --text, TEXT (UTF-8) is then typed at the start of the first line and
// the text reflowed. Saves the document as OUT and prints, for each of the lines afterwards,
//   line K: LEFT..RIGHT fixed|free     (K from 1; the extent of its characters)
//   saved: OUT
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_para.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

// The lines of the box that hold characters, in order.
std::vector<ZPTLine*> boxLines(ZPTextGalley* box) {
  std::vector<ZPTLine*> lines;
  for (ZPTLine* l = zpGalleyGetFirstLine(box); l && l->galley == box; l = l->next)
    if (l->count > 0) lines.push_back(l);
  return lines;
}

bool parsePoint(const char* text, double* x, double* y) {
  const char* comma = text ? strchr(text, ',') : nullptr;
  if (!comma) return false;
  std::string first(text, comma);
  return tvtoolParseReal(first.c_str(), x) && tvtoolParseReal(comma + 1, y) && std::fabs(*x) <= 14400 &&
         std::fabs(*y) <= 14400;
}

int tvtoolLineWidth(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  double x = 0, y = 0;
  if (!parsePoint(args.value("at"), &x, &y))
    return tvtoolUsageError(args.command, "--at '%s' is not X,Y in points", args.value("at") ? args.value("at") : "");
  int32_t count = 1;
  if (const char* n = args.value("lines"); n && !tvtoolParseInt(n, 1, 100000, &count))
    return tvtoolUsageError(args.command, "--lines '%s' is not a count of lines from 1", n);
  const bool fix = !args.has("free");
  double width = 0;
  if (const char* w = args.value("width")) {
    if (!fix) return tvtoolUsageError(args.command, "--width needs fixed lines, not --free");
    if (!tvtoolParseReal(w, &width) || !(width >= 1 && width <= 14400))
      return tvtoolUsageError(args.command, "--width '%s' is not a width from 1 to 14400 points", w);
  }
  const char* text = args.value("text");
  if (text && !*text) return tvtoolUsageError(args.command, "--text is empty");

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  if (int status = tvtoolCheckEditPage(args, edit, pageNumber)) return status;
  ZPPage* page = tvtoolOpenEditPage(edit, pageNumber);
  if (!page) return 1;
  TvTextPos at;
  if (!tvtoolNearestPos(page, float(x), float(y), &at) || !at.line->galley) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "page %d holds no text to edit", pageNumber);
    return tvtoolError();
  }
  // The lines are named by their place in the box: a reflow may hand a line to the box's spares.
  ZPTextGalley* box = at.line->galley;
  std::vector<ZPTLine*> lines = boxLines(box);
  size_t from = 0;
  while (from < lines.size() && lines[from] != at.line) from++;
  if (from == lines.size()) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "the line at %g,%g holds no characters", x, y);
    return tvtoolError();
  }
  const size_t to = std::min(lines.size(), from + size_t(count)) - 1;
  ZPTLSelect* range = zpTLSelectRange(lines[from], 0, lines[to], std::max<int32_t>(lines[to]->count - 1, 0));
  if (!range) return tvtoolError();
  int rc = zpTLSelectSetRunaround(range, fix ? 1 : 0);
  if (!rc && width > 0)
    for (size_t k = from; k <= to; k++) lines[k]->right = lines[k]->left + float(width);
  free(range);
  if (!rc) rc = zpTLReflow(zpGalleyGetFirstLine(box), 0, nullptr);
  if (!rc) tvtoolTakeChanges(zpGalleyGetFirstLine(box));
  if (!rc && text) {
    lines = boxLines(box);
    if (from < lines.size()) rc = tvtoolTypeText(doc, TvTextPos{lines[from], 0}, text, nullptr, 0, nullptr, nullptr);
  }
  if (rc) return tvtoolError();
  lines = boxLines(box);
  for (size_t k = from; k <= to && k < lines.size(); k++)
    printf("line %zu: %.2f..%.2f %s\n", k - from + 1, lines[k]->box.left, lines[k]->box.right,
           zpTLHasRunaround(lines[k]) ? "fixed" : "free");
  if ((rc = edit.save(args.positional[1])) != 0) return tvtoolError();
  printf("saved: %s\n", args.positional[1]);
  return 0;
}

}  // namespace

static TvCommandRegistration reg({
    "linewidth", "IN OUT PAGE --at X,Y [--lines N] [--width PT] [--free] [--text TEXT] [--password PW]",
    "fix (or free) the widths of text lines at a point of a page opened for editing, reflow and save",
    "Takes the text line nearest to X,Y (points of the page's own space) and the N-1 lines after it\n"
    "in its box, fixes their widths as manual text flow does (--free gives them the box's measure\n"
    "again) and reflows. --width PT sets each fixed line's right limit to its left limit plus PT.\n"
    "--text types TEXT at the start of the first line afterwards. Prints 'line K: LEFT..RIGHT\n"
    "fixed|free' for each line and saves the document as OUT.",
    {"IN", "OUT", "PAGE"}, 3, 3,
    {{"at", 1, nullptr}, {"lines", 1, nullptr}, {"width", 1, nullptr}, {"free", 0, nullptr}, {"text", 1, nullptr}},
    true, tvtoolLineWidth});
