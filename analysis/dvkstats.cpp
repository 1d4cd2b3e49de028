/*
 * Collects font, leading, footnote and colour statistics for a document and ranks its fonts as
 * headings. statsGatherPage builds a page's word list, and statsGatherPageWords hands the words to
 * statsAddWord and the gaps between lines to statsAddLeadingSample. A new font raises the resort
 * flag; statsReorder then works out the leading, the body size, the weights and the ranks, which
 * are out of date until it has run. Everything lives in one record that hangs on the document:
 * statsGet makes it on first use, while plain lookups go through existing() and make nothing.
 */
#include "analysis/dvkstats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktextscan.h"
#include "analysis/dvkwords.h"
#include "annots/dvkannot.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/runway.h"
#include "fonts/zpfont.h"
#include "fonts/zptextunicode.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "text/zptext.h"

int dvkDocRegisterRoleEntities(DVKDoc* /*doc*/) {
  // Without an entity table in the run context there is nothing to register roles in.
  return 0;
}



namespace {

// Sizes within this distance count as one font size.
constexpr float kSizeTolerance = 0.2f;
// Slack for comparing computed floats with a limit or with the body size, where rounding could
// otherwise decide the result.
constexpr float kEqualTolerance = 5e-4f;
// The leading ratio used when samples give none in range.
constexpr float kPlainLeading = 1.2f;
// Characters of a footnote text compared by statsFindFootnoteRef.
constexpr size_t kFootnoteCompareUnits = 199;

// Closeness does not carry over from one pair to the next: 10.0 matches 10.15 and 10.15 matches
// 10.3, but 10.0 does not match 10.3. Which entry a size joins therefore depends on the sizes
// already listed.
bool sameSize(float a, float b) { return std::fabs(a - b) <= kSizeTolerance; }

// Used by lookups, so that asking a question never allocates the record; null means that nothing
// has been gathered.
DVKDocStats* existing(DVKDoc* doc) { return doc ? doc->stats : nullptr; }

// Units of text without trailing white space.
size_t trimmedLength(const ichar* text, size_t limit) {
  // The limit is applied before the trimming, so a text cut right after a blank loses that blank
  // too.
  size_t n = 0;
  while (n < limit && text[n]) n++;
  while (n > 0 && (text[n - 1] == u' ' || text[n - 1] == u'\t' || text[n - 1] == u'\r' || text[n - 1] == u'\n'))
    n--;
  return n;
}

// The number of the listed footnote whose text is the first length units of text, 0 when none.
int32_t listedFootnote(const DVKDocStats* stats, const ichar* text, size_t length) {
  // Footnote numbers start at 1 and slot 0 stays unused, which leaves 0 free to mean "not listed".
  for (int32_t i = 1; i <= stats->footnoteCount; i++) {
    const ichar* listed = stats->footnotes[i].text;
    // The lengths are compared first, which keeps memcmp inside the listed text.
    if (istrlen(listed) == length && memcmp(listed, text, length * sizeof(ichar)) == 0) return i;
  }
  return 0;
}

// The serif test of a font name: names of the common serif families, never a "Sans" name.
bool fontNameIsSerif(const char* name) {
  if (!name) return false;
  std::string lower(name);
  // The cast is needed because tolower is undefined for negative values, and a plain char may be
  // negative for bytes above 127.
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // Tested before the serif list, since a name containing "sans serif" would otherwise match
  // "serif".
  if (lower.find("sans") != std::string::npos || lower.find("gothic") != std::string::npos) return false;
  static const char* const serif[] = {"times", "serif", "roman", "georgia", "garamond", "book", "palatino",
                                      "bodoni", "cambria", "century", "minion", "caslon", "baskerville",
                                      "schoolbook", "cmr", "nimbusrom", "mincho", "song"};
  for (const char* part : serif)
    if (lower.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

DVKDocStats* statsGet(DVKDoc* doc) {
  if (!doc) return nullptr;
  if (doc->stats) return doc->stats;
  auto* stats = static_cast<DVKDocStats*>(dvkCalloc(sizeof(DVKDocStats), "Font statistics"));
  if (!stats) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Font statistics"));
    return nullptr;
  }
  // The page count is fixed here and gives the size of pageGathered, so later code checks a page
  // index against this value and not against the document's.
  stats->pageCount = static_cast<int32_t>(doc->pageCount);
  if (doc->pageCount) {
    stats->pageGathered = static_cast<uint8_t*>(dvkCalloc(doc->pageCount, "Font statistics pages"));
    if (!stats->pageGathered) {
      free(stats);
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Font statistics"));
      return nullptr;
    }
  }
  stats->defaultLeading = kPlainLeading;
  // Attached only when complete: a failed allocation leaves the document without statistics, and a
  // later call starts again.
  doc->stats = stats;
  return stats;
}

void statsFree(DVKDoc* doc) {
  if (!doc || !doc->stats) return;
  DVKDocStats* stats = doc->stats;
  // Detached first, so the document never points at a record that is partly freed.
  doc->stats = nullptr;
  for (int32_t i = 1; i <= stats->footnoteCount && i <= DVK_STATS_MAX_FOOTNOTES; i++) free(stats->footnotes[i].text);
  free(stats->pageGathered);
  dvkBufferFree(stats->styleXref);
  dvkChainFree(stats->entryPool);
  free(stats);
}

// ---- Gathering ----------------------------------------------------------------------------

int statsGatherPage(DVKDoc* doc, int32_t pageIndex) {
  if (!doc) return 0;
  if (dvkDocGetPageStat(doc, pageIndex)) return 0;
  DVKDocStats* stats = statsGet(doc);
  if (!stats) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A page object that goes clears the page's stat byte; the statistics remember on their own
  // that its words were counted, so that they are never counted twice.
  bool known = pageIndex >= 0 && pageIndex < stats->pageCount && stats->pageGathered;
  if (known && stats->pageGathered[pageIndex]) {
    dvkDocSetPageStat(doc, pageIndex, 1);
    return 0;
  }
  DVKPage* page = dvkDocGetPage(doc, pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  // A page whose word list cannot be built is left unmarked, so a later call tries it again.
  if (int rc = wordlistBuild(page, 1)) {
    dvkPageFree(page);
    return rc;
  }
  int result = statsGatherPageWords(page);
  if (result == 0 && (doc->features & DVK_FEATURE_CLASS_MARKUP)) {
    if (int rc = styleXrefScan(page, 0)) {
      dvkPageFree(page);
      return rc;
    }
  }
  // Released first: a page object that goes clears its stat byte.
  dvkPageFree(page);
  dvkDocSetPageStat(doc, pageIndex, 1);
  if (known) stats->pageGathered[pageIndex] = 1;
  return result;
}

int statsGatherPageWords(DVKPage* page) {
  if (!page) return 0;
  DVKDoc* doc = page->document;
  if (!statsGet(doc)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  DVKProgress* progress = doc->runway ? runwayGetProgress(doc->runway) : nullptr;
  const DVKWord* previous = nullptr;
  char name[DVK_STATS_FONT_BYTES], scratch[DVK_STATS_FONT_BYTES];
  for (int64_t i = 0; i < page->wordCount; i++) {
    const DVKWord* word = &page->words[i];
    if (!word->visual) continue;
    if (progress) {
      if (dvkProgressCancelled(progress)) return DVK_ERR_CANCEL;
    }
    fontNameWithoutSubset(word->font, name, scratch);
    if (int rc = statsAddWord(doc, word, page->pageIndex, name)) return rc;
    if (previous) {
      float before = previous->box.bottom, baseline = word->box.bottom;
      // A drop of more than 5 between two words of nearly equal size is taken as the step to the
      // next line. Bottoms of 700 and 686 at size 12 give a sample with a gap of 14. Words on the
      // same line give a gap near 0 and a jump to a new column a negative one, so neither is
      // sampled.
      if (before - baseline > 5 && std::fabs(word->size - previous->size) <= 0.1f)
        statsAddLeadingSample(doc, word->size, before - baseline);
    }
    previous = word;
  }
  page->statsGathered = 1;
  return 0;
}

void statsReset(DVKDoc* doc) {
  DVKDocStats* stats = existing(doc);
  // Cleared even when there is no statistics record, so the pages count as not gathered in either
  // case.
  if (doc && doc->statMap) memset(doc->statMap, 0, doc->pageCount);
  if (!stats) return;
  if (stats->pageGathered) memset(stats->pageGathered, 0, static_cast<size_t>(stats->pageCount));
  // Setting the counts to 0 is enough to empty the tables: the loops stop at the count, and a slot
  // is filled afresh when it is handed out again. Footnotes and colours are not gathered from the
  // words here and keep their entries.
  stats->fontCount = 0;
  stats->resort = 0;
  stats->nameCount = 0;
  stats->leadingCount = 0;
  stats->wordCount = 0;
  stats->charTotal = 0;
  // The old entries stay in the chain until the document goes: word lists of open pages name
  // their fonts by the entries' names.
}

// ---- Fonts --------------------------------------------------------------------------------

int statsAddWord(DVKDoc* doc, const DVKWord* word, int32_t pageIndex, const char* fontName) {
  if (!word) return 0;
  DVKDocStats* stats = statsGet(doc);
  if (!stats) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const char* name = fontName ? fontName : "";
  float width = word->box.right - word->box.left, height = word->box.top - word->box.bottom;
  // Each word's area is cut to a whole number before it is added: 30.5 by 11 is 335.5 and adds
  // 335.
  stats->textArea += static_cast<int64_t>(width * height);
  // A word without a visual counts as one character. With a visual the length of its Unicode text
  // counts, and a text that cannot be read counts as 0 with its error cleared, so one such word
  // does not stop the page.
  int64_t characters = 1;
  if (word->visual) {
    characters = 0;
    if (ZPCharArray* unicode = zpTextGetUnicode(word->visual)) {
      characters = static_cast<int64_t>(unicode->count);
      free(unicode);
    } else {
      dvkErrorClear();
    }
  }
  stats->charTotal += characters;
  stats->wordCount++;
  int32_t found = statsFindFont(doc, word->size, name);
  if (found >= 0) {
    stats->fonts[found]->characters += characters;
    return 0;
  }
  // A full table is not an error. The word is already in the totals, but its font gets no entry,
  // so statsFindFont gives -1 for it and its rank is 0.
  if (stats->fontCount >= DVK_STATS_MAX_FONTS) {
    dvkTrace(__FILE__, __LINE__, "*** Too many font stats - %d\n", stats->fontCount);
    return 0;
  }
  // The pool is made with the first font and owns the entries; stats->fonts holds only pointers to
  // them. That is why statsFree releases the pool and does not free entries one by one.
  if (!stats->entryPool) stats->entryPool = dvkChainCreate(DVKDOC_POOL_BLOCK);
  auto* entry = stats->entryPool ? static_cast<DVKFontStat*>(dvkChainAlloc(stats->entryPool, sizeof(DVKFontStat)))
                                 : nullptr;
  if (!entry) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Font statistics"));
    return DVK_ERR_NO_MEMORY;
  }
  memset(entry, 0, sizeof *entry);
  entry->font = word->font;
  snprintf(entry->name, sizeof entry->name, "%s", name);
  entry->size = word->size;
  entry->characters = characters;
  entry->bold = word->font ? zpFontIsBold(word->font, zpFontGetFlags(word->font), name) : 0;
  entry->occurrences = 1;
  entry->firstPage = pageIndex;
  stats->fonts[stats->fontCount++] = entry;
  // The ranks are now out of date. statsReorder returns at once unless this flag is set.
  stats->resort = 1;
  uint32_t flags = 0;
  if (word->font) {
    if (const uint32_t* fontFlags = zpFontGetFlags(word->font)) flags = *fontFlags;
  }
  statsAddFontName(doc, name, flags);
  return 0;
}

int32_t statsAddFontName(DVKDoc* doc, const char* name, uint32_t fontFlags) {
  DVKDocStats* stats = statsGet(doc);
  if (!stats || !name) return -1;
  int32_t found = statsFindFontName(doc, name);
  // A name is listed once, whatever sizes it is used in, and its index stays the same until
  // statsReset.
  if (found >= 0) return found;
  if (stats->nameCount >= DVK_STATS_MAX_FONTS) return -1;
  // The fixed-pitch flag is tested before the name, so a monospaced font with a serif name is
  // still classed as mono. A name that the serif test does not know becomes sans.
  DVKFontNameStat& entry = stats->names[stats->nameCount];
  snprintf(entry.name, sizeof entry.name, "%s", name);
  // Font descriptor flag 1 is FixedPitch.
  entry.fontClass = (fontFlags & 0x1)           ? DVK_FONT_CLASS_MONO
                    : fontNameIsSerif(name)      ? DVK_FONT_CLASS_SERIF
                                                 : DVK_FONT_CLASS_SANS;
  return stats->nameCount++;
}

int32_t statsFindFontName(DVKDoc* doc, const char* name) {
  DVKDocStats* stats = existing(doc);
  if (!stats || !name) return -1;
  for (int32_t i = 0; i < stats->nameCount; i++)
    if (strncmp(stats->names[i].name, name, DVK_STATS_NAME_BYTES - 1) == 0) return i;
  return -1;
}

int32_t statsFindFont(DVKDoc* doc, float size, const char* name) {
  DVKDocStats* stats = existing(doc);
  if (!stats || !name) return -1;
  // Searched from the newest entry, which decides between two that both lie within the tolerance:
  // with 10.0 and then 10.3 listed under one name, 10.15 finds the 10.3 entry.
  for (int32_t i = stats->fontCount - 1; i >= 0; i--) {
    const DVKFontStat* entry = stats->fonts[i];
    // snprintf cut the stored name to this length, so the comparison stops there too and an
    // overlong name still finds its entry.
    if (sameSize(entry->size, size) && strncmp(entry->name, name, DVK_STATS_FONT_BYTES - 1) == 0) return i;
  }
  return -1;
}

ZPFont* statsFontByName(DVKDoc* doc, const char* name) {
  DVKDocStats* stats = existing(doc);
  if (!stats || !name) return nullptr;
  // The size plays no part: the first entry listed under the name gives the font.
  for (int32_t i = 0; i < stats->fontCount; i++)
    if (strncmp(stats->fonts[i]->name, name, DVK_STATS_FONT_BYTES - 1) == 0) return stats->fonts[i]->font;
  return nullptr;
}

const char* statsFontNameOf(DVKDoc* doc, ZPFont* font) {
  DVKDocStats* stats = existing(doc);
  if (!stats || !font) return nullptr;
  // The name returned lies in the pool entry, so it stays readable after statsReset and ends with
  // statsFree.
  for (int32_t i = 0; i < stats->fontCount; i++)
    if (stats->fonts[i]->font == font) return stats->fonts[i]->name;
  return nullptr;
}

void fontNameWithoutSubset(ZPFont* font, char* out, char* scratch) {
  if (!out) return;
  // Set first, so a null font gives an empty name and not old buffer contents. Both buffers must
  // hold DVK_STATS_FONT_BYTES.
  out[0] = 0;
  if (!font || !scratch) return;
  scratch[0] = 0;
  zpFontGetName(font, scratch, DVK_STATS_FONT_BYTES);
  scratch[DVK_STATS_FONT_BYTES - 1] = 0;
  // A subset font's name carries a tag that ends in a plus sign: "ABCDEF+Times" gives "Times", and
  // a name without a plus is copied whole.
  const char* plus = strchr(scratch, '+');
  snprintf(out, DVK_STATS_FONT_BYTES, "%s", plus ? plus + 1 : scratch);
}

void statsReorder(DVKDoc* doc) {
  DVKDocStats* stats = existing(doc);
  if (!stats || !stats->resort) return;
  // Lowered before the test for an empty table; the next new font raises it again.
  stats->resort = 0;
  if (stats->fontCount == 0 || stats->wordCount == 0) return;
  statsComputeLeading(doc);

  // The body font is the entry with the most characters. The comparison is strict, so on a tie the
  // entry listed first wins.
  int32_t body = 0;
  for (int32_t i = 1; i < stats->fontCount; i++)
    if (stats->fonts[i]->characters > stats->fonts[body]->characters) body = i;
  float largest = 0, smallest = 0;
  bool any = false;
  for (int32_t i = 0; i < stats->fontCount; i++) {
    const DVKFontStat* entry = stats->fonts[i];
    // An entry whose words gave no characters must not stretch the range of sizes.
    if (entry->characters <= 0) continue;
    largest = any ? std::max(largest, entry->size) : entry->size;
    smallest = any ? std::min(smallest, entry->size) : entry->size;
    any = true;
  }
  float bodySize = stats->fonts[body]->size;
  stats->bodyEntry = body;
  stats->bodySize = bodySize;
  stats->smallestSize = smallest;
  // One huge title must not set the scale: with a body size of 10 and a largest size of 72, 30 is
  // stored. The weights below still use the uncapped value.
  stats->largestSize = std::min(largest, 3 * bodySize);

  // A small bonus that bold entries get at body size. With a body size of 10 and a largest size of
  // 24 it is 1/14, about 0.07. When both are equal the division would be by zero, so 1 is used.
  float f = largest == bodySize ? 1.0f : 1.0f / (largest - bodySize);
  double total = static_cast<double>(stats->charTotal);
  double bodyChars = static_cast<double>(stats->fonts[body]->characters);
  for (int32_t i = 0; i < stats->fontCount; i++) {
    DVKFontStat* entry = stats->fonts[i];
    // Measures how far the entry stands above the body size: with a body size of 10, size 20 gives
    // 0.5, and a smaller size gives a negative value that is raised to 0 below.
    float l;
    if (entry->size == 0)
      l = entry->bold ? f / 2 : 0;
    else
      l = 1 - bodySize / entry->size;
    // Bold text at exactly the body size would score 0, and this lets it still rank as a heading.
    if (l == 0 && entry->bold) l = f / 2;
    float r = std::max(l, 0.0f);
    double t = total > 0 ? 1 - entry->characters / total : 1;
    double u = bodyChars > 0 ? 1 - entry->characters / bodyChars : 1;
    // Rare and large fonts score high. With 10000 characters in all and 8000 in the body font, a
    // size 20 entry of 100 characters over a body size of 10 has t = 0.99, u = 0.9875 and r = 0.5,
    // so its weight is about 1.43. The body font has u = 0 and so never gets a rank.
    double weight = u * u * t * t * (r > 0 ? r + 1 : 0);
    entry->weight = weight < 0.25 ? 0.0f : static_cast<float>(weight);
  }

  // A copy is sorted, because bodyEntry and the results of statsFindFont are indexes into
  // stats->fonts, whose order must stay.
  std::vector<DVKFontStat*> sorted(stats->fonts, stats->fonts + stats->fontCount);
  std::stable_sort(sorted.begin(), sorted.end(), [](const DVKFontStat* a, const DVKFontStat* b) {
    if (std::fabs(a->size - b->size) > 1) return a->size > b->size;
    if ((a->bold != 0) != (b->bold != 0)) return a->bold != 0;
    return a->size > b->size;
  });
  int16_t rank = 0;
  bool stopped = false;
  for (DVKFontStat* entry : sorted) {
    // Ranking ends at the first entry that galleyClaimHeadingRank has claimed, or once 1000 ranks
    // are given: that entry and those after it in the order get 0. Entries of zero weight are
    // passed over without using up a rank.
    if (entry->used || rank >= 1000) stopped = true;
    if (stopped || entry->weight <= 0.01f) {
      entry->rank = 0;
      continue;
    }
    entry->rank = ++rank;
  }
}

int32_t statsGetFontRank(DVKDoc* doc, float size, const char* name) {
  int32_t at = statsFindFont(doc, size, name);
  // An unlisted font and a listed one without a rank both give 0, so callers need no separate
  // test.
  if (at < 0) return 0;
  int16_t rank = doc->stats->fonts[at]->rank;
  return rank > 0 ? rank : 0;
}

namespace {

// The entry of a line's first font, else its second; -1 when neither has one.
int32_t lineFontEntry(DVKDoc* doc, const DVKLine* line) {
  int32_t at = statsFindFont(doc, line->mainSize, line->mainFont);
  if (at < 0) at = statsFindFont(doc, line->currentSize, line->currentFont);
  return at;
}

// Lines a galley's walk visits at most: a corrupt chain never runs away.
constexpr int32_t kGalleyLineLimit = 100000;

}  // namespace

float galleyHeadingRankWeight(DVKGalley* galley) {
  if (!galley || galley->paraCount <= 0 || !galley->paras[0] || !galley->hdr.page) return 0;
  DVKDoc* doc = galley->hdr.page->document;
  const DVKLine* line = galley->paras[0];
  // Only the first line of the first paragraph decides. Rank 1 gives 1, rank 4 gives 0.25, and no
  // rank gives 0.
  int32_t rank = statsGetFontRank(doc, line->mainSize, line->mainFont);
  return rank > 0 ? 1.0f / static_cast<float>(rank) : 0.0f;
}

void galleyClaimHeadingRank(DVKGalley* galley) {
  if (!galley || !galley->hdr.page) return;
  DVKPage* page = galley->hdr.page;
  DVKDocStats* stats = existing(page->document);
  if (!stats) return;
  int32_t visited = 0;
  int32_t paras = std::min(galley->paraCount, static_cast<int32_t>(DVK_GALLEY_MAX_PARAS));
  for (int32_t p = 0; p < paras; p++) {
    for (const DVKLine* line = galley->paras[p]; line && visited < kGalleyLineLimit; line = line->next, visited++) {
      // Stops where the next paragraph begins, in case the line chain runs on into it; its lines
      // are then visited once, under their own paragraph.
      if (p + 1 < paras && line == galley->paras[p + 1]) break;
      int32_t at = lineFontEntry(page->document, line);
      if (at < 0) continue;
      DVKFontStat* entry = stats->fonts[at];
      // The first ranked font not yet claimed is taken and the walk ends, so one call claims one
      // font at most. Raising resort makes the next statsReorder give out the ranks again with
      // this claim in view.
      if (entry->rank > 0 && !entry->used) {
        entry->used = 1;
        page->rankClaimed = 1;
        stats->resort = 1;
        return;
      }
    }
  }
  // Nothing new was claimed, but an earlier claim on this page still asks for a new ranking.
  if (page->rankClaimed) stats->resort = 1;
}

int statsIsNearBodySize(DVKDoc* doc, float size) {
  DVKDocStats* stats = existing(doc);
  if (!stats) return 0;
  // Both limits are exclusive: a body size of 10 accepts sizes above 8 and below 15. While the
  // body size is still 0, no size passes.
  return 0.8f * stats->bodySize < size && size < 1.5f * stats->bodySize ? 1 : 0;
}

int32_t statsAddFontUse(DVKDoc* doc, float size, const char* name, float amount) {
  int32_t at = statsFindFont(doc, size, name);
  if (at < 0) return -1;
  DVKFontStat* entry = doc->stats->fonts[at];
  entry->useSum += amount;
  entry->uses++;
  return at;
}

// ---- Leading ------------------------------------------------------------------------------

DVKLeading* statsFindLeading(DVKDoc* doc, float size) {
  DVKDocStats* stats = existing(doc);
  if (!stats) return nullptr;
  for (int32_t i = 0; i < stats->leadingCount; i++)
    if (sameSize(stats->leading[i].size, size)) return &stats->leading[i];
  return nullptr;
}

void statsAddLeadingSample(DVKDoc* doc, float size, float gap) {
  DVKDocStats* stats = statsGet(doc);
  if (!stats || size <= 0) return;
  DVKLeading* record = statsFindLeading(doc, size);
  if (!record) {
    // Sizes beyond the table's room are dropped without an error; statsLeadingForSize gives the
    // default for them.
    if (stats->leadingCount >= DVK_STATS_MAX_LEADING) return;
    record = &stats->leading[stats->leadingCount++];
    memset(record, 0, sizeof *record);
    record->size = size;
  }
  // Rounds the ratio to the nearest tenth so that nearly equal gaps share a counter: a gap of 14
  // at size 12 is 11.67 tenths and is counted under 12, a ratio of 1.2.
  int32_t tenths = static_cast<int32_t>(std::floor(gap / size * 10 + 0.5f));
  for (int32_t i = 0; i < record->ratioCount; i++) {
    if (record->ratios[i].tenths == tenths) {
      record->ratios[i].count++;
      return;
    }
  }
  if (record->ratioCount >= DVK_STATS_MAX_RATIOS) return;
  record->ratios[record->ratioCount++] = DVKLeadingRatio{tenths, 1};
}

void statsComputeLeading(DVKDoc* doc) {
  DVKDocStats* stats = existing(doc);
  if (!stats) return;
  for (int32_t i = 0; i < stats->leadingCount; i++) {
    DVKLeading& record = stats->leading[i];
    if (record.ratioCount == 0) {
      record.ratio = kPlainLeading;
      continue;
    }
    int32_t most = 0;
    for (int32_t k = 1; k < record.ratioCount; k++)
      if (record.ratios[k].count > record.ratios[most].count) most = k;
    double top = record.ratios[most].count;
    int32_t best = record.ratios[most].tenths;
    // A wider ratio wins if it occurs at least 70 percent as often as the commonest one. With 12
    // tenths seen 10 times, 14 seen 8 times and 18 seen 5 times, the result is 14.
    for (int32_t k = 0; k < record.ratioCount; k++)
      if (record.ratios[k].count >= top * 0.7 && record.ratios[k].tenths > best) best = record.ratios[k].tenths;
    float b = static_cast<float>(best) / 10;
    // Only ratios from 1.2 to 3.0 are believed: 1.0 and 3.5 both become 1.2. The tolerance keeps
    // the two limits themselves inside the range.
    record.ratio = b >= 1.2f - kEqualTolerance && b <= 3.0f + kEqualTolerance ? b : kPlainLeading;
  }
}

float statsLeadingForSize(DVKDoc* doc, float size) {
  // The ratio is filled in by statsComputeLeading, so that has to run after the samples are added.
  // A size without a record gets the default.
  if (const DVKLeading* record = statsFindLeading(doc, size)) return record->ratio;
  DVKDocStats* stats = existing(doc);
  return stats ? stats->defaultLeading : kPlainLeading;
}

// ---- Footnotes ----------------------------------------------------------------------------

int32_t statsAddFootnote(DVKDoc* doc, const ichar* text) {
  DVKDocStats* stats = statsGet(doc);
  if (!stats || !text) return 0;
  // The text is listed without its trailing white space, so the same footnote with a line end
  // after it gets the same number and no second entry.
  size_t length = trimmedLength(text, SIZE_MAX);
  if (int32_t listed = listedFootnote(stats, text, length)) return listed;
  if (stats->footnoteCount >= DVK_STATS_MAX_FOOTNOTES) {
    char message[96];
    snprintf(message, sizeof message, zpGStrTr("Too many footnotes in document (%d)\n"), 1000);
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", message);
    return 0;
  }
  auto* copy = static_cast<ichar*>(dvkMalloc((length + 1) * sizeof(ichar), "Footnote text"));
  if (!copy) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Footnote text"));
    return 0;
  }
  memcpy(copy, text, length * sizeof(ichar));
  copy[length] = 0;
  // Raised before it is used, so the first footnote becomes number 1. The record now owns the
  // copy, and statsFree releases it.
  int32_t number = ++stats->footnoteCount;
  stats->footnotes[number] = DVKFootnoteRef{copy, 0};
  return number;
}

int32_t statsFindFootnoteRef(DVKDoc* doc, const ichar* text) {
  DVKDocStats* stats = existing(doc);
  if (!stats || !text) return 0;
  int32_t listed = listedFootnote(stats, text, trimmedLength(text, kFootnoteCompareUnits));
  // Counts the lookups that found the footnote; adding a footnote leaves the count at 0.
  if (listed) stats->footnotes[listed].uses++;
  return listed;
}

int32_t statsMarkFootnoteFont(DVKDoc* doc, const char* name, float size) {
  int32_t at = statsFindFont(doc, size, name);
  if (at >= 0) doc->stats->fonts[at]->footnoteFont = 1;
  return at;
}

int statsIsFootnoteFont(DVKDoc* doc, const char* name, float size) {
  DVKDocStats* stats = existing(doc);
  if (!stats || !name) return 0;
  const DVKFontStat* closest = nullptr;
  for (int32_t i = 0; i < stats->fontCount; i++) {
    const DVKFontStat* entry = stats->fonts[i];
    if (!entry->footnoteFont || strcmp(entry->name, name) != 0) continue;
    // Entries at the body size are passed over even when marked, since body text in the same font
    // would otherwise pass as footnote text.
    if (std::fabs(entry->size - stats->bodySize) <= kEqualTolerance) continue;
    if (!closest || std::fabs(entry->size - size) < std::fabs(closest->size - size)) closest = entry;
  }
  // Only the closest marked size is tested: an entry at size 8 accepts 9 but not 9.5.
  return closest && std::fabs(closest->size - size) <= 1.35f ? 1 : 0;
}

// ---- Colours ------------------------------------------------------------------------------

void statsAddColour(DVKDoc* doc, int32_t colour) {
  DVKDocStats* stats = statsGet(doc);
  // Colours beyond the limit are dropped without an error, and statsFindColour then gives -1 for
  // them.
  if (!stats || stats->colourCount >= DVK_STATS_MAX_COLOURS) return;
  if (statsFindColour(doc, colour) >= 0) return;
  stats->colours[stats->colourCount++] = colour;
}

int32_t statsFindColour(DVKDoc* doc, int32_t colour) {
  DVKDocStats* stats = existing(doc);
  if (!stats) return -1;
  // A colour is listed once, so searching from the end gives the same index as searching from the
  // start.
  for (int32_t i = stats->colourCount - 1; i >= 0; i--)
    if (stats->colours[i] == colour) return i;
  return -1;
}
