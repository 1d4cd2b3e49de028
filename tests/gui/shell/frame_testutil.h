// What the main frame's update handler says of a command, as a menu item would ask.
#pragma once
#include "gui/shell/mainfrm.h"
#include "platform/gui/cmdui.h"

inline CCmdUIState UpdateCommand(CMainFrame* frame, unsigned id) {
  CCmdUIState state(id);
  state.enabled = false;
  frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state);
  return state;
}
