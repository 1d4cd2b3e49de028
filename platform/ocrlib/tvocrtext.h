// The writer of the engine library's editable-text pages: the recognised words set visibly in the
// standard font Helvetica, each word at its place on the page, at its line's size and stretched
// to the width of its box, with no picture of the page beneath.
#pragma once
#include <string>
#include <vector>

struct TvOcrWord {
  std::string text;                  // UTF-8
  double left, top, right, bottom;   // the word's box in points from the page's top-left corner
  double baseline;                   // the line's baseline at the word, in points from the top
  double size;                       // font size in points
  bool spaceAfter;                   // another word of the line follows
};

struct TvOcrTextPage {
  double width, height;  // points
  std::vector<TvOcrWord> words;
};

// The whole PDF file of the pages (at least one).
std::string tvocrTextPdf(const std::vector<TvOcrTextPage>& pages);

// The font size (points) that makes a line whose letters rise `ascent` points above the baseline
// (x-height or ascender height, `hasAscenders` telling which) fit Helvetica's proportions.
double tvocrFontSize(double ascent, bool hasAscenders);
