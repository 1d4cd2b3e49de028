/*
 * Gathers a page's paragraphs into galleys, measures them and settles paragraph breaks between
 * linked galleys. For a paragraph, isPartOfGalley compares it with the last galley of the list;
 * galleyAppendPara then adds it there, or galleyNewFromPara starts another galley, so the order in
 * which paragraphs arrive matters. A galley points to the first line of its paragraphs and does
 * not own them; pageRemovePara is where a paragraph leaves its galley and is freed. The font
 * measures tally characters and resolve the result against the document statistics, which also
 * carry the last marked-content id from one paragraph to the next. galleyChainSetParaBreaks works
 * on the links between galleys, so these must be set before it runs.
 */
#include "analysis/dvkgalley.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkcaptions.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvkillus.h"
#include "analysis/dvklinecont.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkentity.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/runway.h"
#include "text/zpbidi.h"
#include "text/zptext.h"

#include <unicode/uchar.h>
#include "analysis/dvkstats.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

// The new list is complete before the old one is freed, so on failure the page keeps what it had.
// After success, pointers to the earlier galleys are no longer valid.
int ginfoCreate(DVKPage* page) {
  if (!page) return 0;
  auto* info = static_cast<GalleyInfo*>(dvkCalloc(sizeof(GalleyInfo), "GalleyInfo"));
  if (!info) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "ginfoCreate");
    return DVK_ERR_NO_MEMORY;
  }
  info->store = dvkBufferCreateX();
  if (!info->store) {
    free(info);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  galleyInfoFree(page->galleyInfo);
  page->galleyInfo = info;
  return 0;
}

void galleyInfoClear(GalleyInfo* info) {
  if (!info) return;
  free(info->heads);
  info->heads = nullptr;
  info->headCount = 0;
  // Must run before the store is cleared, because the galleys array lies in the store's data.
  for (int32_t i = 0; i < info->count; i++) galleyFree(info->galleys[i]);
  info->count = 0;
  // Points into the store, so it is dropped and not freed.
  info->galleys = nullptr;
  if (info->store) dvkBufferClear(info->store);
}

// Does not touch the page's pointer to the list; a caller that frees a page's list has to replace
// that pointer.
void galleyInfoFree(GalleyInfo* info) {
  if (!info) return;
  galleyInfoClear(info);
  dvkBufferFree(info->store);
  free(info);
}

DVKGalley* galleyCreate(DVKPage* page, GalleyInfo* info) {
  if (!info || !info->store) return nullptr;
  auto* galley = reinterpret_cast<DVKGalley*>(ditemCreate(DITEM_GALLEY, page));
  if (!galley) return nullptr;
  galley->index = info->count;
  if (dvkBufferPutPointer(info->store, galley) != 0) {
    // The galley is not in the list yet, so nothing else would free it.
    free(galley);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Failed to add to GalleyInfo"));
    return nullptr;
  }
  // The buffer may have moved its data.
  info->galleys = reinterpret_cast<DVKGalley**>(dvkBufferGetData(info->store));
  info->count++;
  return galley;
}

// Stores the paragraph's first line and not its item, so the lines must outlive their place in the
// galley. A full galley is refused with its box unchanged.
int galleyAddPara(DVKGalley* galley, DVKParaInfo* para) {
  if (!galley || !para) return 0;
  if (galley->paraCount >= DVK_GALLEY_MAX_PARAS) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Too many paragraphs in galley"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  // The first paragraph sets the box instead of being joined to it, since the box of a new galley
  // encloses nothing yet.
  if (galley->paraCount == 0) galley->hdr.box = para->hdr.box;
  else dvkRectUnion(&galley->hdr.box, &galley->hdr.box, &para->hdr.box);
  galley->paras[galley->paraCount++] = para->lines;
  return 0;
}

// Frees the record alone; the line chains belong to the paragraph items.
void galleyFree(DVKGalley* galley) { free(galley); }


// ---- Shared helpers -------------------------------------------------------------------------

uint32_t galleyPageFeatures(const DVKPage* page) {
  return page && page->document ? page->document->features : 0;
}

int32_t galleyPageLimit(const DVKPage* page, int32_t number) {
  const Runway* runway = page && page->document ? page->document->runway : nullptr;
  return runway ? runwayGetLimit(runway, number) : runwayDefaultLimit(number);
}

ZPRect galleyLineBox(const DVKLine* line) {
  ZPRect box{};
  if (line) dvkQuadBounds(&box, &line->quad);
  return box;
}

DVKLine* paraLastLine(DVKLine* para) {
  DVKLine* line = para;
  // The guard ends the walk if the next links form a loop; other walks in these functions are
  // limited in the same way.
  for (int32_t guard = 0; line && line->next && guard < DVK_GALLEY_WALK_LIMIT; guard++) line = line->next;
  return line;
}

DVKLine* galleyLastLine(const DVKGalley* galley) {
  if (!galley || galley->paraCount < 1 || galley->paraCount > DVK_GALLEY_PARA_ROOM) return nullptr;
  return paraLastLine(galley->paras[galley->paraCount - 1]);
}

namespace {

DVKDocStats* pageStats(const DVKPage* page) {
  return page && page->document ? statsGet(page->document) : nullptr;
}

int32_t paraSlots(const DVKGalley* galley) {
  // Keeps an index within the paras array whatever the count says, and lets a NULL galley pass as
  // one without paragraphs.
  return galley ? std::clamp<int32_t>(galley->paraCount, 0, DVK_GALLEY_PARA_ROOM) : 0;
}

// Calls visit for every line of every paragraph of the galley; stops when it returns false.
template <typename Fn>
void forEachLine(const DVKGalley* galley, Fn&& visit) {
  for (int32_t p = 0; p < paraSlots(galley); p++) {
    int32_t guard = 0;
    for (DVKLine* line = galley->paras[p]; line && guard < DVK_GALLEY_WALK_LIMIT; line = line->next, guard++)
      if (!visit(line, p)) return;
  }
}

// The galley and its children, at most DVK_GALLEY_WALK_LIMIT of them (a loop ends the walk).
template <typename Fn>
void forEachInChain(const DVKGalley* galley, Fn&& visit) {
  int32_t guard = 0;
  for (const DVKGalley* g = galley; g && guard < DVK_GALLEY_WALK_LIMIT; g = g->next, guard++) {
    if (!visit(g)) return;
    // A chain that leads back to its start ends here, so the start is not visited twice.
    if (g->next == galley) return;
  }
}

// Break marks inside the word are not counted, so a word split over two lines weighs the same as
// an unsplit one.
int32_t wordLength(const DVKWord* word) {
  if (!word || !word->text) return 0;
  int32_t n = 0;
  for (int32_t i = 0; word->text[i] && i < 4096; i++)
    if (word->text[i] != DVK_WORD_BREAK) n++;
  return n;
}

DVKWord* firstWord(const DVKLine* line) {
  return line && line->wordCount > 0 ? line->words[0] : nullptr;
}

DVKWord* lastWord(const DVKLine* line) {
  if (!line || line->wordCount < 1) return nullptr;
  return line->words[std::min<int32_t>(line->wordCount, DVK_LINE_MAX_WORDS) - 1];
}

// ---- Font tally ----

void tallyAdd(DVKFontTally* tally, const DVKLine* line) {
  for (int32_t w = 0; w < line->wordCount && w < DVK_LINE_MAX_WORDS; w++) {
    const DVKWord* word = line->words[w];
    if (!word) continue;
    const char* name = word->fontKey ? word->fontKey : "";
    int32_t chars = wordLength(word);
    // Font and size together make an entry: the same font at 9 and at 10 points is tallied apart.
    // The search starts with the newest entry.
    int32_t i = tally->count - 1;
    for (; i >= 0; i--)
      if (tally->entries[i].size == word->size && strcmp(tally->entries[i].name, name) == 0) break;
    if (i < 0) {
      // Once the table is full, words in new fonts are left out, while fonts already listed go on
      // counting.
      if (tally->count >= DVK_FONT_TALLY_MAX) continue;
      i = tally->count++;
      snprintf(tally->entries[i].name, sizeof tally->entries[i].name, "%s", name);
      tally->entries[i].size = word->size;
      tally->entries[i].chars = 0;
    }
    tally->entries[i].chars += chars;
  }
}

// The statistics name and size of the largest entry that the statistics know.
const char* tallyResolve(DVKFontTally* tally, DVKPage* page, float* size) {
  // The returned name lies in this buffer, one per thread, and the next font query overwrites it.
  // Copy it before asking for a second font, as isPartOfGalley does.
  thread_local char name[DVK_STATS_FONT_BYTES];
  name[0] = 0;
  float found = 0;
  DVKDocStats* stats = pageStats(page);
  bool setAside[DVK_FONT_TALLY_ROOM] = {};
  // Each round takes the largest entry not set aside. With 300 characters in a font unknown to the
  // statistics and 120 in a known one, the second round returns the known font. If none is known,
  // the name is empty and the size 0.
  for (int32_t round = 0; stats && round < tally->count; round++) {
    int32_t best = -1;
    for (int32_t i = 0; i < tally->count; i++)
      if (!setAside[i] && (best < 0 || tally->entries[i].chars > tally->entries[best].chars)) best = i;
    if (best < 0) break;
    int32_t entry = statsFindFont(page->document, tally->entries[best].size, tally->entries[best].name);
    if (entry >= 0 && entry < stats->fontCount && stats->fonts[entry]) {
      snprintf(name, sizeof name, "%s", stats->fonts[entry]->name);
      found = stats->fonts[entry]->size;
      break;
    }
    setAside[best] = true;
  }
  if (size) *size = found;
  return name;
}

// Turns a box by minus degrees about the origin and takes the bounds.
ZPRect rotateBox(const ZPRect& box, double degrees) {
  // At 90 degrees a point (x, y) goes to (y, -x), so a box with left 10, right 30, bottom 5 and
  // top 15 gets left 5, right 15, bottom -30 and top -10.
  double a = -degrees * M_PI / 180.0, c = cos(a), s = sin(a);
  const double xs[4] = {box.left, box.right, box.right, box.left};
  const double ys[4] = {box.bottom, box.bottom, box.top, box.top};
  ZPRect out{};
  for (int i = 0; i < 4; i++) {
    float x = float(xs[i] * c - ys[i] * s), y = float(xs[i] * s + ys[i] * c);
    if (i == 0) out = ZPRect{y, x, y, x};
    out.top = std::max(out.top, y);
    out.bottom = std::min(out.bottom, y);
    out.left = std::min(out.left, x);
    out.right = std::max(out.right, x);
  }
  return out;
}

// A box of vertical writing turned upright (W the right edge of the media box).
ZPRect uprightVertical(const ZPRect& b, uint32_t flags, float w) {
  // The page's x becomes the height, so a column further left counts as lower. With the flag the
  // height is mirrored at w and a column further right is lower: for w 600, a box from 100 to 120
  // becomes 480 to 500.
  ZPRect out{b.right, b.bottom, b.left, b.top};
  if (flags & 0x20) {
    out.top = w - b.left;
    out.bottom = w - b.right;
  }
  return out;
}

// The nearest enclosing form group, or NULL outside of forms, so two texts that are both outside
// compare as equal.
ZPVisual* formGroupOf(ZPVisual* v) {
  int32_t guard = 0;
  for (ZPVisual* g = v ? zpVisualGetParent(v) : nullptr; g && guard < 1000; g = zpVisualGetParent(g), guard++)
    if (zpVisualIsGroup(g) && zpGroupGetKind(g) == ZPGROUP_FORM) return g;
  return nullptr;
}

bool isObstacleVisual(const ZPVisual* v) {
  return zpVisualIsSelectable(v) && zpVisualGetType(v) != ZPVISUAL_TEXT && !zpVisualIsClipPath(v) &&
         !zpVisualIsGroup(v) && !zpVisualIsUnpaintedPath(v);
}

// Walking back from `from` to `to` in display-list order: a visual that would stand between two
// texts and overlaps area.
bool obstacleDrawnBetween(ZPVisual* from, ZPVisual* to, const ZPRect& area) {
  // Neither end is tested itself. If to does not come before from, the walk goes on to the start
  // of the list or to the limit.
  int32_t guard = 0;
  for (ZPVisual* v = zpVisualWalkPrev(from); v && v != to && guard < DVK_GALLEY_WALK_LIMIT;
       v = zpVisualWalkPrev(v), guard++) {
    if (!isObstacleVisual(v)) continue;
    ZPRect box = zpVisualGetBBox(v);
    if (dvkRectIntersects(&box, &area)) return true;
  }
  return false;
}

float width(const ZPRect& r) { return r.right - r.left; }

}  // namespace

// ---- Building -------------------------------------------------------------------------------

int galleyNewFromPara(DVKPage* page, GalleyInfo* info, DVKParaInfo* para) {
  if (!info || !para || !para->lines) return DVK_ERR_INVALID_ARG;
  DVKGalley* galley = galleyCreate(page, info);
  if (!galley) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  galley->paraCount = 0;
  // Cannot be refused, since the galley is still empty.
  galleyAddPara(galley, para);
  galley->hdr.zone = para->hdr.zone;
  // Inside a table cell the galley is also entered in the cell's items. isPartOfGalley later
  // compares this cell with the page's current one, so text of two cells stays apart.
  if (page && page->paraCell) {
    galley->hdr.flags |= DITEM_FLAG_IN_CELL;
    galley->cell = page->paraCell;
    cellAddItem(page->paraCell, &galley->hdr);
  }
  DVKWord* word = firstWord(para->lines);
  if (word && word->visual) {
    galley->mcid = zpTextGetMCID(word->visual);
    // Remembered so that the next paragraph with the same id joins this galley in step 8 of
    // isPartOfGalley.
    if (DVKDocStats* stats = pageStats(page)) stats->lastMcid = galley->mcid;
  }
  return 0;
}

// Adds to the last galley, the same one that isPartOfGalley compared, so no galley may be created
// between the two calls.
int galleyAppendPara(GalleyInfo* info, DVKParaInfo* para) {
  if (!info || info->count < 1 || !para) return DVK_ERR_INVALID_ARG;
  return galleyAddPara(info->galleys[info->count - 1], para);
}

void galleyClearMarks(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  for (int32_t i = 0; info && i < info->count; i++) info->galleys[i]->hdr.written = 0;
}

namespace {

// Render mode 7 paints nothing and only adds the text to the clipping path. Such texts join when
// they share a clip group and nothing overlapping the media box was drawn between them; position
// and font are not looked at.
int clipOnlyJoins(DVKPage* page, DVKWord* gw, DVKWord* pw) {
  if (!gw->visual || !pw->visual) return 0;
  if (zpTextGetRenderMode(pw->visual) != 7) return 0;
  if (zpTextGetClipGroup(gw->visual) != zpTextGetClipGroup(pw->visual)) return 0;
  return obstacleDrawnBetween(pw->visual, gw->visual, page->mediaBox) ? 0 : 1;
}

}  // namespace

// Gives 1 when the paragraph continues the last galley. The early steps each settle the matter
// alone; the later ones build a score from gap, font size and width that must exceed the
// tolerance. The order counts: marked content decides before any geometry is read, and the turned
// boxes of step 13 are needed by the steps after it.
int isPartOfGalley(GalleyInfo* info, DVKParaInfo* para) {
  // 1. Something to compare.
  if (!para || !para->lines || para->lines->wordCount < 1 || !info || info->count < 1) return 0;
  DVKGalley* g = info->galleys[info->count - 1];
  if (!g || g->paraCount < 1 || !g->paras[0]) return 0;
  DVKPage* page = para->hdr.page ? para->hdr.page : g->hdr.page;
  DVKLine* pFirst = para->lines;
  DVKLine* gFirst = g->paras[0];
  DVKLine* gLastPara = g->paras[std::min<int32_t>(g->paraCount, DVK_GALLEY_PARA_ROOM) - 1];
  DVKLine* gLast = paraLastLine(gLastPara);
  DVKWord* pw = firstWord(pFirst);
  DVKWord* gw = firstWord(gFirst);
  if (!pw || !gw || !gLast) return 0;
  uint32_t features = galleyPageFeatures(page);
  // 2.
  if (features & DVK_FEATURE_TAB_TABLE) return 0;
  // 3.
  float threshold = float(galleyPageLimit(page, RUNWAY_LIMIT_GALLEY_TOLERANCE)) / 100.0f;
  // 4.
  if (g->paraCount >= DVK_GALLEY_MAX_PARAS) {
    dvkTrace(__FILE__, __LINE__, "Max paras per galley exceeded (%d)", DVK_GALLEY_PARA_ROOM);
    return 0;
  }
  // 5. Render modes.
  if (gw->visual && zpTextGetRenderMode(gw->visual) == 7) return clipOnlyJoins(page, gw, pw);
  // The galley is painted at this point, so a clip-only paragraph cannot join it.
  if (pw->visual && zpTextGetRenderMode(pw->visual) == 7) return 0;
  // 6. Form groups.
  if (gw->visual && pw->visual && formGroupOf(gw->visual) != formGroupOf(pw->visual)) return 0;
  // 7. Table cells.
  if (g->cell != (page ? page->paraCell : nullptr)) return 0;
  // 8. Marked content decides alone.
  if (pw->visual && zpTextHasMCID(pw->visual)) {
    int32_t mcid = zpTextGetMCID(pw->visual);
    DVKDocStats* stats = pageStats(page);
    if (!stats) return 0;
    // For ids 4, 4, 5 the second paragraph joins at once, and the third records 5 and starts a new
    // galley. The geometric tests below are skipped for such text.
    if (mcid == stats->lastMcid) return 1;
    stats->lastMcid = mcid;
    return 0;
  }
  // 9. Optional-content groups.
  if (gw->visual && pw->visual && gw->visual->ocMembership != pw->visual->ocMembership) return 0;
  // 10.
  if ((features & DVK_FEATURE_LAYOUT) || (pFirst->flags & DVK_LINE_GAPPY_SPLIT) ||
      (gFirst->flags & DVK_LINE_GAPPY_SPLIT))
    return 0;
  // 11.
  if (para->hdr.zone != g->hdr.zone) return 0;
  // 12. Angles and display-list groups.
  double gAngle = gw->visual ? zpTextGetAngle(gw->visual) : 0;
  if (gw->visual && pw->visual) {
    if (fabs(gAngle - zpTextGetAngle(pw->visual)) > 0.1) return 0;
    if (clipSeparates(gw->visual, pw->visual)) return 0;
  }
  // 13. Upright frame.
  ZPRect pBox = para->hdr.box, bBox = g->hdr.box;
  // Besides the whole boxes, the paragraph's first line and the galley's last line are kept, as
  // step 15 compares these two directly.
  ZPRect pLine = galleyLineBox(pFirst), gLine = galleyLineBox(gLast);
  bool vertical = (pFirst->flags & DVK_LINE_VERTICAL) != 0;
  float lastHeight = 0, lastWidth = 0;
  dvkQuadGetSize(&gLast->quad, &lastWidth, &lastHeight);
  if (vertical) {
    float w = page ? page->mediaBox.right : 0;
    pBox = uprightVertical(pBox, pFirst->flags, w);
    bBox = uprightVertical(bBox, pFirst->flags, w);
    pLine = uprightVertical(pLine, pFirst->flags, w);
    gLine = uprightVertical(gLine, pFirst->flags, w);
    // In vertical writing the thickness of a line is its width, and the gap is measured against
    // that.
    lastHeight = lastWidth;
  } else {
    double rotate = page && page->quadSpace ? page->quadSpace->quarterTurns * 90.0 : 0;
    // The text's angle relative to the page: on a page turned by one quarter, text at 90 degrees
    // gives 0 and the boxes stay as they are. Otherwise all four are turned, so the tests below
    // can treat the lines as level.
    double turn = gAngle - rotate;
    if (fabs(turn) >= 5e-4) {
      pBox = rotateBox(pBox, turn);
      bBox = rotateBox(bBox, turn);
      pLine = rotateBox(pLine, turn);
      gLine = rotateBox(gLine, turn);
    }
  }
  // 14. Vertical position.
  if (!(pBox.bottom < bBox.bottom)) return 0;
  // Stays 1 when the two boxes overlap in height.
  float gapScore = 1;
  if (pBox.top < bBox.bottom) {
    float gap = bBox.bottom - pBox.top;
    float factor = (features & DVK_FEATURE_ARTICLE_SORTING) ? 3.0f : (features & DVK_FEATURE_LAYOUT) ? 6.0f : 7.0f;
    float reach = factor * lastHeight;
    if (gap > reach) return 0;
    gapScore = reach == 0 ? 0 : std::max(0.0f, 1 - gap / reach);
  }
  // 15. Line order and horizontal reach.
  if (!(pLine.bottom < gLine.bottom)) return 0;
  // The boxes must share some width; touching edges are not enough.
  if (pBox.left >= bBox.right || bBox.left >= pBox.right) return 0;
  float paraSize = 0;
  paraGetMainFont(pFirst, &paraSize);
  // The statistics may not know the font, in which case the line's own size serves.
  if (paraSize <= 0) paraSize = pFirst->mainSize;
  // At size 10, a paragraph that starts more than 150 points to the left of the galley does not
  // belong to it.
  if (paraSize > 0 && (bBox.left - pBox.left) / paraSize > 15) return 0;
  // 16. Something drawn between them.
  DVKWord* gEnd = lastWord(gLast);
  if (pw->visual && gEnd && gEnd->visual) {
    ZPRect area = zpVisualGetBBox(gEnd->visual);
    if (obstacleDrawnBetween(pw->visual, gEnd->visual, area)) return 0;
  }
  // 17. Font sizes (a line without characters has no size and never joins).
  float s = lineAverageFontSize(pFirst), v = lineAverageFontSize(gLastPara);
  if (std::isnan(s) || std::isnan(v)) return 0;
  // With neither feature, 12 and 43 points are too far apart, because 12 * 3.5 is 42.
  float ratio = (features & DVK_FEATURE_ARTICLE_SORTING) ? 1.9f : (features & DVK_FEATURE_LAYOUT) ? 2.5f : 3.5f;
  if (v > s * ratio || s > v * ratio) return 0;
  float diff = fabsf(v - s);
  // For sizes 10 and 17 the difference 7 becomes 2, and the font score 1 / 3.
  if (!(features & DVK_FEATURE_LAYOUT)) diff /= ratio;
  float fontScore = 1 / (diff + 1);
  // 18. Width score.
  float widthScore = 1;
  float captionScore = 0;
  if (features & DVK_FEATURE_CAPTIONS) captionPictureOf(g, &captionScore);
  if ((captionScore > 0.5f || (features & DVK_FEATURE_ARTICLE_SORTING)) && gapScore < 1) {
    // A paragraph on the same left edge that ends earlier is not marked down, since a short last
    // line looks like that. Otherwise widths of 100 and 200 give 0.5.
    if (!(fabsf(pBox.left - bBox.left) < 1.0f && pBox.right < bBox.right)) {
      float narrow = std::min(width(pBox), width(bBox)), wide = std::max(width(pBox), width(bBox));
      widthScore = wide == 0 ? narrow : narrow / wide;
    }
  }
  // 19. The decision.
  if (pFirst->flags & DVK_LINE_DROP_CAP) return 0;
  // A product, so one weak part is enough to sink the whole: 0.5 * 0.8 * 1 is 0.4, which passes a
  // tolerance of 30 but not one of 50.
  float score = fontScore * gapScore * widthScore;
  // Takes the boxes as they lie on the page and not the turned ones, because the page's rules have
  // not been turned either.
  if (galleySeparated(page, &para->hdr.box, &g->hdr.box)) return 0;
  float pCentre = (pBox.left + pBox.right) / 2, bCentre = (bBox.left + bBox.right) / 2;
  // Centred lines have differing left edges, so they are judged before the edge penalty at the end
  // can count against them.
  if (s >= v && fabsf(pCentre - bCentre) < 8.0f) return score > threshold;
  // A wider paragraph on the same left edge joins whatever its score, provided the statistics rank
  // the galley's last font above 0.
  if (!(features & DVK_FEATURE_ARTICLE_SORTING) && fabsf(pBox.left - bBox.left) < 3.0f && pBox.right > bBox.right &&
      page && page->document && statsGetFontRank(page->document, v, gLastPara->mainFont) > 0)
    return 1;
  float bWidth = width(bBox);
  // The galley is indented against the paragraph, which may pass the right edge by less than a
  // tenth of the galley's width, 20 points for 200. With the same main font and size the score
  // decides without the edge penalty.
  if (bBox.left > pBox.left && pBox.right < bBox.right + 2 * (bWidth / 20)) {
    float gSize = 0, pSize = 0;
    const char* gName = galleyGetMainFont(g, &gSize);
    // Copied because the next call reuses the buffer that gName points to.
    std::string gKept = gName ? gName : "";
    const char* pName = paraGetMainFont(pFirst, &pSize);
    if (gKept == (pName ? pName : "") && gSize == pSize) return score > threshold;
  }
  // Both edges are off by more than an inch, so the paragraph is taken for a different column.
  if (fabsf(pBox.left - bBox.left) > 72 && fabsf(pBox.right - bBox.right) > 72) return 0;
  if (bWidth > 0) {
    bool rtl = !zpBidiIsLeftToRight(pFirst->text);
    // Measured at the edge where reading starts, the right one for right-to-left text. An offset
    // of 40 in a galley 200 wide multiplies the score by 0.8.
    score *= 1 - (rtl ? fabsf(pBox.right - bBox.right) : fabsf(pBox.left - bBox.left)) / bWidth;
  }
  return score > threshold;
}

// ---- Measures -------------------------------------------------------------------------------

int32_t galleyWordCount(const DVKGalley* galley) {
  int32_t n = 0;
  for (int32_t p = 0; p < paraSlots(galley); p++) n += chainWordCount(galley->paras[p]);
  return n;
}

int32_t galleyChainWordCount(const DVKGalley* galley) {
  int32_t n = 0;
  forEachInChain(galley, [&](const DVKGalley* g) { n += galleyWordCount(g); return true; });
  return n;
}

int32_t galleyLineCount(const DVKGalley* galley) {
  int32_t n = 0;
  forEachLine(galley, [&](DVKLine*, int32_t) { n++; return true; });
  return n;
}

const char* galleyGetMainFont(const DVKGalley* galley, float* size) {
  DVKFontTally tally{};
  forEachLine(galley, [&](DVKLine* line, int32_t) { tallyAdd(&tally, line); return true; });
  return tallyResolve(&tally, galley ? galley->hdr.page : nullptr, size);
}

const char* galleyChainMainFont(const DVKGalley* galley, float* size) {
  DVKFontTally tally{};
  forEachInChain(galley, [&](const DVKGalley* g) {
    forEachLine(g, [&](DVKLine* line, int32_t) { tallyAdd(&tally, line); return true; });
    return true;
  });
  // The whole chain is resolved with the statistics of the first galley's page.
  return tallyResolve(&tally, galley ? galley->hdr.page : nullptr, size);
}

const char* pageMainFontInRect(DVKPage* page, const ZPRect* rect, float* size) {
  DVKFontTally tally{};
  int32_t guard = 0;
  for (DVKParaInfo* para = page ? page->paraInfos : nullptr; para && rect && guard < DVK_GALLEY_WALK_LIMIT;
       para = para->nextPara, guard++) {
    // A paragraph that touches rect counts with all its lines, including those outside.
    if (!dvkRectIntersects(&para->hdr.box, rect)) continue;
    int32_t lines = 0;
    for (DVKLine* line = para->lines; line && lines < DVK_GALLEY_WALK_LIMIT; line = line->next, lines++)
      tallyAdd(&tally, line);
  }
  return tallyResolve(&tally, page, size);
}

// Weighted by characters: eight at 10 points and two at 20 give 12. Without characters the result
// is NAN, which callers must test with isnan, since comparisons with it are false.
float lineAverageFontSize(const DVKLine* line) {
  if (!line) return NAN;
  int32_t start = 0;
  // The large initial would raise the average of an otherwise ordinary line.
  if ((line->flags & DVK_LINE_DROP_CAP) && (galleyPageFeatures(line->page) & DVK_FEATURE_DROP_CAPS)) start = 1;
  double sum = 0, chars = 0;
  for (int32_t w = start; w < line->wordCount && w < DVK_LINE_MAX_WORDS; w++) {
    const DVKWord* word = line->words[w];
    int32_t n = wordLength(word);
    sum += double(word ? word->size : 0) * n;
    chars += n;
  }
  return chars > 0 ? float(sum / chars) : NAN;
}

// A missing paragraph and one without text both count as blank.
int paraIsBlank(const DVKLine* para) {
  int32_t guard = 0;
  for (const DVKLine* line = para; line && guard < DVK_GALLEY_WALK_LIMIT; line = line->next, guard++)
    for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++)
      if (line->text[i] != u' ' && line->text[i] != DVK_WORD_BREAK) return 0;
  return 1;
}

int galleyAllParasBlank(const DVKGalley* galley) {
  for (int32_t p = 0; p < paraSlots(galley); p++)
    if (!paraIsBlank(galley->paras[p])) return 0;
  return 1;
}

// An absorbed first paragraph rules the galley out, then a fixed entity may decide, then one line
// anywhere in the chain that is not a heading makes it body text. Galleys made only of headings go
// on to the word count.
int galleyIsBodyText(const DVKGalley* galley) {
  if (!galley || paraSlots(galley) < 1 || !galley->paras[0]) return 0;
  // 1.
  if (galley->paras[0]->flags & DVK_LINE_ABSORBED) return 0;
  DVKPage* page = galley->hdr.page;
  Runway* runway = page && page->document ? page->document->runway : nullptr;
  // 2.
  if (galley->hdr.entityFixed) {
    // A fixed entity that is neither a heading nor body text, such as "Caption", does not decide
    // and the tests go on.
    const int32_t entity = entityTextIfNone(runway, galley->hdr.entity);
    if (entityIsHeading(runway, entity)) return 0;
    if (entityIsBodyText(runway, entity)) return 1;
  }
  // 3.
  bool plain = false;
  forEachInChain(galley, [&](const DVKGalley* g) {
    forEachLine(g, [&](DVKLine* line, int32_t) {
      if (!(line->flags & DVK_LINE_HEADING)) plain = true;
      return !plain;
    });
    return !plain;
  });
  if (plain) return 1;
  // 4.
  if (galleyAllParasBlank(galley)) return 0;
  // Text marked as heading throughout but longer than the heading limit is taken as body text
  // after all.
  if (galleyWordCount(galley) <= galleyPageLimit(page, RUNWAY_LIMIT_MAX_WORDS_IN_HEADING)) return 0;
  DVKDocStats* stats = pageStats(page);
  if (stats) {
    // This question changes the statistics: the first ranked font not yet in use is marked as used
    // and a new sort is requested. Returning false stops the walk there, so one call marks one
    // font at most.
    forEachLine(galley, [&](DVKLine* line, int32_t) {
      const char* name = line->mainFont[0] ? line->mainFont : line->currentFont;
      float size = line->mainFont[0] ? line->mainSize : line->currentSize;
      int32_t entry = statsFindFont(page->document, size, name);
      if (entry < 0 || entry >= stats->fontCount || !stats->fonts[entry]) return true;
      DVKFontStat* font = stats->fonts[entry];
      if (font->rank <= 0 || font->used) return true;
      font->used = 1;
      stats->resort = 1;
      return false;
    });
  }
  return 1;
}

int32_t galleyAlignmentClass(const DVKGalley* galley) {
  if (!galley) return 0;
  float prevLeft = galley->hdr.box.left, prevRight = galley->hdr.box.right;
  float prevWidth = prevRight - prevLeft;
  int32_t lines = 0, leftMoves = 0, rightMoves = 0;
  forEachLine(galley, [&](DVKLine* line, int32_t) {
    ZPRect box = galleyLineBox(line);
    // The first line is compared with the galley's box, the later ones with the line before. A
    // shift of more than a tenth of that width counts as a move.
    if (fabsf(box.left - prevLeft) > prevWidth / 10) leftMoves++;
    if (fabsf(box.right - prevRight) > prevWidth / 10) rightMoves++;
    prevLeft = box.left;
    prevRight = box.right;
    prevWidth = box.right - box.left;
    lines++;
    return true;
  });
  // Twelve lines with one left move and six right moves differ by 5, more than 12 / 4, and give
  // 1024 for a ragged right edge; the opposite case gives 4.
  if (abs(rightMoves - leftMoves) > lines / 4) return leftMoves < rightMoves ? 1024 : 4;
  if (lines == 2) return 1;
  // About two left moves per paragraph are expected from first-line indents, one in and one back
  // out; more than that gives 1.
  return 2 * paraSlots(galley) < leftMoves ? 1 : 2;
}

int galleySeparated(DVKPage* page, const ZPRect* boxA, const ZPRect* boxB) {
  if (!page || !boxA || !boxB) return 0;
  float ax = (boxA->left + boxA->right) / 2, ay = (boxA->top + boxA->bottom) / 2;
  float bx = (boxB->left + boxB->right) / 2, by = (boxB->top + boxB->bottom) / 2;
  float low = std::min(ay, by), high = std::max(ay, by);
  float west = std::min(ax, bx), east = std::max(ax, bx);
  int32_t guard = 0;
  for (const DVKRule* rule = page->rules; rule && guard < DVK_GALLEY_WALK_LIMIT; rule = rule->next, guard++) {
    if (rule->removed) continue;
    float dx = fabsf(rule->b.x - rule->a.x), dy = fabsf(rule->b.y - rule->a.y);
    if (dy >= dx) continue;  // not horizontal
    float y = (rule->a.y + rule->b.y) / 2;
    float left = std::min(rule->a.x, rule->b.x), right = std::max(rule->a.x, rule->b.x);
    // The rule has to lie between the two centres in height and reach across both of them, so a
    // short rule beside the text does not separate.
    if (y >= low && y <= high && left <= west && right >= east) return 1;
  }
  return lineRuleBetween(page, boxA, boxB) ? 1 : 0;
}

int32_t galleyGapInFontSizes(const DVKGalley* a, const DVKGalley* b) {
  if (!a || !b) return 0;
  double gap = dvkRectGap(&a->hdr.box, &b->hdr.box);
  float size = 0;
  if (paraSlots(b) > 0) paraGetMainFont(b->paras[0], &size);
  // A gap of 24 points before 12-point text gives 2. Without a known size the result stays in
  // points.
  if (size != 0) gap /= size;
  // Capped before rounding, so that the value fits the 32-bit result.
  return int32_t(std::lround(std::min(gap, 1e9)));
}

DVKItemHeader** galleyObstacleList(DVKPage* page, const ZPRect* rect, int32_t* n) {
  if (n) *n = 0;
  if (!page || !rect) return nullptr;
  std::vector<DVKItemHeader*> items;
  GalleyInfo* info = page->galleyInfo;
  for (int32_t i = 0; info && i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    // Items inside cells are left out; the table that holds them is listed below.
    if (!g->cell && !(g->hdr.flags & DITEM_FLAG_IN_CELL) && dvkRectIntersects(&g->hdr.box, rect)) items.push_back(&g->hdr);
  }
  int32_t guard = 0;
  for (DVKImage* image = page->images; image && guard < DVK_GALLEY_WALK_LIMIT; image = image->nextImage, guard++)
    if (!(image->hdr.flags & DITEM_FLAG_IN_CELL) && dvkRectIntersects(&image->hdr.box, rect)) items.push_back(&image->hdr);
  guard = 0;
  for (DVKTable* table = page->tables; table && guard < DVK_GALLEY_WALK_LIMIT; table = table->next, guard++)
    if (dvkRectIntersects(&table->hdr.box, rect)) items.push_back(&table->hdr);
  // One slot more than needed, so an empty list is still an allocation and NULL keeps its meaning
  // of failure. The caller frees the list, but not the items in it.
  auto* list = static_cast<DVKItemHeader**>(dvkMalloc(sizeof(DVKItemHeader*) * (items.size() + 1), "Display List"));
  if (!list) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Failed to allocate obstacle list"));
    return nullptr;
  }
  std::copy(items.begin(), items.end(), list);
  if (n) *n = int32_t(items.size());
  return list;
}

int galleyObstacleBetween(DVKPage* page, const DVKGalley* upper, const DVKGalley* lower) {
  if (!page || !upper || !lower || upper->hdr.page != lower->hdr.page) return 0;
  if (paraSlots(upper) < 1 || paraSlots(lower) < 1) return 0;
  ZPRect above = linesGetBox(upper->paras[paraSlots(upper) - 1]);
  ZPRect below = linesGetBox(lower->paras[0]);
  float m = std::min(above.left, below.left), big = std::max(above.right, below.right);
  // The strip between the two paragraphs, widened by a twentieth of the coordinates: from 100 to
  // 400 it becomes 95 to 420.
  ZPRect probe{above.bottom, m - m / 20, below.top, big + big / 20};
  int32_t n = 0;
  DVKItemHeader** list = galleyObstacleList(page, &probe, &n);
  // Not 0, so a caller that tests for 0 treats a failed search like an obstacle.
  if (!list) return DVK_ERR_NO_MEMORY;
  int found = 0;
  for (int32_t i = 0; i < n && !found; i++) {
    DVKItemHeader* item = list[i];
    if (item == &upper->hdr || item == &lower->hdr) continue;
    if (dvkRectVertWithin(&probe, &item->box) && dvkRectIntersects(&probe, &item->box)) found = 1;
  }
  free(list);
  return found;
}

// Frees the paragraph, so the pointer is dead after a successful removal. A paragraph that no
// galley holds is left alone, also with result 0.
int pageRemovePara(DVKPage* page, DVKLine* para) {
  if (!page || !para) return 0;
  GalleyInfo* info = page->galleyInfo;
  bool held = false;
  for (int32_t i = 0; info && i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    int32_t count = paraSlots(g);
    for (int32_t p = 0; p < count; p++) {
      if (g->paras[p] != para) continue;
      // Closes the gap so that the slots in use stay together; the galley's box is not recomputed.
      std::memmove(&g->paras[p], &g->paras[p + 1], sizeof(DVKLine*) * size_t(count - p - 1));
      g->paras[--count] = nullptr;
      g->paraCount = count;
      held = true;
      break;
    }
  }
  if (!held) return 0;
  // The paragraph item owns the line chain; free both.
  DVKParaInfo* item = para->paragraph;
  int32_t guard = 0;
  // link is the address of the pointer that leads to the item, so the first item and later ones
  // are unlinked in the same way.
  for (DVKParaInfo** link = &page->paraInfos; item && *link && guard < DVK_GALLEY_WALK_LIMIT;
       link = &(*link)->nextPara, guard++) {
    if (*link != item) continue;
    *link = item->nextPara;
    page->paraInfoCount--;
    ditemFree(&item->hdr);
    return 0;
  }
  // Lines without a paragraph item have no other owner, so the chain is freed directly.
  if (!item) lineChainFree(para);
  return 0;
}

int galleyDropAbsorbedParas(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  for (int32_t i = 0; info && i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    // A sole paragraph stays even when it is absorbed; galleyIsBodyText then reports 0 for the
    // galley.
    if (g->paraCount <= 1) continue;
    // Goes backwards, because a removal moves the later paragraphs down one slot.
    for (int32_t p = paraSlots(g) - 1; p >= 0; p--) {
      DVKLine* para = g->paras[p];
      if (para && (para->flags & DVK_LINE_ABSORBED)) {
        int rc = pageRemovePara(page, para);
        if (rc) return rc;
      }
    }
  }
  return 0;
}

// ---- Paragraphs across chain links ----------------------------------------------------------

namespace {

bool endsSentence(const DVKLine* line) {
  int32_t n = 0;
  while (n < DVK_LINE_TEXT_UNITS && line->text[n]) n++;
  // Closing quotes and brackets may follow the stop.
  for (int32_t i = n - 1; i >= 0; i--) {
    ichar c = line->text[i];
    if (c == DVK_WORD_BREAK || c == DVK_BLANK_MARK || c == u' ' || c == u'"' || c == u'\'' || c == u')' ||
        c == 0x201D || c == 0x2019 || c == 0xBB)
      continue;
    return c == u'.' || c == u'!' || c == u'?';
  }
  // A line of nothing but blanks, quotes and brackets ends no sentence.
  return false;
}

// Digits and other signs that are not lower-case letters also count as a possible start.
bool startsLikeSentence(const DVKLine* line) { return !u_islower(lineTextEnd(line, false)); }

// A copy of the child's first word placed by (dx, dy) and offered to the paragraph test as if it
// followed the parent's last line; the line builder's cursor is given back afterwards.
int wordStartsParagraph(DVKPage* page, DVKLine* parentLast, const DVKWord* word, float dx, float dy, uint32_t* reason) {
  // Only the copy is moved; the word in the child galley keeps its place.
  DVKWord moved = *word;
  dvkQuadOffset(&moved.quad, dx, dy);
  moved.box.left += dx;
  moved.box.right += dx;
  moved.box.top += dy;
  moved.box.bottom += dy;
  // isNewParagraph judges against the page's current line, so the cursor is set to the parent's
  // end for the call and must be restored even when the answer is no.
  void* savedParagraph = page->currentParagraph;
  DVKLine* savedCurrent = page->currentLine;
  DVKLine* savedLast = page->lastLine;
  page->currentParagraph = parentLast->paragraph;
  page->currentLine = parentLast;
  page->lastLine = parentLast;
  *reason = 0;
  int starts = isNewParagraph(page, &moved, reason, 0);
  page->currentParagraph = savedParagraph;
  page->currentLine = savedCurrent;
  page->lastLine = savedLast;
  return starts;
}

}  // namespace

// For each linked pair, decides whether the child's first line opens a paragraph or continues the
// parent's last one. Does nothing unless the document lets galleys span.
int galleyChainSetParaBreaks(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  if (!info || !(galleyPageFeatures(page) & DVK_FEATURE_SPAN_GALLEYS)) return 0;
  uint32_t features = 0, xfeatures = 0;
  dvkDocGetFeatures(page->document, &features, &xfeatures);
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* p = info->galleys[i];
    DVKGalley* q = p->next;
    if (!q || paraSlots(p) < 1 || paraSlots(q) < 1) continue;
    DVKLine* qFirst = q->paras[0];
    DVKLine* pLast = galleyLastLine(p);
    DVKWord* word = firstWord(qFirst);
    // List items keep the flags they have.
    if (!qFirst || !pLast || (qFirst->flags & DVK_LINE_LIST_ITEM)) continue;
    ZPRect pLastBox = galleyLineBox(pLast);
    uint32_t reason = 0;
    if (p->hdr.page == q->hdr.page) {
      int32_t r = galleyRelPos(p, q);
      bool below = (r & DVK_RELPOS_BELOW) ||
                   (dvkRectIntersects(&p->hdr.box, &q->hdr.box) && galleyLineContact(p, q) == 3);
      // The child simply follows below with nothing between, so its break flags are left as they
      // are and the step is marked on the parent's first line.
      if (below && pLastBox.bottom > q->hdr.box.top && galleyObstacleBetween(page, p, q) == 0) {
        p->paras[0]->flags |= DVK_LINE_STEP;
        continue;
      }
      if (!word) continue;
      // Puts the child's top one point under the parent: with a bottom at 100 and a top at 700, dy
      // is -601. Measuring dx from the galley's box keeps a first-line indent, which the paragraph
      // test can then see.
      float dx = pLastBox.left - q->hdr.box.left, dy = p->hdr.box.bottom - q->hdr.box.top - 1;
      bool starts = wordStartsParagraph(page, pLast, word, dx, dy, &reason) != 0;
      bool list = (xfeatures & DVK_XFEATURE_LIST_BREAKS) && listLabelKind(page->document, qFirst->text) != 0;
      if (starts || list) {
        // Replaces all flags of the line by the reason and the new-paragraph mark.
        qFirst->flags = reason | DVK_LINE_NEW_PARA;
      } else if ((!endsSentence(pLast) || !startsLikeSentence(qFirst)) &&
                 strcmp(pLast->currentFont, qFirst->mainFont) == 0) {
        // Reached when the sentence seems to run on in the same font; in other cases the mark
        // stays as it was.
        qFirst->flags &= ~uint32_t(DVK_LINE_NEW_PARA);
      }
    } else {
      if (!word) continue;
      ZPRect qFirstBox = galleyLineBox(qFirst);
      // Measured from the line and not from the galley, so across pages the word lands exactly
      // under the parent's last line and an indent has no effect.
      float dx = pLastBox.left - qFirstBox.left, dy = p->hdr.box.bottom - q->hdr.box.top - 1;
      if (wordStartsParagraph(p->hdr.page, pLast, word, dx, dy, &reason))
        qFirst->flags = reason | DVK_LINE_NEW_PARA;
      else if (!(endsSentence(pLast) && startsLikeSentence(qFirst)))
        qFirst->flags &= ~uint32_t(DVK_LINE_NEW_PARA);
    }
  }
  return 0;
}
