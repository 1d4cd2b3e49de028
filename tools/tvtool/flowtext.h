// The text the layout commands (flow, hit) type into the boxes they make: read from --text, in the
// --font and --size asked for.
#pragma once
#include <string>
#include <vector>

#include "tools/tvtool/tvtool.h"

struct ZPDoc;
struct ZPFont;
struct ZPTLine;

struct TvFlowText {
  std::vector<std::string> paragraphs;  // UTF-8, never empty once read
  float size = 12;
  const char* fontName = "Times-Roman";
};

// Reads the file of --text PATH and the --size and --font options. False after the usage error.
bool tvtoolReadFlowText(TvArgs& args, const char* path, TvFlowText* out);
// The font named: one of the document's, an installed one, or the font a standard name stands for.
// NULL after the usage error (the command then returns TVTOOL_USAGE_REFUSED).
ZPFont* tvtoolFlowFont(TvArgs& args, ZPDoc* doc, const char* name);
// Types the paragraph into the line, which ends with a paragraph mark afterwards.
int tvtoolTypeParagraph(ZPTLine* line, const std::string& utf8, ZPFont* font, float size);
