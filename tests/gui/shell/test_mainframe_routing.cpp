// The command route of the main frame without windows: the order in which targets are asked, what
// an unanswered update request does, and the ids wxWidgets is given for commands.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gui/controls/cmdroute.h"

namespace {

// A target that logs every offer and takes the ids it is given.
struct FakeTarget : CCmdTarget {
  FakeTarget(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override {
    log.push_back(name);
    if (code == CN_UPDATE_COMMAND_UI) {
      if (!updates.count(id)) return false;
      ui->Enable(enableTo);
      return true;
    }
    if (!commands.count(id)) return false;
    ran.push_back(id);
    return true;
  }
  static bool Has(const CCmdTarget* t, unsigned id) { return static_cast<const FakeTarget*>(t)->commands.count(id) > 0; }
  CmdRouteStop Stop() { return {this, &FakeTarget::Has}; }

  std::string name;
  std::vector<std::string>& log;
  std::set<unsigned> commands, updates;
  bool enableTo = true;
  std::vector<unsigned> ran;
};

struct Route {
  std::vector<std::string> log;
  FakeTarget view{"view", log}, doc{"doc", log}, frame{"frame", log}, app{"app", log};
  std::vector<CmdRouteStop> Stops() { return {view.Stop(), doc.Stop(), frame.Stop(), app.Stop()}; }
};

}  // namespace

TEST(MainFrameRouting, CommandGoesViewDocumentFrameApplicationAndFirstTakerWins) {
  Route r;
  r.doc.commands = {100};
  r.frame.commands = {100, 200};
  r.app.commands = {300};
  auto stops = r.Stops();

  EXPECT_TRUE(RouteCmdMsg(stops, 100, CN_COMMAND, nullptr));
  EXPECT_EQ(r.log, (std::vector<std::string>{"view", "doc"}));
  EXPECT_EQ(r.doc.ran, std::vector<unsigned>{100});
  EXPECT_TRUE(r.frame.ran.empty()) << "a later map is never reached for a taken command";

  r.log.clear();
  EXPECT_TRUE(RouteCmdMsg(stops, 300, CN_COMMAND, nullptr));
  EXPECT_EQ(r.log, (std::vector<std::string>{"view", "doc", "frame", "app"}));
  EXPECT_EQ(r.app.ran, std::vector<unsigned>{300});

  r.log.clear();
  EXPECT_FALSE(RouteCmdMsg(stops, 999, CN_COMMAND, nullptr));
  EXPECT_EQ(r.log.size(), 4u);
}

TEST(MainFrameRouting, UpdateRequestsFollowTheSameOrderAndDecideEnabling) {
  struct Case {
    const char* what;
    std::set<unsigned> viewUpdates, frameUpdates, docCommands, appCommands;
    bool enabled;
    std::vector<std::string> asked;  // stops asked for the update handler
  };
  const std::vector<Case> cases = {
      // The view's update handler answers before the frame's (which would enable).
      {"view update wins", {7}, {7}, {}, {}, false, {"view"}},
      {"frame update handler", {}, {7}, {}, {}, true, {"view", "doc", "frame"}},
      // No update handler anywhere: a command handler keeps the command enabled...
      {"document command, no update", {}, {}, {7}, {}, true, {"view", "doc", "frame", "app"}},
      {"application command, no update", {}, {}, {}, {7}, true, {"view", "doc", "frame", "app"}},
      // ...and with no handler at all it is disabled.
      {"no handler anywhere", {}, {}, {}, {}, false, {"view", "doc", "frame", "app"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Route r;
    r.view.updates = c.viewUpdates;
    r.view.enableTo = false;
    r.frame.updates = c.frameUpdates;
    r.doc.commands = c.docCommands;
    r.app.commands = c.appCommands;
    CCmdUIState state(7);
    state.enabled = !c.enabled;  // the route must set it either way
    auto stops = r.Stops();
    EXPECT_TRUE(RouteCmdMsg(stops, 7, CN_UPDATE_COMMAND_UI, &state));
    EXPECT_EQ(state.enabled, c.enabled);
    EXPECT_TRUE(state.touched);
    EXPECT_EQ(r.log, c.asked);
    EXPECT_TRUE(r.doc.ran.empty() && r.app.ran.empty()) << "an update request never runs a command";
  }
}

TEST(MainFrameRouting, MissingStopsAreSkipped) {
  std::vector<std::string> log;
  FakeTarget frame("frame", log);
  frame.commands = {5};
  // No active window: the route starts at the frame.
  const CmdRouteStop stops[] = {{nullptr, nullptr}, frame.Stop()};
  EXPECT_TRUE(RouteCmdMsg(stops, 5, CN_COMMAND, nullptr));
  CCmdUIState state(6);
  EXPECT_TRUE(RouteCmdMsg(stops, 6, CN_UPDATE_COMMAND_UI, &state));
  EXPECT_FALSE(state.enabled);
}

namespace {
// A class with a real command map, reached through CmdMapTarget.
struct MapOwner {
  static std::span<const CmdMapEntry<MapOwner>> GetMessageMap();
  void OnGo() { ++went; }
  void OnRange(unsigned id) { lastRange = id; }
  void OnUpdateGo(CCmdUI* ui) { ui->SetCheck(1); }
  int went = 0;
  unsigned lastRange = 0;
};
const CmdMapEntry<MapOwner> kOwnerMap[] = {
    OnCommand<MapOwner>(10, &MapOwner::OnGo, "MapOwner::OnGo"),
    OnUpdate<MapOwner>(10, &MapOwner::OnUpdateGo, "MapOwner::OnUpdateGo"),
    OnCommandRange<MapOwner>(20, 29, &MapOwner::OnRange, "MapOwner::OnRange"),
};
std::span<const CmdMapEntry<MapOwner>> MapOwner::GetMessageMap() { return kOwnerMap; }
}  // namespace

TEST(MainFrameRouting, MapTargetRunsItsOwnMapAndKnowsItsCommands) {
  MapOwner owner;
  CmdMapTarget<MapOwner> target(owner);
  const CmdRouteStop stops[] = {target.Stop()};
  EXPECT_TRUE(RouteCmdMsg(stops, 10, CN_COMMAND, nullptr));
  EXPECT_EQ(owner.went, 1);
  EXPECT_TRUE(RouteCmdMsg(stops, 25, CN_COMMAND, nullptr));
  EXPECT_EQ(owner.lastRange, 25u);

  CCmdUIState checked(10);
  EXPECT_TRUE(RouteCmdMsg(stops, 10, CN_UPDATE_COMMAND_UI, &checked));
  EXPECT_EQ(checked.check, 1);
  CCmdUIState range(21);  // a command range without an update handler stays enabled
  range.enabled = false;
  EXPECT_TRUE(RouteCmdMsg(stops, 21, CN_UPDATE_COMMAND_UI, &range));
  EXPECT_TRUE(range.enabled);
  CCmdUIState none(30);
  EXPECT_TRUE(RouteCmdMsg(stops, 30, CN_UPDATE_COMMAND_UI, &none));
  EXPECT_FALSE(none.enabled);
}

TEST(MainFrameRouting, HighCommandIdsGetStableWxStandIns) {
  // Ids below the stand-in block pass unchanged both ways.
  for (unsigned id : {1u, 3155u, 4900u, 28415u}) {
    EXPECT_EQ(CommandToWxId(id), int(id));
    EXPECT_EQ(WxIdToCommand(int(id)), id);
  }
  // Command ids above what wxWidgets takes become stand-ins below 0x7FFF, the same each time.
  std::set<int> seen;
  for (unsigned id : {57665u, 57601u, 40334u, 65535u, 49000u}) {
    const int wxId = CommandToWxId(id);
    EXPECT_GE(wxId, int(kWxIdMapFirst));
    EXPECT_LE(wxId, int(kWxIdMapLast));
    EXPECT_EQ(CommandToWxId(id), wxId);
    EXPECT_EQ(WxIdToCommand(wxId), id);
    EXPECT_TRUE(seen.insert(wxId).second) << "two commands share a stand-in";
  }
  // An unused stand-in names no command; an id posted with its raw value passes as it is.
  EXPECT_EQ(WxIdToCommand(int(kWxIdMapLast)), 0u);
  EXPECT_EQ(WxIdToCommand(57665), 57665u);
}
