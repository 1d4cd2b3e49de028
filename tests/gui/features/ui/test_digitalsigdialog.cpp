// The Sign Document dialog: the rules of its certificate history (the stored detail lists, a new
// file going first, at most 20 entries), the image and appearance choices, and on a display (a
// child run under Xvfb) its controls and texts, a history entry signed with its password asked
// for, and what Sign refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/features/ui/digitalsigdialog.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/gui_testutil.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "security/sign_testutil.h"
#include "security/zpsigidentity.h"
#include "testutil.h"

namespace {

CertificateEntry fileEntry(const std::string& path) {
  CertificateEntry entry;
  entry.text = wxString::FromUTF8(path);
  entry.data.file = path;
  return entry;
}

CertificateEntry storeEntry(const std::string& name) {
  CertificateEntry entry;
  entry.text = wxString::FromUTF8(name);
  entry.data.store = true;
  return entry;
}

std::vector<std::string> order(const std::vector<CertificateEntry>& entries) {
  std::vector<std::string> out;
  for (const CertificateEntry& entry : entries) out.push_back(entry.text.utf8_string());
  return out;
}

}  // namespace

TEST(SignDialogRules, DetailListsKeepTheirPositionsAndEmptyValues) {
  std::string list;
  for (const char* value : {"Example Ltd", "", "Other"}) AppendHistoryField(list, value);
  EXPECT_EQ(list, "Example Ltd\n \nOther\n");
  EXPECT_EQ(CertificateHistoryPieces(list), (std::vector<std::string>{"Example Ltd", "", "Other"}));
  EXPECT_EQ(CertificateHistoryPieces(""), std::vector<std::string>{});
  EXPECT_EQ(CertificateHistoryPieces("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(SignDialogRules, ANewCertificateFileGoesFirstAndTheListKeepsTwenty) {
  // A file already listed moves to the top rather than being listed twice.
  std::vector<CertificateEntry> entries = {fileEntry("a"), fileEntry("b"), storeEntry("token"), fileEntry("c")};
  PlaceCertificateFile(entries, fileEntry("c"));
  EXPECT_EQ(order(entries), (std::vector<std::string>{"c", "a", "b", "token"}));
  // Twenty entries and a new file: the last file entry goes; a token's key stays.
  entries.clear();
  for (int i = 0; i < 19; ++i) entries.push_back(fileEntry("f" + std::to_string(i)));
  entries.push_back(storeEntry("token"));
  PlaceCertificateFile(entries, fileEntry("new"));
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries.front().text, "new");
  EXPECT_EQ(entries[18].text, "f17");
  EXPECT_EQ(entries.back().text, "token");
  // Under twenty nothing goes.
  entries = {fileEntry("a")};
  PlaceCertificateFile(entries, fileEntry("b"));
  EXPECT_EQ(order(entries), (std::vector<std::string>{"b", "a"}));
}

TEST(SignDialogRules, TheImageChosenLastIsSelectedAndAppearancesAreThePdfsOfTheFolder) {
  struct Case {
    std::vector<std::string> names;
    const char* wanted;
    int selected;
  } cases[] = {{{}, "Me", -1}, {{"A", "Me", "B"}, "Me", 1}, {{"Me", "A", "Me"}, "Me", 2}, {{"A", "B"}, "Me", 0}};
  for (const Case& c : cases) EXPECT_EQ(SignatureImageSelection(c.names, c.wanted), c.selected) << c.wanted;

  TempDir dir;
  const std::string folder = dir.file("sigtemp");
  EXPECT_TRUE(ListSignatureAppearances(folder).empty());  // no folder yet
  mkdir(folder.c_str(), 0700);
  writeFile(folder + "/Plain.pdf", "x");
  writeFile(folder + "/notes.txt", "x");
  writeFile(folder + "/.pdf", "x");
  std::vector<wxString> names = ListSignatureAppearances(folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "Plain");
  EXPECT_EQ(SignatureAppearancePath(folder, "Plain"), folder + "/Plain.pdf");
}

namespace {

constexpr const char* kInner = "TAVELO_TEST_SIGNDLG_DISPLAY";

[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_features_ui_tests");

class SignDialogOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that SignDialog.OnADisplay starts";
    ProfileSetPath(wxString::FromUTF8(dir.file("profile.ini")));
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      said.push_back(text.utf8_string());
      return int(IDOK);
    });
  }
  void TearDown() override {
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
    ProfileSetPath("");
  }
  TempDir dir;
  std::vector<std::string> said;
};

std::vector<std::string> labels(wxWindow* window) {
  std::vector<std::string> out;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) out.push_back(text->GetLabel().utf8_string());
    if (auto* button = dynamic_cast<wxButton*>(child)) out.push_back("[" + button->GetLabel().utf8_string() + "]");
  }
  return out;
}

}  // namespace

TEST_F(SignDialogOnDisplay, AHistoryEntrySignsWithItsPasswordAskedFor) {
  SignKit kit;
  REQUIRE_KIT(kit);
  const std::string p12 = kit.f("ann.p12");
  WriteProfileString(kDigitalSigSection, "Certificate", "Ann Signer <ann@example.org>\nGone\n");
  WriteProfileString(kDigitalSigSection, "CertificateFileName", wxString::FromUTF8(p12 + "\n" + kit.f("gone.p12") + "\n"));
  WriteProfileString(kDigitalSigSection, "Organisations", " \nGone Ltd\n");
  WriteProfileString(kDigitalSigSection, "EndTimes", "12:00 01/02/2030\n \n");
  int asked = 0;
  SetModalHook([&](CDialog& dialog) {
    if (auto* password = dynamic_cast<PasswordDlg*>(&dialog)) {
      // A wrong password first: the dialog is asked again, now with its try-again line.
      ++asked;
      EXPECT_EQ(password->m_nAttempt, asked - 1);
      password->GetPasswordEdit()->SetValue(asked == 1 ? "wrong" : "secret");
      password->TransferDataFromWindow();
      return int(IDOK);
    }
    return int(IDCANCEL);
  });
  auto* dialog = new DigitalSigDialog(nullptr);
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  EXPECT_EQ(dialog->GetTitle(), "Sign Document");
  EXPECT_EQ(labels(dialog), (std::vector<std::string>{"Certificate:", "[Bro&wse...]", "Organisation:", "Valid from:",
                                                     "Valid to:", "Appearance:", "Signature &image:", "[&Define...]",
                                                     "[Sign]", "[Cancel]", "[&Help]"}));
  ASSERT_EQ(dialog->GetCertificateList()->GetCount(), 2u);
  EXPECT_EQ(dialog->GetCertificateList()->GetSelection(), 0);
  // A stored blank comes back empty.
  EXPECT_EQ(dialog->GetOrganisationEdit()->GetValue(), "");
  EXPECT_EQ(dialog->GetValidToEdit()->GetValue(), "12:00 01/02/2030");
  // No signature images: the list is off.
  EXPECT_FALSE(dialog->GetImageList()->IsEnabled());
  EXPECT_EQ(dialog->GetAppearanceList()->GetCount(), 0u);

  // The second entry's file is gone: Sign says so and stays.
  dialog->GetCertificateList()->SetSelection(1);
  dialog->SelectCertificate("");
  EXPECT_EQ(dialog->GetOrganisationEdit()->GetValue(), "Gone Ltd");
  EXPECT_FALSE(dialog->TransferDataFromWindow());
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Cannot open certificate file.\nPlease check the file name and try again.\n\nGone");

  dialog->GetCertificateList()->SetSelection(0);
  dialog->SelectCertificate("");
  ASSERT_TRUE(dialog->TransferDataFromWindow());
  EXPECT_EQ(asked, 2);
  EXPECT_STREQ(dialog->m_szCertFile, p12.c_str());
  zpDigitalSig* signer = dialog->GetSigner();
  ASSERT_NE(signer, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(signer->status, 0);
  zpDigitalSigFree(signer);
  dialog->Destroy();
  // The lists are stored again with their blanks; no image was chosen, none is stored; the
  // password is in no value.
  EXPECT_EQ(GetProfileString(kDigitalSigSection, "Organisations"), " \nGone Ltd\n");
  EXPECT_EQ(GetProfileString(kDigitalSigSection, "StartTimes"), " \n \n");
  EXPECT_EQ(GetProfileString(kDigitalSigSection, "SignatureImage", "none"), "none");
  ProfileFlush();
  EXPECT_EQ(readFile(dir.file("profile.ini")).find("secret"), std::string::npos);
}

TEST_F(SignDialogOnDisplay, SignWithoutACertificateSaysSoAndCancelledPasswordsStay) {
  SignKit kit;
  REQUIRE_KIT(kit);
  SetModalHook([](CDialog&) { return int(IDCANCEL); });
  auto* dialog = new DigitalSigDialog(nullptr);
  dialog->DoModal();
  EXPECT_EQ(dialog->GetCertificateList()->GetCount(), 0u);
  EXPECT_FALSE(dialog->TransferDataFromWindow());
  EXPECT_EQ(said, std::vector<std::string>{"Please enter the file name of the Certificate to sign the document with"});
  EXPECT_EQ(dialog->GetSigner(), nullptr);

  // A file whose password dialog is cancelled is not added.
  dialog->AddCertificateFile(kit.f("ann.p12"));
  EXPECT_EQ(dialog->GetCertificateList()->GetCount(), 0u);
  // With the password it is, first and selected, with its details.
  SetModalHook([](CDialog& d) {
    auto* password = dynamic_cast<PasswordDlg*>(&d);
    if (!password) return int(IDCANCEL);
    password->GetPasswordEdit()->SetValue("secret");
    password->TransferDataFromWindow();
    return int(IDOK);
  });
  dialog->AddCertificateFile(kit.f("ann.p12"));
  ASSERT_EQ(dialog->GetCertificateList()->GetCount(), 1u);
  EXPECT_EQ(dialog->GetCertificateList()->GetString(0), "Ann Signer <ann@example.org>");
  EXPECT_EQ(dialog->GetCertificateList()->GetSelection(), 0);
  EXPECT_FALSE(dialog->GetValidToEdit()->GetValue().empty());
  // Cancel of the password at Sign keeps the dialog open and makes no identity.
  SetModalHook([](CDialog&) { return int(IDCANCEL); });
  dialog->m_szPasswordUtf8[0] = 0;
  EXPECT_FALSE(dialog->TransferDataFromWindow());
  EXPECT_STREQ(dialog->m_szCertFile, "");
  dialog->Destroy();
}

// With no module named in the profile the system's (p11-kit's proxy) stands for the store: a
// softhsm2 token it registers is listed and signs with its PIN.
TEST_F(SignDialogOnDisplay, ATokenOfTheSystemModuleIsListedAndSignsWithItsPin) {
  SignKit kit;
  REQUIRE_KIT(kit);
  if (!kit.token()) GTEST_SKIP() << kit.why;
  if (zpPkcs11SystemModule().empty() || access("/usr/share/p11-kit/modules/softhsm2.module", R_OK) != 0)
    GTEST_SKIP() << "p11-kit's proxy module (p11-kit-modules) with softhsm2 registered is needed";
  setenv("SOFTHSM2_CONF", kit.f("softhsm2.conf").c_str(), 1);
  SetModalHook([](CDialog& d) {
    auto* password = dynamic_cast<PasswordDlg*>(&d);
    if (!password) return int(IDCANCEL);
    password->GetPasswordEdit()->SetValue("1234");
    password->TransferDataFromWindow();
    return int(IDOK);
  });
  auto* dialog = new DigitalSigDialog(nullptr);
  dialog->DoModal();
  int eve = -1;
  for (unsigned i = 0; i < dialog->GetCertificateList()->GetCount(); i++)
    if (dialog->GetCertificateList()->GetString(i) == "Eve Token") eve = int(i);
  ASSERT_GE(eve, 0) << dialog->GetCertificateList()->GetCount();
  dialog->GetCertificateList()->SetSelection(eve);
  dialog->SelectCertificate("");
  ASSERT_TRUE(dialog->TransferDataFromWindow()) << dvkErrorGetMessage();
  zpDigitalSig* signer = dialog->GetSigner();
  ASSERT_NE(signer, nullptr);
  EXPECT_EQ(signer->status, 0);
  EXPECT_NE(signer->token, nullptr);
  zpDigitalSigFree(signer);
  dialog->Destroy();
  unsetenv("SOFTHSM2_CONF");
}

TEST(SignDialog, OnADisplay) { ExpectPassesUnderXvfb(kInner, "SignDialogOnDisplay.*", 3); }
