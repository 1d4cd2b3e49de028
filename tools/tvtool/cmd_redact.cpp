// tvtool redact IN OUT PAGE (--text WORD | --rect X0,Y0,X1,Y1) [--insert-blank] [--flush]
//           [--password PW]
//
// Opens page PAGE for editing as the editor does and redacts as its text tool does: --text takes
// every whole-word occurrence of WORD on the page (case ignored), --rect every character whose
// centre lies in the rectangle (points of the page's own space). Each is blanked and covered by the
// redaction box as one undo step that records its text (whole words, no wildcards), so that the
// save also replaces the text by "XXXX" in annotations, bookmarks, document information and XMP.
// --insert-blank then adds a blank page after the last one, --flush empties the undo stack (as a
// change that cannot be undone does); the document is saved as OUT. Prints
//   redacted: N        (occurrences or runs of characters)
//   saved: OUT
//
// tvtool redact-image IN OUT PAGE --rect [P:]X0,Y0,X1,Y1... [--colour R,G,B] [--password PW]
//
// Marks each rectangle (points of the page's own space; on page P when it says so, else PAGE) as
// the Redact image tool does: a box in the redaction colour (--colour, 0-255 each; black without
// it) that must meet an image. The save burns the boxes into the images under them (every use of
// each image shows the burnt pixels) and takes them off their pages; a box whose image cannot be
// burnt fails the save, which then writes nothing. Prints
//   marked: N
//   burnt: IMAGES images, PIXELS pixels
//   saved: OUT
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "content/zppagedraw.h"
#include "edit/zpredact.h"
#include "edit/zpredactimage.h"
#include "edit/zpselect.h"
#include "text/zptlselect.h"
#include "runtime/diag.h"
#include "pdf/zpsettings.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

constexpr int32_t kMaxLines = 10000000;

struct Place {
  ZPTLine* line;
  int32_t index;
};

// The characters of one box in text order.
struct BoxText {
  std::u16string text;  // lower case, one unit per character (0 for a character without one)
  std::vector<Place> places;
};

std::vector<BoxText> pageText(ZPPage* page) {
  std::vector<BoxText> boxes;
  int32_t guard = 0;
  for (ZPTextGalley* g = zpPageGetGalleyList(page); g && guard < kMaxLines; g = g->nextGalley, guard++) {
    BoxText box;
    int32_t lines = 0;
    for (ZPTLine* l = zpGalleyGetFirstLine(g); l && l->galley == g && lines < kMaxLines; l = l->next, lines++)
      for (int32_t i = 0; i < l->count; i++) {
        box.text.push_back(char16_t(icharToLower(zpTLGetUnichar(l, i))));
        box.places.push_back(Place{l, i});
      }
    if (!box.places.empty()) boxes.push_back(std::move(box));
  }
  return boxes;
}

// Runs [first, last] of characters of one box to redact, by their visuals: laying a redacted line
// out again may move the characters after it to other lines.
struct Run {
  ZPTLine* line;
  ZPVisual* first;
  ZPVisual* last;
};

Run runOf(const Place& first, const Place& last) {
  return Run{first.line, zpTLGetChar(first.line, first.index), zpTLGetChar(last.line, last.index)};
}

std::vector<Run> wordRuns(ZPPage* page, const std::u16string& word) {
  std::vector<Run> runs;
  for (BoxText& box : pageText(page)) {
    const std::u16string& t = box.text;
    for (size_t at = t.find(word); at != std::u16string::npos; at = t.find(word, at + 1)) {
      size_t end = at + word.size();
      if ((at > 0 && icharIsAlnum(t[at - 1])) || (end < t.size() && icharIsAlnum(t[end]))) continue;
      runs.push_back(runOf(box.places[at], box.places[end - 1]));
    }
  }
  return runs;
}

std::vector<Run> rectRuns(ZPPage* page, const float rect[4]) {
  std::vector<Run> runs;
  for (BoxText& box : pageText(page)) {
    bool open = false;
    for (const Place& p : box.places) {
      ZPVisual* c = zpTLGetChar(p.line, p.index);
      ZPRect b = c ? zpVisualGetBBox(c) : ZPRect{};
      float x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
      bool in = c && x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3];
      if (in && !open) runs.push_back(runOf(p, p));
      if (in) runs.back().last = c;
      open = in;
    }
  }
  return runs;
}

bool parseRect(const char* text, float out[4]) {
  if (!text) return false;
  const char* p = text;
  for (int k = 0; k < 4; k++) {
    char* end = nullptr;
    errno = 0;
    double v = strtod(p, &end);
    if (end == p || errno || !std::isfinite(v) || std::fabs(v) > 14400) return false;
    out[k] = float(v);
    if (k < 3 && *end != ',') return false;
    p = end + (k < 3 ? 1 : 0);
    if (k == 3 && *end) return false;
  }
  return out[0] < out[2] && out[1] < out[3];
}

// One redaction as the text tool makes it: blanked, covered and its text recorded, in one group.
int redactRun(ZPSelect* select, const Run& run, const ichar* recorded) {
  std::unique_ptr<ZPTLSelect, decltype(&free)> selection(
      zpTLCreateSelection(run.line, run.first, run.last), &free);
  if (!selection) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  std::unique_ptr<ichar, decltype(&free)> text(recorded ? nullptr : zpTLSelectGetText(selection.get()), &free);
  if (!recorded && !text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpSelectUndoBegin(select, "Redact");
  if (!rc) rc = zpTLSelectRedact(select, selection.get());
  if (!rc) rc = zpSelectUndoSaveRedaction(select, recorded ? recorded : text.get(), 1, 0);
  if (!rc) rc = zpSelectUndoEndMark(select);
  if (rc) zpSelectUndoDiscardOpenGroup(select);
  return rc;
}

}  // namespace

int tvtoolRedact(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  const char* word = args.value("text");
  const char* rectText = args.value("rect");
  if ((word != nullptr) == (rectText != nullptr)) return tvtoolUsageError(args.command, "one of --text and --rect is needed");
  if (word && !*word) return tvtoolUsageError(args.command, "--text is empty");
  float rect[4] = {};
  if (rectText && !parseRect(rectText, rect))
    return tvtoolUsageError(args.command, "--rect '%s' is not X0,Y0,X1,Y1 in points with X0 < X1 and Y0 < Y1", rectText);
  std::unique_ptr<ichar, decltype(&free)> word16(word ? utf8toistrAlloc(word) : nullptr, &free);
  if (word && !word16) return tvtoolError();

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  if (int status = tvtoolCheckEditPage(args, edit, pageNumber)) return status;
  ZPPage* page = tvtoolOpenEditPage(edit, pageNumber);
  if (!page) return 1;
  std::vector<Run> runs;
  if (word) {
    std::u16string lower;
    for (const ichar* p = word16.get(); *p; p++) lower.push_back(char16_t(icharToLower(*p)));
    runs = wordRuns(page, lower);
  } else {
    runs = rectRuns(page, rect);
  }
  if (runs.empty()) {
    fflush(stdout);
    fprintf(stderr, "error %d: nothing to redact on page %d\n", DVK_ERR_DOES_NOT_EXIST, pageNumber);
    return 1;
  }
  ZPSelect* select = zpDocGetSelect(doc);
  int rc = 0;
  for (const Run& run : runs)
    if ((rc = redactRun(select, run, word16.get()))) break;
  if (!rc && args.has("insert-blank")) {
    int32_t count = zpDocGetPageCount(doc);
    rc = zpDocInsertBlankPage(doc, count - 1, 0, count - 1, 612.0f, 792.0f);
  }
  if (!rc && args.has("flush")) zpSelectUndoFlush(select);
  if (!rc) rc = edit.save(args.positional[1]);
  if (rc) return tvtoolError();
  printf("redacted: %zu\nsaved: %s\n", runs.size(), args.positional[1]);
  return 0;
}

namespace {

bool parseColour(const char* text, int out[3]) {
  if (!text) return false;
  const char* p = text;
  for (int k = 0; k < 3; k++) {
    char* end = nullptr;
    errno = 0;
    long v = strtol(p, &end, 10);
    if (end == p || errno || v < 0 || v > 255 || *end != (k < 2 ? ',' : '\0')) return false;
    out[k] = int(v);
    p = end + 1;
  }
  return true;
}

// One box of the Redact image tool: drawn in the redaction colour and marked, as one undo step; a
// box that meets no image is refused, as the tool refuses it.
int markImageBox(ZPSelect* select, ZPPage* page, const float b[4], const ZPColour* colour) {
  ZPRect r{b[1], b[0], b[3], b[2]};
  dvkRectNormalise(&r);
  const char* label = zpGStrTr("add rectangle");
  if (int rc = zpSelectUndoBegin(select, label)) return rc;
  ZPVisual* box = zpPageDrawRect(page, &r, nullptr, label, 1, nullptr, colour, 0);
  int rc = box ? 0 : dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (!rc && !zpPageFindImageOver(page, box)) {
    zpPageUnlinkVisual(page, box);
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s",
           zpGStrTr("Unable to insert image redact box: the box must be drawn over an image"));
    rc = DVK_ERR_DOES_NOT_EXIST;
  }
  if (!rc) zpPathSetRedactMark(box, 1);
  if (!rc) rc = zpSelectUndoEndMark(select);
  if (rc == DVK_ERR_NOT_AVAILABLE) rc = 0;
  if (rc) zpSelectUndoDiscardOpenGroup(select);
  return rc;
}

int tvtoolRedactImage(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  // Each box with its page (from 1): "P:X0,Y0,X1,Y1" marks page P, a box without one PAGE.
  std::vector<std::pair<int32_t, std::array<float, 4>>> boxes;
  for (const auto& [name, values] : args.options) {
    if (name != "rect" || values.empty()) continue;
    std::array<float, 4> b{};
    int32_t onPage = pageNumber;
    const char* text = values[0];
    if (const char* colon = strchr(text, ':')) {
      const std::string number(text, colon);
      if (!tvtoolPageNumber(args, "P", number.c_str(), &onPage)) return 2;
      text = colon + 1;
    }
    if (!parseRect(text, b.data()))
      return tvtoolUsageError(args.command, "--rect '%s' is not [P:]X0,Y0,X1,Y1 in points with X0 < X1 and Y0 < Y1",
                              values[0]);
    boxes.emplace_back(onPage, b);
  }
  if (boxes.empty()) return tvtoolUsageError(args.command, "--rect is needed");
  int rgb[3] = {0, 0, 0};
  if (args.has("colour") && !parseColour(args.value("colour"), rgb))
    return tvtoolUsageError(args.command, "--colour '%s' is not R,G,B from 0 to 255", args.value("colour"));

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  for (const auto& [onPage, b] : boxes)
    if (int status = tvtoolCheckEditPage(args, edit, onPage)) return status;
  // The boxes and the burn take the colour the program hands the engine from its preferences.
  zpSetRedactCol(rgb[0], rgb[1], rgb[2]);
  ZPColour fill{};
  zpColourSetRGB(&fill, float(rgb[0]) / 255.0f, float(rgb[1]) / 255.0f, float(rgb[2]) / 255.0f);
  ZPSelect* select = zpDocGetSelect(edit.core());
  for (const auto& [onPage, b] : boxes) {
    ZPPage* page = tvtoolOpenEditPage(edit, onPage);
    if (!page) return 1;
    if (markImageBox(select, page, b.data(), &fill) != 0) return tvtoolError();
  }
  // As the program's save does first; the save itself finds nothing more to burn.
  ZPImageRedactionCount count{};
  if (zpDocBurnImageRedactions(edit.core(), &count) != 0) return tvtoolError();
  if (edit.save(args.positional[1]) != 0) return tvtoolError();
  printf("marked: %zu\nburnt: %d images, %lld pixels\nsaved: %s\n", boxes.size(), count.images,
         static_cast<long long>(count.pixels), args.positional[1]);
  return 0;
}

TvCommandRegistration registration(
    {"redact-image", "IN OUT PAGE --rect [P:]X0,Y0,X1,Y1... [--colour R,G,B] [--password PW]",
     "mark boxes over the images of pages with the Redact image tool and save them burnt in",
     "Each --rect (points of the page's own space; the option may be given more than once) is drawn\n"
     "on PAGE, or on page P when it begins with 'P:', as the Redact image tool draws its box, in the\n"
     "redaction colour (--colour, 0-255 each; black without it), and must meet an image. The save\n"
     "burns every box into the samples of the images under it, in their own colour space and depth\n"
     "(soft masks turn opaque there): an image is one object, so every use of it, on this page or\n"
     "another, shows the burnt pixels. The boxes then leave their pages. When an image cannot be\n"
     "burnt (data that cannot be decoded whole or written back) the save fails and writes nothing.\n"
     "Prints 'marked: N', 'burnt: I images, P pixels' and 'saved: OUT'.\n",
     {"IN", "OUT", "PAGE"},
     3,
     3,
     {{"rect", 1, nullptr, true}, {"colour", 1, nullptr}},
     true,
     tvtoolRedactImage});

}  // namespace
