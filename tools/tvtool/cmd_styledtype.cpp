// tvtool styledtype IN OUT PAGE --at X,Y --run 'FONT|SIZE|RRGGBB|FLAGS|TEXT' [--run ...]
//           [--password PW]
//
// Opens page PAGE for editing as the editor does, puts the caret at the position nearest to X,Y
// (points of the page's own space) and inserts the runs there as styled characters, as a paste of
// rich text does: each run's TEXT (UTF-8; "\n" a paragraph end) in font FONT ("-": the font
// there), SIZE points ("-" or 0: the size there), fill colour RRGGBB ("-": none given) and FLAGS
// (letters b bold, i italic, u underline, s strike-through, ^ superscript, _ subscript; "-" none).
// The insertion is one undo step; the text is reflowed and the document saved as OUT. Prints
//   inserted: N
//   alternate font: yes | no
//   saved: OUT
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "edit/zpstyledchar.h"
#include "edit/zptlstyledinsert.h"
#include "text/zptyping.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/flowtext.h"
#include "tools/tvtool/tvtool.h"

namespace {

// One parsed --run. The defaults stand for "-": an empty font and size 0 take what is at the
// caret, and hasColour false leaves the fill unset.
struct RunSpec {
  std::string font, text;
  float size = 0;
  bool hasColour = false;
  float rgb[3] = {0, 0, 0};
  uint16_t flags = 0;
};

// Parses one --run value. On false, *why holds the end of a sentence that the caller prints after
// the quoted value, and *out may be partly filled, so it must not be used.
bool splitRun(const char* spec, RunSpec* out, std::string* why) {
  std::vector<std::string> parts;
  const char* p = spec;
  // Only the first four bars separate fields; the rest is the text, bars included.
  // "-|12|FF0000|b|x|y" gives the text "x|y".
  for (int i = 0; i < 4; i++) {
    const char* bar = strchr(p, '|');
    if (!bar) {
      *why = "needs FONT|SIZE|RRGGBB|FLAGS|TEXT";
      return false;
    }
    parts.emplace_back(p, bar);
    p = bar + 1;
  }
  out->text = p;
  if (out->text.empty()) {
    *why = "has no text";
    return false;
  }
  out->font = parts[0] == "-" ? "" : parts[0];
  if (parts[1] != "-") {
    char* end = nullptr;
    out->size = strtof(parts[1].c_str(), &end);
    // The range is written as a negated test so that NaN, for which both comparisons are false, is
    // refused too.
    if (end == parts[1].c_str() || *end || !(out->size >= 0 && out->size <= 1000)) {
      *why = "size '" + parts[1] + "' is not 0 to 1000 points";
      return false;
    }
  }
  if (parts[2] != "-") {
    char* end = nullptr;
    errno = 0;
    unsigned long v = strtoul(parts[2].c_str(), &end, 16);
    // The length test also refuses an empty field; *end catches a character that is not a
    // hexadecimal digit.
    if (parts[2].size() != 6 || *end || errno) {
      *why = "colour '" + parts[2] + "' is not RRGGBB";
      return false;
    }
    out->hasColour = true;
    // Each pair of digits becomes 0 to 1: FF8000 gives red 255/255 = 1, green 128/255, about 0.5,
    // and blue 0.
    out->rgb[0] = float((v >> 16) & 255) / 255;
    out->rgb[1] = float((v >> 8) & 255) / 255;
    out->rgb[2] = float(v & 255) / 255;
  }
  if (parts[3] != "-")
    for (char c : parts[3]) {
      // The letters and the bits below must stay in the same order, because a letter's index picks
      // its bit.
      const char* letters = "bius^_";
      const uint16_t bits[] = {ZP_STYLED_BOLD,      ZP_STYLED_ITALIC,      ZP_STYLED_UNDERLINE,
                               ZP_STYLED_STRIKE,    ZP_STYLED_SUPERSCRIPT, ZP_STYLED_SUBSCRIPT};
      const char* at = strchr(letters, c);
      // strchr also finds the terminator when c is 0, which would give index 6, one past the end
      // of bits; the test of c rules that out.
      if (!at || !c) {
        *why = std::string("flag '") + c + "' is not one of b i u s ^ _";
        return false;
      }
      // Flags add up, so "bi" sets both bold and italic.
      out->flags |= bits[at - letters];
    }
  return true;
}

// Checks the whole command line before starting the engine, builds the records, then finds the
// caret, inserts, reflows and saves. OUT is written only when each earlier step succeeded.
int runStyledType(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  const char* at = args.value("at");
  double x = NAN, y = NAN;
  // Beyond the format, NaN, infinities and coordinates more than 14400 points from zero are
  // refused.
  if (!at || sscanf(at, "%lf,%lf", &x, &y) != 2 || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 14400 ||
      std::fabs(y) > 14400)
    return tvtoolUsageError(args.command, "--at '%s' is not X,Y in points", at ? at : "");
  std::vector<RunSpec> runs;
  for (const auto& [name, values] : args.options) {
    if (name != "run") continue;
    RunSpec run;
    std::string why;
    if (!splitRun(values[0], &run, &why)) return tvtoolUsageError(args.command, "--run '%s' %s", values[0], why.c_str());
    runs.push_back(run);
  }
  if (runs.empty()) return tvtoolUsageError(args.command, "at least one --run is needed");

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  if (int status = tvtoolCheckEditPage(args, edit, pageNumber)) return status;
  // The runs are flattened into one record per character, each carrying the full style of its run,
  // so run boundaries need no marking.
  std::vector<ZPStyledChar> records;
  for (const RunSpec& run : runs) {
    ZPFont* font = nullptr;
    // A run without a font name keeps a null font, which stands for the font at the caret.
    if (!run.font.empty() && !(font = tvtoolFlowFont(args, doc, run.font.c_str()))) return 2;
    ichar* text = utf8toistrAlloc(run.text.c_str());
    if (!text) return tvtoolError();
    for (const ichar* c = text; *c; c++) {
      ZPStyledChar r{};
      r.character = *c;
      // Character 10 is the paragraph end. It gets no style flags but keeps the run's font, size
      // and colour.
      r.flags = *c == 10 ? 0 : run.flags;
      r.font = font;
      r.size = run.size;
      if (run.hasColour) zpColourSetRGB(&r.fill, run.rgb[0], run.rgb[1], run.rgb[2]);
      records.push_back(r);
    }
    free(text);
  }
  // The insertion gets no count, so an all-zero record ends the array. Runs "ab" and "c" make four
  // records.
  records.push_back(ZPStyledChar{});
  ZPPage* page = tvtoolOpenEditPage(edit, pageNumber);
  if (!page) return 1;
  TvTextPos caret;
  if (!tvtoolNearestPos(page, float(x), float(y), &caret)) {
    // Flushed first so that earlier output comes before the error when both streams go to one
    // place.
    fflush(stdout);
    fprintf(stderr, "error %d: page %d holds no text to edit\n", DVK_ERR_DOES_NOT_EXIST, pageNumber);
    return 1;
  }
  ZPSelect* select = zpDocGetSelect(doc);
  int rc = zpSelectUndoBegin(select, "Paste");
  // Stays -1 when the undo step could not begin, so the one test below covers that failure and a
  // failed insertion.
  int32_t count = -1;
  // Must exist before the insertion, as its session is where altFontUsed is read from afterwards.
  ZPTypingScope typing;
  if (!rc) {
    count = zpTLInsertStyledChars(caret.line, caret.index, records.data());
    // Closes the undo step even when the insertion failed, so that no step stays open.
    zpSelectUndoEndMark(select);
  }
  if (count < 0) return tvtoolError();
  const bool alternate = typing.session.altFontUsed != 0;
  // Taken before the reflow, so that the chain's first line can afterwards be looked up through
  // its box; without a box the caret's line is used.
  ZPTextGalley* box = caret.line->galley;
  rc = zpTLReflow(caret.line, 0, nullptr);
  if (!rc) tvtoolTakeChanges(zpTLGetFirstLine(box ? zpGalleyGetFirstLine(box) : caret.line));
  if (!rc) rc = edit.save(args.positional[1]);
  if (rc) return tvtoolError();
  printf("inserted: %d\nalternate font: %s\nsaved: %s\n", count, alternate ? "yes" : "no", args.positional[1]);
  return 0;
}

// The trailing true on "run" goes with its being repeatable; runStyledType takes the runs in the
// order in which args.options holds them.
TvCommandRegistration registration({"styledtype", "IN OUT PAGE --at X,Y --run 'FONT|SIZE|RRGGBB|FLAGS|TEXT'...",
                                    "insert runs of styled characters as a rich-text paste does",
                                    "Each --run gives a font ('-' the one at the caret), a size in points, a fill "
                                    "colour, style letters (b i u s ^ _) and UTF-8 text.",
                                    {"IN", "OUT", "PAGE"},
                                    3,
                                    3,
                                    {{"at", 1, nullptr}, {"run", 1, nullptr, true}},
                                    true,
                                    runStyledType});

}  // namespace
