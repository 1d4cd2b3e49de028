// The object clipboard between two running instances of the real program on one display, driven
// by xdotool as a user's pointer and keyboard: a box picked with the Object tool and copied with
// Ctrl+C in the first is pasted with Ctrl+V in the second, which has no copy of its own and reads
// the clipboard file the first one named; a PNG that another program (xclip) offers is pasted as
// one more image. The second instance's saved file is judged by pdftoppm and pdfimages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "pdf_testutil.h"
#include "raster_testutil.h"

namespace {

// A letter page with content and resources.
std::string letterPage(const std::string& content, const std::string& resources, const std::string& more = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources + " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  if (!more.empty()) objects.push_back(more);
  return makePdf(objects);
}

// The images pdfimages lists on the file's pages; -1 when it fails.
int imageCount(const std::string& pdf) {
  const ToolRun r = runStdout("pdfimages -list " + q(pdf) + " 2>/dev/null");
  if (r.status != 0) return -1;
  int lines = 0;
  for (char c : r.out) lines += c == '\n';
  return lines - 2;  // the heading and its rule
}

// Ctrl+key with the pointer over the page at at, until done() (each try waited on for 30 s). A key
// the window did not get is pressed again, up to three times in all, but only while unchanged()
// says it had no effect: a second paste after a slow first one would paste twice.
bool ctrlKeyUntil(const std::string& state, const std::string& at, const char* key, const std::function<bool(double)>& done,
                  const std::string& unchanged) {
  for (int attempt = 0; attempt < 3; attempt++) {
    if (attempt > 0 && stateQuery(state, "bool(" + unchanged + ")") != "True") return false;
    if (xdo(state, "mousemove " + at + " sleep 0.3 key ctrl+" + key).status != 0) return false;
    if (done(30)) return true;
  }
  return false;
}

// A click on the canvas beside the page gives it the keys, as a user's does, and picks nothing;
// true once the state says the canvas has the focus.
bool keysToCanvas(const std::string& state) {
  const std::string at = stateQuery(state, "(lambda c, p: '%d %d' % (s['frame']['x'] + (c[0] + p[0]) // 2, "
                                           "s['frame']['y'] + (c[1] + c[3]) // 2))(s['view']['canvasRect'], "
                                           "s['view']['pageRects'][0])");
  return !at.empty() && xdo(state, "mousemove " + at + " sleep 0.3 click 1").status == 0 &&
         waitForState(state, "s['view']['focus']", 30);
}

TEST(ObjClipXdo, ABoxCopiedInOneInstancePastesInASecondAndAPngOfXclipPastesAsAnImage) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftoppm") || !have("pdfimages") || !have("xclip")) GTEST_SKIP() << "poppler-utils and xclip are needed";
  WindowUser user;
  // The first document: a blue box from (100, 500) to (200, 580). The second: one small picture.
  const std::string first = user.dir.file("box.pdf");
  writeFile(first, letterPage("0 0 1 rg 100 500 100 80 re f", "<< >>"));
  const std::string second = user.dir.file("picture.pdf");
  writeFile(second, letterPage("q 60 0 0 60 400 100 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
                               "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                               "/BitsPerComponent 8 /Length 12 >>\nstream\nzzz000zzz000\nendstream"));
  ASSERT_EQ(imageCount(second), 1);
  ASSERT_EQ(blueBox(user.dir, second), "none\n");

  // The Object tool from the start; the first save asks for the user's name.
  const std::vector<std::string> objectTool = {"TAVELO_TEST_VIEW_COMMANDS=3163", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"};
  std::optional<Child> one;
  one.emplace(startWindow(user, {first}, objectTool));
  const std::string state1 = user.statePath();
  const std::string settled = std::string(kViewSettled) + " and s['view']['mouseMode'] == 12";
  ASSERT_TRUE(waitForState(state1, settled, 90)) << readFile(user.dir.file("window.log"));

  // Pick the box and copy it: the engine writes the clipboard file in the user's private folder.
  const std::string box = screenPointOnPage(state1, 0, 150.0 / 612, (792 - 540) / 792.0);
  ASSERT_FALSE(box.empty());
  ASSERT_EQ(xdo(state1, "mousemove " + box + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state1, "s['viewObjects']['selected'] == 1", 30)) << readFile(state1);
  const std::string folder = user.runtime + "/taveloPDF";
  const std::string clip = folder + "/pallexClipboard";
  // A copy may be made again: it writes the same file.
  ASSERT_TRUE(ctrlKeyUntil(state1, box, "c", [&](double s) { return waitForFile(clip, s); }, "True")) << readFile(state1);
  struct stat status;
  ASSERT_EQ(lstat(folder.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(clip.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_uid, geteuid());
  EXPECT_EQ(status.st_mode & 077, 0u);

  // The second instance, on top of the first: Ctrl+V brings the box at its place on the page.
  const std::string state2Dir = user.dir.file("state2");
  const std::string state2 = state2Dir + "/state.json";
  std::optional<Child> two;
  two.emplace(startSecondInstance(user, state1, state2Dir, second, objectTool));
  ASSERT_TRUE(waitForState(state2, settled, 90)) << readFile(state2Dir + ".log");
  ASSERT_NE(stateQuery(state2, "s['process']['pid']"), stateQuery(state1, "s['process']['pid']"));
  ASSERT_TRUE(keysToCanvas(state2)) << readFile(state2);
  const std::string over = screenPointOnPage(state2, 0, 0.5, 0.3);
  const std::string away = screenPointOnPage(state2, 0, 0.3, 0.9);
  const std::string unmodified = "not s['document']['modified']";
  auto pasted = [&](double s) {
    return waitForState(state2, "s['document']['modified'] and s['viewObjects']['selected'] >= 1", s);
  };
  ASSERT_TRUE(ctrlKeyUntil(state2, over, "v", pasted, unmodified)) << readFile(state2);
  ASSERT_TRUE(saveWithCtrlS(state2, away)) << readFile(state2);
  EXPECT_EQ(blueBox(user.dir, second), "100 500 200 580\n");
  EXPECT_EQ(imageCount(second), 1);

  // A PNG on the clipboard from another program: one more image, the box and the first kept.
  const std::string png = user.dir.file("red.png");
  ASSERT_TRUE(writeSolidPng(png, 20, 10, 255, 0, 0));
  const std::string display = "DISPLAY=" + q(stateQuery(state2, "s['process']['display']")) +
                              " XAUTHORITY=" + q(stateQuery(state2, "s['process']['xauthority']"));
  // xclip stays to serve the clipboard until the display ends; its output is not waited for.
  ASSERT_EQ(run(display + " xclip -selection clipboard -t image/png -i " + q(png) + " >/dev/null 2>&1").status, 0);
  ASSERT_TRUE(objectToolAgain(state2)) << readFile(state2);
  ASSERT_TRUE(keysToCanvas(state2)) << readFile(state2);
  ASSERT_TRUE(ctrlKeyUntil(state2, over, "v", pasted, unmodified)) << readFile(state2);
  ASSERT_TRUE(saveWithCtrlS(state2, away)) << readFile(state2);
  EXPECT_EQ(imageCount(second), 2);
  // The picture is fitted into the visible area and may cover part of the box.
  EXPECT_NE(blueBox(user.dir, second), "none\n");
  EXPECT_EQ(stateQuery(state1, "s['messages']"), "[]");
  EXPECT_EQ(stateQuery(state2, "s['messages']"), "[]");
  two.reset();
  one.reset();
  if (have("qpdf")) {
    const ToolRun check = run("qpdf --check " + q(second));
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

}  // namespace
