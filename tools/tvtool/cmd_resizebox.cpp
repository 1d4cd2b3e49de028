// tvtool resize-box IN OUT PAGE X,Y LEFT,BOTTOM,RIGHT,TOP... [--undo] [--rewrite] [--password PW]
//
// The text editor's resize of a text box by its frame handles, on page PAGE (1-based) opened for
// editing as the editor opens it: the box under X,Y (points of the page's own space) gets each
// rectangle in turn, each as one undo step labelled "resize"; it may no longer grow, and its chain
// is laid out again. --rewrite writes the page's content again after each step, as the window's
// picture snapshot does; --undo then undoes the last step and opens the page for editing again, as
// the next click of the editor does. Prints "box: LEFT BOTTOM RIGHT TOP" (the box's bounds at the end),
// "chain: N" (characters of its chain, paragraph marks and breaks among them), "overset: 0|1"
// and "saved: OUT".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkbeginedit.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

bool parseReals(const char* text, double* out, int n) {
  std::string rest = text;
  for (int i = 0; i < n; i++) {
    const size_t comma = rest.find(',');
    if ((comma == std::string::npos) != (i == n - 1)) return false;
    if (!tvtoolParseReal(rest.substr(0, comma).c_str(), &out[i])) return false;
    if (comma != std::string::npos) rest = rest.substr(comma + 1);
  }
  return true;
}

ZPTextGalley* boxAt(ZPPage* page, ZPPoint point) {
  int64_t guard = 1 << 20;
  for (ZPTextGalley* g = zpPageGetGalleyList(page); g && guard-- > 0; g = g->nextGalley)
    if (!g->removed && zpGalleyHasLines(g) && dvkQuadContainsPoint(&g->group.header.quad, &point)) return g;
  return nullptr;
}

int64_t chainChars(ZPTLine* any) {
  int64_t n = 0, guard = 1 << 22;
  for (ZPTLine* l = zpTLGetFirstLine(any); l && guard-- > 0; l = l->next) n += l->count;
  return n;
}

int run(TvArgs& args) {
  int32_t n = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &n)) return 2;
  double at[2];
  std::vector<ZPRect> rects;
  for (size_t i = 4; i < args.positional.size(); i++) {
    double r[4];
    if (!parseReals(args.positional[i], r, 4))
      return tvtoolUsageError(args.command, "a rectangle is LEFT,BOTTOM,RIGHT,TOP: %s", args.positional[i]);
    ZPRect rect{float(r[3]), float(r[0]), float(r[1]), float(r[2])};
    dvkRectNormalise(&rect);
    rects.push_back(rect);
  }
  if (!parseReals(args.positional[3], at, 2)) return tvtoolUsageError(args.command, "a point is X,Y: %s", args.positional[3]);
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc editor(args.positional[0]);
  if (!editor.doc) return tvtoolOpenError();
  ZPPage* page = editor.openPage(n);
  if (!page) return tvtoolError();
  ZPTextGalley* box = boxAt(page, ZPPoint{float(at[0]), float(at[1])});
  if (!box) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "no text box at %s", args.positional[3]);
    return tvtoolError();
  }
  ZPSelect* select = zpDocGetSelect(editor.core());
  for (const ZPRect& rect : rects) {
    // As the editor's frame handles end a resize: one undo step, the caret's place saved first.
    if (zpSelectUndoBegin(select, "resize") != 0) return tvtoolError();
    zpTLSaveUndoAt(zpTLGetFirstLine(zpGalleyGetFirstLine(box)), 0);
    int rc = zpGalleySetBounds(box, &rect);
    if (!rc) rc = zpGalleySetCanGrow(box, 0);
    if (!rc) rc = zpTLReflow(zpTLGetFirstLine(zpGalleyGetFirstLine(box)), 0, nullptr);
    zpSelectUndoEndMark(select);
    if (rc) return tvtoolError();
    zpPageSetEdited(page);
    if (args.has("rewrite") && zpSerialiseRewritePage(page, 0) != 0) return tvtoolError();
  }
  if (args.has("undo")) {
    ZPUndoInfo* info = zpSelectUndoForView(select);
    if (!info) return tvtoolError();
    zpUndoInfoFree(info);
    for (auto& [index, held] : editor.pages)
      if (dvkPageBeginEdit(held, nullptr) != 0) return tvtoolError();
  }
  ZPRect bounds{};
  zpGroupGetBBox(box, &bounds);
  printf("box: %.2f %.2f %.2f %.2f\n", bounds.left, bounds.bottom, bounds.right, bounds.top);
  printf("chain: %lld\n", static_cast<long long>(chainChars(zpGalleyGetFirstLine(box))));
  printf("overset: %d\n", zpGalleyGetFitState(zpTLGetFirstLine(zpGalleyGetFirstLine(box)), nullptr) == 1 ? 1 : 0);
  if (editor.save(args.positional[1]) != 0) return tvtoolError();
  printf("saved: %s\n", args.positional[1]);
  return 0;
}

TvCommandRegistration reg({"resize-box", "IN OUT PAGE X,Y LEFT,BOTTOM,RIGHT,TOP... [--undo] [--rewrite]",
                           "give the text box at a point new rectangles, as the text editor's frame handles do",
                           "Each rectangle one undo step labelled \"resize\"; the box may no longer grow and its chain\n"
                           "is laid out again. --rewrite writes the page's content after each step, --undo undoes the\n"
                           "last and opens the page for editing again. Prints \"box: L B R T\", \"chain: N\" (characters of the chain),\n"
                           "\"overset: 0|1\" and \"saved: OUT\". Points in the page's own space; PAGE counts from 1.",
                           {"IN", "OUT", "PAGE", "X,Y", "LEFT,BOTTOM,RIGHT,TOP"},
                           5,
                           -1,
                           {{"undo", 0, nullptr}, {"rewrite", 0, nullptr}},
                           true,
                           run});

}  // namespace
