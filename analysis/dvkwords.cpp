#include "analysis/dvkwords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/dvklinecont.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparabreaks.h"
#include "annots/dvkannot.h"
#include "annots/zphypersrc.h"
#include "content/zpcolour.h"
#include "content/zplayer.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "document/zptag.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "content/zptextvisual.h"
#include "fonts/dvkcharmap.h"
#include "fonts/zpfont.h"
#include "fonts/zptextunicode.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "runtime/utils.h"
#include "text/zpbidi.h"
#include "text/zptext.h"

// The overlap placement keeps up to 100 words in the page's fragment area.
static_assert(sizeof(DVKWord) * 100 <= DVK_PAGE_FRAGMENT_BYTES, "fragments hold 100 words");

DVKWord* wordsAppend(DVKPage* page) {
  if (!page) return nullptr;
  // One spare element always follows the last word.
  if (page->wordCount + 2 > page->wordRoom) {
    int64_t room = page->wordRoom ? page->wordRoom * 2 : 256;
    if (room > (int64_t(1) << 31) / static_cast<int64_t>(sizeof(DVKWord))) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word list"));
      return nullptr;
    }
    auto* grown = static_cast<DVKWord*>(
        dvkRealloc(page->words, static_cast<size_t>(room) * sizeof(DVKWord), "Word list"));
    if (!grown) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word list"));
      return nullptr;
    }
    memset(grown + page->wordRoom, 0, static_cast<size_t>(room - page->wordRoom) * sizeof(DVKWord));
    page->words = grown;
    page->wordRoom = room;
  }
  DVKWord* word = &page->words[page->wordCount++];
  *word = DVKWord{};
  word->entity = 255;
  return word;
}

ichar* wordsPoolText(DVKPage* page, const ichar* text, int32_t length) {
  if (!page || length < 0 || (length > 0 && !text)) return nullptr;
  if (!page->textPool) {
    page->textPool = dvkChainCreate(DVK_WORD_POOL_BLOCK);
    if (!page->textPool) return nullptr;
  }
  auto* copy = static_cast<ichar*>(
      dvkChainAlloc(page->textPool, (static_cast<size_t>(length) + 1) * sizeof(ichar)));
  if (!copy) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word text"));
    return nullptr;
  }
  if (length) memcpy(copy, text, static_cast<size_t>(length) * sizeof(ichar));
  copy[length] = 0;
  return copy;
}

void wordsFree(DVKPage* page) {
  if (!page) return;
  free(page->words);
  page->words = nullptr;
  page->wordCount = 0;
  page->wordRoom = 0;
  dvkChainFree(page->textPool);
  page->textPool = nullptr;
  // Rules live in the text pool.
  page->rules = nullptr;
}


namespace {

constexpr float kTolerance = 5e-4f;
// Pieces and codes a word reads at most.
constexpr int32_t kMaxPieces = 300;
// Visuals a display-list walk visits at most: bounds a corrupt (cyclic) list.
constexpr int64_t kWalkLimit = 100000000;
// Word pairs the overprint pass compares at most.
constexpr int64_t kOverprintBudget = 50000000;

Runway* runwayOf(const DVKPage* page) { return page && page->document ? page->document->runway : nullptr; }
uint32_t featuresOf(const DVKPage* page) { return page && page->document ? page->document->features : 0; }

// A run context limit in tenths, as a value; fallback when the run context has none or gives 0.
float limitTenths(const DVKPage* page, int32_t number, float fallback) {
  Runway* runway = runwayOf(page);
  int32_t value = runway ? runwayGetLimit(runway, number) : 0;
  return value > 0 ? static_cast<float>(value) / 10 : fallback;
}

// The Unicode value of a code of a run (what zpTextSplitAtBlanks tests against 32).
int32_t unicodeOfCode(const ZPText* t, uint16_t code) {
  if (code == ZPTEXT_BLANK) return 32;
  if (!t->font || (t->flags & ZPTEXT_UNICODE) || zpFontIsSpecial(t->font)) return code;
  return zpFontCodeToUnicode(t->font, code);
}

bool isWhite(int32_t unicode) { return unicode <= 32 || unicode == 0xA0; }

// The first and last laid-out entries of a run's characters in [from, to); NULL when none.
const ZPChar* firstSet(const ZPCharArray* chars, uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; i++)
    if (!zpCharIsUnset(&chars->chars[i])) return &chars->chars[i];
  return nullptr;
}
const ZPChar* lastSet(const ZPCharArray* chars, uint64_t from, uint64_t to) {
  for (uint64_t i = to; i > from; i--)
    if (!zpCharIsUnset(&chars->chars[i - 1])) return &chars->chars[i - 1];
  return nullptr;
}

// The analysis's own view of codes [from, to) of a run: a copy of the visual in the page's text
// pool, linked nowhere, whose quad's left and right sides move to where its first glyph starts
// and its last glyph ends. The document's visual stays as it is, so a later save writes nothing
// the user did not change. NULL with error 4.
ZPVisual* segmentOf(DVKPage* page, ZPText* run, uint64_t from, uint64_t to) {
  if (!page->textPool) page->textPool = dvkChainCreate(DVK_WORD_POOL_BLOCK);
  ZPCharArray* chars =
      page->textPool ? zpCharArrayCreateFrom(page->textPool, run->chars->chars + from, to - from) : nullptr;
  auto* copy = chars ? static_cast<ZPText*>(dvkChainAlloc(page->textPool, sizeof(ZPText))) : nullptr;
  if (!copy) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word list"));
    return nullptr;
  }
  memcpy(copy, run, sizeof *copy);
  copy->header.next = copy->header.prev = copy->header.parent = nullptr;
  copy->header.parentStamp = 0;
  copy->chars = chars;
  copy->line = nullptr;
  copy->cluster = nullptr;
  copy->nextPiece = nullptr;
  copy->pieceStart = 0;
  copy->lineBreakCount = 0;
  uint64_t n = run->chars->count;
  const ZPChar* runFirst = firstSet(run->chars, 0, n);
  const ZPChar* runLast = lastSet(run->chars, 0, n);
  const ZPChar* segFirst = firstSet(run->chars, from, to);
  const ZPChar* segLast = lastSet(run->chars, from, to);
  if (runFirst && segFirst) {
    ZPPoint a = zpCharGetStart(runFirst), b = zpCharGetStart(segFirst);
    for (int k = 0; k <= 1; k++) {
      copy->header.quad.pt[k].x += b.x - a.x;
      copy->header.quad.pt[k].y += b.y - a.y;
    }
    copy->matrix.e += b.x - a.x;
    copy->matrix.f += b.y - a.y;
  }
  if (runLast && segLast) {
    ZPPoint a = zpCharGetEnd(runLast), b = zpCharGetEnd(segLast);
    for (int k = 2; k <= 3; k++) {
      copy->header.quad.pt[k].x -= a.x - b.x;
      copy->header.quad.pt[k].y -= a.y - b.y;
    }
  }
  dvkQuadBounds(&copy->header.bbox, &copy->header.quad);
  copy->firstPieceQuad = copy->header.quad;
  return &copy->header;
}

// The cut points of a run: before every inner character of value 32 or less (Split Words), and
// after the leading white space (Layout). Sorted, each in 1 .. count - 1.
std::vector<uint64_t> cutsOf(const ZPText* run, bool splitWords, bool layout) {
  std::vector<uint64_t> cuts;
  uint64_t n = run->chars ? run->chars->count : 0;
  if (n < 2) return cuts;
  if (layout && isWhite(unicodeOfCode(run, run->chars->chars[0].code))) {
    uint64_t i = 1;
    while (i < n && isWhite(unicodeOfCode(run, run->chars->chars[i].code))) i++;
    if (i < n) cuts.push_back(i);
  }
  if (splitWords && n >= 3) {
    for (uint64_t i = 1; i + 1 < n; i++)
      if (unicodeOfCode(run, run->chars->chars[i].code) <= 32) cuts.push_back(i);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

// Whether a glyph of the run draws nothing. A glyph whose outline was not read yet counts as blank
// when its code stands for a space.
bool glyphIsBlank(const ZPText* t, uint16_t code) {
  int state = zpFontGetBlankGlyphState(t->font, code);
  if (state == ZPFONT_GLYPH_BLANK) return true;
  return state == ZPFONT_GLYPH_UNKNOWN && unicodeOfCode(t, code) == 32;
}

bool glyphsBlank(const ZPText* t) {
  if (!t->chars) return false;
  for (uint64_t i = 0; i < t->chars->count; i++)
    if (!zpCharIsUnset(&t->chars->chars[i]) && !glyphIsBlank(t, t->chars->chars[i].code)) return false;
  return true;
}

bool hasText(const ZPVisual* v) {
  const ZPText* t = zpVisualAsText(v);
  return t && t->chars && t->chars->count > 0;
}

// Closes up the words for which keep says false, in order; the count of those kept.
template <typename Keep>
void keepWords(DVKPage* page, Keep keep) {
  int64_t kept = 0;
  for (int64_t i = 0; i < page->wordCount; i++) {
    if (!keep(page->words[i])) continue;
    if (kept != i) page->words[kept] = page->words[i];
    kept++;
  }
  if (kept < page->wordCount) memset(&page->words[kept], 0, static_cast<size_t>(page->wordCount - kept) * sizeof(DVKWord));
  page->wordCount = kept;
}

float rectArea(const ZPRect& r) { return (r.right - r.left) * (r.top - r.bottom); }

bool isRtl(ichar c) { return icharIsRTL(c) != 0; }
bool isDiacritic(ichar c) { return icharIsDiacritic(c) != 0; }

bool isRtlDiacritic(ichar c) {
  return isDiacritic(c) && ( (c >= 0x0591 && c <= 0x05C7) || (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) ||
         c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED));
}

bool isLetter(ichar c) { return icharIsAlpha(c) != 0; }

// The gap from a to b along the page, and whether their boxes overlap vertically by 50 per cent
// with equal sizes: what both word-pair tests ask first.
bool pairIsClose(const DVKWord* a, const DVKWord* b, bool testGap) {
  if (testGap) {
    float gap = b->box.left - a->box.right;
    if (gap < -a->size || gap > 0) return false;
  }
  float percent = 0;
  if (!dvkRectVertOverlapPercent(&a->box, &b->box, &percent) || percent < 50) return false;
  return std::fabs(a->size - b->size) <= kTolerance;
}

// Indexes of the characters before which a wide gap lies, measured along the baseline
// direction (dirX, dirY).
std::vector<uint64_t> wordFindGaps(Runway* runway, const ZPCharArray* chars, float size, float dirX, float dirY);

int compareWords(const void* a, const void* b) {
  return wordXYCompare(static_cast<const DVKWord*>(a), static_cast<const DVKWord*>(b));
}

}  // namespace

// ---- Building -------------------------------------------------------------------------------

int wordlistBuild(DVKPage* page, int statsOnly) {
  if (!page) return 0;
  if (!page->textPool) {
    page->textPool = dvkChainCreate(DVK_WORD_POOL_BLOCK);
    if (!page->textPool) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (page->wordCount == 0) {
    dvkErrorClear();
    int64_t count = wordListCreate(page);
    if (count < 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (int rc = wordsMapAndClip(page)) return rc;
  for (int64_t i = 0; i < page->wordCount; i++) {
    if (int rc = wordFill(page, &page->words[i], statsOnly)) return rc;
  }
  if (int rc = wordsDropSmall(page)) return rc;
  if (statsOnly) return 0;
  if (int rc = wordsDropEmpty(page)) return rc;
  uint32_t features = featuresOf(page);
  if ((features & DVK_FEATURE_FULL_PAGE_RENDER_ZONE) && !(features & DVK_FEATURE_RENDER_TEXT)) {
    if (int rc = wordsKeepLevel(page)) return rc;
  }
  if (features & DVK_FEATURE_REMOVE_OVERPRINT) {
    if (int rc = wordDropOverprint(page)) return rc;
  }
  if (int rc = wordsSplitAtLinks(page)) return rc;
  if ((features & DVK_FEATURE_XY_SORTING) && page->wordCount > 1)
    shell_sort(page->words, static_cast<size_t>(page->wordCount), sizeof(DVKWord), compareWords);
  if (features & 0x800000) {
    if (int rc = wordsSetEntities(page)) return rc;
  }
  return 0;
}

int64_t wordListCreate(DVKPage* page) {
  if (!page || !page->corePage) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr("Word list"));
    return -1;
  }
  ZPPage* core = page->corePage;
  if (int rc = zpPageLoadContents(core)) {
    (void)rc;
    return -1;
  }
  // Bold detection looks at the page without changing it: the prints under a kept copy are left
  // out here and the kept copy's words are marked bold.
  if (paraDetectBold(core) < 0) dvkErrorClear();

  uint32_t features = featuresOf(page);
  bool splitWords = (features & DVK_FEATURE_SPLIT_WORDS) != 0;
  bool layout = (features & DVK_FEATURE_LAYOUT) != 0;

  // The page's visible text visuals, in display-list order.
  int status = 0;
  ZPVisual* first = zpPageGetVisList(core, &status);
  if (status) return -1;
  zpPageCacheParents(core);
  std::vector<ZPVisual*> visuals;
  std::unordered_set<const ZPVisual*> bold;  // the kept prints of bold text, and their pieces
  int64_t guard = 0;
  for (ZPVisual* v = first; v && guard++ < kWalkLimit;) {
    bool skip = zpVisualIsRemoved(v) || zpVisualIsHidden(core, v) ||
                (v->ocMembership && !zpLayerIsVisible(core, v->ocMembership));
    if (skip) {
      // A hidden group hides all it holds.
      ZPVisual* next = zpVisualGetNext(v);
      v = next ? next : zpVisualNextUp(v);
      continue;
    }
    if (v->type == ZPVISUAL_TEXT && hasText(v) && !boldIsDroppedCopy(core, v)) {
      visuals.push_back(v);
      if (boldIsSimulated(core, v)) bold.insert(v);
    }
    v = zpVisualWalkNext(v);
  }

  // Splits give the analysis pieces of its own; the page keeps its runs.
  std::unordered_map<const ZPVisual*, ZPVisual*> runOf;  // an analysis piece's page run
  if (splitWords || layout) {
    std::vector<ZPVisual*> pieces;
    for (ZPVisual* v : visuals) {
      ZPText* run = zpVisualAsText(v);
      std::vector<uint64_t> cuts = cutsOf(run, splitWords, layout);
      if (cuts.empty()) {
        pieces.push_back(v);
        continue;
      }
      uint64_t from = 0;
      cuts.push_back(run->chars->count);
      for (uint64_t to : cuts) {
        ZPVisual* piece = segmentOf(page, run, from, to);
        if (!piece) return -1;
        pieces.push_back(piece);
        runOf[piece] = v;
        if (bold.count(v)) bold.insert(piece);
        from = to;
      }
    }
    visuals.swap(pieces);
  }
  // Runs an edit laid out right to left stand in reading order: the words are built from display
  // order, as the content stream keeps such text.
  if (zpTextReorderRtl(visuals.data(), static_cast<int32_t>(visuals.size()))) return -1;
  if (zpGetBidi() && !visuals.empty()) {
    if (int rc = iplineGroupRuns(visuals.data(), static_cast<int32_t>(visuals.size()))) {
      (void)rc;
      return -1;
    }
  }

  free(page->words);
  page->words = nullptr;
  page->wordCount = page->wordRoom = 0;
  int64_t room = static_cast<int64_t>(visuals.size()) + 1;
  page->words = static_cast<DVKWord*>(dvkCalloc(static_cast<size_t>(room) * sizeof(DVKWord), "Word list"));
  if (!page->words) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word list"));
    return -1;
  }
  page->wordRoom = room;
  for (ZPVisual* v : visuals) {
    DVKWord& word = page->words[page->wordCount++];
    word.visual = v;
    auto source = runOf.find(v);
    word.pageRun = source == runOf.end() ? v : source->second;
    word.fakeBold = bold.count(v) ? 1 : 0;
    word.entity = 255;
  }
  return page->wordCount;
}

namespace {
thread_local int tWholeText = 0;
}  // namespace

void wordsSetWholeText(int on) { tWholeText = on ? 1 : 0; }
int wordsWholeText() { return tWholeText; }

int wordsMapAndClip(DVKPage* page) {
  if (!page) return 0;
  const ZPRect& crop = page->cropBox;
  keepWords(page, [&](DVKWord& word) {
    word.zoneId = 0;
    word.quad = word.visual ? word.visual->quad : ZPQuad{};
    dvkQuadSpaceMapQuad(page->quadSpace, &word.quad);
    dvkQuadBounds(&word.box, &word.quad);
    float area = rectArea(word.box);
    if (std::fabs(area) < kTolerance || tWholeText) return true;
    ZPRect inside;
    if (!dvkRectIntersect(&inside, &word.box, &crop)) return false;
    return rectArea(inside) > 0.35f * area;
  });
  return 0;
}

int wordFill(DVKPage* page, DVKWord* word, int statsOnly) {
  if (!page || !word || !word->visual) return 0;
  ZPVisual* visual = word->visual;
  ZPText* t = zpVisualAsText(visual);
  if (!t) return 0;
  ZPColour fill{}, stroke{};
  zpTextGetColours(visual, &fill, &stroke, 1);
  bool strokeOnly = zpTextIsStroked(visual) && !zpTextIsFilled(visual);
  word->colour = static_cast<int32_t>(zpColourGetRGBValue(page->corePage, strokeOnly ? &stroke : &fill) & 0xFFFFFF);
  statsAddColour(page->document, word->colour);
  uint32_t starts[kMaxPieces];
  int32_t pieces = zpTextGetPieceStarts(visual, starts, kMaxPieces);
  word->lastIndex = static_cast<int16_t>(std::max(pieces, 1) - 1);
  word->font = t->font;
  word->size = zpTextGetFontSize(visual);
  if (!statsOnly) {
    char name[DVK_STATS_FONT_BYTES], scratch[DVK_STATS_FONT_BYTES];
    fontNameWithoutSubset(t->font, name, scratch);
    DVKDoc* doc = page->document;
    int32_t at = statsFindFont(doc, word->size, name);
    word->fontKey = at >= 0 ? doc->stats->fonts[at]->name : nullptr;
    if (!word->fontKey) {
      // A font the statistics have not met (the page was not gathered): its name from the pool.
      size_t length = strlen(name);
      if (!page->textPool) page->textPool = dvkChainCreate(DVK_WORD_POOL_BLOCK);
      char* copy = page->textPool ? static_cast<char*>(dvkChainAlloc(page->textPool, length + 1)) : nullptr;
      if (copy) {
        memcpy(copy, name, length + 1);
        word->fontKey = copy;
      }
    }
    word->text = wordMakeText(page, word);
    // A text that cannot be made leaves none; wordsDropEmpty drops the word.
    if (!word->text) dvkErrorClear();
  }
  word->entity = 255;
  return 0;
}

ichar* wordMakeText(DVKPage* page, DVKWord* word) {
  if (!page || !word || !word->visual) return nullptr;
  ZPText* t = zpVisualAsText(word->visual);
  if (!t) return nullptr;
  ZPCharArray* unicode = zpTextGetUnicode(word->visual);
  if (!unicode) return nullptr;
  std::vector<uint16_t> spaces;
  for (uint64_t i = 0; i < unicode->count; i++) spaces.push_back(unicode->chars[i].unicode == 32);
  if (t->font) zpFontMarkBlankCodes(t->font, unicode);
  // Spaces stay spaces: the marker is for blank glyphs that are not spaces.
  for (uint64_t i = 0; i < unicode->count; i++)
    if (spaces[i]) unicode->chars[i].unicode = 32;
  std::vector<ichar> text;
  text.reserve(unicode->count + 8);
  float size = word->size;
  if (size > 0) {
    std::vector<uint64_t> gaps = wordFindGaps(runwayOf(page), unicode, size, t->matrix.a, t->matrix.b);
    size_t g = 0;
    for (uint64_t i = 0; i < unicode->count; i++) {
      if (g < gaps.size() && gaps[g] == i) {
        text.push_back(DVK_BLANK_MARK);
        g++;
      }
      text.push_back(unicode->chars[i].unicode);
    }
  } else {
    for (uint64_t i = 0; i < unicode->count; i++) text.push_back(unicode->chars[i].unicode);
  }
  free(unicode);
  if ((featuresOf(page) & DVK_FEATURE_COLLAPSE_SPACES) && wordIsTrueSpace(runwayOf(page), word)) {
    size_t kept = std::min<size_t>(text.size(), 1);
    for (size_t i = 1; i < text.size(); i++) {
      if (text[i] == u' ' && kept >= 2 && text[kept - 1] == u' ' && text[kept - 2] == u' ') continue;
      text[kept++] = text[i];
    }
    text.resize(kept);
  }
  return wordsPoolText(page, text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX - 1)));
}

namespace {
std::vector<uint64_t> wordFindGaps(Runway* runway, const ZPCharArray* chars, float size, float dirX, float dirY) {
  std::vector<uint64_t> gaps;
  if (!chars || size <= 0) return gaps;
  int32_t limit = runway ? runwayGetLimit(runway, RUNWAY_LIMIT_FONT_SIZE_GAP_RATIO) : 0;
  float r = static_cast<float>(limit) / 10;
  if (r <= 0) r = 7.5f;
  float minGap = size / r;
  // Gaps are measured along the baseline.
  float length = std::hypot(dirX, dirY);
  float ux = length > 0 ? dirX / length : 1, uy = length > 0 ? dirY / length : 0;
  for (uint64_t i = 1; i < chars->count; i++) {
    const ZPChar& a = chars->chars[i - 1];
    const ZPChar& b = chars->chars[i];
    if (a.unicode <= 32 || b.unicode <= 32) continue;
    if (zpCharIsUnset(&a) || zpCharIsUnset(&b)) continue;
    ZPPoint end = zpCharGetEnd(&a), start = zpCharGetStart(&b);
    float gap = (start.x - end.x) * ux + (start.y - end.y) * uy;
    if (gap > minGap) gaps.push_back(i);
  }
  return gaps;
}
}  // namespace

int wordInsertGaps(Runway* runway, ZPVisual* snippet, float size) {
  // The gaps of a run's characters; the text itself is made by wordMakeText.
  ZPCharArray* unicode = snippet ? zpTextGetUnicode(snippet) : nullptr;
  if (!unicode) return snippet ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
  const ZPText* t = zpVisualAsText(snippet);
  int found = static_cast<int>(wordFindGaps(runway, unicode, size, t->matrix.a, t->matrix.b).size());
  free(unicode);
  return found;
}

// ---- Filters and passes ---------------------------------------------------------------------

int wordsDropSmall(DVKPage* page) {
  if (!page) return 0;
  float min = limitTenths(page, RUNWAY_LIMIT_MIN_FONT_SIZE, 4.0f);
  keepWords(page, [&](DVKWord& word) {
    if (word.size >= min) return true;
    if (wordIsSingleBlank(&word)) return false;
    return zpFontGetFileType(word.font) != ZPFONT_FILE_TYPE3;
  });
  return 0;
}

int wordsDropEmpty(DVKPage* page) {
  if (!page || tWholeText) return 0;
  keepWords(page, [](DVKWord& word) { return word.fontKey && word.text && word.text[0]; });
  return 0;
}

int wordsKeepLevel(DVKPage* page) {
  if (!page) return 0;
  keepWords(page, [](DVKWord& word) { return std::fabs(word.quad.pt[0].y - word.quad.pt[3].y) < kTolerance; });
  return 0;
}

int wordDropOverprint(DVKPage* page) {
  if (!page) return 0;
  for (int64_t i = 0; i < page->wordCount; i++) page->words[i].overprinted = 0;
  // Only words of equal text and font can overprint one another: compare within those groups.
  std::unordered_map<std::u16string, std::vector<int64_t>> groups;
  for (int64_t i = 0; i < page->wordCount; i++) {
    const DVKWord& w = page->words[i];
    if (!w.text) continue;
    std::u16string key(w.text);
    key.push_back(0);
    if (w.fontKey) key.append(w.fontKey, w.fontKey + strlen(w.fontKey));
    groups[key].push_back(i);
  }
  // A page of thousands of equal words at scattered places would make this quadratic: the work is
  // bounded, and what lies beyond the bound stays.
  int64_t budget = kOverprintBudget;
  for (auto& [key, members] : groups) {
    for (size_t x = 0; x < members.size() && budget > 0; x++) {
      const DVKWord& a = page->words[members[x]];
      for (size_t y = x + 1; y < members.size() && budget-- > 0; y++) {
        DVKWord& b = page->words[members[y]];
        if (b.overprinted) continue;
        if (!dvkRectIntersects(&a.box, &b.box)) continue;
        if (std::fabs(a.size - b.size) > kTolerance) continue;
        if ((a.fontKey == nullptr) != (b.fontKey == nullptr)) continue;
        if (a.fontKey && strcmp(a.fontKey, b.fontKey) != 0) continue;
        float tol = a.size / 10;
        if (std::fabs(a.box.top - b.box.top) > tol || std::fabs(a.box.bottom - b.box.bottom) > tol ||
            std::fabs(a.box.left - b.box.left) > tol || std::fabs(a.box.right - b.box.right) > tol)
          continue;
        if (istrcmp(a.text, b.text) != 0) continue;
        b.overprinted = 1;
      }
    }
  }
  keepWords(page, [](DVKWord& word) { return !word.overprinted; });
  return 0;
}

int wordsSplitAtLinks(DVKPage* page) {
  if (!page || !page->document || !page->document->hyperSrc) return 0;
  DVKDoc* doc = page->document;
  if (page->pageIndex < 0 || static_cast<uint32_t>(page->pageIndex) >= doc->pageCount) return 0;
  HyperSrc* links = doc->hyperSrc[page->pageIndex];
  if (!links) return 0;
  for (int64_t i = 0; i < page->wordCount; i++) {
    DVKWord& word = page->words[i];
    ZPText* run = word.visual ? zpVisualAsText(word.visual) : nullptr;
    if (!run || !run->chars) continue;
    int64_t guard = 0;
    for (HyperSrc* link = links; link && guard++ < kWalkLimit; link = link->next) {
      ZPRect area = link->rect;
      dvkQuadSpaceMapRect(page->quadSpace, &area);
      ZPRect overlap;
      if (!dvkRectIntersect(&overlap, &word.box, &area)) continue;
      float height = word.box.top - word.box.bottom;
      bool tall = height > 0 && overlap.top - overlap.bottom > 0.75f * height;
      bool whole = area.left <= word.box.left && area.right >= word.box.right;
      if (!tall || whole) continue;
      // The split describes the analysis's copy; the page keeps its run whole.
      if (word.visual->next || word.visual->prev) {
        ZPVisual* copy = segmentOf(page, run, 0, run->chars->count);
        if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        word.visual = copy;
        run = zpVisualAsText(copy);
      }
      if (int rc = zpTextSplitAtRect(page->corePage, word.visual, &link->rect)) return rc;
      uint32_t starts[kMaxPieces];
      word.lastIndex = static_cast<int16_t>(std::max(zpTextGetPieceStarts(word.visual, starts, kMaxPieces), 1) - 1);
      break;
    }
  }
  return 0;
}

int wordsSetEntities(DVKPage* page) {
  if (!page) return 0;
  Runway* runway = runwayOf(page);
  for (int32_t i = 0; i < page->wordCount; i++) {
    DVKWord& word = page->words[i];
    auto* properties = static_cast<ZPDict*>(wordGetStructElem(&word));
    ZPDict* element = properties ? zpTagGetStructDef(properties) : nullptr;
    if (!element) continue;
    ZPObj value;
    zpObjSetDict(element, &value);
    ZPName* tag = zpTagGetName(&value);
    if (!tag) {
      dvkErrorClear();
      continue;
    }
    // A tag the run context does not know is plain text (entity 0); an id beyond the word's byte
    // stays unassigned rather than wrapping onto another entity.
    int32_t id = entityLookup(runway, zpNameGetStr(tag));
    word.entity = id >= 0 && id < 255 ? static_cast<uint8_t>(id) : 255;
  }
  return 0;
}

// ---- Order and tests ------------------------------------------------------------------------

int wordXYCompare(const DVKWord* a, const DVKWord* b) {
  float percent = 0;
  if (dvkRectVertOverlapPercent(&a->box, &b->box, &percent) && percent > 50) {
    if (std::fabs(a->box.left - b->box.left) < kTolerance) return 0;
    return a->box.left < b->box.left ? -1 : 1;
  }
  if (std::fabs(a->box.top - b->box.top) < kTolerance) return 0;
  return a->box.top > b->box.top ? -1 : 1;
}

int boxWordsSort(DVKPage* page, const ZPRect* box, int inPlace) {
  if (!page || !box) return 0;
  std::vector<int64_t> places;
  for (int64_t i = 0; i < page->wordCount; i++)
    if (dvkRectWithinTol(&page->words[i].box, box)) places.push_back(i);
  if (places.size() < 2) return 0;
  std::vector<int64_t> order(places);
  std::stable_sort(order.begin(), order.end(), [page](int64_t a, int64_t b) {
    return wordXYCompare(&page->words[a], &page->words[b]) < 0;
  });
  std::vector<DVKWord> sorted;
  sorted.reserve(order.size());
  for (int64_t at : order) sorted.push_back(page->words[at]);
  if (inPlace) {
    for (size_t k = 0; k < places.size(); k++) page->words[places[k]] = sorted[k];
    return 0;
  }
  // The sorted run goes where the first of the sorted words stood: before the first other word
  // that followed it, or at the end.
  int64_t anchor = order[0];
  std::vector<DVKWord> rest;
  rest.reserve(static_cast<size_t>(page->wordCount) - places.size() + sorted.size());
  size_t insertAt = SIZE_MAX, p = 0;
  for (int64_t i = 0; i < page->wordCount; i++) {
    if (p < places.size() && places[p] == i) {
      p++;
      continue;
    }
    if (insertAt == SIZE_MAX && i > anchor) insertAt = rest.size();
    rest.push_back(page->words[i]);
  }
  if (insertAt == SIZE_MAX) insertAt = rest.size();
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insertAt), sorted.begin(), sorted.end());
  std::copy(rest.begin(), rest.end(), page->words);
  return 0;
}

int32_t wordLastNonSpace(const ichar* text) {
  if (!text) return 0;
  int32_t last = 0;
  for (int32_t i = 0; text[i] && i < INT32_MAX - 1; i++)
    if (text[i] != u' ' && text[i] != DVK_WORD_BREAK) last = i;
  return last;
}

int wordIsAccentPair(const DVKWord* a, const DVKWord* b) {
  if (!a || !b || !a->text || !b->text || !a->text[0] || !b->text[0]) return 0;
  ichar aFirst = a->text[0], bFirst = b->text[0];
  bool rtlPair = isRtlDiacritic(aFirst) && isRtl(bFirst);
  if (!pairIsClose(a, b, !rtlPair)) return 0;
  ichar aLast = a->text[wordLastNonSpace(a->text)];
  if (isLetter(aLast) && isDiacritic(bFirst)) return 1;
  if (isDiacritic(aLast) && isLetter(bFirst)) return 1;
  if (isRtlDiacritic(aFirst) && isRtlDiacritic(bFirst)) return 1;
  return 0;
}

int wordIsLigatureSpace(const DVKWord* a, const DVKWord* b) {
  if (!a || !b || !a->text || !b->text || !a->text[0]) return 0;
  if (!pairIsClose(a, b, true)) return 0;
  ichar aLast = a->text[wordLastNonSpace(a->text)];
  return aLast >= 0xFB00 && aLast <= 0xFB04 && (b->text[0] == u' ' || b->text[0] == DVK_BLANK_MARK) ? 1 : 0;
}

int wordIsSingleBlank(const DVKWord* word) {
  if (!word || !word->visual) return 0;
  int64_t length = word->text ? static_cast<int64_t>(istrlen(word->text)) : zpTextGetCodeCount(word->visual);
  const ZPText* t = zpVisualAsText(word->visual);
  return length == 1 && t && glyphsBlank(t) ? 1 : 0;
}

int wordIsTrueSpace(Runway* /*runway*/, const DVKWord* word) {
  if (!word || !word->visual) return 0;
  const ZPText* t = zpVisualAsText(word->visual);
  if (!t || !t->chars || t->chars->count == 0 || zpTextIsTab(word->visual)) return 0;
  if (unicodeOfCode(t, t->chars->chars[0].code) != 32) return 0;
  if (!glyphIsBlank(t, t->chars->chars[0].code)) return 0;
  // The input font map of the thread may give code 32 of this font another text.
  char name[DVK_STATS_FONT_BYTES], scratch[DVK_STATS_FONT_BYTES];
  fontNameWithoutSubset(t->font, name, scratch);
  const DVKOutputMap* map = dvkInputMapGetOutputMap(zpGetInputMap(), name);
  ichar text[8];
  int32_t length = map ? dvkOutputMapGetEntryText(map, 32, text, 8) : -1;
  return length < 0 || (length == 1 && text[0] == u' ') ? 1 : 0;
}

void* wordGetStructElem(const DVKWord* word) {
  return word && word->visual ? zpTextGetMarkedDict(word->visual) : nullptr;
}
