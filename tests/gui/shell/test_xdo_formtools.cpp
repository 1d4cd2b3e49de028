// The form tools of the real program, used with a pointer that xdotool moves on the program's
// display and saved with Ctrl+S, on a reportlab form made at test time: the Text box tool drags out
// a text field and the Checkbox tool a check box (square, though dragged wide); qpdf reads both
// from the saved file as fields of the form with their default names, beside the form's own field.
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

std::string offsetPoint(const std::string& point, int dx, int dy) {
  return std::to_string(std::stoi(point.substr(0, point.find(' '))) + dx) + " " +
         std::to_string(std::stoi(point.substr(point.find(' ') + 1)) + dy);
}

// A press at from, eight moves (each seen by the program) and the release.
std::string dragSteps(const std::string& from, int dx, int dy) {
  std::string steps = "mousemove " + from + " sleep 0.3 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 8; i++) steps += " mousemove " + offsetPoint(from, dx * i / 8, dy * i / 8) + " sleep 0.1";
  return steps + " sleep 0.2 mouseup 1 sleep 0.5";
}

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

}  // namespace
