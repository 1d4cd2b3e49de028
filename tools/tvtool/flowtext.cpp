/*
 * Prepares what the layout commands type and types it. tvtoolReadFlowText checks the options and
 * splits the file into paragraphs, tvtoolFlowFont finds the font by name, and tvtoolTypeParagraph
 * then puts one paragraph into a line, character by character.
 */
#include "tools/tvtool/flowtext.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/zpdoc.h"
#include "text/zptlchars.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsubst.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptline.h"

namespace {

// Largest text file the commands read.
constexpr int64_t kMaxText = 16 << 20;

// Paragraphs of the text: runs of lines between blank lines, their line ends made spaces.
std::vector<std::string> paragraphsOf(const std::string& text) {
  // For example "a\r\n b \n\n\nc" gives "a b" and "c": lines are trimmed and joined by one space,
  // and further blank lines add no empty paragraph.
  std::vector<std::string> paragraphs;
  std::string current;
  size_t start = 0;
  // With no newline left, end is the text's size and start becomes one more, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos) {
      if (!current.empty()) paragraphs.push_back(current);
      current.clear();
    } else {
      size_t b = line.find_last_not_of(" \t");
      if (!current.empty()) current += ' ';
      current += line.substr(a, b - a + 1);
    }
    start = end + 1;
  }
  // The last paragraph needs no blank line after it.
  if (!current.empty()) paragraphs.push_back(current);
  return paragraphs;
}

}  // namespace

bool tvtoolReadFlowText(TvArgs& args, const char* path, TvFlowText* out) {
  if (const char* s = args.value("size")) {
    char* end = nullptr;
    out->size = strtof(s, &end);
    // *end refuses "12pt". Writing the range as a negated test also refuses NaN, for which both
    // comparisons are false.
    if (*end || !(out->size > 0 && out->size <= 1000)) {
      tvtoolUsageError(args.command, "--size '%s' is not a size in points above 0", s);
      return false;
    }
  }
  if (const char* name = args.value("font")) out->fontName = name;
  std::string text;
  FILE* f = fopen(path, "rb");
  if (!f) {
    tvtoolUsageError(args.command, "--text '%s' cannot be read: %s", path, strerror(errno));
    return false;
  }
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && int64_t(text.size()) <= kMaxText) text.append(chunk, n);
  fclose(f);
  // Reading stops once the text passes the limit, so it exceeds it by one chunk at most and a huge
  // file isn't read whole.
  if (int64_t(text.size()) > kMaxText) {
    tvtoolUsageError(args.command, "--text '%s' is larger than %lld bytes", path, (long long)kMaxText);
    return false;
  }
  out->paragraphs = paragraphsOf(text);
  if (out->paragraphs.empty()) {
    tvtoolUsageError(args.command, "--text '%s' holds no text", path);
    return false;
  }
  return true;
}

ZPFont* tvtoolFlowFont(TvArgs& args, ZPDoc* doc, const char* name) {
  // The document's fonts first, then the installed ones, then the font a standard name stands for.
  ZPFont* font = zpDocFindFont(doc, name);
  if (!font) font = zpSystemFindFont(doc, name);
  ZPFontSubstFile file{};
  // The path in file is used only when the lookup returns 0.
  if (!font && zpFontSubstFindFile(name, ZPFONTSUBST_EXACT, 0, 0, &file) == 0)
    font = zpSystemFontLoadByPath(doc, file.path);
  if (!font)
    tvtoolUsageError(args.command, "--font '%s' is neither a font of %s nor an installed font", name,
                     args.positional[0]);
  return font;
}

int tvtoolTypeParagraph(ZPTLine* line, const std::string& utf8, ZPFont* font, float size) {
  ichar* text = utf8toistrAlloc(utf8.c_str());
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  for (const ichar* u = text; *u && !rc; u++) {
    // A line that already ends in a paragraph mark takes the character before it: with "ab" and
    // the mark, count is 3 and the character goes in at 2. Otherwise it's appended.
    int32_t at = line->count > 0 && zpTLIsParaMarkAt(line, line->count - 1) ? line->count - 1 : line->count;
    rc = zpTLInsertChar(line, at, *u, font, size, nullptr, nullptr);
  }
  free(text);
  // The end mark is set only when every character went in.
  return rc ? rc : zpTLSetEndMark(line, ZPTL_PARA_MARK);
}
