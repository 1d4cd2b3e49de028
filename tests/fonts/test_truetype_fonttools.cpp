// Agreement with fontTools over every glyph of real fonts: the code-to-glyph map of the best cmap,
// the hmtx advances and the glyf points with compound glyphs resolved. fontTools runs once per
// font (ttdump.py); its output is kept in the build tree, named for the script and the font.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kLiberation[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const char kNotoCjk[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct Reference {
  int32_t glyphs = 0;
  int32_t unitsPerEm = 0;
  std::string file;  // the collection the script made, when it made one
  std::vector<std::pair<int64_t, int32_t>> cmap;
  std::vector<int32_t> advances;
  std::map<int32_t, ZPTTGlyphPoints> points;
  std::string error;
};

// fontTools' view of a face, from the cache or from a new run of the script.
Reference reference(const std::string& font, int face, bool glyf) {
  Reference ref;
  std::string script = readFile(testFile("fonts/ttdump.py"));
  std::string folder = taveloBinDir() + "/../tt-fixtures/" + std::to_string(std::hash<std::string>{}(script));
  std::filesystem::create_directories(folder);
  std::string out = folder + "/" + std::to_string(std::hash<std::string>{}(font + "#" + std::to_string(face) + (glyf ? "g" : ""))) + ".txt";
  if (!exists(out)) {
    // Written under a name of this process's own, then renamed, for tests that run at once.
    std::string part = out + ".part" + std::to_string(getpid());
    ToolRun r = run(std::string("/usr/bin/python3 ") + q(testFile("fonts/ttdump.py")) + " " + q(font) + " " +
                    std::to_string(face) + " " + q(part) + (glyf ? " --glyf" : ""));
    if (r.status != 0 || std::rename(part.c_str(), out.c_str()) != 0) {
      ref.error = "ttdump.py failed: " + r.out;
      return ref;
    }
    // A collection made by the script keeps the name it was made under.
    std::string made = part + ".ttc";
    if (exists(made)) std::rename(made.c_str(), (out + ".ttc").c_str());
  }
  std::istringstream in(readFile(out));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind;
    ls >> kind;
    if (kind == "font") {
      ls >> ref.glyphs >> ref.unitsPerEm;
      ref.advances.assign(static_cast<size_t>(ref.glyphs), -1);
    } else if (kind == "file") {
      ref.file = out + ".ttc";
    } else if (kind == "cmap") {
      int64_t code;
      int32_t glyph;
      ls >> code >> glyph;
      ref.cmap.emplace_back(code, glyph);
    } else if (kind == "adv") {
      int32_t glyph, advance;
      ls >> glyph >> advance;
      if (glyph >= 0 && glyph < ref.glyphs) ref.advances[static_cast<size_t>(glyph)] = advance;
    } else if (kind == "glyph") {
      int32_t glyph, n;
      ls >> glyph >> n;
      ZPTTGlyphPoints& p = ref.points[glyph];
      for (int32_t i = 0; i < n; ++i) {
        float x, y;
        int on;
        ls >> x >> y >> on;
        p.x.push_back(x);
        p.y.push_back(y);
        p.onCurve.push_back(static_cast<uint8_t>(on));
      }
      std::string bar;
      ls >> bar;
      for (int32_t e; ls >> e;) p.endPoints.push_back(e);
    }
  }
  return ref;
}

struct ProgramDeleter {
  void operator()(ZPTTProgram* p) const { zpTTProgramFree(p); }
};
using Program = std::unique_ptr<ZPTTProgram, ProgramDeleter>;

Program openFile(const std::string& path, int face) {
  size_t size = 0;
  uint8_t* bytes = zpReadFontFile(path.c_str(), nullptr, &size);
  if (!bytes) return nullptr;
  return Program(zpTTProgramOpen(bytes, size, face, ZPTT_DATA_TAKE));
}

// Compares a face with fontTools; glyf also compares the outline points of every glyph.
void agree(const std::string& font, int face, bool glyf) {
  ScopedGlobal global;
  Reference ref = reference(font, face, glyf);
  ASSERT_TRUE(ref.error.empty()) << ref.error;
  ASSERT_GT(ref.glyphs, 0);
  std::string path = ref.file.empty() ? font : ref.file;
  Program p = openFile(path, face);
  ASSERT_TRUE(p) << path;
  EXPECT_EQ(p->numGlyphs, ref.glyphs);
  EXPECT_EQ(p->unitsPerEm, ref.unitsPerEm);

  // Code to glyph: every code of the best cmap, and every other code of the BMP gives .notdef.
  ASSERT_FALSE(ref.cmap.empty());
  std::vector<uint8_t> mapped(0x10000);
  int wrong = 0;
  std::string first;
  for (auto [code, glyph] : ref.cmap) {
    if (code < 0x10000) mapped[static_cast<size_t>(code)] = 1;
    int32_t ours = zpTTProgramGlyphOfUnicode(p.get(), static_cast<uint32_t>(code));
    if (ours != glyph && wrong++ < 5) first += " U+" + std::to_string(code) + ":" + std::to_string(ours) + "!=" + std::to_string(glyph);
  }
  EXPECT_EQ(wrong, 0) << first;
  int invented = 0;
  for (uint32_t code = 0; code < 0x10000; ++code)
    if (!mapped[code] && zpTTProgramGlyphOfUnicode(p.get(), code) != 0) ++invented;
  EXPECT_EQ(invented, 0);

  // Advances of every glyph.
  wrong = 0;
  first.clear();
  for (int32_t g = 0; g < ref.glyphs && g < p->numGlyphs; ++g)
    if (p->advanceUnits[g] != ref.advances[static_cast<size_t>(g)] && wrong++ < 5)
      first += " " + std::to_string(g) + ":" + std::to_string(p->advanceUnits[g]);
  EXPECT_EQ(wrong, 0) << first;
  if (!glyf) return;

  // Points of every glyph, compounds resolved; glyphs without points give none.
  ASSERT_FALSE(ref.points.empty());
  wrong = 0;
  first.clear();
  int compared = 0;
  for (int32_t g = 0; g < p->numGlyphs; ++g) {
    ZPTTGlyphPoints ours;
    int rc = zpTTGetGlyphPoints(p.get(), g, &ours);
    auto found = ref.points.find(g);
    bool same = rc == 0;
    if (found == ref.points.end()) {
      same = same && ours.x.empty();
    } else {
      const ZPTTGlyphPoints& want = found->second;
      same = same && ours.x.size() == want.x.size() && ours.endPoints == want.endPoints && ours.onCurve == want.onCurve;
      for (size_t i = 0; same && i < want.x.size(); ++i)
        same = std::fabs(ours.x[i] - want.x[i]) < 0.01f && std::fabs(ours.y[i] - want.y[i]) < 0.01f;
      ++compared;
    }
    if (!same && wrong++ < 5) first += " glyph " + std::to_string(g) + " rc " + std::to_string(rc);
  }
  EXPECT_EQ(wrong, 0) << first;
  EXPECT_EQ(compared, static_cast<int>(ref.points.size()));
}

bool missing(const char* path) { return !exists(path); }

TEST(TrueTypeProgramAgreement, DejaVuSansEveryGlyph) {
  if (missing(kDejaVu)) GTEST_SKIP() << kDejaVu << " is not installed";
  agree(kDejaVu, 0, true);
}

TEST(TrueTypeProgramAgreement, LiberationSerifEveryGlyph) {
  if (missing(kLiberation)) GTEST_SKIP() << kLiberation << " is not installed";
  agree(kLiberation, 0, true);
}

// Debian's Noto CJK faces are CFF-outlined: their code-to-glyph map and advances are this
// module's, their outlines the CFF reader's.
TEST(TrueTypeProgramAgreement, NotoCjkFaceMapAndAdvances) {
  if (missing(kNotoCjk)) GTEST_SKIP() << kNotoCjk << " is not installed";
  agree(kNotoCjk, 2, false);
}

// No installed collection has glyf outlines: the script makes one of DejaVu Sans and Liberation
// Serif, and its second face is compared.
TEST(TrueTypeProgramAgreement, SecondFaceOfCollection) {
  if (missing(kDejaVu) || missing(kLiberation)) GTEST_SKIP() << "DejaVu Sans or Liberation Serif is not installed";
  agree(std::string(kDejaVu) + "," + kLiberation + ".ttc-of-two", 1, true);
}

}  // namespace
