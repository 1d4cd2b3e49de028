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
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "export/zpdoctext.h"
#include "fonts/zptextunicode.h"
#include "runtime/diag.h"
#include "text/zptext.h"

#include "tools/tvtool/tvtool.h"

namespace {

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

// The --chars lines of a page's shown text visuals.
struct PageCharacters {
  std::string text;
  bool hasText = false;
  ZPPageTextCrop crop{};

  void add(ZPText* t, const ZPMatrix* place) {
    ZPVisual* v = &t->header;
    if (t->chars && t->chars->count) hasText = true;
    ZPCharArray* unicode = zpTextGetUnicode(v);
    if (!unicode) {
      dvkErrorClear();
      return;
    }
    auto onPage = [place](ZPPoint p) {
      if (!place) return p;
      ZPPoint out;
      zpMatrixTransformPoint(&out, place, &p);
      return out;
    };
    ZPColour fill{}, stroke{};
    zpTextGetColours(v, &fill, &stroke, 1);
    char head[16];
    std::string facts = " mode=" + std::to_string(zpTextGetRenderMode(v)) + " fill=" + (fill.useMark == -3 ? "1" : "0") +
                        " stroke=" + (stroke.useMark == -3 ? "1" : "0") + " angle=" + number(zpTextGetAngle(v)) +
                        " hscale=" + number(zpTextGetHorizScale(v)) + " skewed=" + std::to_string(zpTextIsSkewed(v)) +
                        " size=" + number(zpTextGetFontSize(v)) + "\n";
    for (uint64_t i = 0; unicode->chars && i < unicode->count; i++) {
      const ZPChar& c = unicode->chars[i];
      ZPPoint start = onPage(zpCharGetStart(&c));
      if (zpPageTextOutside(&crop, start, onPage(zpCharGetEnd(&c)))) continue;
      snprintf(head, sizeof head, "U+%04X", static_cast<unsigned>(c.unicode));
      text += std::string(head) + " x=" + number(start.x) + " y=" + number(start.y) + facts;
    }
    free(unicode);
  }
};

// The text of page n (0-based) into out, and a note for standard error into notes when the page has
// no text. 0, or the error of reading the page (after giving what was read).
int pageText(ZPDoc* doc, int32_t n, std::string* out, std::string* notes, bool characters) {
  TvPageList list;
  if (int code = tvtoolPageListOpen(doc, n, &list)) return code;
  ZPPage* page = list.page;
  bool hasText = false;
  if (characters) {
    PageCharacters lines;
    zpPageTextCropOf(page, &lines.crop);
    zpPageVisitShownText(
        page, list.first,
        [](int what, ZPText* t, const ZPMatrix* place, void* user) {
          if (what == ZPSHOWN_TEXT) static_cast<PageCharacters*>(user)->add(t, place);
        },
        &lines);
    *out += lines.text;
    hasText = lines.hasText;
    dvkErrorClear();
  } else {
    zpPageAppendPlainText(page, list.first, out, &hasText);
  }
  // Said only of a page that was read to its end: a damaged page's error says more.
  bool noText = !hasText && !list.status;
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
