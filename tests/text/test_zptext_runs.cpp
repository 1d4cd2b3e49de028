// Splitting and merging text runs: every cut and every merge keeps each glyph where it stood, and
// a merge refuses runs that would show differently as one.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpserialise.h"
#include "raster_testutil.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"
#include "text/test_zptext_fixture.h"
#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"

namespace {

struct Glyph {
  uint16_t code;
  ZPPoint start, end;
};

// Pages loaded while it lives keep their runs as the text operators made them.
struct KeepRuns {
  uint8_t old = zpSetKeepTextRuns(1);
  ~KeepRuns() { zpSetKeepTextRuns(old); }
};

class TextRuns : public TextPageTest {
 protected:
  // Every glyph of the page's runs in order.
  std::vector<Glyph> glyphs() {
    std::vector<Glyph> out;
    for (ZPText* t : runs())
      for (uint64_t i = 0; i < t->chars->count; i++) {
        const ZPChar& c = t->chars->chars[i];
        out.push_back({c.code, zpCharGetStart(&c), zpCharGetEnd(&c)});
      }
    return out;
  }
  static std::string codes(const ZPText* t) {
    std::string s;
    for (uint64_t i = 0; i < t->chars->count; i++) s += static_cast<char>(t->chars->chars[i].code);
    return s;
  }
  static void expectSameGlyphs(const std::vector<Glyph>& a, const std::vector<Glyph>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
      EXPECT_EQ(a[i].code, b[i].code) << i;
      EXPECT_FLOAT_EQ(a[i].start.x, b[i].start.x) << i;
      EXPECT_FLOAT_EQ(a[i].start.y, b[i].start.y) << i;
      EXPECT_FLOAT_EQ(a[i].end.x, b[i].end.x) << i;
    }
  }
};

TEST_F(TextRuns, SplitCutsBeforeTheIndexAndKeepsEveryGlyphInPlace) {
  std::vector<ZPText*> all = showAll("BT /F1 10 Tf 1 Tc 100 50 Td (ABAB) Tj ET");
  ASSERT_EQ(all.size(), 1u);
  ZPText* run = all[0];
  std::vector<Glyph> before = glyphs();
  ZPQuad whole = run->header.quad;
  for (int64_t bogus : {-1, 0, 4, 5}) {
    EXPECT_EQ(zpTextSplit(page, &run->header, bogus), 0);
    EXPECT_EQ(runs().size(), 1u) << bogus;
  }
  ASSERT_EQ(zpTextSplit(page, &run->header, 1), 0) << dvkErrorGetMessage();
  all = runs();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(codes(all[0]), "A");
  EXPECT_EQ(codes(all[1]), "BAB");
  expectSameGlyphs(before, glyphs());
  ZPText* tail = all[1];
  ZPPoint tailStart = zpCharGetStart(&tail->chars->chars[0]);
  // The tail starts its matrix and its quad where its first glyph starts; the run ends where its
  // last glyph ends, and the two quads still span the whole run.
  EXPECT_NEAR(tail->matrix.e - run->matrix.e, tailStart.x - zpCharGetStart(&run->chars->chars[0]).x, 1e-4);
  EXPECT_NEAR(tail->header.quad.pt[0].x - whole.pt[0].x, tailStart.x - before[0].start.x, 1e-4);
  EXPECT_NEAR(run->header.quad.pt[3].x, whole.pt[3].x - (before[3].end.x - before[0].end.x), 1e-4);
  EXPECT_FLOAT_EQ(tail->header.quad.pt[3].x, whole.pt[3].x);
  EXPECT_FLOAT_EQ(run->header.bbox.right, run->header.quad.pt[3].x);
  EXPECT_NE(tail->header.id, run->header.id);
  EXPECT_TRUE(zpPageOwnsMemory(page, tail) && zpPageOwnsMemory(page, tail->chars));
}

TEST_F(TextRuns, SplitMarksCutInsideARunAndStayAtItsEnds) {
  std::vector<ZPText*> all = showAll("BT /F1 10 Tf (ABBA) Tj 0 20 Td (AB) Tj ET");
  ASSERT_EQ(all.size(), 2u);
  all[0]->chars->chars[2].code = ZPTEXT_BREAK_MARKER;
  all[1]->chars->chars[1].code = ZPTEXT_BREAK_MARKER;
  ASSERT_EQ(zpPageSplitTextAtMarks(page), 0) << dvkErrorGetMessage();
  all = runs();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(codes(all[0]), "AB");
  EXPECT_EQ(codes(all[1]), "A");  // the mark is dropped
  ASSERT_EQ(all[2]->chars->count, 2u);
  EXPECT_EQ(all[2]->chars->chars[1].code, 0xE002);
}

TEST_F(TextRuns, WhiteSpaceSplitsLeaveEachSpaceAtTheFrontOfItsPiece) {
  struct Case {
    const char* text;
    bool leading;  // zpTextSplitLeadingSpaces, else zpTextSplitAtBlanks
    std::vector<std::string> pieces;
  } cases[] = {
      {"AB AB A", false, {"AB", " AB", " A"}},
      {"A  B", false, {"A", " ", " B"}},
      {"AB A ", false, {"AB", " A "}},  // the last character is never a cut
      {"  AB", true, {"  ", "AB"}},
      {"   ", true, {"   "}},
      {"AB A", true, {"AB A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ZPText*> all = showAll(std::string("BT /F1 10 Tf 10 10 Td (") + c.text + ") Tj ET");
    ASSERT_EQ(all.size(), 1u);
    std::vector<Glyph> before = glyphs();
    int rc = c.leading ? zpTextSplitLeadingSpaces(page, &all[0]->header) : zpTextSplitAtBlanks(page, &all[0]->header);
    ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
    std::vector<std::string> got;
    for (ZPText* t : runs()) got.push_back(codes(t));
    EXPECT_EQ(got, c.pieces);
    expectSameGlyphs(before, glyphs());
  }
}

TEST_F(TextRuns, DeletingACharacterShortensTheRunOrSplitsItAndMovesTheCursor) {
  std::vector<ZPText*> all = showAll("BT /F1 10 Tf 10 10 Td (ABBAB) Tj ET");
  ZPText* run = all[0];
  std::vector<Glyph> before = glyphs();
  float left = run->header.quad.pt[0].x;
  ASSERT_EQ(zpTextDeleteCharAt(page, &run->header, 0, nullptr, nullptr), 0);
  EXPECT_EQ(codes(run), "BBAB");
  EXPECT_NEAR(run->header.quad.pt[0].x - left, before[1].start.x - before[0].start.x, 1e-4);
  EXPECT_NEAR(run->matrix.e, before[1].start.x, 1e-4);
  ASSERT_EQ(zpTextDeleteCharAt(page, &run->header, 3, nullptr, nullptr), 0);
  EXPECT_EQ(codes(run), "BBA");
  EXPECT_NEAR(run->header.quad.pt[3].x, before[3].end.x, 1e-3);
  // From inside: the run is cut there and the cursor behind the character follows it.
  ZPVisual* cursor = &run->header;
  int64_t at = 2;
  ASSERT_EQ(zpTextDeleteCharAt(page, &run->header, 1, &cursor, &at), 0);
  all = runs();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(codes(all[0]), "B");
  EXPECT_EQ(codes(all[1]), "A");
  EXPECT_EQ(cursor, &all[1]->header);
  EXPECT_EQ(at, 0);
  EXPECT_FLOAT_EQ(zpCharGetStart(&all[1]->chars->chars[0]).x, before[3].start.x);
  ASSERT_EQ(zpTextDeleteCharAt(page, &all[0]->header, 0, nullptr, nullptr), 0);
  EXPECT_EQ(all[0]->chars->count, 0u);
  EXPECT_EQ(zpTextDeleteCharAt(page, &all[1]->header, 7, nullptr, nullptr), 0);
  EXPECT_EQ(codes(all[1]), "A");
}

// A shaped chain has one owner: a piece cut off or a character exploded from a run never shares
// it (two owners would free it twice), and a deleted character takes it along.
TEST_F(TextRuns, ShapedGlyphsStayWithTheirRun) {
  std::vector<ZPText*> all = showAll("BT /F1 10 Tf 10 10 Td (ABAB) Tj ET");
  ZPText* run = all[0];
  zpTextAddClusterGlyph(run, 7, 7, 0, 0, 500, 0, 0);
  ASSERT_EQ(zpTextSplit(page, &run->header, 2), 0) << dvkErrorGetMessage();
  ZPText* tail = runs()[1];
  EXPECT_EQ(zpTextGetClusterHead(tail), nullptr);
  int32_t count = 0;
  ZPVisual** parts = zpTextExplode(page->visPool, &run->header, &count);
  ASSERT_NE(parts, nullptr);
  ASSERT_EQ(count, 2);
  for (int32_t i = 0; i < count; i++) EXPECT_EQ(zpTextGetClusterHead(zpVisualAsText(parts[i])), nullptr);
  free(parts);
  EXPECT_EQ(zpClusterCount(zpTextGetClusterHead(run)), 1);
  ASSERT_EQ(zpTextDeleteCharAt(page, &run->header, 1, nullptr, nullptr), 0);
  EXPECT_EQ(zpTextGetClusterHead(run), nullptr);
}

// Two runs of 'AB' (37.5 wide at size 50) on one baseline, the second gap points after the first.
std::string twoRuns(double size, double gap, const std::string& second = "AB", const std::string& between = "") {
  double width = 0.75 * size;
  return "BT /F1 " + std::to_string(size) + " Tf 1 0 0 1 10 100 Tm (AB) Tj " + between + "1 0 0 1 " +
         std::to_string(10 + width + gap) + " 100 Tm (" + second + ") Tj ET";
}

TEST_F(TextRuns, MergeJoinsAdjacentRunsOnlyWhenTheyWouldShowAlike) {
  struct Case {
    const char* name;
    std::string content;
    size_t runsAfter;
  } cases[] = {
      {"touching", twoRuns(10, 0), 1},
      {"a hundredth of a unit apart", twoRuns(10, 0.01), 1},
      {"a single character", twoRuns(10, 0.01, "A"), 2},
      {"size 50 below the limit", twoRuns(50, 2.0), 1},
      {"size 50 above the limit", twoRuns(50, 2.5), 2},
      {"a word apart", twoRuns(10, 3), 2},
      {"space at the join", twoRuns(10, 0, " B"), 2},
      {"another colour", twoRuns(10, 0, "AB", "1 0 0 rg "), 2},
      {"raised", twoRuns(10, 0, "AB", "2 Ts "), 2},
      {"another clip", "q 0 0 15 300 re W n BT /F1 10 Tf 1 0 0 1 10 100 Tm (AB) Tj ET Q "
                       "BT /F1 10 Tf 1 0 0 1 17.5 100 Tm (AB) Tj ET", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      KeepRuns keep;
      showAll(c.content);
    }
    std::vector<Glyph> before = glyphs();
    ASSERT_EQ(runs().size(), 2u);
    ASSERT_EQ(zpPageMergeTextRuns(page), 0) << dvkErrorGetMessage();
    std::vector<ZPText*> after = runs();
    EXPECT_EQ(after.size(), c.runsAfter);
    expectSameGlyphs(before, glyphs());
    if (after.size() == 1) {
      EXPECT_EQ(after[0]->nextPiece, nullptr);
      EXPECT_NEAR(after[0]->header.quad.pt[3].x, before.back().end.x, 0.02);
      EXPECT_FLOAT_EQ(after[0]->firstPieceQuad.pt[3].x, before[1].end.x);
    }
    // Loading the page merges the same way.
    showAll(c.content);
    EXPECT_EQ(runs().size(), c.runsAfter);
    expectSameGlyphs(before, glyphs());
  }
}

// Runs under the same marked-content tag merge whatever bytes the copies of the tag carry beside
// its value (the padding after its kind, the half of the payload a real leaves); other tags do not.
TEST_F(TextRuns, MergeComparesTagsByValue) {
  struct Case {
    const char* name;
    uint8_t kind;
    const char* second;  // the second run's name; for a real, "" for the same value
    size_t runsAfter;
  } cases[] = {
      {"no tag", ZPOBJ_NULL, "", 1},
      {"the same name", ZPOBJ_NAME, "Span", 1},
      {"another name", ZPOBJ_NAME, "P", 2},
      {"the same real", ZPOBJ_REAL, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      KeepRuns keep;
      showAll(twoRuns(10, 0));
    }
    std::vector<ZPText*> rs = runs();
    ASSERT_EQ(rs.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
      ZPObj& tag = rs[i]->header.tag;
      memset(&tag, int(0x11 * (i + 1)), sizeof tag);
      tag.kind = c.kind;
      if (c.kind == ZPOBJ_NAME) tag.payload.name = zpNameIntern(i == 0 ? "Span" : c.second);
      if (c.kind == ZPOBJ_REAL) tag.payload.f = 1.5f;
    }
    ASSERT_EQ(zpPageMergeTextRuns(page), 0) << dvkErrorGetMessage();
    EXPECT_EQ(runs().size(), c.runsAfter);
  }
}

TEST_F(TextRuns, PieceStartsHoldIndexesBeyond255) {
  std::string many(300, 'A');
  KeepRuns keep;
  std::vector<ZPText*> all = showAll("BT /F1 1 Tf 1 0 0 1 0 100 Tm (" + many + ") Tj (AB) Tj ET");
  ASSERT_EQ(all.size(), 2u);
  ZPText* head = all[0];
  ZPText* second = all[1];
  zpPageUnlinkVisual(page, &second->header);
  head->nextPiece = second;
  ASSERT_EQ(zpTextJoinPieces(page, &head->header), 0) << dvkErrorGetMessage();
  EXPECT_EQ(head->chars->count, 302u);
  EXPECT_EQ(second->pieceStart, 300u);
  EXPECT_EQ(head->nextPiece, nullptr);

  // Cut at a rectangle around characters 280 to 289: the head keeps every code and its quad, and
  // the pieces start at 280 and 290.
  ZPQuad whole = head->header.quad;
  float x0 = zpCharGetStart(&head->chars->chars[280]).x, x1 = zpCharGetEnd(&head->chars->chars[289]).x;
  ZPRect rect{.top = 110, .left = x0 + 0.01f, .bottom = 90, .right = x1 - 0.01f};
  ASSERT_EQ(zpTextSplitAtRect(page, &head->header, &rect), 0) << dvkErrorGetMessage();
  EXPECT_EQ(head->chars->count, 302u);
  EXPECT_FLOAT_EQ(head->header.quad.pt[3].x, whole.pt[3].x);
  ASSERT_EQ(zpTextCountPieces(&head->header), 3);
  uint32_t starts[4] = {};
  ASSERT_EQ(zpTextGetPieceStarts(&head->header, starts, 4), 3);
  EXPECT_EQ(starts[1], 280u);
  EXPECT_EQ(starts[2], 290u);
  EXPECT_NEAR(zpTextGetPieceQuad(&head->header, 0)->pt[3].x, x0, 1e-3);
  EXPECT_NEAR(zpTextGetPieceQuad(&head->header, 1)->pt[0].x, x0, 1e-3);
  EXPECT_EQ(zpVisualAsText(zpTextGetPiece(&head->header, 2))->chars->count, 12u);
  EXPECT_EQ(zpTextGetPiece(&head->header, 3), nullptr);
  EXPECT_EQ(zpTextGetPieceQuad(&head->header, 3), nullptr);
}

TEST_F(TextRuns, PieceStartsStopAt300) {
  std::vector<ZPText*> all = showAll("BT /F1 10 Tf (AB) Tj ET");
  ZPText* t = all[0];
  for (int i = 0; i < 399; i++) {
    ZPText* piece = zpTextCopy(page->visPool, t);
    ASSERT_NE(piece, nullptr);
    piece->nextPiece = t->nextPiece;
    t->nextPiece = piece;
  }
  EXPECT_EQ(zpTextCountPieces(&t->header), 400);
  std::vector<uint32_t> starts(400);
  EXPECT_EQ(zpTextGetPieceStarts(&t->header, starts.data(), 400), 300);
}

TEST_F(TextRuns, CharQuadIsTheExplodedCharactersQuad) {
  std::vector<ZPText*> all = showAll("BT /F1 10 Tf 10 10 Td (ABA) Tj ET");
  std::vector<Glyph> before = glyphs();
  ZPQuad q{};
  ASSERT_EQ(zpTextGetCharQuad(&q, &all[0]->header, 1), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(q.pt[0].x, before[1].start.x, 1e-3);
  EXPECT_NEAR(q.pt[3].x, before[1].end.x, 1e-3);
  EXPECT_EQ(zpTextGetCharQuad(&q, &all[0]->header, 3), 0);
  EXPECT_TRUE(dvkQuadIsZero(&q));
}

// Words as pdftotext -bbox reads them from a file.
using pdftotextwords::Word;

std::vector<Word> words(const std::string& pdf) {
  int status = -1;
  std::vector<Word> out = pdftotextwords::read(pdf, {}, &status);
  EXPECT_EQ(status, 0) << pdf;
  return out;
}

// Words cut into strings of two and three letters, each shown where the one before it ended, as
// producers that kern or colour by fragment write them.
TEST_F(TextRuns, LoadingMergesFragmentsAndTheSavedPageReadsAndDrawsAsBefore) {
  const std::string content =
      "BT /F2 14 Tf 40 250 Td (Ma) Tj (ny) Tj ( sh) Tj (ort) Tj ( ru) Tj (ns) Tj 0 -30 Td (sh) Tj (ow) Tj "
      "(n o) Tj (ne) Tj ( af) Tj (ter) Tj ( an) Tj (oth) Tj (er) Tj ET";
  const std::string resources = "<< /Font << /F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  {
    KeepRuns keep;
    loadContent(content, "0 0 300 300", resources);
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  }
  EXPECT_EQ(runs().size(), 15u);
  std::vector<Glyph> before = glyphs();
  loadContent(content, "0 0 300 300", resources);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  std::vector<std::string> merged;
  for (ZPText* t : runs()) merged.push_back(codes(t));
  EXPECT_EQ(merged, (std::vector<std::string>{"Many", " short", " runs", "shown one", " after", " another"}));
  expectSameGlyphs(before, glyphs());
  EXPECT_EQ(zpPageGetEditCount(page), 0u);  // reading is no edit

  // Written again from its display list, the page holds every word where it was and looks the same.
  zpPageSetEdited(page);
  std::string saved = dir.file("saved.pdf");
  ASSERT_EQ(zpSerialise(saved.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(saved));
  EXPECT_EQ(check.status, 0) << check.out;
  std::vector<Word> want = words(contentFile()), got = words(saved);
  ASSERT_EQ(want.size(), 7u);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_NEAR(got[i].xMin, want[i].xMin, 0.01);
    EXPECT_NEAR(got[i].yMin, want[i].yMin, 0.01);
    EXPECT_NEAR(got[i].xMax, want[i].xMax, 0.01);
    EXPECT_NEAR(got[i].yMax, want[i].yMax, 0.01);
  }
  Raster a = renderPdftoppm(dir, contentFile(), 1, "original"), b = renderPdftoppm(dir, saved, 1, "saved");
  ASSERT_GT(a.width, 0);
  EXPECT_EQ(differingShare(a, b), 0.0);
}

}  // namespace
