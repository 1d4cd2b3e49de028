// Registered window messages: one wx event type per name.
#include "platform/gui/events.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>

wxEventType RegisterWindowMessage(const char* name) {
  if (!name || !*name) return wxEVT_NULL;
  // Names compare without regard to case, as window messages registered by name do.
  std::string key(name);
  for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  static std::mutex lock;
  static std::map<std::string, wxEventType> types;
  std::lock_guard<std::mutex> hold(lock);
  auto [it, added] = types.try_emplace(key, wxEVT_NULL);
  if (added) it->second = wxNewEventType();
  return it->second;
}
