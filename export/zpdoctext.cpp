#include "export/zpdoctext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
    placed = false;
    breakPending = false;
  }

  void glyph(const std::string& unicode, ZPPoint start, ZPPoint end, float fallbackX, float fallbackY,
             float fontSize, bool vertical) {
    if (place) {
      start = onPage(start);
      end = onPage(end);
      float fx = place->a * fallbackX + place->c * fallbackY, fy = place->b * fallbackX + place->d * fallbackY;
      fallbackX = fx;
      fallbackY = fy;
    }
    if (zpPageTextOutside(&crop, start, end)) return;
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
      glyph(text, zpCharGetStart(&c), zpCharGetEnd(&c), fallbackX, fallbackY, fontSize, vertical);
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
          vertical);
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

void zpPageVisitShownText(ZPPage* page, ZPVisual* first, ZPShownTextFn fn, void* user) {
  zpPageCacheParents(page);
  for (ZPVisual* v = first; v;) {
    bool skip = zpVisualIsRemoved(v) || zpVisualIsHidden(page, v) ||
                (v->ocMembership && !zpLayerIsVisible(page, v->ocMembership));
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

void zpPageAppendPlainText(ZPPage* page, ZPVisual* first, std::string* out, bool* hasText) {
  PageLines lines;
  zpPageTextCropOf(page, &lines.crop);
  zpPageVisitShownText(
      page, first,
      [](int what, ZPText* t, const ZPMatrix* place, void* user) {
        auto* l = static_cast<PageLines*>(user);
        if (what == ZPSHOWN_TEXT) return l->visual(t);
        l->endLine();
        l->place = what == ZPSHOWN_APPEARANCE_START ? place : nullptr;
      },
      &lines);
  lines.endLine();
  *out += lines.text;
  if (hasText) *hasText = lines.hasText;
  dvkErrorClear();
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
