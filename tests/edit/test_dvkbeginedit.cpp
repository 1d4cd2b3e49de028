// Beginning an edit: the build's own decisions (which pieces are joined with a blank marker, what
// counts as clip text, the last character of a paragraph) and what a build leaves on the page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zpprivdict.h"
#include "edit/dvkbeginedit.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"
#include "edit/zpcharedit_type.h"
#include "text/zpdoclayout.h"

namespace {

std::unique_ptr<DVKLine> lineOf(const std::u16string& text) {
  auto line = std::make_unique<DVKLine>();
  for (size_t i = 0; i < text.size() && i + 1 < DVK_LINE_TEXT_UNITS; i++) line->text[i] = text[i];
  line->charCount = static_cast<int32_t>(text.size());
  return line;
}

// A one-page file whose page draws content with Helvetica as /F1.
std::string onePage(const std::string& content) {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// A two-page file, each page drawing its content with Helvetica as /F1.
std::string twoPages(const std::string& first, const std::string& second) {
  auto stream = [](const std::string& c) {
    return "<< /Length " + std::to_string(c.size()) + " >>\nstream\n" + c + "\nendstream";
  };
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> ";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
                  page + "/Contents 4 0 R >>",
                  stream(first),
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  page + "/Contents 7 0 R >>",
                  stream(second)});
}

struct PdfBytes {
  std::string bytes;
};

// An editor document over that file.
struct EditDoc {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = nullptr;
  DVKPage* page = nullptr;
  DVKPage* second = nullptr;
  explicit EditDoc(const std::string& content) : EditDoc(PdfBytes{onePage(content)}) {}
  explicit EditDoc(const PdfBytes& bytes) {
    std::string pdf = dir.file("in.pdf");
    writeFile(pdf, bytes.bytes);
    doc = dvkDocOpen(runway, pdf.c_str(), 0);
    if (doc) page = dvkDocGetPage(doc, 0);
    if (doc && dvkDocGetPageCount(doc) > 1) second = dvkDocGetPage(doc, 1);
  }
  ~EditDoc() {
    if (second) dvkPageFree(second);
    if (page) dvkPageFree(page);
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
};

}  // namespace

TEST(DvkBeginEditPieces, BlankMarkerOnlyWhereTheWordsWouldRunTogether) {
  struct Case {
    ichar last;
    int leader;
    int blank;
  } cases[] = {
      {u'd', 0, 1},     // a letter: the next piece's first word would join it
      {u'.', 0, 1},
      {u'-', 0, 0},     // hyphen: the word goes on in the next piece
      {0xAD, 0, 0},     // soft hyphen
      {u' ', 0, 0},
      {0xE001, 0, 0},   // already apart
      {u'd', 1, 0},     // a leader run follows
  };
  for (const Case& c : cases)
    EXPECT_EQ(dvkParaPiecesNeedBlank(c.last, c.leader), c.blank) << "last " << int(c.last) << " leader " << c.leader;
}

TEST(DvkBeginEditPieces, LastCharacterIsTheLastLinesLastTextUnit) {
  auto first = lineOf(u"word\uE000");
  auto last = lineOf(u"ends-\uE000\uE000");
  first->next = last.get();
  EXPECT_EQ(dvkParaGetLastChar(first.get()), u'-');  // the analysis's word separators are not text
  auto empty = lineOf(u"");
  EXPECT_EQ(dvkParaGetLastChar(empty.get()), 0);
  EXPECT_EQ(dvkParaGetLastChar(nullptr), 0);
}

TEST(DvkBeginEditClipText, AbsentRecordsCountAsClipText) {
  EXPECT_EQ(dvkGalleyIsClipText(nullptr), 1);
  EXPECT_EQ(dvkParaIsClipText(nullptr), 1);
  EXPECT_EQ(dvkLineIsClipText(nullptr), 1);
}

TEST(DvkBeginEditClipText, OnlyTextDrawnAsClipPathIsClipText) {
  // One block of words used only as a clip path (render mode 7), one block drawn.
  EditDoc e("q BT /F1 12 Tf 7 Tr 72 700 Td (Clipping words only here) Tj ET 0 0 1 rg 72 690 200 30 re f Q\n"
            "BT /F1 12 Tf 72 500 Td (Ordinary words drawn in black) Tj 0 -14 Td (and a second line of them) Tj ET");
  ASSERT_NE(e.page, nullptr);
  ASSERT_EQ(dvkPageAnalyse(e.page), 0) << dvkErrorGetMessage();
  int32_t n = 0;
  DVKGalley** galleys = dvkPageGetGalleys(e.page, 0, &n);
  ASSERT_GT(n, 0);
  int clip = 0, drawn = 0;
  for (int32_t i = 0; i < n; i++) (dvkGalleyIsClipText(galleys[i]) ? clip : drawn)++;
  free(galleys);
  EXPECT_GE(drawn, 1);
  EXPECT_GE(clip, 1);
}

TEST(DvkBeginEdit, NullPageDoesNothing) {
  int32_t boxes = 5;
  EXPECT_EQ(dvkPageBeginEdit(nullptr, &boxes), 0);
  EXPECT_EQ(boxes, 0);
}

TEST(DvkBeginEdit, PageWithoutTextGetsNoLinesAndStaysUntouched) {
  EditDoc e("0 0 1 rg 72 72 200 100 re f");
  ASSERT_NE(e.page, nullptr);
  int32_t boxes = -1;
  ASSERT_EQ(dvkPageBeginEdit(e.page, &boxes), 0) << dvkErrorGetMessage();
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(zpPageGetEditCount(e.page->corePage), 0u);
  EXPECT_EQ(zpPageHasGalleys(e.page->corePage), 0);
}

// The build turns drop caps and space collapsing off and line splitting on for itself only: the
// document's own choice is back afterwards, whether the build made lines or found none.
TEST(DvkBeginEdit, DocumentFeaturesAreBackAsTheyWere) {
  const char* contents[] = {"0 0 1 rg 72 72 200 100 re f",
                            "BT /F1 12 Tf 72 700 Td (A first line of plain words) Tj 0 -14 Td (and a second) Tj ET"};
  for (const char* content : contents) {
    EditDoc e(content);
    ASSERT_NE(e.page, nullptr);
    const uint32_t mine = (DVK_FEATURE_DROP_CAPS | DVK_FEATURE_COLLAPSE_SPACES) & ~DVK_FEATURE_SPLIT_LINES;
    dvkDocSetFeatures(e.doc, mine, 0x5);
    ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
    uint32_t features = 0, xfeatures = 0;
    dvkDocGetFeatures(e.doc, &features, &xfeatures);
    EXPECT_EQ(features, mine) << content;
    EXPECT_EQ(xfeatures, 0x5u) << content;
  }
}

TEST(DvkBeginEdit, UntouchedTextPageGetsGalleysAndKeepsEditCountZero) {
  EditDoc e("BT /F1 12 Tf 72 700 Td (A first line of plain words) Tj 0 -14 Td (and a second line below it) Tj ET");
  ASSERT_NE(e.page, nullptr);
  int32_t boxes = 0;
  ASSERT_EQ(dvkPageBeginEdit(e.page, &boxes), 0) << dvkErrorGetMessage();
  EXPECT_GE(boxes, 1);
  EXPECT_NE(zpPageHasGalleys(e.page->corePage), 0);
  EXPECT_EQ(zpPageGetEditCount(e.page->corePage), 0u);
  // Nothing changed since: a second begin-edit keeps the lines it built.
  ZPTextGalley* before = zpPageGetGalleyList(e.page->corePage);
  ASSERT_NE(before, nullptr);
  ZPTLine* firstLine = before->firstLine;
  ASSERT_EQ(dvkPageBeginEdit(e.page, &boxes), 0);
  EXPECT_EQ(zpPageGetGalleyList(e.page->corePage), before);
  // A rebuild would reuse the galley but give it new lines (and drop the old ones).
  EXPECT_EQ(zpPageGetGalleyList(e.page->corePage)->firstLine, firstLine);
  EXPECT_EQ(zpPageGetEditCount(e.page->corePage), 0u);
}

// A box of one line has that line fitted to it (state 1, laid out alone) unless the engine keeps
// initial fits off; the first line of a box of more lines stays 0, or typing into it would stretch
// it across the box. The paragraph styles the build makes for text without marked content are not
// counted as new ones.
TEST(DvkBeginEdit, ALoneLineFitsUnlessTheSettingSaysNo) {
  struct Case {
    const char* content;
    uint8_t noInitialFit;
    int32_t state;
  } cases[] = {
      {"BT /F1 12 Tf 72 700 Td (A first line of plain words) Tj ET", 0, 1},
      {"BT /F1 12 Tf 72 700 Td (A first line of plain words) Tj ET", 1, 0},
      {"BT /F1 12 Tf 72 700 Td (A first line of plain words) Tj 0 -14 Td (and a second line below it) Tj ET", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.content) + " no initial fit " + std::to_string(c.noInitialFit));
    EditDoc e(c.content);
    ASSERT_NE(e.page, nullptr);
    const uint8_t was = zpSetNoInitialFit(c.noInitialFit);
    ZPDoc* core = dvkDocGetZPDoc(e.doc);
    zpDocText(core)->newParaStyles = 1;
    ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
    zpSetNoInitialFit(was);
    ZPTextGalley* g = zpPageGetGalleyList(e.page->corePage);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->firstLine, nullptr);
    ASSERT_EQ(g->nextGalley, nullptr);
    EXPECT_EQ(g->firstLine->fitState, c.state);
    EXPECT_EQ(zpDocText(core)->newParaStyles, 0);
  }
}

// The rebuild of a changed page gives its galley new lines; the old ones give back their character
// buffers (LeakSanitizer finds them otherwise: lines of the first begin-edit made by
// zpTLCreateFromVisuals).
TEST(DvkBeginEdit, ChangedPageIsBuiltAgainAndGivesBackItsOldLines) {
  EditDoc e("BT /F1 12 Tf 72 700 Td (A first line of plain words) Tj 0 -14 Td (and a second line below it) Tj ET");
  ASSERT_NE(e.page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  ZPTextGalley* before = zpPageGetGalleyList(e.page->corePage);
  ASSERT_NE(before, nullptr);
  ZPTLine* firstLine = before->firstLine;
  zpPageSetEdited(e.page->corePage);  // a change that did not go through the lines
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  ZPTextGalley* after = zpPageGetGalleyList(e.page->corePage);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->nextGalley, nullptr);  // built again, not built twice
  EXPECT_NE(after->firstLine, firstLine);
  // The old line record stays in the page's pool; its buffer went back.
  EXPECT_EQ(firstLine->charBuf, nullptr);
  EXPECT_EQ(firstLine->count, 0);
}

// Lines stand where the page drew them: none is left marked for reflow (the spacing detected
// between paragraphs marks them while the page is opened), so the first edit moves only its own.
TEST(DvkBeginEdit, OpenedParagraphsAreNotLeftMarkedForReflow) {
  EditDoc e("BT /F1 12 Tf 72 700 Td (A first paragraph of plain words) Tj 0 -14 Td (that runs on a second line) Tj "
            "0 -30 Td (A second paragraph after a gap) Tj 0 -14 Td (with a line of its own too) Tj ET");
  ASSERT_NE(e.page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  int lines = 0;
  for (ZPTextGalley* g = zpPageGetGalleyList(e.page->corePage); g; g = g->nextGalley)
    for (ZPTLine* l = g->firstLine; l && l->galley == g; l = l->next, lines++) EXPECT_EQ(l->needsReflow, 0);
  EXPECT_GE(lines, 4);
}

TEST(DvkBeginEdit, AllClipTextPageGetsNoLines) {
  EditDoc e("q BT /F1 12 Tf 7 Tr 72 700 Td (Clipping words only here) Tj ET 0 0 1 rg 72 690 200 30 re f Q");
  ASSERT_NE(e.page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageGetGalleyList(e.page->corePage), nullptr);
}

namespace {

// The user cancels once the build reports its boxes (the analysis before it asks too).
struct CancelAtBoxes {
  int cancel = 0;
  int boxMessages = 0;
};
void noteBoxMessage(void* user, int, const char* text) {
  auto* state = static_cast<CancelAtBoxes*>(user);
  if (std::string(text).rfind("Building text box", 0) == 0) state->cancel = ++state->boxMessages;
}
int cancelAtBoxes(void* user) { return static_cast<CancelAtBoxes*>(user)->cancel; }

// Twelve blocks of words far apart: more boxes than the build reports progress for.
std::string twelveBlocks() {
  std::string content;
  for (int i = 0; i < 12; i++) {
    const int x = 40 + (i % 3) * 190, y = 740 - (i / 3) * 180;
    content += "BT /F1 " + std::to_string(9 + i) + " Tf " + std::to_string(x) + " " + std::to_string(y) +
               " Td (Block " + std::to_string(i) + " words) Tj ET\n";
  }
  return content;
}

}  // namespace

// A cancelled build says so; it leaves the page untouched and the next begin-edit builds it whole.
TEST(DvkBeginEdit, CancelledBuildGivesBackItsCodeAndBuildsAgainNextTime) {
  EditDoc e(twelveBlocks());
  ASSERT_NE(e.page, nullptr);
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  CancelAtBoxes user;
  dvkProgressSetCallbacks(progress, noteBoxMessage, nullptr, cancelAtBoxes, nullptr, &user);
  runwaySetProgress(e.runway, progress);
  int32_t boxes = 0;
  EXPECT_EQ(dvkPageBeginEdit(e.page, &boxes), DVK_ERR_CANCEL);
  EXPECT_GT(boxes, 10);
  EXPECT_EQ(user.boxMessages, 1);
  EXPECT_EQ(zpPageGetEditCount(e.page->corePage), 0u);
  uint32_t features = 0, xfeatures = 0;
  dvkDocGetFeatures(e.doc, &features, &xfeatures);
  EXPECT_EQ(features, dvkDocDefaultFeatures());

  runwaySetProgress(e.runway, nullptr);
  dvkProgressFree(progress);
  ASSERT_EQ(dvkPageBeginEdit(e.page, &boxes), 0) << dvkErrorGetMessage();
  int galleys = 0;
  for (ZPTextGalley* g = zpPageGetGalleyList(e.page->corePage); g; g = g->nextGalley) galleys++;
  EXPECT_EQ(galleys, boxes);
}

namespace {

// Once the build reports its boxes, the words of the boxes it has not built yet name a font the
// document has not got and keep none of their own: the paragraph font of such a box is not found.
struct LoseFontsAtBoxes {
  DVKPage* page = nullptr;
  int boxMessages = 0;
};
void loseFontsAtBoxMessage(void* user, int, const char* text) {
  auto* state = static_cast<LoseFontsAtBoxes*>(user);
  if (std::string(text).rfind("Building text box", 0) != 0 || state->boxMessages++ > 0) return;
  GalleyInfo* info = state->page->galleyInfo;
  for (int32_t i = 10; info && i < info->count; i++)
    for (int32_t p = 0; p < info->galleys[i]->paraCount; p++)
      for (DVKLine* l = info->galleys[i]->paras[p]; l; l = l->next)
        for (int32_t w = 0; w < l->wordCount; w++)
          if (DVKWord* word = l->words[w]) {
            word->font = nullptr;
            word->fontKey = "NoSuchFontAnywhere";
          }
}

}  // namespace

// A page whose paragraph font cannot be found is not opened for editing: the build says why and
// gives back the text lines it had made for the box (LeakSanitizer finds them otherwise: lines
// made by zpTLCreateFromVisuals).
TEST(DvkBeginEdit, ParagraphFontNotFoundFailsTheBuildAndGivesBackItsLines) {
  EditDoc e(twelveBlocks());
  ASSERT_NE(e.page, nullptr);
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  LoseFontsAtBoxes user;
  user.page = e.page;
  dvkProgressSetCallbacks(progress, loseFontsAtBoxMessage, nullptr, nullptr, nullptr, &user);
  runwaySetProgress(e.runway, progress);
  int32_t boxes = 0;
  EXPECT_EQ(dvkPageBeginEdit(e.page, &boxes), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Paragraph font NoSuchFontAnywhere not found"), std::string::npos)
      << dvkErrorGetMessage();
  EXPECT_EQ(user.boxMessages, 1);
  EXPECT_GT(boxes, 10);
  runwaySetProgress(e.runway, nullptr);
  dvkProgressFree(progress);
  dvkErrorClear();
}

// Boxes linked across pages build the pages they name, and a ring of links (each page naming the
// other) ends: every page is built once.
TEST(DvkBeginEdit, LinkedPagesAreBuiltOnceEvenInARing) {
  const std::string text = "BT /F1 12 Tf 72 700 Td (A first line of plain words) Tj 0 -14 Td (and a second line) Tj ET";
  EditDoc e(PdfBytes{twoPages(text, text)});
  ASSERT_NE(e.page, nullptr);
  ASSERT_NE(e.second, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_EQ(dvkPageBeginEdit(e.second, nullptr), 0) << dvkErrorGetMessage();
  ZPTextGalley* first = zpPageGetGalleyList(e.page->corePage);
  ZPTextGalley* second = zpPageGetGalleyList(e.second->corePage);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(zpDictPutInt(zpGalleyGetAttribs(&first->group.header), "NextPg", 1), 0);
  ASSERT_EQ(zpDictPutInt(zpGalleyGetAttribs(&second->group.header), "NextPg", 0), 0);
  zpPageSetEdited(e.page->corePage);
  zpPageSetEdited(e.second->corePage);
  ZPTLine* secondLines = second->firstLine;
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  // The linked page was built again through the link; neither page holds a box twice.
  ASSERT_NE(zpPageGetGalleyList(e.second->corePage), nullptr);
  EXPECT_NE(zpPageGetGalleyList(e.second->corePage)->firstLine, secondLines);
  EXPECT_EQ(zpPageGetGalleyList(e.page->corePage)->nextGalley, nullptr);
  EXPECT_EQ(zpPageGetGalleyList(e.second->corePage)->nextGalley, nullptr);
}

// A box found again for a new chain (the page built again) gives back the buffers of the lines it
// had and of its spare lines, and keeps the characters the new chain holds in place.
TEST(DvkBeginEditRebuild, AFoundBoxGivesBackItsOldAndSpareLines) {
  EditDoc e("BT /F1 12 Tf 72 700 Td (A first line of plain words) Tj 0 -14 Td (and a second line below it) Tj ET");
  ASSERT_NE(e.page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  ZPPage* core = e.page->corePage;
  ZPTextGalley* box = zpPageGetGalleyList(core);
  ASSERT_NE(box, nullptr);
  std::vector<ZPTLine*> old;
  for (ZPTLine* l = box->firstLine; l && l->galley == box && old.size() < 100; l = l->next) old.push_back(l);
  ASSERT_GE(old.size(), 2u);
  ASSERT_GE(old[0]->count, 2);
  ZPVisual* kept = old[0]->chars[0];
  ZPTLine* spare = zpTLCreate(core);
  ASSERT_NE(spare, nullptr);
  ASSERT_EQ(zpTLPutCharPtr(spare, 0, old[0]->chars[1]), 0);
  box->spareLines = spare;
  box->spareCount = 1;

  ZPTLine* chain = zpTLCreate(core);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(zpTLPutCharPtr(chain, 0, kept), 0);
  const ZPRect rect = box->group.header.bbox;
  ASSERT_EQ(zpTLMakeGalley(chain, &rect, box->galleyId), box) << "the box holding the first character is found";
  EXPECT_EQ(box->firstLine, chain);
  for (size_t i = 0; i < old.size(); i++) {
    EXPECT_EQ(old[i]->charBuf, nullptr) << "old line " << i;
    EXPECT_EQ(old[i]->count, 0) << "old line " << i;
  }
  EXPECT_EQ(spare->charBuf, nullptr);
  EXPECT_EQ(box->spareLines, nullptr);
  EXPECT_EQ(box->spareCount, 0);
  ASSERT_EQ(chain->count, 1);
  EXPECT_EQ(chain->chars[0], kept);
  EXPECT_NE(chain->charBuf, nullptr);
}

namespace {

int galleyCount(ZPPage* core) {
  int n = 0;
  for (ZPTextGalley* g = zpPageGetGalleyList(core); g && n < 100; g = g->nextGalley) n++;
  return n;
}

}  // namespace

// In Text Plus mode only the boxes whose stored galley is a Text Plus one get text lines: each box
// is judged by the galley its text was written in.
TEST(DvkBeginEditTextPlus, OnlyTextPlusGalleysAreBuilt) {
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (A first box of plain words) Tj 0 -14 Td (with a second line below it) Tj ET\n"
      "BT /F1 12 Tf 72 300 Td (Another box far below the first) Tj 0 -14 Td (and its own second line) Tj ET";
  std::string saved;
  {
    EditDoc e(content);
    ASSERT_NE(e.page, nullptr);
    ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
    ZPPage* core = e.page->corePage;
    ASSERT_EQ(galleyCount(core), 2);
    ZPTextGalley* marked = zpPageGetGalleyList(core);
    ASSERT_EQ(zpGalleySetAttrStamp(marked, "TextPlus", 1), 0) << dvkErrorGetMessage();
    // Saved with the layout data that makes the stored galleys trusted when it is opened again.
    const int32_t pallex = zpSetAddPallexInfo(1);
    zpPageSetEdited(core);
    ASSERT_EQ(zpSerialiseRewritePage(core, 0), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpDocAddChangeInfo(e.doc->doc), 0) << dvkErrorGetMessage();
    const std::string path = e.dir.file("saved.pdf");
    ASSERT_EQ(zpSerialise(path.c_str(), e.doc->doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    zpSetAddPallexInfo(pallex);
    saved = readFile(path);
  }
  for (int textPlus : {0, 1}) {
    EditDoc e(PdfBytes{saved});
    ASSERT_NE(e.page, nullptr);
    e.runway->textPlusOnly = static_cast<uint8_t>(textPlus);
    ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
    EXPECT_EQ(galleyCount(e.page->corePage), textPlus ? 1 : 2) << "Text Plus mode " << textPlus;
  }
}

// Each edit of a page's text lines is an undo step that still works after the page is opened for
// editing again (as the text tool does at every click): a line break typed and undone, then a
// letter typed, undoes back to the page's own text, in the lines and in the saved file.
TEST(DvkBeginEditUndo, StepsUndoneBetweenOpeningsGiveThePageItsText) {
  EditDoc e("BT /F1 12 Tf 72 700 Td (Harbour lights and the wall) Tj ET");
  ASSERT_NE(e.page, nullptr);
  ZPDoc* doc = dvkDocGetZPDoc(e.doc);
  ZPSelect* select = zpDocGetSelect(doc);
  auto story = [&] {
    std::u16string out;
    for (ZPTextGalley* g = zpPageGetGalleyList(e.page->corePage); g; g = g->nextGalley)
      for (ZPTLine* l = g->firstLine; l && l->galley == g; l = l->next) {
        ichar* t = zpTLGetText(l);
        if (t) out += reinterpret_cast<const char16_t*>(t);
        free(t);
      }
    return out;
  };
  // Opens the page for editing and types at the offset into its first box, as one undo group.
  auto type = [&](int32_t offset, const char16_t* text) {
    ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
    ZPTextGalley* g = zpPageGetGalleyList(e.page->corePage);
    ASSERT_NE(g, nullptr);
    ZPTLine* l = g->firstLine;
    ASSERT_EQ(zpSelectUndoBeginMarkIChar(select, u"edit", 0), 0);
    ASSERT_GT(zpTLInsertString(l, offset, text, nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpTLReflow(l, 0, nullptr), 0) << dvkErrorGetMessage();
    zpSelectUndoEndMark(select);
  };
  auto undo = [&] {
    ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
    ZPUndoInfo* info = zpSelectUndoForView(select);
    ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
    zpUndoInfoFree(info);
  };
  ASSERT_EQ(dvkPageBeginEdit(e.page, nullptr), 0) << dvkErrorGetMessage();
  const std::u16string before = story();
  ASSERT_NE(before.find(u"Harbour lights"), std::u16string::npos);
  ASSERT_NO_FATAL_FAILURE(type(0, u"A"));
  const std::u16string typed = story();
  ASSERT_NE(typed.find(u"AHarbour lights"), std::u16string::npos);
  ASSERT_NO_FATAL_FAILURE(type(9, u"\r"));
  ASSERT_NO_FATAL_FAILURE(undo());
  EXPECT_EQ(story(), typed);
  ASSERT_NO_FATAL_FAILURE(type(9, u"x"));
  EXPECT_NE(story().find(u"AHarbour xlights"), std::u16string::npos);
  ASSERT_NO_FATAL_FAILURE(undo());
  EXPECT_EQ(story(), typed);
  ASSERT_NO_FATAL_FAILURE(undo());
  EXPECT_EQ(story(), before);
  std::string out = e.dir.file("undone.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(pdfPageTexts(out).at(0), "Harbour lights and the wall");
}
