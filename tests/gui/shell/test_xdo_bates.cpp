// Bates numbering and Join in the real program, driven by xdotool on its display: the command opens
// its batch dialog, whose "Add Files..." takes three files made at test time (the file chooser
// answered with each path); OK asks for the output folder (Bates) or file (Join). Bates hands the
// files to the header and footer dialog, whose footer boxes get a page-number footer and a Bates
// code: every page of the three stamped files shows "Page N of M" and a number going on from file
// to file (pdftotext). Join writes the three files' pages in list order and opens the result.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"

namespace {

// A file of pages showing "NAME-1", "NAME-2", ... (Ghostscript).
std::string pagesFile(const TempDir& dir, const std::string& name, int count) {
  const std::string path = dir.file(name + ".pdf");
  ghostscriptPdf(path, "/Helvetica findfont 20 scalefont setfont 1 1 " + std::to_string(count) + " { 200 400 moveto (" +
                           name + "-) show 10 string cvs show showpage } for");
  return path;
}

// The window of that title on the program's display given the keys, "Add Files..." pressed once
// for each file (each chooser is answered with the next path), then the OK button by its key.
bool addFilesAndStart(const std::string& state, const std::string& title, int files, const std::string& okKey) {
  std::string steps = "search --sync --onlyvisible --name " + q(title) + " sleep 1 windowfocus --sync %1 sleep 0.5";
  for (int i = 0; i < files; i++) steps += " key alt+a sleep 1.5";
  return xdo(state, steps + " key " + okKey).status == 0;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct XdoBatch : ::testing::Test {
  WindowUser user;
  std::string a, b, c, opened;
  void SetUp() override {
    if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
    if (!have("pdftotext") || !have("gs")) GTEST_SKIP() << "poppler-utils and ghostscript are needed";
    a = pagesFile(user.dir, "a", 3);
    b = pagesFile(user.dir, "b", 2);
    c = pagesFile(user.dir, "c", 2);
    opened = pagesFile(user.dir, "open", 1);
    run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  }
  void profile(const std::string& extra) {
    writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n" + extra);
  }
};

}  // namespace

TEST_F(XdoBatch, BatesNumbersGoOnAcrossThreeFilesStampedFromTheHeaderAndFooterDialog) {
  // The Bates prefix is the one remembered from an earlier run.
  profile("[HeaderFooterDlg]\ninitPrefix=ABC\ninitNumDigits=6\ninitStartNumber=1\n");
  const std::string out = user.dir.file("stamped");
  ASSERT_EQ(run("mkdir " + q(out)).status, 0);
  std::optional<Child> window;
  window.emplace(startWindow(
      user, {opened},
      {"TAVELO_TEST_KEYS=Cmd=40019",
       "TAVELO_TEST_ANSWERS=file=" + a + ";file=" + b + ";file=" + c + ";folder=" + out +
           ";form=||||Page [PAGENUM] of [PAGECOUNT]|[BATES]"}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  // The command runs once the view has drawn; its dialog then holds the driver until it ends.
  ASSERT_TRUE(waitForState(state, "s.get('view') and s['view']['fullyDrawn']", 90)) << why();
  // OK asks for the folder, then the header and footer dialog stamps.
  ASSERT_TRUE(addFilesAndStart(state, "Choose Files for Bates Numbering", 3, "alt+o")) << why();
  ASSERT_TRUE(waitForState(state, "any('Processed 3 files' in m for m in s['messages'])", 120)) << why();
  window.reset();

  int number = 1;
  for (const auto& [name, pages] : std::vector<std::pair<std::string, int>>{{"a", 3}, {"b", 2}, {"c", 2}}) {
    std::vector<std::string> texts = pdfPageTexts(out + "/" + name + ".pdf");
    ASSERT_EQ(texts.size(), static_cast<size_t>(pages)) << name;
    for (int page = 1; page <= pages; page++) {
      const std::string& text = texts[static_cast<size_t>(page - 1)];
      char bates[16];
      snprintf(bates, sizeof bates, "ABC%06d", number++);
      EXPECT_TRUE(has(text, bates)) << name << " " << page << ": " << text;
      EXPECT_TRUE(has(text, "Page " + std::to_string(page) + " of " + std::to_string(pages))) << text;
      EXPECT_TRUE(has(text, name + "-" + std::to_string(page))) << text;
    }
  }
  // The originals are as they were.
  EXPECT_FALSE(has(pdfPageTexts(a)[0], "ABC"));
}

TEST_F(XdoBatch, JoinWritesTheFilesInListOrderAndOpensTheResult) {
  profile("");
  const std::string joined = user.dir.file("joined");  // ".pdf" is added
  std::optional<Child> window;
  window.emplace(startWindow(user, {opened},
                             {"TAVELO_TEST_KEYS=Cmd=4480",
                              "TAVELO_TEST_ANSWERS=file=" + b + ";file=" + a + ";file=" + c + ";file=" + joined + ";yes"}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  // The command runs once the view has drawn; its dialog then holds the driver until it ends.
  ASSERT_TRUE(waitForState(state, "s.get('view') and s['view']['fullyDrawn']", 90)) << why();
  ASSERT_TRUE(addFilesAndStart(state, "Join Files", 3, "alt+j")) << why();
  ASSERT_TRUE(waitForState(state, "s.get('document') and s['document'].get('path', '').endswith('joined.pdf')", 120))
      << why();
  window.reset();
  std::vector<std::string> texts = pdfPageTexts(joined + ".pdf");
  ASSERT_EQ(texts.size(), 7u);
  const char* expected[] = {"b-1", "b-2", "a-1", "a-2", "a-3", "c-1", "c-2"};
  for (size_t i = 0; i < 7; i++) EXPECT_TRUE(has(texts[i], expected[i])) << i << ": " << texts[i];
}
