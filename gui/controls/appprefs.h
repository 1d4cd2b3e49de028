// The application's preferences record: what the user's preference file says, read everywhere
// through GetAppPrefs. The application fills it at start-up and writes it back at shutdown
// (gui/controls/orvalounekgui.h).
#pragma once
#include <cstdint>

#include <wx/string.h>

#include "export/dvkexportprefs.h"
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct ZPDoc;

// One row of the export's character encodings.
struct CharEncoding {
  ichar* displayName;  // owned 16-bit text
  char* converterName;  // owned
  char* charsetName;  // owned
  int fontCharset;  // the Windows font character set
};

// The export's settings are the engine's record (export/dvkexportprefs.h), which the window reads
// and writes through the engine; the rest are the window's own.
struct AppPrefs : DVKExportPrefs {
  // ---- Application ----
  char* language;  // of the text tools
  char* hunspellSuffix;  // spelling dictionary name
  char* serviceGuid;  // installation id of the summary service; null when the file has no key
  int openDocInNewTab;
  char* rulerUnits;
  char* paraUnits;
  int hyphenation;
  int ignoreNumbers, ignoreUppercase, ignoreNonLatin;
  int smartQuotes;
  int showRecentFiles;
  int showInvisibles;
  int showChanges;
  int changeColour;
  int showTextPopups;
  int defaultTool;
  int showFields;
  int showOutlines;  // never taken from the file
  int showTextBoxes;
  int autoSave;
  int autoSaveInterval;  // minutes
  int wrapSingleLineParas;
  int removeRedundantClips;
  int subsetFonts;
  int rulerVisible;
  int oversetAsk, checkOverset, oversetRemedy;
  int pasteWithFormatting;
  int pasteInOriginalPos;
  int addProducerInfo;
  char charsetFile[512];
  int searchBoldItalic;
  int backupOnSave;
  char fontName[100], textPlusFontName[100];
  char fontSize[20], textPlusFontSize[20];
  int includeCroppedText, detectBold, detectUnderlines, detectTabs, detectLists;
  int saveAsPdf14;
  int smoothLines;
  int defaultZoom;
  int overrideOpenAction;
  int redactColour;
  ichar* redactLabel;  // null when unset
  int batchPages;
  int updateCheck;

  // ---- Not stored in the file ----
  int diagnosticMode;  // the Advanced page's diagnostic editing mode, for as long as the program runs
  int loaded;  // set by the loader; shutdown saves only a loaded record
  int firstStart;  // set by the frame's set-up; start-up opens the welcome document
  CharEncoding* encodings;
  int encodingCount;
  DVKBuffer* buffer;  // created empty at start-up
  char* builtInFontsDir;  // folder kind 17, 513 bytes
  char* builtInFontsIndex;  // file kind 23, 513 bytes
  char productDataPath[512];  // file kind 21
  char wordMapPath[512];  // file kind 22
  int exportSmallA, exportSmallB;  // the export's constants 2 and 3
  float exportScale, exportRatioA, exportRatioB;  // 1.0, 0.6392, 0.8824
  // The answer to deleting text hidden by clips after a reflow: 1 delete, 0 keep (the start).
  int deleteClippedText;
  // The mark-for-export mode, for as long as the program runs: the editor shows the frames of all
  // text boxes and hatches those marked for export.
  int markForExport;
  // The document an export command runs on (borrowed), set by the command for as long as it runs;
  // null otherwise. Its file path names the output.
  ZPDoc* exportDoc;
  char exportDocPath[512];
};

// The one record of the process (never null; valid once the application's start-up, or a test, has
// filled it from the preference file).
AppPrefs* GetAppPrefs();

// ---- The user's name, from the profile's per-user section "GeneralInfo" ---------------------------
inline constexpr const char* kGeneralInfoSection = "GeneralInfo";
wxString GetProfileUserName();
bool HasProfileUserName();
// The batch size the "Num Batch Pages" preference gives (150 when it is unset or not positive):
// runs over more pages than this are done in batches saved to numbered files, without undo.
int BatchPagesOrDefault(int preference);
void SetProfileUserName(const wxString& name);
