// tvtool text FILE [PAGE] [--chars | --reading-order] [--password PW]
//
// Prints the Unicode text (UTF-8) of each page's text visuals in content order, a form feed
// between pages. Glyphs go on one line while they follow one another along their baseline; a
// glyph off that baseline, or one that goes back by more than an em, starts a new line. A gap
// wider than a tenth of the font size, or a break marker the text operators inserted between
// spaced letters, reads as a space. Vertical text reads by columns: a column is a line, its glyphs
// follow each other downwards. Visuals on layers that are off are left out, as a reader that
// draws the page leaves them out, and so are glyphs wholly outside the crop box. Ligatures come
// out as their letters. After the page's own text comes what the appearances of its visible
// annotations and form fields show, each on lines of its own, in the order of the page's
// annotations. A page without text is named on standard error.
//
// With --chars each page prints one line per character instead, as the text layer reads it:
//   U+XXXX x=X y=Y mode=M fill=0|1 stroke=0|1 angle=DEGREES hscale=PERCENT skewed=0|1 size=S
// (the Unicode value, the glyph's start point, the render mode, whether the character paints with
// its fill and stroke colour, the baseline's direction, the horizontal scale and the font size of
// the text matrix); a character that stands for several values prints a line for each.
//
// With --reading-order the page is analysed and its text comes in the reading order of its
// galleys instead, paragraph by paragraph, a blank line between paragraphs. A page whose analysis
// fails ends the command with its error (exit status 1) after the pages before it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "annots/zpannot_appear.h"
#include "content/zplayer.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zptext.h"
#include "fonts/zpunicode.h"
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
  bool hasText = false;  // the page draws a text visual with glyphs
  ZPPoint lastEnd{};
  float dirX = 1, dirY = 0;
  float size = 0;
  // The crop box, normalised.
  float left = 0, bottom = 0, right = 0, top = 0;
  // While an annotation's appearance is read: the matrix that places its list on the page.
  const ZPMatrix* place = nullptr;

  ZPPoint placed_(ZPPoint p) const {
    if (!place) return p;
    ZPPoint out;
    zpMatrixTransformPoint(&out, place, &p);
    return out;
  }

  explicit PageText(ZPPage* page) {
    ZPRect box{};
    zpPageGetCropBox(page, &box);
    left = std::min(box.left, box.right);
    right = std::max(box.left, box.right);
    bottom = std::min(box.bottom, box.top);
    top = std::max(box.bottom, box.top);
  }

  // Whether the glyph from start to end lies wholly outside the crop box: one that touches it
  // stays, so a word cut by the edge keeps the letters that begin inside.
  bool outside(ZPPoint start, ZPPoint end) const {
    return std::max(start.x, end.x) < left || std::min(start.x, end.x) > right ||
           std::max(start.y, end.y) < bottom || std::min(start.y, end.y) > top;
  }

  void endLine() {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (placed) text += line + "\n";
    line.clear();
    placed = false;
    breakPending = false;
  }

  void glyph(const std::string& unicode, ZPPoint start, ZPPoint end, float fallbackX, float fallbackY,
             float fontSize, bool vertical) {
    if (place) {
      start = placed_(start);
      end = placed_(end);
      float fx = place->a * fallbackX + place->c * fallbackY, fy = place->b * fallbackX + place->d * fallbackY;
      fallbackX = fx;
      fallbackY = fy;
    }
    if (outside(start, end)) return;
    if (vertical) {
      // A vertical glyph's points are the corners of its cell (its width across the column, its
      // advance down it): its column line runs through their middle, from top to bottom.
      float ax = fallbackX, ay = fallbackY, across = std::hypot(ax, ay);
      ax = across > 1e-6f ? ax / across : 1;
      ay = across > 1e-6f ? ay / across : 0;
      float half = ((end.x - start.x) * ax + (end.y - start.y) * ay) / 2;
      start = ZPPoint{start.x + ax * half, start.y + ay * half};
      end = ZPPoint{end.x - ax * half, end.y - ay * half};
      // The fall-back direction of a glyph without advance: down the column.
      fallbackX = ay;
      fallbackY = -ax;
    }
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
  bool vertical = t->font && zpFontGetWMode(t->font) == 1;
  if (t->chars && t->chars->count) page->hasText = true;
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
      const char* letters = icharLigatureLetters(unit);
      std::string text = unit == ZPTEXT_BLANK ? std::string(" ")
                         : letters            ? std::string(letters)
                                              : utf8Of(unit >= 0xdc00 && unit < 0xe000 ? high : 0, unit);
      high = 0;
      page->glyph(text, zpCharGetStart(&c), zpCharGetEnd(&c), fallbackX, fallbackY, size, vertical);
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
    page->glyph(tvGlyphText(t->font, c, true), zpCharGetStart(&c), zpCharGetEnd(&c), fallbackX, fallbackY, size,
                vertical);
  }
}

// A number with at most two decimals, locale-free, "-0" as "0".
std::string number(double value) {
  double rounded = std::round(value * 100) / 100;
  if (rounded == 0) rounded = 0;
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 2);
  std::string text(buffer, result.ptr);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// The --chars lines of one text visual.
void addCharacters(PageText* page, ZPText* t) {
  ZPVisual* v = &t->header;
  if (t->chars && t->chars->count) page->hasText = true;
  ZPCharArray* unicode = zpTextGetUnicode(v);
  if (!unicode) {
    dvkErrorClear();
    return;
  }
  ZPColour fill{}, stroke{};
  zpTextGetColours(v, &fill, &stroke, 1);
  char head[16];
  std::string facts = " mode=" + std::to_string(zpTextGetRenderMode(v)) + " fill=" + (fill.useMark == -3 ? "1" : "0") +
                      " stroke=" + (stroke.useMark == -3 ? "1" : "0") + " angle=" + number(zpTextGetAngle(v)) +
                      " hscale=" + number(zpTextGetHorizScale(v)) + " skewed=" + std::to_string(zpTextIsSkewed(v)) +
                      " size=" + number(zpTextGetFontSize(v)) + "\n";
  for (uint64_t i = 0; unicode->chars && i < unicode->count; i++) {
    const ZPChar& c = unicode->chars[i];
    ZPPoint start = page->placed_(zpCharGetStart(&c));
    if (page->outside(start, page->placed_(zpCharGetEnd(&c)))) continue;
    snprintf(head, sizeof head, "U+%04X", static_cast<unsigned>(c.unicode));
    page->text += std::string(head) + " x=" + number(start.x) + " y=" + number(start.y) + facts;
  }
  free(unicode);
}

struct AppearanceText {
  PageText* page;
  ZPPage* zpPage;
  bool characters;
};

// The text an annotation's appearance shows, placed where it shows on the page, on lines of its own.
int addAppearanceText(ZPAnnot*, ZPDict*, uint8_t, ZPVisual* list, const ZPMatrix* place, float, void* user) {
  auto* a = static_cast<AppearanceText*>(user);
  a->page->endLine();
  a->page->place = place;
  for (ZPVisual* v = list; v;) {
    if (zpVisualIsRemoved(v) || zpVisualIsHidden(a->zpPage, v)) {
      ZPVisual* next = zpVisualGetNext(v);
      v = next ? next : zpVisualNextUp(v);
      continue;
    }
    if (ZPText* t = zpVisualAsText(v)) a->characters ? addCharacters(a->page, t) : addVisual(a->page, t);
    v = zpVisualWalkNext(v);
  }
  a->page->endLine();
  a->page->place = nullptr;
  return 0;
}

// The text of page n (0-based) into out, and a note for standard error into notes when the page has
// no text. 0, or the error of reading the page (after giving what was read).
int pageText(ZPDoc* doc, int32_t n, std::string* out, std::string* notes, bool characters) {
  TvPageList list;
  if (int code = tvtoolPageListOpen(doc, n, &list)) return code;
  ZPPage* page = list.page;
  zpPageCacheParents(page);
  PageText text(page);
  for (ZPVisual* v = list.first; v;) {
    bool skip = zpVisualIsRemoved(v) || zpVisualIsHidden(page, v) ||
                (v->ocMembership && !zpLayerIsVisible(page, v->ocMembership));
    if (skip) {
      // A hidden group hides all it holds.
      ZPVisual* next = zpVisualGetNext(v);
      v = next ? next : zpVisualNextUp(v);
      continue;
    }
    if (ZPText* t = zpVisualAsText(v)) characters ? addCharacters(&text, t) : addVisual(&text, t);
    v = zpVisualWalkNext(v);
  }
  // Then what the annotations and form fields that show draw (free text, stamps, filled fields), in
  // the order of the page's annotations, as readers list it.
  AppearanceText appearances{&text, page, characters};
  zpPageVisitAppearances(page, ZPANNOT_VISIT_MARKUP | ZPANNOT_VISIT_WIDGETS, addAppearanceText, &appearances);
  text.endLine();
  *out += text.text;
  dvkErrorClear();
  // Said only of a page that was read to its end: a damaged page's error says more.
  bool noText = !text.hasText && !list.status;
  int status = tvtoolPageListFinish(n, &list);
  if (noText) *notes += "page " + std::to_string(n + 1) + " has no text layer\n";
  return status;
}

}  // namespace

int tvtoolText(TvArgs& args) {
  int32_t only = 0;
  if (args.positional.size() > 1 && !tvtoolPageNumber(args, "PAGE", args.positional[1], &only)) return 2;
  if (args.has("chars") && args.has("reading-order"))
    return tvtoolUsageError(args.command, "--chars and --reading-order do not go together");
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  if (args.has("reading-order")) return tvtoolReadingOrderText(args, only);
  int status = 0;
  ZPDoc* doc = tvtoolOpenAtPage(args, only ? args.positional[1] : "", only, &status);
  if (!doc) return status;
  int failed = 0;
  int32_t first = only ? only - 1 : 0, end = only ? only : doc->pageCount;
  for (int32_t n = first; n < end; n++) {
    std::string text, notes;
    if (n > first) text += '\f';
    if (pageText(doc, n, &text, &notes, args.has("chars"))) failed++;
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
    fputs(notes.c_str(), stderr);
  }
  zpDocClose(doc);
  return failed ? 1 : 0;
}
