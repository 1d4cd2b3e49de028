// tvtool rebuild-box IN OUT PAGE X0,Y0,X1,Y1 [--selection FROM,TO] [--table] [--undo] [--password PW]
//
// Opens PAGE (from 1) for editing as the editor does and rebuilds one text box from the
// characters drawn inside or across the rectangle (page space, points): they are gathered into one
// run of the display list and the page analysis makes a box of them, as one undo step "Rebuild
// Text Box". --selection rebuilds from characters FROM..TO (from 0, inclusive, counted along the
// chain of the first box in the rectangle) instead: they leave their box and become one of their
// own. --undo undoes the step before the save. --table prepares a table box instead: the
// page is not opened for editing, the text is only gathered into one run and undo is discarded.
// Saves as OUT. Prints
//   gathered: N     (visuals in the run)
//   boxes: M        (text boxes the run became; 0 with --table)
//   undone: 0|1
//   box: TEXT       (each text box of the page in display order, without --table)
//   saved: OUT
#include <cstdio>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkpage.h"
#include "edit/dvkrebuild.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpgather.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "text/zptline.h"
#include "text/zptlgalley.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

bool parseRect(const char* text, ZPRect* out) {
  double v[4];
  std::string s(text);
  size_t from = 0;
  for (int i = 0; i < 4; i++) {
    size_t comma = s.find(',', from);
    if ((i < 3) != (comma != std::string::npos)) return false;
    std::string part = s.substr(from, i < 3 ? comma - from : std::string::npos);
    if (!tvtoolParseReal(part.c_str(), &v[i])) return false;
    from = comma + 1;
  }
  *out = ZPRect{float(v[3]), float(v[0]), float(v[1]), float(v[2])};
  return true;
}

// Each text box of the page in display order, "box: TEXT" with its drawn characters (layout marks
// left out, a space between lines).
void printBoxes(ZPPage* page) {
  int status = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v;) {
    if (!zpGroupIsText(v)) {
      v = zpVisualWalkNext(v);
      continue;
    }
    auto* galley = reinterpret_cast<ZPTextGalley*>(v);
    std::u16string text;
    for (ZPTLine* line = galley->firstLine; line && line->galley == galley; line = line->next) {
      if (!text.empty() && text.back() != u' ') text += u' ';
      for (int32_t i = 0; i < line->count; i++) {
        const ZPFont* font = zpTextGetFont(line->chars[i]);
        if (font && !zpFontIsSpecial(font)) text += static_cast<char16_t>(zpTextGetUnichar(line->chars[i]));
      }
    }
    while (!text.empty() && text.back() == u' ') text.pop_back();
    char* utf8 = istrtoUTF8Alloc(text.c_str());
    printf("box: %s\n", utf8 ? utf8 : "");
    free(utf8);
    v = zpVisualGetNext(v) ? zpVisualGetNext(v) : zpVisualNextUp(v);
  }
}

// The first box of the page in display order that overlaps rect; NULL when none.
ZPTextGalley* boxIn(ZPPage* page, ZPRect rect) {
  dvkRectNormalise(&rect);
  int status = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v)) {
    auto* galley = zpGroupIsText(v) ? reinterpret_cast<ZPTextGalley*>(v) : nullptr;
    if (!galley || galley->removed || !galley->firstLine) continue;
    ZPRect box = zpVisualGetBBox(v);
    dvkRectNormalise(&box);
    if (box.left <= rect.right && rect.left <= box.right && box.bottom <= rect.top && rect.bottom <= box.top) return galley;
  }
  return nullptr;
}

// Characters from..to of the box's chain; NULL with the error recorded.
ZPTLSelect* selectChars(ZPTextGalley* box, int32_t from, int32_t to) {
  ZPTLine* startLine = box->firstLine;
  int32_t start = 0;
  for (int32_t i = 0; i < from; i++)
    if (!zpTLGotoNextChar(&startLine, &start)) startLine = nullptr;
  ZPTLine* endLine = startLine;
  int32_t end = start;
  for (int32_t i = from; endLine && i < to; i++)
    if (!zpTLGotoNextChar(&endLine, &end)) endLine = nullptr;
  if (!startLine || !endLine) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "the box has no characters %d to %d", from, to);
    return nullptr;
  }
  return zpTLSelectRange(startLine, start, endLine, end);
}

int run(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  ZPRect rect{};
  if (!parseRect(args.positional[3], &rect))
    return tvtoolUsageError(args.command, "RECT must be X0,Y0,X1,Y1 in points, not \"%s\"", args.positional[3]);
  int32_t from = -1, to = -1;
  if (const char* range = args.value("selection")) {
    std::string r(range);
    const size_t comma = r.find(',');
    if (comma == std::string::npos || !tvtoolParseInt(r.substr(0, comma).c_str(), 0, INT32_MAX, &from) ||
        !tvtoolParseInt(r.substr(comma + 1).c_str(), 0, INT32_MAX, &to) || to < from)
      return tvtoolUsageError(args.command, "--selection must be FROM,TO with FROM <= TO, not \"%s\"", range);
  }
  const bool table = args.has("table");
  const bool undo = args.has("undo");
  if (table && from >= 0) return tvtoolUsageError(args.command, "--table takes no --selection");
  if (table && undo) return tvtoolUsageError(args.command, "--table discards undo: --undo cannot follow it");
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  if (pageNumber > doc->pageCount) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_SUCH_OBJECT, "page %d: the document has %d pages", pageNumber,
                static_cast<int>(doc->pageCount));
    return tvtoolError();
  }
  ZPSelect* select = zpDocGetSelect(doc);
  ZPGatherRun gathered;
  int32_t boxes = 0;
  int undone = 0;
  if (table) {
    DVKPage* page = dvkDocGetPage(edit.doc, pageNumber - 1);
    if (!page || !page->corePage) return tvtoolError();
    edit.pages[pageNumber - 1] = page;
    if (zpPageLoadContents(page->corePage) != 0) return tvtoolError();
    if (zpPageGatherVisuals(page->corePage, &rect, &gathered) != 0) return tvtoolError();
    dvkPageInvalidate(page);
    zpSelectUndoFlush(select);
  } else {
    ZPPage* core = edit.openPage(pageNumber);
    if (!core) return tvtoolError();
    DVKPage* page = edit.pages[pageNumber - 1];
    zpSelectUndoBeginMark(select, "Rebuild Text Box", 0);
    int rc = zpSelectUndoRecordTidyParas(select, core);
    if (!rc && from >= 0) {
      ZPTextGalley* box = boxIn(core, rect);
      ZPTLSelect* chars = box ? selectChars(box, from, to) : nullptr;
      if (!box) dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "No text box in the rectangle");
      rc = chars ? zpTLSaveChainSnapShotsForced(box->firstLine) : dvkErrorCodeOr(DVK_ERR_DOES_NOT_EXIST);
      if (!rc) rc = zpTLSelectGatherVisuals(chars, &gathered);
      free(chars);
    } else if (!rc) {
      rc = zpGalleyGatherVisuals(core, &rect, &gathered);
    }
    ZPVisual* made = nullptr;
    if (!rc) rc = dvkPageRebuildRun(page, &gathered, &made, &boxes);
    zpSelectUndoEndMark(select);
    if (rc) return tvtoolError();
    if (undo) {
      ZPUndoInfo* info = zpSelectUndo(select);
      if (!info) return tvtoolError();
      zpUndoInfoFree(info);
      undone = 1;
    }
  }
  printf("gathered: %d\nboxes: %d\nundone: %d\n", gathered.count, boxes, undone);
  if (!table) printBoxes(edit.pages[pageNumber - 1]->corePage);
  if (edit.save(args.positional[1]) != 0) return tvtoolError();
  printf("saved: %s\n", args.positional[1]);
  return 0;
}

TvCommandRegistration reg({"rebuild-box", "IN OUT PAGE X0,Y0,X1,Y1 [--selection FROM,TO] [--table] [--undo]",
                           "rebuild a text box from the characters drawn in a rectangle",
                           "The characters drawn inside or across the rectangle (points, page space) are gathered into\n"
                           "one run in reading order and become a text box of their own, as one undo step.\n"
                           "--selection FROM,TO takes characters FROM..TO of the first box there instead.\n"
                           "--undo undoes the step before saving; --table only gathers them (table box) and discards\n"
                           "undo.",
                           {"IN", "OUT", "PAGE", "X0,Y0,X1,Y1"},
                           4,
                           4,
                           {{"selection", 1, nullptr}, {"table", 0, nullptr}, {"undo", 0, nullptr}},
                           true,
                           run});

}  // namespace
