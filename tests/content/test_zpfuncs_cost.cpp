// Interpreting hostile pages has a bounded cost: forms nested past the depth limit that each draw the
// next one several times, and a page whose content decompresses to 1 GiB. Both files are made here.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

const char* kImage =
    "<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Length 1 >>\n"
    "stream\nA\nendstream";

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// head, then unit repeated until total bytes, deflated as one zlib stream.
std::string deflateRepeated(const std::string& head, const std::string& unit, int64_t total) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  std::string block = head;
  while (block.size() < (1u << 20)) block += unit;
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  auto pump = [&](const std::string& in, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  pump(block, Z_NO_FLUSH);
  std::string body;
  while (body.size() < (1u << 20)) body += unit;
  for (int64_t done = static_cast<int64_t>(block.size()); done < total; done += static_cast<int64_t>(body.size()))
    pump(body, Z_NO_FLUSH);
  pump("", Z_FINISH);
  deflateEnd(&z);
  return out;
}

// A page that draws an image, form 1 and the image again; form k draws the image and form k + 1
// three times, down to form `forms`, which draws only the image.
std::string nestedFormsPdf(int forms) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
      "/Resources << /XObject << /Im 5 0 R /N 6 0 R >> >> >>",
      streamObject("", "/Im Do /N Do /Im Do"),
      kImage,
  };
  for (int k = 1; k <= forms; k++) {
    std::string next = std::to_string(6 + k);
    bool last = k == forms;
    objects.push_back(streamObject("/Subtype /Form /Resources << /XObject << /Im 5 0 R" +
                                       (last ? std::string() : " /N " + next + " 0 R") + " >> >>",
                                   last ? "/Im Do" : "/Im Do /N Do /N Do /N Do"));
  }
  return makePdf(objects);
}

// A page that draws an image and then 1 GiB of line-width operators.
std::string hugeContentPdf() {
  std::string content = deflateRepeated("/Im Do\n", "0 w\n", int64_t{1} << 30);
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
      "/Resources << /XObject << /Im 5 0 R >> >> >>",
      streamObject("/Filter /FlateDecode", content),
      kImage,
  });
}

bool isForm(const ZPVisual* v) { return zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_FORM; }

int countForms(ZPVisual* first) {
  int n = 0;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) n += isForm(v) ? 1 : 0;
  return n;
}

class ContentCostTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  static TempDir* dir;

  // Each file is made once per test program, when a test first needs it (the 1 GiB one takes a
  // few seconds to deflate).
  static std::string file(const std::string& name) {
    std::string path = dir->file(name);
    if (!exists(path)) writeFile(path, name == "nested.pdf" ? nestedFormsPdf(55) : hugeContentPdf());
    return path;
  }
  static void SetUpTestSuite() { dir = new TempDir(); }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
  }
};

TempDir* ContentCostTest::dir = nullptr;

TEST_F(ContentCostTest, FormsNestedPastTheLimitAreEachRunOnce) {
  EXPECT_LT(readFile(file("nested.pdf")).size(), 12000u);
  ZPDoc* doc = zpDocOpen(file("nested.pdf").c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  // The page's Do of form 1 fails for depth and is passed over, as a failing operator is.
  EXPECT_EQ(zpPageLoadContents(page), 0) << dvkErrorGetMessage();
  ZPVisual* first = page->head->next;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type, ZPVISUAL_IMAGE);
  // One chain of 50 forms, each holding the image and the next form; the forms that failed for
  // depth were not run again, so no level holds a second form.
  int depth = 0;
  ZPVisual* v = first->next;
  for (; isForm(v); depth++) {
    ZPVisual* image = zpGroupGetFirstChild(v);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type, ZPVISUAL_IMAGE);
    if (!image->next) break;
    EXPECT_EQ(image->next->next, nullptr);
    v = image->next;
  }
  EXPECT_EQ(depth + 1, ZPF_FORM_DEPTH_MAX);
  EXPECT_EQ(countForms(first), ZPF_FORM_DEPTH_MAX);
  // The page goes on after the failed form.
  ZPVisual* last = first->next ? first->next->next : nullptr;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->type, ZPVISUAL_IMAGE);
  zpPageRelease(page);
  zpDocClose(doc);
}

TEST_F(ContentCostTest, AGibibytePageEndsAtTheContentBudgetKeepingWhatWasDrawn) {
  EXPECT_LT(readFile(file("huge.pdf")).size(), 2u << 20);  // about 1 MB on disk
  ZPDoc* doc = zpDocOpen(file("huge.pdf").c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(zpPageLoadContents(page), DVK_ERR_LIMIT_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Content work limit exceeded");
  ASSERT_NE(page->head->next, nullptr);
  EXPECT_EQ(page->head->next->type, ZPVISUAL_IMAGE);
  EXPECT_EQ(page->head->next->next, nullptr);
  EXPECT_TRUE(zpPageIsParsed(page));  // given up, not parsed again on every use
  zpPageRelease(page);
  zpDocClose(doc);
}

TEST_F(ContentCostTest, ASpentBudgetStopsTheStreamsOfAContentsArray) {
  // The first stream spends the budget; the second, which would draw, is not run.
  std::string spend;
  for (int i = 0; i < 200; i++) spend += "0 w\n";
  std::string path = dir->file("array.pdf");
  writeFile(path, makePdf({
                      "<< /Type /Catalog /Pages 2 0 R >>",
                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 5 0 R] "
                      "/Resources << /XObject << /Im 6 0 R >> >> >>",
                      streamObject("", "/Im Do\n" + spend),
                      streamObject("", "/Im Do"),
                      kImage,
                  }));
  ZPDoc* doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->parseContext, nullptr);
  page->parseContext->contentBudgetLimit = 100;
  EXPECT_EQ(zpPageLoadContents(page), DVK_ERR_LIMIT_CHECK);
  ASSERT_NE(page->head->next, nullptr);
  EXPECT_EQ(page->head->next->type, ZPVISUAL_IMAGE);
  EXPECT_EQ(page->head->next->next, nullptr);  // the second stream's image is not there
  zpPageRelease(page);
  zpDocClose(doc);
}

TEST_F(ContentCostTest, TheToolReadsAndSavesBothFiles) {
  for (const char* name : {"nested.pdf", "huge.pdf"}) {
    SCOPED_TRACE(name);
    std::string in = file(name);
    ToolRun info = tvtool("info " + q(in));
    EXPECT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("pages: 1"), std::string::npos) << info.out;
    std::string out = dir->file(std::string("saved-") + name);
    ToolRun save = tvtool("save " + q(in) + " " + q(out));
    ASSERT_EQ(save.status, 0) << save.out;
    EXPECT_EQ(qpdfPages(out), 1);
  }
  // Every page of the nested file is interpreted to its end (the failed form is passed over).
  ToolRun all = tvtool("load-all " + q(file("nested.pdf")));
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_NE(all.out.find("page failures: 0"), std::string::npos) << all.out;
}

}  // namespace
