// The glyph our FreeType binding chooses for each character of an embedded font equals the glyph
// mutool draws, across files that independent producers make at test time (TrueType, Type 1C,
// Type 1 and a CID TrueType font). mutool names a glyph by its program's glyph name when the
// program has names, else by its index, so both are compared. Fonts that are not embedded are left
// out: each program draws them with a substitute of its own.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fonts/zpglyphoutline.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "text_fixtures.h"
#include "tool_testutil.h"

namespace {

// One drawn glyph: its font's name and how the glyph is named (index, and name when the program
// has names).
struct Glyph {
  std::string font;
  std::string id;
  std::string name;
  std::string unicode;
};

using Pages = std::vector<std::vector<Glyph>>;

std::string attribute(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + "=\"");
  if (at == std::string::npos) return "";
  at += key.size() + 3;
  size_t end = line.find('"', at);
  return end == std::string::npos ? "" : line.substr(at, end - at);
}

// Per page, mutool's glyphs of the embedded fonts, in drawing order.
Pages mutoolGlyphs(const std::string& file, const std::vector<std::string>& embedded) {
  ToolRun r = runStdout("mutool trace " + q(file) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << file;
  Pages pages;
  std::string font;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("<page ") != std::string::npos) pages.emplace_back();
    else if (line.find("<span ") != std::string::npos) font = attribute(line, "font");
    else if (line.find("<g ") != std::string::npos && !pages.empty()) {
      bool wanted = false;
      for (const std::string& e : embedded) wanted = wanted || e == font;
      if (!wanted) continue;
      std::string glyph = attribute(line, "glyph");
      bool numeric = !glyph.empty() && glyph.find_first_not_of("0123456789") == std::string::npos;
      pages.back().push_back({font, numeric ? glyph : "", numeric ? "" : glyph, attribute(line, "unicode")});
    }
  }
  return pages;
}

// The name mutool shows for a font: a Type 0 font's descendant's BaseFont.
std::string fontName(ZPFont* font) {
  ZPDict* dict = font->dict;
  if (ZPDict* d = zpFontDictGetDescendant(dict)) dict = d;
  char name[256] = {};
  zpFontDictGetName(dict, name, sizeof name);
  dvkErrorClear();
  return name;
}

// Per page, our glyphs of the embedded fonts; the embedded fonts' names into embedded.
Pages ourGlyphs(const std::string& file, std::vector<std::string>* embedded) {
  Pages pages;
  ZPDoc* doc = zpDocOpen(file.c_str());
  EXPECT_NE(doc, nullptr) << file << ": " << dvkErrorGetMessage();
  if (!doc) return pages;
  for (int32_t p = 0; p < zpDocGetPageCount(doc); p++) {
    pages.emplace_back();
    ZPPage* page = zpDocGetPage(doc, p);
    EXPECT_NE(page, nullptr) << dvkErrorGetMessage();
    if (!page) continue;
    int status = 0;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v)) {
      ZPText* t = zpVisualAsText(v);
      if (!t || !t->font || !t->chars || !zpFontDictIsEmbedded(t->font->dict)) continue;
      std::string name = fontName(t->font);
      if (std::find(embedded->begin(), embedded->end(), name) == embedded->end()) embedded->push_back(name);
      FT_Face face = zpFTGetFontFace(doc, t->font);
      EXPECT_NE(face, nullptr) << name;
      ZPCharArray* codes = face ? zpFtGetGlyphCodes(zpFontGetRawFont(t->font), t->font, v, face, nullptr) : nullptr;
      for (uint64_t i = 0; i < t->chars->count; i++) {
        if (t->chars->chars[i].code == ZPTEXT_BREAK_MARKER) continue;
        Glyph g{name, "-1", "", ""};
        if (codes && i < codes->count) {
          int32_t gid = zpFtCodeToGlyph(t->font, face, codes->chars[i].code, (t->flags & ZPTEXT_UNICODE) != 0);
          g.id = std::to_string(gid);
          char glyphName[128] = {};
          if (gid >= 0 && FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, gid, glyphName, sizeof glyphName) == 0)
            g.name = glyphName;
        }
        g.unicode = std::to_string(t->chars->chars[i].code);
        pages.back().push_back(g);
      }
      free(codes);
    }
    zpPageRelease(page);
  }
  zpDocClose(doc);
  return pages;
}

struct Tally {
  int total = 0;
  int agree = 0;
  std::vector<std::string> disagreements;
};

// Glyph by glyph in page order; a page whose counts differ counts the surplus as disagreements.
void compare(const std::string& producer, const Pages& ours, const Pages& theirs, Tally* tally) {
  size_t pages = std::max(ours.size(), theirs.size());
  for (size_t p = 0; p < pages; p++) {
    static const std::vector<Glyph> none;
    const std::vector<Glyph>& a = p < ours.size() ? ours[p] : none;
    const std::vector<Glyph>& b = p < theirs.size() ? theirs[p] : none;
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
      tally->total++;
      if (i < a.size() && i < b.size()) {
        const Glyph& x = a[i];
        const Glyph& y = b[i];
        bool same = x.font == y.font && (y.id.empty() ? x.name == y.name : x.id == y.id);
        if (same) {
          tally->agree++;
          continue;
        }
        tally->disagreements.push_back(producer + " page " + std::to_string(p + 1) + " #" + std::to_string(i) + " " +
                                       y.font + " U+" + y.unicode + ": ours " + x.id + "/" + x.name + " (code " +
                                       x.unicode + "), mutool " + (y.id.empty() ? y.name : y.id));
      } else {
        tally->disagreements.push_back(producer + " page " + std::to_string(p + 1) + ": " +
                                       (i < a.size() ? "only ours draws a glyph of " + a[i].font
                                                     : "only mutool draws a glyph of " + b[i].font));
      }
    }
  }
}

// The producers whose files embed TrueType (reportlab-ttf), Type 1C (ghostscript), Type 1
// (pdflatex) and CID TrueType (type0-identity) programs.
const std::vector<std::string> kProducers = {"reportlab-ttf", "ghostscript", "pdflatex", "type0-identity"};

TEST(GlyphIds, AgreeWithMutoolAcrossProducers) {
  if (!have("mutool")) GTEST_SKIP() << "mutool is not installed";
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  Tally tally;
  int files = 0;
  for (const std::string& producer : kProducers) {
    const textfixtures::File& made = textfixtures::file(producer);
    if (!made.missing.empty()) {
      std::cout << "skipped " << producer << ": " << made.missing << "\n";
      continue;
    }
    ASSERT_TRUE(made.failed.empty()) << made.failed;
    std::vector<std::string> embedded;
    Pages ours = ourGlyphs(made.path, &embedded);
    EXPECT_FALSE(embedded.empty()) << producer << " embeds no font";
    Pages theirs = mutoolGlyphs(made.path, embedded);
    int before = tally.total;
    compare(producer, ours, theirs, &tally);
    EXPECT_GT(tally.total, before) << producer << ": no glyph of an embedded font was drawn";
    std::cout << producer << ": " << tally.total - before << " glyphs of";
    for (const std::string& e : embedded) std::cout << " " << e;
    std::cout << "\n";
    files++;
  }
  if (files == 0) GTEST_SKIP() << "no producer is installed";
  double share = tally.total ? 100.0 * tally.agree / tally.total : 0;
  std::cout << "glyph agreement with mutool: " << tally.agree << " of " << tally.total << " (" << share << "%)\n";
  for (const std::string& d : tally.disagreements) std::cout << "  " << d << "\n";
  EXPECT_GE(share, 99.5);
}

}  // namespace
