// The page view's objects for the test state.
#include "gui/view/teststate_view.h"

#include "gui/view/orvalohitwnd.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"

std::string ViewObjectsStateJson(COrvaloUnekView* view, const wxPoint& frameAt) {
  if (!view) return "null";
  const UnekSelectObj* tool = view->FindSelectObj();
  std::string json = "{\"selected\": " + std::to_string(tool ? tool->GetSelectedCount() : 0) + ", \"hitWindows\": [";
  bool first = true;
  for (COrvaloHitWnd* window = view->GetHitWindows(); window; window = window->GetNext()) {
    // Only a window the toolkit shows takes a click.
    if (!window->IsShownOnScreen()) continue;
    const wxRect r(window->ClientToScreen(wxPoint(0, 0)) - frameAt, window->GetClientSize());
    json += std::string(first ? "" : ", ") + "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " +
            std::to_string(r.x + r.width) + ", " + std::to_string(r.y + r.height) + "]";
    first = false;
  }
  return json + "]}";
}
