// Character attribute blocks of saved page content: read into the text that follows them, written
// back by a save, and hostile blocks and id lists that are passed over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zptlfield.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

// A one-page file whose content is given; stamp makes its layout data current (the private dict's
// ModDate is the Info dict's), and pageExtras go into the page dict (Resources there replace the
// page's own). Object 7 is an attribute dict that names another object.
std::string file(const std::string& content, bool stamp, const std::string& pageExtras = "") {
  return makePdf(
      {"<< /Type /Catalog /Pages 2 0 R /Pallex << /ModDate (D:20260101) >> >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R ") +
           (pageExtras.find("/Resources") == std::string::npos ? "/Resources << /Font << /F1 5 0 R >> >> " : "") +
           pageExtras + " >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       std::string("<< /ModDate (") + (stamp ? "D:20260101" : "D:20250505") + ") >>",
       "<< /Type /TextAttribs /FID 3 /Link 1 0 R >>"},
      "", "1 0 R", "%PDF-1.6\n", "/Info 6 0 R");
}

// What the text of the page shows, in runs of the attributes its characters hold:
// "Ab:FID=7,SoftHyphen=1" (how the text is cut into visuals aside).
std::vector<std::string> runs(ZPPage* page) {
  std::vector<std::string> out;
  int status = 0;
  int32_t guard = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && guard++ < 1000; v = v->next) {
    if (v->type != ZPVISUAL_TEXT) {
      out.push_back(v->type == ZPVISUAL_DP ? "(DP)" : v->type == ZPVISUAL_MP ? "(MP)" : "(other)");
      continue;
    }
    ZPText* t = zpVisualAsText(v);
    std::string s;
    for (uint64_t i = 0; t->chars && i < t->chars->count; i++) s += char(t->chars->chars[i].code);
    std::string attribs;
    for (ZPDictEntry* e = t->textAttribs ? zpDictFirstEntry(t->textAttribs) : nullptr; e; e = zpDictNextEntry(e)) {
      if (!strcmp(e->key, "Type")) continue;
      attribs += (attribs.empty() ? ":" : ",") + std::string(e->key) + "=" +
                 (e->value.kind == ZPOBJ_INT ? std::to_string(e->value.payload.i) : "?");
    }
    const size_t colon = out.empty() ? std::string::npos : out.back().find(':');
    const std::string before = out.empty() ? "(none)" : colon == std::string::npos ? "" : out.back().substr(colon);
    if (!out.empty() && out.back()[0] != '(' && before == attribs)
      out.back().insert(colon == std::string::npos ? out.back().size() : colon, s);
    else
      out.push_back(s + attribs);
  }
  return out;
}

class TextAttribsFile : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPPage* page = nullptr;

  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  void TearDown() override { close(); }
  void open(const std::string& bytes, const char* name = "in.pdf") {
    close();
    const std::string path = dir.file(name);
    writeFile(path, bytes);
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
  }
  void close() {
    if (page) zpPageRelease(page);
    if (doc) zpDocClose(doc);
    page = nullptr;
    doc = nullptr;
  }
};

const char kBlocks[] =
    "BT /F1 12 Tf 72 700 Td /DravikObject << /Type /TextAttribs /FID 7 /SoftHyphen 1 >> DP (Ab) Tj (cd) Tj "
    "/TextAttribsEnd MP (ef) Tj /DravikObject << /Type /TextAttribs /FID 9 >> DP (gh) Tj ET";

TEST_F(TextAttribsFile, TextTakesTheBlockBeforeItUntilItsEndAndASaveWritesItAgain) {
  ASSERT_NO_FATAL_FAILURE(open(file(kBlocks, true)));
  const std::vector<std::string> expected = {"Abcd:FID=7,SoftHyphen=1", "ef", "gh:FID=9"};
  EXPECT_EQ(runs(page), expected);

  // Written again (the program's default: with its layout data), the file reads the same.
  const int32_t pallex = zpSetAddPallexInfo(1);
  zpPageSetEdited(page);
  const std::string saved = dir.file("saved.pdf");
  ASSERT_EQ(zpSerialise(saved.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpSetAddPallexInfo(pallex);
  EXPECT_EQ(runStdout("qpdf --check " + q(saved) + " >/dev/null 2>&1").status, 0);
  ASSERT_NO_FATAL_FAILURE(open(readFile(saved), "again.pdf"));
  EXPECT_EQ(runs(page), expected);
  // The writer listed the fields of the page's text.
  std::vector<int64_t> ids;
  for (int32_t i = 0; i < zpArrayGetCount(page->fidArray); i++) ids.push_back(zpArrayGet(page->fidArray, i)->payload.i);
  EXPECT_EQ(ids, (std::vector<int64_t>{7, 9}));
}

TEST_F(TextAttribsFile, StaleOrHostileBlocksArePassedOver) {
  // Layout data that another program saved since is not trusted: no text takes the blocks, and
  // neither they nor the end marks stay as marks to be written back.
  ASSERT_NO_FATAL_FAILURE(open(file(kBlocks, false)));
  EXPECT_EQ(runs(page), std::vector<std::string>{"Abcdefgh"});

  // Entries of the wrong kind, an end without a block, a block without a Type (it stays a mark), a
  // block named by a resource the page lacks (that operator's error only): read as they are, and
  // never a field.
  ASSERT_NO_FATAL_FAILURE(open(file("BT /F1 12 Tf /TextAttribsEnd MP /DravikObject << /Type /TextAttribs /FID (x) "
                                    "/Parent 5 >> DP (Ab) Tj /DravikObject << /FID 3 >> DP (cd) Tj "
                                    "/DravikObject /NoSuchResource DP (ef) Tj ET",
                                    true)));
  EXPECT_EQ(runs(page), (std::vector<std::string>{"Ab:FID=?,Parent=5", "(DP)", "cdef:FID=?,Parent=5"}));
  EXPECT_EQ(zpTextGetFID(zpPageGetFirstVisual(page)), -1);

  // A block too large for every text object to copy, or one that names other objects, ends the
  // attributes of the text after it.
  std::string large = "/DravikObject << /Type /TextAttribs /A [";
  for (int i = 0; i < 300; i++) large += "1 ";
  large += "] >> DP";
  ASSERT_NO_FATAL_FAILURE(open(file("BT /F1 12 Tf /DravikObject << /Type /TextAttribs /FID 1 >> DP (Ab) Tj " + large +
                                    " (cd) Tj /DravikObject << /Type /TextAttribs /FID 2 >> DP (ef) Tj "
                                    "/DravikObject /Named DP (gh) Tj ET",
                                    true, "/Resources << /Font << /F1 5 0 R >> /Properties << /Named 7 0 R >> >>")));
  EXPECT_EQ(runs(page), (std::vector<std::string>{"Ab:FID=1", "cd", "ef:FID=2", "gh"}));
}

TEST_F(TextAttribsFile, AHugeFieldListIsLookedAtOnlyToItsBound) {
  std::string ids;
  for (int i = 0; i < 100000; i++) ids += std::to_string(i + 100) + " ";
  ASSERT_NO_FATAL_FAILURE(open(file(kBlocks, true, "/FIDArray [" + ids + "]")));
  ASSERT_EQ(zpArrayGetCount(page->fidArray), 100000);
  // An id past the bound is not found through the list, and the list takes no more.
  EXPECT_EQ(zpDocFindFieldPage(page, 100000 + 99), nullptr);
  EXPECT_EQ(zpPageAddFID(page, 7), DVK_ERR_LIMIT_CHECK);
  // The page is written all the same, its blocks with it.
  const int32_t pallex = zpSetAddPallexInfo(1);
  zpPageSetEdited(page);
  const std::string saved = dir.file("saved.pdf");
  EXPECT_EQ(zpSerialise(saved.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpSetAddPallexInfo(pallex);
  EXPECT_NE(runStdout("qpdf --qdf --object-streams=disable " + q(saved) + " - | grep -ac '/FID 7'").out, "0\n");
}

}  // namespace
