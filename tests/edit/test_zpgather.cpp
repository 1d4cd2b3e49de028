// Gathering the characters drawn in a rectangle into one run of the display list, and rebuilding a
// text box from such a run: the run holds the text in reading order, the rest of the list stays as
// it was, and undoing the rebuild gives the page its own visuals and boxes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "edit/dvkrebuild.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpgather.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"
#include "text/zppagegalleys.h"

namespace {

std::string onePage(const std::string& content) {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

struct EditDoc {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = nullptr;
  DVKPage* page = nullptr;
  explicit EditDoc(const std::string& content) {
    const std::string pdf = dir.file("in.pdf");
    writeFile(pdf, onePage(content));
    doc = dvkDocOpen(runway, pdf.c_str(), 0);
    if (doc) page = dvkDocGetPage(doc, 0);
  }
  ~EditDoc() {
    if (doc) zpSelectUndoFlush(zpDocGetSelect(dvkDocGetZPDoc(doc)));
    if (page) dvkPageFree(page);
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
  ZPPage* core() const { return page ? page->corePage : nullptr; }
  ZPSelect* select() const { return zpDocGetSelect(dvkDocGetZPDoc(doc)); }
};

std::vector<ZPVisual*> topLevel(ZPPage* page) {
  std::vector<ZPVisual*> out;
  for (ZPVisual* v = page->head->next; v; v = zpVisualGetNext(v)) out.push_back(v);
  return out;
}

float leftOf(ZPVisual* v) {
  ZPRect r = zpVisualGetBBox(v);
  dvkRectNormalise(&r);
  return r.left;
}

// A box's drawn characters, its lines joined by a blank.
std::string boxText(ZPTextGalley* galley) {
  std::string text;
  for (ZPTLine* line = galley->firstLine; line && line->galley == galley; line = line->next) {
    if (!text.empty() && text.back() != ' ') text += ' ';
    for (int32_t i = 0; i < line->count; i++) {
      const ZPFont* font = zpTextGetFont(line->chars[i]);
      if (font && !zpFontIsSpecial(font)) text += static_cast<char>(zpTextGetUnichar(line->chars[i]));
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<ZPTextGalley*> liveBoxes(ZPPage* page) {
  std::vector<ZPTextGalley*> boxes;
  for (ZPTextGalley* g = page->galleys; g; g = g->nextGalley)
    if (!g->removed) boxes.push_back(g);
  return boxes;
}

// The live box that reads text, NULL when none does.
ZPTextGalley* boxReading(ZPPage* page, const std::string& text) {
  for (ZPTextGalley* g : liveBoxes(page))
    if (boxText(g) == text) return g;
  return nullptr;
}

// Drawn out of reading order, with a filled square between: "second" first, "beside" last.
const char* kScattered =
    "BT /F1 12 Tf 72 600 Td (second) Tj ET\n"
    "0 0 1 rg 300 300 50 50 re f\n"
    "BT /F1 12 Tf 72 700 Td (first) Tj ET\n"
    "BT /F1 12 Tf 300 100 Td (outside) Tj ET\n"
    "BT /F1 12 Tf 200 700 Td (beside) Tj ET";

TEST(ZpGather, TextInTheRectangleBecomesOneRunInReadingOrderAtThePlaceOfTheFirst) {
  EditDoc e(kScattered);
  ASSERT_NE(e.core(), nullptr);
  ASSERT_EQ(zpPageLoadContents(e.core()), 0);
  const std::vector<ZPVisual*> before = topLevel(e.core());
  ASSERT_EQ(before.size(), 5u);
  ZPVisual *second = before[0], *square = before[1], *first = before[2], *outside = before[3], *beside = before[4];
  const ZPRect area{720, 60, 590, 260};  // top, left, bottom, right
  ZPGatherRun run;
  ASSERT_EQ(zpPageGatherVisuals(e.core(), &area, &run), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run.count, 3);
  const std::vector<ZPVisual*> after = topLevel(e.core());
  ASSERT_EQ(after.size(), 5u);
  // The copies stand where the originals were drawn: first, beside, then second, before the rest.
  EXPECT_EQ(after[0], run.first);
  EXPECT_EQ(after[2], run.last);
  EXPECT_FLOAT_EQ(leftOf(after[0]), leftOf(first));
  EXPECT_FLOAT_EQ(leftOf(after[1]), leftOf(beside));
  EXPECT_FLOAT_EQ(leftOf(after[2]), leftOf(second));
  EXPECT_EQ(after[3], square);
  EXPECT_EQ(after[4], outside);
}

TEST(ZpGather, NothingToGatherLeavesTheListAsItWas) {
  EditDoc e(kScattered);
  ASSERT_NE(e.core(), nullptr);
  ASSERT_EQ(zpPageLoadContents(e.core()), 0);
  const std::vector<ZPVisual*> before = topLevel(e.core());
  const ZPRect empty{250, 400, 200, 500};
  ZPGatherRun run;
  EXPECT_EQ(zpPageGatherVisuals(e.core(), &empty, &run), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(zpGalleyGatherVisuals(e.core(), &empty, &run), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(zpPageGatherVisuals(e.core(), nullptr, &run), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(run.count, 0);
  EXPECT_EQ(topLevel(e.core()), before);
}

// Three paragraphs far apart: the page's preparation for editing makes a box of each.
const char* kParagraphs =
    "BT /F1 12 Tf 72 700 Td (Alpha paragraph stays as it was.) Tj ET\n"
    "BT /F1 12 Tf 72 500 Td (Beta paragraph is rebuilt.) Tj ET\n"
    "BT /F1 12 Tf 72 300 Td (Gamma paragraph stays too.) Tj ET";

TEST(ZpGatherRebuild, ABoxRebuiltAloneLeavesTheOthersAndUndoGivesThePageBack) {
  EditDoc e(kParagraphs);
  ASSERT_NE(e.page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  ZPPage* core = e.core();
  const std::vector<ZPVisual*> before = topLevel(core);
  const std::vector<ZPTextGalley*> boxes = liveBoxes(core);
  ASSERT_EQ(boxes.size(), 3u);
  ZPTextGalley* beta = boxReading(core, "Beta paragraph is rebuilt.");
  ASSERT_NE(beta, nullptr);
  ZPTLine* betaLine = beta->firstLine;

  ZPSelect* select = e.select();
  ASSERT_EQ(zpSelectUndoBeginMark(select, "Rebuild Text Box", 0), 0);
  ASSERT_EQ(zpSelectUndoRecordTidyParas(select, core), 0);
  ZPRect area = zpVisualGetBBox(&beta->group.header);
  ZPGatherRun run;
  ASSERT_EQ(zpGalleyGatherVisuals(core, &area, &run), 0) << dvkErrorGetMessage();
  ZPVisual* made = nullptr;
  int32_t count = 0;
  ASSERT_EQ(dvkPageRebuildRun(e.page, &run, &made, &count), 0) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(count, 1);
  auto* rebuilt = reinterpret_cast<ZPTextGalley*>(made);
  EXPECT_NE(rebuilt, beta);
  EXPECT_EQ(boxText(rebuilt), "Beta paragraph is rebuilt.");
  // The other boxes are the same records with the same lines; the old one is off the page.
  const std::vector<ZPTextGalley*> now = liveBoxes(core);
  ASSERT_EQ(now.size(), 3u);
  for (ZPTextGalley* g : boxes)
    if (g != beta) {
      EXPECT_NE(std::find(now.begin(), now.end(), g), now.end()) << boxText(g);
    }
  EXPECT_TRUE(beta->removed);
  std::vector<ZPVisual*> expected = before;
  for (ZPVisual*& v : expected)
    if (v == &beta->group.header) v = made;
  EXPECT_EQ(topLevel(core), expected);
  // Preparing the page for editing again (the next click) keeps the lines the rebuild made.
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(topLevel(core), expected);

  // One step gives back the very visuals and boxes the page had.
  ZPUndoInfo* info = zpSelectUndo(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_EQ(topLevel(core), before);
  EXPECT_FALSE(beta->removed);
  EXPECT_EQ(beta->firstLine, betaLine);
  EXPECT_EQ(boxText(beta), "Beta paragraph is rebuilt.");
  std::vector<ZPTextGalley*> back = liveBoxes(core);
  std::sort(back.begin(), back.end());
  std::vector<ZPTextGalley*> had = boxes;
  std::sort(had.begin(), had.end());
  EXPECT_EQ(back, had);
}

// An edit after the rebuild makes the next preparation build the page's lines again, which forgets
// the records of its lines: the rebuild's step goes with them as a whole, so its undo can no
// longer bring the old box back beside the new one.
TEST(ZpGatherRebuild, LinesBuiltAgainAfterAnEditForgetTheWholeStep) {
  EditDoc e(kParagraphs);
  ASSERT_NE(e.page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  ZPPage* core = e.core();
  int32_t visible = 0;
  const int32_t codes = zpPageCountText(core, &visible);
  ZPTextGalley* beta = boxReading(core, "Beta paragraph is rebuilt.");
  ASSERT_NE(beta, nullptr);
  ZPSelect* select = e.select();
  ASSERT_EQ(zpSelectUndoBeginMark(select, "Rebuild Text Box", 0), 0);
  ZPRect area = zpVisualGetBBox(&beta->group.header);
  ZPGatherRun run;
  ASSERT_EQ(zpGalleyGatherVisuals(core, &area, &run), 0) << dvkErrorGetMessage();
  ASSERT_EQ(dvkPageRebuildRun(e.page, &run, nullptr, nullptr), 0) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  zpPageSetEdited(core);
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  if (ZPUndoInfo* info = zpSelectUndo(select)) zpUndoInfoFree(info);
  int32_t visibleNow = 0;
  EXPECT_EQ(zpPageCountText(core, &visibleNow), codes);
  EXPECT_EQ(visibleNow, visible);
  std::vector<std::string> texts;
  for (ZPTextGalley* g : liveBoxes(core)) texts.push_back(boxText(g));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Beta paragraph is rebuilt."), 1);
}

TEST(ZpGatherRebuild, SelectedCharactersBecomeABoxOfTheirOwnAndUndoPutsThemBack) {
  EditDoc e(kParagraphs);
  ASSERT_NE(e.page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  ZPPage* core = e.core();
  const std::vector<ZPVisual*> before = topLevel(core);
  ZPTextGalley* beta = boxReading(core, "Beta paragraph is rebuilt.");
  ASSERT_NE(beta, nullptr);
  std::vector<ZPRect> places;
  for (int32_t i = 0; i < beta->firstLine->count; i++) places.push_back(zpVisualGetBBox(beta->firstLine->chars[i]));
  ZPTLSelect* word = zpTLSelectRange(beta->firstLine, 5, beta->firstLine, 13);  // "paragraph"
  ASSERT_NE(word, nullptr);

  ZPSelect* select = e.select();
  ASSERT_EQ(zpSelectUndoBeginMark(select, "Rebuild Text Box", 0), 0);
  ASSERT_EQ(zpTLSaveChainSnapShotsForced(beta->firstLine), 0);
  ZPGatherRun run;
  ASSERT_EQ(zpTLSelectGatherVisuals(word, &run), 0) << dvkErrorGetMessage();
  free(word);
  EXPECT_EQ(run.count, 9);
  ZPVisual* made = nullptr;
  ASSERT_EQ(dvkPageRebuildRun(e.page, &run, &made, nullptr), 0) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(boxText(reinterpret_cast<ZPTextGalley*>(made)), "paragraph");
  // The box keeps the rest where it stood: the blanks on either side of the word stay.
  EXPECT_EQ(boxText(beta), "Beta  is rebuilt.");
  EXPECT_EQ(liveBoxes(core).size(), 4u);

  ZPUndoInfo* info = zpSelectUndo(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_EQ(boxText(beta), "Beta paragraph is rebuilt.");
  EXPECT_EQ(topLevel(core), before);
  EXPECT_EQ(liveBoxes(core).size(), 3u);
  // Every character is back where the page drew it.
  ASSERT_EQ(size_t(beta->firstLine->count), places.size());
  for (int32_t i = 0; i < beta->firstLine->count; i++) {
    const ZPRect now = zpVisualGetBBox(beta->firstLine->chars[i]);
    EXPECT_NEAR(now.left, places[size_t(i)].left, 0.01) << i;
    EXPECT_NEAR(now.bottom, places[size_t(i)].bottom, 0.01) << i;
  }
}

}  // namespace
