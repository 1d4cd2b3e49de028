// Text editing shared by tvtool type and tvtool edit (see cmd_edit_text.h).
#include "tools/tvtool/cmd_edit_text.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "edit/zpredactimage.h"
#include "edit/zpselect.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "text/zptlselect.h"
#include "fonts/zpdocsubset.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"
#include "text/zptlcaretreflow.h"
#include "text/zptlflowoverset.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlreflow.h"
#include "runtime/quad.h"
#include "edit/zpselectundo.h"

#include "tools/tvtool/tvtool.h"
#include "edit/zpcharedit_type.h"
#include "edit/zptlselect_edit.h"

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

// The characters of the chain.
int32_t chainLength(ZPTLine* line) {
  int32_t n = 0;
  int32_t guard = 0;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard < kMaxLines; l = l->next, guard++) n += l->count;
  return n;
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

bool tvtoolPageLinksOtherPages(ZPPage* core) {
  if (!core) return false;
  std::set<ZPTextGalley*> own;
  for (ZPTextGalley* g = core->galleys; g; g = g->nextGalley) own.insert(g);
  for (ZPTextGalley* g : own) {
    if (g->nextId || g->prevId) return true;
    if (!g->firstLine) continue;
    ZPTLine* head = zpTLGetFirstLine(g->firstLine);
    ZPTLine* tail = zpTLGetLastLine(g->firstLine);
    if ((head && head->galley && !own.count(head->galley)) || (tail && tail->galley && !own.count(tail->galley)))
      return true;
  }
  return false;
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
  // The program burns the marks of the Redact image tool into their images before anything is
  // written: a save that cannot burn them writes nothing.
  if (int rc = zpDocBurnImageRedactions(core(), nullptr)) return rc;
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
  // As a click of the editor's text tool finds it: the line in or near a box under the point, and
  // the caret position nearest to the point in it.
  const ZPPoint point{x, y};
  ZPTLine* line = zpPageFindTextLineAt(page, &point, 2.0f, 0);
  if (!line) return false;
  *out = TvTextPos{line, zpTLGetCaretIndexAt(line, x, y)};
  return true;
}

bool tvtoolPageHasTextLines(ZPPage* page) {
  int32_t guard = 0;
  for (ZPTextGalley* g = zpPageGetGalleyList(page); g && guard < kMaxLines; g = g->nextGalley, guard++)
    for (ZPTLine* l = zpGalleyGetFirstLine(g); l && guard < kMaxLines; l = l->next, guard++)
      if (l->count > 0) return true;
  return false;
}

bool tvtoolShownToOwn(TvEditorDoc& edit, int32_t pageNumber, float* x, float* y) {
  // As the window turns a click: through the page's quarter turns into its own orientation.
  if (!edit.doc) return false;
  DVKQuadSpace space;
  dvkDocGetPageQuadSpace(&space, edit.doc, pageNumber - 1);
  ZPPoint p{*x, *y};
  dvkQuadSpaceRotatePoint(&space, &p);
  *x = p.x;
  *y = p.y;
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

int tvtoolBeginEditing(ZPDoc* doc, TvTextPos* caret) {
  // Entering a block shows its invisible characters and moves on the text that runs out of a box of
  // a linked chain, as one undo step.
  zpTLShowInvisibles(caret->line);
  ZPSelect* select = zpDocGetSelect(doc);
  int32_t moved = 0;
  const bool grouped = zpSelectUndoBeginMarkIChar(select, u"Begin Editing", 9) == 0;
  int rc = zpTLFlowOversetText(caret->line, &moved);
  if (rc) {
    // The window goes on editing without the move.
    dvkErrorClear();
    rc = 0;
  } else if (moved > 0) {
    rc = tvtoolReflowAtCaret(caret);
  }
  if (grouped) zpSelectUndoEndMark(select);
  return rc;
}

void tvtoolEndEditing(ZPPage* page) {
  // Every box of the page: the caret's line may have gone to its box's spares.
  int32_t guard = 0;
  for (ZPTextGalley* g = zpPageGetGalleyList(page); g && guard < kMaxLines; g = g->nextGalley, guard++)
    if (ZPTLine* first = zpGalleyGetFirstLine(g)) zpTLHideInvisibles(first);
}

int tvtoolReflowAtCaret(TvTextPos* caret) {
  // As the editor reflows after a key: the whole chain, and a box that may grow lets itself grow.
  const int rc = zpTLReflowAtCaret(&caret->line, &caret->index, 2, 1);
  if (!rc) tvtoolTakeChanges(caret->line);
  return rc;
}

int tvtoolTypeText(ZPDoc* doc, TvTextPos at, const std::string& utf8, ZPFont* font, float size, int32_t* typed,
                   TvTextPos* caret) {
  ichar* text = utf8toistrAlloc(utf8.c_str());
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPSelect* select = zpDocGetSelect(doc);
  int rc = zpSelectUndoBeginMarkIChar(select, u"edit", 10);
  const int32_t index = std::clamp(at.index, int32_t{0}, at.line->count);
  int32_t count = rc ? -1 : zpTLInsertString(at.line, index, text, font, size, nullptr, nullptr);
  free(text);
  if (count < 0) {
    if (!rc) zpSelectUndoEndMark(select);
    return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  }
  if (typed) *typed = count;
  // The caret stands after the characters typed; the reflow finds it again wherever they go.
  TvTextPos after{at.line, index + count};
  rc = tvtoolReflowAtCaret(&after);
  zpSelectUndoEndMark(select);
  if (!rc && caret) *caret = after;
  return rc;
}

int tvtoolDeleteForward(ZPDoc* doc, TvTextPos* caret, int32_t* deleted) {
  if (deleted) *deleted = 0;
  ZPTLine* line = caret->line;
  int32_t index = std::max(caret->index, int32_t{0});
  // At a line's end the character is the next line's first.
  if (index >= line->count) {
    ZPTLine* next = line->next;
    for (int32_t guard = 0; next && next->count == 0 && guard < kMaxLines; guard++) next = next->next;
    if (!next) return 0;
    line = next;
    index = 0;
  }
  if (zpTLIsSoftHyphen(line, index) && index + 1 < line->count) index++;
  ZPSelect* select = zpDocGetSelect(doc);
  const bool grouped = zpSelectUndoBeginMarkIChar(select, u"delete", 10) == 0;
  zpTLSaveChainSnapShots(line);
  const int32_t before = chainLength(line);
  int rc = zpTLDeleteChar(line, index);
  if (!rc) {
    // The story's last paragraph mark stays: a delete there takes nothing.
    if (deleted) *deleted = before - chainLength(line);
    *caret = TvTextPos{line, std::min(index, line->count)};
    rc = tvtoolReflowAtCaret(caret);
  }
  if (grouped) zpSelectUndoEndMark(select);
  return rc;
}

int tvtoolDeleteBack(ZPDoc* doc, TvTextPos* caret, int32_t* deleted) {
  if (deleted) *deleted = 0;
  ZPTLine* line = caret->line;
  int32_t index = std::max(caret->index, int32_t{0});
  // At the chain's start nothing lies before the caret.
  if (!zpTLGotoPrevChar(&line, &index)) return 0;
  // Over a soft hyphen to the character before it.
  if (zpTLIsSoftHyphen(line, index)) zpTLGotoPrevChar(&line, &index);
  *caret = TvTextPos{line, index};
  return tvtoolDeleteForward(doc, caret, deleted);
}

int tvtoolDeleteText(ZPDoc* doc, TvTextPos from, int32_t count) {
  if (count <= 0) return 0;
  TvTextPos last = tvtoolStepPos(from, count - 1, nullptr);
  from = normalise(from);
  ZPTLSelect* selection = zpTLSelectRange(from.line, from.index, last.line, last.index);
  if (!selection) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  // As the editor deletes a selection: the character after it is where the caret stands afterwards.
  ZPTLine* afterLine = nullptr;
  int32_t afterIndex = 0;
  zpTLSelectGetEnd(selection, &afterLine, &afterIndex);
  if (afterLine) zpTLGetCharForEdit(afterLine, afterIndex);
  ZPTextGalley* box = from.line->galley;
  ZPSelect* select = zpDocGetSelect(doc);
  int rc = zpSelectUndoBeginMarkIChar(select, u"delete", 10);
  if (!rc) {
    rc = zpTLSelectDelete(selection);
    if (!rc) {
      ZPTLine* first = zpTLGetFirstLine(box ? zpGalleyGetFirstLine(box) : from.line);
      int32_t found = 0;
      ZPTLine* at = zpTLFindEditChar(first, &found);
      TvTextPos caret = at ? TvTextPos{at, found} : TvTextPos{first, 0};
      zpTLFixPosition(&caret.line, &caret.index);
      if (caret.line) rc = tvtoolReflowAtCaret(&caret);
    }
    zpSelectUndoEndMark(select);
  }
  free(selection);
  return rc;
}

int tvtoolTypeKeystrokes(ZPDoc* doc, TvTextPos at, const std::string& utf8, ZPFont* font, float size, int32_t* typed,
                   double* median) {
  std::vector<std::string> keys;
  if (int rc = tvtoolSplitKeystrokes(utf8, &keys)) return rc;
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

int tvtoolSplitKeystrokes(const std::string& utf8, std::vector<std::string>* keys) {
  ichar* text = utf8toistrAlloc(utf8.c_str());
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (const ichar* u = text; *u; u++) {
    ichar key[3] = {u[0], 0, 0};
    if (u[0] >= 0xD800 && u[0] < 0xDC00 && u[1] >= 0xDC00 && u[1] < 0xE000) key[1] = *++u;
    char* one = istrtoUTF8Alloc(key);
    if (!one) {
      free(text);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    keys->emplace_back(one);
    free(one);
  }
  free(text);
  return 0;
}
