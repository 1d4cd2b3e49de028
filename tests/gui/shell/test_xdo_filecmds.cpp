// The File menu's copies of the active document in the real program: Attach to Email hands a
// recording xdg-email (first on PATH) a private copy with the document's pages and name, gone when
// the program ends; Save as Final writes a file without the editor's own data whose pages render
// as the document's do.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// The value after "--attach" in the recorded arguments, one per line.
std::string attachmentOf(const std::string& args) {
  const std::string key = "--attach\n";
  const size_t at = args.find(key);
  if (at == std::string::npos) return std::string();
  const size_t from = at + key.size();
  return args.substr(from, args.find('\n', from) - from);
}

TEST(XdoFileCommands, AttachToEmailHandsTheMailProgramAPrivateCopy) {
  if (!haveXdotool() || !have("qpdf")) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("Report 3.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:3", pdf)) GTEST_SKIP() << "reportlab is not installed";
  // The recording mail program: its arguments, its attachment's folder mode and page count.
  const std::string bin = user.dir.file("bin");
  run("mkdir -p " + q(bin));
  writeFile(bin + "/xdg-email",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + q(user.dir.file("mail-args.new")) +
                "\nwhile [ $# -gt 0 ]; do [ \"$1\" = --attach ] && { stat -c %a \"$(dirname \"$2\")\" > " +
                q(user.dir.file("mail-folder")) + "; qpdf --show-npages \"$2\" > " + q(user.dir.file("mail-pages")) +
                "; }; shift; done\nmv " + q(user.dir.file("mail-args.new")) + " " + q(user.dir.file("mail-args")) +
                "\n");
  run("chmod +x " + q(bin + "/xdg-email"));
  std::optional<Child> window;
  window.emplace(startWindow(user, {pdf},
                             {"PATH=" + bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
                              "TAVELO_TEST_VIEW_COMMANDS=4716"}));
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForFile(user.dir.file("mail-args"), 90)) << readFile(state) << readFile(log);
  ASSERT_TRUE(waitForState(state, "len(s['viewCommands']) == 1", 60)) << readFile(state) << readFile(log);
  const std::string copy = attachmentOf(readFile(user.dir.file("mail-args")));
  EXPECT_EQ(copy.substr(copy.rfind('/') + 1), "Report 3.pdf") << copy;
  EXPECT_EQ(copy.rfind(user.runtime + "/", 0), 0u) << copy;  // the per-user temporary folder
  EXPECT_EQ(readFile(user.dir.file("mail-folder")), "700\n");
  EXPECT_EQ(readFile(user.dir.file("mail-pages")), "3\n");
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  EXPECT_EQ(stateQuery(state, "s['document']['modified']"), "False");
  EXPECT_TRUE(exists(copy));  // the mail program may still read it
  // Ended as the desktop ends a program (SIGTERM), it removes the copy and its folder.
  const int program = std::atoi(stateQuery(state, "s['process']['pid']").c_str());
  ASSERT_GT(program, 0);
  kill(program, SIGTERM);
  EXPECT_TRUE(window->wait(60)) << readFile(log);
  EXPECT_FALSE(exists(copy));
  EXPECT_FALSE(exists(copy.substr(0, copy.rfind('/'))));
}

TEST(XdoFileCommands, SaveAsFinalLeavesTheEditorsDataOutAndDrawsAsBefore) {
  if (!haveXdotool() || !have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "xdotool, qpdf and pdftoppm are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("draft.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:2", pdf)) GTEST_SKIP() << "reportlab is not installed";
  const std::string final = user.dir.file("final.pdf");
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=40048",
                                           "TAVELO_TEST_ANSWERS=ok;form=Ada;file=" + final});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "len(s['viewCommands']) == 1", 90)) << readFile(state) << readFile(log);
  ASSERT_TRUE(waitForFilledFile(final, 60)) << readFile(state) << readFile(log);
  EXPECT_EQ(run("qpdf --check " + q(final)).status, 0);
  const std::string body = run("qpdf --qdf --object-streams=disable " + q(final) + " -").out;
  EXPECT_EQ(body.find("/Pallex"), std::string::npos);
  for (int page = 1; page <= 2; page++) {
    const std::string n = std::to_string(page);
    run("pdftoppm -r 50 -f " + n + " -l " + n + " -gray " + q(pdf) + " " + q(user.dir.file("a" + n)));
    run("pdftoppm -r 50 -f " + n + " -l " + n + " -gray " + q(final) + " " + q(user.dir.file("b" + n)));
    EXPECT_EQ(run("cmp " + q(user.dir.file("a" + n + "-" + n + ".pgm")) + " " + q(user.dir.file("b" + n + "-" + n + ".pgm")))
                  .status,
              0)
        << "page " << page;
  }
}

// Save as PDF/A writes the chosen file as a PDF/A document: its metadata names the part and
// conformance, it carries an output intent, and its pages draw as before.
TEST(XdoFileCommands, SaveAsPdfaWritesAPdfaDocumentThatDrawsAsBefore) {
  if (!haveXdotool() || !have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "xdotool, qpdf and pdftoppm are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("report.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:2", pdf)) GTEST_SKIP() << "reportlab is not installed";
  const std::string out = user.dir.file("archive.pdf");
  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=40417", "TAVELO_TEST_ANSWERS=ok;form=Ada;file=" + out});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "len(s['viewCommands']) == 1", 90)) << readFile(state) << readFile(log);
  ASSERT_TRUE(waitForFilledFile(out, 60)) << readFile(state) << readFile(log);
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::string body = run("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
  EXPECT_NE(body.find("pdfaid:part"), std::string::npos);
  EXPECT_NE(body.find("/OutputIntents"), std::string::npos);
  EXPECT_EQ(run("qpdf --show-encryption " + q(out)).out.find("not encrypted") != std::string::npos, true);
  for (int page = 1; page <= 2; page++) {
    const std::string n = std::to_string(page);
    run("pdftoppm -r 50 -f " + n + " -l " + n + " -gray " + q(pdf) + " " + q(user.dir.file("a" + n)));
    run("pdftoppm -r 50 -f " + n + " -l " + n + " -gray " + q(out) + " " + q(user.dir.file("b" + n)));
    EXPECT_EQ(run("cmp " + q(user.dir.file("a" + n + "-" + n + ".pgm")) + " " + q(user.dir.file("b" + n + "-" + n + ".pgm")))
                  .status,
              0)
        << "page " << page;
  }
}

// Open in New Window starts the program again with the chosen file, in a process of its own.
TEST(XdoFileCommands, OpenInNewWindowStartsAnotherProgramWithTheFile) {
  if (!haveXdotool() || !have("pgrep")) GTEST_SKIP() << "xdotool, xvfb-run, python3 and pgrep are needed";
  WindowUser user;
  const std::string first = user.dir.file("first.pdf"), second = user.dir.file("second.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:1", first) || !makeWindowTestPdf(user.dir, "pages:2", second))
    GTEST_SKIP() << "reportlab is not installed";
  Child window = startWindow(user, {first}, {"TAVELO_TEST_VIEW_COMMANDS=3182", "TAVELO_TEST_ANSWERS=file=" + second});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  // "[T]" keeps pgrep from finding its own shell, whose command line holds the pattern.
  const std::string look = "pgrep -f -- " + q("[T]aveloPDF " + second + " /wtop=");
  std::string started;
  for (int i = 0; i < 600 && started.empty(); i++) {
    started = run(look).out;
    if (started.empty()) usleep(100000);
  }
  ASSERT_FALSE(started.empty()) << readFile(state) << readFile(log);
  const int pid = std::atoi(started.c_str());
  EXPECT_NE(std::to_string(pid), stateQuery(state, "s['process']['pid']"));
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  kill(pid, SIGKILL);
}

// With "Open in the current tab" a file takes the place of the active document, and a file that
// is open already only comes forward.
TEST(XdoFileCommands, OpenInTheCurrentTabReplacesTheActiveDocument) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string first = user.dir.file("first.pdf"), second = user.dir.file("second.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:1", first) || !makeWindowTestPdf(user.dir, "pages:2", second))
    GTEST_SKIP() << "reportlab is not installed";
  const std::string config = user.home + "/.config/TaveloPDF";
  run("mkdir -p " + q(config));
  writeFile(config + "/Corvane PDF.cfg", "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n[PREFS]\nOpenDocInNewTab =1;\n[-- END --]\n");
  Child window = startWindow(user, {first}, {"TAVELO_TEST_KEYS=Open=" + second + ",Open=" + second + ",Menus"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "len(s['keys']) == 3", 120)) << readFile(state) << readFile(log);
  EXPECT_EQ(stateQuery(state, "[k['windows'] for k in s['keys']]"), "[1, 1, 1]") << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['document']['path'].endswith('second.pdf')"), "True") << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}

}  // namespace
