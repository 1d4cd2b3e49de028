// Synthetic bookmarks of an editor document (see dvksynthbookmark.h).
#include "annots/dvksynthbookmark.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "annots/dvkpagetarget.h"
#include "annots/zpbookmarks.h"
#include "document/dvkdoc.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontname.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

namespace {

constexpr ichar kMarker = 0xE000;
// A list longer than this is not a heading list but damage: the walks stop there.
constexpr int32_t kMaxEntries = 1000000;

bool isSpace(ichar c) { return c == ' ' || c == '\t' || c == 0xA0; }

// The title from a paragraph's text: at most 79 units, line breaks made spaces, runs of spaces
// collapsed, markers dropped, ends trimmed.
void tidyTitle(ichar* out, const ichar* text) {
  size_t n = 0;
  bool space = false;
  for (size_t i = 0; text && text[i] && n < DVK_SYNTH_TITLE_UNITS - 1; i++) {
    ichar c = text[i];
    if (c == kMarker) continue;
    if (c == '\n' || c == '\r' || c == 1) c = ' ';
    if (isSpace(c)) {
      if (space) continue;
      space = true;
      c = ' ';
    } else {
      space = false;
    }
    out[n++] = c;
  }
  out[n] = 0;
  istrTrimSpaces(out);
}

DVKSynthBookmark* lastOf(DVKDoc* doc) {
  DVKSynthBookmark* last = doc->synthBookmarks;
  for (int32_t i = 0; last && last->next && i < kMaxEntries; i++) last = last->next;
  return last;
}

std::vector<DVKSynthBookmark*> entriesOf(DVKDoc* doc) {
  std::vector<DVKSynthBookmark*> all;
  for (DVKSynthBookmark* e = doc ? doc->synthBookmarks : nullptr; e && int32_t(all.size()) < kMaxEntries; e = e->next)
    all.push_back(e);
  return all;
}

// The tidied, lower-cased name of a font name.
void filterName(char out[256], const char* name) {
  char tidied[ZPFONTNAME_SIZE] = {};
  char cut[ZPFONTNAME_TIDY_INPUT + 1] = {};
  snprintf(cut, sizeof cut, "%s", name ? name : "");
  zpFontNameTidy(nullptr, tidied, cut, nullptr, 0);
  const size_t n = strnlen(tidied, 255);
  memcpy(out, tidied, n);
  out[n] = 0;
  for (char* p = out; *p; p++) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

}  // namespace

// ---- Text and boxes -----------------------------------------------------------------------------

void istrRemoveMarkers(ichar* text) {
  if (!text) return;
  ichar* to = text;
  for (ichar* from = text; *from; from++)
    if (*from != kMarker) *to++ = *from;
  *to = 0;
}

int istrHasNoLetter(const ichar* text) {
  if (!text) return 0;
  for (; *text; text++)
    if (icharIsAlpha(*text)) return 0;
  return 1;
}

void istrTrimSpaces(ichar* text) {
  if (!text) return;
  size_t n = istrlen(text);
  while (n && text[n - 1] == ' ') text[--n] = 0;
  size_t start = 0;
  while (text[start] == ' ') start++;
  if (start) memmove(text, text + start, (n - start + 1) * sizeof(ichar));
}

int dvkRectSimilar(const ZPRect* a, const ZPRect* b) {
  if (!a || !b) return 0;
  const float ha = std::fabs(a->top - a->bottom), hb = std::fabs(b->top - b->bottom);
  const float wa = std::fabs(a->right - a->left), wb = std::fabs(b->right - b->left);
  return std::fabs(ha - hb) <= 2 && std::fabs(wa - wb) <= 10 && std::fabs(a->left - b->left) <= 2 &&
                 std::fabs(std::min(a->bottom, a->top) - std::min(b->bottom, b->top)) <= 2
             ? 1
             : 0;
}

// ---- The list -----------------------------------------------------------------------------------

int dvkSynthBookmarkAppend(DVKDoc* doc, int32_t page, int32_t level, const ichar* text, const ZPRect* bbox) {
  if (!doc || !text || !bbox) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkSynthBookmarkAppend");
    return DVK_ERR_INVALID_ARG;
  }
  size_t units = 0;
  for (const ichar* p = text; *p; p++)
    if (*p != kMarker) units++;
  if (units < 3) return 0;
  auto* entry = static_cast<DVKSynthBookmark*>(dvkCalloc(sizeof(DVKSynthBookmark), "Synthetic boomkmark"));
  if (!entry) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Synth Bookmark");
    return DVK_ERR_NO_MEMORY;
  }
  tidyTitle(entry->title, text);
  entry->level = level;
  entry->page = page;
  entry->bbox = *bbox;
  entry->targetId = -1;
  if (DVKSynthBookmark* last = lastOf(doc)) last->next = entry;
  else doc->synthBookmarks = entry;
  int32_t id = -1;
  if (!dvkDocGetPageTarget(doc, page, &id, bbox, 3)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  entry->targetId = id;
  return 0;
}

int dvkSynthBookmarkAddStart(DVKDoc* doc) {
  if (!doc || doc->synthBookmarks) return 0;
  auto* entry = static_cast<DVKSynthBookmark*>(dvkCalloc(sizeof(DVKSynthBookmark), "Synthetic boomkmark"));
  if (!entry) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Synth Bookmark");
    return DVK_ERR_NO_MEMORY;
  }
  istrcpyc(entry->title, "Start");
  entry->level = 1;
  entry->targetId = -1;
  doc->synthBookmarks = entry;
  return 0;
}

int32_t dvkSynthBookmarkCount(DVKDoc* doc) { return static_cast<int32_t>(entriesOf(doc).size()); }

void dvkSynthBookmarkListFree(DVKDoc* doc) {
  if (!doc) return;
  for (DVKSynthBookmark* e : entriesOf(doc)) free(e);
  doc->synthBookmarks = nullptr;
}

void dvkDocFreeSynthBookmarks(DVKDoc* doc) { dvkSynthBookmarkListFree(doc); }

void dvkSynthBookmarkRank(DVKDoc* doc) {
  std::vector<DVKSynthBookmark*> sorted = entriesOf(doc);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const DVKSynthBookmark* a, const DVKSynthBookmark* b) { return a->level < b->level; });
  int32_t rank = 0;
  for (size_t i = 0; i < sorted.size(); i++) {
    const bool differs = i == 0 ? sorted[i]->level != 0 : sorted[i]->level != sorted[i - 1]->level;
    if (differs) rank++;
    sorted[i]->rank = rank;
  }
}

void dvkSynthBookmarkMarkDuplicates(DVKDoc* doc) {
  std::vector<DVKSynthBookmark*> all = entriesOf(doc);
  for (size_t i = 0; i < all.size(); i++) {
    DVKSynthBookmark* e = all[i];
    for (size_t j = i + 1; j < all.size(); j++) {
      DVKSynthBookmark* f = all[j];
      if (f->rank == e->rank && istrcmp(f->title, e->title) == 0) f->duplicate = 1;
      if (f->rank <= e->rank) break;  // the first one not deeper ends the look
    }
  }
  for (size_t i = 0; i < all.size(); i++)
    for (size_t j = i + 1; j < all.size(); j++)
      if (istrcmpSkipDigits(all[i]->title, all[j]->title) == 0 && dvkRectSimilar(&all[i]->bbox, &all[j]->bbox))
        all[i]->duplicate = all[j]->duplicate = 1;
}

int dvkSynthBookmarkToOutlines(DVKDoc* doc) {
  if (!doc || !doc->doc || !doc->synthBookmarks) return 0;
  dvkSynthBookmarkRank(doc);
  dvkSynthBookmarkMarkDuplicates(doc);
  ZPDoc* zpdoc = doc->doc;
  ZPObj* root = zpDocCreateOutlines(zpdoc);
  if (!root) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::vector<int32_t> ranks{0};
  std::vector<ZPObj*> items{root};  // the current item at each depth: the root at the bottom
  ZPObj* current = root;
  for (DVKSynthBookmark* e : entriesOf(doc)) {
    if (e->duplicate) continue;
    while (ranks.back() > e->rank && ranks.size() > 1) {
      ranks.pop_back();
      items.pop_back();
    }
    current = items.back();
    ZPObj* item = nullptr;
    if (ranks.back() < e->rank || current == root) {
      ZPObj* parent = current;
      item = zpBookmarkAddChild(zpdoc, parent, nullptr);
      ranks.push_back(e->rank);
      items.push_back(item);
    } else {
      item = zpBookmarkAddSibling(zpdoc, current, nullptr);
      items.back() = item;
    }
    if (!item) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    const ZPRect* rect = dvkDocFindPageTarget(doc, e->page, e->targetId);
    if (!rect) {
      DVKERR(3, "%s", "unable to insert auto bookmark, Invalid bbox");
      return 3;
    }
    if (int rc = zpBookmarkSetTitleDest(zpdoc, item, e->title, rect, e->page, 0)) return rc;
  }
  if (int rc = zpBookmarkUpdateCounts(zpdoc, root)) return rc;
  return zpDocSetOutlines(zpdoc, root);
}

// ---- Font filters -------------------------------------------------------------------------------

int dvkDocAddBookmarkFontName(DVKDoc* doc, const char* name, float size) {
  if (!doc || !name) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkDocAddBookmarkFont");
    return DVK_ERR_INVALID_ARG;
  }
  auto* entry = static_cast<DVKBookmarkFont*>(dvkCalloc(sizeof(DVKBookmarkFont), "dvkDocAddBookmarkFont"));
  if (!entry) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  filterName(entry->name, name);
  entry->size = size;
  entry->next = doc->bookmarkFonts;
  doc->bookmarkFonts = entry;
  return 0;
}

int dvkDocAddBookmarkFont(DVKDoc* doc, ZPFont* font, float size) {
  if (!font) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkDocAddBookmarkFont");
    return DVK_ERR_INVALID_ARG;
  }
  char name[256] = {};
  zpFontGetName(font, name, sizeof name);
  if (int rc = dvkDocAddBookmarkFontName(doc, name, size)) return rc;
  doc->bookmarkFonts->font = font;
  return 0;
}

DVKBookmarkFont* dvkDocGetBookmarkFonts(DVKDoc* doc) { return doc ? doc->bookmarkFonts : nullptr; }

void dvkDocFreeBookmarkFonts(DVKDoc* doc) {
  if (!doc) return;
  DVKBookmarkFont* f = doc->bookmarkFonts;
  for (int32_t i = 0; f && i < kMaxEntries; i++) {
    DVKBookmarkFont* next = f->next;
    free(f);
    f = next;
  }
  doc->bookmarkFonts = nullptr;
}

int dvkFontFilterMatch(DVKDoc* doc, const char* fontName) {
  if (!doc || !fontName) return 0;
  if (!doc->bookmarkFonts) return 1;
  char name[256];
  filterName(name, fontName);
  int32_t i = 0;
  for (DVKBookmarkFont* f = doc->bookmarkFonts; f && i < kMaxEntries; f = f->next, i++)
    if (strcmp(f->name, name) == 0) return 1;
  return 0;
}
