// The profile over wxFileConfig in the per-user config folder.
#include "platform/gui/profile.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/files.h"
#include "platform/folders.h"

namespace {
std::mutex g_lock;
wxString g_path;  // empty: the default path
std::unique_ptr<wxFileConfig> g_config;
bool g_unwritten = false;  // the file lacks values the profile holds

wxString DefaultPath() {
  std::string folder;
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    folder = xdg;
  } else {
    char home[4096];
    if (platHomeFolder(home, sizeof home) != 0) return wxString();
    folder = std::string(home) + "/.config";
  }
  return wxString::FromUTF8(folder + "/TaveloPDF/TaveloPDF.ini");
}

wxString PathLocked() { return g_path.empty() ? DefaultPath() : g_path; }

// The open profile, read from its file when that exists. Null when no path can be formed. The
// file is read and written here rather than by wxFileConfig, which needs an application object
// to find its default folder and would write with the process's umask.
wxFileConfig* ConfigLocked() {
  if (g_config) return g_config.get();
  wxString path = PathLocked();
  if (path.empty()) return nullptr;
  std::string bytes;
  std::ifstream in(path.utf8_string(), std::ios::binary);
  if (in) {
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
  }
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxLogNull quiet;  // a damaged file reads as far as it can; no log window at start-up
  g_config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  g_config->SetExpandEnvVars(false);
  return g_config.get();
}

// wxFileConfig reads '/' as a path separator: a name that holds one stays one name.
wxString Escape(const wxString& name) {
  wxString out;
  for (wxUniChar c : name) {
    if (c == '%')
      out += "%25";
    else if (c == '/')
      out += "%2F";
    else
      out += c;
  }
  return out;
}

wxString EntryPath(const wxString& section, const wxString& key) { return "/" + Escape(section) + "/" + Escape(key); }

bool ReadLocked(const wxString& section, const wxString& key, wxString& value) {
  if (section.empty() || key.empty()) return false;
  wxFileConfig* config = ConfigLocked();
  return config && config->Read(EntryPath(section, key), &value);
}

// Writes the whole profile to a new file beside the old one and renames it over: a crash leaves
// the old file or the new one, never half of either.
bool FlushLocked(wxFileConfig* config) {
  if (!g_unwritten) return true;
  std::string path = PathLocked().utf8_string();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  if (platMakeFolders(path.substr(0, slash).c_str(), 0700, nullptr, 0) != 0) return false;
  wxMemoryOutputStream out;
  {
    wxLogNull quiet;
    if (!config->Save(out, wxConvUTF8)) return false;
  }
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());  // mode 0600
  if (fd < 0) return false;
  const char* data = static_cast<const char*>(out.GetOutputStreamBuffer()->GetBufferStart());
  size_t size = size_t(out.GetSize());
  bool ok = true;
  while (ok && size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) data += n, size -= size_t(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  g_unwritten = !ok;
  return ok;
}

bool WriteLocked(const wxString& section, const wxString& key, const wxString& value) {
  if (section.empty() || key.empty()) return false;
  wxFileConfig* config = ConfigLocked();
  if (!config) return false;
  if (!config->Write(EntryPath(section, key), value)) return false;
  g_unwritten = true;
  return FlushLocked(config);
}

// Leading and trailing blanks are tolerated; anything else must be the number.
template <class T>
bool ParseNumber(const wxString& text, T& value) {
  std::string s = text.ToStdString(wxConvUTF8);
  size_t first = s.find_first_not_of(" \t");
  size_t last = s.find_last_not_of(" \t");
  if (first == std::string::npos) return false;
  const char* begin = s.data() + first;
  const char* end = s.data() + last + 1;
  if (*begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end;
}

template <class T>
wxString FormatNumber(T value) {
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? wxString::FromAscii(buffer, size_t(ptr - buffer)) : wxString();
}
}  // namespace

void ProfileSetPath(const wxString& path) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_config) {
    FlushLocked(g_config.get());
    g_config.reset();
  }
  g_unwritten = false;
  g_path = path;
}

wxString ProfileGetPath() {
  std::lock_guard<std::mutex> hold(g_lock);
  return PathLocked();
}

int GetProfileInt(const wxString& section, const wxString& key, int fallback) {
  std::lock_guard<std::mutex> hold(g_lock);
  wxString text;
  int value = 0;
  return ReadLocked(section, key, text) && ParseNumber(text, value) ? value : fallback;
}

wxString GetProfileString(const wxString& section, const wxString& key, const wxString& fallback) {
  std::lock_guard<std::mutex> hold(g_lock);
  wxString text;
  return ReadLocked(section, key, text) ? text : fallback;
}

double GetProfileDouble(const wxString& section, const wxString& key, double fallback) {
  std::lock_guard<std::mutex> hold(g_lock);
  wxString text;
  double value = 0;
  return ReadLocked(section, key, text) && ParseNumber(text, value) ? value : fallback;
}

bool WriteProfileInt(const wxString& section, const wxString& key, int value) {
  std::lock_guard<std::mutex> hold(g_lock);
  return WriteLocked(section, key, FormatNumber(value));
}

bool WriteProfileString(const wxString& section, const wxString& key, const wxString& value) {
  std::lock_guard<std::mutex> hold(g_lock);
  return WriteLocked(section, key, value);
}

bool WriteProfileDouble(const wxString& section, const wxString& key, double value) {
  std::lock_guard<std::mutex> hold(g_lock);
  return WriteLocked(section, key, FormatNumber(value));
}

void ProfileFlush() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_config) FlushLocked(g_config.get());
}
