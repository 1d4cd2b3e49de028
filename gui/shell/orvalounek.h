// The application object: start-up, idle work and exit of the program, and its command map.
#pragma once
#include <span>

#include <wx/app.h>

#include "platform/gui/cmdtarget.h"

class COrvaloUnekApp : public wxApp, public CCmdTarget {
 public:
  COrvaloUnekApp();
  ~COrvaloUnekApp() override;

  bool OnInit() override;  // the start-up sequence
  int OnExit() override;

  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override;
  static std::span<const CmdMapEntry<COrvaloUnekApp>> GetMessageMap();

#define APP_COMMAND(name) void name();
#define APP_COMMAND_ID(name) void name(unsigned id);
#define APP_UPDATE(name) void name(CCmdUI* pCmdUI);
#include "gui/shell/orvalounek_handlers.def"
#undef APP_COMMAND
#undef APP_COMMAND_ID
#undef APP_UPDATE
};

// The one application object (null outside the program, as in tests that need none).
COrvaloUnekApp* GetApp();
