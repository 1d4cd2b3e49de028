// tvtool find FILE TEXT [--case] [--words] [--regex] [--wildcards] [--skip-white-space]
//                       [--pages FIRST-LAST] [--even | --odd] [--edit] [--password PW]
//
// Searches the text of each page, read once as `tvtool text` reads it, without opening any page
// for editing, and prints one line per match:
//   page N [LEFT BOTTOM RIGHT TOP]: BEFORE[MATCH]AFTER
// (the page from 1, the bounds of the match on the page in points, and up to 30 characters of the
// text on each side, line ends shown as spaces), then "matches: COUNT". Without --case letters
// match either case; --words matches whole words only; --wildcards makes '?' one character, '*'
// any run and '+' at least one. The page's text knows lines, not paragraphs: a match may run over a
// paragraph end. A page that cannot be read to its end is passed over: the command then fails
// naming the first such page, after what it found elsewhere.
//
// --edit (and --regex, which matches within the paragraphs of edited text) searches as the
// editor's Find Next does, giving text selections: a page whose text cannot hold TEXT is passed
// over, the others are opened for editing and their galleys searched in order; a match then never
// runs over a paragraph end. A page that cannot be opened for editing is passed over as above.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "edit/dvkfind.h"
#include "edit/dvktextfind.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "text/zptlselect.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/zpmatrix.h"
#include "text/zptline.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

constexpr int32_t kContext = 30;

std::string utf8(const std::u16string& text) {
  char* bytes = istrtoUTF8Alloc(reinterpret_cast<const ichar*>(text.c_str()));
  std::string out = bytes ? bytes : "";
  free(bytes);
  return out;
}

// The text of one character for the context, line ends and control marks as a space.
std::u16string charText(ZPTLine* line, int32_t index) {
  if (zpTLIsBreakAt(line, index) || zpTLIsControlChar(line, index)) return u" ";
  if (zpTLIsSoftHyphen(line, index)) return u"";
  ichar* text = zpTLGetUnicharStr(line, index);
  std::u16string out = text ? reinterpret_cast<const char16_t*>(text) : u"";
  free(text);
  return out;
}

std::u16string before(ZPTLine* line, int32_t index) {
  std::u16string out;
  int32_t taken = 0;
  for (ZPTLine* l = line; l && taken < kContext;) {
    if (--index < 0) {
      l = l->prev;
      while (l && l->count == 0) l = l->prev;
      if (!l) break;
      index = l->count;
      continue;
    }
    out.insert(0, charText(l, index));
    taken++;
  }
  return out;
}

std::u16string after(ZPTLine* line, int32_t index) {
  std::u16string out;
  int32_t taken = 0;
  for (ZPTLine* l = line; l && taken < kContext;) {
    if (++index >= l->count) {
      l = l->next;
      index = -1;
      continue;
    }
    out += charText(l, index);
    taken++;
  }
  return out;
}

// The match's start lies in the line it was found on; its end is found by walking on from there
// (the selection's own queries search its chain from the top, once per query).
bool bounds(ZPTLSelect* match, ZPTLine** sl, int32_t* si, ZPTLine** el, int32_t* ei) {
  ZPTLine* line = match->line;
  auto* start = reinterpret_cast<ZPVisual*>(match->start);
  auto* end = reinterpret_cast<ZPVisual*>(match->end);
  *sl = nullptr;
  for (int32_t i = 0; line && i < line->count; i++)
    if (line->chars[i] == start) {
      *sl = line;
      *si = i;
      break;
    }
  if (!*sl) return zpTLSelectGetStart(match, sl, si) && zpTLSelectGetEndChar(match, el, ei);
  int32_t steps = 0;
  for (ZPTLine* l = *sl; l && steps < (1 << 22); l = l->next, steps++)
    for (int32_t i = l == *sl ? *si : 0; i < l->count; i++)
      if (l->chars[i] == end) {
        *el = l;
        *ei = i;
        return true;
      }
  return zpTLSelectGetEndChar(match, el, ei);
}

void printMatch(ZPTLSelect* match) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!bounds(match, &sl, &si, &el, &ei)) return;
  const int32_t page = zpTLGetPageNum(sl);
  ZPRect box{};
  const bool haveBox = zpTLSelectionGetBBox(match, page, &box) == 0;
  std::u16string found;
  int32_t steps = 0;
  for (ZPTLine* l = sl; l && steps < (1 << 22); l = l->next, steps++) {
    const int32_t to = l == el ? ei : l->count - 1;
    for (int32_t i = l == sl ? si : 0; i <= to; i++) found += charText(l, i);
    if (l == el) break;
  }
  printf("page %d", page + 1);
  if (haveBox) printf(" [%.1f %.1f %.1f %.1f]", box.left, box.bottom, box.right, box.top);
  printf(": %s[%s]%s\n", utf8(before(sl, si)).c_str(), utf8(found).c_str(), utf8(after(el, ei)).c_str());
}

void printHit(const DVKTextHit& hit) {
  const ZPRect& box = hit.bbox;
  printf("page %d [%.1f %.1f %.1f %.1f]: %s[%s]%s\n", hit.pageIndex + 1, box.left, box.bottom, box.right, box.top,
         utf8(hit.before).c_str(), utf8(hit.text).c_str(), utf8(hit.after).c_str());
}

// Frees each page the find is done with when nothing holds it: this command keeps none of its
// matches and never comes back to a page (a search that wraps round to a start point would). A
// page whose boxes run on into another page's stays for the chain to stay whole.
void freeDonePage(DVKFind* find, int32_t index, void*) {
  if (find->mode != DVK_FIND_PAGES && !(find->mode == DVK_FIND_WRAP && find->startPage < 0)) return;
  if (!dvkDocPageIsLoaded(find->doc, index)) return;
  DVKPage* page = find->doc->pages[index];
  if (page == find->page || dvkPageRefCount(page) != 0 || tvtoolPageLinksOtherPages(page->corePage)) return;
  dvkPageFree(page);
}

// "FIRST-LAST" or "N" (pages from 1).
bool pageRange(const char* text, int32_t* first, int32_t* last) {
  int a = 0, b = 0;
  char tail = 0;
  if (sscanf(text, "%d-%d%c", &a, &b, &tail) == 2 && a >= 1 && b >= a) {
    *first = a - 1;
    *last = b - 1;
    return true;
  }
  if (sscanf(text, "%d%c", &a, &tail) == 1 && a >= 1) {
    *first = *last = a - 1;
    return true;
  }
  return false;
}

}  // namespace

int tvtoolFind(TvArgs& args) {
  const char* path = args.positional[0];
  const char* pattern = args.positional[1];
  if (!*pattern) return tvtoolUsageError(args.command, "TEXT is empty");
  int32_t first = 0, last = -1;
  if (const char* pages = args.value("pages"); pages && !pageRange(pages, &first, &last))
    return tvtoolUsageError(args.command, "--pages takes FIRST-LAST or N (from 1), not \"%s\"", pages);
  if (args.has("even") && args.has("odd")) return tvtoolUsageError(args.command, "--even and --odd exclude each other");
  if (args.has("regex") && args.has("wildcards"))
    return tvtoolUsageError(args.command, "--regex and --wildcards exclude each other");
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(path);
  if (!edit.doc) return tvtoolOpenError();
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(edit.doc));
  if (last >= count) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "the document has %d pages", count);
    return tvtoolError();
  }
  ichar* text = utf8toistrAlloc(pattern);
  if (!text) return tvtoolError();
  DVKFind* find = dvkFindCreate(edit.doc, text, args.has("case") ? 1 : 0, args.has("words") ? 1 : 0);
  free(text);
  if (!find) return tvtoolError();
  if (args.has("wildcards")) dvkFindSetWildcards(find, 1);
  if (args.has("regex")) dvkFindSetRegex(find, 1);
  if (args.has("skip-white-space")) dvkFindSetSkipWhiteSpace(find);
  if (args.has("even")) dvkFindSetEvenPagesOnly(find);
  if (args.has("odd")) dvkFindSetOddPagesOnly(find);
  if (args.value("pages")) dvkFindSetPageRange(find, first, last);
  if (!args.has("edit") && dvkTextFindApplies(find)) {
    DVKTextHits found;
    const int rc = dvkTextFindDoc(find, dvkDocGetZPDoc(edit.doc), &found);
    dvkFindFree(find);
    if (rc) return tvtoolError();
    for (const DVKTextHit& hit : found.hits) printHit(hit);
    printf("matches: %zu\n", found.hits.size());
    if (found.failedPages > 0) {
      DVKERR(DVK_ERR_NOT_AVAILABLE, "%d page(s) not searched: page %d could not be read: %s", found.failedPages,
             found.firstFailedPage + 1, found.firstFailure.c_str());
      return tvtoolError();
    }
    return 0;
  }
  dvkFindSetPageDone(find, freeDonePage, nullptr);
  int32_t matches = 0;
  while (ZPTLSelect* match = dvkFindNext(find)) {
    printMatch(match);
    free(match);
    matches++;
  }
  const int rc = dvkErrorGetCode();
  const int32_t unopened = find->unopenedPages;
  const int32_t firstUnopened = find->firstUnopenedPage;
  const std::string reason = find->unopenedReason;
  dvkFindFree(find);
  if (rc) return tvtoolError();
  printf("matches: %d\n", matches);
  // A page passed over was not searched: the count says nothing of it, and the command fails.
  if (unopened > 0) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%d page(s) not searched: page %d could not be opened for editing: %s", unopened,
           firstUnopened + 1, reason.c_str());
    return tvtoolError();
  }
  return 0;
}
