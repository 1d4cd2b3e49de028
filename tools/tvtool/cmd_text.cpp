// tvtool text FILE [PAGE] [--password PW]
//
// Prints the Unicode text (UTF-8) of each page's text visuals in content order, a form feed
// between pages. Glyphs go on one line while they follow one another along their baseline; a
// glyph off that baseline, or one that goes back by more than an em, starts a new line. A gap
// wider than a tenth of the font size, or a break marker the text operators inserted between
// spaced letters, reads as a space. Visuals on layers that are off are left out, as a reader that
// draws the page leaves them out.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "content/zplayer.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zptext.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptext.h"

#include "tools/tvtool/glyph_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

// Share of the font size: a gap wider than this along the baseline is a word space.
constexpr float kWordGap = 0.1f;
// Share of the font size: a glyph further than this off the baseline starts a new line.
constexpr float kLineShift = 0.5f;

struct PageText {
  std::string text;  // finished lines, each ending in a line feed
  std::string line;
  bool placed = false;  // a glyph is on the line
  bool breakPending = false;
  ZPPoint lastEnd{};
  float dirX = 1, dirY = 0;
  float size = 0;

  void endLine() {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (placed) text += line + "\n";
    line.clear();
    placed = false;
    breakPending = false;
  }

  void glyph(const std::string& unicode, ZPPoint start, ZPPoint end, float fallbackX, float fallbackY,
             float fontSize) {
    float dx = end.x - start.x, dy = end.y - start.y;
    float length = std::hypot(dx, dy);
    if (!(length > 1e-6f)) {
      dx = fallbackX;
      dy = fallbackY;
      length = std::hypot(dx, dy);
    }
    if (length > 1e-6f) {
      dx /= length;
      dy /= length;
    } else {
      dx = 1;
      dy = 0;
    }
    float em = std::fabs(fontSize) > 1e-6f ? std::fabs(fontSize) : 1.0f;
    if (placed) {
      float vx = start.x - lastEnd.x, vy = start.y - lastEnd.y;
      float along = vx * dirX + vy * dirY;
      float across = vx * dirY - vy * dirX;
      float reach = std::max(em, size);
      if (!(std::fabs(across) <= kLineShift * reach) || !(along >= -reach)) {
        endLine();
      } else if (breakPending || along > kWordGap * std::min(em, size)) {
        line += ' ';
      }
    }
    breakPending = false;
    line += unicode;
    placed = true;
    lastEnd = end;
    dirX = dx;
    dirY = dy;
    size = em;
  }
};

// UTF-8 of one UTF-16 unit, or of a surrogate pair when high is the unit before.
std::string utf8Of(ichar high, ichar unit) {
  ichar text[3] = {high ? high : unit, high ? unit : u'\0', u'\0'};
  char buffer[8] = "";
  istrtoUTF8(buffer, sizeof buffer, text);
  return buffer;
}

void addVisual(PageText* page, ZPText* t) {
  float fallbackX = t->matrix.a, fallbackY = t->matrix.b;
  float size = t->effectiveFontSize;
  // The text layer's Unicode of the run: one entry per value, with the positions of its glyph.
  if (ZPCharArray* unicode = zpTextGetUnicode(&t->header)) {
    ichar high = 0;
    for (uint64_t i = 0; unicode->chars && i < unicode->count; i++) {
      const ZPChar& c = unicode->chars[i];
      ichar unit = static_cast<ichar>(c.unicode);
      if (unit >= 0xd800 && unit < 0xdc00) {
        high = unit;
        continue;
      }
      std::string text = unit == ZPTEXT_BLANK ? std::string(" ") : utf8Of(unit >= 0xdc00 && unit < 0xe000 ? high : 0, unit);
      high = 0;
      page->glyph(text, zpCharGetStart(&c), zpCharGetEnd(&c), fallbackX, fallbackY, size);
    }
    free(unicode);
    return;
  }
  // The layer could not give it (the error is the font's): code by code, what the font maps.
  dvkErrorClear();
  ZPCharArray* chars = t->chars;
  if (!chars || !chars->chars) return;
  for (uint64_t i = 0; i < chars->count; i++) {
    const ZPChar& c = chars->chars[i];
    if (tvGlyphIsBreak(c)) {
      page->breakPending = page->placed;
      continue;
    }
    page->glyph(tvGlyphText(t->font, c), zpCharGetStart(&c), zpCharGetEnd(&c), fallbackX, fallbackY, size);
  }
}

// The text of page n (0-based) into out. 0, or the error of reading the page (after giving what was
// read).
int pageText(ZPDoc* doc, int32_t n, std::string* out) {
  TvPageList list;
  if (int code = tvtoolPageListOpen(doc, n, &list)) return code;
  ZPPage* page = list.page;
  zpPageCacheParents(page);
  PageText text;
  for (ZPVisual* v = list.first; v;) {
    bool skip = zpVisualIsRemoved(v) || zpVisualIsHidden(page, v) ||
                (v->ocMembership && !zpLayerIsVisible(page, v->ocMembership));
    if (skip) {
      // A hidden group hides all it holds.
      ZPVisual* next = zpVisualGetNext(v);
      v = next ? next : zpVisualNextUp(v);
      continue;
    }
    if (ZPText* t = zpVisualAsText(v)) addVisual(&text, t);
    v = zpVisualWalkNext(v);
  }
  text.endLine();
  *out += text.text;
  dvkErrorClear();
  return tvtoolPageListFinish(n, &list);
}

}  // namespace

int tvtoolText(TvArgs& args) {
  int32_t only = 0;
  if (args.positional.size() > 1 && !tvtoolPageNumber(args, "PAGE", args.positional[1], &only)) return 2;
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolError();
  if (only > doc->pageCount) {
    int count = doc->pageCount;
    zpDocClose(doc);
    return tvtoolUsageError(args.command, "PAGE '%s' is past the last page (%d)", args.positional[1], count);
  }
  int failed = 0;
  int32_t first = only ? only - 1 : 0, end = only ? only : doc->pageCount;
  for (int32_t n = first; n < end; n++) {
    std::string text;
    if (n > first) text += '\f';
    if (pageText(doc, n, &text)) failed++;
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
  }
  zpDocClose(doc);
  return failed ? 1 : 0;
}
