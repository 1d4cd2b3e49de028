// libFuzzer target: arbitrary bytes as the ribbon's definition file. A file is taken whole or
// refused with the line that is wrong; what is taken stays within the limits and every id names a
// command id.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/shell/ribbondef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RibbonDef def;
  std::string error;
  const bool taken = ParseRibbonDef(text, def, error);
  if (taken != error.empty()) __builtin_trap();
  if (!taken && (!def.tabs.empty() || error.rfind("line ", 0) != 0)) __builtin_trap();
  const std::vector<unsigned> ids = RibbonCommandIds(def);
  if (ids.size() > kRibbonMaxButtons) __builtin_trap();
  for (unsigned id : ids)
    if (id == 0 || id > 65535) __builtin_trap();
  for (const RibbonTabDef& tab : def.tabs) {
    if (tab.caption.empty() || tab.caption.size() > kRibbonMaxLabel) __builtin_trap();
    for (const RibbonPanelDef& panel : tab.panels)
      (void)RibbonPanelForbidden(panel, [](RibbonNeed need) { return need == RibbonNeed::Edit; });
  }
  const RibbonDef trimmed = TrimRibbonDef(def, [](unsigned id) { return id % 3 != 0; });
  // A panel button is kept for its items, whatever its own number.
  for (unsigned id : RibbonCommandIds(trimmed))
    if (id % 3 == 0 && !IsRibbonPanelButton(id)) __builtin_trap();
  for (const RibbonTabDef& tab : trimmed.tabs)
    for (const RibbonPanelDef& panel : tab.panels)
      for (const RibbonButtonDef& button : panel.buttons) {
        if (!IsRibbonPanelButton(button.id)) continue;
        if (button.items.empty() || button.items.front().id == 0 || button.items.back().id == 0) __builtin_trap();
        for (size_t i = 1; i < button.items.size(); i++)
          if (button.items[i].id == 0 && button.items[i - 1].id == 0) __builtin_trap();
      }
  return 0;
}
