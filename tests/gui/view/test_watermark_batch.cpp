// The watermark dialog on a document opened by its document object, under Xvfb: a picture file is
// taken as a watermark through a one-page PDF made of it, gone after the run; a run longer than
// the "Num Batch Pages" preference saves each batch but the last under one new numbered name,
// leaves the original file alone and goes on in the written file.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "gui/controls/appprefs.h"
#include "gui/dialogs/watermarkdlg.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/test_place_fixtures.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_WATERMARK_BATCH_DISPLAY";

// A PDF of count Letter pages, each with its number as text.
std::string numberedPdf(const TempDir& dir, const std::string& name, int count) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < count; i++) {
    const size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
    objects.push_back(placetest::streamObject("BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET"));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  std::string path = dir.file(name);
  writeFile(path, makePdf(objects));
  return path;
}

// The pages (from 1) of a file that draw an image, as pdfimages lists them.
std::vector<int> pagesWithImages(const std::string& pdf) {
  std::vector<int> pages;
  std::string list = run("pdfimages -list " + q(pdf)).out;
  size_t at = list.find("-\n");  // the rule under the heading
  for (at = at == std::string::npos ? list.size() : list.find('\n', at) + 1; at < list.size();) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    int page = std::atoi(list.substr(at, end - at).c_str());
    if (page > 0 && (pages.empty() || pages.back() != page)) pages.push_back(page);
    at = end + 1;
  }
  return pages;
}

class WatermarkBatch : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner); }
};

TEST_F(WatermarkBatch, APictureWatermarkOverALongRunIsSavedBatchByBatchUnderANumberedNameUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  for (const char* tool : {"qpdf", "pdfimages", "gs"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  const std::string picture = dir.file("mark.png");
  ASSERT_EQ(redRectanglePng(picture).status, 0);
  const std::string original = numberedPdf(dir, "report.pdf", 5);
  const std::string originalBytes = readFile(original);
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  const int32_t batchPages = prefs->batchPages;
  prefs->batchPages = 2;
  // The save asks for the author's name once, when the profile has none.
  SetProfileUserName("Tester");

  doctest::OpenedFile opened(original, false);
  ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
  std::string converted;
  int32_t saves = -1;
  int shown = 0;
  world->dialog = [&](CDialog& dialog) {
    auto* mark = dynamic_cast<WatermarkDialog*>(&dialog);
    if (!mark) return int(IDCANCEL);
    shown++;
    mark->GetFileBox()->SetValue(wxString::FromUTF8(picture));
    EXPECT_TRUE(mark->LoadWatermarkFile()) << (world->messages.empty() ? "" : world->messages.back());
    converted = mark->GetConvertedFile();
    EXPECT_FALSE(converted.empty());
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(converted)));
    EXPECT_EQ(mark->m_nWatermarkPages, 1);
    mark->GetForeground()->SetValue(true);
    mark->GetFit()->SetValue(true);
    mark->GetOpacityList()->SetSelection(0);
    mark->GetAllPages()->SetValue(true);
    mark->GetFromEdit()->ChangeValue("1");
    mark->GetToEdit()->ChangeValue("5");
    mark->GetRestrictList()->SetSelection(0);
    mark->OnApply();
    saves = mark->m_nSaves;
    EXPECT_EQ(mark->m_nDone, 5);
    EXPECT_TRUE(mark->GetConvertedFile().empty());
    return mark->m_bCancelled ? int(IDCANCEL) : int(IDOK);
  };
  opened.view->AddWatermark();
  prefs->batchPages = batchPages;
  EXPECT_EQ(shown, 1);
  // Batches of pages 1-2, 3-4 and 5: saved after the first two, both times under one name.
  EXPECT_EQ(saves, 2);
  ASSERT_EQ(world->messages.size(), 2u);
  EXPECT_NE(world->messages[0].find("you will not be able to Undo"), std::string::npos) << world->messages[0];
  EXPECT_NE(world->messages[1].find("the document has been renamed"), std::string::npos) << world->messages[1];
  EXPECT_FALSE(converted.empty() || wxFileExists(wxString::FromUTF8(converted))) << "the picture's PDF is gone";

  EXPECT_EQ(readFile(original), originalBytes) << "the original file is not touched";
  const std::string part = dir.file("report-01.pdf");
  ASSERT_TRUE(wxFileExists(wxString::FromUTF8(part)));
  EXPECT_FALSE(wxFileExists(wxString::FromUTF8(dir.file("report-02.pdf"))));
  EXPECT_EQ(run("qpdf --check " + q(part)).status, 0);
  EXPECT_EQ(pagesWithImages(part), (std::vector<int>{1, 2, 3, 4})) << "saved after the second batch";
  EXPECT_EQ(opened.doc->GetPathName(), part);
  // The last batch is in the document the run went on in.
  ASSERT_NE(opened.doc->GetPdfDoc(), nullptr);
  const std::string out = dir.file("out.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), opened.doc->GetPdfDoc(), 0, 0, 1, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(pagesWithImages(out), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_NE(run("pdftotext -f 5 -l 5 " + q(out) + " -").out.find("Page 5"), std::string::npos);
}

TEST_F(WatermarkBatch, AFileThatIsNeitherAPdfNorAPictureIsRefusedWithItsReasonUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string junk = dir.file("notes.txt");
  writeFile(junk, "neither a PDF nor a picture\n");
  const std::string target = numberedPdf(dir, "target.pdf", 1);
  doctest::OpenedFile opened(target, false);
  ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
  world->dialog = [&](CDialog& dialog) {
    auto* mark = dynamic_cast<WatermarkDialog*>(&dialog);
    if (!mark) return int(IDCANCEL);
    mark->GetFileBox()->SetValue(wxString::FromUTF8(junk));
    EXPECT_FALSE(mark->LoadWatermarkFile());
    EXPECT_TRUE(mark->GetConvertedFile().empty());
    EXPECT_EQ(mark->m_nWatermarkPages, -1);
    mark->OnApply();
    EXPECT_EQ(mark->m_nDone, 0);
    return int(IDCANCEL);
  };
  opened.view->AddWatermark();
  ASSERT_EQ(world->messages.size(), 2u);  // once when loaded, once more at Apply
  EXPECT_FALSE(world->messages[0].empty());
  EXPECT_EQ(opened.doc->IsModified(), false);
}

}  // namespace
