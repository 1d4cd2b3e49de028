// Hiding the text of a document: pages saved afterwards show none of their text (also inside forms)
// while readers still find it, text that clips keeps its clip, the rest of the page stays, and a
// cancel or a page that cannot be read stops the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zphidetext.h"
#include "pdf/zpd.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// The length counts only the bytes of data, not the line break before endstream: "BT ET" gives
// /Length 5. An empty dict is allowed and just leaves an extra blank in the dictionary.
std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// Pages of 100 x 100 points, one per content; their resources hold font F1 (object 3) and form X1
// (object 4), whose text is "Inside".
std::string pagesPdf(const std::vector<std::string>& contents) {
  // Objects 1 to 4 are the catalog, page tree, font and form. Page i then takes object 5 + 2i and
  // its content the next one, so the second page is object 7 and its stream object 8.
  const int first = 5;
  std::string kids;
  for (size_t i = 0; i < contents.size(); i++) kids += std::to_string(first + 2 * i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>", kFont,
      streamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F1 3 0 R >> >>",
                   "BT /F1 20 Tf 5 60 Td (Inside) Tj ET")};
  // Each round adds the page first and its stream second. The references are computed from that
  // order, so adding an object in between or ahead of the loop means changing first or the step of
  // 2.
  for (size_t i = 0; i < contents.size(); i++) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F1 3 0 R >> "
                      "/XObject << /X1 4 0 R >> >> /Contents " +
                      std::to_string(first + 2 * i + 1) + " 0 R >>");
    objects.push_back(streamObject("", contents[i]));
  }
  return makePdf(objects);
}

// Pixels of page n (1-based) of a 72 dpi rendering by pdftoppm: how many are dark, blue and red.
struct Ink {
  // Pixels of other colours, such as white paper or the grey edges of smoothed glyphs, count only
  // in total. At 72 dpi a page of 100 x 100 points has about 10000 pixels.
  int dark = 0, blue = 0, red = 0, total = 0;
};
// A picture that can't be read yields all zeros, which would satisfy a check for no dark pixels.
// The failure added on that path is what keeps such a test from passing.
Ink inkOf(const TempDir& dir, const std::string& pdf, int n) {
  Ink ink;
  std::string out = dir.file("page" + std::to_string(n));
  ToolRun r = run("pdftoppm -r 72 -f " + std::to_string(n) + " -l " + std::to_string(n) + " -singlefile " + q(pdf) +
                  " " + q(out));
  EXPECT_EQ(r.status, 0) << r.out;
  std::string bytes = readFile(out + ".ppm");
  int width = 0, height = 0, maxValue = 0, consumed = 0;
  // The %n is not part of the count sscanf returns, so 3 means the whole header was read, and
  // consumed is then the offset just behind maxValue.
  if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &consumed) != 3) {
    ADD_FAILURE() << "no picture of page " << n;
    return ink;
  }
  // One whitespace byte separates the header from the pixels, hence the + 1. Without it each
  // colour would be read one byte out of place.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + consumed + 1;
  ink.total = width * height;
  for (int i = 0; i < ink.total; i++, p += 3) {
    if (p[0] < 100 && p[1] < 100 && p[2] < 100) ink.dark++;
    if (p[0] < 100 && p[1] < 100 && p[2] > 200) ink.blue++;
    if (p[0] > 200 && p[1] < 100 && p[2] < 100) ink.red++;
  }
  return ink;
}

// The document is closed in TearDown, which runs before the members are destroyed, so the library
// set up by global and zpd is still there when zpDocClose needs it.
class HideText : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
  }
  // Some tests provoke an error on purpose; clearing it here keeps it from showing up in the next
  // test of the same process.
  void TearDown() override {
    if (doc) zpDocClose(doc);
    dvkErrorClear();
  }
  // Returns the path so that a test can render the untouched input too. Call it once per test:
  // TearDown closes only the document last stored in doc. A failed open leaves doc null, so
  // callers assert it first.
  std::string open(const std::vector<std::string>& contents) {
    std::string path = dir.file("in.pdf");
    writeFile(path, pagesPdf(contents));
    doc = zpDocOpen(path.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    return path;
  }
  std::string save() {
    std::string out = dir.file("out.pdf");
    int rc = zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    // qpdf exits with a non-zero status for warnings as well as errors, so status 0 asks for a
    // file without either.
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    return out;
  }
};

TEST_F(HideText, SavedPagesShowNoTextButReadersStillFindIt) {
  if (!have("pdftoppm") || !have("pdftotext")) GTEST_SKIP() << "poppler-utils are missing";
  // The pages hold text in the page itself, text reached only through the form, and text already
  // invisible by rendering mode 3, which must stay findable as well.
  std::string in = open({"BT /F1 24 Tf 5 40 Td (Hello) Tj ET",
                         "q 1 0 0 rg 0 0 30 30 re f Q /X1 Do",
                         "BT 3 Tr /F1 24 Tf 5 40 Td (Ghost) Tj ET"});
  ASSERT_NE(doc, nullptr);
  // Proves that the text leaves ink before the change; otherwise the zeros below would say
  // nothing. The third page is left out because it draws nothing to begin with.
  EXPECT_GT(inkOf(dir, in, 1).dark, 20);
  EXPECT_GT(inkOf(dir, in, 2).dark, 20);
  ASSERT_EQ(zpDocHideAllText(doc), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(zpDocIsModified(doc));

  std::string out = save();
  EXPECT_EQ(inkOf(dir, out, 1).dark, 0);
  Ink second = inkOf(dir, out, 2);
  EXPECT_EQ(second.dark, 0);
  // The square covers 30 x 30 = 900 pixels at this resolution; the limit of 800 leaves room for
  // its edges.
  EXPECT_GT(second.red, 800);  // the rectangle beside the form stays
  EXPECT_EQ(inkOf(dir, out, 3).dark, 0);
  std::string text = run("pdftotext " + q(out) + " -").out;
  for (const char* word : {"Hello", "Inside", "Ghost"}) EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST_F(HideText, TextThatClipsKeepsItsClipAndAHiddenPageIsLeftAlone) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is missing";
  // The blue square is cut to the glyphs of "W": hiding the text must not let it cover the page.
  std::string in = open({"q BT 4 Tr /F1 60 Tf 5 20 Td (W) Tj ET 0 0 1 rg 0 0 100 100 re f Q",
                         "BT 7 Tr /F1 24 Tf 5 40 Td (Clip) Tj ET"});
  ASSERT_NE(doc, nullptr);
  int blueBefore = inkOf(dir, in, 1).blue;
  ASSERT_GT(blueBefore, 100);
  ZPPage* page = zpDocGetPage(doc, 0);
  // Starts at a value no count can have, so the 1 must come from the call; the second call must
  // likewise overwrite that 1 with 0.
  int32_t hidden = -1;
  ASSERT_EQ(zpPageHideText(page, &hidden), 0) << dvkErrorGetMessage();
  EXPECT_EQ(hidden, 1);
  zpPageRelease(page);
  page = zpDocGetPage(doc, 1);
  ASSERT_EQ(zpPageHideText(page, &hidden), 0) << dvkErrorGetMessage();
  EXPECT_EQ(hidden, 0);
  // A page with nothing to hide must not count as edited, beyond merely reporting zero.
  EXPECT_EQ(zpPageGetEditCount(page), 0u);
  zpPageRelease(page);

  Ink after = inkOf(dir, save(), 1);
  EXPECT_EQ(after.dark, 0);
  EXPECT_NEAR(after.blue, blueBefore, blueBefore / 10);
  // If the clip were lost, the blue square would fill the whole page, far above half of its
  // pixels.
  EXPECT_LT(after.blue, after.total / 2);
}

TEST_F(HideText, ACancelStopsBeforeAnyPageChanges) {
  open({"BT /F1 24 Tf 5 40 Td (One) Tj ET", "BT /F1 24 Tf 5 40 Td (Two) Tj ET"});
  ASSERT_NE(doc, nullptr);
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  // The cancel callback answers 1 every time, so the run is stopped at the first moment it asks.
  dvkProgressSetCallbacks(
      progress, nullptr, nullptr, [](void*) { return 1; }, nullptr, nullptr);
  DVKProgress* previous = zpGetTLocalProgress();
  zpSetTLocalProgress(progress);
  EXPECT_EQ(zpDocHideAllText(doc), DVK_ERR_CANCEL);
  // The earlier progress goes back before this one is freed, so that the current progress never
  // points to freed memory.
  zpSetTLocalProgress(previous);
  dvkProgressFree(progress);
  EXPECT_FALSE(zpDocIsModified(doc));
  EXPECT_EQ(zpDocHideAllText(nullptr), DVK_ERR_INVALID_ARG);
}

TEST_F(HideText, APageThatCannotBeReadIsLeftAsItIsAndStopsTheRun) {
  // Damage stops the reader halfway through page 2: writing it again would drop its second half.
  open({"BT /F1 24 Tf 5 40 Td (One) Tj ET",
        "BT /F1 24 Tf 5 40 Td (Two) Tj ET foo foo foo foo foo foo foo foo foo foo foo foo 0 0 50 50 re f",
        "BT /F1 24 Tf 5 40 Td (Three) Tj ET"});
  ASSERT_NE(doc, nullptr);
  EXPECT_NE(zpDocHideAllText(doc), 0);
  // The run goes in page order and isn't rolled back: page 1 is already hidden when page 2 fails,
  // and page 3 is never reached.
  const uint32_t expected[] = {1, 0, 0};
  for (int32_t i = 0; i < 3; i++) {
    ZPPage* page = zpDocGetPage(doc, i);
    ASSERT_NE(page, nullptr);
    // Reduced to 0 or 1, since only whether a page was edited matters here, not how many edits it
    // took.
    EXPECT_EQ(zpPageGetEditCount(page) > 0 ? 1u : 0u, expected[i]) << "page " << i + 1;
    zpPageRelease(page);
  }
}

}  // namespace
