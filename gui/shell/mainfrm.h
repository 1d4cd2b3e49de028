// The main frame: the multi-document parent window with its menus, tool bars, panes and status bar,
// and the command map every command of the program goes through.
#pragma once
#include <span>

#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>

#include "platform/gui/cmdtarget.h"

class CMainFrame : public wxAuiMDIParentFrame, public CCmdTarget {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Routing: the active child's view and document, then this frame's map, then the application's.
  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override;
  // The frame's own command map, in row order.
  static std::span<const CmdMapEntry<CMainFrame>> GetMessageMap();

#define FRAME_COMMAND(name) void name();
#define FRAME_COMMAND_ID(name) void name(unsigned id);
#define FRAME_UPDATE(name) void name(CCmdUI* pCmdUI);
#include "gui/shell/mainfrm_handlers.def"
#undef FRAME_COMMAND
#undef FRAME_COMMAND_ID
#undef FRAME_UPDATE
};

// The one main frame, null before it is created and after it is destroyed.
CMainFrame* GetMainFrame();
