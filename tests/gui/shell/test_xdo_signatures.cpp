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

// A click on a signature in the pane goes to its field's page at 100 % or more; a click on the
// signer's certificate shows its details with Add, as no list trusts it, and Add makes it one of
// the user's trusted anchors.
TEST(XdoSignatures, AClickOnASignatureGoesToItsFieldAndOnACertificateShowsItsDetails) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  SignKit kit;
  REQUIRE_KIT(kit);
  WindowUser user;
  const std::string file = user.dir.file("visible.pdf");
  ASSERT_EQ(tvtool("sign " + q(kit.f("in.pdf")) + " " + q(file) + " --pkcs12 " + q(kit.f("ann.p12")) +
                   " --password secret --page 2 --rect 20,20,220,80").status, 0);
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}, {"TAVELO_TEST_KEYS=Cmd=40414"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and s['signatures'] and s['signatures']['filled']", 120))
      << readFile(state);
  ASSERT_EQ(stateQuery(state, "s['view']['currentPage']"), "0");
  auto centreOf = [&](int index) {
    return stateQuery(state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
                             "(s['signatures']['items'][" + std::to_string(index) + "]['rect'])");
  };
  const std::string root = centreOf(0);
  ASSERT_FALSE(root.empty()) << stateQuery(state, "s['signatures']");
  ASSERT_EQ(xdo(state, "mousemove " + root + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['view']['currentPage'] == 1 and s['view']['zoom'] >= 0.999", 60))
      << stateQuery(state, "s['view']");
  EXPECT_EQ(stateQuery(state, "s['signatures']['details']"), "");
  // The signer's certificate: the last item, under the authority.
  const std::string signer = centreOf(5);
  ASSERT_FALSE(signer.empty()) << stateQuery(state, "s['signatures']");
  ASSERT_EQ(xdo(state, "mousemove " + signer + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['signatures']['add'] and s['signatures']['add']['enabled']", 60))
      << stateQuery(state, "s['signatures']");
  EXPECT_EQ(stateQuery(state, "s['signatures']['details'].split('\\n')[0]"), "Ann Signer <ann@example.org>");
  const std::string add = stateQuery(
      state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
             "(s['signatures']['add']['rect'])");
  ASSERT_FALSE(add.empty());
  ASSERT_EQ(xdo(state, "mousemove " + add + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "not s['signatures']['add']['enabled']", 60)) << stateQuery(state, "s['signatures']");
  const std::string store = user.home + "/.local/share/TaveloPDF/signaturetrust.xml";
  const std::string listed = tvtool("sig-trust " + q(store)).out;
  EXPECT_NE(listed.find("anchor: Ann Signer <ann@example.org>"), std::string::npos) << listed;
}
