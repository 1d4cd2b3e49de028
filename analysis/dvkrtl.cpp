#include "analysis/dvkrtl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zptext.h"

namespace {

constexpr ichar kMirrorPairs[][2] = {
    {0x0028, 0x0029}, {0x003E, 0x003C}, {0x005B, 0x005D}, {0x007B, 0x007D}, {0x00AB, 0x00BB},
    {0x2018, 0x2019}, {0x201C, 0x201D}, {0x301D, 0x301E}, {0x2032, 0x2035}, {0x2033, 0x2036},
    {0x2034, 0x2037}, {0x2039, 0x203A}, {0x2045, 0x2046},
};

size_t textLength(const ichar* text) {
  size_t n = 0;
  while (text[n]) n++;
  return n;
}

// The word texts of a line, split at U+E000: the text of word i.
const ichar* lineWordText(const DVKLine* line, int32_t index, int32_t* length) {
  const ichar* p = line->text;
  const ichar* end = line->text + DVK_LINE_TEXT_UNITS;
  for (int32_t i = 0; i < index && p < end && *p; i++) {
    while (p < end && *p && *p != DVK_WORD_BREAK) p++;
    if (p < end && *p == DVK_WORD_BREAK) p++;
  }
  const ichar* q = p;
  while (q < end && *q && *q != DVK_WORD_BREAK) q++;
  *length = static_cast<int32_t>(q - p);
  return p;
}

}  // namespace

int hebrewMirrorChar(ichar c, ichar* out) {
  for (const auto& pair : kMirrorPairs) {
    if (c == pair[0] || c == pair[1]) {
      if (out) *out = c == pair[0] ? pair[1] : pair[0];
      return 1;
    }
  }
  return 0;
}

void hebrewMirrorChars(ichar* text) {
  if (!text) return;
  for (ichar* p = text; *p; p++) hebrewMirrorChar(*p, p);
}

namespace {

int mostlyLatin(const ichar* text, size_t length) {
  size_t low = 0, high = 0;
  for (size_t i = 0; i < length; i++) {
    ichar c = text[i];
    if (c == u'"' || c == u'\'' || c == u'-' || c == u'.') continue;
    if (c < 0x100) low++;
    else high++;
  }
  return low > high ? 1 : 0;
}

}  // namespace

int textIsMostlyLatin(const ichar* text) {
  if (!text) return 0;
  return mostlyLatin(text, textLength(text));
}

namespace {

// Combining marks (vowel points, accents); the spacing accents of ASCII and Latin-1 are not.
bool isMark(ichar c) { return c >= 0x0300 && icharIsDiacritic(c); }
bool isHigh(ichar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(ichar c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

namespace {

// Characters that run left to right inside right-to-left text: digits and Latin letters.
bool runsLeftToRight(ichar c) { return icharIsDigit(c) || (icharIsLatin(c) && icharIsAlnum(c)); }
// Punctuation that stays inside a number or a Latin run between two of its characters ("3.5",
// "2,024", "12:30", "a-b").
bool joinsRun(ichar c) { return c == u'.' || c == u',' || c == u':' || c == u'/' || c == u'-'; }

// One unit of a text: a character (both halves of one beyond 16 bits) with the combining marks
// that follow it, so that vowel points and accents stay on their letter.
struct Unit {
  size_t from, to;
};

std::vector<Unit> unitsOf(const ichar* text, size_t n) {
  std::vector<Unit> units;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    if (isHigh(text[i]) && j < n && isLow(text[j])) j++;
    while (j < n && isMark(text[j])) j++;
    units.push_back({i, j});
    i = j;
  }
  return units;
}

}  // namespace

void hebrewReverseWord(DVKWord* word) {
  if (!word || !word->text) return;
  ichar* text = word->text;
  const size_t n = textLength(text);
  if (n == 0) return;
  const std::vector<ichar> in(text, text + n);
  const bool latin = mostlyLatin(in.data(), n);
  // A word arrives as drawn, left to right; reading order is the reverse. Inside a word that is
  // not mostly Latin, numbers and Latin letters were drawn in their own order and keep it, and the
  // punctuation around them takes its mirror partner. A mostly-Latin word is reversed whole: the
  // Latin pass turns it back once its run is known.
  std::vector<Unit> units = unitsOf(in.data(), n);
  std::reverse(units.begin(), units.end());
  if (!latin) {
    auto kept = [&](size_t k) { return runsLeftToRight(in[units[k].from]); };
    for (size_t k = 0; k < units.size();) {
      if (!kept(k)) {
        k++;
        continue;
      }
      size_t end = k + 1;
      while (end < units.size() &&
             (kept(end) || (joinsRun(in[units[end].from]) && end + 1 < units.size() && kept(end + 1))))
        end++;
      std::reverse(units.begin() + static_cast<std::ptrdiff_t>(k), units.begin() + static_cast<std::ptrdiff_t>(end));
      k = end;
    }
  }
  size_t w = 0;
  for (const Unit& u : units) {
    for (size_t k = u.from; k < u.to; k++) {
      ichar c = in[k];
      if (k == u.from && u.to - u.from == 1) hebrewMirrorChar(c, &c);
      text[w++] = c;
    }
  }
}

int hebrewLatinRun(const DVKLine* line, int32_t start, int32_t* out) {
  if (!line || start < 0) {
    if (out) *out = start + 1;
    return 0;
  }
  int32_t count = line->wordCount;
  if (count > DVK_LINE_MAX_WORDS) count = DVK_LINE_MAX_WORDS;
  int32_t i = start;
  while (i < count) {
    int32_t length = 0;
    const ichar* text = line->words[i] && line->words[i]->text ? line->words[i]->text : nullptr;
    int latin = text ? textIsMostlyLatin(text) : mostlyLatin(lineWordText(line, i, &length), length);
    if (!latin) break;
    i++;
  }
  if (i > start) {
    if (out) *out = i;
    return 1;
  }
  if (out) *out = start + 1;
  return 0;
}

int hebrewReorderWords(DVKPage* page) {
  if (!page || page->wordCount <= 0 || !page->words) return 0;
  const int64_t count = page->wordCount;
  if (page->statsGathered == 1) {
    // One spare element after the last word, as the word array always keeps.
    auto* fresh = static_cast<DVKWord*>(dvkCalloc(static_cast<size_t>(count + 1) * sizeof(DVKWord), "New word array"));
    if (!fresh) return 0;  // the old order stays
    std::vector<uint8_t> taken(static_cast<size_t>(count), 0);
    int64_t copied = 0;
    auto copyWord = [&](const DVKWord* word) {
      if (word < page->words || word >= page->words + count) return;  // not a word of the list
      size_t index = static_cast<size_t>(word - page->words);
      if (taken[index]) return;
      taken[index] = 1;
      fresh[copied] = *word;
      hebrewReverseWord(&fresh[copied]);
      copied++;
    };
    GalleyInfo* info = page->galleyInfo;
    const int32_t galleys = info && info->galleys ? info->count : 0;
    for (int32_t g = 0; g < galleys; g++) {
      const DVKGalley* galley = info->galleys[g];
      if (!galley) continue;
      const int32_t paras = galley->paraCount < DVK_GALLEY_PARA_ROOM ? galley->paraCount : DVK_GALLEY_PARA_ROOM;
      for (int32_t p = 0; p < paras; p++) {
        const DVKLine* first = galley->paras[p];
        if (!first || (first->flags & DVK_LINE_ABSORBED)) continue;
        int64_t steps = 0;
        for (const DVKLine* line = first; line && steps <= count; line = line->next, steps++) {
          const int32_t words = line->wordCount < DVK_LINE_MAX_WORDS ? line->wordCount : DVK_LINE_MAX_WORDS;
          for (int32_t w = words - 1; w >= 0; w--) {
            if (line->words[w]) copyWord(line->words[w]);
          }
        }
      }
    }
    // Words that no galley paragraph reads (or only an absorbed one) follow in their old order:
    // a right-to-left page loses no text.
    for (int64_t i = 0; i < count; i++) copyWord(&page->words[i]);
    free(page->words);
    page->words = fresh;
    page->wordCount = copied;
    page->wordRoom = count + 1;
  }
  // The quad space now flips the page: every word takes its place again. A word already lies in
  // the unflipped space, so mirroring its own quad keeps a word that is one piece of a longer run
  // where that piece is; other mappings start again from the visual.
  const DVKQuadSpace* space = page->quadSpace;
  if (!space) return 0;
  for (int64_t i = 0; i < page->wordCount; i++) {
    DVKWord* word = &page->words[i];
    ZPQuad quad = word->quad;
    if (space->quadMapper == dvkQuadMapFlip) {
      for (ZPPoint& pt : quad.pt) pt.x = space->width - pt.x;
    } else if (word->visual) {
      quad = zpVisualGetQuad(word->visual);
      dvkQuadSpaceMapQuad(space, &quad);
    } else {
      continue;
    }
    word->quad = quad;
    dvkQuadBounds(&word->box, &quad);
  }
  return 0;
}

int hebrewPageIsRightToLeft(DVKPage* page) {
  if (!page || !page->corePage) return 0;
  ZPPage* core = page->corePage;
  if (zpPageLoadContents(core)) {
    dvkErrorClear();  // the analysis meets the same failure and reports it
    return 0;
  }
  int status = 0;
  ZPVisual* first = zpPageGetVisList(core, &status);
  if (status) {
    dvkErrorClear();
    return 0;
  }
  // The letters decide, as a paragraph's first strong letter decides its direction: a Latin page
  // quoting a Hebrew word stays left to right. Bounded, since the page is outside data.
  constexpr int64_t kVisualLimit = 10000000, kLetterLimit = 200000;
  int64_t rtl = 0, ltr = 0, visuals = 0;
  for (ZPVisual* v = first; v && visuals < kVisualLimit && rtl + ltr < kLetterLimit; v = zpVisualWalkNext(v), visuals++) {
    if (v->type != ZPVISUAL_TEXT || zpVisualIsRemoved(v) || zpVisualIsHidden(core, v)) continue;
    ichar* text = zpTextGetUnicodeStr(v);
    if (!text) {
      dvkErrorClear();
      continue;
    }
    for (const ichar* c = text; *c; c++) {
      if (icharIsRTL(*c)) rtl++;
      else if (icharIsAlnum(*c) && !icharIsDigit(*c)) ltr++;
    }
    free(text);
  }
  return rtl > ltr ? 1 : 0;
}
