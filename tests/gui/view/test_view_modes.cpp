// The page view without a display: the tool commands and mouse modes both ways, which mode switches
// repaint, the Zoom tool's limit cursor, the permission test by work mode (and on files qpdf
// encrypted), the paint-skip count, the page under a point, the rubber band that a second drawing
// removes, and the services whose subsystems are missing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/defs.h>

#include "document/doc_testutil.h"
#include "gui/controls/appprefs.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/render_testutil.h"
#include "layout_testutil.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

using namespace viewtest;

TEST(ViewModes, ToolCommandsAndModesMapBothWaysFirstMatchWinning) {
  const struct {
    unsigned command;
    int mode;
  } table[] = {{3155, 0}, {3156, 1},  {3163, 12}, {3164, 13}, {3166, 10},  {3318, 11},
               {3167, 9}, {3157, 8},  {3428, 22}, {3159, 3},  {3297, 4},   {3161, 5},
               {3160, 6}, {40124, 7}, {4451, 2},  {3165, 23}, {3206, 14}};
  for (const auto& row : table) {
    EXPECT_EQ(CommandToMouseMode(row.command), row.mode) << row.command;
    EXPECT_EQ(MouseModeToCommand(row.mode), row.command) << row.mode;
  }
  // The Typewriter selects Text Plus's mode; the way back finds Text Plus, the earlier entry.
  EXPECT_EQ(CommandToMouseMode(4766), 11);
  EXPECT_EQ(MouseModeToCommand(11), 3318u);
  // Neither the table's end marker nor a stranger matches.
  EXPECT_EQ(CommandToMouseMode(0), -1);
  EXPECT_EQ(CommandToMouseMode(57600), -1);
  EXPECT_EQ(MouseModeToCommand(-1), 0u);
  EXPECT_EQ(MouseModeToCommand(15), 0u);
}

TEST(ViewModes, SwitchesRepaintWhereMarksAppearOrGo) {
  const struct {
    int old, now;
    bool repaint, expected;
  } table[] = {
      {12, 13, true, false},  // object to rotate keeps the selection marks
      {13, 12, true, false},
      {12, 0, true, true},    // leaving the object tools
      {12, 0, false, false},  // ... only when asked to repaint
      {0, 12, true, true},
      {0, 6, false, true},    // the hyperlink tool shows the links
      {6, 0, false, true},
      {3, 0, false, true},    // the table, info and snapshot tools leave their areas
      {7, 1, false, true},
      {10, 0, true, true},    // leaving text editing
      {11, 10, true, true},
      {0, 1, true, false},
      {12, 12, true, false},  // no switch
  };
  for (const auto& row : table)
    EXPECT_EQ(MouseModeSwitchRepaints(row.old, row.now, row.repaint), row.expected) << row.old << " -> " << row.now;

  COrvaloUnekView view;
  const int before = view.GetRedrawCount();
  EXPECT_EQ(view.SetMouseMode(MOUSE_MODE_OBJECT, true), 1);
  EXPECT_EQ(view.GetRedrawCount(), before + 1);
  view.SetMouseMode(MOUSE_MODE_ROTATE, true);
  EXPECT_EQ(view.GetRedrawCount(), before + 1);
  view.SetMouseMode(MOUSE_MODE_HAND, true);
  EXPECT_EQ(view.GetRedrawCount(), before + 2);
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_HAND);
  EXPECT_EQ(view.GetShownCursorId(), CURSOR_OPEN_HAND);
}

TEST(ViewModes, ZoomToolShowsTheLimitCursorOneStepBeforeEitherLimit) {
  COrvaloUnekView view;
  view.SetMouseMode(MOUSE_MODE_ZOOM, false);
  const struct {
    double zoom;
    bool zoomOut;
    int cursor;
  } table[] = {
      {1.0, false, CURSOR_ZOOM_IN},   {22.0, false, CURSOR_ZOOM_LIMIT},  // 22 x 1.5 passes 32
      {32.0, false, CURSOR_ZOOM_LIMIT}, {21.0, false, CURSOR_ZOOM_IN},
      {1.0, true, CURSOR_ZOOM_OUT},   {0.0833, true, CURSOR_ZOOM_LIMIT},
      {0.1, true, CURSOR_ZOOM_LIMIT}, {0.2, true, CURSOR_ZOOM_OUT},
  };
  for (const auto& row : table) {
    ASSERT_EQ(view.SetZoom(row.zoom, ZOOM_FREE), 0);
    view.SetZoomOutKey(row.zoomOut);
    EXPECT_EQ(view.GetShownCursorId(), row.cursor) << row.zoom << (row.zoomOut ? " out" : " in");
  }
  // The zoom steps agree with the cursor: no step at the limit.
  view.SetZoomOutKey(false);
  view.SetZoom(22.0, ZOOM_FREE);
  EXPECT_FALSE(view.ZoomIn());
  EXPECT_DOUBLE_EQ(view.GetZoomFactor(), 22.0);
  view.SetZoom(0.1, ZOOM_FREE);
  EXPECT_FALSE(view.ZoomOut());
  view.SetZoom(40, ZOOM_FREE);
  EXPECT_DOUBLE_EQ(view.GetZoomFactor(), 32.0);
}

TEST(ViewModes, PermissionFollowsTheWorkMode) {
  const struct {
    int32_t perms;
    int workMode;
    bool owner;
    unsigned flags;
    bool allowed;
  } table[] = {
      // An unencrypted document (0xFFFC) while viewing: no changes, notes, forms or assembly.
      {0xFFFC, 0, false, 8, false},   {0xFFFC, 0, false, 32, false}, {0xFFFC, 0, false, 256, false},
      {0xFFFC, 0, false, 1024, false}, {0xFFFC, 0, false, 4, true},  {0xFFFC, 0, false, 16, true},
      // Commenting: notes and forms, still no changes or assembly.
      {0xFFFC, 1, false, 32, true},   {0xFFFC, 1, false, 256, true}, {0xFFFC, 1, false, 8, false},
      {0xFFFC, 1, false, 1024, false}, {0xFFFC, 1, false, 32 | 8, false},
      // Editing: the document's own bits; open owner rights allow everything.
      {0xFFFC, 2, false, 8 | 1024, true}, {0x0004, 2, false, 8, false}, {0x0004, 2, true, 8 | 32 | 1024, true},
      // Owner rights count in Edit mode only.
      {0x0004, 0, true, 8, false}, {0x0004, 1, true, 32, false},
  };
  for (const auto& row : table)
    EXPECT_EQ(PermissionAllows(row.perms, row.workMode, row.owner, row.flags), row.allowed)
        << std::hex << row.perms << " mode " << row.workMode << " owner " << row.owner << " flags " << row.flags;
}

namespace {

// A view over an engine document that the test opened (there is no main frame: Edit mode).
struct OpenedView {
  ZPDoc* pdf = nullptr;
  COrvaloUnekView view;
  explicit OpenedView(const std::string& path, const char* password = nullptr) {
    if (password) {
      ichar* text = utf8toistrAlloc(password);
      zpSetUserPassword(text, (int64_t)istrlen(text));
      free(text);
    }
    pdf = zpDocOpen(path.c_str());
    zpSetUserPassword(nullptr, 0);
    view.GetLayout().SetWindow(windowOf(800, 600));
    if (pdf) view.AttachPdf(pdf, path, password ? password : "");
  }
  ~OpenedView() {
    view.AttachPdf(nullptr, {}, {});
    zpDocClose(pdf);
  }
};

std::string plainPages(TempDir& dir, int count, const std::string& name = "plain.pdf") {
  std::vector<PageSpec> pages;
  for (int i = 0; i < count; i++) pages.push_back(PageSpec{"0 0 1 rg 10 10 80 60 re f", 200, 300, 0});
  std::string path = dir.file(name);
  writeFile(path, pagesPdf(pages));
  return path;
}

}  // namespace

TEST(ViewModes, PermissionOfOpenedFilesPlainAndEncrypted) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  const std::string plain = plainPages(dir, 1), locked = dir.file("locked.pdf");
  ToolRun made = run("qpdf --encrypt user owner 256 --modify=none --assemble=n --annotate=n --form=n -- " + q(plain) +
                     " " + q(locked));
  ASSERT_EQ(made.status, 0) << made.out;

  {
    OpenedView v(plain);
    ASSERT_NE(v.pdf, nullptr) << dvkErrorGetMessage();
    for (unsigned flag : {4u, 8u, 16u, 32u, 256u, 1024u}) EXPECT_TRUE(v.view.HasPermission(flag)) << flag;
  }
  {
    OpenedView v(locked, "user");
    ASSERT_NE(v.pdf, nullptr) << dvkErrorGetMessage();
    EXPECT_FALSE(v.view.HasPermission(VIEW_PERM_MODIFY));
    EXPECT_FALSE(v.view.HasPermission(VIEW_PERM_ASSEMBLE));
    EXPECT_TRUE(v.view.HasPermission(4));  // printing stays allowed
  }
  {
    OpenedView v(locked, "owner");
    ASSERT_NE(v.pdf, nullptr) << dvkErrorGetMessage();
    // The owner's rights open every flag in Edit mode, even those the file clears.
    EXPECT_TRUE(v.view.HasPermission(VIEW_PERM_MODIFY | VIEW_PERM_ASSEMBLE | VIEW_PERM_ANNOTATE));
  }
  COrvaloUnekView empty;
  EXPECT_FALSE(empty.HasPermission(4));
  EXPECT_FALSE(empty.CanComment());
}

TEST(ViewModes, PaintSkipCountTwoThenOneThenZeroThenDraws) {
  COrvaloUnekView view;
  view.SetSkipPaints(2);
  view.OnDraw(nullptr);
  EXPECT_EQ(view.GetSkipPaints(), 1);
  EXPECT_EQ(view.GetPaintCount(), 0);
  view.OnDraw(nullptr);
  EXPECT_EQ(view.GetSkipPaints(), 0);
  EXPECT_EQ(view.GetPaintCount(), 0);
  view.OnDraw(nullptr);
  EXPECT_EQ(view.GetPaintCount(), 1);
}

TEST(ViewModes, PageAtPointBetweenPagesAndOnAnEdge) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  OpenedView v(plainPages(dir, 3));
  ASSERT_NE(v.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = v.view;
  ASSERT_TRUE(view.GoToPage(0, 0));
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FIT_WIDTH), 0);  // one page a row
  const ViewRect a = view.GetPageRect(0), b = view.GetPageRect(1);
  ASSERT_LT(a.bottom, b.top) << "pages one below the other";
  const int32_t x = (a.left + a.right) / 2;
  // Edges belong to their page.
  EXPECT_EQ(view.PageAtPoint(ViewPoint{b.left, b.top}), 1);
  EXPECT_EQ(view.PageAtPoint(ViewPoint{a.right, a.bottom}), 0);
  // In the gap the nearest centre wins: just above page 2 it is page 2, just below page 1 page 1.
  EXPECT_EQ(view.PageAtPoint(ViewPoint{x, b.top - 1}), 1);
  EXPECT_EQ(view.PageAtPoint(ViewPoint{x, a.bottom + 1}), 0);
  // Far left of the pages, level with page 3: page 3.
  const ViewRect c = view.GetPageRect(2);
  EXPECT_EQ(view.PageAtPoint(ViewPoint{0, (c.top + c.bottom) / 2}), 2);
  // One page at a time: the current page whatever the point.
  view.GetLayout().SetContinuous(false);
  view.GoToPage(1, 0);
  EXPECT_EQ(view.PageAtPoint(ViewPoint{0, 0}), 1);
  EXPECT_EQ(view.GetCurPageNum(), 1);
  ASSERT_NE(view.GetCurPage(), nullptr);
  EXPECT_EQ(zpPageGetIndex(view.GetCurPage()), 1);
  EXPECT_EQ(view.SetCurPage(3), 0);
  EXPECT_EQ(view.SetCurPage(-1), 0);
}

TEST(ViewModes, RubberBandDrawnTwiceIsGone) {
  COrvaloUnekView view;
  EXPECT_FALSE(view.GetOverlayRect());
  view.DrawXorRect(ViewRect{10, 10, 50, 40});
  ASSERT_TRUE(view.GetOverlayRect());
  view.DrawXorRect(ViewRect{10, 10, 60, 40});  // the band moved: the new one replaces it
  EXPECT_EQ(view.GetOverlayRect()->right, 60);
  view.DrawXorRect(ViewRect{10, 10, 60, 40});
  EXPECT_FALSE(view.GetOverlayRect());
}

// A tool's rubber band is part of the tool: ending the tools takes it away before saying they ended.
TEST(ViewModes, EndingTheToolsTakesTheirRubberBandAway) {
  COrvaloUnekView view;
  view.DrawXorRect(ViewRect{10, 10, 50, 40});
  EXPECT_TRUE(view.EndTools(false));
  EXPECT_FALSE(view.GetOverlayRect());
}

TEST(ViewModes, ServicesOfMissingSubsystemsSayNotAvailable) {
  COrvaloUnekView view;
  const struct {
    std::function<int()> call;
    const char* name;
  } cases[] = {
      {[&] { return view.BeginUndoMark(u"Letter Spacing"); }, "COrvaloUnekView::BeginUndoMark"},
      {[&] { return view.EndUndoMark(); }, "COrvaloUnekView::EndUndoMark"},
      {[&] { return view.DiscardUndoMark(); }, "COrvaloUnekView::DiscardUndoMark"},
  };
  for (const auto& c : cases) {
    dvkErrorClear();
    EXPECT_EQ(c.call(), DVK_ERR_NOT_IN_VERSION) << c.name;
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(c.name), std::string::npos) << dvkErrorGetMessage();
  }
  // Without a frame there is no last tool command to run again.
  dvkErrorClear();
  EXPECT_EQ(view.SelectMouseMode(1 << 24, true), DVK_ERR_NO_SUCH_OBJECT);
  dvkErrorClear();
  // Nothing is edited, so the idle caret has nothing to blink and tools have nothing to finish.
  EXPECT_FALSE(view.BlinkCaret());
  EXPECT_TRUE(view.EndTools(true));
}

TEST(ViewModes, WheelScrollsWholeLinesAndCarriesTheRest) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  OpenedView v(plainPages(dir, 20));
  ASSERT_NE(v.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = v.view;
  ASSERT_TRUE(view.GoToPage(0, 0));
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FIT_WIDTH), 0);
  view.ScrollToPosition(ViewPoint{0, 0});
  const int32_t line = view.GetLayout().GetScrollLineSize().y;
  ASSERT_GT(line, 0);
  auto y = [&] { return view.GetLayout().GetDeviceScrollPosition().y; };
  // Three notches of 120 towards the user with three lines a notch (90 a line): 1, 1 and 2 lines.
  view.OnMouseWheel(-120, 120, 3, false, ViewPoint{0, 0});
  EXPECT_EQ(y(), line);
  view.OnMouseWheel(-120, 120, 3, false, ViewPoint{0, 0});
  EXPECT_EQ(y(), 2 * line);
  view.OnMouseWheel(-120, 120, 3, false, ViewPoint{0, 0});
  EXPECT_EQ(y(), 4 * line);
  // A part of a step waits; a turn back discards what was carried.
  view.OnMouseWheel(-60, 120, 3, false, ViewPoint{0, 0});
  EXPECT_EQ(y(), 4 * line);
  view.OnMouseWheel(120, 120, 3, false, ViewPoint{0, 0});
  EXPECT_EQ(y(), 3 * line);
  // Home and End go to the first and last page.
  EXPECT_TRUE(view.OnKeyDown(WXK_END));
  EXPECT_EQ(view.GetCurPageNum(), 19);
  EXPECT_TRUE(view.OnKeyDown(WXK_HOME));
  EXPECT_EQ(view.GetCurPageNum(), 0);
  EXPECT_EQ(y(), 0);
  EXPECT_FALSE(view.OnKeyDown(WXK_PAGEDOWN)) << "left to the frame's accelerators";
}

TEST(ViewModes, KeysOfTheViewCancelDrawingCollectKeypadCodesAndTurnWholePages) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  OpenedView v(plainPages(dir, 3));
  ASSERT_NE(v.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = v.view;
  ASSERT_TRUE(view.GoToPage(0, 0));
  // The keys that stop a drawing: Esc always, the arrows only where they lead to another page.
  const struct {
    int page;
    int key;
    bool cancels;
  } cancel[] = {
      {0, WXK_ESCAPE, true}, {0, WXK_LEFT, false}, {0, WXK_RIGHT, true},  {1, WXK_LEFT, true},
      {2, WXK_RIGHT, false}, {2, WXK_LEFT, true},  {1, WXK_DOWN, false}, {1, 'A', false},
  };
  for (const auto& c : cancel) {
    ASSERT_TRUE(view.GoToPage(c.page, 0));
    EXPECT_EQ(view.IsRenderCancelKey(c.key), c.cancels) << "page " << c.page << " key " << c.key;
  }

  // Alt held while 2, 3 and 3 are released on the keypad: code 233, which the next character
  // consumes; another key, or too many digits, never leave a code beyond a character.
  for (int key : {WXK_NUMPAD2, WXK_NUMPAD3, WXK_ALT, WXK_NUMPAD3}) view.OnSysKeyUp(key);
  EXPECT_EQ(view.GetKeypadCode(), 233);
  EXPECT_FALSE(view.OnChar(U'é')) << "no text is edited: the character passes on";
  EXPECT_EQ(view.GetKeypadCode(), 0);
  view.OnSysKeyUp(WXK_NUMPAD4);
  view.OnSysKeyUp('X');
  EXPECT_EQ(view.GetKeypadCode(), 0);
  for (int i = 0; i < 40; i++) view.OnSysKeyUp(WXK_NUMPAD9);
  EXPECT_LE(view.GetKeypadCode(), 0x10FFFF);

  // Ctrl with the wheel zooms by 1.1 a step; in the whole-page display the wheel turns pages and
  // Ctrl still zooms.
  ASSERT_EQ(view.SetZoom(2.0, ZOOM_FREE), 0);
  view.OnMouseWheel(120, 120, 3, true, ViewPoint{100, 100});
  EXPECT_NEAR(view.GetZoomFactor(), 2.2, 1e-9);
  view.GetLayout().SetContinuous(false);
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FIT_PAGE), 0);
  view.GetLayout().SetWholePage(true);
  ASSERT_TRUE(view.GoToPage(0, 0));
  view.OnMouseWheel(-120, 120, 3, false, ViewPoint{0, 0});
  EXPECT_EQ(view.GetCurPageNum(), 1);
  view.OnMouseWheel(-120, 120, 3, false, ViewPoint{0, 0});
  view.OnMouseWheel(-120, 120, 3, false, ViewPoint{0, 0});
  EXPECT_EQ(view.GetCurPageNum(), 2) << "the last page stays";
  view.OnMouseWheel(120, 120, 3, false, ViewPoint{0, 0});
  EXPECT_EQ(view.GetCurPageNum(), 1);
  const double fit = view.GetZoomFactor();
  view.OnMouseWheel(-120, 120, 3, true, ViewPoint{100, 100});
  EXPECT_NEAR(view.GetZoomFactor(), fit * 0.9, 1e-9);
  EXPECT_EQ(view.GetCurPageNum(), 1);

  // Esc released brings back the start tool of the preferences.
  AppPrefs* prefs = GetAppPrefs();
  const int kept = prefs->defaultTool;
  for (const auto& [preference, mode] : {std::pair{1, MOUSE_MODE_HAND}, {2, MOUSE_MODE_OBJECT}, {3, MOUSE_MODE_TEXT_PLUS}}) {
    prefs->defaultTool = preference;
    view.SetMouseMode(MOUSE_MODE_ZOOM, false);
    view.OnKeyUp(WXK_ESCAPE);
    EXPECT_EQ(view.GetMouseMode(), mode) << "preference " << preference;
  }
  prefs->defaultTool = kept;
}
