/*
 * Helpers for the window layer: scaling tables, stored window positions, folder choice, centring,
 * per-user and installer settings, the fonts folder and a few answers for the engine. The groups
 * are largely independent, and those that keep values share the profile functions as their store.
 * A window's place goes out through SaveWindowPosition and StoredWindowRect and comes back through
 * ReadWindowPosition and KeepOnDisplays, which may shift it to fit the displays. Texts returned as
 * plain character pointers are allocated, and the caller owns them.
 */
#include "gui/view/dravikwinutils.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/toplevel.h>
#include <wx/wfstream.h>

#include "gui/view/viewhost.h"
#include "platform/appfolders.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

// ---- Screen resolution ------------------------------------------------------------------------

DisplayMetrics DisplayMetrics::At(int dpiX, int dpiY) {
  DisplayMetrics m;
  // A resolution of zero or less counts as 96, the unscaled one. The tables turn a length at 96
  // dpi into pixels, rounded down: at 144 dpi entry 10 is 10 * 144 / 96 = 15 and entry 5 is 7.
  m.dpiX = dpiX > 0 ? dpiX : 96;
  m.dpiY = dpiY > 0 ? dpiY : 96;
  m.dpiAverage = (m.dpiX + m.dpiY) / 2;
  for (int32_t i = 0; i < 256; ++i) {
    m.scaleX[i] = i * m.dpiX / 96;
    m.scaleY[i] = i * m.dpiY / 96;
    m.scaleAverage[i] = i * m.dpiAverage / 96;
  }
  return m;
}

DisplayMetrics DisplayMetrics::Measure() {
  int dpi = 96;
  // The logical resolution a layout is scaled by: the standard one times the display's scale
  // factor (the physical PPI would make every dialog depend on the monitor's size in millimetres).
  if (wxTheApp && wxDisplay::GetCount() > 0) {
    double scale = wxDisplay(0u).GetScaleFactor();
    // A factor outside 0.5 to 8 is ignored and 96 stays. The added half rounds to the nearest: a
    // standard of 96 at factor 1.25 gives 120.5, cut to 120.
    if (scale >= 0.5 && scale <= 8.0) dpi = int(wxDisplay::GetStdPPIValue() * scale + 0.5);
  }
  return At(dpi, dpi);
}

const DisplayMetrics& GetDisplayMetrics() {
  if (const ViewAppState* app = GetViewAppState()) return app->Display();
  // Without an application state the reference is to this static set, made on the first such call.
  static const DisplayMetrics standard = DisplayMetrics::At(96, 96);
  return standard;
}

// ---- Window positions -------------------------------------------------------------------------

wxRect StoredWindowRect(const wxRect& r) {
  int left = r.GetLeft(), top = r.GetTop();
  // The far edges are taken before left and top are pulled to 0, so they stay put and the window
  // shrinks: left -8 with width 808 is stored as left 0 with width 800. A left of -20 or less is
  // kept, as a window on a display further left has it.
  const int right = r.GetLeft() + r.GetWidth(), bottom = r.GetTop() + r.GetHeight();
  if (left > -20 && left < 0) left = 0;
  if (top > -20 && top < 0) top = 0;
  return wxRect(left, top, right - left, bottom - top);
}

void WriteWindowPosition(const wxString& name, const wxRect& rect, bool maximised) {
  WriteProfileString(kWindowPositionsSection, name,
                     wxString::Format("%d %d %d %d", rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight()));
  WriteProfileString(kWindowMaximisedSection, name, maximised ? "TRUE" : "FALSE");
}

void SaveWindowPosition(const wxString& name, wxWindow* window) {
  if (!window) return;
  bool maximised = false;
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) {
    // Asked before Restore, after which the window would no longer answer that it is maximised.
    maximised = top->IsMaximized();
    // The stored rectangle is the restored one.
    if (maximised || top->IsIconized()) top->Restore();
  }
  WriteWindowPosition(name, StoredWindowRect(window->GetScreenRect()), maximised);
}

// state is set even when the answer is false, and maximised wins over minimised. The other four
// are written only when all four numbers could be read, so a caller's defaults survive a missing
// or damaged entry.
bool ReadWindowPosition(const wxString& name, int& left, int& top, int& width, int& height, int& state) {
  const wxString position = GetProfileString(kWindowPositionsSection, name);
  if (GetProfileString(kWindowMaximisedSection, name) == "TRUE")
    state = 1;
  else if (GetProfileString(kWindowMinimisedSection, name) == "TRUE")
    state = -1;
  else
    state = 0;
  if (position.empty()) return false;
  // Four 32-bit numbers and their spaces take at most 47 characters, so the cut loses nothing that
  // WriteWindowPosition wrote.
  const std::string text = position.Left(99).ToStdString(wxConvUTF8);
  int l = 0, t = 0, w = 0, h = 0;
  if (std::sscanf(text.c_str(), "%d %d %d %d", &l, &t, &w, &h) != 4) return false;
  left = l, top = t, width = w, height = h;
  return true;
}

// A rectangle wholly inside one display keeps its place; one lying across two is moved into the
// work area. In a work area from 0 to 1920, left 1800 with width 400 becomes 1520. The outer max
// has the last word, so a window 2400 wide starts at 0 and runs over on the right, keeping its
// title's beginning in reach.
wxPoint KeepOnDisplays(const wxRect& stored, const std::vector<wxRect>& displays, const wxRect& work) {
  for (const wxRect& d : displays)
    if (d.Contains(stored)) return stored.GetPosition();
  const int workRight = work.GetLeft() + work.GetWidth(), workBottom = work.GetTop() + work.GetHeight();
  const int left = std::max(work.GetLeft(), std::min(stored.GetLeft(), workRight - stored.GetWidth()));
  const int top = std::max(work.GetTop(), std::min(stored.GetTop(), workBottom - stored.GetHeight()));
  return wxPoint(left, top);
}

void RestoreWindowPosition(const wxString& name, wxWindow* window) {
  if (!window) return;
  int left = 0, top = 0, width = 0, height = 0, state = 0;
  if (!ReadWindowPosition(name, left, top, width, height, state)) return;
  const unsigned count = wxDisplay::GetCount();
  if (count == 0) return;
  std::vector<wxRect> displays;
  for (unsigned i = 0; i < count; ++i) displays.push_back(wxDisplay(i).GetGeometry());
  // Three tries: the display the window is on, the one at its corner, then the first. The index
  // must be below count before wxDisplay is made from it.
  int nearest = wxDisplay::GetFromWindow(window);
  if (nearest == wxNOT_FOUND) nearest = wxDisplay::GetFromPoint(window->GetScreenRect().GetPosition());
  if (nearest == wxNOT_FOUND || unsigned(nearest) >= count) nearest = 0;
  const wxRect work = wxDisplay(unsigned(nearest)).GetClientArea();
  window->Move(KeepOnDisplays(wxRect(left, top, width, height), displays, work));
}

void RestoreDialogPosition(const wxString& name, wxWindow* dialog) { RestoreWindowPosition(name, dialog); }

// ---- Folder picker ----------------------------------------------------------------------------

bool PickFolderDialog(wxWindow* owner, const wxString& title, wxString& path, bool& chosen) {
  // The return value tells whether the dialog did its work, chosen whether a folder was picked.
  // Cancel gives true with chosen false, and path is left as it was.
  chosen = false;
  if (!wxTheApp) {
    DVKERR(DVK_ERR_NOT_READY, "PickFolderDialog: the window system is not running");
    return false;
  }
  wxDirDialog dialog(owner, title.empty() ? wxString(wxDirSelectorPromptStr) : title, path,
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  // The chooser has its own size only once it shows: centre it then, once per run (the user may
  // move it afterwards), from the first event its modal loop handles. Without an owner it stays
  // where it opens.
  if (owner) dialog.CallAfter([&dialog] { CentreWindowOnParent(&dialog); });
  const int answer = dialog.ShowModal();
  if (answer == wxID_CANCEL) return true;
  if (answer != wxID_OK) return false;
  path = dialog.GetPath();
  chosen = true;
  return true;
}

// Each sum is twice the wanted coordinate: the parent's two edges less the window's size. A parent
// at left 100, 800 wide, and a window 300 wide give 100 + 900 - 300 = 700, halved 350, which
// leaves 250 on either side.
wxPoint CentredOnParent(const wxRect& parent, const wxRect& window) {
  // Right and bottom edges outside the rectangle, as the window system gives them.
  const int32_t sumX = int32_t(parent.GetLeft()) + (parent.GetLeft() + parent.GetWidth()) - window.GetWidth();
  const int32_t sumY = int32_t(parent.GetTop()) + (parent.GetTop() + parent.GetHeight()) - window.GetHeight();
  // Halving by a shift rounds toward negative infinity (C++20 defines it for negative values).
  return wxPoint(sumX >> 1, sumY >> 1);
}

bool CentreWindowOnParent(wxWindow* window) {
  wxWindow* parent = window ? window->GetParent() : nullptr;
  if (!parent) return false;
  const wxRect own = window->GetScreenRect();
  window->SetSize(wxRect(CentredOnParent(parent->GetScreenRect(), own), own.GetSize()));
  return true;
}

// Cancel and failure both answer false here; a caller that must tell them apart needs
// PickFolderDialog.
bool BrowseForFolder(wxWindow* owner, unsigned titleId, wxString& path) {
  bool chosen = false;
  return PickFolderDialog(owner, LoadString(titleId), path, chosen) && chosen;
}

// ---- Per-user values of "GeneralInfo" -----------------------------------------------------------

namespace {
const char* const kGeneralInfo = kGeneralInfoSection;
// Any value below 256 that no account text holds as a character: zero units would cut the text.
constexpr char16_t kSecretScramble = 0x9C;
}  // namespace


// XOR with a fixed value undoes itself, so the same call scrambles a text and restores it: 0x41
// becomes 0xDD, and 0xDD becomes 0x41 again. An empty result also stands for a failed conversion.
wxString ScrambleServiceSecret(const wxString& text) {
  ichar* units = istrFromWxStringAlloc(text);
  if (!units) return wxString();
  for (ichar* u = units; *u; ++u) *u ^= kSecretScramble;
  wxString result = wxStringFromIstr(units);
  free(units);
  return result;
}

ServiceAccount ReadServiceAccount() {
  ServiceAccount account;
  account.name = GetProfileString(kGeneralInfo, "PallexUserName");
  account.secret = ScrambleServiceSecret(GetProfileString(kGeneralInfo, "PallexUserName2"));
  account.address = GetProfileString(kGeneralInfo, "PallexUserName3");
  return account;
}

// Loading and saving both take their key names from here, so they cannot drift apart.
void GetTranslateLanguageKeys(wxString& sourceKey, wxString& targetKey) {
  sourceKey = "SourceLang_Auto";
  targetKey = "TargetLang_Auto";
}

void LoadTranslateLanguages(wxString& source, wxString& target) {
  wxString sourceKey, targetKey;
  GetTranslateLanguageKeys(sourceKey, targetKey);
  source = GetProfileString(kGeneralInfo, sourceKey);
  target = GetProfileString(kGeneralInfo, targetKey);
}

void SaveTranslateLanguages(const wxString& source, const wxString& target) {
  wxString sourceKey, targetKey;
  GetTranslateLanguageKeys(sourceKey, targetKey);
  // An empty language is not written, so the value stored earlier stays.
  if (!source.empty()) WriteProfileString(kGeneralInfo, sourceKey, source);
  if (!target.empty()) WriteProfileString(kGeneralInfo, targetKey, target);
}

// ---- Installer settings -------------------------------------------------------------------------

namespace {
// A value that no setting holds, to tell a missing value from an empty one.
const wxString kMissing = wxString::FromUTF8("\x1f\x1e(missing)");

// The marker and texts of 512 characters or more count as missing, which lets the next source
// answer. An empty value passes and so takes precedence over the fallback.
bool deliverable(const wxString& value) { return value != kMissing && value.length() < 512; }
}  // namespace

wxString GetInstallerSettingsPath() {
  char folder[APP_PATH_SIZE];
  if (!GetAppFolder(APP_FOLDER_COMMON_DATA, folder) || !folder[0]) return wxString();
  return wxString::FromUTF8(folder) + "/installer.ini";
}

const wxString& ReadRegistrySetting(wxString& result, const wxString& keyPart1, const wxString& keyPart2,
                                    const wxString* valueName, const wxString& fallback) {
  const wxString section = "SOFTWARE/" + keyPart1 + "/" + keyPart2;
  const wxString name = valueName ? *valueName : wxString("(Default)");
  // Set first, so that each early return below leaves a usable answer. The user's profile comes
  // before the installer's file, and the fallback stands when neither delivers.
  result = fallback;
  wxString value = GetProfileString(section, name, kMissing);
  if (deliverable(value)) {
    result = value;
    return result;
  }
  const wxString path = GetInstallerSettingsPath();
  if (path.empty() || !wxFileExists(path)) return result;
  wxFileInputStream input(path);
  if (!input.IsOk()) return result;
  wxFileConfig installation(input);
  // The leading slash makes the path absolute, and the slashes within section name nested groups.
  // result changes only when the value read passes the same test as the profile's.
  if (installation.Read("/" + section + "/" + name, &value) && deliverable(value)) result = value;
  return result;
}

const wxString& ReadRegistrySetting(wxString& result, const wxString& keyPart1, const wxString& keyPart2,
                                    const wxString* valueName, unsigned fallbackId) {
  // The loaded string lives only to the end of this statement; the reference returned is to
  // result, so it stays good.
  return ReadRegistrySetting(result, keyPart1, keyPart2, valueName, LoadString(fallbackId));
}

// ---- Fonts folder -----------------------------------------------------------------------------

char* getSystemFontPath() {
  // fontconfig's folders in its order; the first that exists is the machine's fonts folder.
  if (FcConfig* config = FcConfigGetCurrent()) {
    if (FcStrList* dirs = FcConfigGetFontDirs(config)) {
      char* found = nullptr;
      while (FcChar8* dir = FcStrListNext(dirs)) {
        const char* text = reinterpret_cast<const char*>(dir);
        if (dvkIsFolder(text)) {
          // Copied before FcStrListDone, because the strings of the list go with it.
          found = dvkStrdup(text);
          break;
        }
      }
      FcStrListDone(dirs);
      if (found) {
        DVKLOG("getSystemFontPath() = '%s'", found);
        return found;
      }
    }
  }
  if (dvkIsFolder("/usr/share/fonts")) return dvkStrdup("/usr/share/fonts");
  // A word the user wrote into "fontpath.txt" beside the program, taken as it is.
  char folder[APP_PATH_SIZE];
  if (GetAppFolder(APP_FOLDER_PROGRAM, folder) && folder[0]) {
    const std::string file = std::string(folder) + "/fontpath.txt";
    FILE* f = dvkFileExists(file.c_str()) ? dvkFOpen(file.c_str(), "r") : nullptr;
    if (f) {
      char word[512];
      // Reads up to the first white space; 511 characters and the closing zero just fill the
      // buffer.
      const int read = std::fscanf(f, "%511s", word);
      fclose(f);
      if (read == 1) return dvkStrdup(word);
    }
  }
  AfxMessageBox(
      "Cannot determine system font path. \n\nPlease write your system font path (typically /usr/share/fonts)\n"
      "into a file called 'fontpath.txt' in the same folder as the program\nand restart it.",
      MB_OK);
  return nullptr;
}

// ---- The engine's glue ------------------------------------------------------------------------

ichar* GetNewDocumentTemplatePath() {
  if (!GetViewAppState()) return nullptr;
  char path[APP_PATH_SIZE];
  GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, path);
  return utf8toistrAlloc(path);
}

// With three untitled documents counted and a fourth being made the answer is 4; without an
// application state it is 0.
int GetUntitledDocumentNumber() {
  const ViewAppState* app = GetViewAppState();
  // The flag counts the document being made while the document object creates it.
  return app ? app->m_nUntitledCount + (app->m_bCreatingNewDoc ? 1 : 0) : 0;
}

void SleepOneSecond() { SleepMilliseconds(1000); }

void SleepMilliseconds(unsigned milliseconds) {
  // Blocks the calling thread for at least this long; on the window thread no events are handled
  // meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
