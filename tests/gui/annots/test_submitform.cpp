// A form's submit, on a form reportlab draws at test time (a text field "Grüße 42", a ticked check
// box, a second text field that carries the action): the loopback server receives the values as
// FDF, XFDF, query text or the document, as the action's format says, and an answer other than 200
// fails the submit; an address goes out only when its scheme is http, https or mailto; mail goes
// to a recording xdg-email first on PATH, with the data file made for the submit attached. On a
// display, the submit options dialog: what it shows for an action and what it hands back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "annots/zpacroform.h"
#include "annots/zpformaction.h"
#include "annots/zpformdata.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/reportlab_testutil.h"
#include "gui/annots/submitform.h"
#include "gui/annots/submitoptionsdlg.h"
#include "gui/controls/formserver_testutil.h"
#include "gui/controls/webaccess.h"
#include "gui/gui_testutil.h"
#include "platform/gui/profile_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_SUBMIT_OPTIONS_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_annots_tests");

using Values = std::map<std::string, std::string>;
const Values kFormValues = {{"name", "Grüße 42"}, {"agree", "Yes"}, {"city", "Brno"}};

// The values of an FDF or XFDF file as the form data reader reads them.
Values valuesOf(const std::string& path) {
  ZPFormDataFile* file = nullptr;
  ZPFormValue* entries = nullptr;
  int32_t count = 0;
  Values out;
  if (zpFormImportReadFile(path.c_str(), &file, &entries, &count) != 0) {
    out["error"] = dvkErrorGetMessage();
    dvkErrorClear();
    return out;
  }
  for (int32_t i = 0; i < count; i++) out[entries[i].name] = entries[i].value ? entries[i].value : "";
  zpFormValuesFree(entries, count);
  zpFormDataFileFree(file);
  return out;
}

// The file part of an upload: what follows its headers, up to the closing part.
std::string uploadedFile(const std::string& body) {
  const size_t start = body.find("\r\n\r\n");
  const size_t end = body.rfind("\r\n--" + std::string(CWebAccess::kBoundary) + "\r\nContent-Disposition");
  return start == std::string::npos || end == std::string::npos || end < start + 4 ? std::string()
                                                                                     : body.substr(start + 4, end - start - 4);
}

TEST(SubmitAddress, OnlyHttpHttpsAndMailtoSchemesAreFollowed) {
  const struct {
    const char* address;
    SubmitTransport transport;
  } cases[] = {
      {"http://example.com/form", SUBMIT_HTTP},
      {"HTTP://example.com/form", SUBMIT_HTTP},
      {"https://example.com/form", SUBMIT_HTTPS},
      {"https://example.com/?to=mailto:a@b", SUBMIT_HTTPS},
      {"mailto:forms@example.com", SUBMIT_MAIL},
      {"MailTo:forms@example.com?x=https://y", SUBMIT_MAIL},
      // Containing an accepted scheme somewhere is not having it.
      {"javascript:open('http://example.com')", SUBMIT_REFUSED},
      {"file:///etc/passwd#https://example.com", SUBMIT_REFUSED},
      {"x-scheme:mailto:a@b", SUBMIT_REFUSED},
      {"example.com/form", SUBMIT_REFUSED},
      {" http://example.com", SUBMIT_REFUSED},
      {"http:", SUBMIT_REFUSED},
      {"", SUBMIT_REFUSED},
  };
  for (const auto& c : cases) EXPECT_EQ(SubmitTransportOf(c.address), c.transport) << c.address;
}

TEST(SubmitUpload, PreambleNamesTheFileWithoutBreakingItsLines) {
  const std::string b = CWebAccess::kBoundary;
  EXPECT_EQ(SubmitUploadPreamble("data.fdf"), "--" + b +
                                                  "\r\nContent-Disposition: form-data; name=\"filename\"; "
                                                  "filename=\"data.fdf\"\r\nContent-Type: application/pdf\r\n"
                                                  "Content-Transfer-Encoding: binary\r\n\r\n");
  const std::string odd = SubmitUploadPreamble("a\"b\r\nX-Injected: 1.pdf");
  EXPECT_NE(odd.find("filename=\"a_b__X-Injected: 1.pdf\"\r\n"), std::string::npos) << odd;
  EXPECT_EQ(odd.find("\r\nX-Injected"), std::string::npos);
}

class SubmitFormTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  FormServer server;
  ZPDoc* pdf = nullptr;
  ZPPage* page = nullptr;
  std::string path;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ASSERT_NE(server.port(), 0);
    path = reportlabtest::pdf(dir, "form.pdf",
                              "f = c.acroForm\n"
                              "f.textfield(name='name', value='Gr\\u00fc\\u00dfe 42', x=20, y=700, width=200, height=24)\n"
                              "f.checkbox(name='agree', checked=True, x=20, y=660, size=20)\n"
                              "f.textfield(name='city', value='Brno', x=20, y=620, width=200, height=24)\n"
                              "c.showPage()\n");
    if (path.empty()) GTEST_SKIP() << "needs python3-reportlab";
    pdf = zpDocOpen(path.c_str());
    ASSERT_NE(pdf, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(pdf, 0);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    if (page) zpPageRelease(page);
    if (pdf) zpDocClose(pdf);
    dvkErrorClear();
  }
  ZPAcroForm* field(const char* name) {
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r)) {
      char* full = zpFieldGetFullName(r->widget);
      const bool same = full && std::string(full) == name;
      free(full);
      if (same) return r;
    }
    return nullptr;
  }
  // The "city" field's widget with a submit action to the address in the format.
  ZPAcroForm* submitting(int32_t format, const std::string& address) {
    ZPAcroForm* r = field("city");
    EXPECT_NE(r, nullptr);
    if (r) EXPECT_EQ(zpAcroFormAddSubmitAction(pdf, r, format, address.c_str(), nullptr, 0), 0) << dvkErrorGetMessage();
    return r;
  }
  // A recording xdg-email first on PATH: it keeps its arguments and a copy of what it was given to
  // attach (the document deletes its data files when it closes).
  std::string recordingMail(int status = 0) {
    const std::string bin = dir.file("bin");
    run("mkdir -p " + q(bin));
    writeFile(bin + "/xdg-email", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + q(dir.file("mail-args")) +
                                      "\nwhile [ $# -gt 0 ]; do [ \"$1\" = --attach ] && cp \"$2\" " +
                                      q(dir.file("attached")) + "; shift; done\nexit " +
                                      std::to_string(status) + "\n");
    run("chmod +x " + q(bin + "/xdg-email"));
    return bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  }
  std::vector<std::string> mailArgs() {
    std::vector<std::string> out;
    const std::string text = exists(dir.file("mail-args")) ? readFile(dir.file("mail-args")) : std::string();
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      out.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
  }
};

TEST_F(SubmitFormTest, RefusesWithoutADocumentAFieldOrASubmitAction) {
  ZPAcroForm* plain = field("name");
  ASSERT_NE(plain, nullptr);
  const struct {
    ZPDoc* doc;
    ZPAcroForm* record;
    int code;
    const char* message;
  } cases[] = {
      {nullptr, plain, DVK_ERR_INVALID_ARG, "Document invalid for Submit Action"},
      {pdf, nullptr, DVK_ERR_INVALID_ARG, "Form element invalid for Submit Action"},
      {pdf, plain, DVK_ERR_UNEXPECTED_FORMAT, "form Action incorrect, expected a Submit option"},
  };
  for (const auto& c : cases) {
    dvkErrorClear();
    EXPECT_EQ(SubmitFormAction(c.doc, c.record), c.code) << c.message;
    EXPECT_STREQ(dvkErrorGetMessage(), c.message);
  }
  EXPECT_EQ(server.requests(), 0);
}

TEST_F(SubmitFormTest, TheServerReceivesTheValuesInTheActionsFormat) {
  server.answer("/form", 200, "thanks");
  for (int32_t format : {ZPSUBMIT_FDF, ZPSUBMIT_XFDF}) {
    SCOPED_TRACE(format);
    ZPAcroForm* button = submitting(format, server.url("/form"));
    ASSERT_EQ(SubmitFormAction(pdf, button), 0) << dvkErrorGetMessage();
    const FormServer::Request got = server.last();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.contentType, "multipart/form-data; boundary=" + std::string(CWebAccess::kBoundary));
    const std::string suffix = format == ZPSUBMIT_FDF ? ".fdf\"" : ".xfdf\"";
    EXPECT_NE(got.body.find("Content-Disposition: form-data; name=\"filename\"; filename=\"mvtv"), std::string::npos);
    EXPECT_NE(got.body.find(suffix + "\r\nContent-Type: application/pdf\r\n"), std::string::npos) << got.body;
    EXPECT_NE(got.body.find("Content-Disposition: form-data; name=\"submitted\"\r\n\r\n\r\n--"), std::string::npos);
    const std::string file = dir.file(format == ZPSUBMIT_FDF ? "got.fdf" : "got.xfdf");
    writeFile(file, uploadedFile(got.body));
    EXPECT_EQ(valuesOf(file), kFormValues);
  }

  // Query text: posted as form data, the values percent-encoded.
  ZPAcroForm* button = submitting(ZPSUBMIT_HTML, server.url("/form"));
  ASSERT_EQ(SubmitFormAction(pdf, button), 0) << dvkErrorGetMessage();
  FormServer::Request got = server.last();
  EXPECT_EQ(got.contentType, "application/x-www-form-urlencoded");
  EXPECT_NE(got.body.find("name=Gr%C3%BC%C3%9Fe%2042"), std::string::npos) << got.body;
  EXPECT_NE(got.body.find("agree=Yes"), std::string::npos) << got.body;
  EXPECT_NE(got.body.find("city=Brno"), std::string::npos) << got.body;

  // The document: its file as it is on disk, under its own name.
  button = submitting(ZPSUBMIT_PDF, server.url("/form"));
  ASSERT_EQ(SubmitFormAction(pdf, button), 0) << dvkErrorGetMessage();
  got = server.last();
  EXPECT_NE(got.body.find("filename=\"form.pdf\""), std::string::npos);
  EXPECT_EQ(uploadedFile(got.body), readFile(path));
}

TEST_F(SubmitFormTest, AnAnswerOtherThan200FailsTheSubmit) {
  server.answer("/moved", 302, "");
  server.answer("/broken", 500, "oops");
  for (const char* where : {"/moved", "/broken"}) {
    SCOPED_TRACE(where);
    dvkErrorClear();
    EXPECT_EQ(SubmitFormAction(pdf, submitting(ZPSUBMIT_HTML, server.url(where))), DVK_ERR_SYSTEM);
    EXPECT_STREQ(dvkErrorGetMessage(), "Unable to connect to server");
    dvkErrorClear();
    EXPECT_EQ(SubmitFormAction(pdf, submitting(ZPSUBMIT_FDF, server.url(where))), 62);
    EXPECT_STREQ(dvkErrorGetMessage(), "Unable to upload form");
  }
  // Nobody listening.
  const std::string closed = "http://127.0.0.1:1/form";
  EXPECT_EQ(SubmitFormAction(pdf, submitting(ZPSUBMIT_FDF, closed)), 62);
}

// An address from the PDF reaches the network or the mail program only by its scheme: one that
// merely contains "http://" or "mailto:", or has no scheme at all, is refused and sends nothing.
TEST_F(SubmitFormTest, AddressesOfOtherSchemesSendNothing) {
  ScopedEnv pathVar("PATH", recordingMail().c_str());
  server.answer("/form", 200, "thanks");
  const std::string hostAndPath = "127.0.0.1:" + std::to_string(server.port()) + "/form";
  for (const std::string& address : {hostAndPath, "x-app://" + hostAndPath + "?http://" + hostAndPath,
                                     std::string("javascript:void('mailto:forms@example.com')")}) {
    SCOPED_TRACE(address);
    for (int32_t format : {ZPSUBMIT_FDF, ZPSUBMIT_HTML}) {
      dvkErrorClear();
      EXPECT_EQ(SubmitFormAction(pdf, submitting(format, address)), DVK_ERR_INVALID_ARG);
      EXPECT_NE(std::string(dvkErrorGetMessage()).find("no http, https or mailto address"), std::string::npos);
    }
  }
  EXPECT_EQ(server.requests(), 0);
  EXPECT_FALSE(exists(dir.file("mail-args")));
}

// Mailing attaches the data file the submit made (FDF as .fdf, no fixed "form.html" beside it), the
// query text in a file of its own, or the document; the recipient of the address is not taken.
TEST_F(SubmitFormTest, MailAttachesTheDataFileMadeForTheSubmit) {
  ScopedEnv pathVar("PATH", recordingMail().c_str());
  const std::string address = "mailto:forms@example.com";
  std::vector<std::string> attachments;
  for (int32_t format : {ZPSUBMIT_FDF, ZPSUBMIT_FDF, ZPSUBMIT_XFDF, ZPSUBMIT_HTML, ZPSUBMIT_PDF}) {
    SCOPED_TRACE(format);
    remove(dir.file("mail-args").c_str());
    remove(dir.file("attached").c_str());
    ASSERT_EQ(SubmitFormAction(pdf, submitting(format, address)), 0) << dvkErrorGetMessage();
    const std::vector<std::string> args = mailArgs();
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], "--utf8");
    EXPECT_EQ(args[1], "--subject");
    EXPECT_EQ(args[2], "Exported Form Data");
    EXPECT_EQ(args[3], "--attach");
    const std::string attached = args[4];
    attachments.push_back(attached);
    EXPECT_EQ(attached.find("form.html"), std::string::npos);
    if (format == ZPSUBMIT_PDF) {
      EXPECT_EQ(attached, path);
      continue;
    }
    const std::string suffix = format == ZPSUBMIT_FDF ? ".fdf" : format == ZPSUBMIT_XFDF ? ".xfdf" : ".html";
    EXPECT_EQ(attached.substr(attached.size() - suffix.size()), suffix);
    if (format == ZPSUBMIT_HTML) {
      EXPECT_NE(readFile(dir.file("attached")).find("name=Gr%C3%BC%C3%9Fe%2042"), std::string::npos);
    } else {
      EXPECT_EQ(valuesOf(dir.file("attached")), kFormValues);
    }
  }
  // Each submit its own file: a second one does not overwrite the first.
  EXPECT_NE(attachments[0], attachments[1]);
  EXPECT_EQ(server.requests(), 0);
  // The data files go with the document; the document's own file stays.
  zpPageRelease(page);
  page = nullptr;
  zpDocClose(pdf);
  pdf = nullptr;
  for (size_t i = 0; i < 4; i++) EXPECT_FALSE(exists(attachments[i])) << attachments[i];
  EXPECT_TRUE(exists(path));
}

// A mail program that cannot be started, or that refuses the message, fails the submit: the user
// is never told that a form went out that did not.
TEST_F(SubmitFormTest, AMailProgramThatIsMissingOrRefusesFailsTheSubmit) {
  {
    ScopedEnv pathVar("PATH", recordingMail(3).c_str());
    EXPECT_EQ(SubmitFormAction(pdf, submitting(ZPSUBMIT_FDF, "mailto:forms@example.com")), DVK_ERR_NOT_AVAILABLE);
    EXPECT_TRUE(exists(dir.file("mail-args")));
  }
  ScopedEnv pathVar("PATH", dir.file("nowhere").c_str());
  dvkErrorClear();
  EXPECT_EQ(SubmitFormAction(pdf, submitting(ZPSUBMIT_HTML, "mailto:forms@example.com")), DVK_ERR_NOT_AVAILABLE);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("mail program"), std::string::npos);
}

// ---- The options dialog, on a display ---------------------------------------------------------

class SubmitOptionsTest : public SubmitFormTest {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) return;
    SubmitFormTest::SetUp();
  }
  bool enabled(wxWindow* w) { return w && w->IsEnabled(); }
};

TEST_F(SubmitOptionsTest, ShowsTheActionAndHandsBackTheChoices) {
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "SubmitOptionsTest.*", 2);
    return;
  }
  ScopedProfile profile;
  ScopedDialogHooks hooks;
  // A PDF action: every field, nothing to choose; another format offers "Only:" again.
  ZPAcroForm* button = submitting(ZPSUBMIT_PDF, "https://example.com/in");
  {
    SubmitOptions dialog(pdf, button, nullptr, 0, 1);
    EXPECT_EQ(dialog.GetURLEdit()->GetValue(), "https://example.com/in");
    EXPECT_TRUE(dialog.GetFormatButton(ZPSUBMIT_PDF)->GetValue());
    EXPECT_TRUE(dialog.GetAllButton()->GetValue());
    EXPECT_FALSE(enabled(dialog.GetOnlyButton()));
    EXPECT_FALSE(enabled(dialog.GetChooseButton()));
    dialog.GetFormatButton(ZPSUBMIT_FDF)->SetValue(true);
    dialog.OnFormat(ZPSUBMIT_FDF);
    EXPECT_TRUE(enabled(dialog.GetOnlyButton()));
    EXPECT_FALSE(enabled(dialog.GetChooseButton()));
    dialog.GetOnlyButton()->SetValue(true);
    dialog.OnOnly();
    EXPECT_TRUE(enabled(dialog.GetChooseButton()));
    // Cancel leaves every field chosen.
    SetModalHook([](CDialog&) { return IDCANCEL; });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.m_bAllFields);
  }
  // An XFDF action with a field list: "Only:" and "Choose..." ready; OK reads the controls.
  ZPFieldListEntry names[1] = {};
  std::snprintf(names[0].name, sizeof names[0].name, "%s", "name");
  button = submitting(ZPSUBMIT_XFDF, "http://example.com/a");
  SubmitOptions dialog(pdf, button, names, 1, 0);
  EXPECT_TRUE(dialog.GetFormatButton(ZPSUBMIT_XFDF)->GetValue());
  EXPECT_TRUE(dialog.GetOnlyButton()->GetValue());
  EXPECT_TRUE(enabled(dialog.GetChooseButton()));
  SetModalHook([](CDialog& shown) {
    auto& options = dynamic_cast<SubmitOptions&>(shown);
    options.GetURLEdit()->SetValue("mailto:forms@example.com");
    options.GetFormatButton(ZPSUBMIT_HTML)->SetValue(true);
    return IDOK;
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_strURL, "mailto:forms@example.com");
  EXPECT_EQ(dialog.m_nFormat, ZPSUBMIT_HTML);
  EXPECT_FALSE(dialog.m_bAllFields);
  EXPECT_TRUE(dialog.KeepsCreatorList());
  int32_t count = -1;
  EXPECT_EQ(dialog.GetChosenFields(&count), nullptr);
  EXPECT_EQ(count, 0);
}

// What the Action page gets back: the fields sent, also when the action's list named those left
// out; Cancel gives nothing.
TEST_F(SubmitOptionsTest, RunHandsBackTheFieldsSent) {
  if (!IsInnerDisplayRun(kInner)) return;  // run by the test above
  ScopedProfile profile;
  ScopedDialogHooks hooks;
  ZPAcroForm* button = submitting(ZPSUBMIT_FDF, "http://example.com/a");
  ZPFieldListEntry names[1] = {};
  std::snprintf(names[0].name, sizeof names[0].name, "%s", "name");
  auto sent = [](const SubmitOptionsChoice& c) {
    std::vector<std::string> out;
    for (const ZPFieldListEntry& e : c.fields) out.push_back(e.name);
    return out;
  };
  SetModalHook([](CDialog&) { return IDOK; });
  SubmitOptionsChoice choice;
  ASSERT_EQ(RunSubmitOptions(pdf, button, names, 1, 0, &choice), IDOK);
  EXPECT_EQ(choice.format, ZPSUBMIT_FDF);
  EXPECT_EQ(choice.url, "http://example.com/a");
  EXPECT_FALSE(choice.allFields);
  EXPECT_EQ(sent(choice), std::vector<std::string>{"name"});
  ASSERT_EQ(RunSubmitOptions(pdf, button, names, 1, 1, &choice), IDOK);
  EXPECT_FALSE(choice.allFields);
  EXPECT_EQ(sent(choice), (std::vector<std::string>{"agree", "city"}));
  ASSERT_EQ(RunSubmitOptions(pdf, button, nullptr, 0, 1, &choice), IDOK);
  EXPECT_TRUE(choice.allFields);
  EXPECT_TRUE(choice.fields.empty());
  SetModalHook([](CDialog&) { return IDCANCEL; });
  EXPECT_EQ(RunSubmitOptions(pdf, button, names, 1, 0, &choice), IDCANCEL);
}

}  // namespace
