#include "export/dvkgalleywriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "analysis/dvkdisplay.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvklines.h"
#include "analysis/dvkmacrohooks.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkstats.h"
#include "analysis/dvkwords.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkcharmarkup.h"
#include "export/dvklinkmacros.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "fonts/zpencoding.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/lookup.h"
#include "text/zptext.h"

namespace {

// Cursor flags.
enum : uint32_t {
  kHardBreak = DVK_LINE_HARD_BREAK,   // 0x100
  kNewPara = DVK_LINE_NEW_PARA,       // 0x200
  kListItem = DVK_LINE_LIST_ITEM,     // 0x1000
  kNewLine = 0x2000,
  kContinued = 0x8000,
  kOtherPage = 0x400000,
  kCellFirst = DVK_LINE_CELL_FIRST,   // 0x2000000
  kJoined = 0x8000000,                // the line ended in a joined hyphen
  kJoining = 0x10000000,              // this line continues a joined hyphen
};
constexpr uint32_t kLineHyphen = 0x10;  // line mark: ends in a hyphen

constexpr ichar kSoftHyphen = 0x00AD;

// The galley written last on this thread, whose gap to the next one gives the blank lines between
// them; forgotten when a page is analysed again (outputForgetPosition) or its zone is written.
thread_local const DVKGalley* tLastGalley = nullptr;

// Entries of a word map read at most; the list is a file of the user's.
constexpr int32_t kMaxWordMapEntries = 1000000;

// The word map's entries by their source in lower case, the first entry of a source winning; read
// once per run and kept in the run context until its word maps change.
struct WordMapCache {
  const DVKLookup* list = nullptr;
  std::unordered_map<std::u16string, std::u16string> entries;
};

void freeWordMapCache(void* cache) { delete static_cast<WordMapCache*>(cache); }

const WordMapCache* wordMapCacheOf(Runway* runway, DVKLookup* list) {
  auto* cache = static_cast<WordMapCache*>(runway->wordMapCache);
  if (cache && cache->list == list && runway->freeWordMapCache == freeWordMapCache) return cache;
  runwayDropWordMapCache(runway);
  cache = new (std::nothrow) WordMapCache;
  if (!cache) return nullptr;
  cache->list = list;
  for (int32_t i = 0; i < kMaxWordMapEntries; i++) {
    ichar* source = nullptr;
    ichar* target = nullptr;
    if (dvkLookupGetPair(list, i, &source, &target) != 0) break;
    if (source && target) {
      std::u16string key = source;
      for (auto& c : key) c = static_cast<char16_t>(icharToLower(c));
      cache->entries.emplace(key, target);
    }
    free(source);
    free(target);
  }
  dvkErrorClear();
  runway->wordMapCache = cache;
  runway->freeWordMapCache = freeWordMapCache;
  return cache;
}

// The glyph name the character macros read while a run is written.
thread_local char tGlyphName[ZP_GLYPH_NAME_SIZE];

// The page's current character for the character macros: the first character of the run.
void setCurrentCharacter(DVKPage* page, const DVKWord* word, ichar first) {
  if (!page) return;
  page->currentUnicode = first;
  page->currentCharCode = first;
  page->currentGlyphName = nullptr;
  page->currentAngle = 0;
  if (!word || !word->visual) return;
  page->currentAngle = static_cast<float>(zpTextGetAngle(word->visual));
  if (ichar* codes = zpTextGetCodeStr(word->visual)) {
    if (codes[0]) page->currentCharCode = codes[0];
    free(codes);
  } else {
    dvkErrorClear();
  }
  if (!word->font) return;
  if (char* name = zpFontGetGlyphName(word->font, static_cast<int>(page->currentCharCode & 0xFFFF))) {
    if (*name) {
      snprintf(tGlyphName, sizeof tGlyphName, "%s", name);
      page->currentGlyphName = tGlyphName;
    }
    free(name);
  }
  dvkErrorClear();
}

bool isHyphen(ichar c) { return c == u'-' || c == kSoftHyphen || c == 0x2010; }
bool isBlank(ichar c) { return c == u' ' || c == DVK_BLANK_MARK || c == u'\t' || c == 0xA0; }

// The lines of one paragraph: from its first line while they belong to its paragraph item.
DVKLine* nextLineOfPara(DVKLine* first, DVKLine* line) {
  if (!line || !line->next) return nullptr;
  DVKLine* next = line->next;
  if (first && first->paragraph && next->paragraph && next->paragraph != first->paragraph) return nullptr;
  return next;
}

// The runs of a line: its text cut at the word separators; run i is the line's word i.
struct LineRuns {
  std::vector<std::u16string> runs;
  // rightToLeft: the page reads right to left. Its words were turned into reading order after the
  // line's text was made, so the runs are the words' own texts.
  explicit LineRuns(const DVKLine* line, bool rightToLeft = false) {
    if (!line) return;
    if (rightToLeft && fromWords(line)) return;
    std::u16string run;
    const int32_t n = std::clamp<int32_t>(line->charCount, 0, DVK_LINE_TEXT_UNITS - 1);
    for (int32_t i = 0; i < n && line->text[i]; i++) {
      const ichar c = line->text[i];
      if (c == DVK_WORD_BREAK) {
        runs.push_back(run);
        run.clear();
        continue;
      }
      run += c == DVK_BLANK_MARK ? u' ' : c;
    }
    if (!run.empty()) runs.push_back(run);
  }

  bool fromWords(const DVKLine* line) {
    const int32_t n = std::clamp<int32_t>(line->wordCount, 0, DVK_LINE_MAX_WORDS);
    for (int32_t w = 0; w < n; w++) {
      if (!line->words[w] || !line->words[w]->text) {
        runs.clear();
        return false;
      }
    }
    for (int32_t w = 0; w < n; w++) {
      const DVKWord* word = line->words[w];
      std::u16string run;
      for (const ichar* c = word->text; *c && run.size() < DVK_LINE_TEXT_UNITS; c++) {
        if (*c == DVK_WORD_BREAK) continue;
        run += *c == DVK_BLANK_MARK ? u' ' : *c;
      }
      if (word->spaceAfter && (run.empty() || run.back() != u' ')) run += u' ';
      // Words turned into reading order can lose the blank between them that was drawn on the
      // other side: a gap wider than a space between the two boxes (whichever side the word lies
      // on) parts them, as it does for readers.
      if (w > 0 && !runs.back().empty() && !run.empty() && runs.back().back() != u' ' && run.front() != u' ') {
        const DVKWord* previous = line->words[w - 1];
        const float size = std::max(previous->size, word->size);
        const float gap = std::max(word->box.left - previous->box.right, previous->box.left - word->box.right);
        if (size > 0 && std::fabs(gap) > size / 8.9f) runs.back() += u' ';
      }
      runs.push_back(run);
    }
    return n > 0;
  }
};

bool endsInHyphen(const std::u16string& text) {
  size_t end = text.size();
  while (end > 0 && isBlank(text[end - 1])) end--;
  return end > 0 && isHyphen(text[end - 1]);
}

struct Writer {
  DVKStyle* style;
  DVKDoc* doc;
  Runway* runway;
  DVKOutputMap* map;
  uint32_t features;
  Writer(DVKStyle* s, DVKDoc* d)
      : style(s), doc(d), runway(d->runway), map(dvkStyleGetOutputMap(s)), features(d->features) {}

  bool rightToLeft() const { return (features & DVK_FEATURE_HEBREW) != 0; }

  // Cursor.
  uint32_t flags = 0;
  DVKGalley* galley = nullptr;
  int32_t paraNumber = 0;
  DVKLine* paraFirst = nullptr;  // first line of the paragraph the cursor is in
  DVKLine* line = nullptr;
  int32_t runNumber = 0;
  LineRuns runs{nullptr};
  std::u16string runText;
  uint8_t runFlags = 0;
  const DVKWord* word = nullptr;
  int32_t steps = 0;
  int32_t linesInPara = 0;

  bool paraOpen = false;
  DVKLine* currentLines = nullptr;  // first line of the open paragraph

  // A paragraph's own entity (a byline paragraph inside a text galley); the galley's entity is
  // written around the galley, not again around each of its paragraphs.
  static int32_t entityOf(const DVKLine* first) {
    return first && first->paragraph ? first->paragraph->hdr.entity : DVK_ENTITY_NONE;
  }
  bool isBody(int32_t entity) const { return entity == DVK_ENTITY_NONE || entityIsBody(runway, entity); }

  int section(int32_t kind, int isStart) { return outputSectionMarkup(doc, style, kind, isStart); }
  int entity(int32_t id, int isStart) { return outputEntityMarkup(doc, style, id, isStart); }

  int forcedBreak() {
    if (!style->forcedBreak || !*style->forcedBreak) return 0;
    return outputMacroText(doc, style, style->forcedBreak);
  }

  // The next line of the galley chain: 1 when one is current, 0 when the chain is finished.
  int nextLine() {
    for (int guard = 0; guard < DVK_GALLEY_WALK_LIMIT; guard++) {
      DVKLine* next = line ? nextLineOfPara(paraFirst, line) : nullptr;
      if (next && (next->flags & DVK_LINE_ABSORBED)) next = nullptr;  // an absorbed line ends its paragraph
      // The lines come from the analysis of an untrusted file: a damaged chain ends its paragraph.
      if (next && ++linesInPara > DVK_GALLEY_WALK_LIMIT) next = nullptr;
      if (!next) {
        if (paraNumber >= std::min<int32_t>(galley->paraCount, DVK_GALLEY_PARA_ROOM)) {
          DVKGalley* successor = galley->next;
          if (!successor || successor->hdr.written) return 0;
          if (successor->hdr.page && galley->hdr.page && successor->hdr.page != galley->hdr.page) {
            doc->currentPage = successor->hdr.page->pageIndex;
            flags |= kOtherPage;
          }
          flags |= kContinued;
          continuedFrom = galley;
          galley = successor;
          paraNumber = 0;
          galley->hdr.written = 1;
          continue;
        }
        DVKLine* first = galley->paras[paraNumber++];
        flags &= ~kJoining;
        if (!first) continue;
        if (first->flags & DVK_LINE_ABSORBED) continue;
        paraFirst = first;
        linesInPara = 0;
        next = first;
      }
      line = next;
      runNumber = 0;
      runs = LineRuns(line, rightToLeft());
      flags |= (line->flags & (kHardBreak | kNewPara | kListItem | kCellFirst)) | kNewLine;
      if (line->page) line->page->currentParagraph = line;
      return 1;
    }
    return 0;
  }
  DVKGalley* continuedFrom = nullptr;

  // The next run: 1 when one is current.
  int nextRun() {
    flags = (flags & kJoined) ? uint32_t(kJoining) : 0u;
    if (!line || runNumber >= static_cast<int32_t>(runs.runs.size())) {
      do {
        if (!nextLine()) return 0;
      } while (runs.runs.empty() && ++steps < DVK_GALLEY_WALK_LIMIT);
      if (runs.runs.empty()) return 0;
    }
    const int32_t index = runNumber++;
    runText = runs.runs[index];
    word = index < line->wordCount ? line->words[index] : nullptr;
    runFlags = index < line->wordCount ? line->wordFlags[index] : 0;
    if (flags & kJoining) flags &= ~(kHardBreak | kNewPara);
    if (features & DVK_FEATURE_DEHYPHENATION) {
      const int32_t count = static_cast<int32_t>(runs.runs.size());
      if (index == count - 1 && ((line->flags & kLineHyphen) || endsInHyphen(runText))) {
        dehyphenate();
      } else if (index == count - 2 && !runText.empty() && !isBlank(runText.back()) &&
                 !(runFlags & (DVK_WORD_SUPERSCRIPT | DVK_WORD_SUBSCRIPT))) {
        std::u16string last = runs.runs[count - 1];
        while (!last.empty() && isBlank(last.back())) last.pop_back();
        if (last.size() == 1 && isHyphen(last[0])) {
          // A hyphen drawn as a run of its own belongs to the word before it.
          runText += last;
          runNumber++;
          dehyphenate();
        }
      }
    }
    return 1;
  }

  // The first line after the current one, crossing paragraphs and linked galleys, without moving.
  DVKLine* peekNextLine() const {
    DVKLine* next = nextLineOfPara(paraFirst, line);
    if (next && !(next->flags & DVK_LINE_ABSORBED)) return next;
    const DVKGalley* g = galley;
    int32_t p = paraNumber;
    for (int guard = 0; g && guard < DVK_GALLEY_WALK_LIMIT; guard++) {
      if (p >= std::min<int32_t>(g->paraCount, DVK_GALLEY_PARA_ROOM)) {
        g = g->next;
        if (!g || g->hdr.written) return nullptr;
        p = 0;
        continue;
      }
      DVKLine* first = g->paras[p++];
      if (first && !(first->flags & DVK_LINE_ABSORBED)) return first;
    }
    return nullptr;
  }

  void dehyphenate() {
    DVKLine* next = peekNextLine();
    if (!next) return;
    // The first word of the next line: its letters, blanks and hyphens before them skipped.
    LineRuns nextRuns(next, rightToLeft());
    std::u16string nextWord;
    for (const std::u16string& r : nextRuns.runs) {
      for (ichar c : r) {
        if (nextWord.empty() && (isBlank(c) || isHyphen(c))) continue;
        if (!icharIsAlpha(c)) break;
        nextWord += c;
      }
      if (!nextWord.empty()) break;
    }
    // The last word of this line: the letters before the final hyphen.
    std::u16string text = runText;
    while (!text.empty() && (isBlank(text.back()) || isHyphen(text.back()))) text.pop_back();
    std::u16string lastWord;
    for (size_t i = text.size(); i > 0 && icharIsAlpha(text[i - 1]); i--) lastWord.insert(lastWord.begin(), text[i - 1]);
    if (lastWord.empty()) return;
    // The test reads the document's features: de-hyphenation is off while it runs.
    const uint32_t saved = doc->features;
    doc->features &= ~uint32_t(DVK_FEATURE_DEHYPHENATION);
    const bool join = !(runFlags & DVK_WORD_SUBSCRIPT) && !nextWord.empty() &&
                      macroDehyphenJoin(runway, lastWord.c_str(), nextWord.c_str()) == 1;
    doc->features = saved;
    if (join) {
      while (!runText.empty() && (isBlank(runText.back()) || isHyphen(runText.back()))) runText.pop_back();
    } else {
      while (!runText.empty() && isBlank(runText.back())) runText.pop_back();
    }
    flags |= kJoined;
  }

  int paragraphStart(DVKLine* first) {
    DVKPage* page = first ? first->page : nullptr;
    const int32_t savedFont = style->currentFontIndex;
    void* savedPara = page ? page->currentParagraph : nullptr;
    if (first && doc) style->currentFontIndex = statsFindFont(doc, first->mainSize, first->mainFont);
    if (page) page->currentParagraph = first;
    paraOpen = true;
    int rc = section(DVK_SECTION_PARA, 1);
    const int32_t id = entityOf(first);
    if (!rc && !isBody(id)) rc = entity(id, 1);
    // The statistics index was only for the start texts' macros; the runs' formatting keeps its own.
    style->currentFontIndex = savedFont;
    if (page) page->currentParagraph = savedPara;
    return rc;
  }

  int paragraphEnd(DVKLine* first) {
    const int32_t id = entityOf(first);
    // A link ends with the paragraph it stands in.
    int rc = dvkLinkClose(doc, style);
    // What the paragraph's runs left open closes inside it.
    if (!rc && !isBody(id)) {
      rc = charFormatCloseAll(doc, style);
      if (!rc) rc = entity(id, 0);
    }
    if (!rc) rc = style->sectionOutput ? section(DVK_SECTION_PARA, 0) : outputToNozzles(doc, map, u" ", 0);
    paraOpen = false;
    return rc;
  }

  int continueGalley() {
    DVKGalley* previous = continuedFrom;
    const bool span = (features & DVK_FEATURE_SPAN_GALLEYS) && previous && previous->hdr.entity == galley->hdr.entity &&
                      isBody(galley->hdr.entity);
    int rc = 0;
    if (!span) {
      if (paraOpen) rc = paragraphEnd(currentLines);
      if (!rc) rc = entity(previous ? previous->hdr.entity : DVK_ENTITY_NONE, 0);
      if (!rc) rc = section(DVK_SECTION_GALLEY, 0);
    }
    if (!rc && (flags & kOtherPage)) rc = section(DVK_SECTION_PAGE, 0);
    if (galley->hdr.page) galley->hdr.page->currentZoneBox = galley->hdr.box;
    if (!rc && (flags & kOtherPage)) rc = section(DVK_SECTION_PAGE, 1);
    if (!rc && !span) rc = section(DVK_SECTION_GALLEY, 1);
    if (!rc && !span) rc = entity(galley->hdr.entity, 1);
    return rc;
  }

  bool gapsWanted(int32_t kind) const {
    if (!(features & DVK_FEATURE_PARA_GAPS)) return false;
    return style->sectionOutput || (style->sections && style->sections[kind].forceOutput);
  }

  int breaks(int32_t n) {
    for (int32_t i = 0; i < n; i++)
      if (int rc = forcedBreak()) return rc;
    return 0;
  }

  // Blank lines between the paragraph that closes (from its first line) and the line that opens
  // the next one, in the same galley.
  int paragraphGapBreaks(DVKLine* closing) {
    if (!gapsWanted(DVK_SECTION_PARA) || (flags & kContinued) || !closing || !line) return 0;
    DVKLine* last = paraLastLine(closing);
    const int32_t lines = paraGapLines(last, line);
    if (lines <= 0) return 0;
    int32_t n = std::min(lines + 1, 4);
    if (style->spacingMode < 2) n--;
    return breaks(std::max(n, 1));
  }

  int32_t paraGapLines(DVKLine* a, DVKLine* b) const {
    if (!a || !b) return 0;
    const float leading = statsLeadingForSize(doc, a->mainSize);
    if (!(leading > 0)) return 0;
    ZPRect boxA = galleyLineBox(a), boxB = galleyLineBox(b);
    if (std::fabs(a->mainSize - b->mainSize) < 5e-4f && strcmp(a->mainFont, b->mainFont) == 0)
      return (boxA.bottom - boxB.top) / leading > 0.86f ? 1 : 0;
    return lineGapCount(a->page, a->flags & DVK_LINE_VERTICAL, &boxA, &boxB, a->mainSize);
  }

  // Blank lines between the galley written before and this one.
  int galleyGapBreaks(const DVKGalley* previous) {
    if (!gapsWanted(DVK_SECTION_GALLEY) || !(features & DVK_FEATURE_GALLEY_GAPS) || !previous || !galley) return 0;
    if ((galley->hdr.flags & DITEM_FLAG_IN_CELL) || galley->paraCount <= 0 || !galley->paras[0] ||
        !(galley->paras[0]->flags & DVK_LINE_NEW_PARA))
      return 0;
    if (galleyRelPos(previous, galley) & DVK_RELPOS_BELOW) {
      DVKLine* last = galleyLastLine(previous);
      if (!last) return 0;
      ZPRect boxA = galleyLineBox(last), boxB = galleyLineBox(galley->paras[0]);
      int32_t lines = lineGapCount(last->page, last->flags & DVK_LINE_VERTICAL, &boxA, &boxB, last->mainSize);
      if (lines <= 0) return 0;
      lines = std::min(lines, 3) + (style->spacingMode >= 2 ? 1 : 0);
      return breaks(lines);
    }
    return previous->next == galley ? 0 : breaks(1);
  }

  int step() {
    // A link covers the runs of one line.
    if (flags & (kContinued | kNewPara | kListItem | kNewLine)) {
      if (int rc = dvkLinkClose(doc, style)) return rc;
    }
    bool closedByContinue = false;
    if (flags & kContinued) {
      if (int rc = continueGalley()) return rc;
      closedByContinue = !(features & DVK_FEATURE_SPAN_GALLEYS);
    }
    if (flags & (kNewPara | kListItem)) {
      if (paraOpen) {
        if (int rc = paragraphGapBreaks(currentLines)) return rc;
      }
      if (paraOpen && !closedByContinue) {
        if (int rc = paragraphEnd(currentLines)) return rc;
      }
      paraOpen = false;
      currentLines = line;
      if (line->page) line->page->currentZoneBox = linesGetBox(line);
      if (int rc = paragraphStart(line)) return rc;
      if (!style->sectionOutput && !(flags & kCellFirst) && galley && (galley->hdr.flags & DITEM_FLAG_IN_CELL)) {
        if (int rc = forcedBreak()) return rc;
      }
    } else if (flags & kNewLine) {
      if (!paraOpen) {
        currentLines = line;
        if (int rc = paragraphStart(line)) return rc;
      } else if (!(flags & kCellFirst) && !(flags & kJoining)) {
        int rc = ((features & DVK_FEATURE_LINE_BREAKS) || (flags & kHardBreak)) ? forcedBreak()
                                                                                : outputDocumentText(doc, map, u"\n");
        if (rc) return rc;
      }
    }
    return textRun();
  }

  int textRun() {
    // Blanks before the run's first character are written plainly, outside its formatting.
    size_t lead = 0;
    while (lead < runText.size() && isBlank(runText[lead])) lead++;
    if (lead > 0) {
      if (int rc = outputDocumentText(doc, map, std::u16string(runText, 0, lead).c_str())) return rc;
    }
    if (lead == runText.size()) return 0;
    if (word && line && line->page) {
      // The anchor of a destination in front of the run, then the link around it.
      if (int rc = dvkPageWriteDestination(line->page, style, &word->box)) return rc;
      if (int rc = dvkLinkForRun(line->page, style, &word->box)) return rc;
    }
    if (line) setCurrentCharacter(line->page, word, runText[lead]);
    if (word) {
      ichar* markup = charFormatMarkupForRun(doc, style, word, runFlags);
      if (!markup) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      int rc = *markup ? outputToNozzles(doc, map, markup, 0) : 0;
      free(markup);
      if (rc) return rc;
    }
    const std::u16string text(runText, lead);
    DVKLookup* words = runwayFindWordMap(runway, "WordMap");
    int rc = words ? viaWordMap(words, text) : outputDocumentText(doc, map, text.c_str());
    // HIGHLIGHT counts the words written that show a character.
    if (!rc && runway->highlightCount > 0 && std::any_of(text.begin(), text.end(), [](ichar c) { return c > u' '; }))
      runway->highlightCount--;
    return rc;
  }

  // The run's text with every word the word map lists replaced by its target (its first letter
  // upper-cased when the word's is); the rest written as document text. The replacement is
  // expanded as macros only with "Raw Map Words".
  int viaWordMap(DVKLookup* list, const std::u16string& text) {
    const WordMapCache* cache = wordMapCacheOf(runway, list);
    if (!cache) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", "WordMap");
      return DVK_ERR_NO_MEMORY;
    }
    const auto& wordMap = cache->entries;
    std::u16string pending;
    size_t i = 0;
    while (i < text.size()) {
      if (!icharIsAlnum(text[i])) {
        pending += text[i++];
        continue;
      }
      size_t j = i;
      while (j < text.size() && icharIsAlnum(text[j])) j++;
      std::u16string word(text, i, j - i), key = word;
      for (auto& c : key) c = static_cast<char16_t>(icharToLower(c));
      auto found = wordMap.find(key);
      if (found == wordMap.end()) {
        pending += word;
      } else {
        if (int rc = outputDocumentText(doc, map, pending.c_str())) return rc;
        pending.clear();
        std::u16string replacement = found->second;
        if (icharIsUpper(word[0]) && !replacement.empty() && icharIsAlpha(replacement[0]))
          replacement[0] = static_cast<char16_t>(icharToUpper(replacement[0]));
        int rc = (features & DVK_FEATURE_RAW_MAP_WORDS) ? outputMacroText(doc, style, replacement.c_str())
                                                        : outputDocumentText(doc, map, replacement.c_str());
        if (rc) return rc;
      }
      i = j;
    }
    return outputDocumentText(doc, map, pending.c_str());
  }
};

}  // namespace

int outputDocumentText(DVKDoc* doc, DVKOutputMap* map, const ichar* text) {
  Runway* runway = doc ? doc->runway : nullptr;
  if (!runway || !text || !*text) return 0;
  DVKNozzle* top = runway->nozzleTop >= 0 ? runway->nozzles[runway->nozzleTop] : nullptr;
  const int32_t markup = top ? top->markup : DVK_NOZZLE_MARKUP_NONE;
  std::u16string out;
  std::u16string plain;
  auto flushPlain = [&]() -> bool {
    if (plain.empty()) return true;
    ichar* escaped = dvkMarkupEscape(markup, plain.c_str());
    if (!escaped) return false;
    out += escaped;
    free(escaped);
    plain.clear();
    return true;
  };
  for (const ichar* c = text; *c; c++) {
    const ichar unit = *c == DVK_BLANK_MARK ? u' ' : *c;
    // Ligatures are written as their letters, as readers of the page's text take them.
    if (const char* letters = icharLigatureLetters(unit); letters && !(map && dvkOutputMapFind(map, unit))) {
      for (const char* l = letters; *l; l++) plain += static_cast<ichar>(static_cast<unsigned char>(*l));
      continue;
    }
    const ichar* replacement = map ? dvkOutputMapFind(map, unit) : nullptr;
    if (replacement) {
      if (!flushPlain()) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      out += replacement;
    } else {
      plain += unit;
    }
  }
  if (!flushPlain()) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return outputToNozzles(doc, nullptr, out.c_str(), 0);
}

int outputGalleyItem(DVKStyle* style, DVKGalley* galley) {
  if (!style || !galley || galley->hdr.written) return 0;
  DVKPage* page = galley->hdr.page;
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !doc->runway) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "outputGalleyItem");
    return DVK_ERR_INVALID_ARG;
  }
  galley->hdr.written = 1;
  Writer w(style, doc);
  w.galley = galley;
  page->currentZoneBox = galley->hdr.box;
  page->currentCell = nullptr;
  const int32_t savedPage = doc->currentPage;
  int rc = w.section(DVK_SECTION_GALLEY, 1);
  if (!rc && !w.isBody(galley->hdr.entity)) rc = w.entity(galley->hdr.entity, 1);
  if (galley->paraCount <= 0) return rc;
  if (!rc && page->currentParagraph && tLastGalley && tLastGalley->hdr.page == page) rc = w.galleyGapBreaks(tLastGalley);
  while (!rc && w.nextRun()) rc = w.step();
  if (!rc) rc = dvkLinkClose(doc, style);
  if (!rc && w.paraOpen) rc = w.paragraphEnd(w.currentLines);
  if (!rc && !w.isBody(w.galley->hdr.entity)) rc = w.entity(w.galley->hdr.entity, 0);
  if (w.galley->hdr.page) w.galley->hdr.page->currentZoneBox = w.galley->hdr.box;
  if (!rc) rc = w.section(DVK_SECTION_GALLEY, 0);
  tLastGalley = w.galley;
  // A chain that went on to another page ends in that page's section; its own end comes from the
  // page that is written after it.
  if (w.flags & kOtherPage) doc->currentPage = savedPage;
  return rc;
}

void outputGalleyForget() { tLastGalley = nullptr; }

int outputLineRuns(DVKPage* page, DVKStyle* style, DVKLine* line) {
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !doc->runway || !style || !line) return 0;
  Writer w(style, doc);
  w.line = line;
  LineRuns runs(line, w.rightToLeft());
  for (size_t i = 0; i < runs.runs.size(); i++) {
    w.runText = runs.runs[i];
    w.word = static_cast<int32_t>(i) < line->wordCount ? line->words[i] : nullptr;
    w.runFlags = static_cast<int32_t>(i) < line->wordCount ? line->wordFlags[i] : 0;
    if (int rc = w.textRun()) return rc;
  }
  return dvkLinkClose(doc, style);
}
