// String tables: English built in, other languages read from the data folder.
#include "platform/gui/strings.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>

#include "platform/folders.h"

namespace {
struct BuiltInString {
  unsigned id;
  const char* text;  // UTF-8
};
}  // namespace

// kBuiltInStrings: the English texts sorted by id (tools/gen_ui_strings.py).
#include "ui_strings_eng.inc"

namespace {
// A language table larger than this is not a string table.
constexpr std::streamoff kMaxTableBytes = 16 << 20;

// Guards the language, the folder and the translated table below; the built-in English is searched
// without it.
std::mutex g_lock;
wxString g_language = "eng";
wxString g_folder;  // empty: the data folder's lang folder
// Holds the translated texts alone, and is empty while English is current, so that every lookup
// then falls through to the built-in table.
std::unordered_map<unsigned, wxString> g_table;

bool IsEnglish(const wxString& code) { return code.empty() || code == "eng" || code == "en"; }

bool ValidCode(const wxString& code) {
  // The code becomes part of a file name, and as '/' and '.' are refused it cannot name a file in
  // another folder.
  if (code.length() > 8) return false;
  for (wxUniChar c : code)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// One table line into id and text; false for a comment or a malformed line (the rules of
// tools/gen_ui_strings.py, which refuses what this skips).
bool ParseLine(std::string line, unsigned& id, wxString& text) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty() || line[0] == '#') return false;
  size_t tab = line.find('\t');
  // Ten digits are enough for the largest id, 4294967295, and keep the 64-bit sum below from
  // overflowing before its range check.
  if (tab == 0 || tab == std::string::npos || tab > 10) return false;
  unsigned long long number = 0;
  for (size_t i = 0; i < tab; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    number = number * 10 + unsigned(line[i] - '0');
  }
  if (number > 0xFFFFFFFFull) return false;
  std::string out;
  for (size_t i = tab + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the very end has nothing to escape, so the whole line is dropped.
    if (++i == line.size()) return false;
    switch (line[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      default: return false;
    }
  }
  text = wxString::FromUTF8(out.data(), out.size());
  // FromUTF8 gives an empty string for bytes it cannot decode. A text that is empty in the file
  // passes, and its entry then hides the English one in LoadString.
  if (text.empty() && !out.empty()) return false;  // not UTF-8
  id = unsigned(number);
  return true;
}

// The caller must hold g_lock. An empty result means that the data folder could not be found.
wxString FolderLocked() {
  if (!g_folder.empty()) return g_folder;
  char data[4096];
  if (platDataFolder(data, sizeof data) != 0) return wxString();
  return wxString::FromUTF8(data) + "/lang";
}

bool ReadTable(const wxString& path, std::unordered_map<unsigned, wxString>& table) {
  std::ifstream in(path.utf8_string(), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // tellg gives -1 when the position cannot be read, which counts as a failed read.
  if (size < 0 || size > kMaxTableBytes) return false;
  in.seekg(0);
  std::string line;
  while (std::getline(in, line)) {
    unsigned id = 0;
    wxString text;
    if (ParseLine(line, id, text)) table.try_emplace(id, text);
  }
  return true;
}

// Binary search, so the built-in table must stay sorted by id. The search stops at the first id
// not below the one asked for, hence the equality test: with ids 5 and 9, asking for 7 lands on 9
// and gives null.
const BuiltInString* FindBuiltIn(unsigned id) {
  auto it = std::lower_bound(kBuiltInStrings.begin(), kBuiltInStrings.end(), id,
                             [](const BuiltInString& s, unsigned key) { return s.id < key; });
  return it != kBuiltInStrings.end() && it->id == id ? &*it : nullptr;
}
}  // namespace

bool LoadString(unsigned id, wxString& text) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_table.find(id);
    if (it != g_table.end()) {
      text = it->second;
      return true;
    }
  }
  if (const BuiltInString* s = FindBuiltIn(id)) {
    text = wxString::FromUTF8(s->text);
    return true;
  }
  text.clear();
  return false;
}

wxString LoadString(unsigned id) {
  wxString text;
  LoadString(id, text);
  return text;
}

wxString LoadStringOr(unsigned id, const char* fallback) {
  const wxString text = LoadString(id);
  return text.empty() ? wxString::FromUTF8(fallback) : text;
}

std::u16string LoadString16(unsigned id) {
  std::u16string out;
  for (wxUniChar c : LoadString(id)) {
    const uint32_t v = c.GetValue();
    // Values above 0xFFFF do not fit one unit and become a surrogate pair: 0x1F600 less 0x10000 is
    // 0xF600, which gives 0xD83D and 0xDE00.
    if (v >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((v - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((v - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(v));
    }
  }
  return out;
}

bool SetStringLanguage(const wxString& code) {
  std::lock_guard<std::mutex> hold(g_lock);
  // English needs no file, so this works even when no data folder can be found.
  if (IsEnglish(code)) {
    g_table.clear();
    g_language = "eng";
    return true;
  }
  if (!ValidCode(code)) return false;
  wxString folder = FolderLocked();
  if (folder.empty()) return false;
  // Filled apart from g_table and moved in only after a successful read, so a failure leaves the
  // current texts in place.
  std::unordered_map<unsigned, wxString> table;
  if (!ReadTable(folder + "/ui-" + code + ".txt", table)) return false;
  g_table = std::move(table);
  g_language = code;
  return true;
}

wxString GetStringLanguage() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_language;
}

void SetStringFolder(const wxString& folder) {
  std::lock_guard<std::mutex> hold(g_lock);
  // The table already loaded stays; the new folder counts from the next SetStringLanguage.
  g_folder = folder;
}

wxString LoadErrorText(int code) {
  // Texts 2087 to 2123 hold the codes 0 to 36; no code above has a text of its own.
  if (code < 0 || code > 36) return wxString::Format("Undefined error: %d", code);
  return LoadString(2087u + unsigned(code));
}
