/*
 * Builds a desktop entry for a program, installs it with an optional icon below the user's data
 * home, and runs xdg-mime to query or set the default PDF handler. Installing goes through
 * writeIfDifferent, so repeating it with the same content changes nothing on disk. The two
 * xdg-mime functions know the entry only by kDesktopEntryId, the name InstallDesktopEntry writes
 * it under, so the entry has to be installed before it is made the default.
 */
#include "platform/desktopentry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/tempfiles.h"

namespace {

// Characters the desktop entry format reserves in an Exec argument.
bool reserved(char c) { return c && std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr; }

// A value as the file's string type writes it: '\' doubled, line breaks and tabs escaped.
std::string valueText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

bool readWhole(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

// Writes text at path unless it already holds it: a temporary file beside it, then a rename.
int writeIfDifferent(const std::string& path, const std::string& text) {
  std::string now;
  if (readWhole(path, &now) && now == text) return 0;
  const std::string folder = path.substr(0, path.rfind('/'));
  if (int rc = platMakeFolders(folder.c_str(), 0755, nullptr, 0)) return rc;
  // The temporary name lies in the same folder, so the rename stays on one file system.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // A stream need not set errno, and returning 0 here would read as success.
    if (!out) return errno ? errno : EIO;
    out << text;
    // Closing flushes the buffered text, so a full disk may show only now; the check must follow
    // it and come before the rename.
    out.close();
    if (!out) {
      const int rc = errno ? errno : EIO;
      platUnlink(temporary.c_str());
      return rc;
    }
  }
  if (int rc = platRename(temporary.c_str(), path.c_str())) {
    platUnlink(temporary.c_str());
    return rc;
  }
  return 0;
}

// Empty on failure; InstallDesktopEntry tests for that, as its paths would otherwise start at the
// root.
std::string dataHome() {
  char folder[4096];
  return platXdgDataHome(folder, sizeof folder) == 0 ? std::string(folder) : std::string();
}

}  // namespace

// Escapes in two layers: first for the Exec command line, then valueText for the file's string
// type. So /opt/a$b becomes "/opt/a\$b" with its quotes, and is written as "/opt/a\\$b". An empty
// argument becomes a pair of quotes, so it still counts as one.
std::string DesktopExecArgument(const std::string& argument) {
  std::string quoted;
  bool quote = argument.empty();
  for (char c : argument) {
    if (reserved(c)) quote = true;
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return valueText(quote ? "\"" + quoted + "\"" : quoted);
}

std::string DesktopEntryText(const std::string& program, const std::string& name) {
  const std::string exec = DesktopExecArgument(program);
  std::string text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + valueText(name) + "\n";
  text += "GenericName=PDF Editor\n";
  // %f is added outside DesktopExecArgument, which would double its percent sign and make it
  // literal text.
  text += "Exec=" + exec + " %f\n";
  // TryExec holds a plain path, not a command line, so it gets no Exec quoting.
  text += "TryExec=" + valueText(program) + "\n";
  text += std::string("Icon=") + kDesktopIconName + "\n";
  text += "Terminal=false\n";
  text += "MimeType=application/pdf;\n";
  text += "Categories=Office;\n";
  text += "Actions=Print;\n";
  text += "\n[Desktop Action Print]\n";
  text += "Name=Print\n";
  // The program reads a "*print" tail after a file as printing it.
  text += "Exec=" + exec + " %f " + DesktopExecArgument("*print") + "\n";
  return text;
}

int InstallDesktopEntry(const std::string& program, const std::string& name, const std::string& iconSvg) {
  const std::string base = dataHome();
  if (base.empty() || program.empty()) return ENOENT;
  if (int rc = writeIfDifferent(base + "/applications/" + kDesktopEntryId, DesktopEntryText(program, name))) return rc;
  std::string icon;
  // An icon that cannot be read is skipped, and the installed entry still counts as success.
  if (!iconSvg.empty() && readWhole(iconSvg, &icon))
    return writeIfDifferent(base + "/icons/hicolor/scalable/apps/" + kDesktopIconName + ".svg", icon);
  return 0;
}

bool IsDefaultPdfProgram() {
  char answer[1024];
  if (platTempFileCreate(".txt", answer, sizeof answer, nullptr) != 0) return false;
  const char* const argv[] = {"xdg-mime", "query", "default", "application/pdf", nullptr};
  int status = -1;
  const bool ran = platformRunProcess(argv, 10000, answer, &status, nullptr) == PLATFORM_PROCESS_EXITED && status == 0;
  std::string text;
  const bool read = ran && readWhole(answer, &text);
  // Reached whether or not the command ran, so the temporary file is removed in both cases.
  platUnlink(answer);
  platTempFileForget(answer);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return read && text == kDesktopEntryId;
}

int MakeDefaultPdfProgram() {
  const char* const argv[] = {"xdg-mime", "default", kDesktopEntryId, "application/pdf", nullptr};
  int status = -1;
  return platformRunProcess(argv, 10000, nullptr, &status, nullptr) == PLATFORM_PROCESS_EXITED && status == 0 ? 0 : -1;
}
