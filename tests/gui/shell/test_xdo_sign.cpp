// Signing in the real program: the signature tool, a field dragged out with the pointer that
// xdotool moves, the Sign Document dialog answered with the PKCS#12 file of its history (made with
// the openssl command at test time) and its password, and Ctrl+S. pdfsig finds the drawn field
// signed and valid, qpdf finds the file sound. Cancel in the dialog makes no field.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// A page of text, made by ghostscript.
bool makePage(const TempDir& dir, const std::string& path) {
  return run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o " + q(path) +
             " -c '/Helvetica findfont 24 scalefont setfont 72 700 moveto (Please sign below) show showpage'")
                 .status == 0 &&
         exists(path);
}

// Ann's certificate and key in ann.p12 (password "secret").
bool makeIdentity(const TempDir& dir) {
  return run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/CN=Ann Signer/emailAddress=ann@example.org' "
             "-keyout " + q(dir.file("ann.key")) + " -out " + q(dir.file("ann.pem")) + " 2>&1").status == 0 &&
         run("openssl pkcs12 -export -inkey " + q(dir.file("ann.key")) + " -in " + q(dir.file("ann.pem")) +
             " -passout pass:secret -out " + q(dir.file("ann.p12"))).status == 0;
}

// The program on a copy of the page with the signature tool chosen: the author name, the
// certificate file in the dialog's history and the two hints silenced in the profile, and a
// hand-written signature image in the user's signatures folder.
struct SignRun {
  WindowUser user;
  std::optional<Child> window;
  std::string state, file, profile;
  SignRun(const std::string& from, const std::string& p12, const std::string& answers, bool withTemplate = false) {
    file = user.dir.file("doc.pdf");
    run("cp " + q(from) + " " + q(file));
    run("mkdir -p " + q(user.home + "/.config/TaveloPDF") + " " + q(user.home + "/.local/share/TaveloPDF/signatures"));
    profile = user.home + "/.config/TaveloPDF/TaveloPDF.ini";
    writeFile(profile, "[GeneralInfo]\nUserName=Ada Lovelace\n[TaskDialog]\naddSignatureDragTaskDlg=1\n"
                       "addSignatureSaveTaskDlg=1\n[DigitalSig]\nCertificate=Ann Signer <ann@example.org>\\n\n"
                       "CertificateFileName=" + p12 + "\\n\nOrganisations= \\n\n");
    const std::string images = user.home + "/.local/share/TaveloPDF/signatures/";
    run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dDEVICEWIDTHPOINTS=120 -dDEVICEHEIGHTPOINTS=40 -o " +
        q(images + "Me.pdf") + " -c '0 0 1 setrgbcolor 4 setlinewidth 5 10 moveto 60 35 lineto 115 5 lineto stroke showpage'");
    writeFile(images + "Me.txt", "Me\n1\n0\n0\n1\n");
    if (withTemplate) {
      // The one appearance template of the program's folder: a framed "Approved".
      const std::string templates = user.home + "/.local/share/TaveloPDF/sigtemp/";
      run("mkdir -p " + q(templates));
      run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dDEVICEWIDTHPOINTS=180 -dDEVICEHEIGHTPOINTS=60 -o " +
          q(templates + "Approved.pdf") + " -c '2 setlinewidth 2 2 176 56 rectstroke /Helvetica findfont 20 "
          "scalefont setfont 20 22 moveto (Approved) show showpage'");
    }
    window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=40415", "TAVELO_TEST_ANSWERS=" + answers}));
    state = user.statePath();
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  // A field dragged out with the signature tool and signed in the dialog: the point the drag began
  // at, empty when the page was not ready or the document did not change.
  std::string dragField() {
    if (!waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 30", 90)) return "";
    const std::string at = screenPointOnPage(state, 0, 0.3, 0.6);
    if (at.empty() || xdo(state, dragSteps(at, 180, 60)).status != 0) return "";
    return waitForState(state, "s['document']['modified']", 60) ? at : "";
  }
};

TEST(XdoSign, TheSignatureToolsFieldIsSignedWithTheDialogsCertificateWhenSaved) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdfsig") || !have("qpdf") || !have("openssl") || !have("gs"))
    GTEST_SKIP() << "pdfsig, qpdf, openssl and ghostscript are needed";
  TempDir dir;
  const std::string page = dir.file("page.pdf");
  ASSERT_TRUE(makePage(dir, page));
  ASSERT_TRUE(makeIdentity(dir));
  SignRun signing(page, dir.file("ann.p12"), "ok;password=secret");
  const std::string& state = signing.state;
  const std::string at = signing.dragField();
  ASSERT_FALSE(at.empty()) << readFile(state) << signing.log();
  // The password dialog that Sign opens is answered before Sign itself is recorded.
  EXPECT_EQ(stateQuery(state, "[(d['title'], d['answer']) for d in s['dialogs']]"),
            "[('Password', 'password'), ('Sign Document', 'ok')]");
  ASSERT_TRUE(saveWithCtrlS(state, offsetPoint(at, 0, -150))) << readFile(state) << signing.log();
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  signing.window.reset();

  const std::string report = run("pdfsig " + q(signing.file)).out;
  EXPECT_NE(report.find("Signature Field Name: Signature-1-1"), std::string::npos) << report;
  EXPECT_NE(report.find("Signer Certificate Common Name: Ann Signer"), std::string::npos) << report;
  EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
  EXPECT_EQ(report.find("Signature #2"), std::string::npos) << report;
  const ToolRun check = run("qpdf --check " + q(signing.file));
  EXPECT_EQ(check.status, 0) << check.out;
  // The password is in no file the program wrote.
  EXPECT_EQ(readFile(signing.profile).find("secret"), std::string::npos);
  EXPECT_EQ(signing.log().find("secret"), std::string::npos);
  // The frame offered the hand-written image "Me": the dialog chose it and the field shows it.
  EXPECT_NE(readFile(signing.profile).find("SignatureImage=Me"), std::string::npos) << readFile(signing.profile);
  const std::string body = run("qpdf --qdf --object-streams=disable " + q(signing.file) + " -").out;
  EXPECT_NE(body.find("/Im0 Do"), std::string::npos);
}

// With an appearance template in the program's folder the dialog offers it first, and the field
// is signed with the filled template as its look.
TEST(XdoSign, AnAppearanceTemplateIsFilledAndTheFieldSigned) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdfsig") || !have("qpdf") || !have("openssl") || !have("gs"))
    GTEST_SKIP() << "pdfsig, qpdf, openssl and ghostscript are needed";
  TempDir dir;
  const std::string page = dir.file("page.pdf");
  ASSERT_TRUE(makePage(dir, page));
  ASSERT_TRUE(makeIdentity(dir));
  SignRun signing(page, dir.file("ann.p12"), "ok;password=secret", true);
  const std::string& state = signing.state;
  const std::string at = signing.dragField();
  ASSERT_FALSE(at.empty()) << readFile(state) << signing.log();
  ASSERT_TRUE(saveWithCtrlS(state, offsetPoint(at, 0, -150))) << readFile(state) << signing.log();
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  signing.window.reset();
  const std::string report = run("pdfsig " + q(signing.file)).out;
  EXPECT_NE(report.find("Signature is Valid."), std::string::npos) << report;
  EXPECT_EQ(run("qpdf --check " + q(signing.file)).status, 0);
  // The field shows a picture of the filled template, not the hand-written image alone.
  const std::string body = run("qpdf --qdf --object-streams=disable " + q(signing.file) + " -").out;
  EXPECT_NE(body.find("/Im0 Do"), std::string::npos);
  // 180 pt drawn at 150 dpi is 375 pixels; the 120 pt hand-written image would be 250.
  const std::string width = run("pdfimages -list " + q(signing.file) + " | awk 'NR==3 {print $4}'").out;
  EXPECT_EQ(width, "375\n") << run("pdfimages -list " + q(signing.file)).out;
}

TEST(XdoSign, CancelInTheSignDialogMakesNoField) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("openssl") || !have("gs")) GTEST_SKIP() << "openssl and ghostscript are needed";
  TempDir dir;
  const std::string page = dir.file("page.pdf");
  ASSERT_TRUE(makePage(dir, page));
  ASSERT_TRUE(makeIdentity(dir));
  SignRun signing(page, dir.file("ann.p12"), "cancel");
  const std::string& state = signing.state;
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 30", 90))
      << readFile(state) << signing.log();
  const std::string at = screenPointOnPage(state, 0, 0.3, 0.6);
  ASSERT_FALSE(at.empty());
  ASSERT_EQ(xdo(state, dragSteps(at, 180, 60)).status, 0);
  ASSERT_TRUE(waitForState(state, "len(s['dialogs']) == 1", 60)) << readFile(state) << signing.log();
  EXPECT_EQ(stateQuery(state, "s['dialogs'][0]['title']"), "Sign Document");
  EXPECT_EQ(stateQuery(state, "s['dialogs'][0]['answer']"), "cancel");
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
  // Nothing was made: the document is as it was opened.
  EXPECT_EQ(stateQuery(state, "s['document']['modified']"), "False");
}

}  // namespace
