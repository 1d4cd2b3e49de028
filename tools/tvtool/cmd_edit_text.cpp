// Text editing shared by tvtool type and tvtool edit (see cmd_edit_text.h).
#include "tools/tvtool/cmd_edit_text.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpcharedit.h"
#include "edit/zpselect.h"
#include "edit/zptlselect.h"
#include "export/dvkstats.h"
#include "export/runway.h"
#include "fonts/zpdocsubset.h"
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

// The characters of the chain before the position.
int64_t chainOffset(TvTextPos p) {
  int64_t n = 0;
  int32_t guard = 0;
  for (ZPTLine* l = zpTLGetFirstLine(p.line); l && l != p.line && guard < kMaxLines; l = l->next, guard++) n += l->count;
  return n + p.index;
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
    // Last page first: a reflow moves characters on to the pages of later boxes, and a page going
    // walks its display list, which may hold characters made on an earlier page.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) dvkPageFree(it->second);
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

int tvtoolCheckEditPage(const TvArgs& args, TvEditorDoc& edit, int32_t pageNumber) {
  const int32_t count = zpDocGetPageCount(edit.core());
  if (pageNumber <= count) return 0;
  return tvtoolUsageError(args.command, "page %d is past the last page of %s (%d)", pageNumber, args.positional[0],
                          count);
}

ZPPage* tvtoolOpenEditPage(TvEditorDoc& edit, int32_t pageNumber) {
  ZPPage* page = edit.openPage(pageNumber);
  if (!page) {
    fflush(stdout);
    fprintf(stderr, "page %d: ", pageNumber);
    tvtoolError();
  }
  return page;
}

TvHeldPages::TvHeldPages(TvEditorDoc& e) : edit(e) {
  const int32_t count = zpDocGetPageCount(edit.core());
  for (int32_t i = 0; i < count; i++) {
    DVKPage* page = dvkDocGetPage(edit.doc, i);
    if (!page) {
      dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      return;
    }
    held.push_back(page);
  }
  complete = true;
}

TvHeldPages::~TvHeldPages() {
  zpSelectUndoFlush(zpDocGetSelect(edit.core()));
  for (auto it = held.rbegin(); it != held.rend(); ++it) dvkPageFree(*it);
}

int32_t TvHeldPages::edits(int32_t i) const {
  DVKPage* p = page(i);
  return p->corePage ? zpPageGetEditCount(p->corePage) : 0;
}

void TvHeldPages::keep(int32_t i) {
  if (edit.pages.count(i)) return;
  dvkPageAddRef(page(i));
  edit.pages[i] = page(i);
}

int TvEditorDoc::save(const char* out) {
  // As the program saves: with its private information, which makes the stored layout trusted,
  // and with the fonts subset, so that a font typed in carries only the glyphs used. The pages
  // are written under the same setting, so that they keep their paragraph marks and attributes.
  // Only the fonts of the edited pages are subset, as the program's own save does: the fonts the
  // document brought stay as they were read.
  zpSetAddPallexInfo(1);
  zpSetSubsetFonts(1);
  // Before the pages are written, while they still count as edited: the save subsets the fonts of
  // the edited pages, and a page once written is no longer one.
  if (int rc = zpDocSubsetFonts(core(), 0)) return rc;
  for (auto& [index, page] : pages) {
    const char* why = nullptr;
    int rc = tvtoolWritePageNow(core(), page->corePage, &why);
    if (rc) {
      if (dvkErrorGetCode() != rc) dvkErrorSet(__FILE__, __LINE__, rc, "%s", why && *why ? why : "the page cannot be written");
      return rc;
    }
  }
  zpSetSavePDF14(1);
  int options[ZPSAVE_OPT_COUNT] = {};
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

void tvtoolTakeChanges(ZPTLine* line) {
  ZPTLine* l = zpTLGetFirstLine(line);
  for (int32_t guard = 0; l && guard < kMaxLines; l = l->next, guard++) zpTLTakeChanged(l);
}

int tvtoolTypeText(ZPDoc* doc, TvTextPos at, const std::string& utf8, ZPFont* font, float size, int32_t* typed,
                   TvTextPos* caret) {
  ichar* text = utf8toistrAlloc(utf8.c_str());
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const int64_t offset = chainOffset(at);
  ZPSelect* select = zpDocGetSelect(doc);
  int rc = zpSelectUndoBegin(select, "Typing");
  int32_t count = rc ? -1 : zpTLInsertString(at.line, at.index, text, font, size, nullptr, nullptr);
  free(text);
  if (!rc) zpSelectUndoEndMark(select);
  if (count < 0) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (typed) *typed = count;
  // The characters typed stand together at the index; the reflow may move them to other lines.
  // The reflow may give the line back to its box's spares: the chain is found again from its box.
  ZPVisual* last = count > 0 && at.index + count <= at.line->count ? at.line->chars[at.index + count - 1] : nullptr;
  ZPTextGalley* box = at.line->galley;
  rc = zpTLReflow(at.line, 0, nullptr);
  ZPTLine* first = zpTLGetFirstLine(box ? zpGalleyGetFirstLine(box) : at.line);
  if (!rc) tvtoolTakeChanges(first);
  if (!rc && caret) {
    if (last && tvtoolFindChar(first, last, caret)) {
      *caret = tvtoolStepPos(*caret, 1, nullptr);
    } else {
      // A character that went on to a box of another page is a copy made there: the caret is
      // found by its place in the story instead.
      *caret = tvtoolStepPos(TvTextPos{first, 0}, int32_t(std::min<int64_t>(offset + count, INT32_MAX)), nullptr);
    }
  }
  return rc;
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

int tvtoolTypeKeystrokes(ZPDoc* doc, TvTextPos at, const std::string& utf8, ZPFont* font, float size, int32_t* typed,
                   double* median) {
  ichar* text = utf8toistrAlloc(utf8.c_str());
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::vector<std::string> keys;
  for (const ichar* u = text; *u; u++) {
    ichar key[3] = {u[0], 0, 0};
    if (u[0] >= 0xD800 && u[0] < 0xDC00 && u[1] >= 0xDC00 && u[1] < 0xE000) key[1] = *++u;
    char* one = istrtoUTF8Alloc(key);
    if (!one) {
      free(text);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    keys.emplace_back(one);
    free(one);
  }
  free(text);
  std::vector<double> times;
  *typed = 0;
  for (const std::string& key : keys) {
    auto start = std::chrono::steady_clock::now();
    int32_t n = 0;
    // The caret follows the character typed, wherever the reflow puts it.
    if (int rc = tvtoolTypeText(doc, at, key, font, size, &n, &at)) return rc;
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    *typed += n;
  }
  std::sort(times.begin(), times.end());
  *median = times.empty() ? 0 : times[times.size() / 2];
  return 0;
}
