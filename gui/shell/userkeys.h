// The user's own shortcut keys as text: what the user types ("Ctrl+Shift+J") and what the
// profile keeps ("Keyboard"/"UserKeys" = "ID=KEY;ID=KEY"). The profile's text is read
// defensively: an entry that does not parse is dropped.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

struct UserKey {
  int flags = 0;  // wxACCEL_CTRL, wxACCEL_SHIFT, wxACCEL_ALT
  int key = 0;    // wx key code or an upper-case character
  unsigned id = 0;
};

// A command id written in decimal, 1 to 65535, and nothing else.
bool ParseCommandId(std::string_view text, unsigned& id);
// "ID=Ctrl+Shift+J;ID=F9" to keys and back.
std::vector<UserKey> ParseUserKeys(const std::string& text);
std::string FormatUserKeys(const std::vector<UserKey>& keys);
// A key as the user types it ("Ctrl+Shift+J"); false when it is not a shortcut key (a plain
// letter without Ctrl or Alt would be typed, not a shortcut).
bool ParseShortcut(const wxString& text, int& flags, int& key);
wxString ShortcutText(int flags, int key);
// Whether a shortcut's text names key and reads back as it: letters, digits, function keys and the
// named keys (Delete, Home, the arrows, Space, Return ...).
bool WritableShortcutKey(int key);

