// The application's preferences record, its preference file, and the texts that name the product.
//
// The record is filled at start-up from the user's preference file (section "PREFS" of an engine
// preference file, owner "PALLEX", version 100), read everywhere through GetAppPrefs and written
// back at shutdown. Numbers in the file are written and read without the process locale.
#pragma once
#include <string>
#include <cstdint>

#include <wx/string.h>

#include "gui/controls/appprefs.h"
#include "runtime/dvktypes.h"

struct DVKPrefs;
struct DVKBuffer;

// ---- The preference file ----
// Writes the default value of every key that a new file holds into the section "PREFS".
int appPrefsSetDefaults(DVKPrefs* file);
// Fills the record from the file's section "PREFS" (the record's old texts are freed first) and
// marks it loaded. productName (UTF-8) picks edition-specific defaults.
int appPrefsLoad(AppPrefs* prefs, const DVKPrefs* file, const char* productName);
// Writes the record's values into the file's section "PREFS".
int appPrefsSave(const AppPrefs* prefs, DVKPrefs* file);
// Frees the record's texts and clears their pointers; safe on a record without them.
void appPrefsFreeTexts(AppPrefs* prefs);
// The unit table's index of the ruler units (paragraph 0) or paragraph units (paragraph 1): 0
// inches, 1 centimetres, 2 millimetres, 3 points, 4 picas; an unknown name is replaced by
// "Centimeters" (ruler) or "Millimeters" (paragraph) and gives that index.
int appPrefsGetUnits(AppPrefs* prefs, int paragraph);
// The engine's unit code of the same units: the index + 1 (1 inches ... 5 picas).
int appPrefsGetUnitsCode(AppPrefs* prefs, int paragraph);
// The highlight colours of changed text, by the "Change Colour" preference: the nine the Editing
// page lists (with their names), then black and white. Another index gives the first row.
struct ChangeColour {
  const char* name;  // null for the rows the page does not list
  int red, green, blue;
};
constexpr int CHANGE_COLOUR_LISTED = 9;
const ChangeColour& appPrefsChangeColour(int index);

// The export's text formats ("Output Format") and picture formats ("Image Format"). A text format
// 0 "Plain Text" ... 8 "Microsoft Word"; 5 and 6 are EPUB, 7 to 9 the word-processor formats, which
// write no separate pictures. Picture formats 0 "JPEG", 1 "JPEG (progressive)", 2 "Tiff",
// 3 "Tiff (multipage)", 5 "PNG", 6 "EPS"; 4 has no name. Names are empty for other codes.
constexpr int EXPORT_TEXT_FORMAT_COUNT = 9;
const char* GetTextFormatName(int code);
bool isEpubFormat(int code);
bool isWordProcessorFormat(int code);
const char* GetImageFormatName(int code);
// The code of a picture format's name; 0 (JPEG) for a name that is none of them.
int GetImageFormatCode(const char* name);

// The one-line summary of the export settings the export dialogs show ("HTML 4 with layout,
// hyperlinks + PNG, render pages."); forThreads: for the export of article threads, which keeps no
// layout.
std::string appPrefsExportSummary(const AppPrefs* prefs, bool forThreads);

// The English name of a row of the unit table (stored in "Ruler Units"); null past the last row.
const char* appPrefsUnitName(int index);

// The user's preference file (file kind 5) over the defaults; a file that cannot be read is
// replaced by the installed default file (kind 6), else the defaults alone. Null with
// DVK_ERR_BAD_FILENAME "Orvalo Prefs File Invalid" for a file of another owner or a version above
// 100, or when the copied default file still cannot be read. The caller frees the record
// (dvkPrefsFree).
DVKPrefs* LoadPrefsFile();

// Loads the record at start-up; *loadedOut = 1 on success. Null when the file cannot be had.
AppPrefs* initOrvaloPreferences(int* loadedOut);
// Writes the record to the user's preference file; 0 or the engine's error code.
int SaveAppPrefsFile();
// Shutdown: saves a loaded record, then frees what it owns.
void FreeAppPrefs();

// The character encodings of the export (38 rows), names from the string table when it has them.
int BuildEncodingsTable(AppPrefs* prefs);
void FreeEncodingsTable(AppPrefs* prefs);

// Writes the export's file location into the record and runs the export; false when it did not
// run (the error has been shown unless the user cancelled).
bool ExportToPath(const char* path, AppPrefs* prefs);

// ---- Product texts ----
const wxString& GetProductName();
void GetVersionNumbers(int* major, int* minor, wxString* build);
wxString GetBuildTag();
wxString GetPlatformText();
// Shows the product name with its version ("5.0.0").
