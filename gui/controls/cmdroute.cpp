#include "gui/controls/cmdroute.h"

bool RouteCmdMsg(std::span<const CmdRouteStop> stops, unsigned id, unsigned code, CCmdUI* ui) {
  for (const CmdRouteStop& stop : stops)
    if (stop.target && stop.target->OnCmdMsg(id, code, ui)) return true;
  if (code != CN_UPDATE_COMMAND_UI || !ui) return false;
  // No update handler: a command that something would run stays enabled, any other is disabled.
  ui->m_nID = id;
  for (const CmdRouteStop& stop : stops) {
    if (stop.target && stop.hasCommand && stop.hasCommand(stop.target, id)) {
      ui->Enable(true);
      return true;
    }
  }
  ui->Enable(false);
  return true;
}

#include <unordered_map>
#include <vector>

namespace {
// Stand-ins are handed out on the main thread while menus, bars and accelerators are made.
struct WxIdMap {
  std::unordered_map<unsigned, int> toWx;
  std::vector<unsigned> toCommand;  // index = stand-in - kWxIdMapFirst
};
WxIdMap& IdMap() {
  static WxIdMap map;
  return map;
}
}  // namespace

int CommandToWxId(unsigned command) {
  if (command < kWxIdMapFirst) return int(command);
  WxIdMap& map = IdMap();
  if (auto it = map.toWx.find(command); it != map.toWx.end()) return it->second;
  if (map.toCommand.size() > kWxIdMapLast - kWxIdMapFirst) return -1;
  const int wxId = int(kWxIdMapFirst + map.toCommand.size());
  map.toCommand.push_back(command);
  map.toWx.emplace(command, wxId);
  return wxId;
}

unsigned WxIdToCommand(int wxId) {
  if (wxId < int(kWxIdMapFirst) || wxId > int(kWxIdMapLast)) return unsigned(wxId);
  const size_t index = size_t(wxId) - kWxIdMapFirst;
  const WxIdMap& map = IdMap();
  return index < map.toCommand.size() ? map.toCommand[index] : 0;
}
