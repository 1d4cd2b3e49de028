// tvtool replace: every match of a search text in a document replaced as the editor's Replace All
// does it (each changed paragraph reflowed in its boxes), and the document saved.
//
//   tvtool replace IN OUT FIND (REPLACEMENT | --redact) [--case] [--words] [--regex]
//
// Prints "replaced: N" ("redacted: N" with --redact) and one "page P: N" line for each page that
// changed (P from 1), then "overset: page P" for each page where a changed paragraph no longer fits
// its box: the text that does not fit is kept in the document, hidden, as the editor keeps it.
// --redact blanks every match under a redaction box instead of replacing it.
// A page that cannot be opened for editing is passed over: what was replaced is saved and printed
// all the same, and the command fails naming the first such page. In a document of many pages the
// pages are had as the search reaches them: a page it leaves unchanged goes, a changed one is held
// until the save. When the changed pages held take more memory than a run may keep (kHeldResident
// in use, or kHeldMapped of address space), the command stops with its own error (28) and saves
// nothing.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

// The memory the pages changed so far may hold before the save writes them.
constexpr size_t kHeldResident = size_t(384) << 20;
constexpr size_t kHeldMapped = size_t(1536) << 20;
// The pages of a document up to this many are all held from the start (a page record is about
// 100 KB of address space, most of it never written).
constexpr int32_t kHeldUpFront = 4096;

// The process's resident memory in bytes; 0 when it cannot be read.
size_t residentBytes() {
  FILE* file = fopen("/proc/self/statm", "r");
  if (!file) return 0;
  unsigned long size = 0, resident = 0;
  const bool read = fscanf(file, "%lu %lu", &size, &resident) == 2;
  fclose(file);
  return read ? resident * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// The pages of the run: each page the search is done with goes when nothing holds it and it did
// not change; a changed one is held (a reference of ours) until the end.
struct RunPages {
  DVKDoc* doc = nullptr;
  ZPReplaceInfo* info = nullptr;
  std::set<int32_t> changed;  // pages the replacement changed
  int32_t seenChanges = 0;
  int32_t swept = 0;          // pages before this one are decided
  std::vector<DVKPage*> held;
  bool bounded = false;       // the memory the changed pages hold is bounded
  size_t checked = 0;         // pages held when the memory was last looked at
  bool overLimit = false;

  ~RunPages() {
    // Undo records hold pages: they go first; then the pages, the last first (a reflow moves
    // characters on to the pages of later boxes).
    if (doc) zpSelectUndoFlush(zpDocGetSelect(dvkDocGetZPDoc(doc)));
    for (auto it = held.rbegin(); it != held.rend(); ++it) dvkPageFree(*it);
  }

  bool isChanged(DVKPage* page) {
    for (; seenChanges < zpReplaceInfoChangeCount(info); seenChanges++)
      changed.insert(zpReplaceInfoGetChange(info, seenChanges)->pageIndex);
    return changed.count(page->pageIndex) || (page->corePage && zpPageGetEditCount(page->corePage) > 0);
  }

  void hold(DVKPage* page) {
    dvkPageAddRef(page);
    held.push_back(page);
  }

  // Decides the loaded pages before end.
  void sweep(int32_t end) {
    for (; swept < end; swept++) {
      if (!dvkDocPageIsLoaded(doc, swept)) continue;
      DVKPage* page = doc->pages[swept];
      if (isChanged(page) || (page->corePage && tvtoolPageLinksOtherPages(page->corePage))) hold(page);
      else if (dvkPageRefCount(page) == 0) dvkPageFree(page);
    }
  }

  static void pageDone(DVKFind* find, int32_t index, void* user) {
    auto* run = static_cast<RunPages*>(user);
    run->sweep(index + 1);
    if (!run->bounded || run->held.size() == run->checked) return;
    run->checked = run->held.size();
    struct mallinfo2 heap = mallinfo2();
    if (heap.uordblks + heap.hblkhd > kHeldMapped || residentBytes() > kHeldResident) {
      run->overLimit = true;
      find->cancelled = 1;
    }
  }
};

}  // namespace

int tvtoolReplace(TvArgs& args) {
  const char* findUtf8 = args.positional[2];
  const bool redact = args.has("redact");
  if (redact == (args.positional.size() > 3))
    return tvtoolUsageError(args.command, "one of REPLACEMENT and --redact is needed");
  const char* replacementUtf8 = redact ? "" : args.positional[3];
  if (!*findUtf8) return tvtoolUsageError(args.command, "FIND is empty");

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  const int32_t pageCount = zpDocGetPageCount(doc);

  // Every page is held from the start, as the editor holds them, while their records fit; the
  // pages of a longer document are had as the search reaches them, within the run's memory bound.
  std::optional<TvHeldPages> upFront;
  if (pageCount <= kHeldUpFront) {
    upFront.emplace(edit);
    if (!upFront->ok()) return tvtoolError();
  }
  RunPages run;
  run.doc = edit.doc;
  run.bounded = !upFront;

  ichar* findText = utf8toistrAlloc(findUtf8);
  ichar* replacement = utf8toistrAlloc(replacementUtf8);
  DVKFind* find = findText ? dvkFindCreate(edit.doc, findText, args.has("case"), args.has("words")) : nullptr;
  ZPReplaceInfo* info = zpReplaceInfoCreate();
  int rc = find && info && replacement ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    dvkFindSetZPDoc(find, doc);
    run.info = info;
    dvkFindSetPageDone(find, RunPages::pageDone, &run);
    if (args.has("regex")) dvkFindSetRegex(find, 1);
    info->text = replacement;
    // The new text in another font, as the find dialog's Replace Format gives it.
    if (const char* font = args.value("font")) info->fontName = font;
    info->redactMode = redact ? 1 : 0;
    info->reflowMode = ZPREPLACE_REFLOW_PARA;
    // No one to ask: a letter the font lacks is typed as the editor types it, from a substitute.
    info->keepMissingChars = 1;
    rc = dvkReplaceAll(find, info);
    if (run.overLimit) {
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_LIMIT_CHECK,
                  "the %d pages changed so far take more memory than a replacement may hold until the save "
                  "(%zu MB in use, %zu MB of address space); nothing was saved",
                  static_cast<int>(run.held.size()), kHeldResident >> 20, kHeldMapped >> 20);
      rc = DVK_ERR_LIMIT_CHECK;
    } else if (!rc) {
      // The pages the search never let go of (the last ones, those of linked boxes) are decided too.
      run.sweep(pageCount);
    }
  }
  std::map<int32_t, int32_t> perPage;
  std::set<int32_t> oversetPages;
  for (int32_t i = 0; !rc && i < zpReplaceInfoChangeCount(info); i++) {
    ZPReplaceChange* change = zpReplaceInfoGetChange(info, i);
    perPage[change->pageIndex]++;
    if (zpReplaceChangeIsOverset(change)) oversetPages.insert(change->pageIndex);
  }
  const int32_t replaced = zpReplaceInfoChangeCount(info);
  const int32_t unopened = find ? find->unopenedPages : 0;
  const int32_t firstUnopened = find ? find->firstUnopenedPage : -1;
  std::string reason = find ? find->unopenedReason : "";
  zpReplaceInfoFree(info);
  dvkFindFree(find);
  free(findText);
  free(replacement);
  if (rc) {
    tvtoolError();
    return 1;
  }

  // Only the pages that changed are written again; the others are saved as they were read. A
  // reflow may carry text on to the pages of linked boxes: those count as changed too.
  for (DVKPage* page : run.held) {
    const int32_t i = page->pageIndex;
    if ((perPage.count(i) || (page->corePage && zpPageGetEditCount(page->corePage) > 0)) && !edit.pages.count(i)) {
      dvkPageAddRef(page);
      edit.pages[i] = page;
    }
  }
  rc = edit.save(args.positional[1]);
  if (rc) return tvtoolError();
  printf("%s: %d\n", redact ? "redacted" : "replaced", replaced);
  for (const auto& [page, n] : perPage) printf("page %d: %d\n", page + 1, n);
  for (int32_t page : oversetPages) printf("overset: page %d\n", page + 1);
  if (unopened > 0) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%d page(s) not searched: page %d could not be opened for editing: %s", unopened,
           firstUnopened + 1, reason.c_str());
    return tvtoolError();
  }
  return 0;
}
