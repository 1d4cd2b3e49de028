// Filling in a form in the real program with the pointer and keyboard that xdotool drives, on a form
// made by reportlab: a text field clicked and typed into, Tab to the next, a check box ticked, a
// radio button and a list item chosen. The saved file is judged by qpdf (values and /AS states, and
// --check) and pdftoppm (each changed widget draws differently); Ctrl+Z takes the steps back one
// each. Long, multi-line and comb texts keep inside their widgets on the screen and in pdftoppm.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// The form: text fields name and city, check box agree, radio group size (S on), list box colour
// (Red chosen), each at its rectangle (points, y up) on a letter page.
const char* kMakeForm =
    "import sys\n"
    "from reportlab.pdfgen import canvas\n"
    "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
    "f = c.acroForm\n"
    "if sys.argv[2] == 'fill':\n"
    "    f.textfield(name='name', x=100, y=680, width=200, height=22, value='', fontSize=12)\n"
    "    f.textfield(name='city', x=100, y=640, width=200, height=22, value='', fontSize=12)\n"
    "    f.checkbox(name='agree', x=100, y=600, size=16, checked=False)\n"
    "    for i, v in enumerate(['S', 'M', 'L']):\n"
    "        f.radio(name='size', value=v, selected=(v == 'S'), x=100 + 30 * i, y=560, size=16)\n"
    "    f.listbox(name='colour', options=['Red', 'Green', 'Blue'], value='Red', x=100, y=460, width=120, "
    "height=60, fontSize=12)\n"
    "else:\n"
    "    f.textfield(name='long', x=100, y=680, width=120, height=22, value='', fontSize=12)\n"
    "    f.textfield(name='lines', x=100, y=560, width=160, height=80, value='', fontSize=12, fieldFlags='multiline')\n"
    "    f.textfield(name='comb', x=100, y=500, width=120, height=22, value='', fontSize=12, maxlen=6, "
    "fieldFlags='comb')\n"
    "c.showPage()\n"
    "c.save()\n";

// Each field's "name value" and each widget's "name /AS" in qpdf's view, one a line, sorted.
std::string qpdfFields(const TempDir& dir, const std::string& pdf) {
  const std::string script = dir.file("fields.py");
  writeFile(script,
            "import json, subprocess, sys\n"
            "j = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True).stdout)\n"
            "out = []\n"
            "for f in j['acroform']['fields']:\n"
            "    v = f['value']\n"
            "    v = v[2:] if isinstance(v, str) and v.startswith('u:') else v\n"
            "    out.append('%s %s' % (f['fullname'], v if isinstance(v, str) else json.dumps(v)))\n"
            "    if f['ischeckbox'] or f['isradiobutton']:\n"
            "        out.append('%s AS %s' % (f['fullname'], f['annotation'].get('appearancestate')))\n"
            "print('\\n'.join(sorted(set(out))))\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(pdf)).out;
}

// The dark pixels of a 72-dpi rendering of page 1 inside the rectangle (points, y up) and outside
// every rectangle listed, as "inside outside".
std::string inkIn(const TempDir& dir, const std::string& pdf, const std::string& name, const std::string& rect,
                  const std::string& all) {
  const std::string base = dir.file(name);
  if (run("pdftoppm -r 72 -f 1 -l 1 -singlefile -png " + q(pdf) + " " + q(base)).status != 0) return "pdftoppm failed";
  const std::string script = dir.file("ink.py");
  writeFile(script,
            "import sys\n"
            "from PIL import Image\n"
            "im = Image.open(sys.argv[1]).convert('L'); w, h = im.size; p = im.load()\n"
            "box = lambda t: [float(v) for v in t.split(',')]\n"
            "r = box(sys.argv[2]); rs = [box(t) for t in sys.argv[3].split(';')]\n"
            "inside = lambda x, y, b, m: b[0] - m <= x <= b[2] + m and h - b[3] - m <= y <= h - b[1] + m\n"
            "a = sum(1 for y in range(h) for x in range(w) if p[x, y] < 128 and inside(x, y, r, 0))\n"
            "o = sum(1 for y in range(h) for x in range(w) if p[x, y] < 128 and not any(inside(x, y, b, 2) for b in rs))\n"
            "print(a, o)\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(base + ".png") + " " + q(rect) + " " + q(all)).out;
}

// The screen point of a page point (y up) on the first visible page of a letter page.
std::string at(const std::string& state, double x, double y) { return screenPointOnPage(state, 0, x / 612, (792 - y) / 792); }

// After a save the document is opened again in the start tool: the Hand tool's button chooses it.
bool handToolAgain(const std::string& state) {
  if (!waitForState(state, kViewSettled, 90)) return false;
  const std::string button = stateQuery(state, "'%d %d' % (s['frame']['x'] + (s['toolRects']['3155'][0] + "
                                               "s['toolRects']['3155'][2]) // 2, s['frame']['y'] + "
                                               "(s['toolRects']['3155'][1] + s['toolRects']['3155'][3]) // 2)");
  if (button.empty() || xdo(state, "mousemove " + button + " sleep 0.3 click 1 sleep 0.3").status != 0) return false;
  return waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 0", 60);
}

struct Session {
  WindowUser user;
  std::string file, original, state;
  std::optional<Child> window;
  bool start(const char* kind) {
    original = user.dir.file("original.pdf");
    file = user.dir.file("form.pdf");
    const std::string maker = user.dir.file("make.py");
    writeFile(maker, kMakeForm);
    if (run("/usr/bin/python3 " + q(maker) + " " + q(original) + " " + kind).status != 0) return false;
    run("cp " + q(original) + " " + q(file));
    // The Hand tool fills in forms.
    window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=3155", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"}));
    state = user.statePath();
    if (!waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 0", 90)) return false;
    // A layout that has the letters typed (xdotool's stand-in keys for missing ones are lost).
    const std::string display = stateQuery(state, "s['process']['display']");
    const std::string authority = stateQuery(state, "s['process']['xauthority']");
    return run("DISPLAY=" + q(display) + " XAUTHORITY=" + q(authority) + " setxkbmap -layout de").status == 0;
  }
  // Each step is one xdotool call: its "type" takes the rest of a call's arguments as text.
  bool xdoOk(std::initializer_list<std::string> steps) {
    for (const std::string& step : steps)
      if (xdo(state, step).status != 0) return false;
    return true;
  }
};

bool haveTools() { return haveXdotool() && have("setxkbmap") && have("qpdf") && have("pdftoppm") && run("/usr/bin/python3 -c 'import reportlab, PIL'").status == 0; }

TEST(XdoFieldWindows, TypedTickedAndChosenValuesAreSavedDrawnAndTakenBackStepByStep) {
  if (!haveTools()) GTEST_SKIP() << "xdotool, xvfb-run, setxkbmap, qpdf, poppler-utils, reportlab and PIL are needed";
  Session s;
  ASSERT_TRUE(s.start("fill")) << readFile(s.state);
  const std::string before = qpdfFields(s.user.dir, s.original);
  ASSERT_NE(before.find("size AS /S"), std::string::npos) << before;
  const std::string away = at(s.state, 450, 300);

  // The five steps, then two Ctrl+Z: the list item and the radio button go back, the rest stays.
  const std::string click = " sleep 0.3 click 1 sleep 0.6";
  ASSERT_TRUE(s.xdoOk({"mousemove " + at(s.state, 150, 691) + click + " type 'Grüße 42'", "sleep 0.3 key Tab sleep 0.5 type Paris",
                       "sleep 0.3 mousemove " + at(s.state, 108, 608) + click, "mousemove " + at(s.state, 138, 568) + click,
                       "mousemove " + at(s.state, 130, 500) + click,
                       "mousemove " + away + click + " key ctrl+z sleep 0.5 key ctrl+z sleep 0.5"}));
  ASSERT_TRUE(saveWithCtrlS(s.state, away)) << readFile(s.state);
  std::string saved = qpdfFields(s.user.dir, s.file);
  EXPECT_NE(saved.find("name Grüße 42"), std::string::npos) << saved;
  EXPECT_NE(saved.find("city Paris"), std::string::npos) << saved;
  EXPECT_NE(saved.find("agree /Yes"), std::string::npos) << saved;
  EXPECT_NE(saved.find("agree AS /Yes"), std::string::npos) << saved;
  EXPECT_NE(saved.find("size /S"), std::string::npos) << saved;
  EXPECT_NE(saved.find("colour Red"), std::string::npos) << saved;

  // Opened again: a text typed over and taken back with Ctrl+Z, then the radio button and the
  // list item chosen for good.
  ASSERT_TRUE(handToolAgain(s.state)) << readFile(s.state);
  ASSERT_TRUE(s.xdoOk({"mousemove " + at(s.state, 150, 691) + click + " key ctrl+a type Wrong",
                       "sleep 0.3 mousemove " + away + click + " key ctrl+z sleep 0.5",
                       "mousemove " + at(s.state, 138, 568) + click, "mousemove " + at(s.state, 130, 500) + click,
                       "mousemove " + away + click}));
  ASSERT_TRUE(saveWithCtrlS(s.state, away)) << readFile(s.state);
  s.window.reset();
  saved = qpdfFields(s.user.dir, s.file);
  EXPECT_NE(saved.find("name Grüße 42"), std::string::npos) << saved;
  EXPECT_NE(saved.find("city Paris"), std::string::npos) << saved;
  EXPECT_NE(saved.find("agree AS /Yes"), std::string::npos) << saved;
  EXPECT_NE(saved.find("size /M"), std::string::npos) << saved;
  EXPECT_NE(saved.find("size AS /M"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("size AS /S"), std::string::npos) << saved;
  EXPECT_NE(saved.find("colour Green"), std::string::npos) << saved;
  const ToolRun check = run("qpdf --check " + q(s.file));
  EXPECT_EQ(check.status, 0) << check.out;

  // pdftoppm draws each new value inside its widget and nothing outside the widgets changes.
  const std::string all = "100,680,300,702;100,640,300,662;100,600,116,616;100,560,116,576;130,560,146,576;"
                          "160,560,176,576;100,460,220,520";
  for (const char* rect : {"100,680,300,702", "100,640,300,662", "100,600,116,616", "130,560,146,576"}) {
    const std::string was = inkIn(s.user.dir, s.original, "was", rect, all);
    const std::string now = inkIn(s.user.dir, s.file, "now", rect, all);
    EXPECT_GT(std::stoi(now), std::stoi(was)) << rect << ": " << was << " / " << now;
    EXPECT_EQ(now.substr(now.find(' ')), was.substr(was.find(' '))) << rect;
  }
  EXPECT_NE(inkIn(s.user.dir, s.original, "was", "100,460,220,520", all),
            inkIn(s.user.dir, s.file, "now", "100,460,220,520", all));
}

// The screen's pixels outside the widgets (page points, y up, 3 pixels of margin): the number
// that differ between two screenshots of the frame.
std::string screenOutside(const TempDir& dir, const std::string& state, const std::string& shot,
                          const std::string& rects) {
  const std::string script = dir.file("shot.py");
  writeFile(script,
            "import json, os, sys\n"
            "from PIL import Image, ImageGrab, ImageChops\n"
            "s = json.load(open(sys.argv[1]))\n"
            "os.environ['XAUTHORITY'] = s['process']['xauthority']\n"
            "f = s['frame']\n"
            "im = ImageGrab.grab(xdisplay=s['process']['display']).crop((f['x'], f['y'], f['x'] + f['width'], "
            "f['y'] + f['height'])).convert('RGB')\n"
            "l, t, r, b = s['view']['pageRects'][0]; cl, ct, cr, cb = s['view']['canvasRect']\n"
            "sx = (r - l) / 612.0; sy = (b - t) / 792.0\n"
            "from PIL import ImageDraw\n"
            "d = ImageDraw.Draw(im)\n"
            "for t_ in sys.argv[3].split(';'):\n"
            "    x0, y0, x1, y1 = [float(v) for v in t_.split(',')]\n"
            "    d.rectangle((l + x0 * sx - 3, t + (792 - y1) * sy - 3, l + x1 * sx + 3, t + (792 - y0) * sy + 3), fill=(0, 0, 0))\n"
            "im = im.crop((max(l, cl), max(t, ct), min(r, cr), min(b, cb)))\n"
            "if not os.path.exists(sys.argv[2]):\n"
            "    im.save(sys.argv[2]); print(0); sys.exit(0)\n"
            "diff = ImageChops.difference(im, Image.open(sys.argv[2]).convert('RGB')).convert('L')\n"
            "im.save(sys.argv[2] + '.after.png')\n"
            "print(sum(diff.point(lambda p: 255 if p > 40 else 0).histogram()[255:]))\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(state) + " " + q(shot) + " " + q(rects)).out;
}

TEST(XdoFieldWindows, LongMultiLineAndCombTextsStayInsideTheirWidgetsOnScreenAndInTheFile) {
  if (!haveTools()) GTEST_SKIP() << "xdotool, xvfb-run, setxkbmap, qpdf, poppler-utils, reportlab and PIL are needed";
  Session s;
  ASSERT_TRUE(s.start("sizes")) << readFile(s.state);
  const std::string rects = "100,680,220,702;100,560,260,640;100,500,220,522";
  const std::string away = at(s.state, 450, 300);
  const std::string shot = s.user.dir.file("screen.png");
  ASSERT_TRUE(s.xdoOk({"mousemove " + away + " sleep 0.5"}));
  ASSERT_EQ(screenOutside(s.user.dir, s.state, shot, rects), "0\n");
  // The long text is typed and still being edited when the screen is taken.
  ASSERT_TRUE(s.xdoOk({"mousemove " + at(s.state, 160, 691) + " sleep 0.3 click 1 sleep 0.8 type 'A value far longer than the box that holds it'",
                       "sleep 0.5 key Tab sleep 0.5 type 'First line'", "key Return type 'Second line'",
                       "key Return type 'Third line'", "sleep 0.3 key Tab sleep 0.5 type ABCDEFGH", "sleep 0.5"}));
  EXPECT_EQ(screenOutside(s.user.dir, s.state, shot, rects), "0\n");
  ASSERT_TRUE(s.xdoOk({"mousemove " + away + " sleep 0.3 click 1 sleep 0.8"}));
  EXPECT_EQ(screenOutside(s.user.dir, s.state, shot, rects), "0\n");
  ASSERT_TRUE(saveWithCtrlS(s.state, away)) << readFile(s.state);
  s.window.reset();
  const std::string saved = qpdfFields(s.user.dir, s.file);
  EXPECT_NE(saved.find("long A value far longer than the box that holds it"), std::string::npos) << saved;
  EXPECT_NE(saved.find("lines First line"), std::string::npos) << saved;
  // The comb field's MaxLen of 6 takes six characters.
  EXPECT_NE(saved.find("comb ABCDEF\n"), std::string::npos) << saved;
  const ToolRun check = run("qpdf --check " + q(s.file));
  EXPECT_EQ(check.status, 0) << check.out;
  for (const char* rect : {"100,680,220,702", "100,560,260,640", "100,500,220,522"}) {
    const std::string was = inkIn(s.user.dir, s.original, "was", rect, rects);
    const std::string now = inkIn(s.user.dir, s.file, "now", rect, rects);
    EXPECT_GT(std::stoi(now), std::stoi(was)) << rect << ": " << was << " / " << now;
    EXPECT_EQ(now.substr(now.find(' ')), was.substr(was.find(' '))) << rect << ": ink outside the widgets";
  }
}

}  // namespace
