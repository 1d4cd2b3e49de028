// tvtool replace-font-size IN FROM TO -o OUT [--font NAME]
// tvtool replace-text-font IN FROM TO -o OUT [--size SIZE]
//
// Every run of text of size FROM ("any" for every size; within 0.1 point), and in font NAME when
// given, takes size TO; or every run in font FROM ("any" for every font) takes the font TO (an
// installed or a document font). Each changed paragraph is reflowed in its boxes, the whole change
// is one undo step, and the document is saved as OUT. Prints "changed: N" and "page P: N" for each
// page that changed (P from 1).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkfindfont.h"
#include "edit/zpselect.h"
#include "runtime/diag.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

// "any" is every size (0); otherwise a size above 0, or -1 for text that is no size.
float sizeArgument(const char* text) {
  if (std::strcmp(text, "any") == 0) return 0;
  char* end = nullptr;
  const float size = std::strtof(text, &end);
  return end && *end == 0 && size > 0 ? size : -1;
}

int run(TvArgs& args, const char* fromFont, float fromSize, const char* toFont, float toSize) {
  const char* out = args.value("o");
  if (!out) return tvtoolUsageError(args.command, "-o OUT is needed");
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  const int32_t pageCount = zpDocGetPageCount(doc);
  TvHeldPages held(edit);
  if (!held.ok()) return tvtoolError();
  int32_t changes = 0;
  if (dvkReplaceFontAttributes(edit.doc, fromFont, fromSize, toFont, toSize, &changes) != 0) {
    tvtoolError();
    return 1;
  }
  std::map<int32_t, int32_t> perPage;
  for (int32_t i = 0; i < pageCount; i++) {
    const int32_t edits = held.edits(i);
    if (edits > 0) {
      perPage[i] = edits;
      held.keep(i);
    }
  }
  const int rc = edit.save(out);
  if (rc) return tvtoolError();
  printf("changed: %d\n", changes);
  for (const auto& [page, n] : perPage) printf("page %d: %d\n", page + 1, n);
  return 0;
}

int replaceFontSize(TvArgs& args) {
  const float from = sizeArgument(args.positional[1]);
  const float to = sizeArgument(args.positional[2]);
  if (from < 0) return tvtoolUsageError(args.command, "FROM is a size above 0 or \"any\"");
  if (!(to > 0)) return tvtoolUsageError(args.command, "TO is a size above 0");
  return run(args, args.value("font"), from, nullptr, to);
}

int replaceTextFont(TvArgs& args) {
  const char* from = std::strcmp(args.positional[1], "any") == 0 ? "" : args.positional[1];
  const char* to = args.positional[2];
  if (!*to) return tvtoolUsageError(args.command, "TO is a font name");
  float size = 0;
  if (const char* given = args.value("size")) {
    size = sizeArgument(given);
    if (!(size > 0)) return tvtoolUsageError(args.command, "--size is a size above 0");
  }
  return run(args, from, size, to, 0);
}

const TvCommandRegistration sizeCommand({
    "replace-font-size", "IN FROM TO -o OUT [--font NAME] [--password PW]",
    "give every run of text of one size another size, reflow and save",
    "Every run of text whose size is within 0.1 point of FROM (\"any\": every size), and whose font\n"
    "is NAME when --font is given ('*' and '?' make NAME a pattern), takes the size TO. Each changed\n"
    "paragraph is reflowed in its boxes, the whole change is one undo step, and the document is\n"
    "saved as OUT. Prints 'changed: N', then 'page P: N' for each page that changed.\n",
    {"IN", "FROM", "TO"}, 3, 3, {{"o", 1, "-o"}, {"font", 1, nullptr}}, true, replaceFontSize});

const TvCommandRegistration fontCommand({
    "replace-text-font", "IN FROM TO -o OUT [--size SIZE] [--password PW]",
    "give every run of text in one font another font, reflow and save",
    "Every run of text in the font FROM (\"any\": every font), of the size SIZE when --size is given,\n"
    "takes the font TO (an installed font or one of the document's). Each changed paragraph is\n"
    "reflowed in its boxes, the whole change is one undo step, and the document is saved as OUT.\n"
    "Prints 'changed: N', then 'page P: N' for each page that changed.\n",
    {"IN", "FROM", "TO"}, 3, 3, {{"o", 1, "-o"}, {"size", 1, nullptr}}, true, replaceTextFont});

}  // namespace
