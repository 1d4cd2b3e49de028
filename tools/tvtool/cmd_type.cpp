// tvtool type IN OUT PAGE --at X,Y (--text TEXT | --delete N | --backspace N) [--font NAME]
//           [--size PT] [--keystrokes] [--password PW]
//
// Opens page PAGE for editing as the editor does, puts the caret at the position nearest to X,Y
// (points of the page's own space), types TEXT there (UTF-8) or deletes N characters after the
// caret (--delete) or before it (--backspace), reflows the text and saves the document as OUT.
// With --keystrokes TEXT is typed one character at a time, each followed by its reflow, as a user
// types; the median time of a keystroke is printed (for benchmarks; the time is the only thing
// that differs from a plain --text). Prints
//   typed: N | deleted: N
//   missing: U+XXXX | none      (with --text: the first typed character its font cannot show)
//   keystroke median: T ms      (with --keystrokes)
//   saved: OUT
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/zpdoc.h"
#include "edit/zptlmissing.h"
#include "edit/zptlselect.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/flowtext.h"
#include "tools/tvtool/tvtool.h"

namespace {

// A count of characters for --delete or --backspace: 1 .. 10000000.
bool parseCount(const TvArgs& args, const char* option, int32_t* out) {
  const char* text = args.value(option);
  char* end = nullptr;
  errno = 0;
  long v = text && *text ? strtol(text, &end, 10) : 0;
  if (!text || !*text || *end || errno || v < 1 || v > 10000000) {
    tvtoolUsageError(args.command, "--%s '%s' is not a count of characters from 1", option, text ? text : "");
    return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int tvtoolType(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  const char* at = args.value("at");
  double x = 0, y = 0;
  {
    char* end = nullptr;
    errno = 0;
    x = at ? strtod(at, &end) : NAN;
    bool ok = at && end != at && *end == ',';
    if (ok) {
      const char* p = end + 1;
      y = strtod(p, &end);
      ok = end != p && !*end && !errno && std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= 14400 &&
           std::fabs(y) <= 14400;
    }
    if (!ok) return tvtoolUsageError(args.command, "--at '%s' is not X,Y in points", at ? at : "");
  }
  int modes = args.has("text") + args.has("delete") + args.has("backspace");
  if (modes != 1) return tvtoolUsageError(args.command, "one of --text, --delete and --backspace is needed");
  int32_t count = 0;
  if (args.has("delete") && !parseCount(args, "delete", &count)) return 2;
  if (args.has("backspace") && !parseCount(args, "backspace", &count)) return 2;
  const char* text = args.value("text");
  if (text && !*text) return tvtoolUsageError(args.command, "--text is empty");
  float size = 0;
  if (const char* s = args.value("size")) {
    char* end = nullptr;
    size = strtof(s, &end);
    if (end == s || *end || !(size >= 1 && size <= 1000))
      return tvtoolUsageError(args.command, "--size '%s' is not a size from 1 to 1000 points", s);
  }
  if (args.has("keystrokes") && !text) return tvtoolUsageError(args.command, "--keystrokes needs --text");

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  if (int status = tvtoolCheckEditPage(args, edit, pageNumber)) return status;
  ZPFont* font = nullptr;
  if (const char* name = args.value("font")) {
    font = tvtoolFlowFont(args, doc, name);
    if (!font) return 2;
  }
  ZPPage* page = tvtoolOpenEditPage(edit, pageNumber);
  if (!page) return 1;
  TvTextPos caret;
  if (!tvtoolNearestPos(page, float(x), float(y), &caret)) {
    fflush(stdout);
    fprintf(stderr, "error %d: page %d holds no text to edit\n", DVK_ERR_DOES_NOT_EXIST, pageNumber);
    return 1;
  }
  int rc = 0;
  if (text && args.has("keystrokes")) {
    int32_t typed = 0;
    double median = 0;
    rc = tvtoolTypeKeystrokes(doc, caret, text, font, size, &typed, &median);
    if (!rc) printf("typed: %d\nkeystroke median: %.3f ms\n", typed, median);
  } else if (text) {
    int32_t typed = 0;
    TvTextPos after;
    rc = tvtoolTypeText(doc, caret, text, font, size, &typed, &after);
    if (!rc) {
      printf("typed: %d\n", typed);
      // The typed run as the editor checks it once typing pauses: a character its font lacks.
      const TvTextPos first = tvtoolStepPos(after, -typed, nullptr);
      const TvTextPos last = tvtoolStepPos(after, -1, nullptr);
      ZPTLSelect* run = typed > 0 ? zpTLSelectRange(first.line, first.index, last.line, last.index) : nullptr;
      ichar missing = 0;
      if (run && zpTLSelectHasMissingChars(run, &missing)) printf("missing: U+%04X\n", unsigned(missing));
      else printf("missing: none\n");
      free(run);
    }
  } else {
    int32_t moved = 0;
    TvTextPos from = caret;
    if (args.has("backspace")) {
      from = tvtoolStepPos(caret, -count, &moved);
    } else {
      tvtoolStepPos(caret, count, &moved);
    }
    rc = tvtoolDeleteText(doc, from, moved);
    if (!rc) printf("deleted: %d\n", moved);
  }
  if (!rc) rc = edit.save(args.positional[1]);
  if (rc) return tvtoolError();
  printf("saved: %s\n", args.positional[1]);
  return 0;
}
