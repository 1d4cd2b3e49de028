// CFF programs of Debian's fonts read by our reader and drawn by the charstring interpreter agree
// with fontTools: charset, FDSelect, subroutine counts, charstring bytes, advances and the end
// points of every outline segment. fontTools runs once per font (cffdump.py); its output is kept
// in the build tree, named for the script's contents and the font.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "content/zppath.h"
#include "fonts/zpcff.h"
#include "fonts/zpcharstring.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zpstoredfont.h"
#include "fonts/zptype1.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "pdf_testutil.h"
#include "runtime/dvkchainbuff.h"
#include "tool_testutil.h"

namespace {

const char kPython[] = "/usr/bin/python3";

struct GlyphDump {
  int32_t index = 0;
  std::string key;
  int32_t fd = -1;
  uint32_t length = 0;
  uint32_t hash = 0;
  double advance = 0;
  std::vector<std::pair<double, double>> points;
};

struct PrivateDump {
  int32_t fd;
  int32_t subrs;
  double defaultWidthX, nominalWidthX;
};

struct FontDump {
  int32_t glyphs = 0;
  int cid = 0;
  int32_t fdCount = 0;
  int32_t gsubrs = 0;
  std::vector<PrivateDump> privates;
  std::vector<GlyphDump> glyphList;
  std::vector<int32_t> fdByGlyph, cidByGlyph;  // CID-keyed: whole, from the runs
  std::string error;
};

// fontTools' view of a font, made once and kept in the build tree.
FontDump fontToolsDump(const std::string& font, int face, int step) {
  FontDump dump;
  std::string script = readFile(testFile("fonts/cffdump.py"));
  std::string folder = taveloBinDir() + "/../cff-dumps/" +
                       std::to_string(std::hash<std::string>{}(script));
  std::filesystem::create_directories(folder);
  std::string out = folder + "/" +
                    std::to_string(std::hash<std::string>{}(font + "#" + std::to_string(face) + "#" +
                                                            std::to_string(step))) +
                    ".txt";
  if (!exists(out)) {
    // Written under a name of this process's own, then renamed, so a parallel test never reads
    // half a file.
    std::string part = out + ".part" + std::to_string(getpid());
    ToolRun r = run(std::string(kPython) + " " + q(testFile("fonts/cffdump.py")) + " " + q(font) +
                    " " + q(part) + " " + std::to_string(face) + " " + std::to_string(step));
    if (r.status != 0 || std::rename(part.c_str(), out.c_str()) != 0) {
      dump.error = "cffdump.py failed: " + r.out;
      std::remove(part.c_str());
      return dump;
    }
  }
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "font") {
      s >> dump.glyphs >> dump.cid >> dump.fdCount >> dump.gsubrs;
    } else if (tag == "private") {
      PrivateDump p{};
      s >> p.fd >> p.subrs >> p.defaultWidthX >> p.nominalWidthX;
      dump.privates.push_back(p);
    } else if (tag == "fdruns" || tag == "cidruns") {
      // Runs of one FD, or of consecutive CIDs, each from its first glyph to the next run's.
      std::vector<int32_t>& whole = tag == "fdruns" ? dump.fdByGlyph : dump.cidByGlyph;
      size_t n = 0;
      s >> n;
      std::vector<std::pair<int32_t, int32_t>> runs(n);
      for (auto& r : runs) s >> r.first >> r.second;
      whole.assign(dump.glyphs, 0);
      for (size_t i = 0; i < n; ++i) {
        int32_t end = i + 1 < n ? runs[i + 1].first : dump.glyphs;
        for (int32_t g = runs[i].first; g < end && g < dump.glyphs; ++g)
          whole[g] = runs[i].second + (tag == "cidruns" ? g - runs[i].first : 0);
      }
    } else if (tag == "glyph") {
      GlyphDump g;
      size_t n = 0;
      s >> g.index >> g.key >> g.fd >> g.length >> g.hash >> g.advance >> n;
      for (size_t i = 0; i < n; ++i) {
        double x = 0, y = 0;
        s >> x >> y;
        g.points.emplace_back(x, y);
      }
      dump.glyphList.push_back(std::move(g));
    }
  }
  return dump;
}

uint32_t fnv1a(const char* bytes, size_t n) {
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(bytes[i])) * 0x01000193u;
  return h;
}

// The bytes of a face's "CFF " table in an OpenType file or collection; empty when there is none.
std::string cffTableOf(const std::string& file, int face) {
  auto be32 = [&](size_t at) {
    if (at + 4 > file.size()) return uint32_t(0);
    const auto* p = reinterpret_cast<const uint8_t*>(file.data() + at);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  };
  size_t directory = 0;
  if (file.compare(0, 4, "ttcf") == 0) directory = be32(12 + 4 * face);
  if (directory + 12 > file.size()) return {};
  uint32_t tables = (be32(directory + 4) >> 16) & 0xFFFF;
  for (uint32_t i = 0; i < tables; ++i) {
    size_t record = directory + 12 + 16 * i;
    if (file.compare(record, 4, "CFF ") == 0) {
      uint32_t offset = be32(record + 8), length = be32(record + 12);
      if (uint64_t(offset) + length > file.size()) return {};
      return file.substr(offset, length);
    }
  }
  return {};
}

// The end points of an outline's segments: glyph segments hold displacements, so their running
// sums are the absolute end points.
std::vector<std::pair<double, double>> endPoints(const ZPFontPath& outline) {
  std::vector<std::pair<double, double>> points;
  double x = 0, y = 0;
  for (ZPPathSeg* s = outline.firstSegment; s; s = s->next) {
    const float* v = zpPathSegValues(s);
    uint32_t n = zpPathSegCount(s);
    if (zpPathSegKind(s) == 7) continue;  // close: no point of its own
    for (uint32_t i = 0; i + 1 < n; i += 2) {
      x += v[i];
      y += v[i + 1];
    }
    points.emplace_back(x, y);
  }
  return points;
}

bool samePoints(const std::vector<std::pair<double, double>>& a, const std::vector<std::pair<double, double>>& b) {
  bool same = a.size() == b.size();
  for (size_t i = 0; same && i < a.size(); ++i)
    same = std::fabs(a[i].first - b[i].first) < 0.01 && std::fabs(a[i].second - b[i].second) < 0.01;
  return same;
}

class CffProgramFontTools : public DocTest {
 protected:
  // Reads the font with our reader and compares it, glyph by glyph, with fontTools' dump.
  void agree(const std::string& path, int face, int step) {
    if (!exists(path)) GTEST_SKIP() << path << " is not installed";
    FontDump want = fontToolsDump(path, face, step);
    ASSERT_TRUE(want.error.empty()) << want.error;
    ASSERT_GT(want.glyphList.size(), 0u);
    std::string file = readFile(path);
    // An OpenType file goes in whole (its table directory is ours to read); a collection's face
    // as its bare CFF table.
    std::string program = file.compare(0, 4, "OTTO") == 0 ? file : cffTableOf(file, face);
    ASSERT_FALSE(program.empty());
    ZPRawFont* raw = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1C, "test raw font");
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(zpCffParseBytes(doc, nullptr, reinterpret_cast<const uint8_t*>(program.data()),
                              program.size(), nullptr, raw),
              0)
        << dvkErrorGetMessage();
    ZPCffProgram* ours = zpCffProgramOf(raw);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->glyphCount, want.glyphs);
    EXPECT_EQ(ours->cidKeyed, want.cid);
    EXPECT_EQ(raw->cff.fdCount, want.fdCount);
    ZPObj* gsubrs = zpDictProbe(raw->programDict, "GSubrs");
    EXPECT_EQ(gsubrs ? zpObjGetArrayCount(gsubrs) : 0, want.gsubrs);
    if (want.cid) {
      ASSERT_EQ(raw->cidCount, want.glyphs);
      ASSERT_EQ(raw->cff.fdSelectCount, want.glyphs);
      int fdDiffer = 0, cidDiffer = 0;
      for (int32_t g = 0; g < want.glyphs; ++g) {
        fdDiffer += zpCffGlyphFD(&raw->cff, g) != want.fdByGlyph[g];
        cidDiffer += raw->cidList[g] != static_cast<uint32_t>(want.cidByGlyph[g]);
      }
      EXPECT_EQ(fdDiffer, 0) << "glyphs whose FD differs";
      EXPECT_EQ(cidDiffer, 0) << "glyphs whose CID differs";
    }

    DVKChain* pool = dvkChainCreate(1 << 16);
    ASSERT_NE(pool, nullptr);
    int bad = 0;
    std::string firstBad;
    auto fail = [&](const GlyphDump& g, const std::string& what) {
      if (bad++ < 5) firstBad += "glyph " + std::to_string(g.index) + " (" + g.key + "): " + what + "\n";
    };
    std::vector<bool> privateSeen(want.privates.size());
    for (const GlyphDump& g : want.glyphList) {
      ZPObj* cs = zpDictProbe(raw->charStrings, g.key.c_str());
      if (!cs || cs->kind != ZPOBJ_STRING) {
        fail(g, "no charstring");
        continue;
      }
      ZPString* bytes = cs->payload.str;
      if (bytes->length != g.length || fnv1a(bytes->bytes, bytes->length) != g.hash) {
        fail(g, "charstring bytes differ");
        continue;
      }
      if (want.cid && zpCffGlyphFD(&raw->cff, g.index) != g.fd) {
        fail(g, "FD " + std::to_string(zpCffGlyphFD(&raw->cff, g.index)));
        continue;
      }
      ZPDict* priv = zpCffSelectGlyphPrivate(doc, raw, g.index);
      if (!priv) {
        fail(g, "no Private DICT");
        continue;
      }
      // Each Private DICT once: its subroutine count and widths against fontTools'.
      for (size_t p = 0; p < want.privates.size(); ++p) {
        if (want.privates[p].fd != (want.cid ? g.fd : -1) || privateSeen[p]) continue;
        privateSeen[p] = true;
        ZPObj* subrs = zpDictProbe(priv, "Subrs");
        EXPECT_EQ(subrs ? zpObjGetArrayCount(subrs) : 0, want.privates[p].subrs) << "FD " << g.fd;
        EXPECT_FLOAT_EQ(zpObjGetReal(zpDictProbe(priv, "defaultWidthX")),
                        static_cast<float>(want.privates[p].defaultWidthX));
        EXPECT_FLOAT_EQ(zpObjGetReal(zpDictProbe(priv, "nominalWidthX")),
                        static_cast<float>(want.privates[p].nominalWidthX));
      }
      dvkChainReset(pool);
      ZPFontPath outline{};
      outline.doc = doc;
      outline.pool = pool;
      ZPCharStringExtent extent;
      ZPCharStringHints hints;
      ZPCharStringState state;
      zpCharStringStateInit(&state, &extent, &hints);
      state.doc = doc;
      state.rawFont = raw;
      state.outline = &outline;
      state.kind = want.cid ? ZPCS_KIND_CFF_CID : ZPCS_KIND_CFF;
      state.privateDict = priv;
      state.programDict = raw->programDict;
      state.loadSubr = zpType1cLoadSubr;
      int firstMove = 1;
      zpCharStringRun(&state, reinterpret_cast<const uint8_t*>(bytes->bytes), bytes->length, 1,
                      &firstMove);
      if (std::fabs(outline.advanceX - g.advance) > 1e-3) {
        fail(g, "advance " + std::to_string(outline.advanceX) + " not " + std::to_string(g.advance));
        continue;
      }
      std::vector<std::pair<double, double>> points = endPoints(outline);
      if (!samePoints(points, g.points))
        fail(g, std::to_string(points.size()) + " end points, fontTools " + std::to_string(g.points.size()) +
                    ", or they differ");
    }
    dvkChainFree(pool);
    EXPECT_EQ(bad, 0) << firstBad;
    zpRawFontFree(raw);
    if (want.cid) drawnByCid(program, want);
  }

  // The glyph look-up of a CID-keyed program, with no text visual and on a program of its own (so
  // no font DICT was read before): each CID draws fontTools' end points.
  void drawnByCid(const std::string& program, const FontDump& want) {
    ZPRawFont* raw = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1C, "test raw font");
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(zpCffParseBytes(doc, nullptr, reinterpret_cast<const uint8_t*>(program.data()), program.size(),
                              nullptr, raw),
              0)
        << dvkErrorGetMessage();
    raw->kind = ZPRAW_KIND_CIDTYPE0;
    DVKChain* pool = dvkChainCreate(1 << 16);
    ZPFontPath* outline = pool ? zpFontPathCreate(doc, pool) : nullptr;
    ASSERT_NE(outline, nullptr);
    int bad = 0, drawn = 0;
    std::string firstBad;
    for (const GlyphDump& g : want.glyphList) {
      zpStoredFontReset(outline);
      int32_t cid = want.cidByGlyph[g.index];
      ZPVisual* path = zpType1GetCharPath(doc, nullptr, raw, outline, cid, 0);
      drawn += path != nullptr;
      std::vector<std::pair<double, double>> points = endPoints(*outline);
      if ((path != nullptr) != !g.points.empty() || !samePoints(points, g.points)) {
        if (bad++ < 5)
          firstBad += "CID " + std::to_string(cid) + ": " + std::to_string(points.size()) + " end points, fontTools " +
                      std::to_string(g.points.size()) + "\n";
      }
    }
    EXPECT_GT(drawn, static_cast<int>(want.glyphList.size() / 2));
    EXPECT_EQ(bad, 0) << firstBad;
    free(outline);
    dvkChainFree(pool);
    zpRawFontFree(raw);
  }
};

TEST_F(CffProgramFontTools, NimbusSansEveryGlyph) {
  agree("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0, 1);
}

TEST_F(CffProgramFontTools, TexGyreHerosEveryGlyph) {
  agree("/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-regular.otf", 0, 1);
}

// A CID-keyed program of about 65000 glyphs in many font DICTs: every 16th glyph is drawn and
// compared (the charset, FDSelect and counts are compared whole), which keeps the test's cost down.
TEST_F(CffProgramFontTools, NotoSansCjkCidKeyedSample) {
  agree("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0, 16);
}

}  // namespace
