// tvtool hit IN OUT PAGE [X,Y]... --box X,Y,W,H --text FILE [--font NAME] [--size PT] [--words]
//           [--password PW]
//
// Adds a text box to page PAGE (X,Y its lower-left corner, W,H its size, in points), fills it with
// the text of FILE (UTF-8; blank lines separate paragraphs, other line ends are spaces), lays it
// out without hyphenation and saves the document as OUT. Then, for each point X,Y, asks the box's
// lines which line and character lie under it and prints
//   X,Y: line L index I char "C" box LEFT,BOTTOM,RIGHT,TOP
// (L counts the chain's lines from 1, I the characters of the line from 0, C is the character, a
// control character as U+XXXX, the box is the character's), or "X,Y: none" when no line answers.
// With --words it then prints every word the word enumerator gives for the whole box,
//   word L,I "TEXT"
// (L and I where the enumerator stood when it took the word), and last "words end: REASON".
// The box, the points and the printed boxes are in the page's displayed coordinates (points from
// the lower-left corner of the page as shown, so of its own space on a page that is not turned),
// the space in which a viewer or pdftotext sees the page.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsubst.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"
#include "text/zptlreflow.h"

#include "tools/tvtool/flowtext.h"
#include "tools/tvtool/tvtool.h"

namespace {

// "A,B,..." of count finite numbers; false when the text is not that.
bool parseNumbers(const char* text, double* v, int count) {
  const char* p = text;
  for (int i = 0; i < count; i++) {
    char* end = nullptr;
    errno = 0;
    v[i] = strtod(p, &end);
    bool separatorOk = i < count - 1 ? *end == ',' : *end == 0;
    if (end == p || errno || !std::isfinite(v[i]) || !separatorOk) return false;
    p = end + 1;
  }
  return true;
}

std::string number(double v) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

// Number of the line in its chain, from 1.
int32_t lineNumber(ZPTLine* line) {
  int32_t n = 1;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && l != line; l = l->next) n++;
  return n;
}

// Prints the words of the chain from its first character to its last, as the enumerator gives them.
int printWords(ZPTLine* first) {
  ZPTLine* last = zpTLGetLastLine(first);
  ZPTLEnumWords* words = zpTLEnumWords(first, 0, last, last ? last->count - 1 : 0);
  if (!words) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (;;) {
    ZPTLine* at = words->line;
    int32_t index = words->index;
    ichar* text = nullptr;
    ZPTLSelect* selection = nullptr;
    if (!zpTLEnumWordsNext(words, &text, &selection)) break;
    char* utf8 = text ? istrtoUTF8Alloc(text) : nullptr;
    printf("word %d,%d \"%s\"\n", lineNumber(at), index, utf8 ? utf8 : "");
    free(utf8);
    free(text);
    free(selection);
  }
  int32_t reason = words->reason;
  free(words);
  if (reason == ZPTL_WORDS_NO_WORD) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  printf("words end: %s\n", reason == ZPTL_WORDS_RANGE_END ? "the range end was passed" : "the text ran out");
  return 0;
}

}  // namespace

int tvtoolHit(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  std::vector<ZPPoint> points;
  for (size_t i = 3; i < args.positional.size(); i++) {
    double v[2];
    if (!parseNumbers(args.positional[i], v, 2)) {
      tvtoolUsageError(args.command, "point '%s' is not X,Y in points", args.positional[i]);
      return 2;
    }
    points.push_back(ZPPoint{float(v[0]), float(v[1])});
  }
  const char* boxText = args.value("box");
  const char* textPath = args.value("text");
  if (!boxText || !textPath) {
    tvtoolUsageError(args.command, "--box and --text are needed");
    return 2;
  }
  double b[4];
  if (!parseNumbers(boxText, b, 4) || b[2] <= 0 || b[3] <= 0) {
    tvtoolUsageError(args.command, "--box '%s' is not X,Y,W,H in points with a width and height above 0", boxText);
    return 2;
  }
  ZPRect shown{float(b[1] + b[3]), float(b[0]), float(b[1]), float(b[0] + b[2])};
  TvFlowText flowText;
  if (!tvtoolReadFlowText(args, textPath, &flowText)) return 2;
  const std::vector<std::string>& paragraphs = flowText.paragraphs;
  const float size = flowText.size;

  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    if (pageNumber > zpDocGetPageCount(doc)) {
      tvtoolUsageError(args.command, "page %d is past the last page of %s (%d)", pageNumber, args.positional[0],
                       zpDocGetPageCount(doc));
      return TVTOOL_USAGE_REFUSED;
    }
    ZPFont* font = tvtoolFlowFont(args, doc, flowText.fontName);
    if (!font) return TVTOOL_USAGE_REFUSED;
    // Words stay whole, so that each word of the page is one run of characters of one line.
    zpDocSetHyphenation(doc, 0);
    ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int rc = 0;
    zpPageGetVisList(page, &rc);
    // The box is given as the page is shown; the page keeps its text in its own space.
    ZPRect rect = shown;
    dvkQuadSpaceRotateRect(page->quadSpace, &rect);
    ZPTLine* first = rc ? nullptr : zpPageAddTextGalley(page, &rect, font, size, 0);
    if (!rc && !first) rc = dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
    ZPTLine* line = first;
    for (size_t i = 0; i < paragraphs.size() && !rc; i++) {
      if (i > 0) {
        if (!line->next || line->next->count > 0) rc = zpTLInsertLineAfter(line);
        if (rc) break;
        line = line->next;
      }
      rc = tvtoolTypeParagraph(line, paragraphs[i], font, size);
      zpTLSetChanged(line);
    }
    if (!rc) rc = zpTLReflow(first, 0, nullptr);
    for (size_t i = 0; i < points.size() && !rc; i++) {
      std::string where = number(points[i].x) + "," + number(points[i].y) + ": ";
      // Lines answer in the page's own space; the boxes they give are mapped back for display.
      ZPPoint p = points[i];
      dvkQuadSpaceRotatePoint(page->quadSpace, &p);
      ZPTLine* hit = zpTLFindLineAt(first, page, p.x, p.y);
      if (!hit) {
        printf("%snone\n", where.c_str());
        continue;
      }
      int32_t index = zpTLGetCharIndexAt(hit, p.x, p.y);
      char utf8[64] = "";
      if (zpTLIsControlChar(hit, index)) {
        snprintf(utf8, sizeof utf8, "U+%04X", unsigned(zpTLGetUnichar(hit, index)));
      } else if (ichar* u = zpTLGetUnicharStr(hit, index)) {
        istrtoUTF8(utf8, sizeof utf8, u);
        free(u);
      }
      ZPRect box{};
      if (!zpTLGetCharBBox(hit, index, &box)) {
        rc = dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
        break;
      }
      printf("%sline %d index %d char \"%s\" box %s,%s,%s,%s\n", where.c_str(), lineNumber(hit), index, utf8,
             number(box.left).c_str(), number(box.bottom).c_str(), number(box.right).c_str(),
             number(box.top).c_str());
    }
    if (!rc && args.has("words")) rc = printWords(first);
    zpPageRelease(page);
    return rc;
  });
}
