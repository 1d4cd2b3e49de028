// One-page files that show text in a font whose program is a Debian font file embedded as it is,
// for the FreeType binding and glyph-outline tests; and a FreeType face of the same file opened
// apart from the engine, which says what the right glyph is.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "content/content_testutil.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "tool_testutil.h"

namespace ftfacetest {

inline const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A FreeType face of a font file opened with a library of its own.
struct ReferenceFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit ReferenceFace(const std::string& path) {
    if (FT_Init_FreeType(&library) == 0) FT_New_Face(library, path.c_str(), 0, &face);
  }
  ~ReferenceFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  FT_UInt glyph(FT_ULong value) { return FT_Get_Char_Index(face, value); }
};

inline std::string stream(const std::string& dict, const std::string& bytes) {
  return "<< " + dict + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
}

// Widths of 600 for codes first to last.
inline std::string widths(int first, int last) {
  std::string w = "/FirstChar " + std::to_string(first) + " /LastChar " + std::to_string(last) + " /Widths [";
  for (int c = first; c <= last; c++) w += " 600";
  return w + " ]";
}

// The objects 5 and on of a file whose /F1 is a simple TrueType font over program (descriptor
// flags and the dictionary's extra entries given).
inline std::vector<std::string> trueTypeFont(const std::string& program, const std::string& extra = "/Encoding /WinAnsiEncoding",
                                             int flags = 32) {
  return {"<< /Type /Font /Subtype /TrueType /BaseFont /Test " + widths(0, 255) + " " + extra +
              " /FontDescriptor 6 0 R >>",
          "<< /Type /FontDescriptor /FontName /Test /Flags " + std::to_string(flags) +
              " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80"
              " /FontFile2 7 0 R >>",
          stream("", program)};
}

// The same for a Type 0 font with an Identity-H encoding over a CIDFontType2 descendant.
inline std::vector<std::string> cidTrueTypeFont(const std::string& program, const std::string& cidExtra = "") {
  return {"<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding /Identity-H /DescendantFonts [8 0 R] >>",
          "<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0"
          " /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
          stream("", program),
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe) /Ordering "
          "(Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 1000 " + cidExtra + " >>"};
}

// The small symbol font of make_symbol_font.py, made into folder; "" when fontTools is missing.
inline std::string symbolFont(const std::string& folder) {
  std::string path = folder + "/symbol.ttf";
  ToolRun r = run(std::string("/usr/bin/python3 ") + q(testFile("fonts/make_symbol_font.py")) + " " + q(path));
  return r.status == 0 ? path : "";
}

inline const std::string kResources = "<< /Font << /F1 5 0 R >> >>";

// The first text visual of a list, or NULL.
inline ZPText* firstText(ZPVisual* v) {
  for (; v; v = zpVisualWalkNext(v))
    if (ZPText* t = zpVisualAsText(v)) return t;
  return nullptr;
}

}  // namespace ftfacetest
