// Font fixes over audit records: which records are fixed, the working copy and its clean-up, and
// the document left as it was whenever nothing could be written.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zpresourcepages.h"
#include "fonts/zpfontaudit.h"
#include "fonts/zpfontfix.h"
#include "pdf_testutil.h"
#include "platform/tempfiles.h"
#include "tool_testutil.h"

namespace {

// /Length counts the operators alone, without the line breaks around them. The text goes between
// parentheses unescaped, so a caller must not pass an unbalanced parenthesis or a backslash.
std::string content(const std::string& text) {
  std::string ops = "BT /F1 14 Tf 20 100 Td (" + text + ") Tj ET";
  return "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
}

// One page of text in Helvetica; pallex is the private dictionary's text (a resource page, object 6).
std::string onePage(const std::string& text, const std::string& pallex = "") {
  // The references count on position in this list: the catalog is object 1, the shown page 3, the
  // font 5. Object 6 is missing from /Kids, so the page count stays 1 and the resource page is
  // reached only through pallex. Inserting an object would shift these numbers.
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R " + (pallex.empty() ? "" : "/Pallex " + pallex) + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 594 828] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      content(text),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Page /MediaBox [0 0 594 828] /Contents 7 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      content("Resource"),
  });
}

struct Record {
  const char* name;
  int32_t missing;
  int32_t onDisk;
  int32_t fontCount;
  int32_t unembedded;
  int32_t badWidths;
};

// A test calls open() for the document and records() for the audits, then fix(), which needs both.
// TearDown copes with either one left out, as in WhichRecordsAreFixed, which opens no document.
class FontFix : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPFontAudit* audits = nullptr;
  int32_t count = 0;
  std::string charset, templ;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ASSERT_TRUE(readerOperatorsRegistered());
    charset = file("charset.pdf", onePage("ABCabc123"));
    // An empty string is shown, so the template is a valid page that brings no characters.
    templ = file("template.pdf", onePage(""));
  }
  void TearDown() override {
    zpFontAuditFree(audits, count);
    zpDocClose(doc);
  }
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = dir.file(name);
    writeFile(path, bytes);
    return path;
  }
  // The old pointer is overwritten, so a test that opens a second document closes the first one
  // itself.
  void open(const std::string& pallex = "") {
    doc = zpDocOpen(file("doc.pdf", onePage("Text", pallex)).c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  void records(std::initializer_list<Record> list) {
    // The count is kept next to the array because zpFontAuditFree needs both. Call this once per
    // test, since TearDown frees just the array held last.
    count = static_cast<int32_t>(list.size());
    audits = zpFontAuditCreate(count);
    ASSERT_NE(audits, nullptr);
    int32_t i = 0;
    for (const Record& r : list) {
      ZPFontAudit& a = audits[i++];
      snprintf(a.name, sizeof a.name, "%s", r.name);
      a.missingCount = r.missing;
      a.onDisk = r.onDisk;
      a.fontCount = r.fontCount;
      a.unembedded.count = r.unembedded;
      a.badWidths = r.badWidths;
    }
  }
  // Fixes the records; the document must come out as it went in, with no temporary file left.
  int fix(const std::string& charsetPath, const std::string& templatePath) {
    // The number of temporary files is compared with the number before the call, not with zero, so
    // files registered earlier do not matter.
    size_t temps = platTempFileCount();
    int hadResources = zpDocHasResourcePages(doc);
    // Starting from -1 shows that the call itself writes 0, even when it returns an error.
    int changed = -1;
    int rc = zpDocPerformFontFixes(doc, audits, count, charsetPath.c_str(),
                                   templatePath.empty() ? nullptr : templatePath.c_str(), &changed, nullptr);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(platTempFileCount(), temps) << "the working copy is deleted and forgotten";
    EXPECT_EQ(zpDocHasResourcePages(doc), hadResources);
    EXPECT_EQ(zpDocIsModified(doc), 0);
    return rc;
  }
};

TEST_F(FontFix, RecordsThatNeedNoFixAreNotAnError) {
  open();
  // Nothing reported; missing characters but not installed; unembedded but only partly.
  records({{"Arial", 0, 1, 1, 0, 0}, {"NoSuchFontXyz", 5, 0, 1, 1, 0}, {"Arial", 0, 1, 2, 1, 0}});
  EXPECT_EQ(zpFontAuditNeedsFix(&audits[0]), 0);
  EXPECT_EQ(zpFontAuditNeedsFix(&audits[1]), 0);
  EXPECT_EQ(zpFontAuditNeedsFix(&audits[2]), 0);
  EXPECT_EQ(fix(charset, templ), DVK_ERR_CANCEL);
  EXPECT_STREQ(dvkErrorGetMessage(), "Not an error");
  // An empty set of records ends the same way as records that need nothing, and the pointer for
  // the changed flag may be null.
  EXPECT_EQ(zpDocPerformFontFixes(doc, nullptr, 0, charset.c_str(), templ.c_str(), nullptr, nullptr), DVK_ERR_CANCEL);
}

TEST_F(FontFix, WhichRecordsAreFixed) {
  // One record per reason: 3 characters missing with the font on disk, 2 of 2 fonts unembedded,
  // and one bad width. With 1 of 2 unembedded, as in the test above, no fix is due.
  records({{"Arial", 3, 1, 1, 0, 0}, {"Arial", 0, 1, 2, 2, 0}, {"Arial", 0, 1, 1, 0, 1}});
  for (int32_t i = 0; i < count; i++) EXPECT_EQ(zpFontAuditNeedsFix(&audits[i]), 1) << i;
}

TEST_F(FontFix, AFontThatIsNotInstalledIsPassedOver) {
  open();
  // The record claims the font is on disk, so it counts as needing a fix, but no font of that name
  // is found. That is success with nothing changed, not an error.
  records({{"NoSuchFontXyz", 3, 1, 1, 0, 0}});
  EXPECT_EQ(fix(charset, templ), 0) << dvkErrorGetMessage();
}

TEST_F(FontFix, AnInstalledFontNeedsTextEditingNotInThisVersion) {
  open();
  // The first record alone would give 0, so the error shows that the run went on to the second
  // one.
  records({{"NoSuchFontXyz", 3, 1, 1, 0, 0}, {"LiberationSans", 3, 1, 1, 0, 0}});
  EXPECT_EQ(fix(charset, templ), DVK_ERR_NOT_IN_VERSION);
  // The working copy is made from the resource pages when the document has them; they stay.
  zpDocClose(doc);
  // TearDown closes doc again, so a closed pointer must not stay here.
  doc = nullptr;
  open("<< /ResourcePage 6 0 R >>");
  ASSERT_EQ(zpDocHasResourcePages(doc), 1);
  // No template is passed. The resource pages take its place, where a document without them gets
  // DVK_ERR_INVALID_ARG.
  EXPECT_EQ(fix(charset, ""), DVK_ERR_NOT_IN_VERSION);
}

TEST_F(FontFix, AFailingStepLeavesTheDocumentAsItWas) {
  open();
  records({{"Arial", 3, 1, 1, 0, 0}});
  // These calls share one document. That works because fix() checks after each failure that it is
  // unmodified, so the next call starts from the same state.
  EXPECT_EQ(fix(charset, ""), DVK_ERR_INVALID_ARG) << "no resource pages and no template";
  EXPECT_NE(fix(charset, dir.file("missing.pdf")), 0);
  EXPECT_NE(fix(dir.file("missing.pdf"), templ), 0);
  EXPECT_NE(fix(file("notext.pdf", onePage("")), templ), 0) << "a character set without characters";
  EXPECT_NE(fix(file("broken.pdf", "%PDF-1.4\nnothing here\n"), templ), 0);
  // Called directly, because fix() also asks the document about its resource pages and its
  // modified state.
  EXPECT_EQ(zpDocPerformFontFixes(nullptr, audits, count, charset.c_str(), templ.c_str(), nullptr, nullptr),
            DVK_ERR_INVALID_ARG);
}

}  // namespace
