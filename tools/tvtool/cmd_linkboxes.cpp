// tvtool link-boxes FILE PAGE X,Y [X,Y]... -o OUT [--undo] [--rewrite] [--password PW]
// tvtool split-boxes FILE PAGE X,Y -o OUT [--password PW]
// tvtool unlink-boxes FILE PAGE X,Y -o OUT [--password PW]
//
// The Link text tool's work on the text boxes of page PAGE (1-based; points X,Y in points of the
// page's own space), on the page opened for editing as the editor opens it:
//   link-boxes    the first point chooses the chain of the box under it; each further point links
//                 the box under it after the chain's last box, or takes it out when the chain holds
//                 it already (each point one undo step). With --undo every step is undone again
//                 before the save; with --rewrite the page's content is written again after each
//                 step, as the window's picture snapshot writes it.
//   split-boxes   the chain of the box under the point gets one box per paragraph, still linked.
//   unlink-boxes  every box of the chain under the point stands alone again.
// Prints after each point of link-boxes "point N: boxes M" (the chain's boxes, 0 when none is
// chosen), after each step undone "undo N: boxes M" (the chain it started from), then for the
// chain it ends with "box K: LEFT BOTTOM RIGHT TOP TEXT" per box (its bounds in page space,
// paragraph marks written \n, line breaks \r), and "saved: OUT". A point on no box forgets the
// chain; a box on another layer than the chain is refused with error 53 and exit status 1, as is
// any failed step.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "edit/dvkbeginedit.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "pdf/zpserialise.h"
#include "edit/zpselectundo.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptline.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

bool parsePoint(const char* text, ZPPoint* out) {
  const char* comma = strchr(text, ',');
  if (!comma) return false;
  double x = 0, y = 0;
  if (!tvtoolParseReal(std::string(text, comma).c_str(), &x) || !tvtoolParseReal(comma + 1, &y)) return false;
  *out = ZPPoint{static_cast<float>(x), static_cast<float>(y)};
  return true;
}

// The box's text on one output line: paragraph marks written \n, line breaks \r.
std::string boxText(ZPTextGalley* box) {
  std::string out;
  int64_t guard = 1 << 22;
  for (ZPTLine* l = box ? box->firstLine : nullptr; l && l->galley == box && guard-- > 0; l = l->next) {
    ichar* text = zpTLGetText(l);
    if (!text) continue;
    char* utf8 = istrtoUTF8Alloc(text);
    free(text);
    for (const char* c = utf8 ? utf8 : ""; *c; c++) out += *c == '\n' ? std::string("\\n") : *c == '\r' ? std::string("\\r") : std::string(1, *c);
    free(utf8);
  }
  return out;
}

void printChain(ZPTLine* chain) {
  int32_t n = 0;
  int64_t guard = 1 << 22;
  ZPTextGalley* last = nullptr;
  for (ZPTLine* l = zpTLGetFirstLine(chain); l && guard-- > 0; l = l->next) {
    if (!l->galley || l->galley == last) continue;
    last = l->galley;
    ZPRect r{};
    zpGroupGetBBox(last, &r);
    printf("box %d: %.2f %.2f %.2f %.2f %s\n", ++n, r.left, r.bottom, r.right, r.top, boxText(last).c_str());
  }
}

int32_t boxCount(ZPTLine* chain) { return chain ? zpTLCountBoxes(zpTLGetFirstLine(chain)) + 1 : 0; }

// The engine, the document opened as the editor opens it and its page PAGE for editing.
struct Opened {
  EngineScope engine;
  TvEditorDoc editor;
  ZPPage* page = nullptr;
  Opened(const char* path, const char* password) : engine(password), editor(path) {}
};

// Opens page PAGE of FILE for editing; 0, 1 (engine error printed) or 2 (usage).
int openArgs(TvArgs& args, Opened& opened) {
  int32_t n = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[1], &n)) return 2;
  if (opened.engine.status) return tvtoolError();
  if (!opened.editor.doc) return tvtoolOpenError();
  if (n > opened.editor.core()->pageCount) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "the document has %d pages", opened.editor.core()->pageCount);
    return tvtoolError();
  }
  opened.page = opened.editor.openPage(n);
  return opened.page ? 0 : tvtoolError();
}

int pointsArgs(TvArgs& args, std::vector<ZPPoint>* points) {
  for (size_t i = 2; i < args.positional.size(); i++) {
    ZPPoint p;
    if (!parsePoint(args.positional[i], &p)) return tvtoolUsageError(args.command, "a point is X,Y: %s", args.positional[i]);
    points->push_back(p);
  }
  return 0;
}

int usageNoOutput(TvArgs& args) { return tvtoolUsageError(args.command, "-o OUT is needed"); }

int saveTo(TvArgs& args, Opened& opened) {
  const char* out = args.value("output");
  if (opened.editor.save(out) != 0) return tvtoolError();
  printf("saved: %s\n", out);
  return 0;
}

int runLink(TvArgs& args) {
  if (!args.value("output")) return usageNoOutput(args);
  std::vector<ZPPoint> points;
  if (int rc = pointsArgs(args, &points)) return rc;
  Opened opened(args.positional[0], args.password());
  if (int rc = openArgs(args, opened)) return rc;
  ZPSelect* select = zpDocGetSelect(opened.editor.core());
  ZPTLine* chain = nullptr;
  const int32_t undosBefore = zpDocGetUndoCount(opened.editor.core());
  for (size_t i = 0; i < points.size(); i++) {
    // Each point prepares the page for editing again, as the tool's click does, keeping the
    // chain's lines.
    if (chain) zpTLChainKeepLines(chain);
    for (auto& [index, held] : opened.editor.pages) {
      int32_t count = 0;
      if (dvkPageBeginEdit(held, &count) != 0) return tvtoolError();
    }
    // One undo step per point, the chain's place recorded first, as the tool records it.
    if (zpSelectUndoBegin(select, "Link Text") != 0) return tvtoolError();
    if (chain) zpTLSaveUndoAt(chain, 0);
    int32_t code = 0;
    ZPTLine* next = zpTLLinkAtPoint(chain, opened.page, points[i].x, points[i].y, &code);
    if (next) zpTLChainTouchPages(next);
    zpSelectUndoEndMark(select);
    if (code != 0) {
      if (dvkErrorGetCode() != code) dvkErrorSet(__FILE__, __LINE__, code, "the box cannot be linked");
      fprintf(stderr, "point %zu: ", i + 1);
      return tvtoolError();
    }
    // As in the tool, a point on no box forgets the chain, as does taking out its last box.
    chain = next;
    printf("point %zu: boxes %d\n", i + 1, boxCount(chain));
    // As the window's picture snapshot writes an edited page after each step.
    if (args.has("rewrite") && zpSerialiseRewritePage(opened.page, 0) != 0) return tvtoolError();
  }
  if (args.has("undo")) {
    // A point that only chose a chain recorded nothing (its group was empty).
    int32_t steps = 0;
    for (; zpDocGetUndoCount(opened.editor.core()) > undosBefore; steps++) {
      ZPUndoInfo* info = zpSelectUndoForView(select);
      if (!info) return tvtoolError();
      // The chain the step started from, as the tool takes it back: that of the line's box (the
      // line itself may be one the step's snapshot replaced).
      ZPTLine* line = info->textSelected ? info->textSelection.line : nullptr;
      chain = line && line->galley ? zpTLGetFirstLine(line->galley->firstLine) : line;
      zpUndoInfoFree(info);
      printf("undo %d: boxes %d\n", steps + 1, boxCount(chain));
    }
    chain = nullptr;
    printf("undone: %d\n", steps);
  }
  if (chain) printChain(chain);
  return saveTo(args, opened);
}

// The chain of the box under the one point, or NULL with the error printed.
ZPTLine* chainAt(TvArgs& args, Opened& opened, int* rc) {
  std::vector<ZPPoint> points;
  if ((*rc = pointsArgs(args, &points)) != 0) return nullptr;
  if ((*rc = openArgs(args, opened)) != 0) return nullptr;
  ZPTLine* chain = zpTLLinkAtPoint(nullptr, opened.page, points[0].x, points[0].y, nullptr);
  if (!chain) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "no text box at %s", args.positional[2]);
    *rc = tvtoolError();
  }
  return chain;
}

int runSplit(TvArgs& args) {
  if (!args.value("output")) return usageNoOutput(args);
  Opened opened(args.positional[0], args.password());
  int rc = 0;
  ZPTLine* chain = chainAt(args, opened, &rc);
  if (!chain) return rc;
  if (zpTLSplitBlocks(chain) != 0) return tvtoolError();
  zpTLChainTouchPages(chain);
  printf("boxes: %d\n", boxCount(chain));
  printChain(chain);
  return saveTo(args, opened);
}

int runUnlink(TvArgs& args) {
  if (!args.value("output")) return usageNoOutput(args);
  Opened opened(args.positional[0], args.password());
  int rc = 0;
  ZPTLine* chain = chainAt(args, opened, &rc);
  if (!chain) return rc;
  const int32_t before = boxCount(chain);
  if (zpTLGalleyUnlinkAll(chain) != 0) return tvtoolError();
  zpPageSetEdited(opened.page);
  printf("unlinked: %d\n", before);
  return saveTo(args, opened);
}

const TvOption kOutput{"output", 1, "-o"};

TvCommandRegistration linkBoxes({"link-boxes", "FILE PAGE X,Y [X,Y]... -o OUT [--undo] [--rewrite]",
                                 "link text boxes into one flow by points, as the Link text tool does",
                                 "The first point chooses the chain of the box under it; each further point links the box\n"
                                 "under it after the chain, or takes it out when the chain holds it. Points are in points\n"
                                 "of the page's own space; PAGE counts from 1. --undo undoes every step before the save.\n"
                                 "--rewrite writes the page's content again after each step, as the window's picture\n"
                                 "snapshot does.",
                                 {"FILE", "PAGE", "X,Y"}, 3, -1, {kOutput, {"undo", 0, nullptr}, {"rewrite", 0, nullptr}}, true, runLink});
TvCommandRegistration splitBoxes({"split-boxes", "FILE PAGE X,Y -o OUT",
                                  "split the chain of the box at a point into one box per paragraph",
                                  "The new boxes stay in the chain; the boxes of the chain are printed.",
                                  {"FILE", "PAGE", "X,Y"}, 3, 3, {kOutput}, true, runSplit});
TvCommandRegistration unlinkBoxes({"unlink-boxes", "FILE PAGE X,Y -o OUT",
                                   "cut every box of the chain at a point out of the chain",
                                   "Each box keeps its own text and stands alone.", {"FILE", "PAGE", "X,Y"}, 3, 3,
                                   {kOutput}, true, runUnlink});

}  // namespace
