// The document security dialog on a display: a plain document starts at no encryption with its
// permissions ticked and disabled, each level writes its encryption (judged by qpdf), passwords
// are confirmed and refused by the rules, a document with an unknown master password stays
// locked until the master password unlocks it, and Cancel changes nothing. The test hook fills
// the controls as a user would and answers the password dialogs.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zpprivdict.h"
#include "gui/dialogs/securitydlg.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/gui_testutil.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/msgbox.h"
#include "security/zpsecurity_save.h"
#include "tool_testutil.h"

namespace {

// Runs the real security dialog without a person: an outer test starts this program again on a
// virtual display, and only in that inner run do the fixture's tests do their work. A test queues
// answers, opens the dialog with DoModal, and the modal hook hands each dialog that appears the
// next answer. Answers must therefore be queued in the order in which the dialogs open, including
// the password prompts raised while OK or Unlock is being handled. Results are read from the
// document, from the recorded messages and prompts, and from qpdf's report on the saved file.
constexpr const char* kInner = "TAVELO_TEST_SECURITY_DIALOG_DISPLAY";
// A namespace-scope initialiser runs before main, so the environment is registered before the
// tests start; the pointer itself is not read again.
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

const std::string kContent = "BT /F1 12 Tf 10 10 Td (hello) Tj ET";

// What a user does to the controls: each change sends the event the control sends.
void choose(wxChoice* list, const char* entry) {
  // wxChoice sends no event when its selection is set from code, so without the event below the
  // dialog would not react to the new entry. A failed assertion leaves only this helper, and the
  // calling test goes on.
  ASSERT_TRUE(list->SetStringSelection(entry)) << entry;
  wxCommandEvent event(wxEVT_CHOICE, list->GetId());
  event.SetEventObject(list);
  event.SetInt(list->GetSelection());
  list->ProcessWindowEvent(event);
}

// As with the list, SetValue alone sends nothing; the event is what makes the dialog enable or
// disable the controls that depend on the box.
void tick(wxCheckBox* box, bool on) {
  box->SetValue(on);
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetEventObject(box);
  event.SetInt(on);
  box->ProcessWindowEvent(event);
}

// The handler runs to its end inside this call, so the answers for any dialog it opens must
// already be queued.
void click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

std::string u8(const wxString& text) { return text.utf8_string(); }

class SecurityDialog : public ::testing::Test {
 protected:
  using Answer = std::function<int(CDialog&)>;

  // Skipping here keeps the test body from running. The two stream settings are made without a
  // document, so they are fixed for each test before any file is opened or saved.
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that SecurityDialogs.OnADisplay starts";
    if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    zpSetSavePDF14(1);
    zpSetOptimise(0);
    SetMessageBoxHook([this](const wxString& text, unsigned type) {
      messages.push_back(u8(text));
      // The type also carries the button bits; the mask leaves only the icon, which the tests
      // compare.
      icons.push_back(type & MB_ICONMASK);
      return IDOK;
    });
    SetModalHook([this](CDialog& dialog) {
      // With no answer left the test fails, but the dialog is still cancelled, so an unexpected
      // one cannot hang the run.
      if (answers.empty()) {
        ADD_FAILURE() << "a dialog nobody answers: " << u8(dialog.GetTitle());
        return int(IDCANCEL);
      }
      // The answer leaves the queue before it runs, because it may open further dialogs itself.
      // Were it still at the front, a password prompt raised by the security dialog would be
      // handed the security dialog's own answer. It also lets a running answer queue new ones.
      Answer next = answers.front();
      answers.pop_front();
      return next(dialog);
    });
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp skipped, and in that case there are no hooks or
    // documents to undo.
    if (!IsInnerDisplayRun(kInner)) return;
    // Both hooks capture the fixture, so they are removed before it is destroyed.
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
    // The documents are closed here, while the members that set up the library are still alive.
    for (ZPDoc* doc : docs) zpDocClose(doc);
    zpSetUserPassword(nullptr, 0);
    // A leftover answer means that a dialog the test expected never opened.
    EXPECT_TRUE(answers.empty()) << answers.size() << " answers left over";
  }

  // The order of the strings gives the object numbers used in the references: 1 is the catalog, 2
  // the page tree, 3 the content stream and 4 the page. An object inserted in between would break
  // them. The stream's length is computed from kContent, 35 bytes as it stands.
  std::string plainFile() {
    std::string path = dir.file("plain.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                             "<< /Length " + std::to_string(kContent.size()) + " >>\nstream\n" + kContent +
                                 "\nendstream",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>"}));
    return path;
  }
  ZPDoc* open(const std::string& path, const char16_t* password = nullptr) {
    // The password is set apart from the open call and not passed to it, so it is set just before
    // and cleared right after; otherwise a later open would try it too. The length counts UTF-16
    // units without the terminator, 6 for "secret".
    zpSetUserPassword(password, password ? int64_t(std::u16string(password).size()) : 0);
    ZPDoc* doc = zpDocOpen(path.c_str());
    zpSetUserPassword(nullptr, 0);
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    // Only a document that opened is kept for TearDown, so null is never closed.
    if (doc) docs.push_back(doc);
    return doc;
  }
  std::string save(ZPDoc* doc, const std::string& name) {
    std::string out = dir.file(name);
    // A failed save is reported but does not stop the test; the path is returned either way.
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    return out;
  }
  static std::string encryption(const std::string& file, const std::string& password) {
    return run("qpdf --show-encryption --password=" + q(password) + " " + q(file)).out;
  }
  // Looks for qpdf's success sentence and not at an exit status. With a password that does not
  // open the file the sentence is missing, so the result is false.
  static bool checks(const std::string& file, const std::string& password) {
    return run("qpdf --check --password=" + q(password) + " " + q(file)).out.find("No syntax or stream encoding errors") !=
           std::string::npos;
  }
  // The getter writes the text and returns its length, and a length of 0 gives the empty string
  // the tests expect for "no password". Each character is narrowed to a char, so only ASCII
  // passwords compare correctly.
  static std::string password(ZPDoc* doc, bool owner) {
    ichar text[128];
    int64_t n = owner ? zpDocGetOwnerPassword(doc, text) : zpDocGetUserPassword(doc, text);
    return std::string(text, text + n);
  }

  // Answers for the password dialog: the text typed, then OK; the dialog's look is kept.
  Answer typePassword(const char* text) {
    // Only the pointer is captured, so the text must live until the dialog is answered; string
    // literals do.
    return [this, text](CDialog& dialog) {
      auto& asked = dynamic_cast<PasswordDlg&>(dialog);
      // The record is "title | prompt", with " | again" added when the retry line is visible,
      // which is how tests tell a repeated question from a first one.
      passwordDialogs.push_back(u8(asked.GetTitle()) + " | " + u8(asked.GetPromptLine()->GetLabel()) +
                                (asked.GetRetryLine()->IsShown() ? " | again" : ""));
      // ChangeValue sends no text event; the transfer on the next line is what hands the typed
      // text to the dialog.
      asked.GetPasswordEdit()->ChangeValue(text);
      EXPECT_TRUE(asked.TransferDataFromWindow());
      return int(IDOK);
    };
  }
  Answer cancel() {
    return [](CDialog&) { return int(IDCANCEL); };
  }
  // The security dialog: work with it, then OK as the button does (OK's work, ended when it
  // lets the dialog end).
  Answer securityOk(std::function<void(SecurityDlg&)> work) {
    // The transfer may ask for password confirmations, which take the next answers from the queue.
    // When it refuses, the answer is IDCANCEL, so a test sees a refused OK as IDCANCEL from
    // DoModal.
    return [work](CDialog& dialog) {
      auto& security = dynamic_cast<SecurityDlg&>(dialog);
      work(security);
      return security.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
    };
  }
  // The data is never transferred here, so whatever work did to the controls stays in the
  // controls.
  Answer securityCancel(std::function<void(SecurityDlg&)> work) {
    return [work](CDialog& dialog) {
      work(dynamic_cast<SecurityDlg&>(dialog));
      return int(IDCANCEL);
    };
  }

  // Members are destroyed in reverse order, so these two are built before the others and outlive
  // them.
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::vector<ZPDoc*> docs;
  // The front is answered next, whichever kind of dialog asks.
  std::deque<Answer> answers;
  std::vector<std::string> messages, passwordDialogs;
  std::vector<unsigned> icons;
};

TEST_F(SecurityDialog, PlainDocumentStartsAtNoneAndCancelChangesNothing) {
  ZPDoc* doc = open(plainFile());
  ASSERT_NE(doc, nullptr);
  answers.push_back(securityCancel([](SecurityDlg& d) {
    EXPECT_EQ(u8(d.GetLevelList()->GetStringSelection()), "None");
    EXPECT_FALSE(d.IsLocked());
    EXPECT_FALSE(d.GetUnlockButton()->IsEnabled());
    EXPECT_TRUE(d.GetCancelButton()->IsEnabled());
    EXPECT_TRUE(d.GetLevelList()->IsEnabled());
    // All four boxes must be ticked while disabled: an unencrypted document permits everything,
    // and there is nothing to restrict until a level is chosen.
    for (wxCheckBox* box : {d.GetAccessibilityCheck(), d.GetCopyingCheck(), d.GetPrintingCheck(), d.GetEditingCheck()}) {
      EXPECT_TRUE(box->GetValue()) << u8(box->GetLabel());
      EXPECT_FALSE(box->IsEnabled()) << u8(box->GetLabel());
    }
    for (wxWindow* w : {static_cast<wxWindow*>(d.GetRequireOpenCheck()), static_cast<wxWindow*>(d.GetUserEdit()),
                        static_cast<wxWindow*>(d.GetMasterEdit()), static_cast<wxWindow*>(d.GetMetadataCheck())})
      EXPECT_FALSE(w->IsEnabled());
    EXPECT_TRUE(d.GetUserEdit()->HasFlag(wxTE_PASSWORD));
    EXPECT_TRUE(d.GetMasterEdit()->HasFlag(wxTE_PASSWORD));
    // A 128-bit AES level enables the permissions, the four-entry editing list and the metadata.
    choose(d.GetLevelList(), "Acrobat 7 onwards (128-bit AES)");
    for (wxWindow* w : {static_cast<wxWindow*>(d.GetAccessibilityCheck()), static_cast<wxWindow*>(d.GetCopyingCheck()),
                        static_cast<wxWindow*>(d.GetPrintingCheck()), static_cast<wxWindow*>(d.GetEditingCheck()),
                        static_cast<wxWindow*>(d.GetRequireOpenCheck()), static_cast<wxWindow*>(d.GetRequireMasterCheck()),
                        static_cast<wxWindow*>(d.GetMetadataCheck()), static_cast<wxWindow*>(d.GetUnlockingCheck()),
                        static_cast<wxWindow*>(d.GetPrintQualityList()), static_cast<wxWindow*>(d.GetEditingList128())})
      EXPECT_TRUE(w->IsEnabled()) << u8(w->GetLabel());
    EXPECT_TRUE(d.GetEditingList128()->IsShown());
    EXPECT_FALSE(d.GetEditingList40()->IsShown());
    // The user edit opens with its check box; then the user thinks better of it all.
    EXPECT_FALSE(d.GetUserEdit()->IsEnabled());
    // The edit follows its check box and not just the level, as the expectation before this line
    // shows.
    tick(d.GetRequireOpenCheck(), true);
    EXPECT_TRUE(d.GetUserEdit()->IsEnabled());
    d.GetUserEdit()->ChangeValue("secret");
    tick(d.GetCopyingCheck(), false);
  }));
  // The answer was queued first, but it runs only inside DoModal.
  SecurityDlg dialog(doc, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Cancel is checked in three ways: the dialog's own flag, the document's state, and a saved copy
  // in which qpdf must find no encryption.
  EXPECT_FALSE(dialog.m_bChanged);
  EXPECT_EQ(zpDocGetEncryption(doc, nullptr), 0);
  EXPECT_EQ(password(doc, false), "");
  EXPECT_FALSE(zpDocIsModified(doc));
  EXPECT_NE(encryption(save(doc, "after-cancel.pdf"), "").find("File is not encrypted"), std::string::npos);
}

TEST_F(SecurityDialog, Aes256WithAUserPasswordIsSavedWithTheChosenPermissions) {
  ZPDoc* doc = open(plainFile());
  ASSERT_NE(doc, nullptr);
  answers.push_back(securityOk([](SecurityDlg& d) {
    choose(d.GetLevelList(), "Acrobat X onwards (256-bit AES)");
    tick(d.GetRequireOpenCheck(), true);
    d.GetUserEdit()->ChangeValue("secret");
    tick(d.GetCopyingCheck(), false);
    choose(d.GetPrintQualityList(), "Low Quality");
    choose(d.GetEditingList128(), "Only Document Assembly");
    tick(d.GetUnlockingCheck(), false);
  }));
  // OK asks for the new user password once more, so this answer comes after the security dialog's.
  // No master password was required, hence a single confirmation.
  answers.push_back(typePassword("secret"));
  SecurityDlg dialog(doc, nullptr);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.m_bChanged);
  EXPECT_EQ(passwordDialogs, std::vector<std::string>{"Verify New Password | Enter the password required to open the document."});
  int32_t revision = 0;
  // The 256-bit level is stored as encryption 5 with revision 6, the revision qpdf reports below
  // as "R = 6".
  EXPECT_EQ(zpDocGetEncryption(doc, &revision), 5);
  EXPECT_EQ(revision, 6);
  EXPECT_TRUE(zpDocIsModified(doc));
  EXPECT_TRUE(messages.empty()) << messages.front();

  const std::string file = save(doc, "aes256.pdf");
  EXPECT_TRUE(checks(file, "secret"));
  // Without the password qpdf must refuse the file, which shows that the user password is really
  // needed to open it.
  EXPECT_NE(run("qpdf --check " + q(file)).out.find("invalid password"), std::string::npos);
  const std::string shown = encryption(file, "secret");
  // Each choice has its lines here. "Low Quality" allows low resolution only, "Only Document
  // Assembly" allows assembly but neither annotations nor other changes, and the unticked copying
  // box forbids extraction while accessibility stays allowed.
  for (const char* line : {"R = 6", "extract for accessibility: allowed", "extract for any purpose: not allowed",
                           "print low resolution: allowed", "print high resolution: not allowed",
                           "modify document assembly: allowed", "modify annotations: not allowed",
                           "modify other: not allowed", "file encryption method: AESv3"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  if (have("pdfinfo")) {
    EXPECT_NE(run("pdfinfo -upw secret " + q(file)).out.find("algorithm:AES-256"), std::string::npos);
  }

  // Opened again with its password, the dialog shows what was chosen.
  ZPDoc* back = open(file, u"secret");
  ASSERT_NE(back, nullptr);
  // The unlocking box was unticked before saving, so this shows that the setting survives in the
  // file.
  EXPECT_FALSE(zpDocLockingAllowed(back));
  // The dialog now fills its controls from the reopened document, so each value has to come back
  // through the saved permissions.
  answers.push_back(securityCancel([](SecurityDlg& d) {
    EXPECT_EQ(u8(d.GetLevelList()->GetStringSelection()), "Acrobat X onwards (256-bit AES)");
    EXPECT_TRUE(d.GetRequireOpenCheck()->GetValue());
    EXPECT_EQ(u8(d.GetUserEdit()->GetValue()), "secret");
    EXPECT_FALSE(d.GetRequireMasterCheck()->GetValue());
    EXPECT_FALSE(d.GetCopyingCheck()->GetValue());
    EXPECT_TRUE(d.GetPrintingCheck()->GetValue());
    EXPECT_EQ(u8(d.GetPrintQualityList()->GetStringSelection()), "Low Quality");
    EXPECT_EQ(u8(d.GetEditingList128()->GetStringSelection()), "Only Document Assembly");
    EXPECT_FALSE(d.GetUnlockingCheck()->GetValue());
  }));
  SecurityDlg again(back, nullptr);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
}

TEST_F(SecurityDialog, EachLevelWritesItsEncryptionAndThreeLettersAreRefusedFrom128Bits) {
  struct Case {
    const char* level;
    const char* user;
    bool accepted;
    const char* revision;  // qpdf's line
    const char* method;    // qpdf's stream method line, "" when not checked
  } cases[] = {
      {"Acrobat 3 onwards (40-bit)", "abc", true, "R = 2", ""},
      {"Acrobat 5 onwards (128-bit)", "ab", true, "R = 3", ""},
      {"Acrobat 6 onwards (128-bit)", "ab", true, "R = 4", "stream encryption method: RC4"},
      {"Acrobat 7 onwards (128-bit AES)", "a", true, "R = 4", "stream encryption method: AESv2"},
      {"Acrobat 5 onwards (128-bit)", "abc", false, "", ""},
      {"Acrobat X onwards (256-bit AES)", "abc", false, "", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " " + c.user);
    // Both records are compared from their start, so entries from the previous case must not
    // remain.
    messages.clear();
    passwordDialogs.clear();
    // A new document for each case keeps one level's settings from leaking into the next.
    ZPDoc* doc = open(plainFile());
    ASSERT_NE(doc, nullptr);
    answers.push_back(securityOk([&c](SecurityDlg& d) {
      choose(d.GetLevelList(), c.level);
      tick(d.GetRequireOpenCheck(), true);
      d.GetUserEdit()->ChangeValue(c.user);
      tick(d.GetRequireMasterCheck(), true);
      d.GetMasterEdit()->ChangeValue("boss");
    }));
    // The master password is confirmed first, then the user password. The refused cases use up
    // both answers as well, so the rule on the password's length is applied only after the two
    // confirmations.
    answers.push_back(typePassword("boss"));
    answers.push_back(typePassword(c.user));
    SecurityDlg dialog(doc, nullptr);
    EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL);
    EXPECT_EQ(dialog.m_bChanged, c.accepted);
    if (!c.accepted) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], "Please choose a User Password longer than 3 characters\nor choose a different Security Level.");
      EXPECT_EQ(icons[0], unsigned(MB_ICONWARNING));
      continue;
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
    // The counter moves only for accepted cases, giving level0.pdf to level3.pdf.
    const std::string file = save(doc, "level" + std::to_string(n++) + ".pdf");
    // Either password must open the file, and the report below must recognise "boss" as the
    // owner's.
    EXPECT_TRUE(checks(file, c.user));
    EXPECT_TRUE(checks(file, "boss"));
    const std::string shown = encryption(file, "boss");
    EXPECT_NE(shown.find(c.revision), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.method), std::string::npos) << shown;
    EXPECT_NE(shown.find("Supplied password is owner password"), std::string::npos) << shown;
  }
}

TEST_F(SecurityDialog, FortyBitsTieAccessibilityToEditingAndUntickedEditingAllowsNoChanges) {
  ZPDoc* doc = open(plainFile());
  ASSERT_NE(doc, nullptr);
  answers.push_back(securityOk([](SecurityDlg& d) {
    choose(d.GetLevelList(), "Acrobat 3 onwards (40-bit)");
    EXPECT_TRUE(d.GetEditingList40()->IsShown());
    EXPECT_FALSE(d.GetEditingList128()->IsShown());
    EXPECT_EQ(d.GetEditingList40()->GetCount(), 3u);
    EXPECT_FALSE(d.GetAccessibilityCheck()->IsEnabled());
    EXPECT_FALSE(d.GetPrintQualityList()->IsEnabled());
    EXPECT_FALSE(d.GetMetadataCheck()->IsEnabled());
    // An entry that allows some changes is picked before the box is unticked. The document must
    // still end with ZPCHANGES_NONE, so the unticked box outweighs the list's entry.
    choose(d.GetEditingList40(), "Comments & Form-Filling");
    tick(d.GetEditingCheck(), false);
    EXPECT_FALSE(d.GetAccessibilityCheck()->GetValue());
    EXPECT_FALSE(d.GetEditingList40()->IsEnabled());
  }));
  SecurityDlg dialog(doc, nullptr);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(zpDocGetEncryption(doc, nullptr), 1);
  EXPECT_EQ(zpDocGetChangesAllowed(doc), ZPCHANGES_NONE);
  const std::string file = save(doc, "rc4-40.pdf");
  // No password was required in the dialog, so the encrypted file opens with an empty one and no
  // confirmation had to be queued.
  EXPECT_TRUE(checks(file, ""));
  const std::string shown = encryption(file, "");
  EXPECT_NE(shown.find("R = 2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("modify annotations: not allowed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("modify other: not allowed"), std::string::npos) << shown;
}

TEST_F(SecurityDialog, EqualOrUnconfirmedPasswordsKeepTheDialogOpen) {
  ZPDoc* doc = open(plainFile());
  ASSERT_NE(doc, nullptr);
  bool equalRefused = false, cancelledRefused = false;
  // Written out instead of using securityOk because OK is tried twice while the same dialog stays
  // open.
  answers.push_back([&](CDialog& dialog) {
    auto& d = dynamic_cast<SecurityDlg&>(dialog);
    choose(d.GetLevelList(), "Acrobat X onwards (256-bit AES)");
    tick(d.GetRequireOpenCheck(), true);
    tick(d.GetRequireMasterCheck(), true);
    d.GetUserEdit()->ChangeValue("same");
    d.GetMasterEdit()->ChangeValue("same");
    // Equal passwords are refused before anything is stored: the encryption is still 0 and the
    // master password still empty. No confirmation is asked either, since no answer is queued yet.
    equalRefused = !d.TransferDataFromWindow();
    EXPECT_EQ(zpDocGetEncryption(doc, nullptr), 0);
    EXPECT_EQ(password(doc, true), "");
    // A new master password confirmed at the second try, the user password's confirmation
    // cancelled: the master password is set, nothing more.
    d.GetMasterEdit()->ChangeValue("boss");
    // "bos" does not match "boss", so the same question comes again; the third answer cancels the
    // question about the user password.
    answers.push_back(typePassword("bos"));
    answers.push_back(typePassword("boss"));
    answers.push_back(cancel());
    cancelledRefused = !d.TransferDataFromWindow();
    return int(IDCANCEL);
  });
  SecurityDlg dialog(doc, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(equalRefused);
  EXPECT_TRUE(cancelledRefused);
  EXPECT_FALSE(dialog.m_bChanged);
  // Only the equal passwords raise a message box. A mistyped confirmation shows the retry line in
  // the password dialog instead.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Please ensure the two passwords are different to each other.");
  EXPECT_EQ(icons[0], unsigned(MB_ICONERROR));
  // Three password dialogs opened, but the cancelling answer records nothing, so two entries
  // remain.
  EXPECT_EQ(passwordDialogs, (std::vector<std::string>{
                                 "Verify New Password | Enter the password required to change security.",
                                 "Verify New Password | Enter the password required to change security. | again"}));
  EXPECT_EQ(password(doc, true), "boss");
  EXPECT_EQ(password(doc, false), "");
  EXPECT_EQ(zpDocGetEncryption(doc, nullptr), 0);
}

TEST_F(SecurityDialog, UnknownMasterPasswordLocksUntilTheRightOneUnlocks) {
  // A file anyone may open whose master password is "master", printing allowed.
  ZPDoc* source = open(plainFile());
  ASSERT_NE(source, nullptr);
  // Version 4 together with AES is what the dialog later shows as "Acrobat 7 onwards (128-bit
  // AES)".
  zpDocSetEncryptVersion(source, 4);
  zpDocSetUseAES(source, 1);
  zpDocSetOwnerPassword(source, u"master", 6, 1);
  zpDocSetPrintAllowed(source, 1, 1);
  const std::string locked = save(source, "locked.pdf");
  // Opened without any password, the document is readable but its owner is not authorised, and
  // that is what makes the dialog start locked.
  ZPDoc* doc = open(locked);
  ASSERT_NE(doc, nullptr);
  ASSERT_FALSE(zpDocIsOwnerAuthorised(doc));

  // Locked: everything disabled but Unlock, and OK changes nothing.
  answers.push_back(securityOk([](SecurityDlg& d) {
    EXPECT_TRUE(d.IsLocked());
    EXPECT_TRUE(d.GetUnlockButton()->IsEnabled());
    EXPECT_FALSE(d.GetCancelButton()->IsEnabled());
    EXPECT_EQ(u8(d.GetLevelList()->GetStringSelection()), "Acrobat 7 onwards (128-bit AES)");
    EXPECT_TRUE(d.GetRequireMasterCheck()->GetValue());
    for (wxWindow* w : {static_cast<wxWindow*>(d.GetLevelList()), static_cast<wxWindow*>(d.GetRequireOpenCheck()),
                        static_cast<wxWindow*>(d.GetRequireMasterCheck()), static_cast<wxWindow*>(d.GetMasterEdit()),
                        static_cast<wxWindow*>(d.GetPrintingCheck()), static_cast<wxWindow*>(d.GetEditingCheck()),
                        static_cast<wxWindow*>(d.GetCopyingCheck()), static_cast<wxWindow*>(d.GetUnlockingCheck())})
      EXPECT_FALSE(w->IsEnabled()) << u8(w->GetLabel());
    // Code can change a disabled box. The change must not reach the document, so OK below leaves
    // m_bChanged false and printing allowed.
    d.GetPrintingCheck()->SetValue(false);
  }));
  {
    // The block destroys the locked dialog before a second one is made for the same document.
    SecurityDlg dialog(doc, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(dialog.m_bChanged);
  }
  EXPECT_TRUE(zpDocGetPrintAllowed(doc, nullptr));
  EXPECT_FALSE(zpDocIsModified(doc));

  // A wrong master password refuses; the right one unlocks, and printing is then withdrawn
  // without being asked to confirm the master password again.
  answers.push_back(securityOk([this](SecurityDlg& d) {
    // These are queued while this answer is already running, just before the click that uses them.
    // The first click meets a wrong password and then a cancel, and must leave the dialog locked.
    answers.push_back(typePassword("wrong"));
    answers.push_back(cancel());
    click(d.GetUnlockButton());
    EXPECT_TRUE(d.IsLocked());
    EXPECT_FALSE(d.GetLevelList()->IsEnabled());
    // The second click starts afresh: one wrong try, then the right one on the repeated question.
    answers.push_back(typePassword("nope"));
    answers.push_back(typePassword("master"));
    click(d.GetUnlockButton());
    EXPECT_FALSE(d.IsLocked());
    EXPECT_FALSE(d.GetUnlockButton()->IsEnabled());
    EXPECT_TRUE(d.GetCancelButton()->IsEnabled());
    for (wxWindow* w : {static_cast<wxWindow*>(d.GetLevelList()), static_cast<wxWindow*>(d.GetMasterEdit()),
                        static_cast<wxWindow*>(d.GetPrintingCheck()), static_cast<wxWindow*>(d.GetEditingCheck())})
      EXPECT_TRUE(w->IsEnabled()) << u8(w->GetLabel());
    // The edit now holds the password that unlocked the dialog, so it counts as known and not as a
    // new one.
    EXPECT_EQ(u8(d.GetMasterEdit()->GetValue()), "master");
    tick(d.GetPrintingCheck(), false);
  }));
  SecurityDlg dialog(doc, nullptr);
  // No answer is queued for a confirmation; if OK asked for one, the hook would report a failure.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.m_bChanged);
  // Of the four prompts the cancelled one leaves no record. The second entry lacks "again" because
  // a new click begins a new question.
  EXPECT_EQ(passwordDialogs, (std::vector<std::string>{
                                 "Master Password | Enter the password required to change security.",
                                 "Master Password | Enter the password required to change security.",
                                 "Master Password | Enter the password required to change security. | again"}));
  const std::string file = save(doc, "unlocked.pdf");
  EXPECT_TRUE(checks(file, "master"));
  // The master password and the AES method must survive the second save, with only printing
  // withdrawn.
  const std::string shown = encryption(file, "master");
  EXPECT_NE(shown.find("Supplied password is owner password"), std::string::npos) << shown;
  EXPECT_NE(shown.find("print low resolution: not allowed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("stream encryption method: AESv2"), std::string::npos) << shown;
}

}  // namespace

// The filter has a dot right after SecurityDialog, so it does not match this suite and the inner
// run cannot start itself again. The 6 is the number of tests on the fixture and must change when
// one is added or removed.
TEST(SecurityDialogs, OnADisplay) {
  if (IsInnerDisplayRun(kInner)) GTEST_SKIP() << "the outer run's test";
  ExpectPassesUnderXvfb(kInner, "SecurityDialog.*", 6);
}
