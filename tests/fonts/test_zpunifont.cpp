/*
 * Checks the UniFont fallback glyphs from file to path. A UniFont file comes from the converter
 * script, from handMadeFile or from the build; zpSetUniFontPath names it, zpUniFontOpen attaches
 * it to a document, and zpUniFontGetGlyphPath turns a character's entry into a visual. Results are
 * compared as end points through pathPoints, or as error codes. The open font stays with its
 * document, so cases that need another file use a fresh MemDoc. A blank glyph and a failed one
 * both give null, so the error code has to be cleared before the call that is checked.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zpunifont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkchainbuff.h"
#include "tool_testutil.h"

namespace {

const char* kSource = "/usr/share/fonts/opentype/unifont/unifont.otf";
// Latin A, a CJK ideograph, a snowman, a box-drawing character, the ideographic space (blank) and
// the space (never listed).
const char* kCodes = "41,4E2D,2603,2554,3000,20";

using Points = std::vector<std::pair<float, float>>;

// The end points of a path's segments in order (move, line and curve ends), in glyph units.
Points pathPoints(const ZPVisual* v) {
  // The visual is cast unchecked, so callers must know it is a path. Control points are dropped: a
  // curve gives just its last pair, as the Python dump does with a[-1].
  Points out;
  auto* path = reinterpret_cast<const ZPPath*>(v);
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    const float* values = zpPathSegValues(s);
    uint32_t n = zpPathSegCount(s);
    switch (zpPathSegKind(s)) {
      case ZPSEG_MOVE:
      case ZPSEG_LINE:
        // The test i + 1 < n skips an odd value left at the end and, unlike i < n - 1, cannot wrap
        // when n is 0.
        for (uint32_t i = 0; i + 1 < n; i += 2) out.emplace_back(values[i], values[i + 1]);
        break;
      case ZPSEG_CURVE:
        for (uint32_t i = 0; i + 5 < n; i += 6) out.emplace_back(values[i + 4], values[i + 5]);
        break;
      default:
        // Other segments, such as a close, add no point; the dump leaves out operations without
        // arguments in the same way.
        break;
    }
  }
  return out;
}

// A UniFont file made by hand: glyphs by code, the dictionary text, the tail (the table offset
// unless given), where the table starts at the earliest and glyph lengths to write in place of the
// real ones.
std::string handMadeFile(const std::map<uint32_t, std::string>& glyphs, const std::string& dict,
                         const std::string& tail = "", size_t padTableTo = 0,
                         const std::map<uint32_t, std::string>& lengths = {}) {
  std::string file = "UniFont Format File test\n";
  // Each code goes with the offset of its header line, not of its content, so the offset is taken
  // before the header is appended.
  std::vector<std::pair<uint32_t, size_t>> xrefs;
  char line[64];
  // The map iterates by ascending code, so the table comes out sorted whatever order a test lists
  // its glyphs in.
  for (auto& [code, content] : glyphs) {
    xrefs.emplace_back(code, file.size());
    // Both numbers are hexadecimal, and the length counts the bytes after the header's newline. A
    // first glyph 0x41 with 25 bytes of content gets "41 19"; its table entry is also "41 19", as
    // the first line takes 25 bytes.
    snprintf(line, sizeof line, "%x %zx\n", code, content.size());
    // The replacement is text, so a length can be wrong; the content is still written whole and
    // later offsets stay right.
    if (lengths.count(code)) snprintf(line, sizeof line, "%x %s\n", code, lengths.at(code).c_str());
    file += line + content;
  }
  // Blanks and one newline bring the file to exactly padTableTo bytes, where the table then
  // starts. A file already that long is left as it is.
  if (file.size() < padTableTo) file += std::string(padTableTo - file.size() - 1, ' ') + "\n";
  size_t table = file.size();
  snprintf(line, sizeof line, "UniXRefs:%zx\n", xrefs.size());
  file += line;
  for (auto& [code, offset] : xrefs) {
    snprintf(line, sizeof line, "%x %zx\n", code, offset);
    file += line;
  }
  // Blanks fill a short dictionary up to 256 bytes; the comparison keeps the unsigned subtraction
  // from wrapping for a longer one.
  file += dict + std::string(dict.size() < 256 ? 256 - dict.size() : 0, ' ');
  // The tail is eight characters, right-aligned: a table at byte 56 gives six blanks and "38".
  snprintf(line, sizeof line, "%8zx", table);
  file += tail.empty() ? line : tail;
  return file;
}

// DamagedFilesGiveTheirErrors searches for pieces of this text, the matrix with its exact spacing
// included, so a change here needs the same change there.
const std::string kDict = "<< /FontName /UniFont /FontMatrix [0.01 0 0 0.01 0 0] >>";

class UniFontTest : public MemDocTest {
 protected:
  TempDir dir;
  // Glyph visuals are allocated from this chain and go with it; tests never free one by itself.
  std::unique_ptr<DVKChain, void (*)(DVKChain*)> pool{dvkChainCreate(8192), dvkChainFree};

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MemDocTest::SetUp());
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 600 600]"), 0);
  }
  // Also runs after a skipped test or a failed open, when the document may have no UniFont.
  void TearDown() override { zpDocFreeUniFont(m.doc); }

  ZPVisual* glyph(uint32_t ch) {
    ZPFontPath request{};
    request.doc = m.doc;
    request.pool = pool.get();
    return zpUniFontGetGlyphPath(m.doc, &request, ch);
  }

  // The error is cleared last, so whatever code is set afterwards comes from the open. Call it
  // once per test: a document that has its UniFont returns that one again.
  ZPRawFont* openFile(const std::string& bytes) {
    writeFile(dir.file("u.uft"), bytes);
    zpSetUniFontPath(dir.file("u.uft").c_str());
    dvkErrorClear();
    return zpUniFontOpen(m.doc, nullptr);
  }
};

TEST_F(UniFontTest, ConverterOutputReadsBackAsFontToolsDrawsIt) {
  if (!exists(kSource)) GTEST_SKIP() << kSource << " is missing (fonts-unifont)";
  std::string out = dir.file("unifont.uft");
  ToolRun made = run("/usr/bin/python3 " + q(testFile("../tools/gen_unifont.py")) + " " + q(kSource) + " " + q(out) +
                     " --codes " + kCodes);
  ASSERT_EQ(made.status, 0) << made.out;
  // fontTools' own outlines of the same characters: one line per character, code then x y pairs.
  ToolRun dumped = runStdout(
      "/usr/bin/python3 -c " +
      q("import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.pens.recordingPen import RecordingPen\n"
        "f = TTFont(sys.argv[1]); cmap = f.getBestCmap(); gs = f.getGlyphSet()\n"
        "for c in [int(x, 16) for x in sys.argv[2].split(',')]:\n"
        "  p = RecordingPen(); gs[cmap[c]].draw(p)\n"
        "  print('%x' % c, ' '.join('%g %g' % a[-1] for op, a in p.value if a))\n") +
      " " + q(kSource) + " " + kCodes + " 2>/dev/null");
  ASSERT_EQ(dumped.status, 0) << dumped.out;
  std::map<uint32_t, Points> expected;
  std::istringstream lines(dumped.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string code;
    fields >> code;
    // Indexing creates the entry even when no pairs follow, so the two blank characters count
    // among the six expected.
    Points& points = expected[std::stoul(code, nullptr, 16)];
    for (float x, y; fields >> x >> y;) points.emplace_back(x, y);
  }
  ASSERT_EQ(expected.size(), 6u);

  zpSetUniFontPath(out.c_str());
  ZPRawFont* raw = zpUniFontOpen(m.doc, nullptr);
  ASSERT_NE(raw, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(raw->kind, ZPFONT_FILE_UNIFONT);
  EXPECT_EQ(raw->filled, 1);
  EXPECT_NE(zpDictProbe(raw->programDict, "FontMatrix"), nullptr);
  EXPECT_EQ(zpUniFontOpen(m.doc, nullptr), raw);  // opened once per document
  ZPUniFont* uni = zpDocGetUniFont(m.doc);
  ASSERT_NE(uni, nullptr);
  EXPECT_EQ(uni->xrefCount, 5);  // every character asked for but the space
  EXPECT_FLOAT_EQ(uni->fontMatrix.a, 1.0f / 64);
  EXPECT_FLOAT_EQ(uni->fontMatrix.d, 1.0f / 64);
  for (uint32_t code : {0x41u, 0x4E2Du, 0x2603u, 0x2554u}) {
    ZPVisual* v = glyph(code);
    ASSERT_NE(v, nullptr) << std::hex << code << ": " << dvkErrorGetMessage();
    ASSERT_EQ(v->type, ZPVISUAL_PATH);
    EXPECT_TRUE(zpPathIsFilled(v));
    EXPECT_TRUE(dvkChainContains(pool.get(), v));
    ASSERT_FALSE(expected[code].empty());
    // The floats are compared exactly and in order, so the path must stay in glyph units, not
    // scaled by the FontMatrix, and keep the source's contour order.
    EXPECT_EQ(pathPoints(v), expected[code]) << std::hex << code;
  }
  // The space and the blank ideographic space draw nothing, without an error.
  dvkErrorClear();
  EXPECT_TRUE(expected[0x3000].empty());
  EXPECT_EQ(glyph(0x3000), nullptr);
  EXPECT_EQ(glyph(0x20), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(UniFontTest, CharactersMissingFromTheTableDrawTheDefaultShape) {
  ASSERT_NE(openFile(handMadeFile({{0x41, "0 0 m 10 0 l 10 10 l h f\n"}}, kDict)), nullptr) << dvkErrorGetMessage();
  ZPVisual* a = glyph(0x41);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pathPoints(a), (Points{{0, 0}, {10, 0}, {10, 10}}));
  // One code just after the table's single entry, one far beyond it and one above 0xFFFF.
  for (uint32_t ch : {0x42u, 0x4E2Du, 0x1F600u}) {
    ZPVisual* v = glyph(ch);
    ASSERT_NE(v, nullptr) << std::hex << ch << ": " << dvkErrorGetMessage();
    EXPECT_TRUE(zpPathIsFilled(v));
    EXPECT_EQ(pathPoints(v), (Points{{100, 100}, {300, 0}, {0, 300}, {-300, 0}}));
  }
}

TEST_F(UniFontTest, TheTableOffsetIsHexadecimalAfterBlanks) {
  // The table is placed at 0x1A2B; the last eight bytes are four blanks and "1A2B".
  std::string file = handMadeFile({{0x41, "0 0 m 10 0 l 10 10 l h f\n"}}, kDict, "    1A2B", 0x1A2B);
  // Confirms that the padding put the table where the handwritten tail says, so a failed open
  // points at the reader.
  ASSERT_EQ(file.compare(0x1A2B, 9, "UniXRefs:"), 0);
  ASSERT_NE(openFile(file), nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocGetUniFont(m.doc)->xrefTableOffset, 0x1A2B);
  EXPECT_NE(glyph(0x41), nullptr);
}

TEST_F(UniFontTest, DamagedFilesGiveTheirErrors) {
  const std::string good = handMadeFile({{0x41, "0 0 m 10 0 l 10 10 l h f\n"}, {0x42, "0 0 m 5 5 l h f\n"}}, kDict);
  // The good file with the first occurrence of from at or after start replaced.
  auto replaced = [&](const std::string& from, const std::string& to, size_t start = 0) {
    std::string f = good;
    // If the text is not found, replace throws std::out_of_range, so a stale case fails instead of
    // testing the good file.
    f.replace(f.find(from, start), from.size(), to);
    return f;
  };
  // The "bad entry" case searches from here because glyph 0x42's own header line also matches
  // "\n42 ". Dropping the blank runs code and offset together.
  const size_t table = good.find("UniXRefs:");
  // Edits from the table onwards may change the file's length: the tail holds the table's start,
  // which does not move, and is read from the end.
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"first line", replaced("UniFont Format File", "NotAFont Format File"), DVK_ERR_UNEXPECTED_FORMAT},
      {"tail", good.substr(0, good.size() - 8) + "zzzzzzzz", DVK_ERR_UNEXPECTED_FORMAT},
      {"tail past the end", good.substr(0, good.size() - 8) + "FFFFFFFF", DVK_ERR_UNEXPECTED_FORMAT},
      {"short file", "UniFont Format File\n1", DVK_ERR_UNEXPECTED_FORMAT},
      {"no colon", replaced("UniXRefs:", "UniXRefs "), DVK_ERR_UNEXPECTED_FORMAT},
      {"count beyond the file", replaced("UniXRefs:2", "UniXRefs:7fffffff"), DVK_ERR_READ_FAILED},
      {"bad entry", replaced("\n42 ", "\n42", table), DVK_ERR_UNEXPECTED_FORMAT},
      {"no dictionary", replaced(kDict, "[1 2 3]" + std::string(kDict.size() - 7, ' ')), DVK_ERR_TYPE_CHECK},
      {"no FontMatrix", replaced("/FontMatrix", "/FontMatrox"), DVK_ERR_MISSING_KEY},
      {"FontMatrix not an array", replaced("[0.01 0 0 0.01 0 0]", "(0.01 0 0 0.01 0 0)"), DVK_ERR_MISSING_KEY},
      {"FontMatrix with a name", replaced("[0.01 0 0 0.01 0 0]", "[0.01 0 /x 0.01 0 0]"), DVK_ERR_TYPE_CHECK},
      {"FontMatrix with five items", replaced("[0.01 0 0 0.01 0 0]", "[0.01 0 0 0.01 0  ]"), DVK_ERR_OUT_OF_RANGE},
  };
  for (const Case& c : cases) {
    MemDoc fresh;
    writeFile(dir.file("bad.uft"), c.bytes);
    zpSetUniFontPath(dir.file("bad.uft").c_str());
    dvkErrorClear();
    EXPECT_EQ(zpUniFontOpen(fresh.doc, nullptr), nullptr) << c.what;
    EXPECT_EQ(dvkErrorGetCode(), c.code) << c.what << ": " << dvkErrorGetMessage();
    // A failed open must leave nothing half-read attached to the document.
    EXPECT_EQ(zpDocGetUniFont(fresh.doc), nullptr) << c.what;
  }
  // A truncated copy of a good file never opens.
  for (size_t cut : {good.size() / 2, good.size() - 3, size_t{10}}) {
    MemDoc fresh;
    // The first two cuts end in the blanks after the dictionary or in the tail's own blanks, so
    // the last eight bytes hold no number; ten bytes end inside the first line.
    writeFile(dir.file("cut.uft"), good.substr(0, cut));
    zpSetUniFontPath(dir.file("cut.uft").c_str());
    EXPECT_EQ(zpUniFontOpen(fresh.doc, nullptr), nullptr) << cut;
    EXPECT_NE(dvkErrorGetCode(), 0) << cut;
  }
  // A missing file: no UniFont and no error left behind; glyphs then answer "not loaded".
  zpSetUniFontPath(dir.file("missing.uft").c_str());
  dvkErrorClear();
  EXPECT_EQ(zpUniFontOpen(m.doc, nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(glyph(0x41), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
}

TEST_F(UniFontTest, BadGlyphDataGivesErrorsAtTheGlyph) {
  // Glyph 41's length runs past the file; glyph 42 draws an image, not a path; 43 draws nothing.
  std::string file = handMadeFile({{0x41, "0 0 m 10 0 l h f\n"},
                                   {0x42, "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q\n"},
                                   {0x43, "% nothing\n"}},
                                  kDict, "", 0, {{0x41, "ffffff"}});
  // The open succeeds although glyph 41 claims 0xffffff bytes, since glyph data is checked when a
  // glyph is asked for.
  ASSERT_NE(openFile(file), nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(glyph(0x41), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT);
  dvkErrorClear();
  EXPECT_EQ(glyph(0x42), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT);
  dvkErrorClear();
  EXPECT_EQ(glyph(0x43), nullptr);
  // Content that draws nothing counts as blank, not as an error, unlike content that draws
  // something other than a path.
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(UniFontTest, TheBuiltFileCoversTheSourcesPlane) {
  char path[4096];
  zpSetUniFontPath("");
  if (zpUniFontFindPath(path, sizeof path) != 0) GTEST_SKIP() << "the build made no UniFont file (data/)";
  if (!exists(kSource)) GTEST_SKIP() << kSource << " is missing (fonts-unifont)";
  // The filter mirrors what the table lists: codes up to 0xFFFF without the space. Blank
  // characters such as 0x3000 stay in the count because they have entries.
  ToolRun count = runStdout("/usr/bin/python3 -c " +
                            q("import sys\nfrom fontTools.ttLib import TTFont\n"
                              "cmap = TTFont(sys.argv[1]).getBestCmap()\n"
                              "print(sum(1 for c in cmap if c <= 0xFFFF and c != 0x20))\n") +
                            " " + q(kSource) + " 2>/dev/null");
  ASSERT_EQ(count.status, 0);
  ASSERT_NE(zpUniFontOpen(m.doc, nullptr), nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocGetUniFont(m.doc)->xrefCount, std::stoi(count.out));
  ZPVisual* v = glyph(0x4E2D);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, ZPVISUAL_PATH);
  dvkErrorClear();
  EXPECT_EQ(glyph(0x3000), nullptr);  // blank
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

}  // namespace
