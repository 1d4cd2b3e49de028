// The text of a file as tvtool and as pdftotext -raw read it, for tests that compare the two on
// small hand-written files.
#pragma once
#include <sstream>
#include <string>

#include "tool_testutil.h"

namespace readertext {

// Runs of ASCII white space and form feeds as one blank, none at either end.
inline std::string collapse(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The whole text of tvtool text (status in *status), collapsed.
inline std::string ours(const std::string& file, int* status) {
  ToolRun r = runStdout(taveloBinDir() + "/tvtool text " + q(file) + " 2>/dev/null");
  *status = r.status;
  return collapse(r.out);
}

// The whole text of pdftotext -raw, collapsed; "pdftotext failed" when it does not run.
inline std::string theirs(const std::string& file) {
  ToolRun r = runStdout("pdftotext -q -raw -enc UTF-8 " + q(file) + " - 2>/dev/null");
  return r.status == 0 ? collapse(r.out) : "pdftotext failed";
}

// The glyph lines ("g ...", indented by nesting) of tvtool trace; -1 when the run fails.
inline int traceGlyphs(const std::string& file) {
  ToolRun r = runStdout(taveloBinDir() + "/tvtool trace " + q(file) + " 2>/dev/null");
  if (r.status != 0) return -1;
  int glyphs = 0;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first;
    if (words >> first && first == "g") glyphs++;
  }
  return glyphs;
}

// How often word occurs in text.
inline int count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) n++;
  return n;
}

}  // namespace readertext
