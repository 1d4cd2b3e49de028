// The frame's tool bar buttons for the test state.
#include "gui/shell/teststate_toolrects.h"

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>

#include "gui/controls/cmdroute.h"
#include "gui/shell/mainfrm.h"

std::string FrameToolRectsJson(CMainFrame* frame) {
  std::string json = "{";
  if (!frame) return json + "}";
  // Screen position of the frame's outer corner. Subtracting it below turns each bar's origin into
  // frame pixels, title bar and borders included.
  const wxPoint frameAt = frame->GetScreenPosition();
  wxAuiPaneInfoArray& panes = frame->GetAuiManager().GetAllPanes();
  for (size_t p = 0; p < panes.GetCount(); p++) {
    auto* bar = dynamic_cast<wxAuiToolBar*>(panes[p].window);
    if (!bar || !panes[p].IsShown() || !bar->IsShownOnScreen()) continue;
    const wxPoint origin = bar->ClientToScreen(wxPoint(0, 0)) - frameAt;
    for (size_t i = 0; i < bar->GetToolCount(); i++) {
      wxAuiToolBarItem* item = bar->FindToolByIndex(int(i));
      if (!item || item->GetKind() == wxITEM_SEPARATOR) continue;
      // The rectangle is in the bar's own client coordinates, so the bar's origin is added below.
      // With origin (10, 50), a tool at (4, 2) sized 24 by 22 gives [14, 52, 38, 74].
      const wxRect r = bar->GetToolRect(item->GetId());
      if (r.IsEmpty()) continue;  // in the overflow
      // A length above 1 means an entry already follows the opening brace.
      if (json.size() > 1) json += ", ";
      json += "\"" + std::to_string(WxIdToCommand(item->GetId())) + "\": [" + std::to_string(origin.x + r.x) + ", " +
              std::to_string(origin.y + r.y) + ", " + std::to_string(origin.x + r.x + r.width) + ", " +
              std::to_string(origin.y + r.y + r.height) + "]";
    }
  }
  return json + "}";
}
