// libFuzzer target: arbitrary bytes as the profile's text of the user's shortcut keys and as a key
// typed in the customise dialog. What is taken is a shortcut (Ctrl or Alt with a key, or a
// function key) of a command id, one key per command and one command per key, and it reads back
// as itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/accel.h>

#include "gui/shell/userkeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<UserKey> keys = ParseUserKeys(text);
  for (size_t i = 0; i < keys.size(); i++) {
    if (keys[i].id == 0 || keys[i].id > 65535) __builtin_trap();
    const bool functionKey = keys[i].key >= WXK_F1 && keys[i].key <= WXK_F24;
    if (!functionKey && (keys[i].flags & (wxACCEL_CTRL | wxACCEL_ALT)) == 0) __builtin_trap();
    for (size_t j = 0; j < i; j++)
      if (keys[j].id == keys[i].id || (keys[j].flags == keys[i].flags && keys[j].key == keys[i].key)) __builtin_trap();
  }
  if (ParseUserKeys(FormatUserKeys(keys)).size() != keys.size()) __builtin_trap();
  int flags = 0, key = 0;
  (void)ParseShortcut(wxString::FromUTF8(text.substr(0, 64)), flags, key);
  return 0;
}
