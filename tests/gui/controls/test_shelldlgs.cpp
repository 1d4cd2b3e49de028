// The shell's dialogs: without a display the shortcut list from the accelerator table of text
// editing, the change log's rows, the vendor's addresses from the profile, the update answer and
// the update check against a local server; under Xvfb the shortcut list and the change log as
// windows, the update dialog and the feedback form against a local server, and the task dialogs
// of new documents and of the update offer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/commandlinkbutton.h>
#include <wx/defs.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "gui/controls/changelogdlg.h"
#include "gui/controls/desktopopen.h"
#include "gui/controls/formserver_testutil.h"
#include "gui/controls/shelltaskdialogs.h"
#include "gui/controls/shortcutsdlg.h"
#include "gui/controls/suggestionsdlg.h"
#include "gui/controls/upgradedlg.h"
#include "gui/controls/vendoraddresses.h"
#include "gui/controls/taskdialog.h"
#include "gui/controls/webaccess.h"
#include "gui/controls/xhyperlink.h"
#include "gui/gui_testutil.h"
#include "gui/shell/framebars.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/profile_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Each row becomes one line such as "Ctrl + Up = Increase Font Size", so a single comparison of
// vectors checks the number of rows, their order and both columns.
std::vector<std::string> rowTexts(const std::vector<ShortcutRow>& rows) {
  std::vector<std::string> out;
  for (const ShortcutRow& row : rows) out.push_back(row.keys.utf8_string() + " = " + row.operation.utf8_string());
  return out;
}

}  // namespace

// The list shows what the frame binds while text is edited, the last command at the top.
TEST(ShortcutList, ShowsTheTextEditingTableUpwards) {
  // ShortcutListWindow feeds this same table to the dialog and expects the same six rows, so a
  // change to a binding has to be followed in both places.
  EXPECT_EQ(rowTexts(ShortcutRows(GetAccelDefs(1002))), (std::vector<std::string>{
                                                            "Ctrl + Shift + . = Increase Font Size",
                                                            "Ctrl + Shift + , = Decrease Font Size",
                                                            "Ctrl + Shift + ] = Increase Letter Space",
                                                            "Ctrl + Shift + [ = Decrease Letter Space",
                                                            "Ctrl + Shift + ' = Increase Line Space",
                                                            "Ctrl + Shift + ; = Decrease Line Space",
                                                        }));
  // A table that binds other keys, or not all of the commands: the list follows it.
  const AccelDef other[] = {{wxACCEL_CTRL | wxACCEL_ALT, 'L', 3274}, {wxACCEL_CTRL, 'B', 1665}, {wxACCEL_CTRL, WXK_UP, 3269}};
  // Three bindings go in and two rows come out: 1665 on Ctrl+B yields no row, and 3269 comes first
  // although it is last in the table. The modifiers are spelled from the flags, Ctrl before Alt.
  EXPECT_EQ(rowTexts(ShortcutRows(std::span<const AccelDef>(other))),
            (std::vector<std::string>{"Ctrl + Up = Increase Font Size", "Ctrl + Alt + L = Increase Line Space"}));
  // An empty table gives an empty list, with no placeholder row; ChangeLogRows differs here, as it
  // answers one row when there are no records.
  EXPECT_TRUE(ShortcutRows(std::span<const AccelDef>()).empty());
}

namespace {

// Writes a small PDF into a temporary directory and keeps it open for the life of the object. The
// destructor body closes the document before the members go, so the library state and the
// directory still exist at that moment.
struct ChangeLogDoc {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  // Stays null when the file can't be opened, so a test has to assert on it before handing it on.
  ZPDoc* doc = nullptr;
  ChangeLogDoc(const std::string& catalogExtras, const std::string& info) {
    ensureStopOperators();
    // The position in this vector is the object number: 1 is the catalog, 4 to 6 are the change
    // records and 7 is the information dictionary. The references in the strings and in the
    // callers' /Changes arrays rely on that, so a new object belongs at the end.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtras + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
        "<< /User (ann) /Pages (1) /ModDate (D:20240102030405) >>",
        "<< /User (bob) /Pages (" + std::string(120, '7') + ") /ModDate (D:20250607080910) >>",
        "<< /User () /Pages (2-3) >>",
        info.empty() ? "null" : info,
    };
    const std::string file = dir.file("log.pdf");
    // With an empty info, object 7 is a plain null and the trailer names no /Info, so the document
    // has no information dictionary at all.
    writeFile(file, makePdf(objects, "", "1 0 R", "%PDF-1.6\n", info.empty() ? "" : "/Info 7 0 R"));
    doc = zpDocOpen(file.c_str());
  }
  ~ChangeLogDoc() {
    if (doc) zpDocClose(doc);
  }
};

}  // namespace

// Records newest first, the editor that saved last; without records one row says so.
TEST(ChangeLog, RowsNewestFirstAndTheEditor) {
  {
    // The array is listed 4, 5, 6 and the rows come out 6, 5, 4. The order is that of the array
    // turned round, not of the dates: record 6 has no /ModDate and is still the first row.
    ChangeLogDoc d("/Pallex << /Changes [4 0 R 5 0 R 6 0 R] >>",
                   "<< /DVKAppName (Tavelo\303\251PDF) /DVKAppVersion (5.0.0) /DVKAppPlatform (Linux) >>");
    ASSERT_NE(d.doc, nullptr) << dvkErrorGetMessage();
    const std::vector<ChangeLogRow> rows = ChangeLogRows(d.doc);
    ASSERT_EQ(rows.size(), 3u);
    // An empty /User is shown as "(unknown)", while a missing date stays an empty text.
    EXPECT_EQ(rows[0].user, "(unknown)");
    EXPECT_EQ(rows[0].pages, "2-3");
    EXPECT_EQ(rows[0].date, "");
    EXPECT_EQ(rows[1].user, "bob");
    // The 120 digits of the record are cut to the first 96 and three dots, 99 characters in all.
    EXPECT_EQ(rows[1].pages, std::string(96, '7') + "...");
    // Only the year is looked for, so the check doesn't depend on how the rest of the date is laid
    // out.
    EXPECT_NE(rows[1].date.Find("2025"), wxNOT_FOUND) << rows[1].date;
    EXPECT_EQ(rows[2].user, "ann");
    EXPECT_EQ(rows[2].pages, "1");
    // The name is UTF-8 in the file.
    EXPECT_EQ(ChangeLogEditorText(d.doc), wxString::FromUTF8("Tavelo\303\251PDF 5.0.0, Linux"));
  }
  {
    ChangeLogDoc d("", "");
    ASSERT_NE(d.doc, nullptr) << dvkErrorGetMessage();
    const std::vector<ChangeLogRow> rows = ChangeLogRows(d.doc);
    ASSERT_EQ(rows.size(), 1u);
    // The notice sits in the date member because that is the list's first column; ChangeLogWindow
    // reads it from column 0.
    EXPECT_EQ(rows[0].date, "Never edited by \"TaveloPDF\"");
    EXPECT_EQ(rows[0].user + rows[0].pages, "");
    EXPECT_EQ(ChangeLogEditorText(d.doc), "");
  }
}

// The addresses are the profile's, http and https only; "[lc]" is the language code.
TEST(VendorAddresses, ComeFromTheProfile) {
  // The three checks that follow need a profile without addresses; a missing entry gives an empty
  // string.
  ScopedProfile profile;
  EXPECT_EQ(GetUpdateServiceAddress(), "");
  EXPECT_EQ(GetFeedbackAddress(), "");
  EXPECT_EQ(GetFaqAddress("de"), "");
  // The blanks around the value are dropped when it is read.
  ASSERT_TRUE(WriteProfileString("Update", "Address", " https://up.example/check "));
  ASSERT_TRUE(WriteProfileString("Settings", "FeedbackHost", "https://fb.example//"));
  // The placeholder stands in the path and in the query, and both places are filled in.
  ASSERT_TRUE(WriteProfileString("Settings", "FaqAddress", "https://faq.example/[lc]/faq.html?l=[lc]"));
  EXPECT_EQ(GetUpdateServiceAddress(), "https://up.example/check");
  EXPECT_EQ(GetFeedbackAddress(), "https://fb.example/site/suggestions.php");
  EXPECT_EQ(GetFaqAddress("pt-BR"), "https://faq.example/pt-BR/faq.html?l=pt-BR");
  // A file or a program is no web service.
  ASSERT_TRUE(WriteProfileString("Settings", "FaqAddress", "file:///etc/passwd"));
  // A text without a web scheme reads as if no address were set, so callers have just the empty
  // string to test for.
  ASSERT_TRUE(WriteProfileString("Update", "Address", "--help"));
  EXPECT_EQ(GetFaqAddress("en"), "");
  EXPECT_EQ(GetUpdateServiceAddress(), "");
}

// A version is offered only when it is newer than the running one; pages must be web addresses.
TEST(UpdateAnswer, OffersOnlyANewerVersion) {
  // The first line of a body is the version, the second the page and the rest the notes. An empty
  // offered means that there is nothing newer.
  struct Case {
    const char* body;
    const char* offered;
    const char* page;
    const char* notes;
  } cases[] = {
      {"6.1.2:spring\nhttps://dl.example/6\nFaster.\nSmaller.\n", "6.1.2:spring", "https://dl.example/6", "Faster.\nSmaller."},
      {"5.0.1\r\n", "5.0.1", "", ""},
      {"5.1", "5.1", "", ""},
      {"5.0.0\nhttps://dl.example/5", "", "https://dl.example/5", ""},
      {"5", "", "", ""},
      {"4.9.9", "", "", ""},
      {"", "", "", ""},
      {"<html>busy</html>", "", "", ""},
      {"10.0\nfile:///etc/passwd\nx", "10.0", "", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The running version here is 5.0.0. Numbers are compared, not text: "10.0" is offered
    // although '1' sorts before '5'. The page is filled in even for "5.0.0", so updateText alone
    // tells whether there is an update.
    const UpdateAnswer answer = ParseUpdateAnswer(c.body, 5, 0, "0");
    // The text after the colon stays in updateText, as in "6.1.2:spring"; it is cut off only where
    // the version is shown to the user.
    EXPECT_EQ(answer.updateText, c.offered);
    EXPECT_EQ(answer.page, c.page);
    EXPECT_EQ(answer.notes, c.notes);
  }
}

TEST(WebAccess, FormFieldsArePercentEncoded) {
  // Names are encoded as well as values, a blank becomes %20 and not a plus sign, and UTF-8 goes
  // byte by byte, so the two bytes \303\251 give %C3%A9. An empty value keeps its "empty=".
  EXPECT_EQ(FormUrlEncode({{"a b", "x&y=z"}, {"e", "\303\251~._-"}, {"empty", ""}}), "a%20b=x%26y%3Dz&e=%C3%A9~._-&empty=");
  // This literal pins the order of the fields and their spelling. FeedbackFormPosts builds its
  // expected body with the same function and so would not notice a change in it.
  EXPECT_EQ(SuggestionFormBody("Make it blue!", "ann@example.org", "TaveloPDF", "en", "http://h/site/suggestions.php"),
            "Suggestion=Make%20it%20blue%21&email=ann%40example.org&Product=TaveloPDF&lang=en&url=http%3A%2F%2Fh%2Fsite%"
            "2Fsuggestions.php");
}

// The opener gets the address as one argument, whatever it holds; one that starts with '-' is no
// option. A stand-in xdg-open on the PATH writes down what it was given.
TEST(DesktopOpener, PassesOneArgument) {
  TempDir dir;
  const std::string bin = dir.file("bin");
  ASSERT_EQ(run("mkdir -p " + q(bin)).status, 0);
  // The script appends the argument count and the first argument, then exits with 3. That unusual
  // status shows that the opener's own exit code is what comes back.
  writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"" + dir.file("args.txt") + "\"\nexit 3\n");
  ASSERT_EQ(run("chmod 755 " + q(bin + "/xdg-open")).status, 0);
  const char* path = std::getenv("PATH");
  const std::string searched = bin + ":" + (path ? path : "");
  // It needs a name: a temporary would be destroyed at the end of this statement, before the
  // opener runs.
  ScopedEnv onPath{"PATH", searched.c_str()};
  // The blank, the semicolon, $(id) and the quotes would be split or carried out if the address
  // went through a shell; the recorded line shows one argument with every character in place.
  EXPECT_EQ(OpenWithDesktopOpener("https://faq.example/a b;$(id)?q='x'"), 3);
  EXPECT_EQ(OpenWithDesktopOpener("-n"), 3);
  // The file holds both calls in order. "-n" arrived as "./-n", which a program can't take for an
  // option.
  EXPECT_EQ(readFile(dir.file("args.txt")), "1|https://faq.example/a b;$(id)?q='x'\n1|./-n\n");
  // The scheme is matched without regard to case.
  EXPECT_TRUE(IsWebAddress("HTTPS://x"));
  EXPECT_FALSE(IsWebAddress("javascript:alert(1)"));
}

namespace {
// Members are built in the order written, so both proxy variables are set before the server starts
// and before a test sends its first request.
struct WebServiceTest : ::testing::Test {
  // The tests never reach beyond this machine, whatever proxy the environment names.
  ScopedEnv noProxy{"no_proxy", "*"};
  // libcurl knows the variable in both spellings, and "*" turns the proxy off for every host.
  ScopedEnv noProxyUpper{"NO_PROXY", "*"};
  ScopedGlobal global;
  FormServer server;
};
}  // namespace

// The check POSTs the query and reads the answer; failures say what went wrong; without an
// address nothing is asked.
TEST_F(WebServiceTest, UpdateCheckPostsTheQuery) {
  // Without a port there is no address to ask, so the test stops here and not in confusing
  // failures later.
  ASSERT_NE(server.port(), 0);
  server.answer("/check", 200, "7.0:big\nhttps://dl.example/7\n");
  // The running version is given twice, in the query for the service and as 5, 0, "0" for the
  // comparison. A change to one needs the other.
  UpdateRequest request{wxString::FromUTF8(server.url("/check")), "major=5&minor=0&lang=en", 5, 0, "0"};
  UpdateAnswer answer;
  wxString failure;
  ASSERT_EQ(CheckForUpdate(request, &answer, &failure), 0) << failure;
  EXPECT_EQ(server.last().method, "POST");
  EXPECT_EQ(server.last().body, "major=5&minor=0&lang=en");
  EXPECT_EQ(server.last().contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(answer.updateText, "7.0:big");
  // The text for the user ends before the colon, so "7.0:big" is shown as 7.0.
  EXPECT_EQ(UpdateOutcomeText(0, answer, failure), "Version 7.0 is available.");

  // The same answer object is used again, so this also shows that the 7.0 of the first check
  // doesn't linger. Being up to date is a success with code 0, not a failure.
  server.answer("/check", 200, "5.0.0\n");
  ASSERT_EQ(CheckForUpdate(request, &answer, &failure), 0);
  EXPECT_EQ(UpdateOutcomeText(0, answer, failure), "You have the latest version of the software.");

  // No answer was set for this path, so the server replies with its 404 page.
  request.address = wxString::FromUTF8(server.url("/gone"));
  const int gone = CheckForUpdate(request, &answer, &failure);
  EXPECT_EQ(gone, WEB_BAD_STATUS);
  EXPECT_NE(UpdateOutcomeText(gone, answer, failure).Find("could not be reached"), wxNOT_FOUND);

  // The count is taken before the call, because an unchanged count is the proof that nothing was
  // sent.
  const int before = server.requests();
  request.address.clear();
  const int none = CheckForUpdate(request, &answer, &failure);
  EXPECT_EQ(none, DVK_ERR_NOT_AVAILABLE);
  EXPECT_NE(UpdateOutcomeText(none, answer, failure).Find("No address of an update service"), wxNOT_FOUND);
  EXPECT_EQ(server.requests(), before);
}

// A server that is not there is a failure with libcurl's reason; a 404 keeps its page; a huge
// reply is refused.
TEST_F(WebServiceTest, PostRequestFailures) {
  CWebAccess web;
  std::string reply;
  // A null body still makes a POST, with nothing in it.
  EXPECT_EQ(web.PostRequest(wxString::FromUTF8(server.url("/missing")), nullptr, &reply), WEB_BAD_STATUS);
  EXPECT_EQ(reply, "no such page");
  EXPECT_EQ(server.last().body, "");
  // A port on which nothing listens: bound, then closed again.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port lets the system pick a free one at bind; getsockname then reads back which one
  // it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  // sin_port is in network byte order and has to be turned round before it is printed.
  const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
  EXPECT_EQ(web.PostRequest(wxString::FromUTF8(refused), "a=1", &reply), WEB_TRANSFER_FAILED);
  // When the transfer fails, reply carries the reason in place of a page, so a caller has to look
  // at the code before it treats reply as content.
  EXPECT_FALSE(reply.empty());
  // A reply beyond what a service sends is refused, not kept.
  server.answer("/huge", 200, std::string(size_t(5) << 20, 'x'));
  // 5 << 20 is 5,242,880 bytes. The server answers 200, yet the call fails.
  EXPECT_EQ(web.PostRequest(wxString::FromUTF8(server.url("/huge")), "a=1", &reply), WEB_TRANSFER_FAILED);
  EXPECT_EQ(reply, "The reply was too large.");
  // Only http and https.
  EXPECT_EQ(web.PostRequest("ftp://127.0.0.1:" + std::to_string(server.port()) + "/", "a=1", &reply), WEB_TRANSFER_FAILED);
}

// The upload is one multipart body: the caller's preamble, the file's bytes, the closing part; it
// counts as done whatever the status; a file that cannot be read sends nothing.
TEST_F(WebServiceTest, SendFileUploadsOneMultipartBody) {
  TempDir dir;
  std::string bytes(200000, '\0');
  // As 7 and 251 have no common factor, the values run through all of 0 to 250 before they repeat,
  // zero, CR and LF among them. The period of 251 fits no power of two, so a lost or swapped block
  // would show up.
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = char(i * 7 % 251);
  const std::string path = dir.file("form.pdf");
  writeFile(path, bytes);
  // The preamble has to use this boundary, since it is the one that the request's content type
  // names.
  const std::string boundary = CWebAccess::kBoundary;
  const std::string preamble = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"filename\"; filename=\"form.pdf\"\r\n"
                               "Content-Type: application/pdf\r\nContent-Transfer-Encoding: binary\r\n\r\n";
  EXPECT_EQ(CWebAccess::MakeMultipartHeader(boundary), "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n");
  // The leading line break ends the file's data, and the final "--B--" closes the whole body.
  EXPECT_EQ(CWebAccess::MakeMultipartBody("B"), "\r\n--B\r\nContent-Disposition: form-data; name=\"submitted\"\r\n\r\n\r\n--B--\r\n");
  CWebAccess web;
  std::string reply;
  server.answer("/upload", 200, "thanks");
  ASSERT_EQ(web.sendFile(path, wxString::FromUTF8(server.url("/upload")), preamble, &reply), WEB_OK);
  EXPECT_EQ(reply, "thanks");
  const FormServer::Request got = server.last();
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.contentType, "multipart/form-data; boundary=" + boundary);
  // Compared inside EXPECT_TRUE so that a mismatch prints the size and not 200,000 bytes.
  EXPECT_TRUE(got.body == preamble + bytes + CWebAccess::MakeMultipartBody(boundary)) << got.body.size();
  // A 404 is WEB_OK here, where PostRequest would say WEB_BAD_STATUS; only the text in reply tells
  // the two cases apart.
  EXPECT_EQ(web.sendFile(path, wxString::FromUTF8(server.url("/nowhere")), preamble, &reply), WEB_OK);
  EXPECT_EQ(reply, "no such page");

  const int before = server.requests();
  EXPECT_EQ(web.sendFile(dir.file("missing.pdf"), wxString::FromUTF8(server.url("/upload")), preamble, &reply),
            WEB_UPLOAD_FAILED);
  EXPECT_EQ(server.requests(), before);
}

// ---- The dialogs on a display -------------------------------------------------------------------

namespace {

// The display environment, the check for an inner run and the start of that run all have to be
// given this same name.
constexpr const char* kInner = "TAVELO_TEST_SHELL_DIALOGS_DISPLAY";
// Set up during static initialisation, so the environment is registered before the tests run.
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

std::string cellText(wxListCtrl* list, long row, int column) { return list->GetItemText(row, column).utf8_string(); }

int selectedCount(wxListCtrl* list) { return list->GetSelectedItemCount(); }

// The window helpers return void because the ASSERT macros need it. A failed ASSERT leaves only
// the helper, but it still counts against the test that called it.
void ShortcutListWindow() {
  CShortcuts dialog(nullptr, ShortcutRows(GetAccelDefs(1002)));
  dialog.Show();
  wxListCtrl* list = dialog.GetList();
  // Asserted, so that the reads of rows 0 to 5 below never go past the end of the list.
  ASSERT_EQ(list->GetItemCount(), 6);
  EXPECT_EQ(cellText(list, 0, 0), "Ctrl + Shift + .");
  EXPECT_EQ(cellText(list, 0, 1), "Increase Font Size");
  EXPECT_EQ(cellText(list, 5, 0), "Ctrl + Shift + ;");
  EXPECT_EQ(cellText(list, 5, 1), "Decrease Line Space");
  // Both columns fit their texts.
  for (int c = 0; c < 2; c++) EXPECT_GT(list->GetColumnWidth(c), 40) << c;
  PumpUntil([&] { return dialog.IsShownOnScreen(); }, 5);
  // A click on a row leaves no row selected.
  wxRect rect;
  ASSERT_TRUE(list->GetItemRect(2, rect));
  // Selecting from code stands in for the click. The row may be cleared only once events are
  // handled, hence the pumping before the count is checked.
  list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  PumpUntil([&] { return selectedCount(list) == 0; }, 2);
  EXPECT_EQ(selectedCount(list), 0);
  dialog.Hide();
}

void ChangeLogWindow() {
  ChangeLogDoc d("/Pallex << /Changes [4 0 R 5 0 R] >>", "<< /DVKAppName (TaveloPDF) /DVKAppVersion (5.0.0) /DVKAppPlatform (Linux) >>");
  ASSERT_NE(d.doc, nullptr) << dvkErrorGetMessage();
  {
    // The dialog is given the document and must go first: here the inner block sees to it, and
    // below the order of declaration does.
    CChangeLog dialog(d.doc, nullptr);
    wxListCtrl* list = dialog.GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    // The columns are date, user and pages, from 0 to 2.
    EXPECT_EQ(cellText(list, 0, 1), "bob");
    EXPECT_EQ(cellText(list, 1, 1), "ann");
    EXPECT_EQ(cellText(list, 1, 2), "1");
    EXPECT_EQ(dialog.GetEditorField()->GetValue(), "TaveloPDF 5.0.0, Linux");
    EXPECT_TRUE(dialog.GetEditorField()->IsShown());
    dialog.Show();
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PumpUntil([&] { return selectedCount(list) == 0; }, 2);
    EXPECT_EQ(selectedCount(list), 0);
    dialog.Hide();
  }
  // The first document is still open here, so two documents and two sets of scoped library state
  // are alive together.
  ChangeLogDoc never("", "");
  ASSERT_NE(never.doc, nullptr);
  CChangeLog dialog(never.doc, nullptr);
  ASSERT_EQ(dialog.GetList()->GetItemCount(), 1);
  EXPECT_EQ(cellText(dialog.GetList(), 0, 0), "Never edited by \"TaveloPDF\"");
  EXPECT_FALSE(dialog.GetEditorField()->IsShown());
}

// A plain function can't use the members of WebServiceTest, so it sets up the proxy variables, the
// library state and the server itself, in the same order.
void UpdateDialogShowsTheAnswer() {
  ScopedEnv noProxy{"no_proxy", "*"};
  ScopedEnv noProxyUpper{"NO_PROXY", "*"};
  ScopedGlobal global;
  FormServer server;
  server.answer("/check", 200, "6.1:summer\nhttps://dl.example/6.1\nNew tools.");
  {
    CCheckForUpgradeDHtmlDialog dialog(nullptr, {wxString::FromUTF8(server.url("/check")), "lang=en", 5, 0, "0"});
    dialog.Show();
    // The reply arrives while events are handled, so the outcome can't be read straight after
    // Show.
    ASSERT_TRUE(PumpUntil([&] { return dialog.IsAnswered(); }, 20));
    EXPECT_EQ(dialog.GetOutcomeText(), "Version 6.1 is available.");
    EXPECT_TRUE(dialog.GetDownloadLink()->IsShown());
    EXPECT_EQ(dialog.GetDownloadLink()->GetURL(), "https://dl.example/6.1");
    EXPECT_EQ(server.last().body, "lang=en");
    dialog.Hide();
  }
  {
    // Closed while the service keeps it waiting: the request stops with the dialog.
    server.answer("/slow", 0, "");
    // Held by a pointer so that it can be destroyed in the middle of its request.
    auto dialog = std::make_unique<CCheckForUpgradeDHtmlDialog>(nullptr, UpdateRequest{wxString::FromUTF8(server.url("/slow")), "a=1", 5, 0, "0"});
    dialog->Show();
    // The request has to reach the server first; a dialog closed earlier would leave no connection
    // to be given up.
    PumpUntil([&] { return server.last().path == "/slow"; }, 10);
    EXPECT_FALSE(dialog->IsAnswered());
    dialog.reset();
    // The server noticing that its client has gone shows that the connection was really dropped
    // and not left running.
    EXPECT_TRUE(PumpUntil([&] { return server.clientLeft.load(); }, 5));
  }
  {
    // No service: told at once, nothing asked.
    const int before = server.requests();
    CCheckForUpgradeDHtmlDialog dialog(nullptr, {wxString(), "lang=en", 5, 0, "0"});
    // This holds straight after construction, without Show and without handling events.
    EXPECT_TRUE(dialog.IsAnswered());
    EXPECT_NE(dialog.GetOutcomeText().Find("No address of an update service"), wxNOT_FOUND);
    EXPECT_FALSE(dialog.GetDownloadLink()->IsShown());
    EXPECT_EQ(server.requests(), before);
  }
}

void FeedbackFormPosts() {
  ScopedEnv noProxy{"no_proxy", "*"};
  ScopedEnv noProxyUpper{"NO_PROXY", "*"};
  ScopedGlobal global;
  ScopedProfile profile;
  ScopedDialogHooks hooks;
  FormServer server;
  std::vector<std::string> messages;
  // The hook takes the place of the message box, which would otherwise wait for a click that never
  // comes.
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });
  {
    CSuggestionsDHtmlDialog dialog(nullptr, "TaveloPDF", "de");
    EXPECT_FALSE(dialog.GetSubmit()->IsEnabled());
    // Submit refuses by itself and doesn't rely on the disabled button. It does so silently: the
    // first message counted further down belongs to the later failure.
    EXPECT_FALSE(dialog.Submit());
    EXPECT_EQ(server.requests(), 0);
  }
  // The url ends in a slash, which must not be doubled when the form's path is added. The address
  // is written before the second dialog is made.
  ASSERT_TRUE(WriteProfileString("Settings", "FeedbackHost", wxString::FromUTF8(server.url("/"))));
  CSuggestionsDHtmlDialog dialog(nullptr, "TaveloPDF", "de");
  EXPECT_TRUE(dialog.GetSubmit()->IsEnabled());
  dialog.GetSuggestion()->SetValue("More & better");
  dialog.GetEmail()->SetValue("a@b.c");
  // The page is not there: told, and the text stays to be sent again.
  EXPECT_FALSE(dialog.Submit());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("could not be sent"), std::string::npos) << messages[0];
  EXPECT_EQ(dialog.GetSuggestion()->GetValue(), "More & better");
  // The page now exists, and the same dialog sends the text that it kept.
  server.answer("/site/suggestions.php", 200, "thanks");
  EXPECT_TRUE(dialog.Submit());
  EXPECT_EQ(server.last().path, "/site/suggestions.php");
  EXPECT_EQ(server.last().body, SuggestionFormBody("More & better", "a@b.c", "TaveloPDF", "de",
                                                   wxString::FromUTF8(server.url("/site/suggestions.php"))));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].find("has been sent"), std::string::npos) << messages[1];
}

// The new-document question answers the command to carry out; a cancel makes nothing. The update
// offer shows the version before its first colon.
void TaskDialogsOfTheShell() {
  ScopedProfile profile;
  ScopedDialogHooks hooks;
  // hook is what the dialog is made to return and answer what the caller gets: a command passes
  // through unchanged, and IDCANCEL becomes 0.
  struct Case {
    int hook;
    int answer;
  } cases[] = {{57600, 57600}, {4727, 4727}, {40005, 40005}, {IDCANCEL, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    std::vector<std::string> labels;
    bool blankIsDefault = false;
    // The hook runs in place of the modal loop, with the dialog already built, so its buttons can
    // be inspected before the result is given.
    SetModalHook([&](CDialog& dialog) {
      // A cast to a reference throws if another kind of dialog is shown, so the hook can't go on
      // with the wrong type.
      auto& task = dynamic_cast<CTaskDialog&>(dialog);
      // A missing button adds no label and so fails the comparison below. The labels follow the
      // order of these ids, not the layout on screen.
      for (int id : {57600, 4727, 40005})
        if (auto* b = dynamic_cast<wxCommandLinkButton*>(task.GetButton(id))) labels.push_back(b->GetMainLabel().utf8_string());
      blankIsDefault = task.GetDefaultItem() == task.GetButton(57600);
      return c.hook;
    });
    EXPECT_EQ(ShowNewDocumentTaskDialog(nullptr), c.answer);
    EXPECT_EQ(labels, (std::vector<std::string>{"Blank", "Import from scanner", "New portfolio"}));
    EXPECT_TRUE(blankIsDefault);
  }
  std::string content;
  SetModalHook([&](CDialog& dialog) {
    // The bar separates the controls, so the sentence sought below has to stand within a single
    // one.
    for (wxWindow* child : dialog.GetChildren())
      if (auto* line = dynamic_cast<wxStaticText*>(child)) content += line->GetLabelText().utf8_string() + "|";
    return IDCANCEL;
  });
  EXPECT_EQ(ShowNewVersionTaskDialog(nullptr, "6.1.2:and more", "Linux", 5, 0, "0"), UPDATE_LATER);
  wxString flat = wxString::FromUTF8(content);
  // Line breaks become blanks so that the search doesn't depend on where the text is wrapped.
  flat.Replace("\n", " ");
  EXPECT_NE(flat.Find("running version 5.0.0 Would you like to download and install version 6.1.2?"), wxNOT_FOUND) << flat;
}

}  // namespace

TEST(ShellDialogs, ShortcutListUnderXvfb) {
  // This check has to come first: the inner run does the work on its display, and without it that
  // run would start yet another one.
  if (IsInnerDisplayRun(kInner)) return ShortcutListWindow();
  ExpectPassesUnderXvfb(kInner, "ShellDialogs.ShortcutListUnderXvfb");
}

TEST(ShellDialogs, ChangeLogUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return ChangeLogWindow();
  ExpectPassesUnderXvfb(kInner, "ShellDialogs.ChangeLogUnderXvfb");
}

TEST(ShellDialogs, UpdateDialogUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return UpdateDialogShowsTheAnswer();
  ExpectPassesUnderXvfb(kInner, "ShellDialogs.UpdateDialogUnderXvfb");
}

TEST(ShellDialogs, FeedbackFormUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return FeedbackFormPosts();
  ExpectPassesUnderXvfb(kInner, "ShellDialogs.FeedbackFormUnderXvfb");
}

TEST(ShellDialogs, TaskDialogsUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return TaskDialogsOfTheShell();
  // The string repeats the suite and the name of this test, so renaming the test means changing it
  // too.
  ExpectPassesUnderXvfb(kInner, "ShellDialogs.TaskDialogsUnderXvfb");
}
