/*
 * Builds the chain of text lines of a page's current paragraph from words, and decides when a word
 * must start a new paragraph instead. createNewLine opens a line with its first word and links it
 * after page->currentLine, lineAddWord extends a line's text, quad, gaps and fonts, and
 * isNewParagraph weighs a word against the current line and the chain before it. The page holds
 * the shared state: firstLine, currentLine, the dummy line, currentMarkedDict and the drop capital
 * fields. lineBuilderReset has to run before a new chain is begun, since it installs the dummy
 * line and drops the per-thread cache of the chain's box. The rest are measures and tests on
 * lines, such as dominant size, list labels, leaders and blank lines, which the paragraph decision
 * draws on.
 */
#include "analysis/dvklines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/dvklinecont.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparabreaks.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zptag.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zptextunicode.h"
#include "fonts/zpunicode.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zpbidi.h"
#include "text/zptext.h"

namespace {

// The lines before the current one of the chain under construction: their box and the current
// line's predecessor. Kept from word to word so that a long chain is not walked for every word.
struct ChainCache {
  // page, first and current together are the key of the cache: when one of them differs from the
  // page's state, the other two fields are rebuilt.
  const DVKPage* page = nullptr;
  const DVKLine* first = nullptr;
  const DVKLine* current = nullptr;
  DVKLine* prev = nullptr;
  // The union of the boxes of the lines that precede current. It has a meaning only while prev is
  // set; for the first line of a chain it stays all zero.
  ZPRect before{};
};
// One entry per thread, for one chain at a time; asking about another page replaces it.
thread_local ChainCache tChain;

// Yields the box of the lines before cur and cur's direct predecessor. With a matching key this
// costs nothing; otherwise the chain is walked once from its first line. When cur is the first
// line, *prev is NULL and *before is a zero box, so a caller must look at prev before it uses the
// box.
void chainBefore(DVKPage* page, DVKLine* cur, ZPRect* before, DVKLine** prev) {
  ChainCache& c = tChain;
  // Lines leave the chain only through lineChainFree and the builder's reset, which drop the
  // cache, so the pointers kept here are live while page, first and current line still match.
  const bool valid = c.page == page && c.first == page->firstLine && c.current == cur;
  if (!valid) {
    c = ChainCache{page, page->firstLine, cur, nullptr, {}};
    // The bound ends the walk even if the next pointers should form a ring.
    int64_t guard = 0;
    for (DVKLine* l = page->firstLine; l && l != cur && guard++ < (1 << 24); l = l->next) {
      ZPRect box;
      dvkQuadBounds(&box, &l->quad);
      // The first box is copied, not united: a union with the zeroed rectangle would pull the
      // origin of the page into the result.
      if (c.prev) dvkRectUnion(&c.before, &c.before, &box);
      else c.before = box;
      c.prev = l;
    }
  }
  *before = c.before;
  *prev = c.prev;
}

// createNewLine appended line after the current line: the cache moves on with it.
void chainAdvance(DVKPage* page, DVKLine* oldCurrent, DVKLine* line) {
  // With A and B in the chain and B current, the cache holds A's box and prev = A. Appending C
  // makes it the box of A and B, prev = B and current = C. If the cache described some other state
  // it is left as it is, because its key no longer matches and chainBefore rebuilds it.
  ChainCache& c = tChain;
  if (c.page != page || c.first != page->firstLine || c.current != oldCurrent) return;
  ZPRect box;
  dvkQuadBounds(&box, &oldCurrent->quad);
  if (c.prev) dvkRectUnion(&c.before, &c.before, &box);
  else c.before = box;
  c.prev = oldCurrent;
  c.current = line;
}

// Drops the whole entry when line is one of the pointers it holds, so that no later comparison is
// made with the address of a freed line.
void chainForget(const DVKLine* line) {
  ChainCache& c = tChain;
  if (line && (line == c.first || line == c.current || line == c.prev)) c = ChainCache{};
}

}  // namespace

// Returns a line that belongs to page but is not yet linked into its chain, or NULL after
// reporting the error. lineAddWord reads the counts, sizes and text of a fresh line at once, so
// they have to start at zero.
DVKLine* lineAlloc(DVKPage* page) {
  auto* line = static_cast<DVKLine*>(dvkCalloc(sizeof(DVKLine), "createNewLine"));
  if (!line) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("createNewLine"));
    return nullptr;
  }
  line->page = page;
  // The allocator may hand out the address of a line freed earlier. Without this, an old cache
  // entry could match the new line by its address alone.
  chainForget(line);
  return line;
}

// Frees line and its successors, but not the words they point to. The page's own pointers are not
// changed, so firstLine and currentLine must be reset before the page is used for building again.
void lineChainFree(DVKLine* line) {
  while (line) {
    // next has to be read before the line is released.
    DVKLine* next = line->next;
    chainForget(line);
    free(line);
    line = next;
  }
}

// Links a line that is already filled and makes it current. The chain cache is not moved on here;
// its key stops matching, and the next chainBefore walks the chain again.
void lineBuilderAppend(DVKPage* page, DVKLine* line) {
  if (!page || !line) return;
  if (!page->firstLine) {
    page->firstLine = line;
  } else if (page->currentLine && page->currentLine != page->dummyLine) {
    // The dummy line gets no successor, which keeps the placeholder out of the chain.
    page->currentLine->next = line;
  }
  page->currentLine = line;
}

// Starts an empty chain. The dummy line is allocated once per page and reused, so that currentLine
// is not NULL between paragraphs. The lines of the former chain are not freed here: whoever needs
// them must have taken firstLine before the call, or the last way to reach them through it is
// gone.
int lineBuilderReset(DVKPage* page) {
  if (!page) return 0;
  if (!page->dummyLine) {
    page->dummyLine = lineAlloc(page);
    if (!page->dummyLine) return DVK_ERR_NO_MEMORY;
  }
  page->firstLine = nullptr;
  page->currentLine = page->dummyLine;
  // The former lines may be freed after this point, so their pointers must not stay in the cache.
  if (tChain.page == page) tChain = ChainCache{};
  return 0;
}

// Frees the nodes alone, not what they may refer to.
void itemNodeListFree(DVKListNode* node) {
  while (node) {
    DVKListNode* next = node->next;
    free(node);
    node = next;
  }
}

// Covers line and all its successors, so passing the first line gives the box of the chain. NULL
// gives a zero box.
ZPRect linesGetBox(const DVKLine* line) {
  ZPRect box{};
  bool first = true;
  for (; line; line = line->next) {
    ZPRect bounds;
    dvkQuadBounds(&bounds, &line->quad);
    if (first) box = bounds;
    else dvkRectUnion(&box, &box, &bounds);
    first = false;
  }
  return box;
}

// ---- Page context ---------------------------------------------------------------------------

uint32_t lineDocFeatures(const DVKPage* page) {
  // Without a document no feature bit is set, so callers can test bits without checking the page
  // first.
  return page && page->document ? page->document->features : 0;
}

uint32_t lineDocXFeatures(const DVKPage* page) {
  return page && page->document ? page->document->xfeatures : 0;
}

// dflt is used only when there is no runway. A limit that is set to 0 comes back as 0 and does not
// fall back to dflt.
int32_t lineLimit(const DVKPage* page, int32_t number, int32_t dflt) {
  Runway* runway = page && page->document ? page->document->runway : nullptr;
  return runway ? runwayGetLimit(runway, number) : dflt;
}

// A text visual knows its own angle; for other words the slant of the quad stands in. The result
// is in degrees, like that of linePageAngle, with which isNewParagraph compares it.
double wordTextAngle(const DVKWord* word) {
  if (!word) return 0;
  if (word->visual && zpVisualGetType(word->visual) == ZPVISUAL_TEXT) return zpTextGetAngle(word->visual);
  return dvkQuadAngle(&word->quad);
}

// The mask folds any number of quarter turns into 0 to 3: 5 turns become 1, which is 90 degrees.
// Three turns give -90, not 270.
double linePageAngle(const DVKPage* page) {
  static constexpr double kAngles[4] = {0, 90, 180, -90};
  return page && page->quadSpace ? kAngles[page->quadSpace->quarterTurns & 3] : 0;
}

void* wordMarkedDict(const DVKWord* word) {
  if (!word || !word->visual || zpVisualGetType(word->visual) != ZPVISUAL_TEXT) return nullptr;
  return zpTextGetMarkedDict(word->visual);
}

namespace {

// An absolute tolerance of 0.0005, used for angles as well as for font sizes.
bool nearly(double a, double b) { return std::fabs(a - b) < 5e-4; }

ZPRect wordBox(const DVKWord* word) { return word->box; }

// The upright bounds of the line's quad; for a slanted line this box is larger than the line
// itself.
ZPRect lineBox(const DVKLine* line) {
  ZPRect box;
  dvkQuadBounds(&box, &line->quad);
  return box;
}

DVKDoc* pageDoc(const DVKPage* page) { return page ? page->document : nullptr; }

// Never reads past room units, so a text without a terminator within that range is cut there.
int32_t textLength(const ichar* text, int32_t room) {
  int32_t n = 0;
  if (!text) return 0;
  while (n < room && text[n]) n++;
  return n;
}

// A CMap with writing mode 1 sets its text vertically.
bool fontVertical(const DVKWord* word) {
  return word && word->font && word->font->encodingCMap && word->font->encodingCMap->wmode == 1;
}

bool startsLower(const ichar* text) { return text && text[0] && icharIsLower(text[0]) && icharIsAlpha(text[0]); }

// The visual's owner: the nearest enclosing form group, or NULL for the page itself.
ZPVisual* visualForm(ZPVisual* visual) {
  // Stops after ZP_GROUP_STACK_SIZE parents, so a damaged parent chain cannot keep the walk going.
  int guard = 0;
  for (ZPVisual* up = visual ? zpVisualGetParent(visual) : nullptr; up && guard < ZP_GROUP_STACK_SIZE;
       up = zpVisualGetParent(up), guard++) {
    if (up->type == ZPVISUAL_GROUP || up->type == ZPVISUAL_TEXT_GALLEY || up->type == ZPVISUAL_INTERACTIVE_FORM) {
      // kind exists only in the group structure, so the type must be tested before the cast.
      const uint8_t kind = reinterpret_cast<ZPGroup*>(up)->kind;
      if (kind == ZPGROUP_FORM || kind == ZPGROUP_FORM_CONTROL) return up;
    }
  }
  return nullptr;
}

// In render mode 7 text is not painted but added to the clipping path.
bool renderModeClip(const DVKWord* word) {
  return word && word->visual && zpVisualGetType(word->visual) == ZPVISUAL_TEXT &&
         zpTextGetRenderMode(word->visual) == 7;
}

// The line text up to its end, as a zero-terminated copy of the current line (for the sentence
// tests of the ichar services).
bool lineEndsSentence(const DVKLine* line) {
  // The separators and blank markers are this analysis's own characters, so they are removed or
  // replaced in a copy and the line keeps its text. If the copy cannot be made, the line counts as
  // not ending a sentence.
  ichar* text = convertWordBreak(line->text);
  if (!text) return false;
  // Blank markers count as spaces here.
  for (ichar* t = text; *t; t++)
    if (*t == DVK_BLANK_MARK) *t = u' ';
  const bool ends = istrEndsSentence(text) != 0;
  free(text);
  return ends;
}

bool fontIsBold(ZPFont* font) { return font && zpFontIsBold(font, nullptr, nullptr); }

// Whether the line ends with a paragraph mark this editor saved, in a document whose layout data
// is trusted: the paragraph ended there, however its lines happen to stand. The mark is drawn
// right after the line's last run and makes no word of its own (it draws nothing).
bool lineEndsWithStoredParaMark(const DVKPage* page, const DVKLine* line) {
  // The marks are looked for only on a page whose structure is valid and behind a line that has
  // words.
  if (!page->corePage || !zpPageHasValidStructure(page->corePage) || line->wordCount <= 0) return false;
  const DVKWord* last = line->words[line->wordCount - 1];
  ZPVisual* v = last ? (last->pageRun ? last->pageRun : last->visual) : nullptr;
  // Marks and property visuals the writer puts between them are passed over.
  for (int steps = 0; v && steps < 8; steps++) {
    // The first text visual met decides the answer; other visuals are skipped, and the search
    // gives up after eight steps.
    v = zpVisualWalkNext(v);
    if (!v || zpVisualGetType(v) != ZPVISUAL_TEXT) continue;
    return zpTextIsParaMark(v) != 0;
  }
  return false;
}

}  // namespace

// ---- Building -------------------------------------------------------------------------------

DVKLine* createNewLine(DVKPage* page, DVKWord* word) {
  // The word is added before the line is linked. The line stores a pointer to the word, so the
  // word has to outlive the line. NULL means a missing argument or no memory, and then the chain
  // is as it was.
  if (!page || !word) return nullptr;
  DVKLine* line = lineAlloc(page);
  if (!line) return nullptr;
  Runway* runway = page->document ? page->document->runway : nullptr;
  lineAddWord(runway, line, word);
  // Separators are written only when a following word arrives, so a count of 1 here means a word
  // of exactly one character.
  if (line->charCount == 1 && !(lineDocFeatures(page) & DVK_FEATURE_SHATTER_DOCUMENT)) {
    // A lone letter may be a drop capital; the word feeder tests the next word against it.
    page->dropCapPending = 1;
  }
  memcpy(line->mainFont, line->currentFont, sizeof line->mainFont);
  line->quad = word->quad;
  DVKLine* current = page->currentLine;
  if (current && current != page->dummyLine) {
    // A line that follows another belongs to the same paragraph until a caller says otherwise.
    line->paragraph = current->paragraph;
    current->next = line;
    // Must come after the links are made from the old current line and before currentLine changes
    // hands for the next query, so that the cached box takes in the line just left behind.
    chainAdvance(page, current, line);
  }
  if (!page->firstLine) page->firstLine = line;
  page->currentLine = line;
  page->lastLine = line;
  return line;
}

// Appends word to line: measures the gap, adds a separator and if needed a blank marker, then
// copies the text and updates fonts and quad. The result is 0 on each path, also when the word is
// left out because the line is full or the word is an overprint, so it does not tell whether the
// word was stored.
int lineAddWord(Runway* runway, DVKLine* line, DVKWord* word) {
  if (!line || !word) return 0;
  // The limit is kept in tenths: 89 means 8.9, the same as the default. At size 12 the threshold
  // is 12 / 8.9, about 1.35 units; a larger gap counts as a space. For the first word the size is
  // still 0, and so is the threshold.
  const int32_t limit = runway ? runwayGetLimit(runway, RUNWAY_LIMIT_FONT_SIZE_GAP_RATIO) : 0;
  const float ratio = limit != 0 ? static_cast<float>(limit) / 10.0f : 8.9f;
  const float spaceGap = line->currentSize / ratio;

  if (line->wordCount >= DVK_LINE_MAX_WORDS || line->charCount > DVK_LINE_TEXT_UNITS - 2) return 0;
  // Set again when the next word turns out to stand a space away.
  word->spaceAfter = 0;
  // isNewParagraph compares the next word's dictionary with this one.
  if (line->page) line->page->currentMarkedDict = wordMarkedDict(word);

  const ichar* src = word->text;
  float gap = 0;
  if (line->wordCount > 0) {
    gap = quadBaselineGap(&line->quad, &word->quad);
    // A right-to-left diacritic may be placed away from its letter. Treating its gap as 0 prevents
    // a blank marker between the letter and its mark.
    if (gap > spaceGap && gap < word->size && src && src[0] && icharIsRTL(src[0]) && icharIsDiacritic(src[0]))
      gap = 0;
    // One separator stands between neighbouring words and is never doubled here; later steps look
    // at text[n - 2] for the last real character before it.
    if (line->charCount > 0 && line->text[line->charCount - 1] != DVK_WORD_BREAK &&
        line->charCount < DVK_LINE_TEXT_UNITS - 1) {
      line->text[line->charCount++] = DVK_WORD_BREAK;
      line->text[line->charCount] = 0;
    }
  }

  if (word->flags & DVK_WORD_SUBSCRIPT) {
    // A subscript joins the line as it is.
  } else if (gap <= spaceGap && spaceGap > 0) {
    DVKWord* last = line->wordCount > 0 ? line->words[line->wordCount - 1] : nullptr;
    // An overprinted letter: the same letter again at (nearly) the same place.
    if (line->wordCount == 1 && src && src[0] && !src[1] && src[0] == line->text[0] &&
        nearly(wordTextAngle(word), 0)) {
      // The two places count as one when the left edges differ by less than an eighth of the
      // letter's width, for example by less than 1 unit for a letter 8 units wide. The word is
      // then left out of the line, so the letter is not read twice.
      float width = 0;
      dvkQuadGetSize(&word->quad, &width, nullptr);
      if (std::fabs(word->box.left - line->quad.pt[1].x) < width / 8) return 0;
    }
    if (last) {
      const bool sameSkew = !last->visual || !word->visual ||
                            (zpTextIsSkewed(last->visual) != 0) == (zpTextIsSkewed(word->visual) != 0);
      // Handles a line that ends in a space over which the new word is set back: the word starts
      // left of the line's end by more than the threshold, and still does when the gap before the
      // last word is added. Such a space separates nothing that can be seen.
      const int32_t n = line->charCount;
      if (sameSkew && n >= 2 && line->text[n - 1] == DVK_WORD_BREAK && line->text[n - 2] == u' ' &&
          gap < -spaceGap && -spaceGap > line->gaps[line->wordCount - 1] + gap) {
        bool keep = false;
        if (line->wordCount > 2) {
          // The space stays if the word before the last one is more than a threshold away from the
          // new word.
          const DVKWord* before = line->words[line->wordCount - 2];
          keep = dvkRectGap(&word->box, &before->box) > spaceGap;
        }
        if (!keep) {
          // The separator takes the trailing space's place.
          line->text[n - 2] = DVK_WORD_BREAK;
          line->charCount = n - 1;
          line->text[line->charCount] = 0;
          const int32_t m = line->charCount;
          if (m >= 2 && line->text[m - 2] == DVK_WORD_BREAK) {
            // The last word was only a space: it leaves the line (the page keeps it).
            line->wordCount--;
            line->charCount = m - 1;
            line->text[line->charCount] = 0;
          }
          // The line held nothing but that space, so it starts afresh and the new word becomes its
          // first.
          if (line->wordCount == 1 && line->text[0] == DVK_WORD_BREAK) {
            line->wordCount = 0;
            line->charCount = 0;
            line->text[0] = 0;
          }
        }
      }
      if (line->wordCount > 0 && wordIsLigatureSpace(line->words[line->wordCount - 1], word) > 0 && src && src[0]) {
        // The ligature's glyph carries the space: the word loses it in the analysis's records
        // only; its visual stays as the page has it.
        src++;
        word->text = const_cast<ichar*>(src);
      }
    }
  } else if (line->wordCount > 0) {
    // The gap is wide enough for a space. If neither side brings a real one, a blank marker takes
    // its place: "cat|" followed by "dog" gets the marker between separator and "d". spaceAfter
    // records the same fact for lineMakeText, which works from the words and not from this text.
    DVKWord* last = line->words[line->wordCount - 1];
    const bool wordStartsSpace = src && src[0] == u' ';
    const int32_t n = line->charCount;
    const ichar before = n >= 2 ? line->text[n - 2] : 0;
    const bool lastEndsSpace = last && last->text && textLength(last->text, DVK_LINE_TEXT_UNITS) > 0 &&
                               last->text[textLength(last->text, DVK_LINE_TEXT_UNITS) - 1] == u' ' &&
                               (icharIsSpace(before) != 0);
    // The marker needs room for the word after it.
    if (!wordStartsSpace && !lastEndsSpace && line->charCount < DVK_LINE_TEXT_UNITS - 2) {
      line->text[line->charCount++] = DVK_BLANK_MARK;
      line->text[line->charCount] = 0;
      if (last) last->spaceAfter = 1;
    }
  }

  // Read only now, because the steps above may have taken words out of the line.
  const int32_t index = line->wordCount;
  // gaps holds the distance to the preceding word's end, offsets the distance from the start of
  // the line. Both are 0 for the first word.
  line->gaps[index] = index > 0 ? gap : 0;
  line->offsets[index] = index > 0 ? word->box.left - line->quad.pt[1].x : 0;

  // Flagged words such as subscripts do not change the line's current font and size, so the gap
  // threshold of the following word is still based on the normal text.
  if (word->flags == 0) {
    char font[DVK_FONT_NAME_BYTES] = {};
    float size = word->size;
    if (lineFontAtWord(line->page, font, &size, word) == 0) {
      memcpy(line->currentFont, font, sizeof font);
      line->currentSize = size;
    }
    // The word's own text is not counted yet. A first word finds 0 characters and sets the main
    // size; after a one-letter word and its separator the count is 2, and the main size stays.
    if (!nearly(line->currentSize, line->mainSize) && line->charCount < 2) {
      line->mainSize = line->currentSize;
      memcpy(line->mainFont, line->currentFont, sizeof line->mainFont);
    }
  }

  line->words[index] = word;
  // Kept so that the weight below counts just the characters this word adds.
  const int32_t entry = line->charCount;
  int32_t copied = 0;
  for (; src && src[copied] && line->charCount < DVK_LINE_TEXT_UNITS - 2; copied++)
    line->text[line->charCount++] = src[copied];
  line->text[line->charCount] = 0;
  // Nothing of a non-empty word fitted. wordCount is not raised, so the slot written above does
  // not count as used. A word with no text at all goes on and is stored.
  if (copied == 0 && src && src[0]) return 0;
  // The sum of characters times size: five characters at size 12 add 60.
  line->weightedSize += static_cast<float>(line->charCount - entry) * line->currentSize;
  if (index == 0) line->quad = word->quad;
  else dvkQuadUnion(&line->quad, &line->quad, &word->quad);
  line->wordFlags[index] = word->flags;
  line->wordCount++;
  return 0;
}

// Returns 1 when word must start a new paragraph and 0 when it goes on with the current one. The
// first test that decides wins, so their order matters: clip text, forms, stored marks and marked
// content come before geometry, and geometry before fonts and labels. *reason is written only on
// some of the breaks, so the caller must give it a value beforehand. page->lastParaMarked and
// page->dropCapPending may change on the way.
int isNewParagraph(DVKPage* page, DVKWord* word, uint32_t* reason, int force) {
  if (!page || !word) return 1;
  const uint32_t features = lineDocFeatures(page);
  DVKDoc* doc = pageDoc(page);
  if (features & DVK_FEATURE_SHATTER_DOCUMENT) return 1;
  DVKLine* cur = page->currentLine;
  // There is nothing to continue yet.
  if (!page->firstLine || !cur || cur == page->dummyLine || cur->wordCount == 0) {
    page->lastParaMarked = wordGetStructElem(word);
    return 1;
  }
  auto because = [reason](uint32_t bit) {
    if (reason) *reason = bit;
    return 1;
  };
  DVKWord* first = cur->words[0];
  DVKWord* last = cur->words[cur->wordCount - 1];

  // Clip text (render mode 7) belongs to the clip group that it opened.
  const bool wordClip = renderModeClip(word), firstClip = renderModeClip(first);
  if (wordClip) {
    // Clip text goes on only within its own clip group and only if nothing was drawn between;
    // otherwise joining the two would change what the clip applies to.
    if (firstClip && zpTextGetClipGroup(word->visual) == zpTextGetClipGroup(first->visual) &&
        !zpVisualDrawnBetween(&page->mediaBox, first->visual, word->visual))
      return 0;
    return because(DVK_LINE_CLIP_BREAK);
  }
  if (firstClip) return because(DVK_LINE_CLIP_BREAK);
  // Text of a form and text outside it, or of two forms, never share a paragraph.
  if (visualForm(word->visual) != visualForm(first->visual)) return 1;
  if (lineEndsWithStoredParaMark(page, cur)) {
    page->lastParaMarked = wordGetStructElem(word);
    return because(DVK_LINE_NEW_PARA);
  }

  // For a word with a marked dictionary that dictionary settles the matter, together with the MCID
  // in a tagged document: position, size and labels are not looked at.
  void* dict = wordMarkedDict(word);
  if (dict) {
    if (dict != page->currentMarkedDict) return because(DVK_LINE_CLIP_BREAK);
    if (doc && doc->tagged && word->visual && first->visual && zpTextGetMCID(word->visual) != zpTextGetMCID(first->visual))
      return because(DVK_LINE_OTHER_MCID);
    return 0;
  }

  ZPRect L = lineBox(cur);
  // chain covers the whole paragraph so far, L just its current line. Indents are judged by the
  // width of chain, because the current line may be short.
  ZPRect chain = L;
  DVKLine* prevLine = nullptr;
  {
    ZPRect before;
    chainBefore(page, cur, &before, &prevLine);
    if (prevLine) dvkRectUnion(&chain, &before, &L);
  }
  ZPRect W = wordBox(word);
  const double pageAngle = linePageAngle(page);
  const double angle = wordTextAngle(word);
  // Line and word are turned back by the word's angle, so that the differences of left and bottom
  // below measure along and across the text even when it is slanted.
  if (!nearly(angle, pageAngle)) {
    ZPQuad lq = cur->quad, wq = word->quad;
    zpQuadRotate(&lq, -angle, 0, 0);
    zpQuadRotate(&wq, -angle, 0, 0);
    dvkQuadBounds(&L, &lq);
    dvkQuadBounds(&W, &wq);
  }
  // force leaves out the zone and rule tests and nothing else. A run of leaders is exempt too,
  // since it may reach from one zone into the next.
  if (!force) {
    const DVKZone chainZone = zoneInfoForRect(page, &chain);
    const DVKZone wordZone = zoneInfoForRect(page, &W);
    if ((chainZone.id != wordZone.id || lineRuleBetween(page, &L, &W) > 0) &&
        !(word->visual && zpTextIsLeaderRun(word->visual)))
      return because(DVK_LINE_OTHER_ZONE);
  }
  page->lastParaMarked = wordGetStructElem(word);
  // A word at another angle than the last word of the line cannot belong to the same text.
  if (std::fabs(wordTextAngle(last) - angle) > 0.1) return because(DVK_LINE_STEP);
  if (!(lineDocXFeatures(page) & DVK_XFEATURE_IGNORE_CLIPS) && last->visual && word->visual &&
      clipSeparates(last->visual, word->visual))
    return because(DVK_LINE_OTHER_ZONE);
  if (lineIsBlank(page->firstLine) > 0) return because(DVK_LINE_CLIP_BREAK);
  if (fontVertical(word)) return verticalNewColumn(page, word);

  // Q is the unit for the vertical distances below, which makes the limits independent of the text
  // size.
  const float Q = lineDominantSize(cur);
  if (Q <= 0) return 1;
  auto leading = [doc](float size) {
    // Without a measured leading the common 1.2 line spacing stands in.
    const float ratio = doc ? statsLeadingForSize(doc, size) : 0;
    return ratio > 0 ? ratio : 1.2f;
  };
  const float m = leading(cur->mainSize > 0 ? cur->mainSize : Q);
  // The distance between the baselines in multiples of the size: 14.4 units at size 12 give 1.2.
  // It is negative when the word stands higher than the line.
  const float drop = (L.bottom - W.bottom) / Q;
  // The distance may exceed the expected leading by 0.3. With 1.2 expected, 1.5 still passes,
  // which is 18 units at size 12. A break needs both the leading of the main size and that of the
  // dominant size to fail, so a line of mixed sizes is not split too early.
  auto stepTest = [&](float ratio) { return drop - ratio > 0.3f || W.bottom > L.top || drop < 0; };
  if (stepTest(m) && stepTest(leading(Q))) return because(DVK_LINE_STEP);

  const bool endsSentence = lineEndsSentence(cur);
  // A line set out to the left of the text of the bullet item above it is no part of that item,
  // though it stands as far below it as the items stand apart: the spacing changing after it says
  // nothing of where its own paragraph ends (the leading pass breaks it from the item).
  bool afterItem = false;
  if (prevLine) {
    int32_t itemText = -1;
    int bullet = 0;
    if (paraLineLabelEnd(prevLine, &itemText, &bullet) > 0 && bullet && itemText > 0 && itemText < prevLine->wordCount)
      if (const DVKWord* text = prevLine->words[itemText])
        afterItem = L.left < text->box.left - 1 && L.left < lineBox(prevLine).left - 1;
  }
  if (DVKLine* prev = afterItem ? nullptr : prevLine) {
    // Compares the step to this word with the step between the two lines before it. A change of
    // more than 0.1 is not enough alone: either a sentence has ended and the word does not start
    // in lower case, or the size differs by more than 25 whole percent. At size 10 a word of size
    // 13 gives 30 and breaks.
    const float prevGap = (lineBox(prev).bottom - L.bottom) / Q;
    if (std::fabs(prevGap - drop) > 0.1f &&
        ((endsSentence && !startsLower(word->text)) ||
         std::trunc(std::fabs(word->size - Q) * 100 / Q) > 25)) {
      // The line ends in a subscript with the same size and font as the new word, so the change of
      // spacing comes from the lowered word and not from a new paragraph.
      if ((cur->wordFlags[cur->wordCount - 1] & DVK_WORD_SUBSCRIPT) && nearly(last->size, word->size) &&
          last->fontKey && word->fontKey && strcmp(last->fontKey, word->fontKey) == 0)
        return 0;
      return because(DVK_LINE_STEP);
    }
  }
  // A single bold line followed by text that is not bold is taken as a heading.
  if (page->firstLine == cur && lineEndsBold(cur) > 0 && !fontIsBold(word->font)) return 1;
  // In state 2 dropCapBox holds the area of a drop capital. A word within its height, give or take
  // 1 unit, stands beside the capital and goes on with the paragraph.
  if (page->dropCapPending == 2 && W.top <= page->dropCapBox.top + 1 && W.bottom >= page->dropCapBox.bottom - 1)
    return 0;

  // The indent tests below take the left edge as the start of a line, so they are skipped for text
  // that does not run left to right, and also when the copy fails.
  ichar* plain = convertWordBreak(cur->text);
  const bool ltr = plain && zpBidiIsLeftToRight(plain);
  free(plain);
  if (ltr) {
    // A sixtieth of the paragraph's width: 8 units for a width of 480.
    const float indent = (chain.right - chain.left) / 60;
    const bool wordLowerOrPunct = word->text && word->text[0] && (startsLower(word->text) || icharIsPunct(word->text[0]));
    if (W.left - L.left > indent && !wordLowerOrPunct) {
      int32_t textStart = -1;
      int bullet = 0;
      // A word within 1 unit of the text behind the label is the hanging second line of a list
      // item, not an indented new paragraph.
      if (paraLineLabelEnd(cur, &textStart, &bullet) > 0 && textStart > 0 && textStart < cur->wordCount &&
          std::fabs(W.left - cur->words[textStart]->box.left) <= 1)
        return 0;
      // Under a labelled line an indent is expected, so it breaks only when the current line has
      // no label.
      if (listLabelKind(doc, cur->text) == 0)
        return because(listLabelKind(doc, word->text) ? DVK_LINE_LIST_ITEM : DVK_LINE_INDENT);
    }
    if (prevLine && std::fabs(L.left - W.left) > indent && endsSentence)
      return because(DVK_LINE_INDENT);
    // The word ends far to the left of the line, by more than half the line's width.
    if (L.left - W.right > (L.right - L.left) / 2) return because(DVK_LINE_INDENT);
    // The offset of the baselines in percent of the size. Below 3 the word stands practically at
    // the height of the line, and is therefore not the start of a next line; to the left of the
    // line up to 10 is allowed for this.
    const float step = std::fabs(W.bottom - L.bottom) * 100 / Q;
    if (step < 3 || (W.right < L.left && step < 10)) return because(DVK_LINE_NEW_PARA);
  }
  // The word has passed the geometric tests, so a waiting drop capital no longer applies.
  page->dropCapPending = 0;

  if (word->text && word->text[0] == u' ' && word->text[1] == u' ') return because(DVK_LINE_INDENT);
  if (word->text && word->text[0] == 0x00B6) return because(DVK_LINE_STEP);

  // Font and size are compared with the last word that is typical of the line: lone spaces and
  // flagged words are passed over, and the first word stands in if no other is left.
  const DVKWord* r = nullptr;
  for (int32_t i = cur->wordCount - 1; i >= 0 && !r; i--) {
    const DVKWord* w = cur->words[i];
    const bool loneSpace = w->text && w->text[0] && !w->text[1] && icharIsSpace(w->text[0]);
    if (!loneSpace && cur->wordFlags[i] == 0) r = w;
  }
  if (!r) r = first;
  // A difference above 3 always breaks; one between 1.5 and 3 breaks only after the end of a
  // sentence.
  const float d = std::fabs((r ? r->size : 0) - word->size);
  if (d > 3) return 1;
  if (d > 1.5f && d < 3 && endsSentence) return 1;
  // Ranks count only if both the reference word and the line's main font have one. Then a word
  // whose font has none breaks, as does another font with a size difference of 1 or more.
  if (r && doc && statsGetFontRank(doc, r->size, r->fontKey ? r->fontKey : "") > 0 &&
      statsGetFontRank(doc, cur->mainSize, cur->mainFont) > 0) {
    if (statsGetFontRank(doc, word->size, word->fontKey ? word->fontKey : "") <= 0) return 1;
    if (word->fontKey && r->fontKey && strcmp(word->fontKey, r->fontKey) != 0 && d >= 1) return 1;
  }
  // Off unless the limit is set: then any change of font starts a paragraph.
  if (lineLimit(page, RUNWAY_LIMIT_PARA_FONT_DIFF, 0) != 0 && word->fontKey &&
      strcmp(word->fontKey, cur->currentFont) != 0)
    return 1;
  // A label alone is not enough, because a wrapped line may happen to begin with something like
  // "12."; the sentence must have ended or the paragraph must be a list already.
  if (listLabelKind(doc, word->text) && (endsSentence || chainIsList(page) > 0)) return because(DVK_LINE_LIST_ITEM);
  if (lineIsLeaderDots(cur->text) > 0) return because(DVK_LINE_HARD_BREAK);
  if (W.left > chain.right) return 1;
  const bool threeLines = page->firstLine->next && page->firstLine->next->next;
  // A word set far out to the left breaks only if the paragraph has at least three lines, since
  // the left edge of a shorter one says little.
  if (chain.left - W.left > 44 && threeLines && endsSentence && !startsLower(word->text))
    return 1;
  if (lineCharCount(cur) == 1 && cur->text[0] == u' ' && wordIsTrueSpace(doc ? doc->runway : nullptr, first) > 0)
    return because(DVK_LINE_STEP);
  if (listItemRepeats(page->firstLine, word) > 0) return because(DVK_LINE_LIST_ITEM);
  return 0;
}

// The chain is linked forwards only, so this walks from the first line. NULL for the first line
// and for a line that is not in the chain.
DVKLine* lineFindPrevious(DVKLine* line) {
  if (!line || !line->page) return nullptr;
  int64_t guard = 0;
  for (DVKLine* l = line->page->firstLine; l && guard < (1 << 24); l = l->next, guard++)
    if (l->next == line) return l;
  return nullptr;
}

// ---- Measures -------------------------------------------------------------------------------

ZPQuad linesGetQuad(const DVKLine* line) {
  // Like linesGetBox but keeps the slant, as it unites the quads and not their bounds.
  ZPQuad quad{};
  bool first = true;
  for (; line; line = line->next) {
    if (first) quad = line->quad;
    else dvkQuadUnion(&quad, &quad, &line->quad);
    first = false;
  }
  return quad;
}

// Blank markers and spaces are counted, separators are not, so the result can be lower than
// charCount.
int32_t lineCharCount(const DVKLine* line) {
  if (!line) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++)
    if (line->text[i] != DVK_WORD_BREAK) n++;
  return n;
}

int32_t chainCharCount(const DVKLine* line) {
  int32_t n = 0;
  for (; line; line = line->next) n += lineCharCount(line);
  return n;
}

// Counts runs between spaces, not entries of words: a word drawn in two touching pieces, with just
// a separator between them, is one. With a blank marker between the pieces the result would be 2.
int32_t lineWordCount(const DVKLine* line) {
  if (!line) return 0;
  int32_t n = 0;
  bool inRun = false;
  for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++) {
    const ichar c = line->text[i];
    if (c == u' ' || c == DVK_BLANK_MARK) {
      inRun = false;
    } else if (!inRun) {
      // The word separator alone neither starts nor ends a run.
      if (c == DVK_WORD_BREAK) continue;
      inRun = true;
      n++;
    }
  }
  return n;
}

int32_t chainWordCount(const DVKLine* line) {
  int32_t n = 0;
  for (; line; line = line->next) n += lineWordCount(line);
  return n;
}

int32_t chainLineCount(const DVKLine* line) {
  int32_t n = 0;
  for (; line; line = line->next) n++;
  return n;
}

// Builds the text from the words and not from line->text, so it is not cut at the line's text
// limit. A separator follows each word, and a space precedes it where a gap was seen or where the
// next line follows. The caller frees the result; NULL on failure.
ichar* lineMakeText(const DVKLine* line) {
  if (!line) return nullptr;
  size_t room = 1;
  // Two more units per word, for the space and the separator; the initial 1 is for the terminator.
  for (int32_t i = 0; i < line->wordCount; i++) room += istrlen(line->words[i]->text) + 2;
  auto* out = static_cast<ichar*>(dvkMalloc(room * sizeof(ichar), "Line text"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Line text"));
    return nullptr;
  }
  size_t n = 0;
  for (int32_t i = 0; i < line->wordCount; i++) {
    const DVKWord* w = line->words[i];
    for (const ichar* t = w->text; t && *t; t++) out[n++] = *t;
    if (w->spaceAfter || (i == line->wordCount - 1 && line->next)) out[n++] = u' ';
    out[n++] = DVK_WORD_BREAK;
  }
  out[n] = 0;
  return out;
}

// Returns a copy without the separators, which the caller frees. Blank markers stay in it. The
// room for the full length is enough, since characters are only left out.
ichar* convertWordBreak(const ichar* text) {
  const size_t len = istrlen(text);
  auto* out = static_cast<ichar*>(dvkMalloc((len + 1) * sizeof(ichar), "convertWordBreak"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("convertWordBreak"));
    return nullptr;
  }
  size_t n = 0;
  for (size_t i = 0; i < len; i++)
    if (text[i] != DVK_WORD_BREAK) out[n++] = text[i];
  out[n] = 0;
  return out;
}

// The size that most characters of the line have: 3 characters at 12 and 10 at 9 give 9. On a tie
// the size met first wins, and a line without words gives its main size.
float lineDominantSize(const DVKLine* line) {
  if (!line) return 0;
  if (line->wordCount <= 0) return line->mainSize;
  float sizes[DVK_LINE_MAX_WORDS];
  int32_t counts[DVK_LINE_MAX_WORDS];
  int32_t kinds = 0;
  for (int32_t i = 0; i < line->wordCount && i < DVK_LINE_MAX_WORDS; i++) {
    const DVKWord* w = line->words[i];
    const int32_t chars = static_cast<int32_t>(istrlen(w->text));
    int32_t k = 0;
    while (k < kinds && !nearly(sizes[k], w->size)) k++;
    if (k == kinds) {
      sizes[kinds] = w->size;
      counts[kinds++] = 0;
    }
    counts[k] += chars;
  }
  int32_t best = 0;
  for (int32_t k = 1; k < kinds; k++)
    if (counts[k] > counts[best]) best = k;
  return sizes[best];
}

// Finds the font in force at the end of the word: the pieces of its text are searched from the
// last to the first for one whose font and size the statistics know, looking at no more than the
// first 300. A text of one piece, or one with no known font, gives the word's own font and size.
// Names too long for the buffer are cut.
int lineFontAtWord(DVKPage* page, char* fontOut, float* sizeOut, const DVKWord* word) {
  if (!fontOut || !sizeOut || !word) return DVK_ERR_INTERNAL;
  DVKDoc* doc = pageDoc(page);
  if (doc && word->visual && zpVisualGetType(word->visual) == ZPVISUAL_TEXT) {
    const int32_t pieces = zpTextCountPieces(word->visual);
    for (int32_t i = std::min<int32_t>(pieces, 300) - 1; pieces > 1 && i >= 0; i--) {
      ZPVisual* piece = zpTextGetPiece(word->visual, i);
      if (!piece) continue;
      const char* name = statsFontNameOf(doc, zpTextGetFont(piece));
      const float size = zpTextGetFontSize(piece);
      if (name && statsFindFont(doc, size, name) >= 0) {
        snprintf(fontOut, DVK_FONT_NAME_BYTES, "%s", name);
        *sizeOut = size;
        return 0;
      }
    }
  }
  snprintf(fontOut, DVK_FONT_NAME_BYTES, "%s", word->fontKey ? word->fontKey : "");
  *sizeOut = word->size;
  return 0;
}

// Looks at the first and last word alone; a lighter word between them goes unnoticed.
int lineEndsBold(const DVKLine* line) {
  if (!line || line->wordCount <= 0) return 0;
  return fontIsBold(line->words[0]->font) && fontIsBold(line->words[line->wordCount - 1]->font);
}

// Returns 1 when no word shows a visible character, which includes a line without words. The
// visual's Unicode text is preferred to the word record, and words in special fonts are passed
// over. The array is freed before the result is acted on, so the early return does not leak it.
int lineIsBlank(const DVKLine* line) {
  if (!line) return 0;
  for (int32_t i = 0; i < line->wordCount; i++) {
    const DVKWord* w = line->words[i];
    if (w->font && zpFontIsSpecial(w->font)) continue;
    ZPCharArray* chars = (w->visual && zpVisualGetType(w->visual) == ZPVISUAL_TEXT) ? zpTextGetUnicode(w->visual) : nullptr;
    if (chars) {
      if (w->font) zpFontMarkBlankCodes(w->font, chars);
      bool blank = true;
      for (uint64_t k = 0; k < chars->count && blank; k++) {
        const uint16_t u = chars->chars[k].unicode;
        blank = u == u' ' || u == DVK_WORD_BREAK || u == DVK_BLANK_MARK;
      }
      free(chars);
      if (!blank) return 0;
    } else {
      for (const ichar* t = w->text; t && *t; t++)
        if (*t != u' ' && *t != DVK_WORD_BREAK && *t != DVK_BLANK_MARK) return 0;
    }
  }
  return 1;
}

// The count holds repetitions of the leader: its first character sets 0 and four more bring it to
// 4. So ". . . . ." is a leader and "..." is not. A change from dots to dashes starts over, and
// other characters reset the count.
int lineIsLeaderDots(const ichar* text) {
  if (!text) return 0;
  ichar leader = 0;
  int count = 0;
  for (size_t i = 0; text[i] && i < (1u << 24); i++) {
    const ichar c = text[i];
    if (c == u'-' || c == u'.' || c == u'_') {
      if (c == leader) {
        if (++count >= 4) return 1;
      } else {
        leader = c;
        count = 0;
      }
    } else if (c == u' ' || c == DVK_WORD_BREAK || c == DVK_BLANK_MARK) {
      // Spaces between leader characters change nothing.
    } else {
      count = 0;
    }
  }
  return 0;
}

namespace {

bool labelClose(ichar c) { return c == u')' || c == u'.' || c == u']'; }

bool isWhite(ichar c) { return c == DVK_BLANK_MARK || icharIsSpace(c); }

}  // namespace

// Gives the kind of list label that text starts with: 1 for a bullet, 2 for a number or a dash, 8
// for a numeral of i, l, v and x, 4 for a single letter, 0 for none. It is 0 as well when the
// document has list breaks switched off. Opening brackets are skipped first, so "(3)" and "3)" are
// alike.
int32_t listLabelKind(DVKDoc* doc, const ichar* text) {
  if (!doc || !(doc->xfeatures & DVK_XFEATURE_LIST_BREAKS) || !text) return 0;
  const ichar* t = text;
  while (*t == u'(' || *t == u'[' || *t == u'{') t++;
  if (*t == u'*' || *t == 0x0080 || *t == 0x00B7 || *t == 0x2022) return 1;
  // A number below 100 closed by ")", "." or "]".
  {
    // Separators after the first digit are ignored, so a "12." drawn as two words still reads as
    // 12. The limit of six digits keeps value from overflowing; "120." is rejected for being 100
    // or more.
    const ichar* p = t;
    int value = 0, digits = 0;
    while ((icharIsDigit(*p) || (*p == DVK_WORD_BREAK && digits > 0)) && digits < 6) {
      if (icharIsDigit(*p)) {
        value = value * 10 + (*p - u'0');
        digits++;
      }
      p++;
    }
    if (digits > 0 && value < 100 && labelClose(*p)) return 2;
  }
  {
    // Tested before the single letter, so "i." gives 8 while "a." gives 4. The order of the
    // letters is not checked.
    const ichar* p = t;
    while (*p && (icharToLower(*p) == u'i' || icharToLower(*p) == u'l' || icharToLower(*p) == u'v' ||
                  icharToLower(*p) == u'x'))
      p++;
    if (p > t && labelClose(*p)) return 8;
  }
  if (icharIsAlpha(t[0]) && labelClose(t[1])) {
    // Tells abbreviations from labels: in "e.g." the fourth character is a full stop as well, so
    // the result is 0.
    if (istrlen(text) >= 4 && text[3] == u'.') return 0;
    return 4;
  }
  {
    // A number without a closing mark needs more evidence: a value from 2 to 99, a space and then
    // text that does not start in lower case. "12 Apples" gives 2, "12 apples" gives 0.
    const ichar* p = t;
    int value = 0, digits = 0;
    while (icharIsDigit(*p) && digits < 6) {
      value = value * 10 + (*p - u'0');
      digits++;
      p++;
    }
    if (digits > 0 && value >= 2 && value <= 99) {
      if (*p == DVK_WORD_BREAK) p++;
      if (isWhite(*p)) {
        while (isWhite(*p) || *p == DVK_WORD_BREAK) p++;
        if (*p && istrStartsNotLower(p)) return 2;
      }
    }
  }
  // A dash counts only if it stands apart from the text and the text does not start in lower case.
  if (icharIsHyphen(t[0])) {
    const ichar* p = t + 1;
    if (isWhite(*p) || *p == DVK_WORD_BREAK) {
      while (isWhite(*p) || *p == DVK_WORD_BREAK) p++;
      if (*p && istrStartsNotLower(p)) return 2;
    }
  }
  return 0;
}

// The first line speaks for the whole chain, by its flag or by its label.
int chainIsList(DVKPage* page) {
  if (!page || !page->firstLine) return 0;
  const DVKLine* first = page->firstLine;
  return (first->flags & DVK_LINE_LIST_ITEM) || listLabelKind(page->document, first->text) != 0;
}

// Catches bullets that listLabelKind does not know: the word repeats the first word of the
// paragraph in text and font, and the second word of that line is in another font, which marks the
// first as a symbol and not as ordinary text.
int listItemRepeats(const DVKLine* firstLine, const DVKWord* word) {
  if (!firstLine || !word || firstLine->wordCount < 2) return 0;
  int32_t textStart = -1;
  int bullet = 0;
  if (paraLineLabelEnd(firstLine, &textStart, &bullet) <= 0) return 0;
  if (listLabelKind(firstLine->page ? firstLine->page->document : nullptr, firstLine->text)) return 0;
  const DVKWord* a = firstLine->words[0];
  const DVKWord* b = firstLine->words[1];
  return word->font == a->font && word->font != b->font && word->text && a->text && istrcmp(word->text, a->text) == 0;
}

// Visuals with the same parent are not separated, nor are two that each sit directly in a clip
// group. Any other pair of different parents counts as separated.
int clipSeparates(ZPVisual* a, ZPVisual* b) {
  if (!a || !b) return 0;
  ZPVisual* pa = zpVisualGetParent(a);
  ZPVisual* pb = zpVisualGetParent(b);
  if (pa == pb) return 0;
  auto isClip = [](ZPVisual* v) {
    return v && v->type == ZPVISUAL_GROUP && reinterpret_cast<ZPGroup*>(v)->kind == ZPGROUP_CLIP;
  };
  if (isClip(pa) && isClip(pb)) return 0;
  return 1;
}

// Columns follow each other from right to left. The word breaks when it is more than two sizes to
// the left of the current column or lies to its right, or when its top is off the top of the chain
// by more than size / 1.8, which is 10 units at size 18.
int verticalNewColumn(DVKPage* page, const DVKWord* word) {
  if (!page || !word || !page->currentLine || !page->firstLine) return 0;
  const ZPRect L = lineBox(page->currentLine);
  const ZPRect chain = linesGetBox(page->firstLine);
  if (L.left - word->box.left > 2 * word->size || word->box.left > L.right) return 1;
  return std::fabs(word->box.top - chain.top) > word->size / 1.8f ? 1 : 0;
}

// Returns 1 for the same paragraph element, 0 for two different ones and -1 when it cannot be
// told, so the result must not be used as a plain truth value.
int structParaCompare(DVKDoc* doc, void* tagA, void* tagB) {
  ZPTagInfo* info = doc && doc->doc ? doc->doc->tagInfo : nullptr;
  if (!info || !tagA || !tagB) return -1;
  auto paragraphOf = [info](void* tag) -> ZPDict* {
    // The lookup takes an object, so the dictionary is wrapped in a temporary one.
    ZPObj element{};
    element.kind = ZPOBJ_DICT;
    element.payload.dict = static_cast<ZPDict*>(tag);
    return zpTagFindAncestor(info, &element, "P");
  };
  ZPDict* a = paragraphOf(tagA);
  ZPDict* b = paragraphOf(tagB);
  if (!a || !b) return -1;
  return a == b ? 1 : 0;
}

namespace {

// Truncated; boxes from a file may be anything, so the count stays within 0 to a million.
int32_t clampedSteps(float value) {
  // Written as a negation so that NaN gives 0 too. The upper bound has to be applied before the
  // conversion, which is undefined for values that do not fit.
  if (!(value > 0)) return 0;
  return value < 1e6f ? static_cast<int32_t>(value) : 1000000;
}

}  // namespace

// Counts the steps that fit between two boxes. With flag 0x20 it measures from A to a B on its
// right, with 0x40 to a B on its left, in units of size: a distance of 25 at size 10 gives 2.
// Without these flags it measures downwards.
int32_t lineGapCount(DVKPage* /*page*/, uint32_t writingFlags, const ZPRect* boxA, const ZPRect* boxB, float size) {
  if (!boxA || !boxB || size <= 0) return 0;
  if (writingFlags & (0x20 | 0x40)) {
    const float dist = (writingFlags & 0x20) ? boxB->left - boxA->right : boxA->left - boxB->right;
    // The boxes touch or overlap, or B lies behind A. One step is counted only if B lies entirely
    // on the opposite side.
    if (dist <= 0.2f * size) {
      if (writingFlags & 0x20) return boxA->left > boxB->right ? 1 : 0;
      return boxB->left > boxA->right ? 1 : 0;
    }
    return clampedSteps(dist / size);
  }
  // One line takes 1.2 times the size. A space of 9 units at size 10 is 0.75 of a line; it is
  // raised to 1.1 so that truncation gives 1 and not 0. A space of 30 is 2.5 and gives 2.
  float d = (boxA->bottom - boxB->top) / (1.2f * size);
  if (d > 0.65f && d < 1) d = 1.1f;
  // Output styles that round line steps are not built yet: the step is truncated.
  return clampedSteps(d);
}

// Turns both quads level and measures from the line's end to the word's start. The result is
// negative when the word begins before the line ends. Quads at different angles have no common
// baseline and give 0, which a caller cannot tell from words that touch.
float quadBaselineGap(const ZPQuad* lineQuad, const ZPQuad* wordQuad) {
  if (!lineQuad || !wordQuad) return 0;
  const double a = dvkQuadAngle(lineQuad);
  if (!nearly(a, dvkQuadAngle(wordQuad))) return 0;
  ZPQuad l = *lineQuad, w = *wordQuad;
  zpQuadRotate(&l, -a, 0, 0);
  zpQuadRotate(&w, -a, 0, 0);
  return w.pt[1].x - l.pt[2].x;
}

// Without a runway or a progress object there is nothing to report to, and the result is 0.
int lineProgressStep(const DVKPage* page, float amount) {
  Runway* runway = page && page->document ? page->document->runway : nullptr;
  DVKProgress* progress = runway ? runwayGetProgress(runway) : nullptr;
  return progress ? dvkProgressStep(progress, amount) : 0;
}

// Returns the last visible character when last is set, otherwise the first. Separators, blank
// markers and spaces are passed over; 0 means that there is nothing else.
ichar lineTextEnd(const DVKLine* line, bool last) {
  if (!line) return 0;
  int32_t n = 0;
  while (n < DVK_LINE_TEXT_UNITS && line->text[n]) n++;
  auto skip = [](ichar c) { return c == DVK_WORD_BREAK || c == DVK_BLANK_MARK || c == u' '; };
  if (last) {
    for (int32_t i = n - 1; i >= 0; i--)
      if (!skip(line->text[i])) return line->text[i];
  } else {
    for (int32_t i = 0; i < n; i++)
      if (!skip(line->text[i])) return line->text[i];
  }
  return 0;
}
