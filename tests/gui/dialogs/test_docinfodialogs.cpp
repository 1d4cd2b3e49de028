// The frame's document information commands on a real frame under Xvfb, with a file opened in a
// document window: Document Properties shows the file's facts and writes edited Info entries that
// pdfinfo reads from the saved file; User Restrictions writes its boxes into the document, where
// the saved and reopened file has them; Hide all text leaves saved pages without visible text that
// readers still find; Update Fields stamps the header and footer stamps again after a page is
// deleted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include "document/doc_testutil.h"
#include "annots/zpheaderfooter.h"
#include "content/zpvisual.h"
#include "document/dvkheaderitem.h"
#include "document/zpdoc.h"
#include "document/zpdoc_restrict.h"
#include "document/zpdoc_state.h"
#include "document/zpdoccollection.h"
#include "gui/controls/changelogdlg.h"
#include "gui/controls/resource.h"
#include "gui/controls/xhyperlink.h"
#include "gui/dialogs/docpropsdialog.h"
#include "gui/dialogs/userconfigdialog.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/doc_testfiles.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

// Tells the two runs of every test here apart. The TEST bodies at the end ask IsInnerDisplayRun
// about this name and, when it says no, hand the same name to ExpectPassesUnderXvfb, so both calls
// must keep using this one constant.
constexpr const char* kInner = "TAVELO_TEST_DOCINFO_DISPLAY";

// A shown main frame with message boxes answered and recorded, and the dialogs answered by answer.
struct FrameWorld {
  // These three are built in this order before the constructor body and destroyed in reverse after
  // the destructor body, so they are still there while the frame closes and wx shuts down.
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  CMainFrame* frame = nullptr;
  std::vector<std::string> messages;
  // The modal hook looks this up each time a dialog comes up, so a test changes the next dialog's
  // user just by assigning a new function. Until then every dialog is cancelled.
  std::function<int(CDialog&)> answer = [](CDialog&) { return int(IDCANCEL); };
  // Counts each dialog that reaches the modal hook, nested ones too, and is never reset. A count
  // of 0 proves that a result came without a dialog.
  int dialogs = 0;

  FrameWorld() {
    // Comes before the application and the frame exist, so that whatever they read from the
    // profile while starting comes from the temporary directory.
    ProfileSetPath(dir.file("profile.ini"));
    int argc = 1;
    // wx keeps pointers to the arguments after wxEntryStart returns, hence static storage. The
    // name is an array because argv wants writable characters, and the list ends in a null pointer
    // like the one main gets.
    static char name[] = "gui_dialogs_tests";
    static char* argv[] = {name, nullptr};
    // wxEntryStart uses an application object that is already set instead of creating one. wx owns
    // it from here, and wxEntryCleanup deletes it.
    wxApp::SetInstance(new wxApp);
    wxEntryStart(argc, argv);
    wxTheApp->CallOnInit();
    // Both hooks are in place before the frame is created, so a message box or dialog during its
    // setup is answered too instead of waiting for a user who isn't there.
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      messages.push_back(text.utf8_string());
      return IDOK;
    });
    SetModalHook([this](CDialog& dialog) {
      dialogs++;
      return answer(dialog);
    });
    frame = new CMainFrame;
    if (!frame->LoadFrame()) return;
    frame->InitialSetup();
    frame->SetStartupShown();
    frame->ActivateFrame(true);
    // The condition is never true, so this simply handles events until the time limit runs out,
    // which lets the frame settle after it was shown.
    PumpUntil([] { return false; }, 0.2);
  }
  ~FrameWorld() {
    // Asks for the current main frame instead of using the member, which would dangle if the frame
    // had already gone. wx deletes a closed top-level window only later, from its event handling,
    // so events must be pumped once more before wxEntryCleanup.
    if (GetMainFrame()) GetMainFrame()->Close(true);
    PumpUntil([] { return false; }, 0.2);
    // The hooks hold this object's address and must not outlive it. They are removed only after
    // the close, so that anything the closing frame puts up is still answered.
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
    wxEntryCleanup();
    // The profile path points into dir, which is destroyed right after this body, so the profile
    // is taken off it first.
    ProfileSetPath("");
  }
  // Sends the command through the frame's own routing instead of calling a handler, so a test also
  // covers that the command finds the open document. The result says whether it was handled, not
  // whether its dialog ended with OK. The dialogs are answered within the call, so the effects can
  // be checked as soon as it returns.
  bool command(unsigned id) { return frame->OnCmdMsg(id, CN_COMMAND, nullptr); }
  std::string allMessages() const {
    std::string all;
    for (const std::string& m : messages) all += m + "\n";
    return all;
  }
};

// A document window with a file opened by its document, the frame's active one.
struct OpenFile {
  COrvaloUnekDoc* doc = new COrvaloUnekDoc;
  COrvaloUnekView* view = new COrvaloUnekView;
  // Borrowed from doc and not closed here. It stays null when the view or the file could not be
  // opened.
  ZPDoc* pdf = nullptr;
  explicit OpenFile(const std::string& path) {
    view->SetDocument(doc);
    // A googletest ASSERT returns from its function and can't be used in a constructor, so a
    // failure just leaves pdf null. Each test must therefore assert that pdf is set before it uses
    // the file.
    if (!view->OnCreate(doc, 0) || !doc->OnOpenDocument(wxString::FromUTF8(path))) return;
    view->ResetToolsForDocument(-1, 0);
    pdf = doc->GetPdfDoc();
    PumpUntil([] { return false; }, 0.1);
  }
  ~OpenFile() {
    // Most tests leave the document modified. With the flag cleared, closing has no unsaved
    // changes to ask about.
    doc->Modify(false);
    doc->OnCloseDocument();
    delete view;  // the document and the window go with it
    FreeDocumentEngine();
  }
  // The document saved to out by the engine; true when written.
  bool save(const std::string& out) {
    // This switch belongs to the engine, not to the document, so the old value it returns is put
    // back after the write, whether or not the write worked. Saving this way goes past the
    // window's document, so a test that needs a clean modified flag afterwards clears it itself.
    uint8_t old = zpSetSavePDF14(1);
    int rc = zpSerialise(out.c_str(), pdf, 0, 0, 0, 0, 0, nullptr, 0);
    zpSetSavePDF14(old);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. The
    // callers assert the returned bool instead.
    EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    return rc == 0;
  }
};

// Two pages with an Info dictionary of every entry the dialog shows.
std::string infoPdf(const TempDir& dir) {
  std::string path = dir.file("info.pdf");
  // The objects are numbered from 1 in list order: catalog 1, page tree 2, pages 3 and 4, Info 5.
  // The references inside the strings and the trailer's "/Info 5 0 R" rely on that, so an object
  // put in before the Info dictionary means renumbering them. ModDate is deliberately no PDF date,
  // to cover how the dialog shows one it can't parse.
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Title (Old title) /Author (Old author) /Subject (A subject) /Keywords (one two) "
                           "/Creator (A writer) /Producer (A maker) /CreationDate (D:20240102030405Z) "
                           "/ModDate (not a date) >>"},
                          "", "1 0 R", "%PDF-1.6\n", "/Info 5 0 R"));
  return path;
}

// Gets one value from pdfinfo's "Key:   value" lines. An entry that is missing and one that is
// empty both give an empty string, so a caller can't tell the two apart.
std::string pdfinfoLine(const std::string& file, const std::string& key) {
  // The newline put in front lets the search for newline, key and colon find the first line as
  // well, and keeps a key from matching in the middle of a value.
  std::string out = "\n" + run("pdfinfo -enc UTF-8 " + q(file)).out;
  size_t at = out.find("\n" + key + ":");
  if (at == std::string::npos) return "";
  // Skips the newline, the key and the colon, then the padding. For "Title" that starts looking 7
  // characters after the newline. With an empty value it stops at the line's own end, and the
  // substring has length 0.
  size_t start = out.find_first_not_of(' ', at + key.size() + 2);
  return out.substr(start, out.find('\n', start) - start);
}

// Runs the command four times on one open file: cancelled after typing, confirmed without an edit,
// confirmed with edits, and as a portfolio member. The order matters: nothing here clears the
// modified flag, so the two rounds that must not set it come before the one that must.
void PropertiesShowTheFileAndOkWritesTheInfo() {
  FrameWorld world;
  ASSERT_NE(world.frame, nullptr);
  std::string path = infoPdf(world.dir);
  OpenFile file(path);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();

  // Cancel after typing: nothing reaches the document.
  world.answer = [](CDialog& dialog) {
    // The cast to a reference throws std::bad_cast when another dialog comes up, instead of going
    // on with the wrong type.
    auto& props = dynamic_cast<DocPropsDialog&>(dialog);
    props.GetInfoEdit(DocPropsDialog::INFO_TITLE)->SetValue("Thrown away");
    return int(IDCANCEL);
  };
  EXPECT_TRUE(world.command(ID_DOCUMENT_PROPERTIES));
  EXPECT_EQ(world.dialogs, 1);
  EXPECT_FALSE(file.doc->IsModified());
  // OK without an edit writes nothing either.
  world.answer = [](CDialog&) { return int(IDOK); };
  EXPECT_TRUE(world.command(ID_DOCUMENT_PROPERTIES));
  EXPECT_FALSE(file.doc->IsModified());

  // The texts are copied out while the dialog is up, so that they can be checked after the command
  // has returned.
  std::map<std::string, std::string> facts;
  world.answer = [&](CDialog& dialog) {
    auto& props = dynamic_cast<DocPropsDialog&>(dialog);
    for (const char* label : {"File Name:", "File Size:", "Title:", "Subject:", "Author:", "Keywords:", "Creator:",
                              "Producer:", "Created:", "Modified:", "Security:", "PDF Version:", "Page Count:",
                              "Tagged:", "Linearised:", "Acro Form:", "Layout Info:", "Resource Page:"})
      facts[label] = props.GetFact(label).utf8_string();
    EXPECT_TRUE(props.IsFactShown("File Name:"));
    // The file has no portfolio parent yet and its catalog sets no restrictions, so these two rows
    // have nothing to show.
    EXPECT_FALSE(props.IsFactShown("Name in Portfolio:"));
    EXPECT_FALSE(props.IsFactShown("User Restrictions:"));
    // Filling the fields with the file's own values must not count as an edit. Otherwise OK
    // without typing would mark the document modified.
    EXPECT_FALSE(props.m_bInfoChanged);
    // The literals hold UTF-8 bytes. Passing them straight to wxString would convert them by the
    // current locale, which can spoil the accented letters.
    props.GetInfoEdit(DocPropsDialog::INFO_TITLE)->SetValue(wxString::FromUTF8("Nový název"));
    props.GetInfoEdit(DocPropsDialog::INFO_AUTHOR)->SetValue(wxString::FromUTF8("Jana Nováková"));
    // Emptying a field is an edit too: the saved file must show no keywords, while the subject,
    // which is not touched, must come through unchanged.
    props.GetInfoEdit(DocPropsDialog::INFO_KEYWORDS)->SetValue("");
    return int(IDOK);
  };
  EXPECT_TRUE(world.command(ID_DOCUMENT_PROPERTIES));
  EXPECT_EQ(facts["File Name:"], path);
  // A double keeps the divisions from dropping the fraction. A file of 1536 bytes would read "0.00
  // MB (1.5 KB)".
  const double bytes = double(readFile(path).size());
  char size[64];
  snprintf(size, sizeof size, "%.2f MB (%.1f KB)", bytes / 1048576, bytes / 1024);
  EXPECT_EQ(facts["File Size:"], size);
  EXPECT_EQ(facts["Title:"], "Old title");
  EXPECT_EQ(facts["Subject:"], "A subject");
  EXPECT_EQ(facts["Author:"], "Old author");
  EXPECT_EQ(facts["Keywords:"], "one two");
  EXPECT_EQ(facts["Creator:"], "A writer");
  EXPECT_EQ(facts["Producer:"], "A maker");
  EXPECT_NE(facts["Created:"].find("January 02, 2024"), std::string::npos) << facts["Created:"];
  EXPECT_EQ(facts["Modified:"], "not a date");  // shown as it stands
  EXPECT_EQ(facts["Security:"], "None");
  EXPECT_EQ(facts["PDF Version:"], "1.6");
  EXPECT_EQ(facts["Page Count:"], "2");
  for (const char* label : {"Tagged:", "Linearised:", "Acro Form:", "Resource Page:"})
    EXPECT_EQ(facts[label], "No") << label;
  EXPECT_TRUE(file.doc->IsModified());
  EXPECT_TRUE(world.messages.empty()) << world.allMessages();

  std::string out = world.dir.file("saved.pdf");
  ASSERT_TRUE(file.save(out));
  // qpdf exits with 0 only when it has neither errors nor warnings, so this also catches damage
  // that a tolerant reader would repair without a word.
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(pdfinfoLine(out, "Title"), "Nový název");
  EXPECT_EQ(pdfinfoLine(out, "Author"), "Jana Nováková");
  EXPECT_EQ(pdfinfoLine(out, "Subject"), "A subject");
  EXPECT_EQ(pdfinfoLine(out, "Keywords"), "");

  // A portfolio member shows its portfolio: its file, its page count.
  std::string portfolioPath = world.dir.file("portfolio.pdf");
  // One page here against two in the open file, so the page count shows which of the two documents
  // the dialog describes.
  writeFile(portfolioPath, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  ZPDoc* portfolio = zpDocOpen(portfolioPath.c_str());
  ASSERT_NE(portfolio, nullptr) << dvkErrorGetMessage();
  zpDocSetCollectionParent(file.pdf, portfolio);
  world.answer = [&](CDialog& dialog) {
    auto& props = dynamic_cast<DocPropsDialog&>(dialog);
    facts["File Name:"] = props.GetFact("File Name:").utf8_string();
    facts["Page Count:"] = props.GetFact("Page Count:").utf8_string();
    return int(IDCANCEL);
  };
  EXPECT_TRUE(world.command(ID_DOCUMENT_PROPERTIES));
  // The link is taken away before the portfolio is closed, or the open file would keep pointing at
  // a document that is gone. OpenFile still closes that file at the end of the test.
  zpDocSetCollectionParent(file.pdf, nullptr);
  zpDocClose(portfolio);
  EXPECT_EQ(facts["File Name:"], portfolioPath);
  EXPECT_EQ(facts["Page Count:"], "1");
}

// An encrypted file opened without its owner password shows its level and keeps the Info edits
// shut; with the owner password they open. The links reach the user restrictions dialog and say
// that the change log is not available.
void EncryptedFilesKeepTheirInfoUnlessOpenedByTheOwner() {
  FrameWorld world;
  ASSERT_NE(world.frame, nullptr);
  std::string plain = infoPdf(world.dir);
  std::string locked = doctest::aes256Copy(world.dir, plain, "locked.pdf");
  if (locked.empty()) GTEST_SKIP() << "qpdf is missing";
  struct Case {
    const char* password;
    bool editable;
  } cases[] = {{"user", false}, {"owner", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    std::string password = c.password;
    // Set before OpenFile is built, because its constructor opens the file and the password is
    // asked for there. Any other dialog during the opening is cancelled.
    world.answer = [password](CDialog& dialog) {
      auto* ask = dynamic_cast<PasswordDlg*>(&dialog);
      if (!ask) return int(IDCANCEL);
      ask->GetPasswordEdit()->SetValue(password);
      // The hook ends the dialog without a click on OK, the moment when wx would normally move the
      // typed text into the dialog's members, so that is done by hand.
      ask->TransferDataFromWindow();
      return int(IDOK);
    };
    OpenFile file(locked);
    ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
    std::string security;
    bool enabled = false;
    int restrictionDialogs = 0, changeLogs = 0;
    world.messages.clear();
    // One function answers all three dialogs. The links are clicked while the properties dialog is
    // still being answered, so the dialogs they open come back into this same function, which
    // tells them apart by type before it takes the dialog for the properties.
    world.answer = [&](CDialog& dialog) {
      if (dynamic_cast<UserConfigDialog*>(&dialog)) {
        restrictionDialogs++;
        return int(IDCANCEL);
      }
      if (dynamic_cast<CChangeLog*>(&dialog)) {
        changeLogs++;
        return int(IDOK);
      }
      auto& props = dynamic_cast<DocPropsDialog&>(dialog);
      security = props.GetFact("Security:").utf8_string();
      enabled = props.GetInfoEdit(DocPropsDialog::INFO_TITLE)->IsEnabled();
      // The links as a click reaches them: each tells the dialog and opens no address.
      for (int id : {DocPropsDialog::IDC_USER_RESTRICTIONS_LINK, DocPropsDialog::IDC_MODIFIED_LINK}) {
        auto* link = dynamic_cast<CXHyperLink*>(props.FindWindow(id));
        if (!link) {
          // An ASSERT can't leave a lambda that returns int, so a missing link is recorded as a
          // failure and the loop goes on to the next one.
          ADD_FAILURE() << "no link " << id;
          continue;
        }
        EXPECT_TRUE(link->OnClicked()) << id;
        EXPECT_TRUE(link->IsUnderlinedNow()) << id;
      }
      // SetValue changes a disabled control as well, so the text is altered in both cases. With
      // the user password it is therefore up to OK not to write a change made in a shut field.
      props.GetInfoEdit(DocPropsDialog::INFO_TITLE)->SetValue("Changed");
      return int(IDOK);
    };
    EXPECT_TRUE(world.command(ID_DOCUMENT_PROPERTIES));
    EXPECT_EQ(security, "Acrobat X onwards (256 bit AES)");
    EXPECT_EQ(enabled, c.editable);
    EXPECT_EQ(restrictionDialogs, 1);
    EXPECT_EQ(changeLogs, 1);
    // The streamed part is evaluated only when the check fails, and then there is at least one
    // message to index.
    EXPECT_TRUE(world.messages.empty()) << world.messages[0];
    EXPECT_EQ(file.doc->IsModified(), c.editable);
    // The string is the caller's to free. The expected title shows the edit under the owner
    // password and the file's own entry under the user password.
    ichar* title = zpDocGetInfoString(file.pdf, "Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::u16string(title), c.editable ? u"Changed" : u"Old title");
    free(title);
  }
  // Leaves no engine error behind for whatever runs next in this process.
  dvkErrorClear();
}

void UserRestrictionsAreWrittenSavedAndReadBack() {
  FrameWorld world;
  ASSERT_NE(world.frame, nullptr);
  std::string path = infoPdf(world.dir);
  std::string out = world.dir.file("restricted.pdf");
  // Confirming the dialog changes this engine-wide setting, so its value is kept here and put back
  // at the end of the test.
  const int32_t fonts = zpGetNoSystemFonts();
  std::vector<bool> shown;
  // Sets up the next answer: record how the boxes stand when the dialog opens, clear them all,
  // then check just the ones asked for, so that the outcome doesn't depend on the earlier state.
  // The list is captured by value because the answer runs after this call has returned; shown
  // outlives both.
  auto boxes = [&](std::vector<UserConfigDialog::Box> on) {
    world.answer = [&shown, on](CDialog& dialog) {
      auto& config = dynamic_cast<UserConfigDialog&>(dialog);
      shown.clear();
      for (int i = 0; i < UserConfigDialog::BOX_COUNT; i++) {
        shown.push_back(config.GetBox(UserConfigDialog::Box(i))->GetValue());
        config.GetBox(UserConfigDialog::Box(i))->SetValue(false);
      }
      for (UserConfigDialog::Box box : on) config.GetBox(box)->SetValue(true);
      return int(IDOK);
    };
  };
  {
    OpenFile file(path);
    ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
    // Leaves the hand tool first. Otherwise the check after the command, that confirming goes back
    // to the hand, would pass without any change.
    file.view->SelectObjectMode();
    ASSERT_NE(file.view->GetMouseMode(), MOUSE_MODE_HAND);
    boxes({UserConfigDialog::NO_TEXT_RESIZE, UserConfigDialog::PRESERVE_ASPECT_RATIO,
           UserConfigDialog::NO_SYSTEM_FONTS});
    EXPECT_TRUE(world.command(ID_EDIT_USERCONFIG));
    EXPECT_EQ(file.view->GetMouseMode(), MOUSE_MODE_HAND);
    EXPECT_EQ(shown, std::vector<bool>(UserConfigDialog::BOX_COUNT, false));
    EXPECT_TRUE(file.doc->IsModified());
    // Font matching follows at once, before any save.
    EXPECT_EQ(zpGetNoSystemFonts(), 1);
    // The frame must answer from the restrictions just confirmed, although nothing has been saved
    // yet.
    EXPECT_TRUE(world.frame->NoTextResize());
    ASSERT_TRUE(file.save(out));
  }
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // Read by the engine alone, without a window or dialog, so the values can only come from the
  // saved file. Each box is compared, the unchecked ones with 0.
  ZPDoc* reopened = zpDocOpen(out.c_str());
  ASSERT_NE(reopened, nullptr) << dvkErrorGetMessage();
  for (int i = 0; i < UserConfigDialog::BOX_COUNT; i++) {
    auto box = UserConfigDialog::Box(i);
    bool on = box == UserConfigDialog::NO_TEXT_RESIZE || box == UserConfigDialog::PRESERVE_ASPECT_RATIO ||
              box == UserConfigDialog::NO_SYSTEM_FONTS;
    EXPECT_EQ(zpDocGetUserRestriction(reopened, UserConfigDialog::KeyOf(box)), on ? 1 : 0) << UserConfigDialog::KeyOf(box);
  }
  zpDocClose(reopened);
  {
    // The saved file opens with its boxes checked; switching fonts off again reaches the engine,
    // and confirming marks the document modified.
    OpenFile file(out);
    ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
    // NO_SYSTEM_FONTS is left out this time, so confirming has to switch a saved restriction off
    // while the other two stay on.
    boxes({UserConfigDialog::NO_TEXT_RESIZE, UserConfigDialog::PRESERVE_ASPECT_RATIO});
    EXPECT_TRUE(world.command(ID_EDIT_USERCONFIG));
    // Indexes 2, 4 and 6 are the three boxes saved in the first round. The literal list fixes both
    // the number of boxes and their order, so adding or moving a box in the enum means changing it
    // here.
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, false, true, false, true}));
    EXPECT_EQ(zpGetNoSystemFonts(), 0);
    EXPECT_EQ(zpDocGetUserRestriction(file.pdf, "NoSystemFonts"), 0);
    EXPECT_EQ(zpDocGetUserRestriction(file.pdf, "PreserveAspectRatio"), 1);
    EXPECT_TRUE(file.doc->IsModified());
  }
  EXPECT_TRUE(world.messages.empty()) << world.allMessages();
  zpSetNoSystemFonts(fonts);
}

void HideAllTextLeavesNoVisibleText() {
  FrameWorld world;
  ASSERT_NE(world.frame, nullptr);
  std::string path = doctest::textPagesPdf(world.dir, "text.pdf", 2);
  if (path.empty()) GTEST_SKIP() << "reportlab is missing";
  OpenFile file(path);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  zpDocSetOCRCorrectionMode(file.pdf, 1);
  // A renderer has to exist first. Without one, the check for null after the command would pass
  // even if the command had dropped nothing.
  ASSERT_TRUE(PumpUntil([&] { return file.view->GetRenderer() != nullptr; }, 10));
  EXPECT_TRUE(world.command(ID_OCRCORRECTIONS_HIDEALLTEXT));
  EXPECT_EQ(file.view->GetRenderer(), nullptr) << "the renderer of the file as it was goes";
  EXPECT_TRUE(file.doc->IsModified());
  EXPECT_TRUE(world.messages.empty()) << world.allMessages();
  // The view redraws from a snapshot of the edited document first; the save still writes the
  // hidden text.
  EXPECT_TRUE(PumpUntil([&] { return file.view->GetRenderer() != nullptr; }, 10));
  std::string out = world.dir.file("hidden.pdf");
  ASSERT_TRUE(file.save(out));
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // Rendered grey pages hold no dark pixel; the text is still there to find.
  ToolRun render = run("pdftoppm -gray -r 30 " + q(out) + " " + q(world.dir.file("page")));
  ASSERT_EQ(render.status, 0) << render.out;
  // pdftoppm pads the page number to the digits of the page count. With two pages that is one
  // digit, so more than nine pages would change these names.
  for (const char* page : {"page-1.pgm", "page-2.pgm"}) {
    std::string bytes = readFile(world.dir.file(page));
    int width = 0, height = 0, maxValue = 0, header = 0;
    // A binary PGM starts with P5, width, height and maximum value as text. The %n stores how many
    // characters were read and is not counted in sscanf's result, hence 3 and not 4.
    ASSERT_EQ(sscanf(bytes.c_str(), "P5 %d %d %d%n", &width, &height, &maxValue, &header), 3) << page;
    int dark = 0;
    // One whitespace character separates the header from the pixels, hence the 1. A header with
    // P5, 255 330 and 255 on three lines gives 14, so the pixels start at index 15. The cast
    // matters where char is signed: a white byte of 255 would be -1 there and count as dark.
    for (size_t i = size_t(header) + 1; i < bytes.size(); i++) dark += static_cast<unsigned char>(bytes[i]) < 128;
    EXPECT_EQ(dark, 0) << page;
  }
  std::string text = run("pdftotext " + q(out) + " -").out;
  EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 2"), std::string::npos) << text;
}

// Three pages stamped with "Page N of M" and Bates numbers; the second page deleted in the window
// leaves the stamps stale until Update Fields stamps them again for where they are now.
void UpdateFieldsRenumbersTheStampsAfterAPageIsDeleted() {
  // The page numbers in the stamps are fixed text once written, so the test saves twice: after the
  // deletion, to show that the old numbers are still there, and after the command, to show the new
  // ones.
  FrameWorld world;
  ASSERT_NE(world.frame, nullptr);
  for (const char* tool : {"gs", "pdftotext", "qpdf"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  const std::string in = world.dir.file("in.pdf"), stamped = world.dir.file("stamped.pdf");
  // The loop runs three times. Each round pops its counter off the stack and emits an empty page,
  // so the stamps are the only text in the file.
  ASSERT_EQ(ghostscriptPdf(in, "1 1 3 { pop showpage } for").status, 0);
  DVKHeaderItem item{};
  item.position = 7;
  // Allocated here and released by zpHeaderFooterSettingsFree once the files are stamped.
  item.text = utf8toistrAlloc("Page [PAGENUM] of [PAGECOUNT] B[BATES]");
  item.marginBottom = 36;
  item.fontSize = 10;
  item.lastPage = -1;
  item.startNumber = 1;
  item.batesDigits = 3;
  // Numbering from 5 with three digits gives B005, B006 and B007 on the three pages.
  item.batesNumber = 5;
  const char* paths[] = {in.c_str()};
  ZPHeaderFooterReport report{};
  ASSERT_EQ(dvkHeaderFooterAddToFiles(&item, 1, paths, 1, stamped.c_str(), 1.0f, &report), 0) << dvkErrorGetMessage();
  zpHeaderFooterReportFree(&report);
  zpHeaderFooterSettingsFree(&item);

  OpenFile file(stamped);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  // Page indexes start at 0, so 1 is the second page.
  const int32_t second[] = {1};
  file.view->DeletePages(second, 1);
  ASSERT_EQ(file.pdf->pageCount, 2);
  const std::string stale = world.dir.file("stale.pdf"), out = world.dir.file("updated.pdf");
  ASSERT_TRUE(file.save(stale));
  // The page with B006 is gone, and its neighbours keep the numbers and the count of three they
  // were stamped with.
  EXPECT_EQ(pdfPageTexts(stale), (std::vector<std::string>{"Page 1 of 3 B005", "Page 3 of 3 B007"}));
  // Deleting the page has already changed the document. Clearing the flag makes the later check
  // prove that the command sets it by itself.
  file.doc->Modify(false);
  EXPECT_TRUE(world.command(ID_FIELDS));
  EXPECT_TRUE(world.messages.empty()) << world.allMessages();
  EXPECT_TRUE(file.doc->IsModified());
  ASSERT_TRUE(file.save(out));
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // The last page is now the second of two, and its Bates number is counted again as 5 + 1. The
  // texts are compared whole, so an old stamp left beside the new one would fail too.
  EXPECT_EQ(pdfPageTexts(out), (std::vector<std::string>{"Page 1 of 2 B005", "Page 2 of 2 B006"}));
}

// A portfolio member that is no PDF: its name, its extracted file, the type by the file's
// extension and its size, read-only; a name that fills its record's array is read no further.
void FilePropertiesShowAPortfolioMember() {
  FrameWorld world;
  ASSERT_NE(world.frame, nullptr);
  const std::string extracted = world.dir.file("notes.txt");
  // 3072 bytes are 3.0 KB but only 0.003 MB, which the size row rounds to 0.00.
  writeFile(extracted, std::string(3 * 1024, 'x'));
  ZPExternalFile member{};
  member.kind = ZPEXTFILE_OTHER;
  snprintf(member.name, sizeof member.name, "%s", "Meeting notes.txt");
  snprintf(member.extractedPath, sizeof member.extractedPath, "%s", extracted.c_str());
  {
    FilePropsDialog dialog(world.frame);
    // The default answer is also IDCANCEL, so the result alone would not show that the dialog
    // stayed away. The count of 0 does.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "no member, no dialog";
    EXPECT_EQ(world.dialogs, 0);
  }
  world.answer = [&](CDialog& shown) {
    auto& props = dynamic_cast<FilePropsDialog&>(shown);
    EXPECT_EQ(props.GetTitle(), "File Properties");
    EXPECT_EQ(props.GetFact("Name in Portfolio:"), "Meeting notes.txt");
    EXPECT_EQ(props.GetFact("File name:").utf8_string(), extracted);
    EXPECT_EQ(props.GetFact("File Type:"), "text/plain");
    EXPECT_EQ(props.GetFact("File Size:"), "0.00 MB (3.0 KB)");
    return int(IDOK);
  };
  FilePropsDialog dialog(world.frame);
  dialog.SetFile(nullptr, nullptr, &member);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(world.dialogs, 1);

  // A name without its terminating zero, and a file that is gone: size 0 in the same format.
  memset(member.name, 'n', sizeof member.name);
  // The member still holds the path, so the dialog has to cope with a file it can't measure.
  wxRemoveFile(wxString::FromUTF8(extracted));
  world.answer = [&](CDialog& shown) {
    auto& props = dynamic_cast<FilePropsDialog&>(shown);
    EXPECT_EQ(props.GetFact("Name in Portfolio:").size(), sizeof member.name);
    EXPECT_EQ(props.GetFact("File Size:"), "0.00 MB (0.0 KB)");
    return int(IDOK);
  };
  FilePropsDialog again(world.frame);
  again.SetFile(nullptr, nullptr, &member);
  EXPECT_EQ(again.DoModal(), IDOK);
}

}  // namespace

// A new document (its window titled "Untitled1") without Info entries: the file name shows as
// "Untitled", the Info fields and dates are empty, and OK without an edit changes nothing.
void ANewDocumentIsUntitledWithEmptyInfo() {
  FrameWorld world;
  ASSERT_NE(world.frame, nullptr);
  const std::string path = world.dir.file("fresh.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  OpenFile file(path);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  // The file on disk is still fresh.pdf, so the row must follow the window's title, without its
  // number, and not the path.
  file.doc->SetTitle("Untitled1");
  std::map<std::string, std::string> facts;
  world.answer = [&](CDialog& dialog) {
    auto& props = dynamic_cast<DocPropsDialog&>(dialog);
    for (const char* label : {"File Name:", "Title:", "Subject:", "Author:", "Keywords:", "Creator:", "Producer:",
                              "Created:", "Modified:", "Page Count:", "Layout Info:"})
      facts[label] = props.GetFact(label).utf8_string();
    // Having no Info entries must not shut the fields, since this is where a new document gets its
    // first ones.
    EXPECT_TRUE(props.GetInfoEdit(DocPropsDialog::INFO_TITLE)->IsEnabled());
    return int(IDOK);
  };
  EXPECT_TRUE(world.command(ID_DOCUMENT_PROPERTIES));
  EXPECT_EQ(world.dialogs, 1);
  EXPECT_EQ(facts["File Name:"], "Untitled");
  for (const char* label : {"Title:", "Subject:", "Author:", "Keywords:", "Creator:", "Producer:", "Created:"})
    EXPECT_EQ(facts[label], "") << label;
  EXPECT_EQ(facts["Page Count:"], "1");
  EXPECT_FALSE(file.doc->IsModified());
  EXPECT_TRUE(world.messages.empty()) << world.allMessages();
}

// Each TEST is entered twice. The outer run only starts the child and checks that it passes; the
// child gets past the first line and runs the body on the virtual display. The string must match
// the suite and test name exactly, so renaming a test means changing both. Each body thus starts
// and ends wx in a process of its own.
TEST(DocInfoCommands, ANewDocumentIsUntitledWithEmptyInfoUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ANewDocumentIsUntitledWithEmptyInfo();
  ExpectPassesUnderXvfb(kInner, "DocInfoCommands.ANewDocumentIsUntitledWithEmptyInfoUnderXvfb");
}

TEST(DocInfoCommands, FilePropertiesShowAPortfolioMemberUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return FilePropertiesShowAPortfolioMember();
  ExpectPassesUnderXvfb(kInner, "DocInfoCommands.FilePropertiesShowAPortfolioMemberUnderXvfb");
}

TEST(DocInfoCommands, PropertiesShowTheFileAndOkWritesTheInfoUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return PropertiesShowTheFileAndOkWritesTheInfo();
  ExpectPassesUnderXvfb(kInner, "DocInfoCommands.PropertiesShowTheFileAndOkWritesTheInfoUnderXvfb");
}

TEST(DocInfoCommands, EncryptedFilesKeepTheirInfoUnlessOpenedByTheOwnerUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return EncryptedFilesKeepTheirInfoUnlessOpenedByTheOwner();
  ExpectPassesUnderXvfb(kInner, "DocInfoCommands.EncryptedFilesKeepTheirInfoUnlessOpenedByTheOwnerUnderXvfb");
}

TEST(DocInfoCommands, UserRestrictionsAreWrittenSavedAndReadBackUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return UserRestrictionsAreWrittenSavedAndReadBack();
  ExpectPassesUnderXvfb(kInner, "DocInfoCommands.UserRestrictionsAreWrittenSavedAndReadBackUnderXvfb");
}

TEST(DocInfoCommands, UpdateFieldsRenumbersTheStampsAfterAPageIsDeletedUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return UpdateFieldsRenumbersTheStampsAfterAPageIsDeleted();
  ExpectPassesUnderXvfb(kInner, "DocInfoCommands.UpdateFieldsRenumbersTheStampsAfterAPageIsDeletedUnderXvfb");
}

TEST(DocInfoCommands, HideAllTextLeavesNoVisibleTextUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return HideAllTextLeavesNoVisibleText();
  ExpectPassesUnderXvfb(kInner, "DocInfoCommands.HideAllTextLeavesNoVisibleTextUnderXvfb");
}
