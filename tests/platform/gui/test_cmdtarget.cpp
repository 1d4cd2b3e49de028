// Command maps: the search of one map, and routing between the maps of several targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/cmdtarget.h"

namespace {
// A target that logs what ran, with a map whose rows show the search rules.
struct Target : CCmdTarget {
  std::string name;
  std::vector<std::string>* log = nullptr;
  explicit Target(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}

  void OnFirst() { log->push_back(name + ".OnFirst"); }
  void OnSecond() { log->push_back(name + ".OnSecond"); }
  void OnRange(unsigned id) { log->push_back(name + ".OnRange " + std::to_string(id)); }
  void OnUpdateSome(CCmdUI* ui) {
    log->push_back(name + ".OnUpdateSome " + std::to_string(ui->m_nID));
    ui->Enable(ui->m_nID != 21);
  }
  void OnUpdateCheckOnly(CCmdUI* ui) { ui->SetCheck(1); }
  void OnSelEnd() { log->push_back(name + ".OnSelEnd"); }

  static std::span<const CmdMapEntry<Target>> Map() {
    static const CmdMapEntry<Target> map[] = {
        OnCommand(10, &Target::OnFirst, "Target::OnFirst"),
        OnCommand(10, &Target::OnSecond, "Target::OnSecond"),  // never reached: first match wins
        OnCommandRange(20, 29, &Target::OnRange, "Target::OnRange"),
        OnCommand(25, &Target::OnSecond, "Target::OnSecond"),  // behind the range
        OnUpdateRange(20, 22, &Target::OnUpdateSome, "Target::OnUpdateSome"),
        OnUpdate(30, &Target::OnUpdateCheckOnly, "Target::OnUpdateCheckOnly"),
        OnCommand(30, &Target::OnFirst, "Target::OnFirst"),
        OnUpdate(40, &Target::OnUpdateCheckOnly, "Target::OnUpdateCheckOnly"),  // no command
        OnNotify(CBN_SELENDOK, 50, &Target::OnSelEnd, "Target::OnSelEnd"),
    };
    return map;
  }
  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override { return DispatchCmdMsg(*this, Map(), id, code, ui); }
};
}  // namespace

TEST(CmdMap, FirstMatchingRowOfCodeAndRangeWins) {
  struct Case {
    unsigned id, code;
    const char* handler;  // null: no row
  } cases[] = {
      {10, CN_COMMAND, "Target::OnFirst"},
      {20, CN_COMMAND, "Target::OnRange"},
      {25, CN_COMMAND, "Target::OnRange"},
      {29, CN_COMMAND, "Target::OnRange"},
      {19, CN_COMMAND, nullptr},
      {30, CN_COMMAND, "Target::OnFirst"},
      {30, CN_UPDATE_COMMAND_UI, "Target::OnUpdateCheckOnly"},
      {22, CN_UPDATE_COMMAND_UI, "Target::OnUpdateSome"},
      {23, CN_UPDATE_COMMAND_UI, nullptr},  // the command range does not answer update requests
      {10, CN_UPDATE_COMMAND_UI, nullptr},
      {50, CBN_SELENDOK, "Target::OnSelEnd"},
      {50, CN_COMMAND, nullptr},  // a notification row is not the command
  };
  for (const Case& c : cases) {
    const CmdMapEntry<Target>* e = FindCmdEntry(Target::Map(), c.id, c.code);
    if (!c.handler) {
      EXPECT_EQ(e, nullptr) << c.id << " " << c.code;
    } else {
      ASSERT_NE(e, nullptr) << c.id << " " << c.code;
      EXPECT_STREQ(e->handler, c.handler) << c.id;
    }
  }
}

TEST(CmdMap, DispatchRunsTheRowsHandlerWithItsShape) {
  std::vector<std::string> log;
  Target t("t", &log);
  EXPECT_TRUE(t.OnCmdMsg(10, CN_COMMAND, nullptr));
  EXPECT_TRUE(t.OnCmdMsg(27, CN_COMMAND, nullptr));
  EXPECT_TRUE(t.OnCmdMsg(50, CBN_SELENDOK, nullptr));
  EXPECT_FALSE(t.OnCmdMsg(99, CN_COMMAND, nullptr));
  CCmdUIState state(21);
  EXPECT_TRUE(t.OnCmdMsg(21, CN_UPDATE_COMMAND_UI, &state));
  EXPECT_FALSE(state.enabled);
  // An update request without a state object runs nothing.
  EXPECT_FALSE(t.OnCmdMsg(21, CN_UPDATE_COMMAND_UI, nullptr));
  EXPECT_EQ(log, (std::vector<std::string>{"t.OnFirst", "t.OnRange 27", "t.OnSelEnd", "t.OnUpdateSome 21"}));
}

TEST(CmdMap, QueryAnswersWithoutRunning) {
  std::vector<std::string> log;
  Target t("t", &log);
  EXPECT_TRUE(t.OnCmdMsg(10, CN_COMMAND_QUERY, nullptr));
  EXPECT_TRUE(t.OnCmdMsg(28, CN_COMMAND_QUERY, nullptr));
  EXPECT_FALSE(t.OnCmdMsg(40, CN_COMMAND_QUERY, nullptr));  // an update row only
  EXPECT_FALSE(t.OnCmdMsg(50, CN_COMMAND_QUERY, nullptr));  // a notification only
  EXPECT_TRUE(log.empty());
}

TEST(CmdRouting, FirstTargetInOrderTakesTheCommand) {
  std::vector<std::string> log;
  Target view("view", &log), frame("frame", &log), app("app", &log);
  CCmdTarget* order[] = {&view, nullptr, &frame, &app};  // no document: skipped
  EXPECT_TRUE(RouteCmdMsg(order, 10, CN_COMMAND, nullptr));
  EXPECT_FALSE(RouteCmdMsg(order, 99, CN_COMMAND, nullptr));
  CCmdTarget* later[] = {nullptr, nullptr, &frame, &app};
  EXPECT_TRUE(RouteCmdMsg(later, 10, CN_COMMAND, nullptr));
  EXPECT_EQ(log, (std::vector<std::string>{"view.OnFirst", "frame.OnFirst"}));
}

TEST(CmdRouting, UpdateEnablesByHandlersWhenNoUpdateHandlerDecides) {
  std::vector<std::string> log;
  Target frame("frame", &log);
  CCmdTarget* order[] = {nullptr, nullptr, &frame, nullptr};
  struct Case {
    unsigned id;
    bool handled, enabled;
    int check;
  } cases[] = {
      {21, true, false, 0},  // the update handler disables it
      {22, true, true, 0},   // the update handler enables it
      {30, true, true, 1},   // checks only: enabled because a command handler exists
      {40, true, false, 1},  // checks only, no command handler anywhere
      {25, false, true, 0},  // no update handler, a command handler
      {99, false, false, 0},  // neither
  };
  for (const Case& c : cases) {
    CCmdUIState state(c.id);
    EXPECT_EQ(UpdateCmdUI(order, state), c.handled) << c.id;
    EXPECT_EQ(state.enabled, c.enabled) << c.id;
    EXPECT_EQ(state.check, c.check) << c.id;
  }
}

TEST(CmdUIEvent, HandlersSetTheWxUpdateEvent) {
  std::vector<std::string> log;
  Target frame("frame", &log);
  CCmdTarget* order[] = {&frame};
  struct Case {
    unsigned id;
    bool enabled, checkSet, checked;
  } cases[] = {{21, false, false, false}, {30, true, true, true}, {25, true, false, false}, {99, false, false, false}};
  for (const Case& c : cases) {
    wxUpdateUIEvent event(int(c.id));
    CCmdUIEvent ui(event);
    EXPECT_EQ(ui.m_nID, c.id);
    UpdateCmdUI(order, ui);
    EXPECT_TRUE(event.GetSetEnabled()) << c.id;  // always decided, by a handler or by the rule
    EXPECT_EQ(event.GetEnabled(), c.enabled) << c.id;
    EXPECT_EQ(event.GetSetChecked(), c.checkSet) << c.id;
    EXPECT_EQ(event.GetChecked(), c.checked) << c.id;
  }
  wxUpdateUIEvent event(7);
  CCmdUIEvent ui(event);
  ui.SetText("Undo Typing");
  ui.SetRadio(false);
  EXPECT_EQ(event.GetText(), "Undo Typing");
  EXPECT_TRUE(event.GetSetChecked());
  EXPECT_FALSE(event.GetChecked());
}
