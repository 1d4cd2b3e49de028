// Opening and closing documents without a window: real files through the engine, the failures
// and their messages, print-job files, and what a close leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doc_testfiles.h"
#include "document/dvkdoc.h"
#include "fonts/zpsysfonts.h"
#include "gui/view/orvalounekdoc.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkbuffer.h"
#include "pdf_testutil.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {

class DocLoad : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config").c_str()};
  std::vector<std::string> messages;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      messages.push_back(text.utf8_string());
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    FreeDocumentEngine();
  }
  std::string pages(int n) {
    std::string path = doctest::textPagesPdf(dir, "pages" + std::to_string(n) + ".pdf", n);
    if (path.empty()) ADD_FAILURE() << "reportlab could not make the file";
    return path;
  }
};

TEST_F(DocLoad, ARealFileLoadsWithItsPageCountAlsoWithTrailingBlanksInThePath) {
  std::string file = pages(3);
  ASSERT_FALSE(file.empty());
  for (const std::string& given : {file, file + " \t\r\n"}) {
    COrvaloUnekDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(wxString::FromUTF8(given))) << dvkErrorGetMessage();
    EXPECT_TRUE(doc.IsLoaded());
    EXPECT_FALSE(doc.IsClosing());
    EXPECT_EQ(doc.GetPageCount(), 3);
    EXPECT_EQ(doc.GetLoadedPath(), file);
    EXPECT_EQ(doc.GetPathName(), file);
    EXPECT_EQ(doc.GetOpenPassword(), "");
    ASSERT_NE(doc.GetEditorDoc(), nullptr);
    EXPECT_EQ(doc.GetPdfDoc(), dvkDocGetZPDoc(doc.GetEditorDoc()));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "pages3.pdf");
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(DocLoad, AMissingFileFailsWithCode5AndTheOpenMessage) {
  COrvaloUnekDoc doc;
  std::string missing = dir.file("missing.pdf");
  EXPECT_FALSE(doc.OnOpenDocument(wxString::FromUTF8(missing)));
  EXPECT_EQ(dvkErrorGetCode(), 5);
  EXPECT_FALSE(doc.IsLoaded());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Cannot open PDF file:\n\"" + missing + "\"\n\nFile does not exist", 0), 0u) << messages[0];
}

TEST_F(DocLoad, AFileTheEngineCannotReadFailsWithItsMessageAndMarksTheDocumentClosing) {
  std::string broken = dir.file("broken.pdf");
  writeFile(broken, "%PDF-1.4\nnothing here\n");
  COrvaloUnekDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(wxString::FromUTF8(broken)));
  EXPECT_NE(dvkErrorGetCode(), 0);
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_TRUE(doc.IsClosing());  // a failed first load
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Cannot open PDF file:\n\"" + broken + "\"\n\n", 0), 0u) << messages[0];
}

TEST_F(DocLoad, PrintJobFiles) {
  std::string file = pages(2);
  ASSERT_FALSE(file.empty());
  {
    // No "File0": the open fails and says nothing.
    writeFile(dir.file("empty.ini"), "[PDF]\nFile1=" + file + "\n");
    COrvaloUnekDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(wxString::FromUTF8(dir.file("empty.ini"))));
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_TRUE(messages.empty());
  }
  {
    // The extension test is case-sensitive: an .INI file is opened as a PDF, and fails as one.
    writeFile(dir.file("upper.INI"), "[PDF]\nFile0=" + file + "\n");
    COrvaloUnekDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(wxString::FromUTF8(dir.file("upper.INI"))));
    EXPECT_EQ(messages.size(), 1u);
    messages.clear();
  }
  // A job: the document is a changed, untitled one, and closing deletes both job files.
  std::string jobPdf = dir.file("job.pdf");
  ASSERT_EQ(run("cp " + q(file) + " " + q(jobPdf)).status, 0);
  writeFile(dir.file("job.ini"), "[PDF]\nFile0=" + jobPdf + "\n");
  COrvaloUnekDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(wxString::FromUTF8(dir.file("job.ini")))) << dvkErrorGetMessage();
  EXPECT_EQ(doc.GetPageCount(), 2);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.m_fromPrinterJob, 1);
  EXPECT_EQ(doc.GetTitle(), "Untitled");
  EXPECT_EQ(doc.m_jobBasePath, dir.file("job"));
  EXPECT_TRUE(doc.CloseContents(false));
  EXPECT_FALSE(exists(jobPdf));
  EXPECT_FALSE(exists(dir.file("job.ini")));
  EXPECT_TRUE(messages.empty());
}

TEST_F(DocLoad, ClosingFreesTheEditorDocumentAndMarksTheDocumentClosing) {
  std::string file = pages(2);
  ASSERT_FALSE(file.empty());
  COrvaloUnekDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(wxString::FromUTF8(file)));
  EXPECT_TRUE(doc.OnCloseDocument());
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_TRUE(doc.IsClosing());
  EXPECT_EQ(doc.GetEditorDoc(), nullptr);
  EXPECT_EQ(doc.GetPdfDoc(), nullptr);
  EXPECT_EQ(doc.GetPageCount(), 0);
  EXPECT_EQ(doc.GetLoadedPath(), "");
  // A second load into the same object works (a reload keeps nothing of the old contents).
  ASSERT_TRUE(doc.OnOpenDocument(wxString::FromUTF8(file)));
  EXPECT_TRUE(doc.IsLoaded());
  EXPECT_FALSE(doc.IsClosing());
}

TEST_F(DocLoad, PicturesReportNotAvailable) {
  std::string png = dir.file("photo.png");
  ASSERT_EQ(redRectanglePng(png).status, 0);
  COrvaloUnekDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(wxString::FromUTF8(png)));
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(DocLoad, ANewDocumentIsOneBlankPageOfTheTemplate) {
  COrvaloUnekDoc doc;
  ASSERT_TRUE(doc.OnNewDocument()) << dvkErrorGetMessage();
  EXPECT_TRUE(doc.IsLoaded());
  EXPECT_EQ(doc.GetPageCount(), 1);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetPathName(), "");  // never saved
  EXPECT_EQ(doc.GetTitle(), "Untitled1");
  EXPECT_TRUE(messages.empty());

  // The template's own size is made; another size or more pages need the view's page operations
  // and are refused, shown, with nothing left loaded.
  COrvaloUnekDoc a4;
  EXPECT_EQ(a4.CreateBlankDocument(595, 842, 1), 1);
  EXPECT_EQ(a4.GetPageCount(), 1);
  struct Case {
    float width, height;
    int count;
  } refused[] = {{612, 792, 1}, {0, 0, 3}};
  for (const Case& c : refused) {
    COrvaloUnekDoc other;
    EXPECT_EQ(other.CreateBlankDocument(c.width, c.height, c.count), 0);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
    EXPECT_FALSE(other.IsLoaded());
  }
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(DocLoad, FontFoldersAndTheEnginesInstalledFontList) {
  std::vector<std::string> folders = SystemFontFolders();
  ASSERT_GE(folders.size(), 3u);
  EXPECT_EQ(folders[0], "/usr/share/fonts");
  EXPECT_EQ(folders[1], "/usr/local/share/fonts");
  EXPECT_EQ(folders[2], dir.file("data") + "/fonts");  // the user's, by XDG_DATA_HOME
  // The engine keeps the folders that exist, in that order.
  ASSERT_EQ(InitFontFolders(), 0);
  int32_t kept = 0;
  char** given = zpGetSystemFontPath(&kept);
  ASSERT_GE(kept, 1);
  EXPECT_STREQ(given[0], "/usr/share/fonts");

  // The installed fonts are the engine's list of fontconfig's fonts: the program does not
  // enumerate them a second way.
  zpSetDefaultFontListFilter(nullptr);
  ASSERT_EQ(COrvaloUnekDoc::InitEngine(), 0);
  EXPECT_EQ(zpGetFontListFilter(), static_cast<ZPFontListFilter>(zpFontEnumInstalled));
}

TEST(DocPaths, TrailingControlCharactersAndBlanksAreCut) {
  struct Case {
    const char* given;
    const char* expected;
  } cases[] = {{"/tmp/a.pdf", "/tmp/a.pdf"}, {"/tmp/a.pdf  \t\r\n", "/tmp/a.pdf"},
               {" /tmp/a b.pdf\x01", " /tmp/a b.pdf"}, {" \t", ""}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(TrimOpenPath(c.given), c.expected) << c.given;
}

}  // namespace
