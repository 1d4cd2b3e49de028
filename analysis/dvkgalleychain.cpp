/*
 * Decides which galley continues which, joins such galleys through their prev and next pointers,
 * and defines the reading order. Geometry tests (relative position, line contact, shared column)
 * feed the link tests, which also weigh fonts, body text and gaps; the passes over a page then
 * link the pairs that pass. Each new link goes through linkChecked, which takes it back if it
 * closes a loop. The passes share the page's GalleyInfo and the cached columnMode, which
 * galleysThruVLine consults too. The head list is a snapshot: after links change,
 * identifyGalleyChains has to run again before the heads are used.
 */
#include "analysis/dvkgalleychain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkcaptions.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvklinecont.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "analysis/dvkentity.h"
#include "annots/dvkannot.h"
#include "document/dvkdoc.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "runtime/range.h"
#include "runtime/utils.h"
#include "text/zptext.h"

namespace {

float boxWidth(const ZPRect& r) { return r.right - r.left; }
// Page y grows upwards, so the larger top is the higher galley in all the comparisons below.
float boxHeight(const ZPRect& r) { return r.top - r.bottom; }
float centreX(const ZPRect& r) { return (r.left + r.right) / 2; }

// Clamps paraCount to the size of the paras array, so a bad count cannot index past it; a null
// galley has no slots.
int32_t slots(const DVKGalley* g) { return g ? std::clamp<int32_t>(g->paraCount, 0, DVK_GALLEY_PARA_ROOM) : 0; }

bool absorbedFirst(const DVKGalley* g) { return slots(g) > 0 && g->paras[0] && (g->paras[0]->flags & DVK_LINE_ABSORBED); }

// galleyLinkNeighbours and galleyFollowsInColumn refuse a fixed galley outright, while
// galleyCanFollow's own test refuses it just when the end to be linked is already taken.
bool chainFixed(const DVKGalley* g) { return (g->hdr.flags & DITEM_FLAG_CHAIN_FIXED) != 0; }

Runway* runwayOf(const DVKGalley* g) {
  DVKPage* page = g ? g->hdr.page : nullptr;
  return page && page->document ? page->document->runway : nullptr;
}

bool flows(const DVKGalley* g) {
  Runway* runway = runwayOf(g);
  return entityGetFlow(runway, entityTextIfNone(runway, g->hdr.entity)) != 0;
}

// Each centre strictly inside the other's span.
bool centred(const ZPRect& a, const ZPRect& b) {
  float ca = centreX(a), cb = centreX(b);
  // A heading at 0..400 over a column at 0..180 fails: the heading's centre, 200, lies outside the
  // column although the column's centre, 90, lies inside the heading.
  return ca > b.left && ca < b.right && cb > a.left && cb < a.right;
}

float lastLineHeight(const DVKGalley* g) {
  DVKLine* line = galleyLastLine(g);
  return line ? boxHeight(galleyLineBox(line)) : 0;
}

// The boxes come in paragraph order, then line order. galleyLineContact relies on this to
// recognise the last line of one galley and the first line of the other.
std::vector<ZPRect> lineBoxes(const DVKGalley* g) {
  std::vector<ZPRect> boxes;
  for (int32_t p = 0; p < slots(g); p++) {
    int32_t guard = 0;
    for (DVKLine* line = g->paras[p]; line && guard < DVK_GALLEY_WALK_LIMIT; line = line->next, guard++)
      boxes.push_back(galleyLineBox(line));
  }
  return boxes;
}

// Falls back to the bottom of the box when there is no first line, so that such a galley can still
// be sorted.
float firstBaseline(const DVKGalley* g) {
  return slots(g) > 0 && g->paras[0] ? g->paras[0]->quad.pt[0].y : g->hdr.box.bottom;
}

void sortByBaseline(DVKGalley** list, int32_t n) {
  std::stable_sort(list, list + n, [](const DVKGalley* a, const DVKGalley* b) { return firstBaseline(a) > firstBaseline(b); });
}

// Returns null with a count of 0 both when nothing was found and when memory ran out; just the
// second case records an error. The caller owns the array and releases it with free.
DVKGalley** copyList(const std::vector<DVKGalley*>& found, const char* tag, const char* message, int32_t* n) {
  if (n) *n = 0;
  if (found.empty()) return nullptr;
  auto* list = static_cast<DVKGalley**>(dvkMalloc(sizeof(DVKGalley*) * found.size(), tag));
  if (!list) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", message);
    return nullptr;
  }
  std::copy(found.begin(), found.end(), list);
  if (n) *n = int32_t(found.size());
  return list;
}

void link(DVKGalley* a, DVKGalley* b) {
  a->next = b;
  b->prev = a;
}

// Clears the two pointers if they still join this pair. What they held before link overwrote them
// is not restored, so callers should link ends that are free.
void unlink(DVKGalley* a, DVKGalley* b) {
  if (a->next == b) a->next = nullptr;
  if (b->prev == a) b->prev = nullptr;
}

// Links a to b unless that closes a loop; 1 when the link stays.
bool linkChecked(DVKGalley* a, DVKGalley* b) {
  link(a, b);
  if (!galleyHasCircularLink(a)) return true;
  unlink(a, b);
  return false;
}

// The guard ends the walk on a looped prev chain, in which case the result is simply the galley
// reached by then.
DVKGalley* chainHead(const DVKGalley* g) {
  int32_t guard = 0;
  while (g->prev && guard++ < DVK_GALLEY_WALK_LIMIT) g = g->prev;
  return const_cast<DVKGalley*>(g);
}

DVKGalley* chainLast(DVKGalley* g) {
  int32_t guard = 0;
  DVKGalley* start = g;
  while (g->next && g->next != start && guard++ < DVK_GALLEY_WALK_LIMIT) g = g->next;
  return g;
}

// A null font name becomes an empty string, so the comparisons that follow need no null test. With
// chain set, the font is that of the whole chain rather than of this galley.
std::string mainFont(const DVKGalley* g, float* size, bool chain) {
  const char* name = chain ? galleyChainMainFont(g, size) : galleyGetMainFont(g, size);
  return name ? name : "";
}

bool sameFontIgnoringStyle(const std::string& a, const std::string& b) {
  return dvkFontStyleNameCompare(a.c_str(), b.c_str()) == 0;
}

// Rebuilds the galley store after a galley left the list.
void storeReplace(GalleyInfo* info, const std::vector<DVKGalley*>& galleys) {
  dvkBufferClear(info->store);
  for (DVKGalley* g : galleys) dvkBufferPutPointer(info->store, g);  // never grows: fewer than before
  // The galley array is the store's own memory, so the pointer is fetched again after the store
  // has been refilled.
  info->galleys = reinterpret_cast<DVKGalley**>(dvkBufferGetData(info->store));
  info->count = int32_t(galleys.size());
}

bool zoneIsCell(DVKPage* page, int32_t id) {
  DVKZone* zone = zoneFind(page, id);
  return zone && (zone->flags & DVK_ZONE_TABLE_CELL);
}

}  // namespace

// The bits say where b lies as seen from a, and diagonal positions add up: b below and to the
// right of a gives 2 + 4 = 6. Callers compare with exact values as well as testing bits, so a
// changed combination changes which galleys link.
int32_t galleyRelPos(const DVKGalley* a, const DVKGalley* b) {
  if (!a || !b) return 0;
  const ZPRect& A = a->hdr.box;
  const ZPRect& B = b->hdr.box;
  bool vertical = A.bottom < B.top && B.bottom < A.top;
  bool horizontal = A.left < B.right && B.left < A.right;
  if (!vertical && !horizontal) {
    // The spans overlap on neither axis here, so the vertical and the horizontal part can be
    // worked out independently and added.
    int32_t code = B.bottom > A.top ? 1 : A.bottom > B.top ? 2 : 0;
    return code + (A.left >= B.right ? 8 : B.left >= A.right ? 4 : 0);
  }
  if (dvkRectIntersects(&A, &B)) return 16;
  float percent = 0;
  bool overlap = dvkRectVertOverlapPercent(&A, &B, &percent);
  if (B.left - A.right > 0.5f) {
    // Boxes that share more than 60 percent of their height count as plainly side by side; with
    // less, the vertical bit is added according to which box reaches higher or lower.
    if (overlap && percent > 60) return 4;
    return B.top > A.top ? 5 : A.bottom > B.bottom ? 6 : 4;
  }
  if (A.left <= B.right) return B.bottom > A.top ? 1 : A.bottom >= B.top ? 2 : 8;
  if (overlap && percent > 60) return 8;
  return B.top > A.top ? 9 : A.bottom > B.bottom ? 10 : 0;
}

// The first pair of lines found to meet decides the result, in the line order of a and then of b.
// No later pair is looked at, even if it overlaps more.
int32_t galleyLineContact(const DVKGalley* a, const DVKGalley* b) {
  if (!a || !b) return 1;
  if (!dvkRectIntersects(&a->hdr.box, &b->hdr.box)) return 1;
  std::vector<ZPRect> linesA = lineBoxes(a), linesB = lineBoxes(b);
  // Galleys of a hostile page can hold very many lines over each other: past this many pairs the
  // lines count as not meeting.
  int64_t budget = 10000000;
  for (size_t i = 0; i < linesA.size(); i++) {
    // Lines of a that miss b's box altogether are skipped before they use up any of the budget.
    if (!dvkRectIntersects(&linesA[i], &b->hdr.box)) continue;
    for (size_t j = 0; j < linesB.size(); j++) {
      if (--budget < 0) return 4;
      if (!dvkRectIntersects(&linesA[i], &linesB[j])) continue;
      // The last line of a meeting the first line of b is the normal seam between two paragraphs,
      // so it counts as light contact however deep the overlap is. For another pair, an overlap of
      // 8 units gives 2.
      if (i + 1 == linesA.size() && j == 0) return 3;
      return linesB[j].top - linesA[i].bottom >= 1 ? 2 : 3;
    }
  }
  return 4;
}

// Light line contact proves a shared column, and overlapping boxes whose lines do not meet rule it
// out. For boxes apart or lines that overlap deeply, the centres decide.
int galleyInSameColumn(const DVKGalley* a, const DVKGalley* b) {
  if (!a || !b) return 0;
  int32_t contact = galleyLineContact(a, b);
  if (contact == 3) return 1;
  if (contact == 4) return 0;
  return centred(a->hdr.box, b->hdr.box);
}

// Order keys win if both galleys have one and the keys differ; otherwise position decides. Galleys
// with the same key, such as two in one order box, are therefore still ordered by their boxes.
int galleyCompareOrder(const DVKGalley* a, const DVKGalley* b) {
  if (!a || !b) return 0;
  // Order boxes and sorted columns number their galleys in reading order.
  if (a->orderKey > 0 && b->orderKey > 0 && a->orderKey != b->orderKey) return a->orderKey < b->orderKey ? -1 : 1;
  const ZPRect& A = a->hdr.box;
  const ZPRect& B = b->hdr.box;
  // Galleys of one column, and galleys one above the other that share some width (a heading
  // across columns, a footnote under them), read top down; side by side, left to right. A line
  // that reaches a little into the next column does not put the columns one above the other.
  float shared = std::min(A.right, B.right) - std::max(A.left, B.left);
  // With widths of 200 and 180, up to 18 units of shared width still count as side by side.
  // Galleys apart horizontally give a negative share and pass as well.
  bool sideBySide = shared <= 0.1f * std::min(boxWidth(A), boxWidth(B));
  if (galleyInSameColumn(a, b) || !sideBySide) return A.top > B.top ? -1 : A.top < B.top ? 1 : 0;
  return A.left < B.left ? -1 : A.left > B.left ? 1 : 0;
}

int galleyCompareOrderRef(const void* a, const void* b) {
  return galleyCompareOrder(*static_cast<DVKGalley* const*>(a), *static_cast<DVKGalley* const*>(b));
}

void galleysSortReadingOrder(DVKGalley** galleys, int32_t n) {
  if (galleys && n > 1) shell_sort(galleys, size_t(n), sizeof(DVKGalley*), galleyCompareOrderRef);
}

// Runs from cheap exclusions to geometry and then to text tests. contactOut stays 0 if the pair is
// refused before the contact is measured; galleyCanLink hands the value on to galleyStylesDiffer,
// which saves measuring it twice.
int galleyCanFollow(const DVKGalley* a, const DVKGalley* b, int32_t* contactOut) {
  if (contactOut) *contactOut = 0;
  // 1.
  if (!a || !b || a == b || a->cell != b->cell || a->hdr.zone != b->hdr.zone) return 0;
  if (absorbedFirst(a) || absorbedFirst(b) || !flows(a) || !flows(b)) return 0;
  // 2.
  if ((b->prev && chainFixed(b)) || (a->next && chainFixed(a)) || slots(a) < 1 || slots(b) < 1) return 0;
  // 3.
  const ZPRect& A = a->hdr.box;
  const ZPRect& B = b->hdr.box;
  bool isCentred = centred(A, B);
  int32_t contact = galleyLineContact(a, b);
  if (contactOut) *contactOut = contact;
  // Lines printed over each other cannot be a continuation, whatever their fonts say.
  if (contact == 2) return 0;
  // Galleys one above the other are left to the column test. The steps below therefore deal with
  // pairs in different columns or only loosely aligned.
  if (contact == 3 && isCentred) return galleyFollowsInColumn(a, b, 1);
  if (contact == 4 && (B.top > A.top || A.left > B.left)) return 0;
  if (contact == 1) {
    if (isCentred) return galleyFollowsInColumn(a, b, 1);
    int32_t r = galleyRelPos(a, b);
    // A galley that starts less than one line height below a may lie off to the side without being
    // refused here; in the other branch b must not start left of a, lie diagonally down to the
    // right, or be cut off by a ruled line.
    if ((r & DVK_RELPOS_BELOW) && A.bottom - B.top < lastLineHeight(a)) {
      if (B.top > A.top) return 0;
    } else {
      if (A.left > B.left || r == 6) return 0;
      if (lineRuleBetween(a->hdr.page, &A, &B)) return 0;
    }
  }
  // 4.
  if (B.top > A.top && A.right > B.left) return 0;
  // 5.
  if (!galleyIsBodyText(a) || !galleyIsBodyText(b)) return 0;
  // Limits the sideways jump to two widths of a: from a column 200 wide, a left edge 420 units
  // away is refused. Contact 4 is exempt because the boxes already overlap.
  if (contact != 4 && fabsf(B.left - A.left) > 2 * boxWidth(A)) return 0;
  int32_t gap = galleyGapInFontSizes(a, b);
  // A single line far from a longer galley is not taken as its beginning, even where the fonts
  // would match.
  if (galleyLineCount(a) == 1 && galleyLineCount(b) >= 2 && gap > 30) return 0;
  // 6.
  if (b->index != a->index + 1 || gap > 30) return galleyFontsMatch(a, b);
  // 7.
  return 1;
}

// The sizes must be exactly equal, while the widths may differ by less than a tenth of a's width:
// 200 against 185 passes, 200 against 180 does not. A galley a without width matches nothing.
int galleyFontsMatch(const DVKGalley* a, const DVKGalley* b) {
  if (!a || !b) return 0;
  float sizeA = 0, sizeB = 0;
  std::string nameA = mainFont(a, &sizeA, false), nameB = mainFont(b, &sizeB, false);
  if (!sameFontIgnoringStyle(nameA, nameB) || sizeA != sizeB) return 0;
  float wa = boxWidth(a->hdr.box), wb = boxWidth(b->hdr.box);
  return fabsf(wa - wb) < wa / 10;
}

// A small vote: a different alignment and a different width count one each, and an equal font at
// the seam takes one away. One difference is thus forgiven if the font carries on, but two are
// not.
int galleyStylesDiffer(const DVKGalley* a, const DVKGalley* b, int32_t contact) {
  if (!a || !b) return 0;
  int32_t fewest = galleyPageLimit(a->hdr.page, RUNWAY_LIMIT_MAX_WORDS_IN_HEADING);
  // Too few words give no reliable style, so short galleys are reported as not differing and the
  // other link tests decide.
  if (galleyWordCount(a) < fewest || galleyWordCount(b) < fewest) return 0;
  DVKLine* aLast = galleyLastLine(a);
  DVKLine* bFirst = slots(b) > 0 ? b->paras[0] : nullptr;
  bool sameFont = aLast && bFirst && strcmp(aLast->mainFont, bFirst->mainFont) == 0;
  bool widthDiffers = false;
  if (contact != 4) {
    if (dvkRectIntersects(&a->hdr.box, &b->hdr.box)) {
      // Where the boxes overlap the widths are not compared; the overlap itself counts as the
      // difference.
      widthDiffers = true;
    } else {
      float wa = boxWidth(a->hdr.box), wb = boxWidth(b->hdr.box);
      widthDiffers = fabsf(wa - wb) > wa / 5;
      int32_t r = galleyRelPos(a, b);
      // A galley to the right with a clearly different width settles the matter without the vote,
      // so an equal font cannot rescue it.
      if (widthDiffers && (r & DVK_RELPOS_RIGHT) && !(r & DVK_RELPOS_INTERSECT)) return 1;
    }
  }
  int alignDiffers = galleyAlignmentClass(a) != galleyAlignmentClass(b);
  return alignDiffers + int(widthDiffers) - int(sameFont) > 0;
}

int galleyCanLink(const DVKGalley* a, const DVKGalley* b) {
  int32_t contact = 0;
  return galleyCanFollow(a, b, &contact) && !galleyStylesDiffer(a, b, contact);
}

// Judges b against the whole chain instead of against a alone, so that a chain does not drift step
// by step into another article. It applies from the third galley on, and only when b lies plainly
// to the right; other pairs pass.
int galleyChainFits(const DVKGalley* a, const DVKGalley* b) {
  if (!a || !b) return 0;
  if (!a->prev || galleyRelPos(a, b) != DVK_RELPOS_RIGHT) return 1;
  DVKGalley* head = chainHead(a);
  float headSize = 0, bSize = 0;
  std::string headFont = mainFont(head, &headSize, true), bFont = mainFont(b, &bSize, false);
  // The three scores are multiplied and must reach 0.85, so only an identical font name can pass.
  // Sizes 10 and 9.5 score 0.95; with widths 200 and 180 the width scores about 0.89 and the
  // product, 0.84, fails, while 200 and 190 give about 0.90 and pass.
  float fontScore = headFont == bFont                                ? 1.0f
                    : sameFontIgnoringStyle(headFont, bFont)          ? 0.5f
                    : dvkFontStyleNameEqual(headFont.c_str(), bFont.c_str()) ? 0.1f
                                                                     : 0.0f;
  float small = std::min(headSize, bSize), large = std::max(headSize, bSize);
  float sizeScore = headSize == bSize ? 1.0f : large == 0 ? small : small / large;
  const DVKGalley* start = head;
  // A head that overlaps its successor without any lines meeting is left out of the average width,
  // as its box says little about the width of the columns.
  if (head->next && dvkRectIntersects(&head->hdr.box, &head->next->hdr.box) && galleyLineContact(head, head->next) == 4)
    start = head->next;
  double total = 0;
  int32_t count = 0;
  int32_t guard = 0;
  for (const DVKGalley* g = start; g && guard < DVK_GALLEY_WALK_LIMIT; g = g->next, guard++) {
    total += boxWidth(g->hdr.box);
    count++;
    if (g->next == start) break;
  }
  float w = count ? float(total / count) : 0, bw = boxWidth(b->hdr.box);
  float g = std::min(w, bw);
  // The difference is measured against the narrower width, and a width of 0 scores 0, which
  // refuses the link.
  float widthScore = g != 0 ? 1 - std::min(100.0f, fabsf(bw - w) * 100 / g) / 100 : 0;
  bool bDrop = slots(b) > 0 && (b->paras[0]->flags & DVK_LINE_DROP_CAP);
  bool hDrop = slots(head) > 0 && (head->paras[0]->flags & DVK_LINE_DROP_CAP);
  // A drop capital usually opens a text. If b starts with one and the chain's head does not, b is
  // taken as a new beginning.
  return fontScore * sizeScore * widthScore >= 0.85f && !(bDrop && !hDrop);
}

// Walks both directions from the galley. A loop that does not pass through the galley itself is
// caught by the guard, and so a chain longer than the walk limit also counts as circular.
int galleyHasCircularLink(const DVKGalley* galley) {
  if (!galley) return 0;
  int32_t guard = 0;
  for (const DVKGalley* g = galley->next; g; g = g->next) {
    if (g == galley || ++guard > DVK_GALLEY_WALK_LIMIT) {
      dvkTrace(__FILE__, __LINE__, "Circular child link found");
      return 1;
    }
  }
  guard = 0;
  for (const DVKGalley* g = galley->prev; g; g = g->prev) {
    if (g == galley || ++guard > DVK_GALLEY_WALK_LIMIT) {
      dvkTrace(__FILE__, __LINE__, "Circular parent link found");
      return 1;
    }
  }
  return 0;
}

// Handles just pairs that stand next to each other in the list and whose facing ends are both
// free, so existing links are not overwritten. A pair that would close a loop is left unlinked
// without an error.
int galleyLinkNeighbours(GalleyInfo* info) {
  if (!info || info->count < 2) return 0;
  DVKPage* page = info->galleys[0]->hdr.page;
  if (galleyPageFeatures(page) & DVK_FEATURE_NO_SORTING) return 0;
  for (int32_t i = 0; i + 1 < info->count; i++) {
    DVKGalley* a = info->galleys[i];
    DVKGalley* b = info->galleys[i + 1];
    if (chainFixed(a) || chainFixed(b) || a->next || b->prev) continue;
    if (!galleyCanLink(a, b) || !galleyChainFits(a, b)) continue;
    if (galleySeparated(page, &a->hdr.box, &b->hdr.box)) continue;
    linkChecked(a, b);
  }
  return 0;
}

// A head is a galley without a parent whose first paragraph is not absorbed. Followers of an
// absorbed first galley do have a parent, so that chain gets no head at all.
int identifyGalleyChains(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  if (!info) return 0;
  for (int32_t i = 0; i < info->count; i++) info->galleys[i]->hdr.written = 0;
  // The new array is allocated before the old one is freed, so a failure leaves the previous heads
  // in place. At least one element is requested, which keeps an empty page from looking like a
  // lack of memory.
  auto* heads = static_cast<DVKGalley**>(dvkMalloc(sizeof(DVKGalley*) * size_t(std::max(info->count, 1)), "Sorted Galleys"));
  if (!heads) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "identifyGalleyChains");
    return DVK_ERR_NO_MEMORY;
  }
  int32_t n = 0;
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    if (g->prev || g->hdr.written || absorbedFirst(g)) continue;
    heads[n++] = g;
    int32_t guard = 0;
    // Uses hdr.written as a visited mark, so a galley reachable from two heads is walked once. The
    // marks stay set when the function returns.
    for (DVKGalley* c = g; c && !c->hdr.written && guard < DVK_GALLEY_WALK_LIMIT; c = c->next, guard++) c->hdr.written = 1;
  }
  free(info->heads);
  info->heads = heads;
  info->headCount = n;
  return 0;
}

int galleyMerge(DVKPage* page, int32_t i) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  if (!info || i < 0 || i + 1 >= info->count) return 0;
  DVKGalley* keep = info->galleys[i];
  DVKGalley* gone = info->galleys[i + 1];
  // The sum must stay below the capacity, so a merge that would exactly fill the array is refused
  // too. A refusal returns 0, the same as success.
  if (slots(keep) + slots(gone) >= DVK_GALLEY_PARA_ROOM) {
    dvkTrace(__FILE__, __LINE__, "*** Cannot merge galleys - too long");
    return 0;
  }
  for (int32_t p = 0; p < slots(gone); p++) keep->paras[keep->paraCount++] = gone->paras[p];
  std::vector<DVKGalley*> rest;
  for (int32_t k = 0; k < info->count; k++) {
    DVKGalley* g = info->galleys[k];
    if (g == gone) continue;
    // Galleys behind the removed one move up a place. Their index must follow, because
    // galleyCanFollow uses it to tell whether two galleys were created one after the other.
    if (k > i + 1) g->index--;
    if (g->next == gone) g->next = nullptr;
    rest.push_back(g);
  }
  // What the merged galley was linked to stays linked to the one that took its paragraphs.
  if (gone->next && gone->next->prev == gone) gone->next->prev = nullptr;
  dvkRectUnion(&keep->hdr.box, &keep->hdr.box, &gone->hdr.box);
  keep->mcid = 0;
  // The store drops the galley before it is freed, and the heads are rebuilt afterwards because
  // they may still point to it.
  storeReplace(info, rest);
  galleyFree(gone);
  return identifyGalleyChains(page);
}

DVKGalley** galleysThruVLine(DVKPage* page, float x, int32_t zone, int32_t* n) {
  if (n) *n = 0;
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  if (!info) return nullptr;
  bool single = pageColumnCount(page) != 0;
  std::vector<DVKGalley*> found;
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    // On a single-column page each galley is returned, whatever its zone or x. Otherwise x must
    // lie strictly between the edges, so a galley without width is not found.
    if (single || (g->hdr.zone == zone && g->hdr.box.left < x && x < g->hdr.box.right)) found.push_back(g);
  }
  DVKGalley** list = copyList(found, "ThruVLine", zpGStrTr("No memory for VLine"), n);
  if (list) sortByBaseline(list, *n);
  return list;
}

DVKGalley** galleysInRect(DVKPage* page, const ZPRect* rect, int32_t* n) {
  if (n) *n = 0;
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  if (!info || !rect) return nullptr;
  std::vector<DVKGalley*> found;
  DVKGalley* best = nullptr;
  float bestShare = 0;
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    // A galley whose sole paragraph is absorbed, and one in a table cell, do not count as content
    // of the rectangle.
    if (slots(g) == 1 && absorbedFirst(g)) continue;
    if (zoneIsCell(page, g->hdr.zone)) continue;
    ZPRect inside{};
    if (!dvkRectIntersect(&inside, &g->hdr.box, rect)) continue;
    float area = dvkRectArea(&g->hdr.box);
    float share = area > 0 ? dvkRectArea(&inside) / area : 0;
    if (share > 0.98f) found.push_back(g);
    if (share > bestShare) {
      bestShare = share;
      best = g;
    }
  }
  // If no galley lies more than 98 percent inside, the one with the largest share stands in: with
  // shares of 0.3 and 0.4 the second is returned. A galley whose box has no area has share 0 and
  // is not chosen.
  if (found.empty() && best) found.push_back(best);
  DVKGalley** list = copyList(found, "GalleysInRect", "GalleysInRect", n);
  if (list) sortByBaseline(list, *n);
  return list;
}

// Answers 1 or 0, not a number of columns. The verdict is cached in columnMode: 0 is undecided, 1
// is a single column, and anything else means several columns or a page with tables.
int pageColumnCount(DVKPage* page) {
  if (!page) return 0;
  if (page->columnMode) return page->columnMode == 1;
  if (page->tables) {
    page->columnMode = 2;
    return 0;
  }
  // While the text scan still builds lines, the galleys so far are only the page's top: an
  // answer from them is given but not kept, or the first line's verdict (always one column)
  // would stand for the whole page.
  const bool scanning = page->firstLine && page->currentLine && page->currentLine != page->dummyLine;
  const uint8_t before = page->columnMode;
  auto answer = [&](int result) {
    if (scanning) page->columnMode = before;
    return result;
  };
  GalleyInfo* info = page->galleyInfo;
  struct Column {
    DVKGalley* first;
    int64_t words;
  };
  std::vector<Column> columns;
  // Skipped galleys keep -1, so they receive no order key at the end.
  std::vector<int32_t> columnOf(size_t(info ? info->count : 0), -1);
  int64_t total = 0;
  for (int32_t i = 0; info && i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    if (slots(g) > 0 && g->paras[0] && (g->paras[0]->flags & DVK_LINE_GAPPY_SPLIT)) continue;
    int32_t words = galleyWordCount(g);
    total += words;
    size_t c = 0;
    while (c < columns.size() && !galleyInSameColumn(columns[c].first, g)) c++;
    if (c == columns.size()) {
      if (columns.size() >= 99) {
        page->columnMode = 2;
        return answer(0);
      }
      columns.push_back({g, 0});
    }
    columns[c].words += words;
    columnOf[size_t(i)] = int32_t(c);
  }
  // A column holding more than nine tenths of the words makes the page single-column in spite of
  // side notes: of 200 words it needs at least 181. A page without words cannot pass this way.
  int64_t most = int64_t(0.9 * double(total));
  for (const Column& column : columns) {
    if (column.words > most) {
      page->columnMode = 1;
      return answer(1);
    }
  }
  if (columns.size() <= 1) {
    page->columnMode = 1;
    return answer(1);
  }
  // The limit of 99 columns above keeps this number within the 8 bits of columnMode.
  page->columnMode = uint8_t(columns.size());
  if (galleyPageFeatures(page) & DVK_FEATURE_COLUMN_SORTING) {
    std::vector<int32_t> order(columns.size());
    for (size_t c = 0; c < order.size(); c++) order[c] = int32_t(c);
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
      // Truncating to whole units makes left edges less than one unit apart equal, and the stable
      // sort then keeps the order in which the columns were found.
      return int32_t(columns[size_t(x)].first->hdr.box.left - columns[size_t(y)].first->hdr.box.left) < 0;
    });
    std::vector<int32_t> position(columns.size());
    for (size_t p = 0; p < order.size(); p++) position[size_t(order[p])] = int32_t(p);
    // Keys start at 1 because 0 means no key. Columns found at left edges 300 and 50 get keys 2
    // and 1. This overwrites keys set earlier by pageApplyOrderBoxes, since both use the same
    // field.
    for (int32_t i = 0; i < info->count; i++)
      if (columnOf[size_t(i)] >= 0) info->galleys[i]->orderKey = position[size_t(columnOf[size_t(i)])] + 1;
  }
  return answer(0);
}

namespace {

// The single galley between a and b on the vertical line through a's centre, or NULL.
DVKGalley* onlyGalleyBetween(const DVKGalley* a, const DVKGalley* b) {
  int32_t n = 0;
  DVKGalley** list = galleysThruVLine(a->hdr.page, centreX(a->hdr.box), a->hdr.zone, &n);
  DVKGalley* between = nullptr;
  int32_t count = 0;
  for (int32_t i = 0; i < n; i++) {
    DVKGalley* c = list[i];
    if (c == a || c == b) continue;
    // The half unit of tolerance still accepts a galley that touches a or b. With two or more
    // galleys in between the caller gets null, because then no single one explains the gap.
    if (c->hdr.box.top <= a->hdr.box.bottom + 0.5f && c->hdr.box.bottom >= b->hdr.box.top - 0.5f) {
      between = c;
      count++;
    }
  }
  free(list);
  return count == 1 ? between : nullptr;
}

bool captionOfPictureInGap(const DVKGalley* a, const DVKGalley* b, const DVKGalley* c) {
  DVKPage* page = a->hdr.page;
  ZPRect gap{a->hdr.box.bottom, a->hdr.box.left, b->hdr.box.top, a->hdr.box.right};
  dvkRectGrow(&gap, boxWidth(gap) * 0.05f, boxHeight(gap) * 0.05f);
  int32_t guard = 0;
  for (DVKImage* image = page ? page->images : nullptr; image && guard < DVK_GALLEY_WALK_LIMIT; image = image->nextImage, guard++) {
    if (!dvkRectIntersects(&image->hdr.box, &gap)) continue;
    int32_t nodes = 0;
    for (DVKCaptionNode* node = image->captions; node && nodes < DVK_GALLEY_WALK_LIMIT; node = node->next, nodes++)
      if (node->galley == c) return true;
  }
  return false;
}

}  // namespace

// Checks whether b continues a further down the same column. With strict set, at least one of the
// two must be body text.
int galleyFollowsInColumn(const DVKGalley* a, const DVKGalley* b, int strict) {
  if (!a || !b || slots(a) < 1 || slots(b) < 1) return 0;
  const ZPRect& A = a->hdr.box;
  const ZPRect& B = b->hdr.box;
  DVKLine* bFirst = b->paras[0];
  // 1.
  if (!bFirst || bFirst->wordCount < 1 || a->hdr.zone != b->hdr.zone || a->cell != b->cell) return 0;
  if (chainFixed(a) || chainFixed(b) || absorbedFirst(a) || absorbedFirst(b) || B.top > A.top) return 0;
  // 2.
  if (a->orderKey > 0 && a->orderKey == b->orderKey) return 1;
  // 3.
  uint32_t features = galleyPageFeatures(a->hdr.page);
  // A galley of blank paragraphs cannot lead a chain on.
  if (galleyAllParasBlank(a)) return 0;
  if ((features & DVK_FEATURE_ARTICLE_SORTING) && !galleyIsBodyText(b)) return 0;
  if (!flows(a) || !flows(b)) return 0;
  // 4.
  DVKWord* aw = a->paras[0] && a->paras[0]->wordCount > 0 ? a->paras[0]->words[0] : nullptr;
  DVKWord* bw = bFirst->words[0];
  if (aw && bw && aw->visual && bw->visual && zpTextGetClipGroup(aw->visual) != zpTextGetClipGroup(bw->visual)) return 0;
  int32_t contact = galleyLineContact(a, b);
  if (contact == 2 || contact == 4) return 0;
  // 5.
  if (!centred(A, B)) return 0;
  DVKLine* aLast = galleyLastLine(a);
  // 6.
  if ((features & DVK_FEATURE_LAYOUT) && (!aLast || strcmp(aLast->currentFont, bFirst->mainFont) != 0)) return 0;
  // 7.
  if (features & (DVK_FEATURE_ARTICLE_SORTING | DVK_FEATURE_LAYOUT)) {
    // The gap may be as high as a's last line, or 2.7 times that before a drop capital: 12 units
    // become 32.4. A larger gap needs a single break-out or picture caption in between that
    // explains it.
    float h = lastLineHeight(a);
    if (bFirst->flags & DVK_LINE_DROP_CAP) h *= 2.7f;
    if (A.bottom - B.top > h) {
      DVKGalley* c = onlyGalleyBetween(a, b);
      Runway* runway = runwayOf(a);
      if (!c) return 0;
      // The second test matters if the lookup yields DVK_ENTITY_NONE: without it, any galley
      // lacking an entity would pass as a break-out.
      bool breakOut = c->hdr.entity == entityLookup(runway, "BreakOut") && c->hdr.entity != DVK_ENTITY_NONE;
      if (!breakOut && !captionOfPictureInGap(a, b, c)) return 0;
      dvkTrace(__FILE__, __LINE__, "Galley gap due to pic/caption - %s", "");
    }
  }
  // 8.
  if (strict && !galleyIsBodyText(a) && !galleyIsBodyText(b)) return 0;
  if (galleyGapInFontSizes(a, b) > 30) return 0;
  // 9. Left edges level with each other.
  bool aInB = A.left > B.left && A.left < B.right;
  bool bInA = B.left > A.left && B.left < A.right;
  // The centres already lie within each other's spans here, so this returns early just for equal
  // left edges and skips the zone test.
  if (!aInB && !bInA) return 1;
  // 10. A user zone box across the line between them.
  ZPRect both{};
  dvkRectUnion(&both, &A, &B);
  float x = centreX(both);
  int32_t guard = 0;
  for (DVKZone* zone = a->hdr.page ? a->hdr.page->zones : nullptr; zone && guard < DVK_GALLEY_WALK_LIMIT; zone = zone->next, guard++) {
    // a's own zone naturally surrounds the pair, so only other kept zones can separate the two.
    if (!(zone->flags & DVK_ZONE_KEPT) || zone->id == a->hdr.zone) continue;
    if (zone->box.left < x && x < zone->box.right && zone->box.bottom < both.top && zone->box.top > both.bottom) return 0;
  }
  return 1;
}

// On a page with several columns and no article sorting, neighbours in the list are linked first,
// without the strict test. Then each galley whose next is free walks down the galleys on its
// centre line and picks up followers.
int galleyLinkColumns(GalleyInfo* info) {
  if (!info || info->count < 1) return 0;
  DVKPage* page = info->galleys[0]->hdr.page;
  uint32_t features = galleyPageFeatures(page);
  if (features & DVK_FEATURE_NO_SORTING) return 0;
  int single = pageColumnCount(page);
  if (!single && !(features & DVK_FEATURE_ARTICLE_SORTING)) {
    for (int32_t i = 0; i + 1 < info->count; i++) {
      DVKGalley* a = info->galleys[i];
      DVKGalley* b = info->galleys[i + 1];
      if (a->next || b->prev) continue;
      if (galleyFollowsInColumn(a, b, 0)) linkChecked(a, b);
    }
  }
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* a = info->galleys[i];
    if (a->next) continue;
    int32_t n = 0;
    DVKGalley** list = galleysThruVLine(page, centreX(a->hdr.box), a->hdr.zone, &n);
    // Its own line always meets a galley that has width: no list means no memory.
    if (!list && boxWidth(a->hdr.box) > 0) return DVK_ERR_NO_MEMORY;
    int32_t at = 0;
    while (at < n && list[at] != a) at++;
    DVKGalley* cur = a;
    for (int32_t j = at + 1; j < n; j++) {
      DVKGalley* b = list[j];
      // A lower galley that already has a parent belongs to another chain, so the walk ends there
      // instead of reaching past it.
      if (b->prev) break;
      if (b->hdr.box.top > cur->hdr.box.top || !galleyFollowsInColumn(cur, b, !single)) continue;
      if (cur->next && cur->next->prev == cur) cur->next->prev = nullptr;
      if (!linkChecked(cur, b)) break;
      cur = b;
      // b already leads on to its own followers, so extending from it would overwrite that link.
      if (cur->next) break;
    }
    free(list);
  }
  return 0;
}

void galleyChainBox(const DVKGalley* galley, ZPRect* box) {
  if (!box) return;
  *box = ZPRect{};
  if (!galley) return;
  *box = galley->hdr.box;
  int32_t guard = 0;
  // Also stops on returning to the starting galley, so a closed chain is still measured once
  // around.
  for (const DVKGalley* g = galley->next; g && g != galley && guard < DVK_GALLEY_WALK_LIMIT; g = g->next, guard++)
    dvkRectUnion(box, box, &g->hdr.box);
}

// Runs only where pageColumnCount answers 1. After the vertical links are made, it joins each
// chain to the nearest one on its right that has the same zone, font and size, a width within a
// tenth, and a top or bottom edge within 5 units.
int galleyChainColumns(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  if (!info || !pageColumnCount(page)) return 0;
  int rc = galleyLinkColumns(info);
  if (!rc) rc = identifyGalleyChains(page);
  if (rc) return rc;
  for (int32_t qi = 0; qi < info->headCount; qi++) {
    DVKGalley* q = info->heads[qi];
    if (!q) continue;
    ZPRect qBox{};
    galleyChainBox(q, &qBox);
    float qSize = 0;
    std::string qFont = mainFont(q, &qSize, true);
    DVKGalley* qLast = chainLast(q);
    // The search starts from the crop box's right edge as the largest allowed distance. For a
    // chain ending at 200, candidates starting at 220 and 420 give 20 and 220, so the first is
    // chosen.
    float best = page->cropBox.right;
    int32_t chosen = -1;
    for (int32_t pi = 0; pi < info->headCount; pi++) {
      DVKGalley* p = info->heads[pi];
      if (!p || p == q || chainFixed(p) || p->hdr.zone != q->hdr.zone || p->prev) continue;
      ZPRect pBox{};
      galleyChainBox(p, &pBox);
      float pSize = 0;
      std::string pFont = mainFont(p, &pSize, true);
      if (!sameFontIgnoringStyle(qFont, pFont) || pSize != qSize) continue;
      if (!(fabsf(boxWidth(qBox) - boxWidth(pBox)) < boxWidth(qBox) / 10)) continue;
      bool aligned = fabsf(qBox.top - pBox.top) <= 5 || fabsf(qLast->hdr.box.bottom - chainLast(p)->hdr.box.bottom) <= 5;
      if (!aligned) continue;
      float distance = pBox.left - qBox.right;
      if (distance > 0 && distance < best) {
        best = distance;
        chosen = pi;
      }
    }
    if (chosen < 0) continue;
    DVKGalley* p = info->heads[chosen];
    if (qLast == p || qLast->next) continue;
    // Q's chain now runs on into P's, which stays in the list to take the next column on.
    if (linkChecked(qLast, p)) info->heads[qi] = nullptr;
  }
  return 0;
}

// Numbers galleys by the order boxes that apply to this page, in the order of the document's item
// list. Galleys outside all boxes keep the key they had.
int pageApplyOrderBoxes(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  DVKDoc* doc = page ? page->document : nullptr;
  if (!info || !doc) return 0;
  std::vector<ZPRect> boxes;
  int32_t guard = 0;
  for (DVKAnnot* item = doc->itemList; item && guard < DVK_GALLEY_WALK_LIMIT; item = item->next, guard++) {
    const char* kind = dvkAnnotGetKind(item);
    if (!kind || strcmp(kind, DVK_ANNOT_KIND_ORDER_BOX) != 0) continue;
    if (!dvkRangeContains(page->pageIndex, int32_t(doc->pageCount), &item->pages)) continue;
    ZPRect box = item->rect;
    if (page->quadSpace) dvkQuadSpaceMapRect(page->quadSpace, &box);
    // The edges are put in order after the mapping into page space, since a mapping that flips or
    // turns the rectangle may swap them.
    dvkRectNormalise(&box);
    boxes.push_back(box);
  }
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    for (size_t b = 0; b < boxes.size(); b++) {
      if (dvkRectWithinTol(&g->hdr.box, &boxes[b])) {
        // The first box that holds the galley wins where boxes overlap; a galley in the second box
        // alone gets key 2.
        g->orderKey = int32_t(b) + 1;
        break;
      }
    }
  }
  return 0;
}

// Gives a body-sized galley without parent or candidates the first galley in the list that it can
// follow and whose next is free. It asks galleyCanFollow alone, so the style vote and the chain
// fit are not applied here.
int galleyAttachBodyGalleys(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  DVKDocStats* stats = page && page->document ? statsGet(page->document) : nullptr;
  if (!info || !stats) return 0;
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* q = info->galleys[i];
    if (q->candCount > 0 || q->prev) continue;
    float size = 0;
    galleyChainMainFont(q, &size);
    if (fabsf(size - stats->bodySize) > 3) continue;
    for (int32_t k = 0; k < info->count; k++) {
      DVKGalley* r = info->galleys[k];
      if (r->next || r == q) continue;
      int32_t contact = 0;
      if (!galleyCanFollow(r, q, &contact)) continue;
      linkChecked(r, q);
      // The search ends with the first match even if linkChecked took the link back, so such a
      // galley stays without a parent.
      break;
    }
  }
  return 0;
}
