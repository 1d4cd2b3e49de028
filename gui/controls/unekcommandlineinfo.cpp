/*
 * Turns the process's arguments into a record of files, options and a shell command, and
 * translates option values and file tails into command numbers. ParseCommandLine first settles
 * which arguments are flags and joins split tails, then feeds the record one argument at a time.
 * The record tries every argument it receives as an option, with or without a prefix, and the base
 * class then picks the document name and the shell command. Strings cross between UTF-8, ichar and
 * wxString on the way, and each converted buffer is freed here or handed to the file buffer.
 */
#include "gui/controls/unekcommandlineinfo.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"

namespace {
// Returns an empty string for null text and also when the conversion fails.
wxString fromIchar(const ichar* text) {
  if (!text) return wxString();
  char* utf8 = istrtoUTF8Alloc(text);
  wxString out = wxString::FromUTF8(utf8 ? utf8 : "");
  free(utf8);
  return out;
}

// "name=" at the start of param, ignoring case, with a value after it.
bool matchOption(const wxString& param, const char* name, wxString& value) {
  size_t n = strlen(name);
  // For "page", n is 4: "page=" has length 5 and is refused, "page=3" passes. The length test also
  // guards the read of param[n]. value is left untouched on a mismatch.
  if (param.length() <= n + 1 || param[n] != '=') return false;
  if (!param.Left(n).IsSameAs(wxString::FromAscii(name), false)) return false;
  value = param.Mid(n + 1);
  return true;
}
}  // namespace

void CCommandLineInfo::ParseParam(const ichar* param, bool flag, bool last) {
  // The first file argument names the document; the Windows shell's own flags (DDE, embedding,
  // automation, registration, printing) do not exist here: printing is the file's "*print" tail.
  if (!flag && param && m_strFileName.empty()) m_strFileName = fromIchar(param);
  ParseLast(last);
}

void CCommandLineInfo::ParseParam(const char* param, bool flag, bool last) {
  if (!flag && param && m_strFileName.empty()) m_strFileName = wxString::FromUTF8(param);
  ParseLast(last);
}

void CCommandLineInfo::ParseLast(bool last) {
  // Decided at the last argument, whichever kind that is, so an option after the file does not
  // prevent FileOpen. A command other than FileNew is kept.
  if (last && m_nShellCommand == FileNew && !m_strFileName.empty()) m_nShellCommand = FileOpen;
}

CUnekCommandLineInfo::CUnekCommandLineInfo() : m_pFiles(dvkBufferCreateX()) {}

CUnekCommandLineInfo::~CUnekCommandLineInfo() {
  // The buffer holds pointers to the paths, so the paths must be freed before it.
  for (int i = 0; i < m_nFileCount; ++i) free(const_cast<char*>(GetFile(i)));
  dvkBufferFree(m_pFiles);
}

const char* CUnekCommandLineInfo::GetFile(int i) const {
  if (!m_pFiles || i < 0 || i >= m_nFileCount) return nullptr;
  // The buffer's bytes are an array of pointers: with 8-byte pointers, file 2 starts at byte 16.
  // memcpy reads one without relying on the alignment of data. The path stays owned by this
  // object.
  char* slot = m_pFiles->data + size_t(i) * sizeof(char*);
  char* path;
  memcpy(&path, slot, sizeof path);
  return path;
}

wxString CUnekCommandLineInfo::GetStartFileText() const {
  if (m_nFileCount == 1) return wxString::FromUTF8(GetFile(0));
  return m_strFileText;
}

void CUnekCommandLineInfo::ParseParam(const ichar* param, bool flag, bool last) {
  if (!param) return;
  wxString text = fromIchar(param);
  if (!flag) {
    char* utf8 = istrtoUTF8Alloc(param);
    if (utf8) {
      // A tail after "*" is not part of the file's name.
      char* star = strchr(utf8, '*');
      std::string measured = star ? std::string(utf8, size_t(star - utf8)) : std::string(utf8);
      // For "a.pdf*print" the size of "a.pdf" is checked, but the whole string is stored. Empty
      // files are not collected. Once dvkBufferPutPointer returns 0 the buffer owns utf8;
      // otherwise it is freed below.
      if (dvkFileSize(measured.c_str()) > 0 && m_pFiles && dvkBufferPutPointer(m_pFiles, utf8) == 0) {
        ++m_nFileCount;
        dvkTrace("tv\\unekcommandlineinfo", __LINE__, "Collected argc[%d]: %s\n", m_nFileCount, utf8);
      } else {
        free(utf8);
      }
    }
    if (m_nFileCount > 1) m_nShellCommand = FileNew;
    // Kept even when no file was collected for the argument.
    m_strFileText += text;
    if (!last) m_strFileText += ' ';
  }
  ParseOption(text);
  CCommandLineInfo::ParseParam(param, flag, last);
}

void CUnekCommandLineInfo::ParseParam(const char* param, bool flag, bool last) {
  if (!param) return;
  ParseOption(wxString::FromUTF8(param));
  CCommandLineInfo::ParseParam(param, flag, last);
}

// matchOption compares the whole name up to "=", so "wleft=5" cannot be taken for "left". When an
// option is repeated, the later argument overwrites the earlier one.
void CUnekCommandLineInfo::ParseOption(const wxString& param) {
  wxString v;
  // The first option whose name matches wins; an empty value matches none.
  if (matchOption(param, "action", v)) {
    m_strAction = v;
  } else if (matchOption(param, "topic", v)) {
    m_strTopic = v;
  } else if (matchOption(param, "encrypt", v)) {
    m_bEncrypt = 1;
  } else if (matchOption(param, "target", v)) {
    m_strTarget = v;
  } else if (matchOption(param, "left", v)) {
    // Converts from 16.16 fixed point: "left=98304" gives 1.5. The field stays unset when the
    // option is absent, which keeps 0 usable as a coordinate.
    m_fLeft = float(WtoiText(v)) / 65536.0f;
  } else if (matchOption(param, "right", v)) {
    m_fRight = float(WtoiText(v)) / 65536.0f;
  } else if (matchOption(param, "top", v)) {
    m_fTop = float(WtoiText(v)) / 65536.0f;
  } else if (matchOption(param, "bottom", v)) {
    m_fBottom = float(WtoiText(v)) / 65536.0f;
  } else if (matchOption(param, "page", v)) {
    m_nPage = WtoiText(v);
  } else if (matchOption(param, "linkid", v)) {
    m_nLinkId = WtoiText(v);
  } else if (matchOption(param, "nofPages", v)) {
    m_nNofPages = WtoiText(v);
  } else if (matchOption(param, "newDoc", v)) {
    m_nNewDoc = WtoiText(v);
  } else if (matchOption(param, "width", v)) {
    m_nWidth = WtoiText(v);
  } else if (matchOption(param, "height", v)) {
    m_nHeight = WtoiText(v);
  } else if (matchOption(param, "numNewPages", v)) {
    m_nNumNewPages = WtoiText(v);
  } else if (matchOption(param, "wleft", v)) {
    m_nWindowLeft = WtoiText(v);
    // 0 is a valid window position, so a separate mark tells that one was given.
    m_bWindowPos = 1;
  } else if (matchOption(param, "wtop", v)) {
    m_nWindowTop = WtoiText(v);
    m_bWindowPos = 1;
  } else if (matchOption(param, "command", v)) {
    m_strCommand = v;
  } else if (matchOption(param, "view", v)) {
    m_strView = v;
  } else if (matchOption(param, "look", v)) {
    m_strLook = v;
  }
}

void ParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv) {
  // The desktop's launchers pass a file and its tail as two arguments (a field code stands alone
  // there): an argument that begins with "*" after a file argument is that file's tail.
  std::vector<std::string> args;
  // Runs parallel to args; both must grow together, which is why a joined tail adds to neither.
  std::vector<bool> flags;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!arg) continue;
    bool flag = arg[0] == '-';
    if (arg[0] == '/') {
      // Absolute paths begin with '/' too: an option's name never holds one.
      const char* name = arg + 1;
      size_t nameLength = strcspn(name, "=");
      // "/page=3" is a flag and "/home/a.pdf" a file. Just the part before "=" is searched, so
      // "/target=/tmp/x" is still a flag.
      flag = memchr(name, '/', nameLength) == nullptr && !dvkFileExists(arg);
    }
    // "a.pdf" followed by "*print" becomes "a.pdf*print". A file that already has a "*" takes no
    // second tail.
    if (!flag && arg[0] == '*' && !args.empty() && !flags.back() && args.back().find('*') == std::string::npos) {
      args.back() += arg;
      continue;
    }
    args.push_back(flag ? arg + 1 : arg);
    flags.push_back(flag);
  }
  // A second pass, because the last argument is known only after the tails are joined.
  for (size_t i = 0; i < args.size(); ++i) {
    ichar* wide = utf8toistrAlloc(args[i].c_str());
    if (!wide) continue;
    info.ParseParam(wide, flags[i], i + 1 == args.size());
    // The text lives just for the call, so a ParseParam must copy what it keeps.
    free(wide);
  }
}

int WtoiText(const wxString& text) {
  size_t i = 0, n = text.length();
  while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == '\v' ||
                   text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (int(text[i].GetValue()) - '0');
    // The clamp is one above INT_MAX so that -2147483648 can still be told apart: "99999999999"
    // stops at 2147483648 and returns INT_MAX, or INT_MIN with a minus sign.
    if (value > INT_MAX + 1LL) value = INT_MAX + 1LL;  // stays clamped; never overflows
  }
  if (negative) return value >= INT_MAX + 1LL ? INT_MIN : int(-value);
  return value > INT_MAX ? INT_MAX : int(value);
}

int ViewNameToCommand(const wxString& view) {
  static const struct {
    const char* name;
    int command;
  } views[] = {{"Actual", 3394},  {"Fit", 3395},        {"Width", 3396},      {"TwoPages", 4514},
               {"Visible", 3020}, {"CompareHoz", 4807}, {"CompareVert", 4808}};
  // 0 means no match here, while the two lookups below use -1.
  for (const auto& v : views)
    if (view == v.name) return v.command;
  return 0;
}

int CommandNameToCommand(const wxString& command) {
  if (command == "FindReplace") return 3071;
  if (command == "FindRedact") return 4700;
  return -1;
}

int LookNameToCommand(const wxString& look) {
  static const char* const looks[] = {"Office2000", "OfficeXP",   "Office2003", "VS2005",
                                      "WindowsXP",  "Office2007", "Windows7"};
  // The command is the table position plus 4402, so the order of the names matters: "Office2003"
  // at index 2 gives 4404.
  for (int i = 0; i < int(sizeof looks / sizeof looks[0]); ++i)
    if (look == looks[i]) return 4402 + i;
  return -1;
}

bool SplitFileTail(wxString& fileText, wxString& tail) {
  int star = fileText.Find('*');
  if (star == wxNOT_FOUND) {
    tail.clear();
    return false;
  }
  // The tail must be copied before fileText is truncated. Later stars stay in it:
  // "a.pdf*page=2*crop" splits into "a.pdf" and "page=2*crop".
  tail = fileText.Mid(size_t(star) + 1);
  fileText.Truncate(size_t(star));
  return true;
}

// Either output may be null. "page=3*Add Link" sets the page to 3 and the command to 3160; an
// unknown action still sets the page but leaves the command alone.
void ParseStartTail(const wxString& tail, int* startPage, int* startCommand) {
  if (tail.StartsWith("page=")) {
    wxString rest = tail.Mid(5);
    int star = rest.Find('*');
    // Without a second "*" the number is empty (page 0) and the whole tail is the action.
    wxString number = star == wxNOT_FOUND ? wxString() : rest.Left(size_t(star));
    wxString action = star == wxNOT_FOUND ? tail : rest.Mid(size_t(star) + 1);
    if (startPage) *startPage = WtoiText(number);
    static const struct {
      const char* name;
      int command;
    } actions[] = {{"insert picture", 3056}, {"add link", 3160},         {"crop", 3157},
                   {"insert page", 3180},    {"delete page", 3145},      {"clockwise rotate", 856},
                   {"counterclockwise rotation", 855}};
    // The names in the table must stay lower-case to match.
    action.MakeLower();
    for (const auto& a : actions)
      if (action == a.name && startCommand) *startCommand = a.command;
    return;
  }
  if (!startCommand) return;
  // Prefix tests, so text after the word is ignored; no word here begins another, so their order
  // does not matter.
  if (tail.StartsWith("prdlg")) {
    *startCommand = 57607;
  } else if (tail.StartsWith("print")) {
    *startCommand = 4798;
  } else if (tail.StartsWith("newscandlg")) {
    *startCommand = 4727;
  }
}
