// Moving, resizing, nudging and deleting comments and a form field in the real program, with a
// pointer and keys that xdotool drives on the program's display, judged by qpdf in the files Ctrl+S
// writes. The page is written by hand at test time: a red square, a sticky note and an Approved
// stamp, each with its appearance, and a text field. A drag moves the square by the pointer's
// pixels over the zoom, a drag of its frame's corner resizes it, the stamp's corner keeps its
// proportions, Delete takes the square out of /Annots, the arrows nudge 1 point (10 with Shift),
// and a drag in the Text box tool moves the field's /Rect; every one of them taken back with Ctrl+Z
// saves /Annots exactly as before (the pages as qpdf reads them, equal). A click on the sticky
// note that does not move it leaves the document unchanged; dragged, it moves with its size kept.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"
#include "pdf_bytes_testutil.h"

namespace {

std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A letter page: the square (100 500 250 580), the sticky note (60 700 78 720), the stamp
// (300 500 450 550) and the text field "name" (100 300 300 330).
std::string commentsFile() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 8 0 R] >>",
      "<< /Type /Annot /Subtype /Square /Rect [100 500 250 580] /C [1 0 0] /F 4 /BS << /W 3 >> /AP << /N 7 0 R >> >>",
      "<< /Type /Annot /Subtype /Text /Rect [60 700 78 720] /Contents (Look here) /T (Ann) /F 28 >>",
      "<< /Type /Annot /Subtype /Stamp /Name /Approved /Rect [300 500 450 550] /F 4 /AP << /N 9 0 R >> >>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 150 80]", "1 0 0 RG 3 w 1.5 1.5 147 77 re S"),
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (kept) /Rect [100 300 300 330] /F 4 /P 3 0 R "
      "/DA (/Helv 12 Tf 0 g) >>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 150 50]", "0 0.5 0 RG 4 w 2 2 146 46 re S"),
  });
}

// What qpdf reads of the page: "pages" prints its annotations with every reference followed (but
// the links back to the page and to parents), so that two files whose objects are numbered apart
// compare equal; "rects" prints each annotation's subtype and rectangle, one a line.
constexpr const char* kPageScript =
    "import json, subprocess, sys\n"
    "j = json.loads(subprocess.run(['qpdf', '--json', sys.argv[2]], capture_output=True).stdout)\n"
    "objects = j['qpdf'][1]\n"
    "def load(ref):\n"
    "    o = objects.get('obj:' + ref, {})\n"
    "    return o['value'] if 'value' in o else o.get('stream', {}).get('dict')\n"
    "def follow(v, depth=0):\n"
    "    if isinstance(v, str) and v.endswith(' R') and depth < 12: return follow(load(v), depth + 1)\n"
    "    if isinstance(v, dict): return {k: follow(x, depth) for k, x in v.items() if k not in ('/P', '/Parent')}\n"
    "    if isinstance(v, list): return [follow(x, depth) for x in v]\n"
    "    return v\n"
    "root = load(objects['trailer']['value']['/Root'])\n"
    "page = load(load(root['/Pages'])['/Kids'][0])\n"
    "annots = [follow(a) for a in page.get('/Annots', [])]\n"
    "if sys.argv[1] == 'pages':\n"
    "    print(json.dumps(annots, sort_keys=True))\n"
    "else:\n"
    "    for a in annots: print(a['/Subtype'], ' '.join('%.2f' % x for x in a['/Rect']))\n";

struct Rect {
  float left = 0, bottom = 0, right = 0, top = 0;
};

// One run of the program on a copy of the file in the Hand tool, the author name in the profile.
struct DragRun {
  WindowUser user;
  std::optional<Child> window;
  std::string state;
  std::string file;
  std::string script;
  explicit DragRun(const std::string& from, const std::string& tool = "3155") {
    file = user.dir.file("comments.pdf");
    run("cp " + q(from) + " " + q(file));
    run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
    writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
    script = user.dir.file("page.py");
    writeFile(script, kPageScript);
    window.emplace(startWindow(user, {file}, {"TAVELO_TEST_VIEW_COMMANDS=" + tool}));
    state = user.statePath();
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  std::string pages(const std::string& pdf) { return run("/usr/bin/python3 " + q(script) + " pages " + q(pdf)).out; }
  // The annotation of that subtype in the saved file, as qpdf reads it.
  std::optional<Rect> rectOf(const std::string& pdf, const std::string& subtype) {
    std::istringstream lines(run("/usr/bin/python3 " + q(script) + " rects " + q(pdf)).out);
    std::string kind;
    Rect r;
    while (lines >> kind >> r.left >> r.bottom >> r.right >> r.top)
      if (kind == subtype) return r;
    return std::nullopt;
  }
  // The page point (x, y) on the screen as "X Y".
  std::string at(float x, float y) { return screenPointOnPage(state, 0, x / 612.0, (792 - y) / 792.0); }
  float zoom() { return std::stof(stateQuery(state, "s['view']['zoom']")); }
  // The tool chosen with its button (after a save the document opens again in the start tool).
  bool tool(const std::string& id, int mode) {
    if (!waitForState(state, kViewSettled, 90)) return false;
    const std::string r = "s['toolRects']['" + id + "']";
    const std::string button = stateQuery(state, "'%d %d' % (s['frame']['x'] + (" + r + "[0] + " + r +
                                                     "[2]) // 2, s['frame']['y'] + (" + r + "[1] + " + r + "[3]) // 2)");
    if (button.empty() || xdo(state, "mousemove " + button + " sleep 0.3 click 1 sleep 0.3").status != 0) return false;
    return waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == " + std::to_string(mode), 60);
  }
  // Ctrl+S over an empty part of the page; the file's copy under the name.
  std::string save(const std::string& name) {
    if (!saveWithCtrlS(state, at(500, 150))) return "";
    const std::string copy = user.dir.file(name + ".pdf");
    run("cp " + q(file) + " " + q(copy));
    return copy;
  }
};

// A click that selects what lies there (and frames it), then the drag.
std::string selectAndDrag(const std::string& select, const std::string& from, int dx, int dy) {
  return "mousemove " + select + " sleep 0.3 click 1 sleep 0.5 " + dragSteps(from, dx, dy);
}

bool ready() { return haveXdotool() && have("qpdf"); }

TEST(XdoNoteDrag, DragResizeAndDeleteChangeAnnotsAndCtrlZSavesThemAsBefore) {
  if (!ready()) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  TempDir dir;
  const std::string original = dir.file("original.pdf");
  writeFile(original, commentsFile());
  DragRun r(original);
  ASSERT_TRUE(waitForState(r.state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 0", 90))
      << readFile(r.state) << r.log();
  const std::string before = r.pages(original);
  ASSERT_NE(before.find("/Square"), std::string::npos) << before;

  // A drag of the square and Ctrl+Z: saved as before.
  ASSERT_EQ(xdo(r.state, selectAndDrag(r.at(175, 540), r.at(175, 540), 60, 30) + " key ctrl+z sleep 0.5").status, 0);
  std::string saved = r.save("drag-undone");
  ASSERT_FALSE(saved.empty()) << readFile(r.state) << r.log();
  EXPECT_EQ(r.pages(saved), before);

  // The same drag saved: 60 pixels right and 30 down over the zoom, the size kept.
  ASSERT_TRUE(r.tool("3155", 0)) << readFile(r.state);
  float z = r.zoom();
  ASSERT_EQ(xdo(r.state, selectAndDrag(r.at(175, 540), r.at(175, 540), 60, 30)).status, 0);
  saved = r.save("dragged");
  ASSERT_FALSE(saved.empty()) << readFile(r.state) << r.log();
  std::optional<Rect> square = r.rectOf(saved, "/Square");
  ASSERT_TRUE(square.has_value());
  EXPECT_NEAR(square->left, 100 + 60 / z, 1.0);
  EXPECT_NEAR(square->top, 580 - 30 / z, 1.0);
  EXPECT_NEAR(square->right - square->left, 150, 0.01);
  EXPECT_NEAR(square->top - square->bottom, 80, 0.01);
  const Rect moved = *square;
  std::string base = r.pages(saved);

  // Its frame's bottom-right handle dragged 40 right and 20 down, then Ctrl+Z: as before.
  ASSERT_TRUE(r.tool("3155", 0)) << readFile(r.state);
  z = r.zoom();
  const std::string middle = r.at((moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2);
  const std::string corner = r.at(moved.right, moved.bottom);
  ASSERT_EQ(xdo(r.state, selectAndDrag(middle, corner, 40, 20) + " key ctrl+z sleep 0.5").status, 0);
  saved = r.save("resize-undone");
  ASSERT_FALSE(saved.empty()) << readFile(r.state) << r.log();
  EXPECT_EQ(r.pages(saved), base);

  // The resize saved: the top-left corner stays, the width and height grow each by its own drag.
  ASSERT_TRUE(r.tool("3155", 0)) << readFile(r.state);
  ASSERT_EQ(xdo(r.state, selectAndDrag(middle, corner, 40, 20)).status, 0);
  saved = r.save("resized");
  ASSERT_FALSE(saved.empty()) << readFile(r.state) << r.log();
  square = r.rectOf(saved, "/Square");
  ASSERT_TRUE(square.has_value());
  EXPECT_NEAR(square->left, moved.left, 1.0);
  EXPECT_NEAR(square->top, moved.top, 1.0);
  EXPECT_NEAR(square->right, moved.right + 40 / z, 1.5);
  EXPECT_NEAR(square->bottom, moved.bottom - 20 / z, 1.5);
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  base = r.pages(saved);
  const Rect resized = *square;

  // Delete, then Ctrl+Z: as before; Delete saved: the square is no longer in /Annots.
  ASSERT_TRUE(r.tool("3155", 0)) << readFile(r.state);
  const std::string inside = r.at((resized.left + resized.right) / 2, (resized.top + resized.bottom) / 2);
  ASSERT_EQ(xdo(r.state, "mousemove " + inside + " sleep 0.3 click 1 sleep 0.5 key Delete sleep 0.5 key ctrl+z sleep 0.5")
                .status,
            0);
  saved = r.save("delete-undone");
  ASSERT_FALSE(saved.empty()) << readFile(r.state) << r.log();
  EXPECT_EQ(r.pages(saved), base);
  ASSERT_TRUE(r.tool("3155", 0)) << readFile(r.state);
  ASSERT_EQ(xdo(r.state, "mousemove " + inside + " sleep 0.3 click 1 sleep 0.5 key Delete sleep 0.5").status, 0);
  saved = r.save("deleted");
  ASSERT_FALSE(saved.empty()) << readFile(r.state) << r.log();
  EXPECT_FALSE(r.rectOf(saved, "/Square").has_value());
  EXPECT_TRUE(r.rectOf(saved, "/Stamp").has_value());
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);
  EXPECT_EQ(stateQuery(r.state, "s['messages']"), "[]");
}

TEST(XdoNoteDrag, ArrowsNudgeOnePointOrTenWithShiftAndAStickyNoteClickedWritesNothingDraggedMoves) {
  if (!ready()) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  TempDir dir;
  const std::string original = dir.file("original.pdf");
  writeFile(original, commentsFile());
  DragRun r(original);
  ASSERT_TRUE(waitForState(r.state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 0", 90))
      << readFile(r.state) << r.log();
  // A click on the sticky note that does not move it changes nothing.
  ASSERT_EQ(xdo(r.state, "mousemove " + r.at(62, 718) + " sleep 0.3 click 1 sleep 1.5").status, 0);
  EXPECT_EQ(stateQuery(r.state, "s['document']['modified']"), "False");
  // The square selected: Right, Shift+Right, Up, then Ctrl+Z for the Up.
  ASSERT_EQ(xdo(r.state, "mousemove " + r.at(175, 540) +
                             " sleep 0.3 click 1 sleep 0.5 key Right sleep 0.4 key shift+Right sleep 0.4 key Up sleep 0.4 "
                             "key ctrl+z sleep 0.5")
                .status,
            0);
  const std::string saved = r.save("nudged");
  ASSERT_FALSE(saved.empty()) << readFile(r.state) << r.log();
  const std::optional<Rect> square = r.rectOf(saved, "/Square");
  ASSERT_TRUE(square.has_value());
  EXPECT_NEAR(square->left, 111, 0.01);
  EXPECT_NEAR(square->right, 261, 0.01);
  EXPECT_NEAR(square->bottom, 500, 0.01);
  std::optional<Rect> note = r.rectOf(saved, "/Text");
  ASSERT_TRUE(note.has_value());
  EXPECT_NEAR(note->left, 60, 0.01);
  EXPECT_NEAR(note->top, 720, 0.01);

  // The sticky note dragged by its own frame (its icon, at its pixel size in the top-left corner),
  // 60 pixels right and 40 down: its size stays.
  ASSERT_TRUE(r.tool("3155", 0)) << readFile(r.state);
  const float z = r.zoom();
  ASSERT_EQ(xdo(r.state, dragSteps(r.at(62, 718), 60, 40)).status, 0);
  const std::string dragged = r.save("note");
  ASSERT_FALSE(dragged.empty()) << readFile(r.state) << r.log();
  note = r.rectOf(dragged, "/Text");
  ASSERT_TRUE(note.has_value());
  EXPECT_NEAR(note->left, 60 + 60 / z, 1.0);
  EXPECT_NEAR(note->top, 720 - 40 / z, 1.0);
  EXPECT_NEAR(note->right - note->left, 18, 0.01);
  EXPECT_NEAR(note->top - note->bottom, 20, 0.01);
}

TEST(XdoNoteDrag, AStampKeepsItsProportionsAndAFieldDraggedInTheTextBoxToolMovesItsRect) {
  if (!ready()) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  TempDir dir;
  const std::string original = dir.file("original.pdf");
  writeFile(original, commentsFile());
  DragRun r(original);
  ASSERT_TRUE(waitForState(r.state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 0", 90))
      << readFile(r.state) << r.log();
  // The stamp's bottom-right corner dragged 80 right and 20 down: 150 by 50 stays 3 to 1.
  ASSERT_EQ(xdo(r.state, selectAndDrag(r.at(375, 525), r.at(450, 500), 80, 20)).status, 0);
  std::string saved = r.save("stamp");
  ASSERT_FALSE(saved.empty()) << readFile(r.state) << r.log();
  const std::optional<Rect> stamp = r.rectOf(saved, "/Stamp");
  ASSERT_TRUE(stamp.has_value());
  EXPECT_GT(stamp->right - stamp->left, 151);
  EXPECT_NEAR((stamp->right - stamp->left) / (stamp->top - stamp->bottom), 3.0, 0.02);
  EXPECT_NEAR(stamp->left, 300, 1.0);
  EXPECT_NEAR(stamp->top, 550, 1.0);

  r.window.reset();

  // The Text box tool (a run of its own: the form bar is not shown): the field dragged 50 pixels up,
  // then Ctrl+Z: as before; saved, its /Rect has moved and its size is kept.
  const std::string before = r.pages(saved);
  for (bool undo : {true, false}) {
    DragRun f(saved, "40149");
    ASSERT_TRUE(waitForState(f.state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 24", 90))
        << readFile(f.state) << f.log();
    const float z = f.zoom();
    ASSERT_EQ(xdo(f.state, selectAndDrag(f.at(200, 315), f.at(200, 315), 0, -50) + (undo ? " key ctrl+z sleep 0.5" : ""))
                  .status,
              0);
    const std::string out = f.save(undo ? "field-undone" : "field");
    ASSERT_FALSE(out.empty()) << readFile(f.state) << f.log();
    if (undo) {
      EXPECT_EQ(f.pages(out), before);
      continue;
    }
    const std::optional<Rect> field = f.rectOf(out, "/Widget");
    ASSERT_TRUE(field.has_value());
    EXPECT_NEAR(field->bottom, 300 + 50 / z, 1.0);
    EXPECT_NEAR(field->left, 100, 1.0);
    EXPECT_NEAR(field->right - field->left, 200, 0.01);
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  }
}

}  // namespace
