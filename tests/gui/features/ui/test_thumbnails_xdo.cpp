// The thumbnail pane of the real program, driven with xdotool: a click on a thumbnail goes to its
// page, Delete deletes the selected page and a drag moves one before another, as the saved file shows
// to qpdf and pdftotext, also when the drag's press comes right after a click; the thumbnails of a
// long file are drawn on their worker while the page view keeps turning pages.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/shell/xdo_testutil.h"
#include "pdf_bytes_testutil.h"

namespace {

// count pages with "Body N" at the top; with busy, every page also draws one shared content stream
// of many small filled squares, so that a picture takes a while to draw, and the file asks to open
// with its thumbnails shown.
std::string bodyPagesPdf(int count, bool busy = false) {
  const int first = busy ? 5 : 4;
  std::vector<std::string> objects = {busy ? "<< /Type /Catalog /Pages 2 0 R /PageMode /UseThumbs >>"
                                           : "<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < count; i++) kids += std::to_string(first + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  if (busy) {
    std::string squares;
    for (int y = 0; y < 120; y++)
      for (int x = 0; x < 100; x++)
        squares += std::to_string(0.1 + 0.8 * ((x * 7 + y * 3) % 10) / 10.0) + " g " + std::to_string(40 + x * 5) + " " +
                   std::to_string(60 + y * 5) + " 4 4 re f\n";
    objects.push_back("<< /Length " + std::to_string(squares.size()) + " >>\nstream\n" + squares + "endstream");
  }
  for (int i = 0; i < count; i++) {
    const std::string content = "BT /F1 24 Tf 100 720 Td (Body " + std::to_string(i + 1) + " of the file) Tj ET";
    const std::string contents = busy ? "[4 0 R " + std::to_string(first + 1 + 2 * i) + " 0 R]"
                                      : std::to_string(first + 1 + 2 * i) + " 0 R";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + contents + " >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return makePdf(objects);
}

std::string pageText(const std::string& file, int page) {
  const std::string n = std::to_string(page);
  return runStdout("pdftotext -f " + n + " -l " + n + " " + q(file) + " -").out;
}

// The middle of the index-th thumbnail on the screen, as "X Y"; empty while it is not shown.
std::string thumbnailPoint(const std::string& state, int index) {
  return stateQuery(state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) "
                           "// 2))(s['thumbnails']['items'][" + std::to_string(index) + "]['rect'])");
}

class ThumbnailsXdo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
    for (const char* tool : {"pdftotext", "qpdf"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  }
};

TEST_F(ThumbnailsXdo, AClickGoesToThePageDeleteAndADragChangeTheSavedFile) {
  WindowUser user;
  const std::string file = user.dir.file("five.pdf");
  writeFile(file, bodyPagesPdf(5));
  // The pane is shown by its command; Delete asks before it deletes, and the save asks for the
  // user's name.
  Child window = startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=40334", "TAVELO_TEST_ANSWERS=yes;form=Ada Lovelace"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) +
                                      " and s['thumbnails'] and s['thumbnails']['count'] == 5 and "
                                      "s['thumbnails']['rendered'] == 5 and s['thumbnails']['items'][2]['rect'] and "
                                      "s['thumbnails']['selected'] == [0]",
                           120))
      << readFile(state) << readFile(log);

  // The pane may still be laying its cells out on a loaded machine: the click is made again where
  // the third thumbnail is then, until it lands.
  std::string third;
  bool shown = false;
  for (int attempt = 0; attempt < 4 && !shown; attempt++) {
    third = thumbnailPoint(state, 2);
    ASSERT_FALSE(third.empty());
    ASSERT_EQ(xdo(state, "mousemove " + third + " sleep 0.3 click 1").status, 0);
    shown = waitForState(state, "s['view']['pageBox'] == '3 / 5' and s['thumbnails']['selected'] == [2]", 15);
  }
  ASSERT_TRUE(shown) << readFile(state) << readFile(log);

  // Delete on the selected thumbnail: page 3 goes.
  ASSERT_EQ(xdo(state, "mousemove " + third + " sleep 0.3 key Delete").status, 0);
  ASSERT_TRUE(waitForState(state, "s['thumbnails']['count'] == 4 and s['view']['pageBox'].endswith('/ 4') and "
                                  "s['document']['modified']",
                           60))
      << readFile(state) << readFile(log);

  // A thumbnail dragged onto the one above it goes before it: the two shown first change places.
  ASSERT_TRUE(waitForState(state, "len([e for e in s['thumbnails']['items'] if e['rect']]) >= 2", 30)) << readFile(state);
  const int above = std::stoi(stateQuery(state, "[i for i, e in enumerate(s['thumbnails']['items']) if e['rect']][0]"));
  ASSERT_LT(above, 3);
  const std::string dragged = thumbnailPoint(state, above + 1);
  const std::string onto = thumbnailPoint(state, above);
  ASSERT_FALSE(dragged.empty());
  ASSERT_FALSE(onto.empty());
  std::string steps = "mousemove " + dragged + " sleep 0.3 mousedown 1 sleep 0.2";
  const int fromY = std::stoi(dragged.substr(dragged.find(' ') + 1));
  const int toY = std::stoi(onto.substr(onto.find(' ') + 1));
  const std::string x = dragged.substr(0, dragged.find(' '));
  for (int i = 1; i <= 8; i++) steps += " mousemove " + x + " " + std::to_string(fromY + (toY - fromY) * i / 8) + " sleep 0.1";
  steps += " sleep 0.3 mouseup 1 sleep 0.5";
  ASSERT_EQ(xdo(state, steps).status, 0);
  ASSERT_TRUE(waitForState(state, "s['thumbnails']['selected'] == [" + std::to_string(above) + "] and s['thumbnails']['count'] == 4", 60))
      << readFile(state) << readFile(log);

  const std::string page = screenPointOnPage(state, 0, 0.5, 0.5);
  ASSERT_FALSE(page.empty());
  ASSERT_TRUE(saveWithCtrlS(state, page)) << readFile(state) << readFile(log);
  // The saved file is loaded again: its pages are pictured from it.
  EXPECT_TRUE(waitForState(state, "s['thumbnails']['count'] == 4 and s['thumbnails']['rendered'] == 4", 60))
      << readFile(state);
  EXPECT_EQ(runStdout("qpdf --show-npages " + q(file)).out, "4\n");
  std::vector<std::string> expected = {"Body 1", "Body 2", "Body 4", "Body 5"};
  std::swap(expected[size_t(above)], expected[size_t(above) + 1]);
  for (int i = 0; i < 4; i++)
    EXPECT_NE(pageText(file, i + 1).find(expected[i]), std::string::npos) << i + 1 << ": " << pageText(file, i + 1);
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
}

// A press soon after a click comes as a double click: it still starts a drag, and the page moves.
TEST_F(ThumbnailsXdo, ADragStartedRightAfterAClickMovesThePage) {
  WindowUser user;
  const std::string file = user.dir.file("three.pdf");
  writeFile(file, bodyPagesPdf(3));
  Child window = startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=40334"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) +
                                      " and s['thumbnails'] and s['thumbnails']['rendered'] == 3 and "
                                      "s['thumbnails']['items'][1]['rect'] and s['thumbnails']['selected'] == [0]",
                           120))
      << readFile(state) << readFile(log);
  // The second thumbnail is selected first, again until the click lands where the cells settled.
  std::string second;
  bool shown = false;
  for (int attempt = 0; attempt < 4 && !shown; attempt++) {
    second = thumbnailPoint(state, 1);
    ASSERT_FALSE(second.empty());
    ASSERT_EQ(xdo(state, "mousemove " + second + " sleep 0.3 click 1").status, 0);
    shown = waitForState(state, "s['view']['pageBox'] == '2 / 3' and s['thumbnails']['selected'] == [1]", 15);
  }
  ASSERT_TRUE(shown) << readFile(state) << readFile(log);
  ASSERT_EQ(xdo(state, "sleep 1").status, 0);

  // A click and at once a press on it, dragged onto the first thumbnail: it goes before it.
  const std::string onto = thumbnailPoint(state, 0);
  ASSERT_FALSE(onto.empty());
  std::string steps = "mousemove " + second + " sleep 0.3 click 1 mousedown 1 sleep 0.2";
  const int fromY = std::stoi(second.substr(second.find(' ') + 1));
  const int toY = std::stoi(onto.substr(onto.find(' ') + 1));
  const std::string x = second.substr(0, second.find(' '));
  for (int i = 1; i <= 8; i++) steps += " mousemove " + x + " " + std::to_string(fromY + (toY - fromY) * i / 8) + " sleep 0.1";
  steps += " sleep 0.3 mouseup 1 sleep 0.5";
  ASSERT_EQ(xdo(state, steps).status, 0);
  EXPECT_TRUE(waitForState(state, "s['thumbnails']['selected'] == [0] and s['thumbnails']['count'] == 3 and "
                                  "s['document']['modified']",
                           60))
      << readFile(state) << readFile(log);
}

// A long file that opens with its thumbnails shown: the pictures come one by one from the worker,
// and page turns are answered while it is still drawing them.
TEST_F(ThumbnailsXdo, PagesTurnWhileTheWorkerDrawsTheThumbnailsOfALongFile) {
  WindowUser user;
  const std::string file = user.dir.file("long.pdf");
  writeFile(file, bodyPagesPdf(1000, true));
  Child window = startWindow(user, {file});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) +
                                      " and s['thumbnails'] and s['thumbnails']['shown'] and "
                                      "s['thumbnails']['count'] == 1000 and "
                                      "s['thumbnails']['rendered'] >= 1 and s['thumbnails']['working']",
                           120))
      << readFile(state) << readFile(log);
  const std::string page = screenPointOfCanvas(state);
  ASSERT_FALSE(page.empty());
  ASSERT_EQ(xdo(state, "mousemove " + page + " sleep 0.2 click 1").status, 0);
  for (int turn = 2; turn <= 6; turn++) {
    ASSERT_EQ(xdo(state, "key Next").status, 0);
    ASSERT_TRUE(waitForState(state, "s['view']['pageBox'] == '" + std::to_string(turn) + " / 1000'", 60))
        << turn << readFile(state) << readFile(log);
  }
  // The turns were done while the worker was still at work: not every picture is there yet.
  EXPECT_EQ(stateQuery(state, "s['thumbnails']['working'] and s['thumbnails']['rendered'] < 1000"), "True")
      << readFile(state);
  // The selection follows the page shown.
  EXPECT_TRUE(waitForState(state, "s['thumbnails']['selected'] == [5]", 30)) << readFile(state);
}

}  // namespace
