// The form tools of the real program, used with a pointer that xdotool moves on the program's
// display and saved with Ctrl+S, on a reportlab form made at test time: the Text box tool drags out
// a text field and the Checkbox tool a check box (square, though dragged wide); qpdf reads both
// from the saved file as fields of the form with their default names, beside the form's own field.
// The Button tool's push button, double-clicked, opens its properties sheet, where clicks and keys
// rename it, set its font size and border colour and give it a reset action; qpdf reads them back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// A page with one text field "existing", made by reportlab's AcroForm.
bool makeForm(const TempDir& dir, const std::string& path) {
  const std::string script = dir.file("form.py");
  writeFile(script,
            "import sys\n"
            "from reportlab.pdfgen import canvas\n"
            "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
            "c.setFont('Helvetica', 14)\n"
            "c.drawString(72, 740, 'Fields are added below')\n"
            "c.acroForm.textfield(name='existing', x=72, y=690, width=200, height=24, value='kept')\n"
            "c.showPage()\n"
            "c.save()\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(path)).status == 0 && exists(path);
}

// One run of the program on a copy of the file with one form tool chosen, the author name in the
// profile (the tools ask for it first otherwise).
struct FormToolRun {
  WindowUser user;
  std::optional<Child> window;
  std::string state;
  std::string file;
  FormToolRun(const std::string& from, unsigned toolCommand) {
    file = user.dir.file("form.pdf");
    run("cp " + q(from) + " " + q(file));
    run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
    writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
    window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=" + std::to_string(toolCommand)}));
    state = user.statePath();
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  bool save(const std::string& over) {
    if (!saveWithCtrlS(state, over)) return false;
    window.reset();
    return true;
  }
};

TEST(XdoFormTools, TheTextBoxAndCheckboxToolsDragOutFieldsThatQpdfReadsWithTheirNames) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  TempDir dir;
  const std::string original = dir.file("original.pdf");
  if (!makeForm(dir, original)) GTEST_SKIP() << "reportlab is not installed";
  const std::string settled = std::string(kViewSettled) + " and s['view']['mouseMode'] == ";
  std::string file = original;
  {
    // Text box: 160 pixels right and 30 down.
    FormToolRun text(file, 40149);
    ASSERT_TRUE(waitForState(text.state, settled + "24", 90)) << readFile(text.state) << text.log();
    const std::string at = screenPointOnPage(text.state, 0, 0.2, 0.4);
    ASSERT_FALSE(at.empty());
    ASSERT_EQ(xdo(text.state, dragSteps(at, 160, 30)).status, 0);
    ASSERT_TRUE(text.save(offsetPoint(at, 0, 120))) << readFile(text.state) << text.log();
    EXPECT_EQ(stateQuery(text.state, "s['messages']"), "[]");
    file = dir.file("text.pdf");
    run("cp " + q(text.file) + " " + q(file));
  }
  {
    // Checkbox: dragged 120 pixels right but only 40 down.
    FormToolRun box(file, 40151);
    ASSERT_TRUE(waitForState(box.state, settled + "26", 90)) << readFile(box.state) << box.log();
    const std::string at = screenPointOnPage(box.state, 0, 0.2, 0.6);
    ASSERT_FALSE(at.empty());
    ASSERT_EQ(xdo(box.state, dragSteps(at, 120, 40)).status, 0);
    ASSERT_TRUE(box.save(offsetPoint(at, 0, 120))) << readFile(box.state) << box.log();
    EXPECT_EQ(stateQuery(box.state, "s['messages']"), "[]");
    file = dir.file("box.pdf");
    run("cp " + q(box.file) + " " + q(file));
  }

  const ToolRun check = run("qpdf --check " + q(file));
  EXPECT_EQ(check.status, 0) << check.out;
  // The form's fields as qpdf reads them: name, type and the widget's size.
  const std::string script = dir.file("fields.py");
  writeFile(script,
            "import json, subprocess, sys\n"
            "j = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True).stdout)\n"
            "objects = j['qpdf'][1]\n"
            "for f in j['acroform']['fields']:\n"
            "    r = objects['obj:' + f['annotation']['object']]['value']['/Rect']\n"
            "    w, h = r[2] - r[0], r[3] - r[1]\n"
            "    shape = 'square' if abs(w - h) < 1.01 else 'wide' if w > 2 * h else 'other'\n"
            "    print(f['fullname'], f['fieldtype'], shape, f['pageposfrom1'])\n");
  EXPECT_EQ(run("/usr/bin/python3 " + q(script) + " " + q(file)).out,
            "existing /Tx wide 1\nText-1-1 /Tx wide 1\nCheck Box-1-1 /Btn square 1\n");
}

// The middle of a rectangle (frame pixels) of the field sheet's state on the screen, as "X Y".
std::string sheetPoint(const std::string& state, const std::string& rect) {
  return stateQuery(state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) "
                           "// 2))(s['fieldSheet']" + rect + ")");
}

// The sheet's page of that index, chosen with a click on its tab.
bool showSheetPage(const std::string& state, int page) {
  const std::string tab = sheetPoint(state, "['tabs'][" + std::to_string(page) + "]");
  return !tab.empty() && xdo(state, "mousemove " + tab + " sleep 0.3 click 1").status == 0 &&
         waitForState(state, "s['fieldSheet'] and s['fieldSheet']['page'] == " + std::to_string(page), 20);
}

// A choice of the sheet set to that entry as a user does: its menu opened with a click on it and
// as many steps up or down as lie between the current entry and the wanted one, then Space. A
// menu that opened late took none of the keys: the pick is tried again.
bool pickSheetChoice(const std::string& state, const std::string& control, int entry) {
  const std::string value = "s['fieldSheet']['controls']['" + control + "']['value']";
  for (int attempt = 0; attempt < 3; attempt++) {
    const std::string now = stateQuery(state, value);
    if (now.empty()) return false;
    const int current = std::stoi(now);
    if (current == entry) return true;
    std::string keys = "mousemove " + sheetPoint(state, "['controls']['" + control + "']['rect']") +
                       " sleep 0.3 click 1 sleep " + std::to_string(1 + attempt);
    for (int i = current; i < entry; i++) keys += " key Down sleep 0.1";
    for (int i = current; i > entry; i--) keys += " key Up sleep 0.1";
    // Space takes the entry of an open menu; were the menu not open yet, it would open it (and
    // Escape close it again), where Return would press the sheet's OK.
    if (xdo(state, keys + " key space").status != 0) return false;
    if (!waitForState(state, "s['fieldSheet'] and " + value + " == " + std::to_string(entry), 10))
      xdo(state, "key Escape");  // a menu still open goes
  }
  return stateQuery(state, value) == std::to_string(entry);
}

TEST(XdoFormTools, ThePropertySheetOfAPushButtonRenamesRestylesAndGivesItAResetAction) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  TempDir dir;
  const std::string original = dir.file("original.pdf");
  if (!makeForm(dir, original)) GTEST_SKIP() << "reportlab is not installed";
  FormToolRun button(original, 40150);
  const std::string& state = button.state;
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 25", 90))
      << readFile(state) << button.log();
  const std::string at = screenPointOnPage(state, 0, 0.2, 0.4);
  ASSERT_FALSE(at.empty());
  ASSERT_EQ(xdo(state, dragSteps(at, 160, 30)).status, 0);
  ASSERT_TRUE(waitForState(state, "s['document']['modified']", 30)) << readFile(state) << button.log();

  // A double click on the new button opens its sheet.
  ASSERT_EQ(xdo(state, "mousemove " + offsetPoint(at, 80, 15) + " sleep 0.5 click --repeat 2 --delay 100 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['fieldSheet'] and s['fieldSheet']['controls'].get('name')", 30))
      << button.log();
  EXPECT_EQ(stateQuery(state, "s['fieldSheet']['title']"), "Button Field Properties");

  // General: the name typed over the default one.
  ASSERT_TRUE(showSheetPage(state, 0)) << readFile(state);
  ASSERT_EQ(xdo(state, "mousemove " + sheetPoint(state, "['controls']['name']['rect']") +
                           " sleep 0.3 click 1 sleep 0.3 key ctrl+a type --delay 20 'Clear all'")
                .status,
            0);
  ASSERT_TRUE(waitForState(state, "s['fieldSheet']['controls']['name']['value'] == 'Clear all'", 20)) << readFile(state);

  // Appearance: font size 18 (the list's last entry), a border, and its colour from the colour
  // dialog its button opens.
  ASSERT_TRUE(showSheetPage(state, 1)) << readFile(state);
  ASSERT_TRUE(pickSheetChoice(state, "fontSize", 6)) << readFile(state);
  if (stateQuery(state, "s['fieldSheet']['controls']['lineBox']['value']") != "True") {
    ASSERT_EQ(xdo(state, "mousemove " + sheetPoint(state, "['controls']['lineBox']['rect']") + " sleep 0.3 click 1").status, 0);
    ASSERT_TRUE(waitForState(state, "s['fieldSheet']['controls']['lineBox']['value']", 20)) << readFile(state);
  }
  // The colour dialog: its colour name typed (Alt+N reaches the name), then Select.
  const std::string blue = "s['fieldSheet'] and s['fieldSheet']['controls']['lineButton']['value'] == [0, 0, 255]";
  ASSERT_EQ(xdo(state, "mousemove " + sheetPoint(state, "['controls']['lineButton']['rect']") +
                           " sleep 0.3 click 1 sleep 2 key alt+n sleep 0.3 type --delay 40 '#0000ff'")
                .status,
            0);
  ASSERT_EQ(xdo(state, "sleep 0.3 key Return").status, 0);
  if (!waitForState(state, blue, 5)) ASSERT_EQ(xdo(state, "key alt+s").status, 0);
  ASSERT_TRUE(waitForState(state, blue, 20)) << readFile(state);

  // Action: "Reset a form", all fields (its options left as they come).
  ASSERT_TRUE(showSheetPage(state, 3)) << readFile(state);
  ASSERT_TRUE(pickSheetChoice(state, "action", 3)) << readFile(state);
  ASSERT_EQ(xdo(state, "mousemove " + sheetPoint(state, "['controls']['ok']['rect']") + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['fieldSheet'] is None", 20)) << readFile(state);
  ASSERT_TRUE(button.save(offsetPoint(at, 0, 120))) << readFile(state) << button.log();
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");

  const ToolRun check = run("qpdf --check " + q(button.file));
  EXPECT_EQ(check.status, 0) << check.out;
  // Each field as qpdf reads it: name, type, the font size of /DA, /MK /BC and the action's type.
  const std::string script = dir.file("fields.py");
  writeFile(script,
            "import json, subprocess, sys\n"
            "j = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True).stdout)\n"
            "objects = j['qpdf'][1]\n"
            "value = lambda v: objects['obj:' + v]['value'] if isinstance(v, str) and v.endswith(' R') else v\n"
            "for f in j['acroform']['fields']:\n"
            "    d = value(f['object'])\n"
            "    da = value(d.get('/DA', 'u:')).split()\n"
            "    size = da[da.index('Tf') - 1] if 'Tf' in da else None\n"
            "    bc = value(value(d.get('/MK', {})).get('/BC'))\n"
            "    a = value(d.get('/A'))\n"
            "    print(f['fullname'], f['fieldtype'], size, bc, a.get('/S') if a else None)\n");
  EXPECT_EQ(run("/usr/bin/python3 " + q(script) + " " + q(button.file)).out,
            "existing /Tx 12 [0.1, 0.1, 0.1] None\nClear all /Btn 18 [0, 0, 1] /ResetForm\n");
}

}  // namespace
