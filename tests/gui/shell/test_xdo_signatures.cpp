// The signatures pane in the real program, on files tvtool signs at test time with an identity
// made by openssl: the signed file shows its signature valid and the document unchanged since,
// with the signer's chain up to the authority the user trusts and the status bar's verdict; a copy
// with one byte of the signed revision changed shows the signature invalid, with why.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "security/sign_testutil.h"

namespace {

// The pane's items as "level text" lines, one a line.
std::string paneItems(const std::string& state) {
  return stateQuery(state, "'\\n'.join('%d %s' % (i['level'], i['text']) for i in s['signatures']['items'])");
}

}  // namespace

TEST(XdoSignatures, ThePaneShowsASignedFileValidAndAChangedCopyInvalid) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  SignKit kit;
  REQUIRE_KIT(kit);
  WindowUser user;
  const std::string good = user.dir.file("signed.pdf");
  ASSERT_EQ(tvtool("sign " + q(kit.f("in.pdf")) + " " + q(good) + " --pkcs12 " + q(kit.f("ann.p12")) +
                   " --password secret").status, 0);
  std::string changed = readFile(good);
  const size_t at = changed.find("(Page 2)");
  ASSERT_NE(at, std::string::npos);
  changed[at + 6] = '3';
  const std::string bad = user.dir.file("changed.pdf");
  writeFile(bad, changed);
  // The user trusts the test authority: its store is the program's, in the user's data folder.
  const std::string store = user.home + "/.local/share/TaveloPDF/signaturetrust.xml";
  run("mkdir -p " + q(user.home + "/.local/share/TaveloPDF"));
  ASSERT_EQ(tvtool("sig-trust " + q(store) + " add-anchor " + q(kit.f("ca.cer"))).status, 0);

  struct Case {
    std::string file;
    std::string items;  // as the pane lists them
    const char* verdict;
  } cases[] = {
      {good,
       "0 Ann Signer <ann@example.org>\n1 Signature is valid\n1 Document has not been modified since this signature "
       "was applied\n1 Signature Details\n2 Tavelo Test CA\n3 Ann Signer <ann@example.org>",
       "This document's signature is certified."},
      {bad,
       "0 Ann Signer <ann@example.org>\n1 Signature is invalid\n2 ",  // the reason follows
       "At least one signature is invalid."},
  };
  for (const Case& c : cases) {
    std::optional<Child> window;
    window.emplace(startWindow(user, {c.file}, {"TAVELO_TEST_KEYS=Cmd=40414"}));
    const std::string state = user.statePath();
    ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and s['signatures'] and s['signatures']['filled']", 120))
        << readFile(state);
    const std::string items = paneItems(state);
    EXPECT_EQ(items.rfind(c.items, 0), 0u) << c.file << ":\n" << items;
    EXPECT_NE(stateQuery(state, "[p['shown'] for p in s['panes'] if p['name'] == 'Signatures'][0]"), "False");
    EXPECT_EQ(stateQuery(state, std::string("str(\"") + c.verdict + "\" in s['status'])"), "True")
        << stateQuery(state, "s['status']");
    window.reset();
    std::remove(state.c_str());
  }
  // Reading the signatures changed neither file.
  EXPECT_EQ(readFile(bad), changed);
}
