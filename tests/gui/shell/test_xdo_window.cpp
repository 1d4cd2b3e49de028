// The real program driven from outside, as a user does: keys typed on the display reach the page
// view, and the state the program writes follows them.
#include <gtest/gtest.h>

#include <csignal>

#include "gui/shell/xdo_testutil.h"

namespace {

TEST(XdoWindow, KeysTypedOnTheDisplayTurnThePages) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("five.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:5", pdf)) GTEST_SKIP() << "reportlab is not installed";
  Child window = startWindow(user, {pdf});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, kViewSettled, 90)) << readFile(log);
  ASSERT_TRUE(clickCanvasForKeys(state)) << readFile(state);
  ToolRun r = xdo(state, "sleep 1 key End");
  ASSERT_EQ(r.status, 0) << r.out;

  EXPECT_TRUE(waitForState(state, "s['view']['currentPage'] == 4 and s['view']['pageBox'] == '5 / 5'", 60))
      << readFile(state) << readFile(log);
  ASSERT_EQ(xdo(state, "key Home").status, 0);
  EXPECT_TRUE(waitForState(state, "s['view']['currentPage'] == 0 and s['view']['scroll'][1] < 10", 60)) << readFile(state);
  // The start listed the program among the desktop's programs for PDF files, with its icon, and
  // made it nobody's default.
  const std::string entry = readFile(user.home + "/.local/share/applications/tavelopdf.desktop");
  EXPECT_NE(entry.find("MimeType=application/pdf;"), std::string::npos) << entry;
  EXPECT_NE(entry.find("TaveloPDF %f \"*print\"\n"), std::string::npos) << entry;
  EXPECT_TRUE(exists(user.home + "/.local/share/icons/hicolor/scalable/apps/tavelopdf.svg"));
  EXPECT_FALSE(exists(user.home + "/.config/mimeapps.list"));
}

// A dialog opens in front with the keys in its first field: "2" typed and Enter delete page 2,
// not the current page the field was preset to.
TEST(XdoWindow, DeletePagesDeletesThePageTypedIntoItsField) {
  if (!haveXdotool() || !have("pdftotext")) GTEST_SKIP() << "xdotool, xvfb-run, python3 and pdftotext are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("five.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:5", pdf)) GTEST_SKIP() << "reportlab is not installed";
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3145"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "s['document']['pageCount'] == 5", 90)) << readFile(log);
  // Typed once the dialog is there (a loaded machine or the sanitizers may take seconds to show it).
  ASSERT_EQ(xdo(state, "search --sync --onlyvisible --name '^Delete Pages$' sleep 0.5 type 2").status, 0);
  ASSERT_EQ(xdo(state, "sleep 0.5 key Return").status, 0);
  ASSERT_TRUE(waitForState(state, "s['document']['pageCount'] == 4", 60)) << readFile(state) << readFile(log);
  // Saved with Ctrl+S; the author name the first save asks for is typed into its dialog too.
  ASSERT_TRUE(clickCanvasForKeys(state)) << readFile(state);
  ASSERT_EQ(xdo(state, "key ctrl+s search --sync --onlyvisible --name '^User Name$' sleep 0.5 type Ada").status, 0);
  ASSERT_EQ(xdo(state, "sleep 0.5 key Return").status, 0);
  ASSERT_TRUE(waitForState(state, "not s['document']['modified']", 120)) << readFile(state) << readFile(log);
  std::string pages;
  for (const char c : run("pdftotext " + q(pdf) + " -").out)
    if (c >= '0' && c <= '9') pages += c;
  EXPECT_EQ(pages, "1345");
}

// The password of a file opened at the start is asked in front of the frame, with the keys in
// its field: the typed password opens the file.
TEST(XdoWindow, ThePasswordDialogTakesTheKeysInFrontOfTheFrame) {
  if (!haveXdotool() || !have("qpdf")) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  WindowUser user;
  const std::string plain = user.dir.file("plain.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:2", plain)) GTEST_SKIP() << "reportlab is not installed";
  const std::string pdf = user.dir.file("locked.pdf");
  ASSERT_EQ(run("qpdf --encrypt user owner 256 -- " + q(plain) + " " + q(pdf)).status, 0);
  Child window = startWindow(user, {pdf});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "s['frame']['shown']", 90)) << readFile(log);
  const ToolRun focused = xdo(state, "search --sync --onlyvisible --name '^Password$' sleep 1 getwindowfocus getwindowname");
  ASSERT_EQ(focused.status, 0) << focused.out;
  EXPECT_NE(focused.out.find("Password"), std::string::npos) << focused.out;
  ASSERT_EQ(xdo(state, "type user").status, 0);
  ASSERT_EQ(xdo(state, "sleep 0.5 key Return").status, 0);
  EXPECT_TRUE(waitForState(state, "s['document']['loaded'] and s['document']['pageCount'] == 2", 90))
      << readFile(state) << readFile(log);
}

// After Save As the tab, the window list and the frame's title name the new file.
TEST(XdoWindow, SaveAsNamesTheWindowAfterTheNewFile) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("first.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:2", pdf)) GTEST_SKIP() << "reportlab is not installed";
  const std::string copy = user.dir.file("second.pdf");
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=57604", "TAVELO_TEST_ANSWERS=form=Ada;file=" + copy});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "len(s['viewCommands']) == 1", 90)) << readFile(state) << readFile(log);
  EXPECT_TRUE(exists(copy)) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['windows']"), "['second.pdf']") << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['frame']['title'].startswith('second.pdf')"), "True") << readFile(state);
}

// A SIGTERM while a file is being opened (its password asked for) ends the program cleanly: the
// dialog is cancelled, the opening stops, and the frame closes once the stack has unwound.
TEST(XdoWindow, ASigtermWhileAFileOpensEndsTheProgramCleanly) {
  if (!haveXdotool() || !have("qpdf")) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  WindowUser user;
  const std::string plain = user.dir.file("plain.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:2", plain)) GTEST_SKIP() << "reportlab is not installed";
  const std::string pdf = user.dir.file("locked.pdf");
  ASSERT_EQ(run("qpdf --encrypt user owner 256 -- " + q(plain) + " " + q(pdf)).status, 0);
  Child window = startWindow(user, {pdf});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "s['frame']['shown']", 90)) << readFile(log);
  ASSERT_EQ(xdo(state, "search --sync --onlyvisible --name '^Password$'").status, 0) << readFile(log);
  const std::string pid = stateQuery(state, "s['process']['pid']");
  ASSERT_FALSE(pid.empty());
  kill(pid_t(std::stol(pid)), SIGTERM);
  ASSERT_TRUE(window.wait(60)) << readFile(log);
  EXPECT_EQ(window.status, 0) << readFile(log);
  EXPECT_FALSE(exists(user.instanceFolder() + "/instance.lock"));
}

}  // namespace
