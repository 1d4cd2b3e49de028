// Text editing shared by tvtool type and tvtool edit (see cmd_edit_text.h).
#include "tools/tvtool/cmd_edit_text.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpcharedit.h"
#include "edit/zpselect.h"
#include "edit/zptlselect.h"
#include "export/dvkstats.h"
#include "export/runway.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"
#include "text/zptlreflow.h"

#include "tools/tvtool/tvtool.h"

namespace {

// Lines of a chain walked at most: a damaged chain must not hold a walk for ever.
constexpr int32_t kMaxLines = 10000000;

// An index at or past a line's end is the start of the next line holding characters, when there
// is one.
TvTextPos normalise(TvTextPos p) {
  if (p.index < p.line->count) return p;
  ZPTLine* l = p.line->next;
  for (int32_t guard = 0; l && l->count == 0 && guard < kMaxLines; guard++) l = l->next;
  if (l && l->count > 0) return TvTextPos{l, 0};
  p.index = p.line->count;
  return p;
}

}  // namespace

TvEditorDoc::TvEditorDoc(const char* path) {
  runway = runwayCreate(nullptr);
  if (runway) doc = dvkDocOpen(runway, path, 0);
}

TvEditorDoc::~TvEditorDoc() {
  if (doc) {
    // Undo records hold pages: they go before the pages do.
    zpSelectUndoFlush(zpDocGetSelect(core()));
    for (auto& [index, page] : pages) dvkPageFree(page);
    statsFree(doc);
    dvkDocFree(doc);
  }
  runwayFree(runway);
}

ZPDoc* TvEditorDoc::core() const { return doc ? dvkDocGetZPDoc(doc) : nullptr; }

ZPPage* TvEditorDoc::openPage(int32_t n) {
  auto held = pages.find(n - 1);
  if (held != pages.end()) return held->second->corePage;
  DVKPage* page = dvkDocGetPage(doc, n - 1);
  if (!page) {
    dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    return nullptr;
  }
  pages[n - 1] = page;
  int32_t boxes = 0;
  if (dvkPageBeginEdit(page, &boxes) != 0) return nullptr;
  if (!page->corePage) dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INTERNAL, "the page has no engine page");
  return page->corePage;
}

int TvEditorDoc::save(const char* out) {
  for (auto& [index, page] : pages) {
    const char* why = nullptr;
    int rc = tvtoolWritePageNow(core(), page->corePage, &why);
    if (rc) {
      if (dvkErrorGetCode() != rc) dvkErrorSet(__FILE__, __LINE__, rc, "%s", why && *why ? why : "the page cannot be written");
      return rc;
    }
  }
  // As the program saves: with its private information, which makes the stored layout trusted,
  // and with the fonts subset, so that a font typed in carries only the glyphs used.
  zpSetAddPallexInfo(1);
  zpSetSavePDF14(1);
  zpSetSubsetFonts(1);
  int options[ZPSAVE_OPT_COUNT] = {};
  options[ZPSAVE_OPT_SUBSET] = 1;
  return zpSerialise(out, core(), options[0], options[1], options[2], options[3], options[4], nullptr, 0);
}

bool tvtoolNearestPos(ZPPage* page, float x, float y, TvTextPos* out) {
  ZPTLHit hit;
  zpTLHitInit(&hit);
  ZPPoint point{x, y};
  int32_t guard = 0;
  for (ZPTextGalley* g = zpPageGetGalleyList(page); g && guard < kMaxLines; g = g->nextGalley, guard++) {
    ZPTLine* first = zpGalleyGetFirstLine(g);
    if (first) zpTLFindNearestLine(&hit, page, first, &point, 1.0f);
  }
  if (!hit.line) return false;
  *out = TvTextPos{hit.line, zpTLGetCharIndexAt(hit.line, x, y)};
  return true;
}

TvTextPos tvtoolStepPos(TvTextPos p, int32_t n, int32_t* moved) {
  int32_t done = 0;
  p = normalise(p);
  for (; n > 0 && done < n; done++) {
    if (p.index >= p.line->count) break;  // the chain's end
    p.index++;
    p = normalise(p);
  }
  for (; n < 0 && done < -n; done++) {
    if (p.index > 0) {
      p.index--;
      continue;
    }
    ZPTLine* l = p.line->prev;
    for (int32_t guard = 0; l && l->count == 0 && guard < kMaxLines; guard++) l = l->prev;
    if (!l) break;  // the chain's start
    p = TvTextPos{l, l->count - 1};
  }
  if (moved) *moved = done;
  return p;
}

ZPVisual* tvtoolCharAt(TvTextPos pos) {
  pos = normalise(pos);
  return pos.index < pos.line->count ? pos.line->chars[pos.index] : nullptr;
}

bool tvtoolFindChar(ZPTLine* line, ZPVisual* character, TvTextPos* out) {
  ZPTLine* l = zpTLGetFirstLine(line);
  for (int32_t guard = 0; l && guard < kMaxLines; l = l->next, guard++)
    for (int32_t i = 0; i < l->count; i++)
      if (l->chars[i] == character) {
        *out = TvTextPos{l, i};
        return true;
      }
  return false;
}

int tvtoolTypeText(ZPDoc* doc, TvTextPos at, const std::string& utf8, ZPFont* font, float size, int32_t* typed) {
  ichar* text = utf8toistrAlloc(utf8.c_str());
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPSelect* select = zpDocGetSelect(doc);
  int rc = zpSelectUndoBegin(select, "Typing");
  int32_t count = rc ? -1 : zpTLInsertString(at.line, at.index, text, font, size, nullptr, nullptr);
  free(text);
  if (!rc) zpSelectUndoEndMark(select);
  if (count < 0) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (typed) *typed = count;
  return zpTLReflow(at.line, 0, nullptr);
}

int tvtoolDeleteText(ZPDoc* doc, TvTextPos from, int32_t count) {
  if (count <= 0) return 0;
  TvTextPos last = tvtoolStepPos(from, count - 1, nullptr);
  from = normalise(from);
  ZPTLSelect* selection = zpTLSelectRange(from.line, from.index, last.line, last.index);
  if (!selection) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  ZPSelect* select = zpDocGetSelect(doc);
  int rc = zpSelectUndoBegin(select, "Delete");
  if (!rc) {
    rc = zpTLSelectDelete(selection);
    zpSelectUndoEndMark(select);
  }
  free(selection);
  return rc;
}
