// Utilities the whole user interface shares: window positions in the profile, the folder picker,
// per-user values, installer settings, the fonts folder, the screen resolution and its scale
// tables, and the locale and text helpers (dravikwinutils_text.cpp).
#pragma once
#include <cstdint>
#include <ctime>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "gui/controls/appprefs.h"
#include "runtime/dvktypes.h"

class wxWindow;
class wxFont;

// ---- Screen resolution ------------------------------------------------------------------------
// The screen's resolution and its scale tables. The application measures them once at start-up,
// before the main frame exists, and keeps them.
struct DisplayMetrics {
  int dpiX = 96, dpiY = 96, dpiAverage = 96;
  // Entry i is i scaled from 96 DPI to the screen's resolution (truncated): a pixel size designed
  // at 96 DPI (below 256) is looked up here instead of multiplied.
  int32_t scaleX[256], scaleY[256], scaleAverage[256];

  // The values and tables for a given resolution; non-positive values count as 96.
  static DisplayMetrics At(int dpiX, int dpiY);
  // Measures the screen (96 by 96 without a display).
  static DisplayMetrics Measure();
};
// The application's metrics; those of 96 DPI without the application.
const DisplayMetrics& GetDisplayMetrics();

// ---- Window positions -------------------------------------------------------------------------
// Profile sections; the window name (each dialog passes its own fixed one) is the value name.
inline constexpr const char* kWindowPositionsSection = "Window Positions";
inline constexpr const char* kWindowMaximisedSection = "Window Maximised";
inline constexpr const char* kWindowMinimisedSection = "Window Minimised";

// Stores the window's restored rectangle and whether it was maximised.
void SaveWindowPosition(const wxString& name, wxWindow* window);
// Moves the window to its stored place, kept on a visible display; size and state are not applied.
void RestoreWindowPosition(const wxString& name, wxWindow* window);
void RestoreDialogPosition(const wxString& name, wxWindow* dialog);
// The stored place; state 1 maximised, -1 minimised, 0 normal. False when no place of four integers
// is stored (state is still set).
bool ReadWindowPosition(const wxString& name, int& left, int& top, int& width, int& height, int& state);

// The rectangle as stored: a left or top edge between -19 and -1 becomes 0 (the window frame's
// shadow hangs over the display's edge); the far edges stay where they were.
wxRect StoredWindowRect(const wxRect& windowRect);
// Writes an already corrected rectangle and the maximised flag.
void WriteWindowPosition(const wxString& name, const wxRect& rect, bool maximised);
// Where a stored rectangle goes: unchanged when one display contains it entirely, otherwise pulled
// into workArea (the work area of the display nearest to the window).
wxPoint KeepOnDisplays(const wxRect& stored, const std::vector<wxRect>& displays, const wxRect& workArea);

// ---- Folder picker ----------------------------------------------------------------------------
// Shows the folder chooser titled with string titleId; true when the user chose a folder (path
// then holds it). path's value on entry is where the chooser starts.
bool BrowseForFolder(wxWindow* owner, unsigned titleId, wxString& path);
// True when the chooser ran; chosen tells whether a folder was taken (path is only changed then).
// With an owner, the chooser is centred over it once, when it first shows at its own size.
bool PickFolderDialog(wxWindow* owner, const wxString& title, wxString& path, bool& chosen);
// Where a window goes centred over its parent: from the two whole window rectangles (screen
// coordinates), half of the sums of the parent's edges less the window's size, halved with an
// arithmetic shift (toward negative infinity: -903 gives -452, which shows on displays left of or
// above the first one). Not kept on any display.
wxPoint CentredOnParent(const wxRect& parent, const wxRect& window);
// Moves the window, at its size, centred over its parent (a dialog's owner); false with nothing
// moved when it has none.
bool CentreWindowOnParent(wxWindow* window);

// ---- Per-user values of "GeneralInfo" -----------------------------------------------------------
// The user's name (GetProfileUserName ...) is in gui/controls/appprefs.h.

// The online translation service account; the secret is stored scrambled (it keeps the value from
// being read at a glance; the profile file's permissions are what protect it).
struct ServiceAccount {
  wxString name, secret, address;
};
ServiceAccount ReadServiceAccount();
// Scrambles or unscrambles (the same operation) the stored secret.
wxString ScrambleServiceSecret(const wxString& text);

void GetTranslateLanguageKeys(wxString& sourceKey, wxString& targetKey);
void LoadTranslateLanguages(wxString& source, wxString& target);
// Writes each of the two that is not empty.
void SaveTranslateLanguages(const wxString& source, const wxString& target);

// ---- Installer settings -------------------------------------------------------------------------
// What the installer and the user set outside the program: first the per-user profile's section
// "SOFTWARE/<keyPart1>/<keyPart2>", then the installation's defaults file (an INI file with the
// same sections). valueName null reads the key's default value (value name "(Default)"). A value of
// 512 characters or more is not taken from that source. result gets fallback when neither has it.
const wxString& ReadRegistrySetting(wxString& result, const wxString& keyPart1, const wxString& keyPart2,
                                    const wxString* valueName, const wxString& fallback = wxString());
const wxString& ReadRegistrySetting(wxString& result, const wxString& keyPart1, const wxString& keyPart2,
                                    const wxString* valueName, unsigned fallbackId);
// The installation's defaults file: "installer.ini" in the all-users data folder.
wxString GetInstallerSettingsPath();

// ---- Fonts folder and the engine's glue -------------------------------------------------------
// The machine's fonts folder (fontconfig's first existing folder, else /usr/share/fonts, else the
// word in the program's "fontpath.txt") as a new UTF-8 text (free with free()), or null after
// telling the user.
char* getSystemFontPath();
// A new copy (free with free()) of the new-document template's path; null without the application.
ichar* GetNewDocumentTemplatePath();
// The number an untitled document carries; 0 without the application.
int GetUntitledDocumentNumber();
// Block the calling thread (any thread).
void SleepOneSecond();
void SleepMilliseconds(unsigned milliseconds);

// ---- Locale and text helpers (dravikwinutils_text.cpp) -------------------------------------------
// 16-bit engine text and window text: surrogate pairs join, a lone surrogate becomes U+FFFD.
wxString wxStringFromIstr(const ichar* text);
// A new 16-bit copy (free with free()).
ichar* istrFromWxStringAlloc(const wxString& text);
// Texts put into combo boxes byte by byte from 8-bit texts (one character per byte) are decoded
// again with the user's code page. GTK texts are Unicode: items holding a character above 255 were
// not made that way and are left alone.
void FixComboBoxCodePage(wxWindow* dialog);
// The Windows ANSI code page that goes with a POSIX locale name ("ru_RU.UTF-8" -> 1251); 1252 for
// the C locale, 0 for a language without one.
unsigned GetLocaleAnsiCodePage(const char* localeName);
// The code page of the calling thread's character-type locale.
unsigned GetThreadAnsiCodePage();
// text's characters taken as bytes and decoded with codePage; text itself when a character is above
// 255 or the code page has no converter.
wxString RecodeNarrowText(const wxString& text, unsigned codePage);

// Names a date or time pattern shows; index 0 is Sunday, January.
struct LocaleNames {
  wxString dayAbbrev[7], day[7], monthAbbrev[12], month[12];
  wxString am, pm;
};
// The user's short-date and time patterns in the letters below ("dd/MM/yyyy", "h:mm tt") and the
// names of their locale.
wxString GetLocaleShortDatePattern();
wxString GetLocaleTimePattern();
LocaleNames GetLocaleNames();
// Walks a pattern: d dd ddd dddd, M MM MMM MMMM, y yy yyyy for dates; H HH h hh m mm s ss t tt for
// times; text in single quotes is literal ('' is a quote). when null: the time could not be
// converted (numbers 0 in dates, -1 in times with the afternoon designator).
wxString FormatDatePattern(const wxString& pattern, const std::tm* when, const LocaleNames& names);
wxString FormatTimePattern(const wxString& pattern, const std::tm* when, const LocaleNames& names);
// Seconds since 1970 (UTC) shown in local time with the user's patterns.
void FormatLocaleDate(wxString& result, int64_t time);
void FormatLocaleTime(wxString& result, int64_t time);
// A signature's or certificate's time as the signature dialogs show it: locale time, a blank and the
// locale date; empty for none (0).
wxString FormatSigTime(int64_t time);

// The system's text for an error number (errno); string 2000 when it has none.
void FormatSystemMessage(unsigned code, wxString& result);
// The calling thread's errno as a new text with a line break (free with free()); null for 0.
ichar* GetLastErrorText();
// Checked decoding: malformed sequences become U+FFFD; null gives an empty text.
void Utf8ToString(wxString& result, const char* utf8);
// Field index of text cut at separator (field 0 at the start); empty past the last field.
void GetDelimitedField(wxString& result, int index, const wxString& text, const wxString& separator);
// The localised default name of a new form field ("Text", "Button", "Check Box", "Combo", "Group",
// "List Box", "Choice"), in a per-thread buffer of 64 bytes overwritten by the next call; the input
// when it is none of them or its text does not load.
const char* LocaliseFieldTypeName(const char* name);
// Gives control 1135 of the dialog a wide-coverage Unicode variant of the dialog's font, made once
// into font.
void ApplyUnicodeFont(wxWindow* dialog, wxFont& font);
