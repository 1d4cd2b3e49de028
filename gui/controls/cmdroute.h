// The order in which a command or an update request meets the program's command maps: the active
// window's view, its document, the main frame, the application. A plain function over the stops,
// so that the order and the enabling of unhandled commands are the same with or without windows.
#pragma once
#include <span>

#include "platform/gui/cmdtarget.h"

// One stop of the chain: a target, and whether its map has a command handler for an id (asked
// without running it; an update request nobody answers uses it).
struct CmdRouteStop {
  CCmdTarget* target = nullptr;
  bool (*hasCommand)(const CCmdTarget* target, unsigned id) = nullptr;
};

// Offers the message to the stops in order until one takes it. An update request that no stop
// answers leaves its element enabled when some stop has a command handler for the id and disables
// it otherwise (true in both cases: the element's state was decided). A command or notification
// that no stop takes gives false.
bool RouteCmdMsg(std::span<const CmdRouteStop> stops, unsigned id, unsigned code, CCmdUI* ui);

// A stop that searches one object's own map only (the chain, not the object, goes on to the next).
template <class T>
class CmdMapTarget : public CCmdTarget {
 public:
  explicit CmdMapTarget(T& object) : object_(object) {}
  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override {
    return DispatchCmdMsg<T>(object_, T::GetMessageMap(), id, code, ui);
  }
  static bool HasCommand(const CCmdTarget*, unsigned id) {
    return FindCmdEntry<T>(T::GetMessageMap(), id, CN_COMMAND) != nullptr;
  }
  CmdRouteStop Stop() { return {this, &CmdMapTarget<T>::HasCommand}; }

 private:
  T& object_;
};

// wxWidgets takes menu and window ids below 0x7FFF only, while command ids reach 65535. Ids below
// kWxIdMapFirst are used as they are; each higher command gets a stand-in from the block above it
// (the command map leaves that block unused), the same one for the whole run.
constexpr unsigned kWxIdMapFirst = 0x7000;
constexpr unsigned kWxIdMapLast = 0x7FFE;
// The wx id of a command; -1 (wxID_ANY's "none") when the stand-in block is full.
int CommandToWxId(unsigned command);
// The command of a wx id: a stand-in's command, 0 for an unused stand-in, any other id as it is.
unsigned WxIdToCommand(int wxId);
