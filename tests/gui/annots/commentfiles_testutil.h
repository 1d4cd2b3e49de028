// Pages with comments for the properties dialogs' tests, made at test time: a blank page of 400 by
// 400 points, hand-written, given its comments one by one by `tvtool annotate` (which writes each
// with its appearance), and what qpdf and pdftoppm make of a saved file (annots_judge.py).
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

// One comment: the arguments of `tvtool annotate` after the page number ("Square 40,40,140,100
// --colour 1,0,0").
struct CommentSpec {
  std::string args;
};

// The page with the comments in that order, at path; false (with what tvtool said in *log, when
// given) when one could not be made.
inline bool makeCommentedPage(const TempDir& dir, const std::vector<CommentSpec>& comments, const std::string& path,
                              std::string* log = nullptr) {
  std::string from = dir.file("commented-0.pdf");
  writeFile(from, makePdf({
                      "<< /Type /Catalog /Pages 2 0 R >>",
                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] >>",
                  }));
  for (size_t i = 0; i < comments.size(); i++) {
    const std::string to = i + 1 == comments.size() ? path : dir.file("commented-" + std::to_string(i + 1) + ".pdf");
    const ToolRun r = tvtool("annotate " + q(from) + " " + q(to) + " 1 " + comments[i].args);
    if (r.status != 0) {
      if (log) *log = r.out;
      return false;
    }
    from = to;
  }
  if (comments.empty()) run("cp " + q(from) + " " + q(path));
  return true;
}

// qpdf --check, then one line an annotation of page 1 (annots_judge.py) of the file; the first
// line says "check failed" with qpdf's words when the check fails.
inline std::string judgeComments(const TempDir& dir, const std::string& pdf) {
  const ToolRun check = run("qpdf --check " + q(pdf));
  if (check.status != 0) return "check failed: " + check.out;
  const std::string json = dir.file("judge.json"), base = dir.file("judge");
  if (runStdout("qpdf --json " + q(pdf) + " > " + q(json) + " 2>/dev/null").status != 0) return "qpdf failed";
  if (run("pdftoppm -r 72 -f 1 -l 1 -singlefile " + q(pdf) + " " + q(base)).status != 0) return "pdftoppm failed";
  return runStdout("/usr/bin/python3 " + q(testFile("gui/annots/annots_judge.py")) + " " + q(json) + " " +
                   q(base + ".ppm"))
      .out;
}

// The line of the index-th annotation (from 0) of what judgeComments printed; empty when none.
inline std::string judgedLine(const std::string& judged, size_t index) {
  size_t at = 0;
  for (size_t i = 0; i < index && at != std::string::npos; i++) {
    at = judged.find('\n', at);
    if (at != std::string::npos) at++;
  }
  if (at == std::string::npos || at >= judged.size()) return std::string();
  return judged.substr(at, judged.find('\n', at) - at);
}

// A number that follows "KEY=" in a judged line (-1 when the line has none).
inline int judgedCount(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return -1;
  return std::atoi(line.c_str() + at + key.size() + 2);
}
