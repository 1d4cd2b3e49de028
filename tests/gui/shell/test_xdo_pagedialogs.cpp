// The page dialogs in the real program, on files made at test time, each dialog answered through the
// program's test answers and the document saved with Ctrl+S typed by xdotool; other readers judge
// the files: pdftotext page by page, qpdf's JSON for /Rotate and /CropBox, pdfinfo for the sizes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"
#include "pdf_bytes_testutil.h"

namespace {

// count pages of US Letter, page n showing "Page n" near its top left.
std::string numberedFile(int count, const std::string& word = "Page") {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < count; i++) {
    const int page = 3 + 2 * i;
    kids += std::to_string(page) + " 0 R ";
    const std::string content = "BT /F1 24 Tf 72 700 Td (" + word + " " + std::to_string(i + 1) + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                      std::to_string(3 + 2 * count) + " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return makePdf(objects);
}

std::string pageText(const std::string& file, int page) {
  std::string text = run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + q(file) + " -").out;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\f' || text.back() == ' ')) text.pop_back();
  return text;
}

// "W x H" of each page as pdfinfo gives it.
std::vector<std::string> pageSizes(const std::string& file, int pages) {
  std::vector<std::string> sizes;
  const std::string out = run("pdfinfo -f 1 -l " + std::to_string(pages) + " " + q(file)).out;
  for (int i = 1; i <= pages; i++) {
    const std::string key = "Page " + std::string(i < 10 ? "   " : "  ") + std::to_string(i) + " size: ";
    const size_t at = out.find(key);
    std::string size = at == std::string::npos ? "" : out.substr(at + key.size(), out.find(" pts", at) - at - key.size());
    size.erase(0, size.find_first_not_of(' '));
    sizes.push_back(size);
  }
  return sizes;
}

void writeProfile(const WindowUser& user) {
  // The save asks for the author's name when the profile has none.
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
}

// Delete pages 2 to 5, odd pages only; resize every page to A5 with its content; rotate every page
// clockwise; crop every page to its ink;
// move page 1 after page 4; replace the first page by the first page of another file.
TEST(XdoPageDialogs, DeleteResizeRotateCropReorderAndReplaceFromTheirDialogs) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext") || !have("qpdf") || !have("pdfinfo")) GTEST_SKIP() << "poppler-utils and qpdf are needed";
  WindowUser user;
  writeProfile(user);
  const std::string file = user.dir.file("six.pdf");
  writeFile(file, numberedFile(6));
  const std::string other = user.dir.file("other.pdf");
  writeFile(other, numberedFile(2, "Other"));
  const std::string answers =
      "form=2|5|Odd pages only|#1;"  // Delete Pages: "Page:" 2 to 5, odd pages only
      "form=1|4|A5|||#1|#2|#4|[x];"  // Resize Pages: pages 1 to 4 to A5, the content scaled
      "form=||#0|#2;"               // Rotate Pages: all pages, clockwise
      "form=#1;"                     // Auto Crop: all pages
      "form=1|1|After|4|#3;"         // Re-order: page 1 after page 4
      "file=" + other + ";form=1|1|1";  // Replace page 1 by page 1 of the other file
  std::optional<Child> window;
  window.emplace(startWindow(user, {file},
                             {"TAVELO_TEST_KEYS=Cmd=3145,Cmd=3148,Cmd=3147,Cmd=40021,Cmd=3168,Cmd=40050",
                              "TAVELO_TEST_ANSWERS=" + answers}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and s['view']['fullyDrawn'] and len(s['keys']) == 6", 180)) << readFile(state);
  ASSERT_TRUE(waitForState(state, "s['document']['pageCount'] == 4", 30)) << readFile(state);
  const std::string at = screenPointOfCanvas(state);
  ASSERT_FALSE(at.empty());
  ASSERT_TRUE(saveWithCtrlS(state, at)) << readFile(state);
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  // 1 2 3 4 5 6 less 3 and 5 gives 1 2 4 6; page 1 after page 4 gives 2 4 6 1; then page 1 replaced.
  const std::vector<std::string> texts = {pageText(file, 1), pageText(file, 2), pageText(file, 3), pageText(file, 4)};
  EXPECT_EQ(texts, (std::vector<std::string>{"Other 1", "Page 4", "Page 6", "Page 1"}))
      << readFile(user.state + "/dialogs.json") << readFile(state);
  const std::string json = run("qpdf --json=2 --json-key=pages --json-key=qpdf " + q(file)).out;
  const std::string script = user.dir.file("boxes.py");
  writeFile(script,
            "import json, sys\n"
            "d = json.load(open(sys.argv[1]))\n"
            "objs = d['qpdf'][1]\n"
            "for p in d['pages']:\n"
            "    o = objs['obj:' + p['object']]['value']\n"
            "    print(o.get('/Rotate', 0), o.get('/CropBox'), [round(v) for v in o.get('/MediaBox', [])])\n");
  writeFile(user.dir.file("pages.json"), json);
  const std::string boxes = run("/usr/bin/python3 " + q(script) + " " + q(user.dir.file("pages.json"))).out;
  // Pages 2 to 4 were turned and cropped to their line of text; the replacing page is as its file has it.
  std::vector<std::string> lines;
  for (size_t b = 0, e; (e = boxes.find('\n', b)) != std::string::npos; b = e + 1) lines.push_back(boxes.substr(b, e - b));
  ASSERT_EQ(lines.size(), 4u) << boxes;
  EXPECT_EQ(lines[0].rfind("0 ", 0), 0u) << boxes;  // not turned
  for (int i = 1; i < 4; i++) {
    const std::string& line = lines[size_t(i)];
    EXPECT_EQ(line.rfind("90 [", 0), 0u) << boxes;
    // A5, and the ink of one line of 24-point text scaled with the page from 72, 700: far less high
    // than the page, and left of where it was drawn before the scaling.
    EXPECT_NE(line.find("] [0, 0, 420, 595]"), std::string::npos) << boxes;
    const std::string crop = line.substr(3, line.find(']') - 2);
    const std::string box = run("/usr/bin/python3 -c " +
                                q("import sys; b = eval(sys.argv[1]); print(int(b[3] - b[1] < 60 and b[2] - b[0] < 300 "
                                  "and 40 < b[0] < 60 and 500 < b[1] < 560))") +
                                " " + q(crop)).out;
    EXPECT_EQ(box, "1\n") << line;
  }
}

// Delete pages 2 to 5, odd pages only, then Undo: the six pages are back, in their order.
TEST(XdoPageDialogs, UndoBringsDeletedPagesBack) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf are needed";
  WindowUser user;
  writeProfile(user);
  const std::string file = user.dir.file("six.pdf");
  writeFile(file, numberedFile(6));
  std::optional<Child> window;
  window.emplace(startWindow(user, {file},
                             {"TAVELO_TEST_KEYS=Cmd=3145,End,Cmd=57643,End",
                              "TAVELO_TEST_ANSWERS=form=2|5|Odd pages only|#1"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and s['view']['fullyDrawn'] and len(s['keys']) == 4", 180)) << readFile(state);
  ASSERT_TRUE(waitForState(state, "s['document']['pageCount'] == 6", 30)) << readFile(state);
  // End went to the last of four pages after the deletion, to the last of six after the undo.
  EXPECT_EQ(stateQuery(state, "(s['keys'][1]['currentPage'], s['keys'][3]['currentPage'])"), "(3, 5)") << readFile(state);
  const std::string at = screenPointOfCanvas(state);
  ASSERT_FALSE(at.empty());
  ASSERT_TRUE(saveWithCtrlS(state, at)) << readFile(state);
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  std::vector<std::string> texts;
  for (int i = 1; i <= 6; i++) texts.push_back(pageText(file, i));
  EXPECT_EQ(texts, (std::vector<std::string>{"Page 1", "Page 2", "Page 3", "Page 4", "Page 5", "Page 6"}));
}

// File New with three US Letter pages, then two blank pages of A4 landscape inserted after page 3.
TEST(XdoPageDialogs, FileNewMakesThePagesAskedForAndInsertNewPagesAddsBlankOnes) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdfinfo") || !have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf are needed";
  WindowUser user;
  writeProfile(user);
  const std::string file = user.dir.file("new.pdf");
  std::optional<Child> window;
  window.emplace(startWindow(user, {},
                             {"TAVELO_TEST_COMMANDS=57600", "TAVELO_TEST_KEYS=Cmd=3180",
                              "TAVELO_TEST_ANSWERS=form=3|US Letter|#0|#2;form=2|After|3|A4|||#2|#4|#7;file=" + file}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and s['view']['fullyDrawn'] and len(s['keys']) == 1", 180)) << readFile(state);
  ASSERT_TRUE(waitForState(state, "s['document']['pageCount'] == 5", 30)) << readFile(state);
  const std::string at = screenPointOfCanvas(state);
  ASSERT_FALSE(at.empty());
  ASSERT_TRUE(saveWithCtrlS(state, at)) << readFile(state);
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  EXPECT_NE(run("pdfinfo " + q(file)).out.find("Pages:           5\n"), std::string::npos);
  EXPECT_EQ(pageSizes(file, 5), (std::vector<std::string>{"612 x 792", "612 x 792", "612 x 792", "842 x 595",
                                                           "842 x 595"}));
}


// Insert From Document with a PNG: the picture becomes a page of its size after page 1, which
// pdfimages and pdftoppm see there.
TEST(XdoPageDialogs, InsertFromDocumentPutsAPictureOnAPageOfItsOwn) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdfinfo") || !have("pdfimages") || !have("convert")) GTEST_SKIP() << "poppler-utils and imagemagick are needed";
  WindowUser user;
  writeProfile(user);
  const std::string file = user.dir.file("two.pdf");
  writeFile(file, numberedFile(2));
  const std::string picture = user.dir.file("green.png");
  ASSERT_EQ(run("convert -size 240x160 xc:'#00ff00' " + q(picture)).status, 0);
  std::optional<Child> window;
  window.emplace(startWindow(user, {file},
                             {"TAVELO_TEST_KEYS=Cmd=3144", "TAVELO_TEST_ANSWERS=file=" + picture + ";form=||After|1"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and s['view']['fullyDrawn'] and len(s['keys']) == 1", 180)) << readFile(state);
  ASSERT_TRUE(waitForState(state, "s['document']['pageCount'] == 3", 30)) << readFile(state);
  const std::string at = screenPointOfCanvas(state);
  ASSERT_FALSE(at.empty());
  ASSERT_TRUE(saveWithCtrlS(state, at)) << readFile(state);
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  EXPECT_EQ(pageSizes(file, 3), (std::vector<std::string>{"612 x 792", "240 x 160", "612 x 792"}));
  EXPECT_EQ(run("pdfimages -list " + q(file) + " | awk 'NR > 2 { print $1, $4, $5 }'").out, "2 240 160\n");
  EXPECT_EQ(run("pdftoppm -r 72 -f 2 -l 2 -x 120 -y 80 -W 1 -H 1 " + q(file) + " | tail -c 3 | od -An -tu1").out,
            "   0 255   0\n");
  EXPECT_EQ(pageText(file, 3), "Page 2");
}

}  // namespace

namespace {

// Insert Image puts the chosen picture on the page the window shows and selects it; Change Source
// then puts a second picture in its place; the save keeps the second one only.
TEST(XdoPageDialogs, InsertImageAndChangeSourcePutThePictureOnTheShownPage) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdfimages") || !have("convert")) GTEST_SKIP() << "poppler-utils and imagemagick are needed";
  WindowUser user;
  writeProfile(user);
  const std::string file = user.dir.file("two.pdf");
  writeFile(file, numberedFile(2));
  const std::string green = user.dir.file("green.png"), red = user.dir.file("red.png");
  ASSERT_EQ(run("convert -size 240x160 xc:'#00ff00' " + q(green)).status, 0);
  ASSERT_EQ(run("convert -size 90x60 xc:'#ff0000' " + q(red)).status, 0);
  std::optional<Child> window;
  window.emplace(startWindow(user, {file},
                             {"TAVELO_TEST_KEYS=Cmd=3056,Cmd=3114", "TAVELO_TEST_ANSWERS=file=" + green + ";file=" + red}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and s['view']['fullyDrawn'] and len(s['keys']) == 2", 180)) << readFile(state);
  ASSERT_TRUE(waitForState(state, "s['document']['modified']", 30)) << readFile(state);
  const std::string at = screenPointOfCanvas(state);
  ASSERT_FALSE(at.empty());
  ASSERT_TRUE(saveWithCtrlS(state, at)) << readFile(state);
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  EXPECT_EQ(run("pdfimages -list " + q(file) + " | awk 'NR > 2 { print $1, $4, $5 }'").out, "1 90 60\n");
  EXPECT_EQ(pageText(file, 1), "Page 1");
}

}  // namespace
