// tvtool rtf-runs FILE
//
// The text and the runs the engine's rich-text reader reads from an RTF file, as a paste with
// formatting takes them. Prints
//   text<TAB>TEXT
// then one line per run of one format:
//   run<TAB>FIRST<TAB>LAST<TAB>flags=N size=HALFPOINTS rise=HALFPOINTS colour=RRGGBB|auto
//       align=N indents=LEFT,RIGHT,FIRST font=NAME<TAB>TEXT
// (one line; indents in twips). TEXT is UTF-8 with line feeds, carriage returns, tabs and
// backslashes written as \n, \r, \t and \\. Exits 1 with the reader's error when the file is not
// RTF or passes one of the reader's bounds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "edit/zprtfread.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

constexpr size_t kMaxFileBytes = 64u << 20;

// Units of the text as UTF-8 with its control characters and backslashes escaped.
std::string shown(const std::u16string& text, size_t from, size_t to) {
  char* utf8 = istrtoUTF8Alloc(text.substr(from, to - from).c_str());
  std::string out;
  for (const char* c = utf8 ? utf8 : ""; *c; c++) {
    if (*c == '\n') out += "\\n";
    else if (*c == '\r') out += "\\r";
    else if (*c == '\t') out += "\\t";
    else if (*c == '\\') out += "\\\\";
    else out.push_back(*c);
  }
  free(utf8);
  return out;
}

int rtfRuns(TvArgs& args) {
  FILE* file = fopen(args.positional[0], "rb");
  if (!file) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "cannot open %s", args.positional[0]);
    return tvtoolError();
  }
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= kMaxFileBytes;)
    bytes.append(buffer, n);
  fclose(file);
  if (bytes.size() > kMaxFileBytes) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s is larger than %zu bytes", args.positional[0], kMaxFileBytes);
    return tvtoolError();
  }
  ZPRTFText read;
  if (zpRTFParseRuns(bytes.data(), bytes.size(), &read)) return tvtoolError();
  printf("text\t%s\n", shown(read.text, 0, read.text.size()).c_str());
  for (const ZPRTFRun& run : read.runs) {
    char colour[16] = "auto";
    if (run.hasColour) snprintf(colour, sizeof colour, "%06X", unsigned(run.colour));
    printf("run\t%d\t%d\tflags=%u size=%d rise=%d colour=%s align=%u indents=%d,%d,%d font=%s\t%s\n", run.first,
           run.last, unsigned(run.flags), run.sizeHalfPoints, run.riseHalfPoints, colour, unsigned(run.alignment),
           run.leftIndentTwips, run.rightIndentTwips, run.firstIndentTwips, run.font.c_str(),
           shown(read.text, size_t(run.first), size_t(run.last) + 1).c_str());
  }
  return 0;
}

const TvCommandRegistration kRegistration(
    {"rtf-runs", "FILE", "the text and format runs of an RTF file",
     "Reads FILE with the engine's rich-text reader, as a paste with formatting does, and prints\n"
     "text<TAB>TEXT and one line per run of one format:\n"
     "run<TAB>FIRST<TAB>LAST<TAB>flags=N size=HALFPOINTS rise=HALFPOINTS colour=RRGGBB|auto align=N\n"
     "indents=LEFT,RIGHT,FIRST font=NAME<TAB>TEXT (indents in twips; line feeds, carriage returns,\n"
     "tabs and backslashes of TEXT written as \\n, \\r, \\t and \\\\).",
     {"FILE"}, 1, 1, {}, false, rtfRuns});

}  // namespace
