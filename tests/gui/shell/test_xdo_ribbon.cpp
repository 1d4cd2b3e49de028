// The ribbon look in the real program, driven by xdotool on its display: with "UseRibbons" in the
// profile the window shows the ribbon's tabs in place of the menus; the View tab's buttons zoom and
// scroll the page as their menu items do, and the zoom slider sets the zoom of its position; the
// signature, stamp and font buttons open menus filled as they open (a signature image without its
// description file is listed by its name, none without one); and a document that forbids changes,
// assembly and comments hides the panels whose every command it forbids.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "gui/shell/zoomslider.h"

namespace {

void chooseRibbon(const WindowUser& user) {
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[Settings]\nUseRibbons=1\n");
}

// The middle of a rectangle of the state (frame pixels) on the screen.
std::string middleOf(const std::string& state, const std::string& rect) {
  return stateQuery(state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + "
                           "(r[1] + r[3]) // 2))(" + rect + ")");
}

// Clicks tab index of the ribbon; true once it is the active one.
bool openTab(const std::string& state, int index) {
  const std::string at = middleOf(state, "s['ribbon']['tabRects'][" + std::to_string(index) + "]");
  return !at.empty() && xdo(state, "mousemove " + at + " sleep 0.3 click 1 sleep 0.5").status == 0 &&
         waitForState(state, "s['ribbon']['active'] == " + std::to_string(index), 30);
}

bool clickButton(const std::string& state, unsigned id) {
  if (!waitForState(state, "'" + std::to_string(id) + "' in s['ribbon']['buttonRects']", 30)) return false;
  const std::string at = middleOf(state, "s['ribbon']['buttonRects']['" + std::to_string(id) + "']");
  return !at.empty() && xdo(state, "mousemove " + at + " sleep 0.3 click 1 sleep 0.5").status == 0;
}

double number(const std::string& state, const std::string& expression) {
  const std::string text = stateQuery(state, expression);
  return text.empty() ? -1 : std::stod(text);
}

}  // namespace

TEST(XdoRibbon, TheRibbonsButtonsRunTheirCommandsItsMenusFillAsTheyOpenAndTheSliderZooms) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  chooseRibbon(user);
  const std::string file = user.dir.file("pages.pdf");
  ASSERT_TRUE(makeWindowTestPdf(user.dir, "pages:3", file)) << "reportlab is needed";
  // Two signature images, one without its description file.
  const std::string signatures = user.home + "/.local/share/TaveloPDF/signatures";
  run("mkdir -p " + q(signatures));
  writeFile(signatures + "/Alice.pdf", "%PDF-1.4\n");
  writeFile(signatures + "/Bob.pdf", "%PDF-1.4\n");
  writeFile(signatures + "/Bob.txt", "D:1\n1\n0\n0\n1\n");
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['ribbon'] and s['ribbon']['shown']", 90)) << why();
  EXPECT_EQ(stateQuery(state, "[t['caption'] for t in s['ribbon']['tabs'] if t['shown']]"), "['Home', 'Insert', 'Document', 'View']");
  EXPECT_EQ(stateQuery(state, "s['menus']"), "[]");
  EXPECT_EQ(stateQuery(state, "[b['name'] for b in s['toolbars'] if b['shown']]"), "[]");

  // View > Zoom In, as its menu item: one step of 1.5.
  ASSERT_TRUE(openTab(state, 3)) << why();
  const double before = number(state, "s['view']['zoomRatio']");
  ASSERT_GT(before, 0);
  ASSERT_TRUE(clickButton(state, 1679)) << why();
  ASSERT_TRUE(waitForState(state, "abs(s['view']['zoomRatio'] - " + std::to_string(before * 1.5) + ") < 0.01", 30)) << why();
  ASSERT_TRUE(clickButton(state, 1679)) << why();
  ASSERT_TRUE(waitForState(state, "abs(s['view']['zoomRatio'] - " + std::to_string(before * 2.25) + ") < 0.02", 30)) << why();
  // Scroll Right moves the page sideways, Scroll Left back: two more steps make it wider than the
  // window.
  for (double factor : {3.375, 5.0625}) {
    ASSERT_TRUE(clickButton(state, 1679)) << why();
    ASSERT_TRUE(waitForState(state, "abs(s['view']['zoomRatio'] - " + std::to_string(before * factor) + ") < 0.05", 30))
        << why();
  }
  const double left = number(state, "s['view']['scroll'][0]");
  ASSERT_TRUE(clickButton(state, 4673)) << why();
  ASSERT_TRUE(waitForState(state, "s['view']['scroll'][0] > " + std::to_string(left), 30)) << why();
  ASSERT_TRUE(clickButton(state, 4672)) << why();
  ASSERT_TRUE(waitForState(state, "s['view']['scroll'][0] == " + std::to_string(int(left)), 30)) << why();

  // The slider, three quarters along: the zoom of the position it took.
  const std::string at = stateQuery(state, "(lambda r: '%d %d' % (s['frame']['x'] + r[0] + (r[2] - r[0]) * 3 // 4, "
                                           "s['frame']['y'] + (r[1] + r[3]) // 2))(s['zoomSlider']['rect'])");
  ASSERT_FALSE(at.empty()) << why();
  ASSERT_EQ(xdo(state, "mousemove " + at + " sleep 0.3 click 1 sleep 0.8").status, 0);
  ASSERT_TRUE(waitForState(state, "s['zoomSlider']['position'] > 55", 30)) << why();
  const int position = int(number(state, "s['zoomSlider']['position']"));
  // The view keeps its zoom in screen pixels: the percent it shows back is within a hundredth.
  ASSERT_TRUE(waitForState(state, "abs(s['view']['zoomRatio'] / " + std::to_string(ZoomSliderFactor(position)) + " - 1) < 0.015",
                           30))
      << position << " " << stateQuery(state, "s['view']['zoomRatio'], s['view']['zoom'], s['zoomSlider']");

  // Insert: the signature menu lists both images by name, the stamp menu the stamps and the way to
  // a folder of user stamps, the font menu the fonts of the font list.
  ASSERT_TRUE(openTab(state, 1)) << why();
  // Each menu is closed again with Esc: the state is written once it is gone.
  ASSERT_TRUE(clickButton(state, 4777)) << why();
  ASSERT_EQ(xdo(state, "sleep 1 key Escape sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "'Alice' in s['popup'] and 'Bob' in s['popup']", 30)) << why();
  EXPECT_EQ(stateQuery(state, "[t for t in s['popup'] if t not in ('-', 'Define...')]"), "['Alice', 'Bob']");
  ASSERT_TRUE(clickButton(state, 3432)) << why();
  ASSERT_EQ(xdo(state, "sleep 1 key Escape sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "'Set source folder...' in s['popup'] and 'Draft' in s['popup']", 30)) << why();
  ASSERT_TRUE(clickButton(state, 1560)) << why();
  ASSERT_EQ(xdo(state, "sleep 1 key Escape sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "len(s['popup']) > 2 and 'No fonts' not in s['popup'] and s['popup'][0] != '-'", 30))
      << why();
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}

TEST(XdoRibbon, ADocumentThatForbidsChangesHidesThePanelsOfCommandsItForbids) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  WindowUser user;
  chooseRibbon(user);
  const std::string plain = user.dir.file("plain.pdf"), locked = user.dir.file("locked.pdf");
  ASSERT_TRUE(makeWindowTestPdf(user.dir, "pages:2", plain)) << "reportlab is needed";
  // Opened without the owner's password: no changes, no assembly, no comments.
  ASSERT_EQ(run("qpdf --encrypt '' owner-secret 256 --modify=none --assemble=n --annotate=n --form=n -- " + q(plain) +
                " " + q(locked)).status, 0);
  std::optional<Child> window;
  window.emplace(startWindow(user, {locked}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['ribbon'] and s['ribbon']['shown']", 90)) << why();
  const auto panels = [&](int tab) {
    return stateQuery(state, "[p['caption'] for p in s['ribbon']['tabs'][" + std::to_string(tab) + "]['panels']]");
  };
  ASSERT_TRUE(waitForState(state, "'Pages' not in [p['caption'] for p in s['ribbon']['tabs'][2]['panels']]", 30)) << why();
  EXPECT_EQ(panels(2), "['Properties']");
  // Copy needs nothing of the document, and deleting a signature image is not the document's.
  EXPECT_EQ(panels(0), "['File', 'Clipboard', 'Find', 'Tools']");
  EXPECT_EQ(panels(1), "['Signature']");
  EXPECT_EQ(panels(3), "['Zoom', 'Navigate', 'Show', 'Window']");
}

// A selected image shows the Image tab behind the one in front until the user has once opened a
// contextual tab; from then on a selection brings its tab to the front, and nothing selected
// hides it again. The Home tab's panel button opens its tools, checked while one of them is the
// view's tool; the help button opens the Help menu's commands.
TEST(XdoRibbon, ContextualTabsFollowTheSelectionAndPanelButtonsOpenTheirCommands) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  chooseRibbon(user);
  const std::string file = user.dir.file("image.pdf");
  ASSERT_TRUE(makeWindowTestPdf(user.dir, "image", file)) << "reportlab and PIL are needed";
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['ribbon'] and s['ribbon']['shown']", 90)) << why();
  const std::string shownTabs = "[t['caption'] for t in s['ribbon']['tabs'] if t['shown']]";
  EXPECT_EQ(stateQuery(state, shownTabs), "['Home', 'Insert', 'Document', 'View']");
  // The panel button of the Home tab: enabled, its tools not the view's.
  ASSERT_TRUE(waitForState(state, "s['ribbon']['panelButtons'].get('49000', {}).get('enabled')", 30)) << why();
  EXPECT_EQ(stateQuery(state, "s['ribbon']['panelButtons']['49000']['checked']"), "False");

  ASSERT_TRUE(clickButton(state, 3163)) << why();
  ASSERT_TRUE(waitForState(state, "s['view']['mouseMode'] == 12", 30)) << why();
  const std::string middle = screenPointOnPage(state, 0, 0.5, 0.5);
  const std::string corner = screenPointOnPage(state, 0, 0.02, 0.98);
  ASSERT_FALSE(middle.empty());
  // The image selected: its tab shows, Home stays in front.
  ASSERT_EQ(xdo(state, "mousemove " + middle + " sleep 0.3 click 1 sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "s['ribbon']['context'] == 2", 30)) << why();
  ASSERT_TRUE(waitForState(state, "'Image' in " + shownTabs, 30)) << why();
  EXPECT_EQ(stateQuery(state, shownTabs), "['Home', 'Insert', 'Document', 'View', 'Image']");
  EXPECT_EQ(stateQuery(state, "s['ribbon']['active']"), "0");
  const std::string imageTab = stateQuery(state, "[i for i, t in enumerate(s['ribbon']['tabs']) if t['caption'] == 'Image'][0]");
  ASSERT_FALSE(imageTab.empty());
  ASSERT_TRUE(openTab(state, std::stoi(imageTab))) << why();
  ASSERT_TRUE(waitForState(state, "s['ribbon']['activatesTabs']", 30)) << why();
  // Nothing selected: the tab goes, and Home is in front again.
  ASSERT_EQ(xdo(state, "mousemove " + corner + " sleep 0.3 click 1 sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "s['ribbon']['context'] == 0 and 'Image' not in " + shownTabs, 30)) << why();
  EXPECT_EQ(stateQuery(state, "s['ribbon']['active']"), "0");
  // Selected again: now it comes to the front.
  ASSERT_EQ(xdo(state, "mousemove " + middle + " sleep 0.3 click 1 sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "s['ribbon']['context'] == 2 and s['ribbon']['active'] == " + imageTab, 30)) << why();

  // Back on View, Help: the Help menu's commands.
  ASSERT_TRUE(openTab(state, 3)) << why();
  ASSERT_TRUE(clickButton(state, 52786)) << why();
  ASSERT_EQ(xdo(state, "sleep 1 key Escape sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "'User Manual' in s['popup'] and 'About TaveloPDF...' in s['popup']", 30)) << why();

  // On Home, the panel button's menu lists its tools; its first, the Rotate tool, chosen
  // from it becomes the view's tool and the button shows checked.
  ASSERT_TRUE(openTab(state, 0)) << why();
  ASSERT_TRUE(clickButton(state, 49000)) << why();
  ASSERT_EQ(xdo(state, "sleep 1 key Down sleep 0.3 key Return sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "s['view']['mouseMode'] == 13", 30)) << why();
  EXPECT_EQ(stateQuery(state, "s['popup']"), "['Rotate Tool', 'Text Plus Tool', '-', 'Crop Tool', 'Hyperlink Tool', "
                                             "'Snapshot Tool', 'Article Tool', '-', 'Pipette Tool']");
  ASSERT_TRUE(waitForState(state, "s['ribbon']['panelButtons']['49000']['checked']", 30)) << why();
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}

// The classic look's Edit menu has the font list as its Font sub-menu, filled as the menu opens:
// the list's entries with no separator at its top, in place of "No fonts".
TEST(XdoRibbon, TheClassicEditMenusFontMenuFillsAsItOpens) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string file = user.dir.file("pages.pdf");
  ASSERT_TRUE(makeWindowTestPdf(user.dir, "pages:1", file)) << "reportlab is needed";
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, kViewSettled, 90)) << why();
  const std::string over = screenPointOnPage(state, 0, 0.5, 0.5);
  ASSERT_FALSE(over.empty());
  ASSERT_EQ(xdo(state, "mousemove " + over + " sleep 0.3 key alt+e sleep 1 key Escape sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "'Font' in s['popup']", 30)) << why();
  const std::string font = "s['popup'][s['popup'].index('Font') + 1:]";
  EXPECT_EQ(stateQuery(state, "'No fonts' in " + font), "False");
  EXPECT_EQ(stateQuery(state, "len(" + font + ") > 2 and " + font + "[0] != '-'"), "True");
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}

// The drawn box under the text, selected with the object tool: the Drawing tab shows; its fill
// button's menu lists the standard colours, and the one chosen fills the selection, which the
// button then shows. The status row shows the page number and the page size; the zoom box shows
// the zoom and sets the one chosen from its menu.
TEST(XdoRibbon, AColourChosenInAColourButtonsMenuFillsTheSelection) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  chooseRibbon(user);
  const std::string file = user.dir.file("text.pdf");
  ASSERT_TRUE(makeWindowTestPdf(user.dir, "text", file)) << "reportlab is needed";
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['ribbon'] and s['ribbon']['shown']", 90)) << why();
  ASSERT_TRUE(waitForState(state, "s['zoomSlider']['panes']['3195'] == '1 / 1' and s['zoomSlider']['panes']['4511']", 30))
      << why();
  ASSERT_TRUE(clickButton(state, 3163)) << why();
  ASSERT_TRUE(waitForState(state, "s['view']['mouseMode'] == 12", 30)) << why();
  // The box: 72 to 272 points across, 40 to 60 up the 792-point page.
  const std::string box = screenPointOnPage(state, 0, 0.28, 1 - 50.0 / 792);
  ASSERT_EQ(xdo(state, "mousemove " + box + " sleep 0.3 click 1 sleep 0.5").status, 0);
  ASSERT_TRUE(waitForState(state, "s['ribbon']['context'] == 5", 30)) << why();
  const std::string objectTab =
      stateQuery(state, "[i for i, t in enumerate(s['ribbon']['tabs']) if t['caption'] == 'Drawing' and t['shown']][0]");
  ASSERT_FALSE(objectTab.empty()) << why();
  ASSERT_TRUE(openTab(state, std::stoi(objectTab))) << why();
  // The button's arrow is its foot.
  ASSERT_TRUE(waitForState(state, "'52784' in s['ribbon']['buttonRects']", 30)) << why();
  const std::string arrow = stateQuery(state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, "
                                              "s['frame']['y'] + r[3] - 4))(s['ribbon']['buttonRects']['52784'])");
  ASSERT_EQ(xdo(state, "mousemove " + arrow + " sleep 0.3 click 1 sleep 1 key Down key Down key Down sleep 0.3 key Return")
                .status,
            0);
  ASSERT_TRUE(waitForState(state, "s['document']['modified']", 30)) << why();
  EXPECT_EQ(stateQuery(state, "s['popup'][:3]"), "['Black', 'White', 'Red']");
  ASSERT_TRUE(waitForState(state, "s['ribbon']['colours'].startswith('255,')", 30)) << why();

  // The zoom box shows the zoom; 200 %, its fourth entry, chosen from its menu zooms the view.
  ASSERT_TRUE(openTab(state, 3)) << why();
  ASSERT_TRUE(waitForState(state, "s['ribbon']['boxes'].get('1678') == '%d%%' % int(s['view']['zoomRatio'] * 100 + 0.5)",
                           30))
      << why();
  ASSERT_TRUE(clickButton(state, 1678)) << why();
  ASSERT_EQ(xdo(state, "sleep 1 key Down key Down key Down key Down sleep 0.3 key Return").status, 0);
  ASSERT_TRUE(waitForState(state, "abs(s['view']['zoomRatio'] - 2.0) < 0.02 and s['ribbon']['boxes']['1678'] == '200%'", 30))
      << why();
  EXPECT_EQ(stateQuery(state, "s['popup']"), "['1600%', '800%', '400%', '200%', '100%', '75%', '50%', '25%', '12%']");
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}
