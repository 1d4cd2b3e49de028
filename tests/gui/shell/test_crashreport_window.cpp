// The crash report on a display: a fault set off by the test driver writes the report (mode 0600,
// the version and a backtrace, nothing of the open document) in the per-user data folder, and the
// next start hands it to the reporter program, whose window shows it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "gui/shell/window_testutil.h"
#include "pdf_bytes_testutil.h"

namespace {

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST(CrashReportWindow, AFaultWritesTheReportAndTheNextStartOffersIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reports faults itself; the program leaves its crash guard off";
#endif
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is needed";
  WindowUser user;
  // The document's name and text carry a word that must not reach the report.
  const std::string content = "BT /F1 24 Tf 72 700 Td (Quokkamarmot) Tj ET";
  const std::string file = user.dir.file("Quokkamarmot-private.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                           "/Resources << /Font << /F1 5 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  const std::string folder = user.home + "/.local/share/TaveloPDF";
  const std::string report = folder + "/tvcrash64.txt";
  {
    Child window = startWindow(user, {file}, {"TAVELO_TEST_KEYS=Crash"});
    ASSERT_TRUE(window.wait(150)) << readFile(user.dir.file("window.log"));
  }
  ASSERT_TRUE(exists(report)) << readFile(user.dir.file("window.log"));
  struct stat info {};
  ASSERT_EQ(stat(report.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string text = readFile(report);
  // The product's name and version.
  EXPECT_EQ(text.rfind("Corvane PDF 5.0.0 (", 0), 0u) << text;
  EXPECT_NE(text.find("\nSystem = Linux "), std::string::npos) << text;
  EXPECT_NE(text.find("Signal = 11 (SIGSEGV)"), std::string::npos) << text;
  EXPECT_GE(countOf(text, "Caller = "), 5) << text;
  EXPECT_NE(text.find("TaveloPDF("), std::string::npos) << text;  // the frames named by the symbol tables
  EXPECT_NE(text.find("===== [end of ERRORLOG.TXT] ====="), std::string::npos) << text;
  EXPECT_EQ(text.find("Quokkamarmot"), std::string::npos) << text;
  EXPECT_EQ(text.find(user.dir.path), std::string::npos) << text;
  EXPECT_NE(readFile(user.dir.file("window.log")).find("TaveloPDF: fatal signal 11"), std::string::npos);

  // The next start: the reporter's window shows the report, which is offered once and then gone.
  Child again = startWindow(user, {}, {});
  const std::string told = user.state + "/crashreporter.txt";
  ASSERT_TRUE(waitForFilledFile(told, 120)) << readFile(user.dir.file("window.log"));
  const std::string offered = folder + "/tvcrash64-offered.txt";
  EXPECT_EQ(readFile(told), "Corvane PDF Crash Report\n" + offered + "\n\n" + text.substr(0, text.find('\n')) + "\n");
  for (int i = 0; i < 100 && exists(offered); i++) usleep(50000);
  EXPECT_FALSE(exists(offered));
  EXPECT_FALSE(exists(report));
}

}  // namespace
