// tvtool type IN OUT PAGE --at X,Y [--shown] (--text TEXT | --keys KEYS | --delete N | --backspace N)
//           [--font NAME] [--size PT] [--keystrokes] [--password PW]
//
// Opens page PAGE for editing and clicks at X,Y with the editor's text tool (points of the page's
// own space, or with --shown of the page as shown: from its lower-left corner after /Rotate): the
// caret goes to the position nearest to the point in the text line in or near a box under it. The
// block is entered as the editor enters it, then TEXT is typed there (UTF-8), or the KEYS are
// pressed, or N characters after the caret (--delete) or before it (--backspace) are deleted as a
// selection is; each change is followed by the block's reflow, as in the editor, and the document is
// saved as OUT.
// KEYS is a comma-separated list of keys, each pressed as the editor takes it (its own undo step and
// reflow): text:STRING types the characters of STRING one key each (\, is a comma, \\ a backslash),
// Backspace and Delete delete the character before and after the caret, Enter ends the paragraph
// and Shift+Enter breaks the line; a key name may be followed by *N to press it N times (1..10000).
// Names are matched without regard to case; an unknown one is a usage error.
// With --keystrokes TEXT is typed one character at a time, each followed by its reflow, as a user
// types; the median time of a keystroke is printed (for benchmarks; the time is the only thing
// that differs from a plain --text). Prints
//   typed: N | deleted: N | typed: N deleted: N (with --keys)
//   missing: U+XXXX | none      (with --text: the first typed character its font cannot show)
//   keystroke median: T ms      (with --keystrokes)
//   saved: OUT
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "document/zpdoc.h"
#include "edit/zptlmissing.h"
#include "text/zptlselect.h"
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

// One key of --keys: characters to type (one key each), or a delete (repeated).
struct Key {
  enum Kind { kText, kBackspace, kDelete } kind = kText;
  std::string text;  // kText: UTF-8 of the characters, each a key
  int32_t times = 1;
};

// KEYS of --keys as keys; false with the usage error said.
bool parseKeys(const TvArgs& args, const char* keys, std::vector<Key>* out) {
  std::string item;
  std::vector<std::string> items;
  for (const char* p = keys;; p++) {
    if (*p == '\\' && (p[1] == ',' || p[1] == '\\')) {
      item += *++p;
      continue;
    }
    if (*p == ',' || !*p) {
      items.push_back(item);
      item.clear();
      if (!*p) break;
      continue;
    }
    item += *p;
  }
  for (const std::string& it : items) {
    Key key;
    if (it.size() >= 5 && strncasecmp(it.c_str(), "text:", 5) == 0) {
      key.text = it.substr(5);
      if (key.text.empty()) {
        tvtoolUsageError(args.command, "--keys: text: has no characters");
        return false;
      }
      out->push_back(key);
      continue;
    }
    std::string name = it;
    if (size_t star = it.find('*'); star != std::string::npos) {
      name = it.substr(0, star);
      const std::string count = it.substr(star + 1);
      char* end = nullptr;
      long n = count.empty() ? 0 : strtol(count.c_str(), &end, 10);
      if (count.empty() || *end || n < 1 || n > 10000) {
        tvtoolUsageError(args.command, "--keys: '%s' is not a count of presses from 1 to 10000", count.c_str());
        return false;
      }
      key.times = int32_t(n);
    }
    if (strcasecmp(name.c_str(), "Backspace") == 0) {
      key.kind = Key::kBackspace;
    } else if (strcasecmp(name.c_str(), "Delete") == 0) {
      key.kind = Key::kDelete;
    } else if (strcasecmp(name.c_str(), "Enter") == 0 || strcasecmp(name.c_str(), "Shift+Enter") == 0) {
      // The editor's Enter ends the paragraph; with Shift it breaks the line.
      const bool shift = name.size() > 5;
      key.text.assign(size_t(key.times), shift ? '\r' : '\n');
      key.times = 1;
    } else {
      tvtoolUsageError(args.command,
                       "--keys: unknown key '%s' (text:STRING, Backspace, Delete, Enter, Shift+Enter)", name.c_str());
      return false;
    }
    out->push_back(key);
  }
  return true;
}

// Presses the keys from the caret on, as the editor takes each. 0 or the error code.
int pressKeys(ZPDoc* doc, TvTextPos* caret, const std::vector<Key>& keys, ZPFont* font, float size,
              int32_t* typed, int32_t* deleted) {
  for (const Key& key : keys) {
    if (key.kind == Key::kText) {
      std::vector<std::string> chars;
      if (int rc = tvtoolSplitKeystrokes(key.text, &chars)) return rc;
      for (const std::string& c : chars) {
        int32_t n = 0;
        if (int rc = tvtoolTypeText(doc, *caret, c, font, size, &n, caret)) return rc;
        *typed += n;
      }
      continue;
    }
    for (int32_t i = 0; i < key.times; i++) {
      int32_t n = 0;
      int rc = key.kind == Key::kDelete ? tvtoolDeleteForward(doc, caret, &n) : tvtoolDeleteBack(doc, caret, &n);
      if (rc) return rc;
      *deleted += n;
    }
  }
  return 0;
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
  int modes = args.has("text") + args.has("delete") + args.has("backspace") + args.has("keys");
  if (modes != 1)
    return tvtoolUsageError(args.command, "one of --text, --keys, --delete and --backspace is needed");
  std::vector<Key> keys;
  if (const char* k = args.value("keys"); args.has("keys") && !parseKeys(args, k ? k : "", &keys)) return 2;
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
  float px = float(x), py = float(y);
  if (args.has("shown") && !tvtoolShownToOwn(edit, pageNumber, &px, &py)) return tvtoolError();
  TvTextPos caret;
  if (!tvtoolNearestPos(page, px, py, &caret)) {
    fflush(stdout);
    if (tvtoolPageHasTextLines(page))
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "no text line of page %d lies at %s", pageNumber, at);
    else
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "page %d holds no text to edit", pageNumber);
    return tvtoolError();
  }
  int rc = tvtoolBeginEditing(doc, &caret);
  if (!rc && args.has("keys")) {
    int32_t typed = 0, deleted = 0;
    rc = pressKeys(doc, &caret, keys, font, size, &typed, &deleted);
    if (!rc) printf("typed: %d\ndeleted: %d\n", typed, deleted);
  } else if (!rc && text && args.has("keystrokes")) {
    int32_t typed = 0;
    double median = 0;
    rc = tvtoolTypeKeystrokes(doc, caret, text, font, size, &typed, &median);
    if (!rc) printf("typed: %d\nkeystroke median: %.3f ms\n", typed, median);
  } else if (!rc && text) {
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
  } else if (!rc) {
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
  // Leaving the block, as the save does in the editor.
  if (!rc) tvtoolEndEditing(page);
  if (!rc) rc = edit.save(args.positional[1]);
  if (rc) return tvtoolError();
  printf("saved: %s\n", args.positional[1]);
  return 0;
}
