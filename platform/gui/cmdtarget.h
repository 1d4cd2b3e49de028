// Command maps: each window class binds command ids to its handlers in a table searched from the
// first row; the first row whose code and id range match wins. Routing between maps (view, then
// document, then frame, then application) is the targets' OnCmdMsg.
#pragma once
#include <cstddef>
#include <span>

#include "platform/gui/cmdui.h"

constexpr unsigned CN_COMMAND = 0;                    // the command itself
constexpr unsigned CN_UPDATE_COMMAND_UI = 0xFFFFFFFFu;  // its update handler
// Asks whether a map has a command handler for the id, without running it (an element with no
// update handler is enabled exactly when some target has one).
constexpr unsigned CN_COMMAND_QUERY = 0xFFFFFFFEu;
// Control notifications of the boxes in bars.
constexpr unsigned CBN_SELENDOK = 9;
constexpr unsigned EN_SETFOCUS = 0x100;
constexpr unsigned EN_KILLFOCUS = 0x200;

template <class T>
struct CmdMapEntry {
  unsigned code = CN_COMMAND;  // CN_COMMAND, CN_UPDATE_COMMAND_UI or a notification code
  unsigned firstId = 0, lastId = 0;
  void (T::*onCommand)() = nullptr;            // a command or notification without arguments
  void (T::*onCommandId)(unsigned) = nullptr;  // a command that receives the id that fired
  void (T::*onUpdate)(CCmdUI*) = nullptr;      // an update handler
  const char* handler = "";                    // "CMainFrame::OnZoomIn": what tests compare
};

// The row a command reaches in one map, or null.
template <class T>
const CmdMapEntry<T>* FindCmdEntry(std::span<const CmdMapEntry<T>> map, unsigned id, unsigned code) {
  for (const auto& e : map)
    if (e.code == code && id >= e.firstId && id <= e.lastId) return &e;
  return nullptr;
}

// Runs the handler of the first matching row; false when the map has none. An update request
// needs the state object; a command ignores it. CN_COMMAND_QUERY runs nothing: true when a
// command row for the id has a handler.
template <class T>
bool DispatchCmdMsg(T& target, std::span<const CmdMapEntry<T>> map, unsigned id, unsigned code, CCmdUI* ui) {
  if (code == CN_COMMAND_QUERY) {
    const CmdMapEntry<T>* e = FindCmdEntry(map, id, CN_COMMAND);
    return e && (e->onCommand || e->onCommandId);
  }
  const CmdMapEntry<T>* e = FindCmdEntry(map, id, code);
  if (!e) return false;
  if (code == CN_UPDATE_COMMAND_UI) {
    if (!ui || !e->onUpdate) return false;
    ui->m_nID = id;
    (target.*(e->onUpdate))(ui);
  } else if (e->onCommandId) {
    (target.*(e->onCommandId))(id);
  } else if (e->onCommand) {
    (target.*(e->onCommand))();
  } else {
    return false;
  }
  return true;
}

// Row makers, so that a map reads as a table.
template <class T>
constexpr CmdMapEntry<T> OnCommand(unsigned id, void (T::*f)(), const char* name) {
  return {CN_COMMAND, id, id, f, nullptr, nullptr, name};
}
template <class T>
constexpr CmdMapEntry<T> OnCommandRange(unsigned first, unsigned last, void (T::*f)(unsigned), const char* name) {
  return {CN_COMMAND, first, last, nullptr, f, nullptr, name};
}
template <class T>
constexpr CmdMapEntry<T> OnUpdate(unsigned id, void (T::*f)(CCmdUI*), const char* name) {
  return {CN_UPDATE_COMMAND_UI, id, id, nullptr, nullptr, f, name};
}
template <class T>
constexpr CmdMapEntry<T> OnUpdateRange(unsigned first, unsigned last, void (T::*f)(CCmdUI*), const char* name) {
  return {CN_UPDATE_COMMAND_UI, first, last, nullptr, nullptr, f, name};
}
template <class T>
constexpr CmdMapEntry<T> OnNotify(unsigned code, unsigned id, void (T::*f)(), const char* name) {
  return {code, id, id, f, nullptr, nullptr, name};
}

// Anything that takes part in command routing.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // Offers a command (code CN_COMMAND), an update request (CN_UPDATE_COMMAND_UI, with ui) or a
  // notification; true when some handler took it.
  virtual bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) = 0;
};

// Offers a command, update request or query to the targets in routing order (the active view,
// its document, the frame, the application); null targets are skipped. True when one took it.
bool RouteCmdMsg(std::span<CCmdTarget* const> targets, unsigned id, unsigned code, CCmdUI* ui);

// Brings one element up to date: runs its update handler when a target has one (true). When no
// handler set the enabled state, the element is enabled exactly when some target has a command
// handler for its id.
bool UpdateCmdUI(std::span<CCmdTarget* const> targets, CCmdUI& ui);
