// Placing a page of another PDF file on a page of the view's document: the engine's placement from
// the view, a one-page file placed without a dialog and a longer one through the place-page dialog.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "content/pictures/zpplace.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageplacerequest.h"
#include "gui/view/test_place_fixtures.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "gui/dialogs/watermarkdlg.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_PLACE_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_view_tests");

using placetest::streamObject;

// A PDF of Letter pages, each with one line of text at the top.
std::string textPdf(const TempDir& dir, const std::string& name, const std::vector<std::string>& lines) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (size_t i = 0; i < lines.size(); i++) {
    const size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
    objects.push_back(streamObject("BT /F1 24 Tf 72 " + std::to_string(700 - 100 * static_cast<int>(i)) + " Td (" +
                                   lines[i] + ") Tj ET"));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(lines.size()) + " >>";
  std::string path = dir.file(name);
  writeFile(path, makePdf(objects));
  return path;
}

// A target file opened by the engine and shown by a view without a document object, at its first
// page; the view lets go of it and it closes at the end.
struct Target {
  ZPDoc* doc;
  COrvaloUnekView view;
  bool shown = false;  // opened, and the view is at its first page
  explicit Target(const std::string& path) : doc(zpDocOpen(path.c_str())) {
    if (!doc) return;
    view.AttachPdf(doc, "", "");
    shown = view.SetCurPage(0) == 1;
  }
  ~Target() {
    if (!doc) return;
    view.AttachPdf(nullptr, "", "");
    zpDocClose(doc);
  }
};

// Dialogs answered with form, as a user would fill them.
class PlaceTest : public placetest::EngineTest {
 protected:
  int dialogs = 0;
  std::string form = "2";
  void SetUp() override {
    EngineTest::SetUp();
    SetModalHook([this](CDialog& dialog) -> int {
      dialogs++;
      if (auto* mark = dynamic_cast<WatermarkDialog*>(&dialog)) return fillWatermark(*mark);
      return placetest::fill(dialog, form) ? IDOK : IDCANCEL;
    });
  }
  void TearDown() override {
    SetModalHook(nullptr);
    EngineTest::TearDown();
  }
  // The watermark dialog as a user fills it from form: "FILE|OPACITY ENTRY|FROM|TO[|RESTRICTION]",
  // in front and not scaled; then Apply.
  int fillWatermark(WatermarkDialog& mark) {
    std::vector<std::string> parts;
    for (size_t at = 0, bar; at <= form.size(); at = bar + 1) {
      bar = form.find('|', at);
      if (bar == std::string::npos) bar = form.size();
      parts.push_back(form.substr(at, bar - at));
    }
    if (parts.size() < 4) return IDCANCEL;
    mark.GetFileBox()->SetValue(wxString::FromUTF8(parts[0]));
    mark.GetForeground()->SetValue(true);
    mark.GetFit()->SetValue(false);
    mark.GetOpacityList()->SetSelection(std::stoi(parts[1]));
    mark.GetRangePages()->SetValue(true);
    mark.GetFromEdit()->Enable();
    mark.GetFromEdit()->ChangeValue(wxString::FromUTF8(parts[2]));
    mark.GetToEdit()->ChangeValue(wxString::FromUTF8(parts[3]));
    mark.GetRestrictList()->SetSelection(parts.size() > 4 ? std::stoi(parts[4]) : 0);
    mark.OnApply();
    return mark.m_bCancelled ? IDCANCEL : IDOK;
  }
  // The text of the target after a save, or the reason there is none.
  std::string savedText(ZPDoc* doc, const TempDir& dir) {
    std::string out = dir.file("out.pdf");
    if (zpSerialise(out.c_str(), doc, 0, 0, 1, 0, 0, nullptr, 0) != 0) return std::string("save failed: ") + dvkErrorGetMessage();
    if (run("qpdf --check " + q(out)).status != 0) return "qpdf --check failed";
    return run("pdftotext -f 1 -l 1 " + q(out) + " -").out;
  }
};

}  // namespace

TEST_F(PlaceTest, APlacedPageShowsOnTheTargetBesideItsOwnContent) {
  TempDir dir;
  std::string source = textPdf(dir, "source.pdf", {"Placed one", "Placed two"});
  ZPDoc* doc = zpDocOpen(textPdf(dir, "target.pdf", {"Target"}).c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView view;
  PagePlaceRequest request{};
  request.doc = doc;
  request.sourcePath = source.c_str();
  request.sourcePage = 1;
  request.mode = ZPPLACE_FIT;
  request.targetPage = 0;
  ASSERT_EQ(view.PlacePageAndSelect(&request), 1) << dvkErrorGetMessage();
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
  std::string text = savedText(doc, dir);
  EXPECT_NE(text.find("Target"), std::string::npos) << text;
  EXPECT_NE(text.find("Placed two"), std::string::npos) << text;
  EXPECT_EQ(text.find("Placed one"), std::string::npos) << text;

  // A source that does not open is reported and leaves the target as it was.
  request.sourcePath = "/nonexistent/source.pdf";
  EXPECT_EQ(view.PlacePageAndSelect(&request), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Unable To Insert Page/s into Document"), std::string::npos);
  zpDocClose(doc);
}

TEST_F(PlaceTest, AOnePageFileIsPlacedOnTheCurrentPageWithoutADialog) {
  TempDir dir;
  std::string source = textPdf(dir, "one.pdf", {"Only page"});
  Target target(textPdf(dir, "target.pdf", {"Target", "Second target"}));
  ASSERT_TRUE(target.shown) << dvkErrorGetMessage();
  target.view.PlacePagesFromFile(u"/nonexistent.pdf");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Unable to place page"), std::string::npos);

  std::u16string path(source.begin(), source.end());
  target.view.PlacePagesFromFile(path.c_str());
  EXPECT_EQ(dialogs, 0);
  std::string text = savedText(target.doc, dir);
  EXPECT_NE(text.find("Only page"), std::string::npos) << text;
}


TEST_F(PlaceTest, ALongerFileAsksWhichPageUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  TempDir dir;
  std::string source = textPdf(dir, "two.pdf", {"Placed one", "Placed two"});
  Target target(textPdf(dir, "target.pdf", {"Target"}));
  ASSERT_TRUE(target.shown) << dvkErrorGetMessage();
  std::u16string path(source.begin(), source.end());
  target.view.PlacePagesFromFile(path.c_str());
  EXPECT_EQ(dialogs, 1);
  std::string text = savedText(target.doc, dir);
  EXPECT_NE(text.find("Placed two"), std::string::npos) << text;
  EXPECT_EQ(text.find("Placed one"), std::string::npos) << text;
}

TEST_F(PlaceTest, AWatermarkIsDrawnTranslucentOnEachPageOfTheRunUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  TempDir dir;
  std::string mark = textPdf(dir, "mark.pdf", {"Draft copy"});
  Target target(textPdf(dir, "target.pdf", {"First", "Second", "Third"}));
  ASSERT_TRUE(target.shown) << dvkErrorGetMessage();
  // The file, the opacity entry 25 %, and pages 2 to 3.
  form = mark + "|3|2|3";
  target.view.AddWatermark();
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(target.view.GetMouseMode(), MOUSE_MODE_HAND);
  std::string out = dir.file("marked.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), target.doc, 0, 0, 1, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  for (int page : {1, 2, 3}) {
    std::string text = run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + q(out) + " -").out;
    EXPECT_EQ(text.find("Draft copy") != std::string::npos, page != 1) << page << ": " << text;
  }
  std::string objects = run("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
  EXPECT_NE(objects.find("/ca 0.25"), std::string::npos);
  EXPECT_NE(objects.find("/S /Transparency"), std::string::npos);
  // A new watermark takes the place of the earlier one.
  form = textPdf(dir, "final.pdf", {"Final copy"}) + "|3|2|3";
  target.view.AddWatermark();
  EXPECT_EQ(dialogs, 2);
  EXPECT_TRUE(messages.empty()) << messages[0];
  ASSERT_EQ(zpSerialise(out.c_str(), target.doc, 0, 0, 1, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  for (int page : {2, 3}) {
    std::string text = run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + q(out) + " -").out;
    EXPECT_NE(text.find("Final copy"), std::string::npos) << page << ": " << text;
    EXPECT_EQ(text.find("Draft copy"), std::string::npos) << page << ": " << text;
  }
}

TEST_F(PlaceTest, PagesFromAFileGoInOrReplaceAndBlankPagesAreAddedThroughTheDialogsUnderXvfb) {
  {
    COrvaloUnekView probe;
    dvkErrorClear();
    probe.InsertBlankPage(nullptr, 0, 0, 0, 100, 100);
    if (dvkErrorGetCode() == DVK_ERR_NOT_IN_VERSION) GTEST_SKIP() << "the view's page operations are not in this version";
  }
  if (!doctest::OnTheDisplay(kInner)) return;
  TempDir dir;
  std::string source = textPdf(dir, "source.pdf", {"Placed one", "Placed two"});
  std::u16string path(source.begin(), source.end());
  struct Case {
    const char* name;
    std::function<void(COrvaloUnekView&)> act;
    const char* form;
    std::vector<std::string> pages;  // the text of each page afterwards; "" a blank page
    const char* blankSize = "300 x 400 pts";
  } cases[] = {
      // Insert Document: the file's range (first, last), the placement, the position; radios 0 "All
      // Pages", 1 the range, 2 "First page", 3 "Last page", 4 the position's "Page:".
      {"insert after page 1", [&](COrvaloUnekView& v) { v.InsertPagesFromFile(path.c_str()); }, "||After|1",
       {"First", "Placed one", "Placed two", "Second", "Third"}},
      {"insert page 2 before page 3", [&](COrvaloUnekView& v) { v.InsertPagesFromFile(path.c_str()); },
       "2|2|Before|3|#1", {"First", "Second", "Placed two", "Third"}},
      {"insert after the last page", [&](COrvaloUnekView& v) { v.InsertPagesFromFile(path.c_str()); }, "||After||#3",
       {"First", "Second", "Third", "Placed one", "Placed two"}},
      {"insert before the first page", [&](COrvaloUnekView& v) { v.InsertPagesFromFile(path.c_str()); },
       "1|1|Before||#1|#2", {"Placed one", "First", "Second", "Third"}},
      {"replace pages 2 and 3", [&](COrvaloUnekView& v) { v.ReplacePagesFromFile(path.c_str()); }, "2|3|1",
       {"First", "Placed one", "Placed two"}},
      // Insert New Page: the count, the placement, the position, the size list, width, height, unit;
      // radios 0 "First page", 1 "Last page", 2 "Page:", 3 the current size, 4 standard, 5 custom.
      {"two blank pages after page 3", [](COrvaloUnekView& v) { v.InsertBlankPages(); },
       "2|After|3||300|400|points|#5", {"First", "Second", "Third", "", ""}},
      {"a blank page before the first", [](COrvaloUnekView& v) { v.InsertBlankPages(); }, "1|Before|||||#0|#3",
       {"", "First", "Second", "Third"}, "612 x 792 pts"},
  };
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  const std::string target = textPdf(dir, "target.pdf", {"First", "Second", "Third"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = dir.file("out.pdf");
    {
      // The page operations work on the view's document object, opened as the window opens it.
      doctest::OpenedFile opened(target, false);
      ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
      form = c.form;
      c.act(*opened.view);
      ASSERT_EQ(zpSerialise(out.c_str(), opened.doc->GetPdfDoc(), 0, 0, 1, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    }
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    ASSERT_EQ(run("qpdf --show-npages " + q(out)).out, std::to_string(c.pages.size()) + "\n");
    for (size_t i = 0; i < c.pages.size(); i++) {
      const std::string n = std::to_string(i + 1);
      std::string text = run("pdftotext -f " + n + " -l " + n + " " + q(out) + " -").out;
      if (c.pages[i].empty()) {
        EXPECT_EQ(text.find_first_not_of("\n\f "), std::string::npos) << n << ": " << text;
        EXPECT_NE(run("pdfinfo -f " + n + " -l " + n + " " + q(out)).out.find(c.blankSize), std::string::npos);
      } else {
        EXPECT_NE(text.find(c.pages[i]), std::string::npos) << n << ": " << text;
      }
    }
  }
}

// A replacement whose insertion fails (the file went while the dialog was open) keeps the pages it
// was to replace: they go only once the new ones are in.
TEST_F(PlaceTest, AFailedReplacementDeletesNoPageUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  TempDir dir;
  const std::string source = textPdf(dir, "source.pdf", {"Placed one", "Placed two"});
  const std::u16string path(source.begin(), source.end());
  SetModalHook([&](CDialog& dialog) {
    auto* page = dynamic_cast<PageFormDialog*>(&dialog);
    if (!page || !placetest::fill(*page, "2|3|1")) return IDCANCEL;
    writeFile(source, "not a PDF");
    return IDOK;
  });
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  const std::string target = textPdf(dir, "target.pdf", {"First", "Second", "Third"});
  doctest::OpenedFile opened(target, false);
  ASSERT_NE(opened.pdf, nullptr) << dvkErrorGetMessage();
  opened.view->ReplacePagesFromFile(path.c_str());
  EXPECT_EQ(zpDocPageMapCount(opened.doc->GetPdfDoc()), 3);
  EXPECT_EQ(opened.doc->GetPageCount(), 3);
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("Unable To Insert Page/s"), std::string::npos) << messages.back();
  const std::string out = dir.file("out.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), opened.doc->GetPdfDoc(), 0, 0, 1, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_NE(run("pdftotext -f 2 -l 2 " + q(out) + " -").out.find("Second"), std::string::npos);
}

// A PNG file chosen as the watermark becomes a picture drawn at the chosen opacity: at 50 % its red
// shows as pink over the white page (no pixel of the page is full red), the page's text stays, and
// the page carries a transparency group and the opacity 0.5.
TEST_F(PlaceTest, APngWatermarkIsPlacedAtItsOpacityUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  for (const char* tool : {"gs", "pdftoppm", "pdfimages", "qpdf"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  TempDir dir;
  const std::string png = dir.file("mark.png");
  ASSERT_EQ(ghostscript("-sDEVICE=png16m -r72 -g120x80", png, "1 0 0 setrgbcolor 0 0 200 200 rectfill showpage").status, 0);
  Target target(textPdf(dir, "target.pdf", {"Target"}));
  ASSERT_TRUE(target.shown) << dvkErrorGetMessage();
  // The picture, the opacity entry 50 %, page 1.
  form = png + "|2|1|1";
  target.view.AddWatermark();
  EXPECT_EQ(dialogs, 1);
  ASSERT_TRUE(messages.empty()) << messages[0];
  const std::string out = dir.file("marked.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), target.doc, 0, 0, 1, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_NE(run("pdftotext " + q(out) + " -").out.find("Target"), std::string::npos);
  const std::string json = run("qpdf --json " + q(out)).out;
  EXPECT_NE(json.find("\"/ca\": 0.5"), std::string::npos);
  EXPECT_NE(json.find("\"/S\": \"/Transparency\""), std::string::npos);
  // The picture itself, at its own size.
  const std::string images = run("pdfimages -list " + q(out)).out;
  EXPECT_NE(images.find("   120    80  rgb"), std::string::npos) << images;

  const std::string ppm = dir.file("page");
  ASSERT_EQ(run("pdftoppm -r 36 -singlefile " + q(out) + " " + q(ppm)).status, 0);
  const std::string pixels = readFile(ppm + ".ppm");
  int width = 0, height = 0, offset = 0;
  ASSERT_EQ(sscanf(pixels.c_str(), "P6 %d %d 255%n", &width, &height, &offset), 2);
  int pink = 0, red = 0;
  for (size_t at = size_t(offset) + 1; at + 2 < pixels.size(); at += 3) {
    const int r = static_cast<unsigned char>(pixels[at]), g = static_cast<unsigned char>(pixels[at + 1]),
              b = static_cast<unsigned char>(pixels[at + 2]);
    if (r > 240 && g >= 100 && g <= 160 && b >= 100 && b <= 160) pink++;
    if (r > 240 && g < 40 && b < 40) red++;
  }
  EXPECT_GT(pink, 100);
  EXPECT_EQ(red, 0);
}
