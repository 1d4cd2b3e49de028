// The safety nets of a document: the timed autosave, the recovery of an autosave file that
// outlived its document, and the backup of the old file when a document is saved over itself.
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "document/dvkdoc.h"
#include "document/zpdoc_state.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/filewindows.h"
#include "gui/view/docprogress.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "runtime/ichar.h"
#include "platform/gui/dialog.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"

namespace {

// The autosave clock of the process: the clock (replaced by tests) and, as autosave counts time,
// whether any document has been checked yet.
struct AutosaveClockState {
  std::mutex lock;
  std::function<int64_t()> now;  // empty: the monotonic clock
  int64_t msPerSecond = 1000;
  bool notStarted = true;
};

AutosaveClockState& clockState() {
  static AutosaveClockState state;
  return state;
}

void status(const wxString& text) {
  if (ViewHost* frame = ViewHost::Get()) frame->ShowStatusText(text);
}

// Copies the file at source into fd (a file just made for it) and makes it durable. 0, or errno.
int copyInto(int fd, const char* source) {
  int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  char buffer[1 << 16];
  int error = 0;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(fd, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = errno;
        break;
      }
      done += w;
    }
    if (error) break;
  }
  close(in);
  if (!error && fsync(fd) != 0) error = errno;
  return error;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Copies source to target through a new file beside the target (mkstemp: never a link or a file
// someone planted) that takes the target's place only when complete. 0, or errno.
int copyReplacing(const char* source, const std::string& target) {
  std::string temp = folderOf(target) + "/.tvcopy-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  int error = copyInto(fd, source);
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error) unlink(temp.c_str());
  return error;
}

}  // namespace

// ---- Clock ------------------------------------------------------------------------------------

int64_t MonotonicSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SetAutosaveClock(std::function<int64_t()> clock, int64_t msPerSecond) {
  AutosaveClockState& state = clockState();
  std::lock_guard<std::mutex> hold(state.lock);
  state.now = std::move(clock);
  state.msPerSecond = state.now ? std::max<int64_t>(msPerSecond, 1) : 1000;
}

int64_t AutosaveTimerMs(int64_t clockSeconds) {
  AutosaveClockState& state = clockState();
  std::lock_guard<std::mutex> hold(state.lock);
  return clockSeconds * state.msPerSecond;
}

int64_t AutosaveNow() {
  std::function<int64_t()> clock;
  {
    AutosaveClockState& state = clockState();
    std::lock_guard<std::mutex> hold(state.lock);
    clock = state.now;
  }
  return clock ? clock() : MonotonicSeconds();
}

// ---- Autosave ---------------------------------------------------------------------------------

void COrvaloUnekDoc::Modify(bool modified) {
  if (modified) m_changedSinceAutosave = true;
  wxDocument::Modify(modified);
}

void COrvaloUnekDoc::TouchAutosaveClock() { m_autosaveTime = AutosaveNow(); }

bool COrvaloUnekDoc::Autosave() {
  AppPrefs* prefs = GetAppPrefs();
  COrvaloUnekView* view = GetPageView();
  DVKDoc* editor = GetEditorDoc();
  if (!prefs || !prefs->autoSave || !view || !editor || view->HasAutosaveTimer()) return false;
  // A save or another operation under way has the document (its progress window let this run):
  // the next idle check after it writes.
  if (DocWorkUnderWay()) return false;
  const int64_t now = AutosaveNow();
  ZPDoc* pdf = GetPdfDoc();
  const int32_t undoDepth = zpDocGetUndoCount(pdf);
  if (IsModified() && (undoDepth != m_autosaveUndoMark || m_changedSinceAutosave)) {
    if (clockState().notStarted) {
      clockState().notStarted = false;
      m_autosaveTime = now;
    }
    const int64_t interval = int64_t(prefs->autoSaveInterval > 0 ? prefs->autoSaveInterval : 9) * 60;
    if (now - m_autosaveTime < interval) {
      // The rest of the interval on the view's timer; this check leaves the clock where it is.
      view->StartAutosaveTimer(AutosaveTimerMs(interval - (now - m_autosaveTime)));
      return false;
    }
    status(LoadString(2449));
    wxBusyCursor wait;
    SetEngineAuthorName();
    // Failures stay silent: the next change tries again.
    if (int rc = zpDocAutosave(pdf, GetPathName().c_str(), 0, nullptr))
      DVKLOG("autosave failed: %d %s", rc, dvkErrorGetMessage());
    dvkErrorClear();
    view->RedrawAll();
    zpDocClearObjStates(pdf);
    status(LoadString(57345));
    m_autosaveUndoMark = undoDepth;
    m_changedSinceAutosave = false;
  }
  m_autosaveTime = now;
  return false;
}

void SetEngineAuthorName() {
  ichar* name = utf8toistrAlloc(GetProfileUserName().utf8_str());
  zpSetUserName(name);
  free(name);
}

// ---- Backups ----------------------------------------------------------------------------------

int MakeBackupName(std::string& result, const char* path, bool create) {
  result.clear();
  if (!path || !*path) return 0;
  const std::string whole(path);
  const std::string folder = folderOf(whole);
  const size_t slash = whole.rfind('/');
  const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
  auto named = [&](int number) {
    char suffix[16] = "";
    if (number) snprintf(suffix, sizeof suffix, "%02d", number);
    return folder + "/" + base + " backup" + suffix + (ext.empty() ? "" : ".") + ext;
  };
  result = named(0);
  if (!create) return 0;
  for (int i = 0;;) {
    struct stat status;
    if (lstat(result.c_str(), &status) != 0) return 0;
    if (unlink(result.c_str()) == 0) return 0;
    const int error = errno;
    if (++i > 10) {
      DVKERR(DVK_ERR_WRITE_FAILED, "Cannot delete the old backup '%s': %s", result.c_str(), strerror(error));
      return DVK_ERR_WRITE_FAILED;
    }
    result = named(i);
  }
}

int MakeBackupCopy(const char* path, int* outError) {
  if (outError) *outError = 0;
  AppPrefs* prefs = GetAppPrefs();
  if ((prefs && !prefs->backupOnSave) || zpGetSaveRetainObjects()) return 0;
  if (!path || !*path) {
    DVKERR(6, "%s", "Invalid filename for backup");
    return 6;
  }
  std::string backup;
  if (int rc = MakeBackupName(backup, path, true)) return rc;
  status(wxString::FromUTF8("Creating Backup..."));
  struct stat original;
  int error = stat(path, &original) != 0 ? errno : 0;
  if (!error) {
    // A new file only: a name someone made in the meantime (a link to another file) is refused.
    int fd = open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, original.st_mode & 0777);
    if (fd < 0) {
      error = errno;
    } else {
      fchmod(fd, original.st_mode & 07777);
      error = copyInto(fd, path);
      if (close(fd) != 0 && !error) error = errno;
      if (error) unlink(backup.c_str());
    }
  }
  status(LoadString(57345));
  if (!error) return 0;
  if (outError) *outError = error;
  DVKERR(22, "Cannot write backup file '%s'", backup.c_str());
  return 22;
}

// ---- Recovery ---------------------------------------------------------------------------------

bool SaveRecoveredAutosave(std::string& recovered, const char* autosavePath, const char* docPath) {
  recovered.clear();
  wxFileName document(wxString::FromUTF8(docPath));
  wxString filter;
  if (!LoadString(2323, filter)) filter = "PDF Document (*.pdf)|*.pdf|";
  if (filter.EndsWith("|")) filter.RemoveLast();
  CMvFileDialog chooser(false, wxString(), document.GetName() + " (recovered).pdf", wxFD_OVERWRITE_PROMPT, filter,
                        wxTheApp ? wxTheApp->GetTopWindow() : nullptr, LoadString(949), document.GetPath());
  if (chooser.DoModal() != IDOK) return false;
  const std::string target = GetChosenPath(chooser).utf8_string();
  if (target.empty() || target.size() > 511) return false;
  if (int error = copyReplacing(autosavePath, target)) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Cannot copy '%s' to '%s': %s", autosavePath, target.c_str(), strerror(error));
    return false;
  }
  dvkUnlink(autosavePath);
  recovered = target;
  return true;
}
