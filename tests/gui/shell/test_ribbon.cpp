// The ribbon's definition file and what the ribbon look is made of: the file's lines and its
// refusals, the trimming to permitted commands and the panels a document's restrictions hide, the
// shipped ribbon's buttons against the command maps and the classic menus, the zoom slider's
// positions, the user's shortcut keys as the profile keeps them, and the pop-up menus filled as
// they open (on a display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/menu.h>

#include "gui/controls/appprefs.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/customise.h"
#include "gui/shell/framebars.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/shell/popupmenus.h"
#include "gui/shell/ribbonbar.h"
#include "gui/shell/productvariant.h"
#include "gui/shell/ribboncontext.h"
#include "gui/shell/ribbondef.h"
#include "gui/shell/zoomslider.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/cmdui.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_RIBBON_POPUP_TEST";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_shell_tests");

RibbonDef parsed(const std::string& text) {
  RibbonDef def;
  std::string error;
  EXPECT_TRUE(ParseRibbonDef(text, def, error)) << error;
  return def;
}

}  // namespace

TEST(RibbonSizeBox, ASizeThatReadsAsANumberBecomesTheFontSizePreference) {
  AppPrefs prefs{};
  snprintf(prefs.fontSize, sizeof prefs.fontSize, "12");
  const struct {
    const char* text;
    bool taken;
    const char* after;
  } cases[] = {{"14", true, "14"}, {"10.5", true, "10.5"}, {"0", false, "10.5"}, {"", false, "10.5"},
               {"big", false, "10.5"}, {"12345678901234567890", false, "10.5"}};
  for (const auto& c : cases) {
    EXPECT_EQ(RememberFontSize(&prefs, c.text), c.taken) << c.text;
    EXPECT_STREQ(prefs.fontSize, c.after) << c.text;
  }
  EXPECT_FALSE(RememberFontSize(nullptr, "12"));
}

TEST(RibbonDef, LinesMakeTabsPanelsAndButtonsWithTheirNeedsAndMenus) {
  const RibbonDef def = parsed(
      "# a comment\n"
      "tab Home\r\n"
      "panel File\n"
      "button 57601 Open...\n"
      "  button 3145 needs=assemble Delete Pages...\n"
      "\n"
      "tab Insert\n"
      "panel Signature\n"
      "button 4777 menu=signatures needs=edit Signature\n");
  ASSERT_EQ(def.tabs.size(), 2u);
  EXPECT_EQ(def.tabs[0].caption, "Home");
  ASSERT_EQ(def.tabs[0].panels.size(), 1u);
  const auto& buttons = def.tabs[0].panels[0].buttons;
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].id, 57601u);
  EXPECT_EQ(buttons[0].label, "Open...");
  EXPECT_EQ(buttons[0].need, RibbonNeed::None);
  EXPECT_EQ(buttons[1].need, RibbonNeed::Assemble);
  EXPECT_EQ(buttons[1].label, "Delete Pages...");
  const RibbonButtonDef& menu = def.tabs[1].panels[0].buttons.at(0);
  EXPECT_EQ(menu.menu, RibbonMenu::Signatures);
  EXPECT_EQ(menu.need, RibbonNeed::Edit);
  EXPECT_EQ(menu.label, "Signature");
  EXPECT_EQ(RibbonCommandIds(def), (std::vector<unsigned>{57601, 3145, 4777}));
}

TEST(RibbonDef, ContextualTabsAndPanelButtonsWithTheirItemsAreReadAndNumbered) {
  const RibbonDef def = parsed(
      "tab Home\npanel Tools\nbutton 49000 Select\nitem 3155 Hand Tool\nitem -\nitem 3163 Object Tool\n"
      "button 49000 Zoom\nitem 3156 Zoom Tool\n"
      "tab context=image Image\npanel Image\nbutton 3114 Replace...\n");
  ASSERT_EQ(def.tabs.size(), 2u);
  EXPECT_EQ(def.tabs[0].context, RibbonContext::None);
  EXPECT_EQ(def.tabs[1].context, RibbonContext::Image);
  EXPECT_EQ(def.tabs[1].caption, "Image");
  const auto& buttons = def.tabs[0].panels[0].buttons;
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].id, 49000u);
  EXPECT_EQ(buttons[1].id, 49001u);
  ASSERT_EQ(buttons[0].items.size(), 3u);
  EXPECT_EQ(buttons[0].items[1].id, 0u);
  EXPECT_EQ(buttons[0].items[2].label, "Object Tool");
  EXPECT_EQ(RibbonCommandIds(def), (std::vector<unsigned>{49000, 3155, 3163, 49001, 3156, 3114}));
  EXPECT_EQ(FindRibbonButton(def, 49001), &buttons[1]);
  EXPECT_EQ(FindRibbonButton(def, 49002), nullptr);

  struct Case {
    const char* text;
    const char* error;
  } bad[] = {
      {"tab Home\npanel P\nbutton 49001 Tools\n", "line 3: a panel button is written as 49000"},
      {"tab Home\npanel P\nbutton 3155 Hand\nitem 3156 Zoom\n", "line 4: an item outside a panel button"},
      {"tab Home\nitem 3156 Zoom\n", "line 2: an item outside a panel button"},
      {"tab Home\npanel P\nbutton 49000 T\nitem 49000 Inner\n", "line 4: the command id is not a number from 1 to 65535"},
      {"tab Home\npanel P\nbutton 49000 T\nitem 3156\n", "line 4: a label is missing"},
      {"tab context=ribbon Home\n", "line 1: context= is text, image, object or drawing"},
      {"tab context=text\n", "line 1: a caption is missing"},
  };
  for (const Case& c : bad) {
    RibbonDef out;
    std::string error;
    EXPECT_FALSE(ParseRibbonDef(c.text, out, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::string many = "tab T\npanel P\n";
  for (size_t i = 0; i <= kRibbonMaxPanelButtons; i++) many += "button 49000 B\n";
  RibbonDef out;
  std::string error;
  EXPECT_FALSE(ParseRibbonDef(many, out, error));
  EXPECT_EQ(error, "line " + std::to_string(kRibbonMaxPanelButtons + 3) + ": too many panel buttons");
}

TEST(RibbonDef, APanelButtonKeepsItsPermittedItemsAndGoesWithoutAnyAndItsStateIsTheirs) {
  const RibbonDef def = parsed(
      "tab A\npanel Tools\nbutton 49000 Mixed\nitem -\nitem 3273 Encrypt\nitem -\nitem 3155 Hand\nitem -\n"
      "item 4713 Insert Image\nitem -\nitem -\nitem 3163 Object\nitem -\nitem 3273 Encrypt\n"
      "panel Denied\nbutton 49000 Denied\nitem 3273 Encrypt\nitem -\nitem 4713 Insert Image\n"
      "tab context=object Object\npanel Kept\nbutton 3149 Properties\n");
  const std::vector<unsigned> denied = {3273, 4713};
  const RibbonDef trimmed =
      TrimRibbonDef(def, [&](unsigned id) { return std::find(denied.begin(), denied.end(), id) == denied.end(); });
  ASSERT_EQ(trimmed.tabs.size(), 2u);
  ASSERT_EQ(trimmed.tabs[0].panels.size(), 1u);
  const RibbonButtonDef& mixed = trimmed.tabs[0].panels[0].buttons.at(0);
  std::vector<unsigned> items;
  for (const RibbonItemDef& item : mixed.items) items.push_back(item.id);
  EXPECT_EQ(items, (std::vector<unsigned>{3155, 0, 3163}));
  EXPECT_EQ(trimmed.tabs[1].context, RibbonContext::Object);

  // Enabled while one item is, checked while one is.
  const auto in = [](std::vector<unsigned> ids) {
    return [ids](unsigned id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  };
  RibbonPanelButtonState st = RibbonPanelButtonUpdate(mixed, in({}), in({}));
  EXPECT_FALSE(st.enable);
  EXPECT_FALSE(st.check);
  st = RibbonPanelButtonUpdate(mixed, in({3163}), in({}));
  EXPECT_TRUE(st.enable);
  EXPECT_FALSE(st.check);
  st = RibbonPanelButtonUpdate(mixed, in({3155, 3163}), in({3163}));
  EXPECT_TRUE(st.enable);
  EXPECT_TRUE(st.check);
  // A separator is never asked.
  RibbonPanelButtonUpdate(mixed, [](unsigned id) { EXPECT_NE(id, 0u); return false; },
                          [](unsigned id) { EXPECT_NE(id, 0u); return false; });
}

TEST(RibbonDef, AMalformedFileIsRefusedWholeWithTheLineThatIsWrong) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"panel File\n", "line 1: a panel before the first tab"},
      {"tab Home\nbutton 1 Open\n", "line 2: a button outside a panel"},
      {"tab Home\npanel P\nbutton 0 Zero\n", "line 3: the command id is not a number from 1 to 65535"},
      {"tab Home\npanel P\nbutton 65536 Big\n", "line 3: the command id is not a number from 1 to 65535"},
      {"tab Home\npanel P\nbutton 12x Open\n", "line 3: the command id is not a number from 1 to 65535"},
      {"tab Home\npanel P\nbutton 12\n", "line 3: a label is missing"},
      {"tab Home\npanel P\nbutton 12 needs=everything Open\n", "line 3: needs= is edit, assemble or comment"},
      {"tab Home\npanel P\nbutton 12 menu=colours Open\n", "line 3: menu= is stamps, signatures, fonts, help, sizes or zooms"},
      {"tab\n", "line 1: a caption is missing"},
      {"tab " + std::string(101, 'x') + "\n", "line 1: the caption is too long"},
      {"tab Home\n" + std::string(401, ' ') + "\n", "line 2: the line is too long"},
      {"tab Ho\x01me\n", "line 1: a control character"},
      {"ribbon Home\n", "line 1: not tab, panel, button or item"},
  };
  for (const Case& c : cases) {
    RibbonDef def;
    def.tabs.push_back({"stale", {}});
    std::string error;
    EXPECT_FALSE(ParseRibbonDef(c.text, def, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(def.tabs.empty()) << c.text;
  }
  // Past the limit of buttons.
  std::string many = "tab T\npanel P\n";
  for (size_t i = 0; i <= kRibbonMaxButtons; i++) many += "button 1 B\n";
  RibbonDef def;
  std::string error;
  EXPECT_FALSE(ParseRibbonDef(many, def, error));
  EXPECT_EQ(error, "line " + std::to_string(kRibbonMaxButtons + 3) + ": too many buttons");
}

TEST(RibbonDef, TrimmingDropsNonPermittedButtonsAndTheirEmptyPanelsAndTabs) {
  const RibbonDef def = parsed(
      "tab A\npanel Only denied\nbutton 3273 Encrypt\nbutton 4713 Insert Image\n"
      "panel One left\nbutton 4713 Insert Image\nbutton 3149 Properties\n"
      "tab B\npanel All denied\nbutton 3273 Encrypt\n");
  const std::vector<unsigned> denied = {3273, 4713};
  const RibbonDef trimmed =
      TrimRibbonDef(def, [&](unsigned id) { return std::find(denied.begin(), denied.end(), id) == denied.end(); });
  ASSERT_EQ(trimmed.tabs.size(), 1u);
  ASSERT_EQ(trimmed.tabs[0].panels.size(), 1u);
  EXPECT_EQ(trimmed.tabs[0].panels[0].caption, "One left");
  EXPECT_EQ(RibbonCommandIds(trimmed), (std::vector<unsigned>{3149}));
}

TEST(RibbonDef, APanelIsForbiddenOnlyWhenEveryButtonNeedsWhatTheDocumentForbids) {
  const RibbonDef def = parsed(
      "tab T\npanel Pages\nbutton 3145 needs=assemble Delete\nbutton 3147 needs=assemble Rotate\n"
      "panel Mixed\nbutton 3145 needs=assemble Delete\nbutton 3149 Properties\n"
      "panel Two needs\nbutton 3145 needs=assemble Delete\nbutton 57637 needs=edit Paste\n");
  const auto noAssembly = [](RibbonNeed need) { return need == RibbonNeed::Assemble; };
  const auto nothing = [](RibbonNeed) { return false; };
  const auto& panels = def.tabs[0].panels;
  EXPECT_TRUE(RibbonPanelForbidden(panels[0], noAssembly));
  EXPECT_FALSE(RibbonPanelForbidden(panels[0], nothing));
  EXPECT_FALSE(RibbonPanelForbidden(panels[1], noAssembly));  // Properties needs nothing
  EXPECT_FALSE(RibbonPanelForbidden(panels[2], noAssembly));  // editing is still allowed
  EXPECT_TRUE(RibbonPanelForbidden(panels[2], [](RibbonNeed need) { return need != RibbonNeed::None; }));
}

// The shipped ribbon: every button's command is one the frame's route runs (the frame's, the
// application's, the view's or the document's map), the same id the classic menus or tool bars
// run for it; menu buttons only open their menus, so their id is no command of its own.
TEST(RibbonDef, EveryShippedButtonRunsTheCommandOfItsMenuItemOrToolBarButton) {
  std::string text;
  ASSERT_TRUE(dvkReadWholeFile((taveloSourceDataDir() + "/ribbon.txt").c_str(), &text));
  const RibbonDef def = parsed(text);
  ASSERT_GE(def.tabs.size(), 4u);
  std::vector<unsigned> classic, menus;
  for (const MenuItemDef& item : GetMenuDefs()) menus.push_back(item.id);
  classic = menus;
  // The Edit menu's Signature sub-menu, which the frame makes beside the table.
  classic.insert(classic.end(), {ID_CREATESIGNATURE, ID_SIGNATURE_DELETE});
  for (const ToolBarDef& bar : GetToolBarDefs()) classic.insert(classic.end(), bar.buttons.begin(), bar.buttons.end());
  // Commands of the classic look that are not menu items: the scroll bar's line steps and the
  // classic View menu's own Toolbars list (Customise is the bars' overflow item).
  // The page view's context menus hold Change source and the paragraph alignments.
  const std::vector<unsigned> notInMenus = {ID_COMMAND4672, ID_COMMAND4673, ID_VIEW_CUSTOMISE, ID_EDIT_REPLACEIMAGE,
                                            1720, 1721, 1723, 1724};
  int commands = 0, panelButtons = 0;
  std::vector<RibbonButtonDef> all;
  for (const RibbonTabDef& tab : def.tabs)
    for (const RibbonPanelDef& panel : tab.panels)
      for (const RibbonButtonDef& button : panel.buttons) {
        // A panel button is no command: its items are.
        if (!IsRibbonPanelButton(button.id)) {
          all.push_back(button);
          continue;
        }
        panelButtons++;
        EXPECT_FALSE(button.items.empty()) << button.label;
        for (const RibbonItemDef& item : button.items)
          if (item.id) all.push_back(RibbonButtonDef{item.id, item.label});
      }
  EXPECT_GE(panelButtons, 4);
  for (const RibbonButtonDef& button : all) {
      {
        SCOPED_TRACE(button.label);
        if (button.menu != RibbonMenu::None) continue;
        commands++;
        const unsigned id = button.id;
        const bool handled = FindCmdEntry(CMainFrame::GetMessageMap(), id, CN_COMMAND) ||
                             FindCmdEntry(COrvaloUnekApp::GetMessageMap(), id, CN_COMMAND) ||
                             FindCmdEntry(COrvaloUnekView::GetMessageMap(), id, CN_COMMAND) ||
                             FindCmdEntry(COrvaloUnekDoc::GetMessageMap(), id, CN_COMMAND);
        EXPECT_TRUE(handled) << id;
        const bool inClassic = std::find(classic.begin(), classic.end(), id) != classic.end();
        const bool listed = std::find(notInMenus.begin(), notInMenus.end(), id) != notInMenus.end();
        const bool variant = id >= ID_OEM_COMMAND_FIRST && id <= ID_OEM_COMMAND_LAST;
        EXPECT_TRUE(inClassic || listed || variant) << id;
        // A menu item and a ribbon button of the same command say the same thing.
        const std::string name = GetCommandName(id);
        std::string label = button.label;
        if (label.size() > 3 && label.compare(label.size() - 3, 3, "...") == 0) label.resize(label.size() - 3);
        const bool inMenus = std::find(menus.begin(), menus.end(), id) != menus.end();
        if (inMenus && !name.empty()) EXPECT_EQ(wxString(label).Lower(), wxString(name).Lower()) << id;
      }
  }
  EXPECT_GT(commands, 30);
}

TEST(ZoomSlider, PositionsAndZoomsMapThroughTheMiddleFor100Percent) {
  struct Case {
    float factor;
    int position;
  } toPosition[] = {{0.25f, 0}, {0.30f, 0}, {0.65f, 25}, {1.0f, 50}, {2.5f, 75}, {4.0f, 100}, {5.0f, 100}};
  for (const Case& c : toPosition) EXPECT_EQ(ZoomSliderPosition(c.factor), c.position) << c.factor;
  struct Back {
    int position;
    float factor;
  } toFactor[] = {{-5, 0.30f}, {0, 0.30f}, {25, 0.65f}, {50, 1.0f}, {75, 2.5f}, {100, 4.0f}, {150, 4.0f}};
  for (const Back& c : toFactor) EXPECT_NEAR(ZoomSliderFactor(c.position), c.factor, 1e-5) << c.position;
  // A position read back from its own zoom stays.
  for (int p = 0; p <= 100; p++) EXPECT_EQ(ZoomSliderPosition(ZoomSliderFactor(p)), p);
}

TEST(Customise, ShortcutsAreCtrlOrAltWithAKeyOrAFunctionKey) {
  struct Case {
    const char* text;
    bool ok;
    int flags, key;
  } cases[] = {
      {"Ctrl+Shift+J", true, wxACCEL_CTRL | wxACCEL_SHIFT, 'J'},
      {"ctrl+j", true, wxACCEL_CTRL, 'J'},
      {"Alt+F", true, wxACCEL_ALT, 'F'},
      {"F9", true, 0, WXK_F9},
      {"J", false, 0, 0},
      {"Shift+J", false, 0, 0},
      {"", false, 0, 0},
      {"Ctrl+", false, 0, 0},
      {"Ctrl+Delete", true, wxACCEL_CTRL, WXK_DELETE},
      {"Ctrl+;", false, 0, 0},  // would split the profile's list
      {"F9thifrl+K", false, 0, 0},
      {"Ctrl+thmft+\x15", false, 0, 0},  // a control code no shortcut text names
  };
  for (const Case& c : cases) {
    int flags = -1, key = -1;
    EXPECT_EQ(ParseShortcut(c.text, flags, key), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(flags, c.flags) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
    // What is taken reads back as itself.
    int again = -1, againKey = -1;
    EXPECT_TRUE(ParseShortcut(ShortcutText(flags, key), again, againKey)) << c.text;
    EXPECT_EQ(again, flags) << c.text;
    EXPECT_EQ(againKey, key) << c.text;
  }
}

TEST(Customise, TheProfileTextOfUserKeysDropsWhatDoesNotParseAndDuplicates) {
  const std::vector<UserKey> keys =
      ParseUserKeys("1679=Ctrl+Shift+J;junk;0=Ctrl+K;70000=Ctrl+L;1677=J;3395=Ctrl+Shift+J;1679=Alt+Z;3394=F9;");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].id, 1679u);
  EXPECT_EQ(keys[0].key, 'J');
  EXPECT_EQ(keys[1].id, 3394u);
  EXPECT_EQ(keys[1].key, WXK_F9);
  EXPECT_EQ(FormatUserKeys(keys), "1679=Ctrl+Shift+J;3394=F9");
  const std::vector<UserKey> again = ParseUserKeys(FormatUserKeys(keys));
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1].flags, keys[1].flags);
}

TEST(ProductVariant, ColourButtonsNeedASelectionThatTakesColoursAndOtherIdsOfTheRangeStayDisabled) {
  // Object kinds 0 (nothing suitable) and 2 (images only) take no colour.
  for (int kind = 0; kind <= 5; kind++)
    for (unsigned id : {ID_RIBBON_OBJECTFILL, ID_RIBBON_OUTLINE, ID_RIBBON_FILL, ID_RIBBON_LINE})
      EXPECT_EQ(*ProductVariantRule(id, kind, false).enable, kind != 0 && kind != 2) << id << " kind " << kind;
  const CommandUpdate touch = ProductVariantRule(ID_INPUTTOUCH, 0, true);
  EXPECT_TRUE(*touch.enable);
  EXPECT_EQ(*touch.check, 1);
  EXPECT_EQ(*ProductVariantRule(ID_INPUTTOUCH, 0, false).check, 0);
  EXPECT_TRUE(*ProductVariantRule(ID_RIBBONQUESTIONMENU, 0, false).enable);
  for (unsigned id : {50000u, 52781u, 55000u}) EXPECT_FALSE(*ProductVariantRule(id, 1, false).enable) << id;
}

TEST(ProductVariant, AColourButtonAppliesADocumentColourAsItselfAndAStandardOneAsItsRgbValue) {
  struct Case {
    unsigned id;
    RibbonColourChoice choice;
    RibbonColourAction::Kind kind;
    bool fill;
    uint32_t rgb;
    int docIndex;
  } cases[] = {
      {ID_RIBBON_FILL, {-1, 0}, RibbonColourAction::Dialog, true, 0, -1},
      {ID_RIBBON_OBJECTFILL, {2, 0x0000FF}, RibbonColourAction::Rgb, true, 0x0000FF, -1},
      {ID_RIBBON_LINE, {19, 0xE6D8AD}, RibbonColourAction::Rgb, false, 0xE6D8AD, -1},
      {ID_RIBBON_OUTLINE, {20, 0x123456}, RibbonColourAction::DocColour, false, 0, 0},
      {ID_RIBBON_FILL, {27, 0x123456}, RibbonColourAction::DocColour, true, 0, 7},
      {ID_INPUTTOUCH, {3, 0}, RibbonColourAction::None, true, 0, -1},
  };
  for (const Case& c : cases) {
    const RibbonColourAction a = RibbonColourCommand(c.id, c.choice);
    EXPECT_EQ(a.kind, c.kind) << c.id << " " << c.choice.entry;
    if (c.kind == RibbonColourAction::None) continue;
    EXPECT_EQ(a.fill, c.fill) << c.id;
    EXPECT_EQ(a.rgb, c.rgb) << c.id;
    EXPECT_EQ(a.docIndex, c.docIndex) << c.id;
  }
  EXPECT_EQ(RibbonStandardColours().size(), size_t(kRibbonStandardColours));
}

TEST(RibbonContext, TheSelectionGivesTheObjectKindAndItsContextualTab) {
  struct Case {
    RibbonSelectionFacts f;
    int kind;
    RibbonContext tab;
  } cases[] = {
      {{}, 0, RibbonContext::None},
      {{true, true, true, true, false, false, false, false}, 3, RibbonContext::Text},     // text being edited
      {{true, true, true, false, false, false, false, false}, 0, RibbonContext::None},    // ... without the right to
      {{true, true, false, true, false, false, false, false}, 0, RibbonContext::None},    // editor on, no block
      {{true, false, false, true, true, true, true, false}, 2, RibbonContext::Image},     // images only
      {{true, false, false, true, true, true, false, true}, 3, RibbonContext::Text},      // text blocks only
      {{true, false, false, true, true, true, true, true}, 4, RibbonContext::Object},     // both
      {{true, false, false, true, true, true, false, false}, 1, RibbonContext::Object},   // neither (empty groups)
      {{true, false, false, true, true, false, true, false}, 1, RibbonContext::Object},   // an image and a drawing
      {{true, false, false, true, true, false, false, false}, 5, RibbonContext::Drawing}, // drawings only
      {{true, false, false, false, true, false, false, false}, 0, RibbonContext::None},   // may not change it
      {{true, false, false, true, false, false, false, false}, 0, RibbonContext::None},   // no selection
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    EXPECT_EQ(RibbonContextKind(cases[i].f), cases[i].kind) << i;
    EXPECT_EQ(RibbonContextOfKind(cases[i].kind), cases[i].tab) << i;
  }
}

TEST(RibbonContext, AContextualTabComesToTheFrontOnlyOnceTheUserHasOpenedOne) {
  RibbonContextSwitch sw;
  // An image selected: its tab shows, not in front.
  RibbonContextSwitch::Step step = sw.Select(2);
  EXPECT_EQ(step.show, RibbonContext::Image);
  EXPECT_FALSE(step.activate);
  // While the ribbon switches tabs itself, its page changes are not the user's.
  sw.SetBusy(true);
  sw.TabChosen(true);
  sw.SetBusy(false);
  EXPECT_FALSE(sw.ActivatesTabs());
  // The user opens it: later selections bring theirs forward.
  sw.TabChosen(true);
  step = sw.Select(5);
  EXPECT_EQ(step.show, RibbonContext::Drawing);
  EXPECT_TRUE(step.activate);
  // Nothing selected hides them all.
  step = sw.Select(0);
  EXPECT_EQ(step.show, RibbonContext::None);
  EXPECT_FALSE(step.activate);
  // An ordinary tab chosen with nothing selected changes nothing; with objects selected, later
  // selections only show their tab.
  sw.TabChosen(false);
  EXPECT_TRUE(sw.ActivatesTabs());
  sw.Select(1);
  sw.TabChosen(false);
  EXPECT_FALSE(sw.ActivatesTabs());
  EXPECT_FALSE(sw.Select(3).activate);
}

// ---- Pop-up menus, on a display

namespace {

std::vector<std::string> texts(const wxMenu& menu) {
  std::vector<std::string> out;
  for (const wxMenuItem* item : menu.GetMenuItems())
    out.push_back(item->IsSeparator()   ? std::string("-")
                  : item->GetSubMenu() ? item->GetItemLabelText().utf8_string() + ">"
                                       : item->GetItemLabelText().utf8_string() + "=" +
                                             std::to_string(WxIdToCommand(item->GetId())));
  return out;
}

}  // namespace

TEST(RibbonPopups, FontsSignaturesAndTidyingFillAndTrimTheMenus) {
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "RibbonPopups.*");
    return;
  }
  // The font list "-", "Arial", "-", "Courier": no separator at the top, the ids of the entries.
  {
    wxMenu menu;
    menu.Append(CommandToWxId(ID_FONT_LIST_FIRST), "No fonts");
    ASSERT_TRUE(FillFontPopup(&menu, {"-", "Arial", "-", "Courier & Sons"}));
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Arial=10001", "-", "Courier & Sons=10003"}));
    wxMenu empty;
    empty.Append(CommandToWxId(ID_FONT_LIST_FIRST), "x");
    ASSERT_TRUE(FillFontPopup(&empty, {}));
    EXPECT_EQ(texts(empty), (std::vector<std::string>{"No fonts=10000"}));
    wxMenu none;
    none.Append(CommandToWxId(ID_FILE_OPEN), "Open");
    EXPECT_FALSE(FillFontPopup(&none, {"Arial"}));
    // Filled again: the list's first entry took the placeholder's place, which was not 10000.
    ASSERT_TRUE(FillFontPopup(&menu, {"Times"}));
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Times=10000"}));
  }
  // Signatures after Define...: an image without a name is not listed; none at all says so.
  {
    wxMenu menu;
    menu.Append(CommandToWxId(ID_CREATESIGNATURE), "Define...");
    menu.AppendSeparator();
    menu.Append(CommandToWxId(IDSIGNATURE_MIN), "No Signatures Defined");
    ASSERT_TRUE(FillSignaturePopup(&menu, {"Alice", "", "Bob"}));
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Define...=4132", "-", "Alice=15000", "Bob=15002"}));
    // Filled again with fewer: the old entries go.
    ASSERT_TRUE(FillSignaturePopup(&menu, {}));
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Define...=4132", "-", "No Signatures Defined=15000"}));
  }
  // A sub-menu of non-permitted commands and separators goes, and so do the separators left at
  // the ends and next to each other; a sub-menu with one permitted command stays.
  {
    wxMenu menu;
    menu.AppendSeparator();
    menu.Append(CommandToWxId(ID_FILE_OPEN), "Open");
    auto* denied = new wxMenu;
    denied->Append(CommandToWxId(3273), "Encrypt");
    denied->AppendSeparator();
    auto* deeper = new wxMenu;
    deeper->Append(CommandToWxId(4713), "Insert Image");
    denied->AppendSubMenu(deeper, "Deeper");
    menu.AppendSubMenu(denied, "Denied");
    menu.AppendSeparator();
    menu.AppendSeparator();
    auto* kept = new wxMenu;
    kept->Append(CommandToWxId(3273), "Encrypt");
    kept->Append(CommandToWxId(ID_FILE_SAVE), "Save");
    menu.AppendSubMenu(kept, "Kept");
    menu.AppendSeparator();
    TidyPopupMenu(&menu, {3273, 4713});
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Open=57601", "-", "Kept>"}));
  }
}

// The frame's product-variant range: an id this product has no command for is disabled, so its
// menu event (a stale button's) runs nothing and says nothing; Touch mode is a live command.
TEST(ProductVariantWindow, AnIdWithoutACommandIsDisabledAndItsEventRunsNothing) {
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "ProductVariantWindow.*");
    return;
  }
  ScopedDialogHooks hooks;
  int boxes = 0;
  SetMessageBoxHook([&](const wxString&, unsigned) {
    boxes++;
    return wxID_OK;
  });
  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->LoadFrame());
  const auto enabled = [&](unsigned id) {
    CCmdUIState state(id);
    state.enabled = false;
    frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state);
    return state.enabled;
  };
  EXPECT_FALSE(enabled(50000));
  EXPECT_FALSE(enabled(ID_RIBBON_FILL));  // nothing selected
  EXPECT_TRUE(enabled(ID_INPUTTOUCH));
  dvkErrorClear();
  wxCommandEvent stale(wxEVT_MENU, CommandToWxId(50000));
  frame->ProcessWindowEvent(stale);
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  wxCommandEvent touch(wxEVT_MENU, CommandToWxId(ID_INPUTTOUCH));
  frame->ProcessWindowEvent(touch);
  EXPECT_TRUE(frame->m_bTouchMode);
  EXPECT_EQ(boxes, 0);
  frame->Close(true);
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}
