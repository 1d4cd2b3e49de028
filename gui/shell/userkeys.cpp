// Shortcut keys as the user types them and as the profile keeps them.
#include "gui/shell/userkeys.h"

#include <algorithm>
#include <charconv>

#include <wx/accel.h>
#include <wx/tokenzr.h>

namespace {

constexpr size_t kMaxUserKeys = 500;

}  // namespace

bool ParseCommandId(std::string_view text, unsigned& id) {
  const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  return ec == std::errc() && at == text.data() + text.size() && id > 0 && id <= 65535;
}

bool ParseShortcut(const wxString& text, int& flags, int& key) {
  wxAcceleratorEntry entry;
  if (text.empty() || text.length() > 40 || !entry.FromString(text)) return false;
  flags = entry.GetFlags() & (wxACCEL_CTRL | wxACCEL_SHIFT | wxACCEL_ALT);
  key = entry.GetKeyCode();
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  // Only keys a shortcut's text names and reads back as themselves: letters, digits, function keys
  // and the named keys (punctuation would clash with the profile's ';' and '=').
  if (!WritableShortcutKey(key)) return false;
  // A character without Ctrl or Alt is typed, not a shortcut; function keys may stand alone.
  const bool functionKey = key >= WXK_F1 && key <= WXK_F24;
  return functionKey || (flags & (wxACCEL_CTRL | wxACCEL_ALT)) != 0;
}

bool WritableShortcutKey(int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || (key >= WXK_F1 && key <= WXK_F24)) return true;
  static constexpr int kNamed[] = {WXK_DELETE, WXK_INSERT, WXK_HOME,  WXK_END,    WXK_PAGEUP, WXK_PAGEDOWN,
                                   WXK_LEFT,   WXK_RIGHT,  WXK_UP,    WXK_DOWN,   WXK_SPACE,  WXK_RETURN,
                                   WXK_TAB,    WXK_BACK,   WXK_ESCAPE};
  return std::find(std::begin(kNamed), std::end(kNamed), key) != std::end(kNamed);
}

wxString ShortcutText(int flags, int key) { return wxAcceleratorEntry(flags, key).ToRawString(); }

std::vector<UserKey> ParseUserKeys(const std::string& text) {
  std::vector<UserKey> keys;
  for (const wxString& entry : wxStringTokenize(wxString::FromUTF8(text), ";", wxTOKEN_STRTOK)) {
    if (keys.size() >= kMaxUserKeys) break;
    const std::string item = entry.utf8_string();
    const size_t equals = item.find('=');
    UserKey key;
    if (equals == std::string::npos || !ParseCommandId(std::string_view(item).substr(0, equals), key.id)) continue;
    if (!ParseShortcut(wxString::FromUTF8(item.substr(equals + 1)), key.flags, key.key)) continue;
    // One key per command and one command per key: the later entry of a duplicate is dropped.
    if (std::any_of(keys.begin(), keys.end(), [&](const UserKey& k) {
          return k.id == key.id || (k.flags == key.flags && k.key == key.key);
        }))
      continue;
    keys.push_back(key);
  }
  return keys;
}

std::string FormatUserKeys(const std::vector<UserKey>& keys) {
  std::string text;
  for (const UserKey& k : keys)
    text += (text.empty() ? "" : ";") + std::to_string(k.id) + "=" + ShortcutText(k.flags, k.key).utf8_string();
  return text;
}

