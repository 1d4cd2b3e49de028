#include "export/zpdoctext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "annots/zpannot_appear.h"
#include "content/zplayer.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zptextunicode.h"
#include "fonts/zpunicode.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptext.h"

namespace {

// Share of the font size: a gap wider than this along the baseline is a word space.
constexpr float kWordGap = 0.1f;
// Share of the font size: a glyph further than this off the baseline starts a new line.
constexpr float kLineShift = 0.5f;

// The lines of one page as its glyphs come.
struct PageLines {
  std::string text;  // finished lines, each ending in a line feed
  std::string line;
  bool placed = false;  // a glyph is on the line
  bool breakPending = false;
  bool hasText = false;  // the page draws a text visual with glyphs
  ZPPoint lastEnd{};
  float dirX = 1, dirY = 0;
  float size = 0;
  ZPPageTextCrop crop{};
  // While an annotation's appearance is read: the matrix that places its list on the page.
  const ZPMatrix* place = nullptr;
  // When the units and their boxes are asked for: the line's units beside its UTF-8, and the
  // page's so far (null: the text alone).
  ZPPlainTextUnits* units = nullptr;
  bool allText = false;  // also what the crop box, hidden layers and hidden visuals leave out
  std::u16string line16;
  std::vector<ZPRect> lineBoxes;
  std::vector<int32_t> lineGlyphs;
  int32_t glyphCount = 0;

  ZPPoint onPage(ZPPoint p) const {
    if (!place) return p;
    ZPPoint out;
    zpMatrixTransformPoint(&out, place, &p);
    return out;
  }

  void endLine() {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (placed) text += line + "\n";
    line.clear();
    if (units) {
      while (!line16.empty() && line16.back() == u' ') {
        line16.pop_back();
        lineBoxes.pop_back();
        lineGlyphs.pop_back();
      }
      if (placed) {
        units->text += line16;
        units->text += u'\n';
        units->boxes.insert(units->boxes.end(), lineBoxes.begin(), lineBoxes.end());
        units->boxes.push_back(lineEndBox());
        units->glyphs.insert(units->glyphs.end(), lineGlyphs.begin(), lineGlyphs.end());
        units->glyphs.push_back(glyphCount++);
      }
      line16.clear();
      lineBoxes.clear();
      lineGlyphs.clear();
    }
    placed = false;
    breakPending = false;
  }

  // Where the line's last glyph left off across its baseline, for the box of the line end.
  float lastLo = 0, lastHi = 0;
  bool lastVertical = false;

  static ZPRect boxOf(const ZPPoint* corners, int32_t n) {
    ZPRect box{corners[0].y, corners[0].x, corners[0].y, corners[0].x};
    for (int32_t i = 1; i < n; i++) {
      box.left = std::min(box.left, corners[i].x);
      box.right = std::max(box.right, corners[i].x);
      box.bottom = std::min(box.bottom, corners[i].y);
      box.top = std::max(box.top, corners[i].y);
    }
    return box;
  }

  // A line end reads as a space after the line's last glyph: a quarter of the font size wide.
  ZPRect lineEndBox() const {
    if (lastVertical) return ZPRect{lastEnd.y, lastEnd.x, lastEnd.y, lastEnd.x};
    const float nx = -dirY, ny = dirX, w = 0.25f * size;
    const ZPPoint end{lastEnd.x + dirX * w, lastEnd.y + dirY * w};
    const ZPPoint corners[4] = {{lastEnd.x + nx * lastLo, lastEnd.y + ny * lastLo},
                                {lastEnd.x + nx * lastHi, lastEnd.y + ny * lastHi},
                                {end.x + nx * lastLo, end.y + ny * lastLo},
                                {end.x + nx * lastHi, end.y + ny * lastHi}};
    return boxOf(corners, 4);
  }

  void space() {
    line += ' ';
    if (!units) return;
    line16 += u' ';
    lineBoxes.push_back(ZPRect{});
    lineGlyphs.push_back(-1);
  }

  // The glyph's units with its box on the page: along the baseline from its start to its end, across
  // it as far as the run's quad reaches (a vertical glyph: its cell).
  void addUnits(const std::string& unicode, ZPPoint start, ZPPoint end, float dx, float dy, float em,
                const ZPQuad* quad, bool vertical) {
    ZPPoint corners[4];
    int32_t n = 2;
    corners[0] = start;
    corners[1] = end;
    if (!vertical) {
      const float nx = -dy, ny = dx;
      float lo = 0, hi = 0;
      bool any = false;
      for (const ZPPoint& q0 : quad->pt) {
        const ZPPoint q = onPage(q0);
        const float off = (q.x - start.x) * nx + (q.y - start.y) * ny;
        lo = any ? std::min(lo, off) : off;
        hi = any ? std::max(hi, off) : off;
        any = true;
      }
      // A run without a quad of its own: the usual reach of a font above and below its baseline.
      if (!(hi - lo > 1e-3f) || hi - lo > 4 * em) {
        lo = -0.25f * em;
        hi = 0.9f * em;
      }
      corners[0] = ZPPoint{start.x + nx * lo, start.y + ny * lo};
      corners[1] = ZPPoint{start.x + nx * hi, start.y + ny * hi};
      corners[2] = ZPPoint{end.x + nx * lo, end.y + ny * lo};
      corners[3] = ZPPoint{end.x + nx * hi, end.y + ny * hi};
      n = 4;
      lastLo = lo;
      lastHi = hi;
    }
    lastVertical = vertical;
    const ZPRect box = boxOf(corners, n);
    // The text is UTF-8 of our own making: decoded here, unit by unit.
    const int32_t glyphIndex = glyphCount++;
    for (size_t i = 0; i < unicode.size();) {
      const auto b = static_cast<unsigned char>(unicode[i]);
      uint32_t cp = b;
      size_t len = 1;
      if (b >= 0xf0) {
        cp = b & 0x07u;
        len = 4;
      } else if (b >= 0xe0) {
        cp = b & 0x0fu;
        len = 3;
      } else if (b >= 0xc0) {
        cp = b & 0x1fu;
        len = 2;
      }
      for (size_t k = 1; k < len && i + k < unicode.size(); k++)
        cp = (cp << 6) | (static_cast<unsigned char>(unicode[i + k]) & 0x3fu);
      i += len;
      auto push = [&](char16_t u) {
        line16 += u;
        lineBoxes.push_back(box);
        lineGlyphs.push_back(glyphIndex);
      };
      if (cp >= 0x10000) {
        push(static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10)));
        push(static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff)));
      } else {
        push(static_cast<char16_t>(cp));
      }
    }
  }

  void glyph(const std::string& unicode, ZPPoint start, ZPPoint end, float fallbackX, float fallbackY,
             float fontSize, bool vertical, const ZPQuad* quad) {
    if (place) {
      start = onPage(start);
      end = onPage(end);
      float fx = place->a * fallbackX + place->c * fallbackY, fy = place->b * fallbackX + place->d * fallbackY;
      fallbackX = fx;
      fallbackY = fy;
    }
    if (!allText && zpPageTextOutside(&crop, start, end)) return;
    const ZPPoint cellStart = start, cellEnd = end;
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
        space();
      }
    }
    breakPending = false;
    line += unicode;
    if (units) addUnits(unicode, vertical ? cellStart : start, vertical ? cellEnd : end, dx, dy, em, quad, vertical);
    placed = true;
    lastEnd = end;
    dirX = dx;
    dirY = dy;
    size = em;
  }

  void visual(ZPText* t);
};

// UTF-8 of one UTF-16 unit, or of a surrogate pair when high is the unit before.
std::string utf8Of(ichar high, ichar unit) {
  ichar text[3] = {high ? high : unit, high ? unit : u'\0', u'\0'};
  char buffer[8] = "";
  istrtoUTF8(buffer, sizeof buffer, text);
  return buffer;
}

void PageLines::visual(ZPText* t) {
  float fallbackX = t->matrix.a, fallbackY = t->matrix.b;
  float fontSize = t->effectiveFontSize;
  bool vertical = t->font && zpFontGetWMode(t->font) == 1;
  if (t->chars && t->chars->count) hasText = true;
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
      glyph(text, zpCharGetStart(&c), zpCharGetEnd(&c), fallbackX, fallbackY, fontSize, vertical, &t->header.quad);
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
    if (c.code == ZPTEXT_BREAK_MARKER) {
      // A break marker has no glyph: it only tells readers that a word ends there.
      breakPending = placed;
      continue;
    }
    glyph(zpTextCodeText(t->font, c, true), zpCharGetStart(&c), zpCharGetEnd(&c), fallbackX, fallbackY, fontSize,
          vertical, &t->header.quad);
  }
}

struct AppearanceWalk {
  ZPPage* page;
  ZPShownTextFn fn;
  void* user;
};

int visitAppearance(ZPAnnot*, ZPDict*, uint8_t, ZPVisual* list, const ZPMatrix* place, float, void* user) {
  auto* a = static_cast<AppearanceWalk*>(user);
  a->fn(ZPSHOWN_APPEARANCE_START, nullptr, place, a->user);
  for (ZPVisual* v = list; v;) {
    if (zpVisualIsRemoved(v) || zpVisualIsHidden(a->page, v)) {
      ZPVisual* next = zpVisualGetNext(v);
      v = next ? next : zpVisualNextUp(v);
      continue;
    }
    if (ZPText* t = zpVisualAsText(v)) a->fn(ZPSHOWN_TEXT, t, place, a->user);
    v = zpVisualWalkNext(v);
  }
  a->fn(ZPSHOWN_APPEARANCE_END, nullptr, place, a->user);
  return 0;
}

}  // namespace

void zpPageTextCropOf(ZPPage* page, ZPPageTextCrop* crop) {
  ZPRect box{};
  zpPageGetCropBox(page, &box);
  crop->left = std::min(box.left, box.right);
  crop->right = std::max(box.left, box.right);
  crop->bottom = std::min(box.bottom, box.top);
  crop->top = std::max(box.bottom, box.top);
}

bool zpPageTextOutside(const ZPPageTextCrop* crop, ZPPoint start, ZPPoint end) {
  return std::max(start.x, end.x) < crop->left || std::min(start.x, end.x) > crop->right ||
         std::max(start.y, end.y) < crop->bottom || std::min(start.y, end.y) > crop->top;
}

namespace {

// The walk of zpPageVisitShownText; allText: every text visual that is not removed, shown or not.
void visitText(ZPPage* page, ZPVisual* first, ZPShownTextFn fn, void* user, bool allText) {
  zpPageCacheParents(page);
  for (ZPVisual* v = first; v;) {
    bool skip = zpVisualIsRemoved(v) ||
                (!allText && (zpVisualIsHidden(page, v) || (v->ocMembership && !zpLayerIsVisible(page, v->ocMembership))));
    if (skip) {
      // A hidden group hides all it holds.
      ZPVisual* next = zpVisualGetNext(v);
      v = next ? next : zpVisualNextUp(v);
      continue;
    }
    if (ZPText* t = zpVisualAsText(v)) fn(ZPSHOWN_TEXT, t, nullptr, user);
    v = zpVisualWalkNext(v);
  }
  // Then what the annotations and form fields that show draw (free text, stamps, filled fields), in
  // the order of the page's annotations, as readers list it.
  AppearanceWalk appearances{page, fn, user};
  zpPageVisitAppearances(page, ZPANNOT_VISIT_MARKUP | ZPANNOT_VISIT_WIDGETS, visitAppearance, &appearances);
}

}  // namespace

void zpPageVisitShownText(ZPPage* page, ZPVisual* first, ZPShownTextFn fn, void* user) {
  visitText(page, first, fn, user, false);
}

std::string zpTextCodeText(ZPFont* font, const ZPChar& c, bool ligatureLetters) {
  if (c.code == ZPTEXT_BLANK) return " ";
  ichar* text = font ? zpFontCodeToUnicodeStr(font, c.code) : nullptr;
  if (text && ligatureLetters) {
    ichar* letters = istrExpandLigatureLetters(text);
    free(text);
    text = letters;
  }
  std::string out;
  if (text) {
    char* utf8 = istrtoUTF8Alloc(text);
    if (utf8) out = utf8;
    free(utf8);
    free(text);
  }
  // A blank glyph's value inside a longer text reads as a space too.
  static const char kBlank[] = "\xee\x80\x81";  // U+E001 in UTF-8
  for (size_t at; (at = out.find(kBlank)) != std::string::npos;) out.replace(at, 3, " ");
  return out;
}

namespace {

void readLines(ZPPage* page, ZPVisual* first, PageLines* lines) {
  zpPageTextCropOf(page, &lines->crop);
  visitText(
      page, first,
      [](int what, ZPText* t, const ZPMatrix* place, void* user) {
        auto* l = static_cast<PageLines*>(user);
        if (what == ZPSHOWN_TEXT) return l->visual(t);
        l->endLine();
        l->place = what == ZPSHOWN_APPEARANCE_START ? place : nullptr;
      },
      lines, lines->allText);
  lines->endLine();
  dvkErrorClear();
}

}  // namespace

void zpPageAppendPlainText(ZPPage* page, ZPVisual* first, std::string* out, bool* hasText) {
  PageLines lines;
  readLines(page, first, &lines);
  *out += lines.text;
  if (hasText) *hasText = lines.hasText;
}

void zpPageGetPlainTextUnits(ZPPage* page, ZPVisual* first, ZPPlainTextUnits* out, bool allText) {
  out->text.clear();
  out->boxes.clear();
  out->glyphs.clear();
  PageLines lines;
  lines.units = out;
  lines.allText = allText;
  readLines(page, first, &lines);
  out->hasText = lines.hasText;
}

int zpDocGetPlainText(ZPDoc* doc, size_t maxUnits, std::u16string* out, ZPDocTextCount* counts) {
  out->clear();
  ZPDocTextCount read{0, 0};
  if (counts) *counts = read;
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDocGetPlainText: no document");
    return DVK_ERR_INVALID_ARG;
  }
  for (int32_t n = 0; n < doc->pageCount; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) {
      read.failedPages++;
      dvkErrorClear();
      continue;
    }
    int status = 0;
    ZPVisual* first = zpPageGetVisList(page, &status);
    std::string text;
    if (status == 0) zpPageAppendPlainText(page, first, &text, nullptr);
    zpPageRelease(page);
    if (status != 0) {
      // What was read of a damaged page may stop anywhere: the page is left out.
      read.failedPages++;
      dvkErrorClear();
      continue;
    }
    read.pages++;
    if (text.empty()) continue;
    ichar* units = utf8toistrAlloc(text.c_str());
    if (!units) {
      out->clear();
      if (counts) *counts = read;
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    const size_t before = out->size();
    if (before) *out += u'\n';
    *out += reinterpret_cast<const char16_t*>(units);
    free(units);
    if (maxUnits && out->size() > maxUnits) {
      out->clear();
      if (counts) *counts = read;
      DVKERR(DVK_ERR_LIMIT_CHECK, "The text of the document is longer than %zu characters", maxUnits);
      return DVK_ERR_LIMIT_CHECK;
    }
  }
  if (counts) *counts = read;
  return 0;
}
