// The words of a file as pdftotext -bbox (or -bbox-layout, which adds its lines) reads them: each
// word's box in points from the page's top left, its text, page and line.
#pragma once
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_testutil.h"

namespace pdftotextwords {

struct Word {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // y from the page's top
  std::string text;
  int page = 0;   // from 1, among the pages read
  int line = -1;  // pdftotext's line from 0 over the whole read (with layout); -1 without
};

// Lines of words, in pdftotext's order.
using Lines = std::vector<std::vector<Word>>;

// Text of the XML that pdftotext writes, its five entities replaced in one pass.
inline std::string unescape(const std::string& xml) {
  static const std::pair<std::string, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < xml.size();) {
    bool replaced = false;
    for (const auto& [name, c] : entities)
      if (xml.compare(i, name.size(), name) == 0) {
        out += c;
        i += name.size();
        replaced = true;
        break;
      }
    if (!replaced) out += xml[i++];
  }
  return out;
}

// The words of pdftotext's -bbox or -bbox-layout XML (one element a line, as it writes them).
inline std::vector<Word> parse(const std::string& xml) {
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  std::istringstream in(xml);
  int page = 0, line = -1;
  bool layout = false;
  std::smatch m;
  for (std::string l; std::getline(in, l);) {
    if (l.find("<page ") != std::string::npos) page++;
    if (l.find("<line") != std::string::npos) {
      layout = true;
      line++;
    }
    if (std::regex_search(l, m, word))
      words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), unescape(m[5]), page,
                       layout ? line : -1});
  }
  return words;
}

// What to read: one page (from 1) or all of them (0); with the layout, words carry their lines.
struct Read {
  int page = 0;
  bool layout = false;
};

// The words of the file; *status (when given) is pdftotext's exit status.
inline std::vector<Word> read(const std::string& file, Read what = {}, int* status = nullptr) {
  std::string command = std::string("pdftotext -q ") + (what.layout ? "-bbox-layout" : "-bbox");
  if (what.page > 0) {
    std::string p = std::to_string(what.page);
    command += " -f " + p + " -l " + p;
  }
  ToolRun r = runStdout(command + " " + q(file) + " - 2>/dev/null");
  if (status) *status = r.status;
  return parse(r.out);
}

// The words grouped by line (words read without the layout make one line).
inline Lines lines(const std::vector<Word>& words) {
  Lines out;
  int current = -2;
  for (const Word& w : words) {
    if (out.empty() || w.line != current) out.emplace_back();
    current = w.line;
    out.back().push_back(w);
  }
  return out;
}

}  // namespace pdftotextwords
