// The summary service: the request's body and address, the reply's parsing, the exchange with a
// local server and, under Xvfb, the consent and summary dialogs.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "document/zpdoc.h"
#include "edit/reportlab_testutil.h"
#include "gui/controls/formserver_testutil.h"
#include "gui/controls/summarydlg.h"
#include "gui/controls/xhyperlink.h"
#include "gui/gui_testutil.h"
#include "platform/gui/profile.h"
#include "pdf_testutil.h"
#include "platform/gui/profile_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

// A tab, a quotation mark and é go as \t, \" and \u00E9; the body is one JSON object in an array.
TEST(SummaryRequest, BodyEscapesUnitByUnit) {
  EXPECT_EQ(SummaryRequestBody(u"a\tb\"c\u00e9\\\n\r\x01~"), "[{\"Text\":\"a\\tb\\\"c\\u00E9\\\\\\n\\r\\u0001~\"}]");
  EXPECT_EQ(SummaryRequestBody(u""), "[{\"Text\":\"\"}]");
  EXPECT_EQ(SummaryRequestBody(u"\u20ac"), "[{\"Text\":\"\\u20AC\"}]");
}

TEST(SummaryRequest, UrlNamesLanguagesAndLength) {
  // The length choice counts from 0 in the code and from 1 in the address: 0 becomes length=1 and,
  // below, 2 becomes length=3. A slash at the end of the base address is not doubled, and a base
  // without one gets it.
  EXPECT_EQ(SummaryRequestUrl("https://ai.example/", "de", kSummaryDefaultLanguage, 0),
            "https://ai.example/cgi-local/tavelochat.py?api=summarize&uilang=de&api-version=1.1&lang=en-gb&length=1");
  EXPECT_EQ(SummaryRequestUrl("https://ai.example", "", 18, 2),
            "https://ai.example/cgi-local/tavelochat.py?api=summarize&uilang=en&api-version=1.1&lang=pt-pt&length=3");
  // Both ends of the table are pinned, since the profile and the language box work with indexes
  // into it: an entry added or moved changes what a stored number means.
  EXPECT_STREQ(GetSummaryLanguage(0).name, "Bulgarian");
  EXPECT_STREQ(GetSummaryLanguage(kSummaryLanguageCount - 1).code, "tr");
  // Out of range falls back to English rather than reading past the table.
  EXPECT_STREQ(GetSummaryLanguage(99).code, "en-gb");
}

TEST(SummaryReply, UnescapesAndFindsTheSummary) {
  std::string reply = R"([{"translations":[{"text":"<p>Caf\u00e9 \"ok\"\\n</p>","to":"en"}]}])";
  // Unescaping comes before parsing, so the parser meets bare quotation marks inside the paragraph
  // and must still return its text whole.
  SummaryUnescapeReply(reply);
  std::string summary;
  ASSERT_EQ(SummaryParseReply(reply, &summary), 0);
  EXPECT_EQ(summary, "Caf\xc3\xa9 \"ok\"\\n");

  // An error object alone does not decide the result: codes 500 and 400000 give the service error,
  // while 5001 with a message gives that message as the summary. A message nested under other
  // objects is found, and one whose closing quotation mark is absent is refused rather than taken
  // to the end.
  struct Case {
    const char* reply;
    int code;
    const char* summary;
  } cases[] = {
      {R"({"error":{"code":500,"message":"down"}})", SUMMARY_SERVICE_ERROR, ""},
      {R"({"error":{"code":400000}})", SUMMARY_SERVICE_ERROR, ""},
      {R"({"error":{"code":5001, "message": "quota"}})", 0, "quota"},
      {R"({"choices":{"x":{"message": "Short text."}}})", 0, "Short text."},
      {R"({"translations":[{"text":"no paragraph"}]})", SUMMARY_NO_SUMMARY, ""},
      {"plain words", SUMMARY_NO_SUMMARY, ""},
      {R"({"message": "never closed)", SUMMARY_NO_SUMMARY, ""},
  };
  // The same string serves each case, so a failing parse must clear it: after "Short text." the
  // case without a paragraph has to leave it empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(SummaryParseReply(c.reply, &summary), c.code);
    EXPECT_EQ(summary, c.summary);
  }
  // A cut escape or a lone surrogate stays as it came.
  std::string odd = "x\\u00\\ud800y\\";
  // The first escape has two digits instead of four, the surrogate has no partner and the last
  // backslash has nothing after it, so the scan must also stop at the end of the string.
  SummaryUnescapeReply(odd);
  EXPECT_EQ(odd, "x\\u00\\ud800y\\");
}

TEST(SummaryService, AddressesAreSettings) {
  ScopedProfile profile;
  EXPECT_TRUE(GetSummaryServiceAddress().empty());
  EXPECT_TRUE(GetPrivacyAddress("de").empty());
  WriteProfileString("Summary", "Address", "file:///etc/passwd");
  EXPECT_TRUE(GetSummaryServiceAddress().empty());
  WriteProfileString("Summary", "Address", " https://ai.example ");
  EXPECT_EQ(GetSummaryServiceAddress(), "https://ai.example");
  // The language code is appended to this base as it stands, so the setting ends in a slash; an
  // empty code becomes en.
  WriteProfileString("Settings", "PrivacyAddress", "https://v.example/privacy/");
  EXPECT_EQ(GetPrivacyAddress(""), "https://v.example/privacy/en");
  EXPECT_EQ(GetPrivacyAddress("fr"), "https://v.example/privacy/fr");
}

namespace {

// Answers each connection with the next of its replies (whole HTTP responses), then closes.
class ScriptedServer {
 public:
  // Port 0 from the zeroed address lets the system choose a free port, which getsockname then
  // reads back. The thread starts last, when the listener is ready, so a client may connect as
  // soon as the constructor returns.
  explicit ScriptedServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (const std::string& reply : replies_) {
        // Waiting at most ten seconds for a client keeps the join in the destructor from hanging
        // when an expected connection does not come.
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 10000) <= 0) return;
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        std::string request;
        char chunk[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
          if (n <= 0) break;
          request.append(chunk, size_t(n));
        }
        // Stored before the reply goes out, so a client that has its reply finds its request here.
        // If the client closed early, find gives npos and substr keeps what came.
        heads_.push_back(request.substr(0, request.find("\r\n\r\n")));
        send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        // The write side is closed first and the rest of the request read until the client closes:
        // closing a socket with unread data, such as the POST body, can reset the connection and
        // lose the reply.
        shutdown(fd, SHUT_WR);
        while (recv(fd, chunk, sizeof chunk, 0) > 0) {
        }
        close(fd);
      }
    });
  }
  ~ScriptedServer() {
    // The thread uses the listener, so it must have ended before that is closed. A script with
    // more replies than connections waits here for the poll's timeout.
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  // The request heads received so far (read after the exchange).
  const std::vector<std::string>& heads() const { return heads_; }

 private:
  std::vector<std::string> replies_;
  std::vector<std::string> heads_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Status 307 makes the client repeat the POST with its body at the new address. "Connection:
// close" fits the scripted server, which answers one request on each connection.
std::string redirectTo(const std::string& location) {
  return "HTTP/1.1 307 X\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// A proxy named in the environment would get the requests meant for the loopback address, so both
// spellings of the variable switch proxies off for the fixture's life.
struct SummaryServer : ::testing::Test {
  ScopedEnv noProxy{"no_proxy", "*"};
  ScopedEnv noProxyUpper{"NO_PROXY", "*"};
  FormServer server;
};
}  // namespace

// The request is a JSON POST; failures, empty and oversized replies are code 4.
TEST_F(SummaryServer, PostSendsJsonAndBoundsTheReply) {
  ASSERT_NE(server.port(), 0);
  server.answer("/s", 200, "answer");
  std::string reply;
  ASSERT_EQ(SummaryPost(server.url("/s"), "k", "[{\"Text\":\"x\"}]", &reply), 0);
  EXPECT_EQ(reply, "answer");
  EXPECT_EQ(server.last().method, "POST");
  EXPECT_EQ(server.last().contentType, "application/json; charset=UTF-8");
  EXPECT_EQ(server.last().body, "[{\"Text\":\"x\"}]");
  server.answer("/empty", 200, "");
  EXPECT_EQ(SummaryPost(server.url("/empty"), "k", "[]", &reply), SUMMARY_NO_REPLY);
  // 5 << 20 is 5242880 bytes, above what SummaryPost accepts; the part already received must not
  // be handed over either.
  server.answer("/huge", 200, std::string(size_t(5) << 20, 'x'));
  EXPECT_EQ(SummaryPost(server.url("/huge"), "k", "[]", &reply), SUMMARY_NO_REPLY);
  EXPECT_TRUE(reply.empty());
  EXPECT_EQ(SummaryPost("ftp://127.0.0.1:" + std::to_string(server.port()) + "/s", "k", "[]", &reply),
            SUMMARY_NO_REPLY);
}

// The key goes in a header: a redirection on the same host is followed with it, one to another
// host is refused before anything is sent there.
TEST_F(SummaryServer, RedirectsKeepTheKeyOnItsHost) {
  ASSERT_NE(server.port(), 0);
  server.answer("/elsewhere", 200, "stolen");
  const std::string ok = "HTTP/1.1 200 X\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndone";
  std::string reply;
  {
    // Two replies for two connections, in order: the relative location is resolved against the
    // first address, which leads back to this server.
    ScriptedServer scripted({redirectTo("/next"), ok});
    const std::string home = "http://127.0.0.1:" + std::to_string(scripted.port());
    ASSERT_EQ(SummaryPost(home + "/first", "the-key", "[]", &reply), 0);
    EXPECT_EQ(reply, "done");
  }
  {
    ScriptedServer scripted({redirectTo(server.url("/elsewhere"))});
    // Another port is another service.
    EXPECT_EQ(SummaryPost("http://127.0.0.1:" + std::to_string(scripted.port()) + "/first", "the-key", "[]", &reply),
              SUMMARY_NO_REPLY);
    // The first request did carry the key, so the refusal comes after its own host was asked and
    // before the other is.
    ASSERT_EQ(scripted.heads().size(), 1u);
    EXPECT_NE(scripted.heads()[0].find("Ocp-Apim-Subscription-Key: the-key"), std::string::npos) << scripted.heads()[0];
  }
  EXPECT_EQ(server.requests(), 0);
}

// ---- The dialogs on a display -------------------------------------------------------------------

namespace {

constexpr const char* kInner = "TAVELO_TEST_SUMMARY_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

void ConsentDialog() {
  ScopedProfile profile;
  WriteProfileString("Settings", "PrivacyAddress", "https://v.example/p/");
  CSumGdprDialog dialog(nullptr, "de");
  EXPECT_EQ(dialog.GetAgreeButton()->GetLabel(), "&Agree and proceed");
  EXPECT_EQ(dialog.GetPrivacyLink(), "https://v.example/p/de");
  dialog.Show();
  EXPECT_TRUE(PumpUntil([&] { return dialog.IsShownOnScreen(); }, 5));
  dialog.Hide();
}

void SummaryDialogAsksTheService() {
  ScopedEnv noProxy{"no_proxy", "*"};
  ScopedEnv noProxyUpper{"NO_PROXY", "*"};
  ScopedProfile profile;
  FormServer server;
  WriteProfileInt("SummaryDlg", "Source", 1);
  WriteProfileInt("SummaryDlg", "Length", 2);
  int asked = 0;
  CSummaryDialog dialog(nullptr, nullptr, [&](std::u16string* text) {
    asked++;
    *text = u"Tab\there \"q\" \u00e9";
    return 0;
  }, "fr");
  dialog.Show();
  // No selection: the stored source is not used and "Selected text" is off.
  EXPECT_TRUE(dialog.GetWholeRadio()->GetValue());
  EXPECT_FALSE(dialog.GetSelectedRadio()->IsEnabled());
  EXPECT_TRUE(dialog.GetLengthRadio(2)->GetValue());
  EXPECT_EQ(dialog.GetLanguageBox()->GetStringSelection(), "English");
  EXPECT_FALSE(dialog.GetCopyButton()->IsEnabled());

  // Without an address: said, nothing sent.
  dialog.OnBnClickedSummarise();
  // The address is checked before the text is fetched, so the source has not been called. The
  // explanation can be copied like a summary.
  EXPECT_NE(dialog.GetResult()->GetValue().Find("No address of a summary service"), wxNOT_FOUND);
  EXPECT_EQ(server.requests(), 0);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(dialog.GetCopyButton()->IsEnabled());

  // The dialog is already open, so these settings take effect only if a press of the button reads
  // them afresh.
  WriteProfileString("Summary", "Address", wxString::FromUTF8(server.url("")));
  WriteProfileString("Summary", "Key", "secret-key");
  dialog.GetLanguageBox()->SetSelection(10);
  dialog.GetLengthRadio(0)->SetValue(true);
  server.answer("/cgi-local/tavelochat.py?api=summarize&uilang=fr&api-version=1.1&lang=de&length=1", 200,
                R"({"x":{"message": "Kurz \u00fcber"}})");
  dialog.OnBnClickedSummarise();
  // The literal is split because a \x escape takes every hexadecimal digit that follows, and b and
  // e are such digits.
  EXPECT_EQ(dialog.GetResult()->GetValue().utf8_string(), "Kurz \xc3\xbc" "ber");
  EXPECT_EQ(server.last().body, "[{\"Text\":\"Tab\\there \\\"q\\\" \\u00E9\"}]");
  EXPECT_EQ(asked, 1);
  // Copy takes only the selected part of the result.
  dialog.GetResult()->SetSelection(0, 4);
  dialog.OnCopy();
  wxTextDataObject copied;
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->GetData(copied));
  wxTheClipboard->Close();
  EXPECT_EQ(copied.GetText(), "Kurz");

  // Failures show their codes; the key never shows.
  const std::string query = "/cgi-local/tavelochat.py?api=summarize&uilang=fr&api-version=1.1&lang=de&length=1";
  WriteProfileString("Summary", "Address", wxString::FromUTF8(server.url("/down")));
  server.answer("/down" + query, 500, R"({"error":{"code":503,"message":"busy"}})");
  dialog.OnBnClickedSummarise();
  EXPECT_EQ(dialog.GetResult()->GetValue(), "Error at summarising. Error code: 9");
  WriteProfileString("Summary", "Address", wxString::FromUTF8(server.url("/gone")));
  dialog.OnBnClickedSummarise();
  EXPECT_EQ(dialog.GetResult()->GetValue(), "Error at summarising. Error code: 10");
  server.answer("/empty" + query, 200, "");
  WriteProfileString("Summary", "Address", wxString::FromUTF8(server.url("/empty")));
  dialog.OnBnClickedSummarise();
  EXPECT_EQ(dialog.GetResult()->GetValue(), "Error at summarising. Error code: 4");
  EXPECT_EQ(dialog.GetResult()->GetValue().Find("secret"), wxNOT_FOUND);

  // Close keeps length and language; the source is not written without a selection.
  WriteProfileInt("SummaryDlg", "Source", 1);
  // The stored length was 2 and the radio button now chosen is 0, so the check sees a real write.
  // Both stored numbers are indexes, not the values in the address.
  dialog.OnClose();
  EXPECT_EQ(GetProfileInt("SummaryDlg", "Length", -1), 0);
  EXPECT_EQ(GetProfileInt("SummaryDlg", "Language", -1), 10);
  EXPECT_EQ(GetProfileInt("SummaryDlg", "Source", -1), 1);

  // Without a document text source the whole document is not summarised, and that is said.
  CSummaryDialog none(nullptr, nullptr, nullptr, "en");
  // The profile still holds the last server address, so the message comes from the absent text
  // source and not from an absent address.
  none.OnBnClickedSummarise();
  EXPECT_NE(none.GetResult()->GetValue().Find("whole document is not available in this version"), wxNOT_FOUND)
      << none.GetResult()->GetValue();
}

// The whole document goes as its pages' text in page order; a document none of whose pages can be
// read sends nothing and shows code 2.
void SummaryDialogSendsTheWholeDocument() {
  ScopedEnv noProxy{"no_proxy", "*"};
  ScopedEnv noProxyUpper{"NO_PROXY", "*"};
  ScopedProfile profile;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  const std::string three =
      reportlabtest::pdf(dir, "three.pdf",
                         "for words in ['Alpha first page', 'Beta \"second\" page', 'Gamma third page']:\n"
                         "    c.setFont('Helvetica', 14); c.drawString(72, 700, words); c.showPage()\n");
  if (three.empty()) GTEST_SKIP() << "reportlab is missing";
  const std::string damaged = dir.file("damaged.pdf");
  // The text before the unknown operators can be read, yet the page counts as unreadable: half a
  // page must not go out as if it were the document.
  const std::string content = "BT /F1 10 Tf 20 250 Td (half) Tj ET foo foo foo foo foo foo foo foo foo foo foo foo";
  writeFile(damaged, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 << "
                              "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents 4 0 R >>",
                              "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                  "\nendstream"}));
  FormServer server;
  WriteProfileString("Summary", "Address", wxString::FromUTF8(server.url("")));
  server.answer("/cgi-local/tavelochat.py?api=summarize&uilang=en&api-version=1.1&lang=en-gb&length=1", 200,
                R"({"x":{"message": "Three pages."}})");
  for (const std::string& file : {three, damaged}) {
    SCOPED_TRACE(file);
    ZPDoc* doc = zpDocOpen(file.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    const int before = server.requests();
    {
      // The block ends the dialog and the text source built on doc before zpDocClose takes the
      // document away.
      CSummaryDialog dialog(nullptr, nullptr, CSummaryDialog::WholeDocumentText(doc), "en");
      dialog.Show();
      dialog.OnBnClickedSummarise();
      if (file == three) {
        EXPECT_EQ(dialog.GetResult()->GetValue(), "Three pages.");
        // Each page's text ends in a line feed and one more separates it from the next, which
        // gives two between pages and one at the end.
        EXPECT_EQ(server.last().body,
                  "[{\"Text\":\"Alpha first page\\n\\nBeta \\\"second\\\" page\\n\\nGamma third page\\n\"}]");
      } else {
        EXPECT_EQ(dialog.GetResult()->GetValue(), "Error at summarising. Error code: 2");
        EXPECT_EQ(server.requests(), before);
      }
    }
    zpDocClose(doc);
  }
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

}  // namespace

TEST(SummaryDialogs, ConsentUnderXvfb) {
  // The outer run starts this same test by its name under Xvfb; the inner run, told apart by
  // kInner, executes the body.
  if (IsInnerDisplayRun(kInner)) return ConsentDialog();
  ExpectPassesUnderXvfb(kInner, "SummaryDialogs.ConsentUnderXvfb");
}

TEST(SummaryDialogs, SummaryUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return SummaryDialogAsksTheService();
  ExpectPassesUnderXvfb(kInner, "SummaryDialogs.SummaryUnderXvfb");
}

TEST(SummaryDialogs, WholeDocumentUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return SummaryDialogSendsTheWholeDocument();
  ExpectPassesUnderXvfb(kInner, "SummaryDialogs.WholeDocumentUnderXvfb");
}
