// The real program's Summarise and Manage Trusted Certificates commands on a display of their own:
// the consent comes until it is accepted and never after; the trust dialog's OK writes the store.
#include <gtest/gtest.h>

#include <filesystem>

#include "gui/shell/window_testutil.h"

namespace {

// The first file of that name under folder; empty when there is none.
std::string findUnder(const std::string& folder, const std::string& name) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->path().filename() == name) return it->path().string();
  return {};
}

TEST(ServicesCommands, ConsentOnceThenSummaryAndTrustStore) {
  if (!have("xvfb-run") || !exists("/usr/bin/python3")) GTEST_SKIP() << "xvfb-run and python3 are needed";
  WindowUser user;
  const std::string file = user.dir.file("text.pdf");
  ASSERT_TRUE(makeWindowTestPdf(user.dir, "text", file));
  // Summarise three times on an open document: the consent cancelled, then accepted (the summary
  // closed), then the summary at once; then the trust dialog with OK.
  Child window = startWindow(user, {file},
                             {"TAVELO_COMMON_DATA=" + user.dir.file("common"), "TAVELO_TEST_VIEW_COMMANDS=4869,4869,4869,40416",
                              "TAVELO_TEST_ANSWERS=cancel;ok;ok;ok;ok"});
  ASSERT_TRUE(waitForState(user.state + "/dialogs.json", "len(s) == 5", 120)) << readFile(user.dir.file("window.log"));
  const std::string dialogs = user.state + "/dialogs.json";
  EXPECT_EQ(stateQuery(dialogs, "[(d['title'], 'Thank you for using the Brivel AI functions.' in d['texts'], d['answer']) for d in s]"),
            "[('Summarise', True, 'cancel'), ('Summarise', True, 'ok'), ('Summarise', False, 'ok'), "
            "('Summarise', False, 'ok'), ('Manage Trusted Certificates', False, 'ok')]")
      << readFile(dialogs);
  const std::string profile = readFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini");
  EXPECT_NE(profile.find("[SumGdprDlg]\nAccepted=1"), std::string::npos) << profile;
  // The summary's Close kept its choices: the defaults, English.
  EXPECT_NE(profile.find("Language=6"), std::string::npos) << profile;
  const std::string store = findUnder(user.dir.path, "signaturetrust.xml");
  ASSERT_FALSE(store.empty());
  EXPECT_NE(readFile(store).find("<SignatureTrust updated=\"0\">"), std::string::npos) << readFile(store);
  EXPECT_EQ(stateQuery(user.statePath(), "s['messages']"), "[]") << readFile(user.statePath());
}

}  // namespace
