// The page and object commands of the real program, run as their menu items run them on files
// written here, and judged in the files by the outside readers: Deselect All leaves nothing for
// Delete Selection, Copy Across Pages puts the selected objects on the chosen pages and Delete
// Across Pages takes them off the even ones; in the text editor Delete Selection takes out the
// selected word and the LTR and RTL marks go in at the caret; Split cuts ten pages into files of
// 3, 3, 3 and 1 pages, and the save with text as outlines leaves no font and no text to read,
// looks as the document did and keeps its bookmarks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"
#include "pdf_bytes_testutil.h"
#include "render/render_testutil.h"

namespace {

// count pages with "Body N" at the top; the pages listed in stamped also have "Stamp" and a blue
// box at (400, 100) to (450, 130). With outline, the catalog has two bookmarks, "Opening" for page
// 1 and "Closing" for the last page.
std::string pagesPdf(int count, const std::vector<int>& stamped, bool outline = false) {
  const int first = outline ? 7 : 4;  // the first page's object number
  std::vector<std::string> objects = {std::string("<< /Type /Catalog /Pages 2 0 R") +
                                          (outline ? " /Outlines 4 0 R /PageMode /UseOutlines" : "") + " >>"};
  std::string kids;
  for (int i = 0; i < count; i++) kids += std::to_string(first + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  if (outline) {
    const std::string last = std::to_string(first + 2 * (count - 1));
    objects.push_back("<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>");
    objects.push_back("<< /Title (Opening) /Parent 4 0 R /Next 6 0 R /Dest [" + std::to_string(first) +
                      " 0 R /XYZ 0 792 0] >>");
    objects.push_back("<< /Title (Closing) /Parent 4 0 R /Prev 5 0 R /Dest [" + last + " 0 R /XYZ 0 792 0] >>");
  }
  for (int i = 0; i < count; i++) {
    std::string content = "BT /F1 24 Tf 100 700 Td (Body " + std::to_string(i + 1) + " of the file) Tj ET";
    for (int s : stamped)
      if (s == i + 1) content += " BT /F1 14 Tf 400 80 Td (Stamp) Tj ET 0 0 1 rg 400 100 50 30 re f";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(first + 1 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return makePdf(objects);
}

std::string pageText(const std::string& file, int page) {
  const std::string n = std::to_string(page);
  return runStdout("pdftotext -f " + n + " -l " + n + " " + q(file) + " -").out;
}

bool stamped(const std::string& file, int page) { return pageText(file, page).find("Stamp") != std::string::npos; }

int pageCount(const std::string& file) {
  const ToolRun r = runStdout("pdfinfo " + q(file) + " | sed -n 's/^Pages: *//p'");
  return r.status == 0 && !r.out.empty() ? std::stoi(r.out) : -1;
}

// A marquee around the stamp's text and blue box, as fractions of the page from its top left
// ("Drag=FX:FY:TX:TY").
const std::string kOnBox = "0.6373:0.8169:0.7516:0.9116";

class XdoPageCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
    for (const char* tool : {"pdftotext", "pdfinfo", "qpdf"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  }
};

// Deselect All, then Delete Selection with nothing selected: the box stays and Copy Across Pages
// copies it onto pages 2 and 3; then Delete Selection takes it off page 1 alone.
TEST_F(XdoPageCommands, DeselectAllDeleteSelectionAndCopyAcrossPagesChangeOnlyWhatWasChosen) {
  WindowUser user;
  const std::string file = user.dir.file("stamp.pdf");
  writeFile(file, pagesPdf(3, {1}));
  std::optional<Child> window;
  window.emplace(startWindow(
      user, {file},
      {"TAVELO_TEST_VIEW_COMMANDS=3163",
       "TAVELO_TEST_KEYS=Drag=" + kOnBox + ",Cmd=3059,Cmd=3123,Drag=" + kOnBox + ",Cmd=4157,Drag=" + kOnBox +
           ",Cmd=3123",
       "TAVELO_TEST_ANSWERS=form=2|3|#1;ok;form=Ada Lovelace"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "s['document']['modified'] and len(s.get('keys', [])) >= 7", 120)) << readFile(state);
  const std::string away = screenPointOnPage(state, 0, 0.2, 0.5);
  ASSERT_FALSE(away.empty()) << readFile(state);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  const std::string shown = readFile(state);
  window.reset();
  EXPECT_FALSE(stamped(file, 1)) << pageText(file, 1) << shown;
  EXPECT_TRUE(stamped(file, 2)) << pageText(file, 2);
  EXPECT_TRUE(stamped(file, 3)) << pageText(file, 3);
  for (int page = 1; page <= 3; page++)
    EXPECT_NE(pageText(file, page).find("Body " + std::to_string(page)), std::string::npos) << page;
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
}

// Copy Across Pages over more pages than "Num Batch Pages" (2 here) goes in batches without undo:
// asked first, pages 2-3 and 4 are saved to the next numbered file (report-03.pdf gives
// report-04.pdf), which the window then shows; the file opened is left as it was.
TEST_F(XdoPageCommands, CopyAcrossMorePagesThanABatchSavesTheBatchesToTheNextNumberedFile) {
  WindowUser user;
  const std::string file = user.dir.file("report-03.pdf");
  writeFile(file, pagesPdf(5, {1}));
  const std::string original = readFile(file);
  const std::string config = user.home + "/.config/TaveloPDF";
  run("mkdir -p " + q(config));
  writeFile(config + "/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  writeFile(config + "/Corvane PDF.cfg",
            "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n[PREFS]\nNum Batch Pages =2;\n[-- END --]\n");
  std::optional<Child> window;
  window.emplace(startWindow(user, {file},
                             {"TAVELO_TEST_VIEW_COMMANDS=3163", "TAVELO_TEST_KEYS=Drag=" + kOnBox + ",Cmd=4157",
                              "TAVELO_TEST_ANSWERS=form=2|5|#1;ok;ok"}));
  const std::string state = user.statePath();
  const std::string part = user.dir.file("report-04.pdf");
  ASSERT_TRUE(waitForState(state, "s['document']['modified'] and len(s.get('keys', [])) >= 2", 120)) << readFile(state);
  ASSERT_TRUE(waitForState(state, "any('backup of this document' in m for m in s['messages'])", 10)) << readFile(state);
  ASSERT_TRUE(exists(part)) << readFile(state);
  // After the first save pages 2 and 3 have the copy; the second batch is still the window's.
  EXPECT_TRUE(stamped(part, 3)) << pageText(part, 3);
  EXPECT_FALSE(stamped(part, 5)) << pageText(part, 5);
  const std::string away = screenPointOnPage(state, 0, 0.2, 0.5);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  window.reset();
  EXPECT_EQ(readFile(file), original);
  for (int page = 1; page <= 5; page++) {
    EXPECT_TRUE(stamped(part, page)) << page << pageText(part, page);
    EXPECT_NE(pageText(part, page).find("Body " + std::to_string(page)), std::string::npos) << page;
  }
  EXPECT_FALSE(exists(user.dir.file("report-05.pdf")));
  EXPECT_EQ(run("qpdf --check " + q(part)).status, 0);
}

// Delete Across Pages with the even pages of 2-4: page 2 and 4 lose what lies where the selected
// box lies; the source page and page 3 keep theirs.
TEST_F(XdoPageCommands, DeleteAcrossPagesTakesTheObjectsOffTheEvenPagesOfTheRange) {
  WindowUser user;
  const std::string file = user.dir.file("stamps.pdf");
  writeFile(file, pagesPdf(4, {1, 2, 3, 4}));
  std::optional<Child> window;
  window.emplace(startWindow(user, {file},
                             {"TAVELO_TEST_VIEW_COMMANDS=3163",
                              // A click away from the box gives the page the keys again: the dialog
                              // was answered without showing, so the focus never came back from it.
                              "TAVELO_TEST_KEYS=Drag=" + kOnBox + ",Cmd=4158,Click=0.2:0.5",
                              "TAVELO_TEST_ANSWERS=form=2|4|Even pages only|#1;ok;form=Ada Lovelace"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "s['document']['modified'] and len(s.get('keys', [])) >= 3", 120)) << readFile(state);
  const std::string away = screenPointOnPage(state, 0, 0.2, 0.5);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  window.reset();
  EXPECT_TRUE(stamped(file, 1));
  EXPECT_FALSE(stamped(file, 2)) << pageText(file, 2);
  EXPECT_TRUE(stamped(file, 3));
  EXPECT_FALSE(stamped(file, 4)) << pageText(file, 4);
  EXPECT_NE(pageText(file, 2).find("Body 2"), std::string::npos);
}

// In the Text edit tool: a double click on "file" selects it, Delete Selection takes it out, and
// the LTR and RTL marks go in at the caret where it stood.
TEST_F(XdoPageCommands, DeleteSelectionTakesOutTheSelectedWordAndTheDirectionMarksGoInAtTheCaret) {
  WindowUser user;
  const std::string file = user.dir.file("line.pdf");
  writeFile(file, pagesPdf(1, {}));
  // Helvetica 24 from x = 100: "file" lies from about 248 to 278 points.
  std::optional<Child> window;
  window.emplace(startWindow(user, {file},
                             {"TAVELO_TEST_VIEW_COMMANDS=3166",
                              "TAVELO_TEST_KEYS=DClick=0.4297:0.1060,Cmd=3123,Cmd=40422,Cmd=40424",
                              // Helvetica has no glyph for the marks: the editor offers another font.
                              "TAVELO_TEST_ANSWERS=ok;form=Ada Lovelace"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state,
                           "len(s.get('keys', [])) >= 4 and s['textEditor'] and s['textEditor']['editing'] and "
                           "s['textEditor']['block'] == 'Body 1 of the \\u200e\\u200f\\n'",
                           120))
      << readFile(state);
  const std::string away = screenPointOnPage(state, 0, 0.5, 0.95);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  window.reset();
  const std::string text = pageText(file, 1);
  EXPECT_NE(text.find("Body 1 of the"), std::string::npos) << text;
  EXPECT_EQ(text.find("file"), std::string::npos) << text;
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
}

// Split by 3, then the save with text as outlines under a new name.
TEST_F(XdoPageCommands, SplitGivesFilesOfThreeThreeThreeAndOneAndTheOutlineSaveKeepsLooksAndBookmarks) {
  for (const char* tool : {"pdffonts", "pdftoppm", "mutool"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  WindowUser user;
  const std::string file = user.dir.file("ten.pdf");
  const std::string original = user.dir.file("original.pdf");
  writeFile(file, pagesPdf(10, {1, 10}, true));
  run("cp " + q(file) + " " + q(original));
  const std::string parts = user.dir.file("parts");
  ASSERT_EQ(run("mkdir " + q(parts)).status, 0);
  const std::string outlined = user.dir.file("outlined.pdf");
  std::optional<Child> window;
  window.emplace(startWindow(user, {file},
                             {"TAVELO_TEST_KEYS=Cmd=40145,Cmd=3240",
                              "TAVELO_TEST_ANSWERS=form=3|" + parts + ";yes;file=" + outlined + ";form=Ada Lovelace"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "len(s.get('keys', [])) >= 2 and not s['document']['modified'] and "
                                  "s['document']['path'].endswith('outlined.pdf')",
                           120))
      << readFile(state) << readFile(user.dir.file("window.log"));
  window.reset();

  const struct {
    const char* name;
    int pages;
    const char* text;
  } expected[] = {{"ten-001-003.pdf", 3, "Body 1 "}, {"ten-004-006.pdf", 3, "Body 4 "},
                  {"ten-007-009.pdf", 3, "Body 7 "}, {"ten-010-010.pdf", 1, "Body 10 "}};
  for (const auto& part : expected) {
    const std::string path = parts + "/" + part.name;
    EXPECT_EQ(pageCount(path), part.pages) << part.name;
    EXPECT_NE(pageText(path, 1).find(part.text), std::string::npos) << part.name;
  }
  EXPECT_EQ(run("ls " + q(parts) + " | wc -l").out, "4\n");

  // No font and no text is left for a reader to find, and the pages look as they did.
  ASSERT_EQ(pageCount(outlined), 10);
  EXPECT_EQ(runStdout("pdffonts " + q(outlined) + " | tail -n +3 | wc -l").out, "0\n") << run("pdffonts " + q(outlined)).out;
  for (int page : {1, 5, 10}) EXPECT_EQ(pageText(outlined, page).find("Body"), std::string::npos) << page;
  for (int page : {1, 10}) {
    const std::string n = std::to_string(page);
    const std::string a = user.dir.file("a" + n), b = user.dir.file("b" + n);
    run("pdftoppm -r 72 -png -singlefile -f " + n + " -l " + n + " " + q(original) + " " + q(a));
    run("pdftoppm -r 72 -png -singlefile -f " + n + " -l " + n + " " + q(outlined) + " " + q(b));
    const rendertest::Agreement agreement = rendertest::compare(a + ".png", b + ".png");
    EXPECT_TRUE(agreement.error.empty() && agreement.psnr >= 30) << page << ": " << agreement;
  }
  const std::string bookmarks = run("mutool show " + q(outlined) + " outline").out;
  EXPECT_NE(bookmarks.find("Opening"), std::string::npos) << bookmarks;
  EXPECT_NE(bookmarks.find("Closing"), std::string::npos) << bookmarks;
  // The file the document was read from is as it was.
  EXPECT_EQ(readFile(file), readFile(original));
  EXPECT_EQ(run("qpdf --check " + q(outlined)).status, 0);
}

}  // namespace
