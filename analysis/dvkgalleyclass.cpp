#include "analysis/dvkgalleyclass.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkcaptions.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkmacrohooks.h"
#include "document/dvkdoc.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

namespace {

// A page whose analysis splits galleys without end is broken input; the scans give up here.
constexpr int32_t kMaxRestarts = 1000;

int32_t slots(const DVKGalley* g) { return g ? std::clamp<int32_t>(g->paraCount, 0, DVK_GALLEY_PARA_ROOM) : 0; }

Runway* runwayOf(const DVKPage* page) { return page && page->document ? page->document->runway : nullptr; }

DVKDocStats* statsOf(const DVKPage* page) { return page && page->document ? statsGet(page->document) : nullptr; }

bool isBodySize(const DVKPage* page, float size) {
  DVKDocStats* stats = statsOf(page);
  return stats && size > 0.8f * stats->bodySize && size < 1.5f * stats->bodySize;
}

DVKLine* firstLine(const DVKGalley* g) { return slots(g) > 0 ? g->paras[0] : nullptr; }

bool isCaptionLike(DVKGalley* g) {
  float score = 0;
  return captionPictureOf(g, &score) != 0;
}

bool letterOrDigit(ichar c) { return u_isalpha(c) || u_isdigit(c); }

// The first occurrence of word in the lower-cased text without word breaks, followed by no letter.
bool lineHasWord(const DVKLine* line, const char* word) {
  std::u16string text;
  for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++)
    if (line->text[i] != DVK_WORD_BREAK) text.push_back(char16_t(u_tolower(line->text[i])));
  std::u16string needle(word, word + strlen(word));
  size_t at = text.find(needle);
  if (at == std::u16string::npos) return false;
  size_t after = at + needle.size();
  return after >= text.size() || !u_isalpha(text[after]);
}

bool linesHaveByWord(const DVKLine* first) {
  int32_t guard = 0;
  for (const DVKLine* line = first; line && guard < DVK_GALLEY_WALK_LIMIT; line = line->next, guard++)
    if (lineHasWord(line, "by") || lineHasWord(line, "from")) return true;
  return false;
}

bool chainHasByWord(const DVKGalley* galley) {
  int32_t guard = 0;
  for (const DVKGalley* g = galley; g && guard < DVK_GALLEY_WALK_LIMIT; g = g->next, guard++) {
    for (int32_t p = 0; p < slots(g); p++)
      if (linesHaveByWord(g->paras[p])) return true;
    if (g->next == galley) break;
  }
  return false;
}

int32_t lineCount(const DVKLine* first) {
  int32_t n = 0;
  for (const DVKLine* line = first; line && n < DVK_GALLEY_WALK_LIMIT; line = line->next) n++;
  return n;
}

int32_t textLength(const DVKLine* line) {
  int32_t n = 0;
  for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++)
    if (line->text[i] != DVK_WORD_BREAK) n++;
  return n;
}

int32_t wordTextLength(const DVKWord* word) {
  int32_t n = 0;
  for (int32_t i = 0; word && word->text && i < 4096 && word->text[i]; i++)
    if (word->text[i] != DVK_WORD_BREAK) n++;
  return n;
}

// The galleys just above and below g on the vertical line through its centre.
struct Neighbours {
  DVKGalley** list = nullptr;
  int32_t n = 0;
  int32_t at = -1;
  ~Neighbours() { free(list); }
  DVKGalley* offset(int32_t d) const {
    int32_t i = at + d;
    return at >= 0 && i >= 0 && i < n ? list[i] : nullptr;
  }
};

int neighboursOf(DVKPage* page, DVKGalley* g, Neighbours* out) {
  float x = (g->hdr.box.left + g->hdr.box.right) / 2;
  out->list = galleysThruVLine(page, x, g->hdr.zone, &out->n);
  if (!out->list && g->hdr.box.right > g->hdr.box.left) return DVK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < out->n; i++)
    if (out->list[i] == g) out->at = i;
  return 0;
}

bool isTextEntity(Runway* runway, int32_t entity) {
  return entity == DVK_ENTITY_NONE || entity == entityLookup(runway, "Text");
}

std::string fontName(const char* name) { return name ? name : ""; }

}  // namespace

int classifyBreakOuts(int32_t entity, DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  int32_t maxLines = galleyPageLimit(page, RUNWAY_LIMIT_BREAK_OUT_LINES);
  int32_t maxWords = galleyPageLimit(page, RUNWAY_LIMIT_BREAK_OUT_LEN);
  for (int32_t i = 0; info && i < info->count; i++) {
    DVKGalley* s = info->galleys[i];
    // 1.
    int32_t lines = galleyLineCount(s);
    if (lines <= 1 || lines > maxLines || galleyChainWordCount(s) > maxWords || !macroGalleyIsHeading(s)) continue;
    // 2.
    ichar first = lineTextEnd(firstLine(s), false), last = lineTextEnd(galleyLastLine(s), true);
    if (!first || !last || letterOrDigit(first) || letterOrDigit(last)) continue;
    // 3.
    Neighbours around;
    if (int rc = neighboursOf(page, s, &around)) return rc;
    DVKGalley* a = around.offset(-1);
    DVKGalley* b = around.offset(1);
    if (!a || !b || macroGalleyIsHeading(a) || macroGalleyIsHeading(b)) continue;
    // 4.
    DVKLine* aLast = galleyLastLine(a);
    DVKLine* bFirst = firstLine(b);
    if (!aLast || !bFirst || strcmp(aLast->currentFont, bFirst->mainFont) != 0) continue;
    if (aLast->mainSize - bFirst->mainSize > 5) continue;
    if (a->hdr.box.left > s->hdr.box.left || s->hdr.box.right > a->hdr.box.right) continue;
    // 5.
    s->hdr.entity = entity;
    dvkTrace(__FILE__, __LINE__, "Found break-out text '%s'", "");
  }
  return 0;
}

int classifyBylines(int32_t entity, DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  Runway* runway = runwayOf(page);
  for (int32_t i = 0; info && i < info->count; i++) {
    DVKGalley* r = info->galleys[i];
    if (r->prev || r->next) continue;
    // 1.
    DVKLine* rFirst = firstLine(r);
    if (!rFirst || entityIsCaption(runway, r->hdr.entity) || r->hdr.entityFixed) continue;
    if (!isBodySize(page, rFirst->currentSize) || galleyLineCount(r) > 4 || galleyWordCount(r) <= 1) continue;
    // 2.
    Neighbours around;
    if (int rc = neighboursOf(page, r, &around)) return rc;
    DVKGalley* s = around.offset(-1);
    DVKGalley* b = around.offset(1);
    if (!s || !b) continue;
    if (galleyLineCount(b) == 1 && around.offset(2) && !macroGalleyIsHeading(around.offset(2))) b = around.offset(2);
    // 3.
    bool accepted = (macroGalleyIsHeading(s) || isCaptionLike(s)) && !macroGalleyIsHeading(b);
    if (!accepted && galleyLineContact(s, b) == 4 && around.offset(-2) && macroGalleyIsHeading(around.offset(-2)) &&
        !macroGalleyIsHeading(b)) {
      accepted = true;
      s = around.offset(-2);
    }
    if (!accepted) continue;
    // 4.
    if (r->hdr.box.left < b->hdr.box.left - 5 || r->hdr.box.right > b->hdr.box.right + 5) continue;
    // 5.
    DVKLine* sFirst = firstLine(s);
    DVKLine* bFirst = firstLine(b);
    if (!sFirst || !bFirst) continue;
    float d = rFirst->mainSize;
    if ((sFirst->mainSize > 2 * d || isCaptionLike(s)) && (d - bFirst->mainSize < 5 || chainHasByWord(r)))
      r->hdr.entity = entity;
  }
  return 0;
}

int classifyHeadlines(int32_t entity, DVKPage* page) {
  if (!page) return 0;
  Runway* runway = runwayOf(page);
  for (int32_t s = 0; s < std::min<int32_t>(page->storyCount, DVK_PAGE_MAX_STORIES); s++) {
    DVKStory& story = page->stories[s];
    for (int32_t h = 0; h < std::min<int32_t>(story.headlineCount, DVK_STORY_MAX_HEADLINES); h++) {
      DVKGalley* g = story.headlines[h];
      if (g && isTextEntity(runway, g->hdr.entity)) g->hdr.entity = entity;
    }
  }
  return 0;
}

int pageMarkHeadlineGalleys(int32_t entity, DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  for (int32_t i = 0; info && i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    bool all = true;
    for (int32_t p = 0; p < slots(g) && all; p++)
      all = g->paras[p] && (g->paras[p]->flags & DVK_LINE_HEADING);
    DVKLine* first = firstLine(g);
    if (all && !(first && (first->flags & DVK_LINE_CAPTION))) g->hdr.entity = entity;
  }
  return 0;
}

int classifyCaptions(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  Runway* runway = runwayOf(page);
  int32_t caption = entityLookup(runway, "Caption");
  for (int32_t i = 0; info && i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    DVKLine* first = firstLine(g);
    if (g->hdr.kind == DITEM_GALLEY && first && (first->flags & DVK_LINE_CAPTION) && !entityIsCaption(runway, g->hdr.entity))
      g->hdr.entity = caption;
  }
  return 0;
}

int galleySplit(DVKGalley* galley, int32_t n, DVKGalley** upper, DVKGalley** lower) {
  if (upper) *upper = galley;
  if (lower) *lower = nullptr;
  if (!galley || slots(galley) <= 1 || n <= 0 || n >= slots(galley)) return 0;
  DVKPage* page = galley->hdr.page;
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  if (!info) return 0;
  DVKGalley* top = galleyCreate(page, info);
  if (!top) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPRect box{};
  for (int32_t p = 0; p < n; p++) {
    top->paras[p] = galley->paras[p];
    ZPRect lines = linesGetBox(galley->paras[p]);
    if (p == 0) box = lines;
    else dvkRectUnion(&box, &box, &lines);
  }
  top->paraCount = n;
  top->hdr.box = box;
  DVKZone* zone = zoneFindForRect(page, &box);
  top->hdr.zone = zone ? zone->id : galley->hdr.zone;
  if (galley->cell) {
    top->cell = galley->cell;
    cellAddItem(galley->cell, &top->hdr);
  }
  int32_t rest = slots(galley) - n;
  std::memmove(&galley->paras[0], &galley->paras[n], sizeof(DVKLine*) * size_t(rest));
  for (int32_t p = rest; p < slots(galley); p++) galley->paras[p] = nullptr;
  galley->paraCount = rest;
  galley->hdr.box.top = galleyLineBox(galley->paras[0]).top;
  if (upper) *upper = top;
  if (lower) *lower = galley;
  return 0;
}

namespace {

// ---- Columns drawn row by row ---------------------------------------------------------------
// A page that draws each line of its left column and then the same line of its right one gives
// the line builder words on one baseline in content order, so each row becomes one line across
// the gutter and the page reads across both columns. A gutter shows as the one wide gap of many
// lines at the same place, crossed by no word of the galley: those lines are cut there and the
// right-hand parts become a galley of their own, which the column analysis then reads after the
// left one.

constexpr int32_t kGutterMinLines = 4;   // lines that must show the gap
constexpr float kGutterEms = 2.0f;       // a gutter is at least this many line sizes wide
constexpr int32_t kGutterTries = 16;     // gaps tried as the gutter's place
constexpr float kGutterCharsAside = 15;  // characters a cut line holds on average on each side

struct GutterGap {
  int32_t index;  // first word right of the gap
  float left, right;
};

float lineSize(const DVKLine* line) {
  if (line->mainSize > 0) return line->mainSize;
  return line->wordCount > 0 && line->words[0] ? line->words[0]->size : 0;
}

// The lines of g in order: each paragraph's chain up to the next paragraph item.
std::vector<DVKLine*> galleyLines(const DVKGalley* g) {
  std::vector<DVKLine*> lines;
  for (int32_t p = 0; p < slots(g); p++) {
    DVKLine* first = g->paras[p];
    int32_t guard = 0;
    for (DVKLine* line = first; line && guard < 100000; line = line->next, guard++) {
      if (line != first && line->paragraph != first->paragraph) break;
      lines.push_back(line);
    }
  }
  return lines;
}

// The characters of a word's text other than white space.
int64_t wordChars(const DVKWord* word) {
  int64_t n = 0;
  for (int32_t i = 0; word && word->text && word->text[i] && i < DVK_LINE_TEXT_UNITS; i++)
    if (!icharIsSpace(word->text[i])) n++;
  return n;
}

// The wide gaps of a line between words in left-to-right order; false when its words are not.
bool wideGaps(const DVKLine* line, std::vector<GutterGap>* gaps) {
  gaps->clear();
  const int32_t n = std::clamp<int32_t>(line->wordCount, 0, DVK_LINE_MAX_WORDS);
  const float wide = kGutterEms * lineSize(line);
  if (n < 1 || wide <= 0) return false;
  for (int32_t i = 0; i < n; i++) {
    if (!line->words[i]) return false;
    if (i == 0) continue;
    const ZPRect& a = line->words[i - 1]->box;
    const ZPRect& b = line->words[i]->box;
    if (b.left < a.left) return false;
    if (b.left - a.right >= wide) gaps->push_back({i, a.right, b.left});
  }
  return true;
}

// Takes line out of the chain of its paragraph in g, which must hold another line.
void unlinkLine(DVKGalley* g, DVKLine* line) {
  for (int32_t p = 0; p < slots(g); p++) {
    if (g->paras[p] != line) continue;
    g->paras[p] = line->next;
    if (line->paragraph) line->paragraph->lines = line->next;
    line->next = nullptr;
    return;
  }
  for (int32_t p = 0; p < slots(g); p++) {
    int32_t guard = 0;
    for (DVKLine* prev = g->paras[p]; prev && guard < 100000; prev = prev->next, guard++) {
      if (prev->next == line) {
        prev->next = line->next;
        line->next = nullptr;
        return;
      }
    }
  }
}

// Cuts g at a gutter when one runs down it; 0 (cut or not) or an error code.
int splitAtGutter(DVKPage* page, GalleyInfo* info, DVKGalley* g) {
  const DVKZone* zone = zoneFind(page, g->hdr.zone);
  if (g->cell || (zone && (zone->flags & DVK_ZONE_TABLE_CELL))) return 0;
  std::vector<DVKLine*> lines = galleyLines(g);
  if (lines.size() < size_t(kGutterMinLines)) return 0;
  std::vector<std::vector<GutterGap>> gaps(lines.size());
  for (size_t k = 0; k < lines.size(); k++) {
    if (!wideGaps(lines[k], &gaps[k])) return 0;
    // More than one wide gap in a line is a table row or tabbed text, never two columns.
    if (gaps[k].size() > 1) return 0;
  }
  // Each gap proposes its middle; the first that every line respects is the gutter. A gutter is
  // the gap of most lines, so the first few gaps find it: trying every gap of a long galley would
  // cost the square of its lines.
  int32_t tries = 0;
  for (size_t from = 0; from < lines.size() && tries < kGutterTries; from++) {
    if (gaps[from].empty()) continue;
    tries++;
    const float x = (gaps[from][0].left + gaps[from][0].right) / 2;
    int32_t cut = 0;
    int64_t leftChars = 0, rightChars = 0;
    bool crossed = false;
    std::vector<bool> whollyRight(lines.size(), false);
    for (size_t k = 0; k < lines.size() && !crossed; k++) {
      const DVKLine* line = lines[k];
      const int32_t n = std::clamp<int32_t>(line->wordCount, 0, DVK_LINE_MAX_WORDS);
      if (!gaps[k].empty() && gaps[k][0].left < x && x < gaps[k][0].right) {
        cut++;
        for (int32_t i = 0; i < n; i++) (i < gaps[k][0].index ? leftChars : rightChars) += wordChars(line->words[i]);
      } else if (line->words[0]->box.left > x) {
        // A row whose left part the builder put on the line before: the line moves across whole,
        // unless it is all its paragraph holds.
        bool opens = false;
        for (int32_t p = 0; p < slots(g); p++) opens = opens || g->paras[p] == line;
        crossed = opens && (k + 1 >= lines.size() || lines[k + 1]->paragraph != line->paragraph ||
                            lines[k + 1]->words[0]->box.left > x);
        whollyRight[k] = true;
      } else {
        // Otherwise a line without the gap must lie wholly left of it (a short last line of the
        // left column); a word across it means no gutter.
        crossed = line->words[n - 1]->box.right > x;
      }
    }
    if (crossed || cut < kGutterMinLines) continue;
    if (float(leftChars) < kGutterCharsAside * float(cut) || float(rightChars) < kGutterCharsAside * float(cut))
      continue;

    DVKLine* head = nullptr;
    DVKLine* tail = nullptr;
    for (size_t k = 0; k < lines.size(); k++) {
      if (whollyRight[k]) {
        unlinkLine(g, lines[k]);
        DVKLine* right = lines[k];
        right->paragraph = nullptr;
        right->flags &= ~uint32_t(DVK_LINE_GAPPY_SPLIT);
        if (tail) tail->next = right;
        else head = right;
        tail = right;
        continue;
      }
      if (gaps[k].empty()) continue;
      DVKLine* right = lineAlloc(page);
      if (!right) {
        lineChainFree(head);  // the analysis fails; what was moved must not leak
        return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      }
      lineSplitAt(right, lines[k], gaps[k][0].index);
      if (right->wordCount <= 0) {
        free(right);
        continue;
      }
      // Not the second half of a paragraph line: the start of a line of the other column.
      right->flags &= ~uint32_t(DVK_LINE_GAPPY_SPLIT);
      right->paragraph = nullptr;
      right->next = nullptr;
      if (tail) tail->next = right;
      else head = right;
      tail = right;
    }
    if (!head) return 0;
    head->flags |= DVK_LINE_NEW_PARA;
    // The left parts keep their paragraphs; their boxes shrink to what is left.
    bool first = true;
    for (int32_t p = 0; p < slots(g); p++) {
      DVKLine* para = g->paras[p];
      if (!para) continue;
      ZPRect box = linesGetBox(para);
      if (para->paragraph) para->paragraph->hdr.box = box;
      if (first) g->hdr.box = box;
      else dvkRectUnion(&g->hdr.box, &g->hdr.box, &box);
      first = false;
    }
    DVKParaInfo* para = dvkPageAddParaInfo(page, head);
    if (!para) {
      lineChainFree(head);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    // The new galley belongs to no table cell, whatever cell the scan ended in.
    DVKCell* cell = page->paraCell;
    page->paraCell = nullptr;
    int rc = galleyNewFromPara(page, info, para);
    page->paraCell = cell;
    if (rc) return rc;
    DVKGalley* made = info->galleys[info->count - 1];
    made->hdr.zone = g->hdr.zone;
    made->hdr.entity = g->hdr.entity;
    // Creation order is the order the column links follow: the right part goes after g and the
    // other galleys of the left column, before the first galley right of the gutter below it.
    int32_t at = 0;
    while (at < info->count - 1 && info->galleys[at] != g) at++;
    int32_t to = at + 1;
    while (to < info->count - 1) {
      const ZPRect& box = info->galleys[to]->hdr.box;
      if (box.left >= x && box.top < made->hdr.box.top) break;
      to++;
    }
    for (int32_t k = info->count - 1; k > to; k--) {
      info->galleys[k] = info->galleys[k - 1];
      info->galleys[k]->index = k;
    }
    info->galleys[to] = made;
    made->index = to;
    return 0;
  }
  return 0;
}

}  // namespace

int classifySplitAtObstacles(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  if (!info) return 0;
  // A gutter is an obstacle too; each cut galley's right part is looked at again in turn, so a
  // page of three columns drawn row by row is cut twice.
  for (int32_t i = 0; i < info->count && i < kMaxRestarts; i++) {
    if (int rc = splitAtGutter(page, info, info->galleys[i])) return rc;
  }
  for (int32_t restarts = 0; restarts < kMaxRestarts; restarts++) {
    bool split = false;
    for (int32_t i = 0; i < info->count && !split; i++) {
      DVKGalley* r = info->galleys[i];
      for (int32_t p = 1; p < slots(r) && !split; p++) {
        DVKLine* para = r->paras[p];
        // Only a one-character paragraph (a drop capital, a marker) is split off.
        if (!para || para->next || para->wordCount != 1 || textLength(para) != 1) continue;
        ZPRect before = linesGetBox(r->paras[p - 1]);
        ZPRect here = linesGetBox(para);
        ZPRect probe{before.bottom, before.left, here.top, before.right};
        int32_t n = 0;
        DVKGalley** found = galleysInRect(page, &probe, &n);
        bool other = false;
        for (int32_t k = 0; k < n; k++) other = other || found[k] != r;
        free(found);
        if (!other) continue;
        dvkTrace(__FILE__, __LINE__, "Split galley at para %d: '%s' ", p - 1, "");
        DVKGalley* upper = nullptr;
        DVKGalley* lower = nullptr;
        if (int rc = galleySplit(r, p, &upper, &lower)) return rc;
        split = true;
      }
    }
    if (!split) return 0;
  }
  return 0;
}

int32_t galleyBylineSplitPoint(const DVKGalley* galley) {
  if (!galley || slots(galley) < 1 || !galley->paras[0]) return -1;
  DVKPage* page = galley->hdr.page;
  DVKLine* p1 = galley->paras[0];
  float mainSize = 0, size1 = 0;
  std::string main = fontName(galleyGetMainFont(galley, &mainSize));
  std::string font1 = fontName(paraGetMainFont(p1, &size1));
  // 1.
  if (font1 == main || !isBodySize(page, size1) || lineCount(p1) > 4 || chainWordCount(p1) == 1) return -1;
  // 2.
  if (!linesHaveByWord(p1)) return -1;
  // 3.
  if (slots(galley) == 1) return 1;
  // 4.
  DVKLine* p2 = galley->paras[1];
  float size2 = 0;
  std::string font2 = fontName(paraGetMainFont(p2, &size2));
  if (!isBodySize(page, size2) || (lineCount(p2) >= 5 && chainWordCount(p2) == 0)) return 1;
  // 5.
  return main == font2 ? 1 : 2;
}

int pageSplitBylines(DVKPage* page) {
  if (!page) return 0;
  int32_t byline = entityLookup(runwayOf(page), "Byline");
  for (int32_t s = 0; s < std::min<int32_t>(page->storyCount, DVK_PAGE_MAX_STORIES); s++) {
    DVKStory& story = page->stories[s];
    if (story.byline) continue;
    for (int32_t k = 0; k < std::min<int32_t>(story.galleyCount, DVK_STORY_MAX_GALLEYS); k++) {
      DVKGalley* r = story.galleys[k];
      if (!r) continue;
      int32_t n = galleyBylineSplitPoint(r);
      if (n < 0 || r->paraCount <= 1 || n >= r->paraCount) continue;
      DVKGalley* upper = nullptr;
      DVKGalley* lower = nullptr;
      if (int rc = galleySplit(r, n, &upper, &lower)) return rc;
      if (!lower) continue;
      upper->hdr.entity = byline;
      story.byline = upper;
      break;
    }
  }
  return 0;
}

int pageMarkFootnotes(DVKPage* page) {
  GalleyInfo* info = page ? page->galleyInfo : nullptr;
  DVKDoc* doc = page ? page->document : nullptr;
  if (!info || !doc) return 0;
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* g = info->galleys[i];
    for (int32_t p = 0; p < slots(g); p++) {
      int32_t guard = 0;
      for (DVKLine* line = g->paras[p]; line && guard < DVK_GALLEY_WALK_LIMIT; line = line->next, guard++) {
        // 1.
        DVKWord* first = line->wordCount > 0 ? line->words[0] : nullptr;
        bool footnoteFont = first && statsIsFootnoteFont(doc, line->mainFont, line->mainSize) &&
                            wordTextLength(first) < 5;
        if (!footnoteFont) continue;
        // 2.
        bool plain = true;
        for (int32_t w = 1; w < line->wordCount && w < DVK_LINE_MAX_WORDS && plain; w++) {
          const DVKWord* word = line->words[w];
          bool space = word && word->text && word->text[0] == u' ' && word->text[1] == 0;
          plain = space || (word && word->size >= line->mainSize);
        }
        if (plain) {
          // 3.
          ichar marker[200] = {};
          int32_t n = 0;
          for (; first->text && n < 199 && first->text[n]; n++) marker[n] = first->text[n];
          while (n > 0 && (marker[n - 1] == u' ' || marker[n - 1] == u'\t' || marker[n - 1] == DVK_WORD_BREAK)) marker[--n] = 0;
          if (statsFindFootnoteRef(doc, marker) > 0) line->flags |= DVK_LINE_FOOTNOTE | DVK_LINE_NEW_PARA;
          // 4. The rest of this footnote's paragraph belongs to it.
          int32_t skip = 0;
          while (line->next && !(line->next->flags & DVK_LINE_NEW_PARA) && skip++ < DVK_GALLEY_WALK_LIMIT) line = line->next;
        }
        if (line->next && (line->next->flags & DVK_LINE_NEW_PARA)) break;
      }
    }
  }
  return 0;
}
