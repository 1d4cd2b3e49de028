// Pressing a form's push buttons in the real program with the pointer and keyboard that xdotool
// drives, on a small form written at test time: a text field "name" (default "Start") and three
// push buttons, Send (a submit to a loopback server, as FDF or as HTML form data as its flags
// say), Clear (a reset of the form) and Hide (hides "name"). The server judges what a press of
// Send posts and the message the press shows; the saved file judges Clear and Hide.
#include <gtest/gtest.h>

#include <optional>
#include <chrono>
#include <string>
#include <thread>

#include "gui/controls/formserver_testutil.h"
#include "gui/shell/xdo_testutil.h"
#include "tool_testutil.h"

namespace {

// Writes the form (argv: path, the submit address, the submit flags) with its cross-reference
// table. The buttons have an opaque appearance, so they are buttons on the page, not links.
const char* kMakeForm =
    "import sys\n"
    "path, url, flags = sys.argv[1], sys.argv[2], sys.argv[3]\n"
    "look = b'0.8 g 0 0 100 24 re f 0 G 0.5 0.5 99 23 re S'\n"
    "def button(name, y, caption, action):\n"
    "    return ('<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (%s) /Rect [100 %d 200 %d] '\n"
    "            '/DA (/Helv 12 Tf 0 g) /F 4 /P 3 0 R /MK << /CA (%s) /BG [0.8 0.8 0.8] /BC [0 0 0] >> '\n"
    "            '/AP << /N 7 0 R >> /A %s >>' % (name, y, y + 24, caption, action)).encode()\n"
    "objs = [\n"
    "    b'<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 8 0 R 9 0 R] '\n"
    "    b'/DR << /Font << /Helv 6 0 R >> >> /DA (/Helv 12 Tf 0 g) >> >>',\n"
    "    b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',\n"
    "    b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 8 0 R 9 0 R] '\n"
    "    b'/Resources << /Font << /Helv 6 0 R >> >> >>',\n"
    "    b'<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Start) /DV (Start) /Rect [100 680 300 702] '\n"
    "    b'/DA (/Helv 12 Tf 0 g) /F 4 /P 3 0 R /MK << /BC [0 0 0] /BG [1 1 1] >> >>',\n"
    "    button('send', 600, 'Send', '<< /S /SubmitForm /F << /FS /URL /F (%s) >> /Flags %s >>' % (url, flags)),\n"
    "    b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',\n"
    "    b'<< /Type /XObject /Subtype /Form /BBox [0 0 100 24] /Length %d >>\\nstream\\n' % len(look) + look +\n"
    "    b'\\nendstream',\n"
    "    button('clear', 560, 'Clear', '<< /S /ResetForm >>'),\n"
    "    button('hide', 520, 'Hide', '<< /S /Hide /T (name) /H true >>'),\n"
    "]\n"
    "out = bytearray(b'%PDF-1.6\\n')\n"
    "offsets = []\n"
    "for i, o in enumerate(objs):\n"
    "    offsets.append(len(out)); out += b'%d 0 obj\\n' % (i + 1) + o + b'\\nendobj\\n'\n"
    "xref = len(out)\n"
    "out += b'xref\\n0 %d\\n0000000000 65535 f \\n' % (len(objs) + 1)\n"
    "for at in offsets: out += b'%010d 00000 n \\n' % at\n"
    "out += b'trailer\\n<< /Size %d /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n' % (len(objs) + 1, xref)\n"
    "open(path, 'wb').write(out)\n";

// The flags of a submit action: none is FDF; ExportFormat (bit 3) is HTML form data.
constexpr int kFdf = 0, kHtml = 4;

// The screen point of a page point (y up) on the first visible page of a letter page.
std::string at(const std::string& state, double x, double y) { return screenPointOnPage(state, 0, x / 612, (792 - y) / 792); }

struct Session {
  WindowUser user;
  FormServer server;
  std::string file, state;
  std::optional<Child> window;
  bool start(int flags) {
    file = user.dir.file("form.pdf");
    const std::string maker = user.dir.file("make.py");
    writeFile(maker, kMakeForm);
    server.answer("/form", 200, "thanks");
    if (run("/usr/bin/python3 " + q(maker) + " " + q(file) + " " + q(server.url("/form")) + " " + std::to_string(flags))
            .status != 0)
      return false;
    // The Hand tool fills in forms and presses their buttons; the first save asks for the user name.
    window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3155", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"}));
    state = user.statePath();
    return waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 0", 90);
  }
  bool xdoOk(const std::string& steps) { return xdo(state, steps).status == 0; }
  // Clicks the button at its page point; true once the program has shown as many messages.
  bool press(double x, double y, int messages) {
    return xdoOk("mousemove " + at(state, x, y) + " sleep 0.3 click 1 sleep 0.6") &&
           waitForState(state, "len(s['messages']) >= " + std::to_string(messages), 60);
  }
  // Types text into the name field, replacing what it shows.
  bool typeName(const std::string& text) {
    return xdoOk("mousemove " + at(state, 150, 691) + " sleep 0.3 click 1 sleep 0.6 key ctrl+a type " + q(text));
  }
};

bool haveTools() { return haveXdotool() && have("qpdf"); }

const char* kSubmitted = "The Form has been succesfully submitted.";

// The file part of a multipart upload: what follows its headers, up to the next boundary line.
std::string uploadedFile(const FormServer::Request& got) {
  const size_t b = got.contentType.find("boundary=");
  if (b == std::string::npos) return {};
  const std::string boundary = "\r\n--" + got.contentType.substr(b + 9);
  const size_t start = got.body.find("\r\n\r\n");
  const size_t end = start == std::string::npos ? start : got.body.find(boundary, start + 4);
  return end == std::string::npos ? std::string() : got.body.substr(start + 4, end - start - 4);
}

// The saved name field as "value FLAGS" (its value as tvtool reads it, its widget's /F as qpdf
// reads it), after a click on the page has taken the keyboard from the fields (whose keys are the
// field keys) and Ctrl+S has saved.
std::string savedName(Session& s) {
  const std::string away = at(s.state, 450, 300);
  if (!s.xdoOk("mousemove " + away + " sleep 0.3 click 1 sleep 0.5") || !saveWithCtrlS(s.state, away))
    return "not saved";
  const ToolRun check = run("qpdf --check " + q(s.file));
  if (check.status != 0) return check.out;
  const std::string fields = tvtoolFieldLines(s.file);
  const std::string line = "field \"name\" type Tx flags 0 value ";
  const size_t v = fields.find(line);
  const size_t from = v + line.size();
  const std::string value = v == std::string::npos ? fields : fields.substr(from, fields.find('\n', from) - from);
  const std::string script = s.user.dir.file("flags.py");
  writeFile(script,
            "import json, sys\n"
            "j = json.load(open(sys.argv[1]))\n"
            "for f in j['acroform']['fields']:\n"
            "    if f['fullname'] == 'name': print(j['qpdf'][1]['obj:' + f['object']]['value'].get('/F'), end='')\n");
  return value + " " + pythonOnQpdfJson(s.user.dir, "saved", script, s.file);
}

TEST(XdoSubmit, SendPostsTheTypedValueAsFdfAndClearTakesItBack) {
  if (!haveTools()) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  Session s;
  ASSERT_TRUE(s.start(kFdf)) << readFile(s.state);
  ASSERT_TRUE(s.typeName("Ada 42")) << readFile(s.state);
  ASSERT_TRUE(s.press(150, 612, 1)) << readFile(s.state);
  EXPECT_EQ(stateQuery(s.state, "s['messages'][-1]"), kSubmitted) << readFile(s.state);
  ASSERT_EQ(s.server.requests(), 1);
  const FormServer::Request got = s.server.last();
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.path, "/form");
  EXPECT_EQ(got.contentType.rfind("multipart/form-data; boundary=", 0), 0u) << got.contentType;
  // The upload is an FDF that the form reader takes back into the form with the typed value.
  const std::string fdf = s.user.dir.file("got.fdf"), back = s.user.dir.file("back.pdf");
  writeFile(fdf, uploadedFile(got));
  EXPECT_EQ(readFile(fdf).rfind("%FDF-", 0), 0u) << got.body;
  ASSERT_EQ(tvtool("form-import " + q(s.file) + " " + q(fdf) + " " + q(back)).status, 0) << readFile(fdf);
  EXPECT_NE(tvtoolFieldLines(back).find("value \"Ada 42\""), std::string::npos) << tvtoolFieldLines(back);

  // Clear takes the typed value back to the default, sends nothing and shows no message.
  ASSERT_TRUE(s.press(150, 572, 1)) << readFile(s.state);
  EXPECT_EQ(savedName(s), "\"Start\" 4") << readFile(s.state);
  EXPECT_EQ(s.server.requests(), 1);
  EXPECT_EQ(stateQuery(s.state, "len(s['messages'])"), "1") << readFile(s.state);
}

// Hide on a form nobody has changed: the field's window goes (typing over it changes nothing) and
// the hidden flag is saved.
TEST(XdoSubmit, HideTakesTheFieldsWindowAwayAndSavesItHidden) {
  if (!haveTools()) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  Session s;
  ASSERT_TRUE(s.start(kFdf)) << readFile(s.state);
  ASSERT_TRUE(s.xdoOk("mousemove " + at(s.state, 150, 532) + " sleep 0.3 click 1 sleep 0.6")) << readFile(s.state);
  ASSERT_TRUE(s.typeName("Late")) << readFile(s.state);
  EXPECT_EQ(savedName(s), "\"Start\" 6") << "Print and Hidden; " << readFile(s.state);
  EXPECT_EQ(stateQuery(s.state, "s['messages']"), "[]");
  EXPECT_EQ(s.server.requests(), 0);
}

// Ctrl+S while the field still has the keyboard: what was typed is saved, though the field was not
// left (the document was not marked changed before the keys).
TEST(XdoSubmit, CtrlSInAFieldBeingTypedInSavesWhatWasTyped) {
  if (!haveTools()) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  Session s;
  ASSERT_TRUE(s.start(kFdf)) << readFile(s.state);
  ASSERT_TRUE(s.typeName("Ada 42")) << readFile(s.state);
  ASSERT_TRUE(s.xdoOk("sleep 0.3 key ctrl+s")) << readFile(s.state);
  std::string fields;
  for (int i = 0; i < 60 && (fields = tvtoolFieldLines(s.file)).find("value \"Ada 42\"") == std::string::npos; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(fields.find("field \"name\" type Tx flags 0 value \"Ada 42\""), std::string::npos) << fields << readFile(s.state);
  EXPECT_EQ(run("qpdf --check " + q(s.file)).status, 0);
  EXPECT_TRUE(waitForState(s.state, "not s['document']['modified']", 30)) << readFile(s.state);
}

TEST(XdoSubmit, SendWithTheExportFormatFlagPostsHtmlFormDataAndTellsOfARefusal) {
  if (!haveTools()) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  Session s;
  ASSERT_TRUE(s.start(kHtml)) << readFile(s.state);
  ASSERT_TRUE(s.typeName("Ada 42")) << readFile(s.state);
  ASSERT_TRUE(s.press(150, 612, 1)) << readFile(s.state);
  EXPECT_EQ(stateQuery(s.state, "s['messages'][-1]"), kSubmitted) << readFile(s.state);
  ASSERT_EQ(s.server.requests(), 1);
  const FormServer::Request got = s.server.last();
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.contentType, "application/x-www-form-urlencoded");
  // Every field is a name=value pair, push buttons with empty values.
  EXPECT_EQ(got.body, "name=Ada%2042&send=&clear=&hide=") << got.body;

  // A server that refuses the post: the press says so, with the reason.
  s.server.answer("/form", 500, "oops");
  ASSERT_TRUE(s.press(150, 612, 2)) << readFile(s.state);
  EXPECT_EQ(s.server.requests(), 2);
  const std::string failed = stateQuery(s.state, "s['messages'][-1]");
  EXPECT_EQ(failed.rfind("Unable to Submit Form", 0), 0u) << failed;
  EXPECT_NE(failed.find("Unable to connect to server"), std::string::npos) << failed;
}

}  // namespace
