/*
 * Carries the program's settings between a preference file and the shared AppPrefs record, and
 * derives export summaries, units, encodings and export jobs from that record. Key tables drive
 * the defaults, the load and the save. initOrvaloPreferences must run first: it reads the file
 * through LoadPrefsFile, empties the record, fills it with appPrefsLoad and adds the encodings
 * table. FreeAppPrefs ends the cycle by saving a record marked as loaded and then releasing what
 * it owns. ExportToPath takes its document from the same record, so that has to be set after
 * initialisation.
 */
#include "gui/controls/orvalounekgui.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <sys/stat.h>

#include "document/zpdocapi.h"
#include "gui/controls/exportjob.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/progressdialog.h"
#include "platform/appfolders.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "export/dvkexportprefs.h"
#include "platform/random.h"
#include "runtime/version.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "runtime/prefskeys.h"
#include "runtime/prefsread.h"
#include "runtime/prefswrite.h"

namespace {
constexpr const char* kSection = "PREFS";
constexpr const char* kOwner = "PALLEX";
// LoadPrefsFile refuses a file stamped higher than this and accepts lower ones: 99 loads, 101 does
// not.
constexpr int32_t kVersion = 100;

// ---- The keys of the section, as tables ----
using prefkeys::Read;
using prefkeys::Write;
using NumberKey = prefkeys::Number<AppPrefs>;
using TextKey = prefkeys::Text<AppPrefs>;
using WideKey = prefkeys::Wide<AppPrefs>;

// One row per number serves SetDefaults, Load and the loop in appPrefsSave, so a key added here
// takes part in all three. Exceptions are made by field in the functions themselves: showOutlines
// when saving, and batchPages, defaultZoom and overrideOpenAction when loading.
const NumberKey kNumbers[] = {
    // Application
    {"OpenDocInNewTab", &AppPrefs::openDocInNewTab, Read::Int, 0, Write::Int, 0, Write::Int, false},
    {"Hyphenation", &AppPrefs::hyphenation, Read::Bool, 0, Write::Bool, 1, Write::Bool, false},
    {"Ignore numbers", &AppPrefs::ignoreNumbers, Read::Bool, 0, Write::Bool, 1, Write::Bool, false},
    {"Ignore Uppercase", &AppPrefs::ignoreUppercase, Read::Bool, 0, Write::Bool, 1, Write::Bool, false},
    {"Ignore non latin", &AppPrefs::ignoreNonLatin, Read::Bool, 0, Write::Bool, 1, Write::Bool, false},
    {"Smart Quotes", &AppPrefs::smartQuotes, Read::Bool, 0, Write::Bool, 1, Write::Bool, false},
    {"Show Recent Files", &AppPrefs::showRecentFiles, Read::Bool, 0, Write::Bool, 1, Write::Bool, false},
    {"Show Invisibles", &AppPrefs::showInvisibles, Read::Bool, 0, Write::None, 0, Write::Bool, false},
    {"Show Changes", &AppPrefs::showChanges, Read::Bool, 0, Write::Bool, 0, Write::Bool, false},
    {"Change Colour", &AppPrefs::changeColour, Read::Int, 0, Write::None, 0, Write::Int, false},
    {"Show Text Popups", &AppPrefs::showTextPopups, Read::Bool, 1, Write::Bool, 1, Write::Bool, false},
    {"Default Tool", &AppPrefs::defaultTool, Read::Int, 0, Write::None, 0, Write::Int, false},
    {"Show Fields", &AppPrefs::showFields, Read::Bool, 0, Write::Bool, 0, Write::Bool, false},
    // Read and dropped: the outlines always start hidden.
    {"Show Outlines", &AppPrefs::showOutlines, Read::None, 0, Write::Bool, 0, Write::Bool, false},
    {"Show Text Boxes", &AppPrefs::showTextBoxes, Read::Bool, 0, Write::Bool, 0, Write::Bool, false},
    {"Do Auto Save", &AppPrefs::autoSave, Read::Bool, 0, Write::Bool, 0, Write::Bool, false},
    {"Auto Save Interval", &AppPrefs::autoSaveInterval, Read::Int, 9, Write::Int, 15, Write::Int, false},
    {"Word-wrap Single-Line Paras", &AppPrefs::wrapSingleLineParas, Read::Bool, 0, Write::Bool, 0, Write::Bool, false},
    {"Remove Redundant Clips", &AppPrefs::removeRedundantClips, Read::Bool, 0, Write::Bool, 1, Write::Bool, false},
    {"Subset Fonts", &AppPrefs::subsetFonts, Read::None, 1, Write::Bool, 1, Write::Bool, false},
    {"Ruler Visible", &AppPrefs::rulerVisible, Read::Bool, 1, Write::Bool, 1, Write::Bool, false},
    {"Overset Ask", &AppPrefs::oversetAsk, Read::Bool, 0, Write::Bool, 1, Write::Bool, false},
    {"Check for Overset", &AppPrefs::checkOverset, Read::Bool, 1, Write::Bool, 1, Write::Bool, false},
    {"Overset Remedy", &AppPrefs::oversetRemedy, Read::Bool, 0, Write::None, 0, Write::Bool, false},
    {"Paste With Formatting", &AppPrefs::pasteWithFormatting, Read::Int, 1, Write::Int, 1, Write::Int, false},
    {"Paste in Original Pos", &AppPrefs::pasteInOriginalPos, Read::Int, 0, Write::Int, 0, Write::Int, false},
    {"Add Pallex Info", &AppPrefs::addProducerInfo, Read::Int, 1, Write::Int, 2, Write::Int, false},
    {"Search Bold Italic", &AppPrefs::searchBoldItalic, Read::Bool, 0, Write::Int, 0, Write::Bool, false},
    {"Backup On Save", &AppPrefs::backupOnSave, Read::Bool, 1, Write::None, 0, Write::Bool, false},
    {"Include Cropped Text", &AppPrefs::includeCroppedText, Read::Bool, 1, Write::None, 0, Write::Bool, false},
    {"Detect Bold", &AppPrefs::detectBold, Read::Bool, 1, Write::None, 0, Write::Bool, false},
    {"Detect Underlines", &AppPrefs::detectUnderlines, Read::Bool, 1, Write::None, 0, Write::Bool, false},
    {"Detect Tabs", &AppPrefs::detectTabs, Read::Bool, 1, Write::None, 0, Write::Bool, false},
    {"Detect Lists", &AppPrefs::detectLists, Read::None, 0, Write::None, 0, Write::Bool, false},
    {"Save as PDF 1.4", &AppPrefs::saveAsPdf14, Read::Bool, 0, Write::None, 0, Write::Bool, false},
    {"Smooth Lines", &AppPrefs::smoothLines, Read::Bool, 1, Write::None, 0, Write::Bool, false},
    {"Default Zoom", &AppPrefs::defaultZoom, Read::Int, 1, Write::None, 0, Write::Int, false},
    {"Override Open Action", &AppPrefs::overrideOpenAction, Read::Bool, 0, Write::None, 0, Write::Bool, false},
    {"Redact Colour", &AppPrefs::redactColour, Read::Int, 0, Write::Int, 0, Write::Int, false},
    {"Num Batch Pages", &AppPrefs::batchPages, Read::Int, 150, Write::Int, 150, Write::Int, false},
    {"Update Check", &AppPrefs::updateCheck, Read::Int, 0, Write::Int, 0, Write::Int, false},
};

// These fields are heap strings owned by the record. Code below releases some of them with free(),
// so any replacement must come from strdup or another malloc-family call.
const TextKey kTexts[] = {
    {"Language", &AppPrefs::language, "en_GB", nullptr},
    {"HunspellSuffix", &AppPrefs::hunspellSuffix, "en_GB", "en_GB"},
    {"ChatGptGuid", &AppPrefs::serviceGuid, "", nullptr},
    {"Ruler Units", &AppPrefs::rulerUnits, "Centimeters", "Centimeters"},
    {"Para Units", &AppPrefs::paraUnits, "Millimeters", "Millimeters"},
};

// Texts of fixed size in the record.
struct FixedTextKey {
  const char* key;
  // A function instead of a member pointer, because a pointer to an array member carries the
  // array's length in its type and fields of different lengths could not share one column.
  char* (*field)(AppPrefs* prefs);
  size_t size;
  const char* missing;
};

// These keys get no entry from appPrefsSetDefaults; the last column is applied by appPrefsLoad
// when the key is absent.
const FixedTextKey kFixedTexts[] = {
    {"Font Name", [](AppPrefs* p) { return p->fontName; }, sizeof(AppPrefs::fontName), "Times New Roman"},
    {"Text Plus Font Name", [](AppPrefs* p) { return p->textPlusFontName; }, sizeof(AppPrefs::textPlusFontName),
     "Times New Roman"},
    {"Font Size", [](AppPrefs* p) { return p->fontSize; }, sizeof(AppPrefs::fontSize), "12"},
    {"Text Plus Font Size", [](AppPrefs* p) { return p->textPlusFontSize; }, sizeof(AppPrefs::textPlusFontSize),
     "12"},
};

const WideKey kWide[] = {
    {"Redact Label", &AppPrefs::redactLabel, nullptr, nullptr},
};

// Records the error under the caller's name and returns the same code, so an argument check can
// report and leave in one statement.
int invalid(const char* function) {
  DVKERR(DVK_ERR_INVALID_ARG, "%s", function);
  return DVK_ERR_INVALID_ARG;
}

char* copyText(const char* text) { return text ? strdup(text) : nullptr; }

// Text that is too long is cut to size - 1 characters and is still terminated; null becomes an
// empty string.
void setFixed(AppPrefs* prefs, const FixedTextKey& k, const char* text) {
  snprintf(k.field(prefs), k.size, "%s", text ? text : "");
}

// A new installation id: "{8-4-4-4-12}" upper-case hexadecimal digits from the random source;
// null when the source fails (the key stays empty and the next load tries again).
char* newInstallationId() {
  unsigned char random[16];
  if (platformRandomBytes(random, sizeof random) != 0) return nullptr;
  static const char digits[] = "0123456789ABCDEF";
  std::string id = "{";
  int nibble = 0;
  // The groups add up to 32 digits, exactly the 16 random bytes. nibble runs on across the groups,
  // so no digit is used twice.
  for (int group : {8, 4, 4, 4, 12}) {
    // The size is 1 only while the text holds just the brace, which puts a hyphen before every
    // group but the first.
    if (id.size() > 1) id += '-';
    for (int i = 0; i < group; ++i, ++nibble) {
      unsigned char byte = random[nibble / 2];
      // The high half of a byte comes first: 0x3F gives '3' at the even nibble and 'F' at the odd
      // one.
      id += digits[nibble % 2 ? byte & 0xF : byte >> 4];
    }
  }
  id += '}';
  return strdup(id.c_str());
}

// A case-sensitive search anywhere in the name; a null name counts as not OEM.
bool isOemEdition(const char* productName) {
  return productName && (strstr(productName, "Tolvapdf") || strstr(productName, "BrisaPDF"));
}

struct Unit {
  const char* name;
};
// The position is the unit number that appPrefsGetUnits returns, and its fallbacks 1 and 2 mean
// Centimeters and Millimeters here. Reordering the rows changes both. The names are also the exact
// texts stored in the preference file.
const Unit kUnits[] = {{"Inches"}, {"Centimeters"}, {"Millimeters"}, {"Points"}, {"Picas"}};

// The export's character encodings: display name, converter, character-set name, font charset.
struct EncodingRow {
  const char* displayName;
  const char* converter;
  const char* charset;
  int fontCharset;
};
// Row order is tied to the translated names, since BuildEncodingsTable computes a string number
// from the row index. A row inserted in the middle would shift the names of all rows after it.
const EncodingRow kEncodings[] = {
    {"Arabic (ASMO 708)", "ASMO-708", "ASMO-708", 179},
    {"Arabic (ISO)", "ISO-8859-6", "iso-8859-6", 1},
    {"Arabic (Windows)", "WINDOWS-1256", "windows-1256", 178},
    {"ASCII", "US-ASCII", "us-ascii", 0},
    {"Baltic (ISO)", "IBM-914", "iso-8859-4", 1},
    {"Baltic (Windows)", "WINDOWS-1257", "windows-1257", 186},
    {"Central European (ISO)", "ISO-8859-2", "iso-8859-2", 1},
    {"Central European (Mac)", "IBM-1282", "x-mac-ce", 1},
    {"Central European (Windows)", "WINDOWS-1250", "windows-1250", 238},
    {"Chinese Simplified (GB2312)", "GB2312", "gb2312", 134},
    {"Chinese Simplified (HZ)", "HZ-GB2312", "hz-gb-2131", 1},
    {"Chinese Traditional", "BIG5", "big5", 136},
    {"Cyrillic (DOS)", "IBM-866", "cp866", 1},
    {"Cyrillic (ISO)", "ISO-8859-5", "iso-8859-5", 1},
    {"Cyrillic (KOI8-R)", "ibm-878", "kio8-r", 1},
    {"Cyrillic (Mac)", "IBM-1283", "x-mac-cyrillic", 1},
    {"Cyrillic (Windows)", "WINDOWS-1251", "windows-1251", 204},
    {"Greek (ISO)", "ISO-8859-7", "iso-8859-7", 1},
    {"Greek (Mac)", "IBM-1280", "x-mac-greek", 1},
    {"Greek (Windows)", "WINDOWS-1253", "windows-1253", 161},
    {"Hebrew (DOS)", "IBM-862", "DOS-862", 1},
    {"Hebrew (ISO-Logical)", "IBM-867", "iso-8859-8-i", 1},
    {"Hebrew (ISO-Visual)", "ISO-8859-8", "iso-8859-8", 1},
    {"Hebrew (Windows)", "IBM-5351", "windows-1255", 177},
    {"Icelandic (DOS)", "IBM-861", "ibm861", 1},
    {"Japanese (EUC)", "EUC-JP", "euc-jp", 1},
    {"Japanese (JIS)", "ISO-2022-JP-1", "iso-2022-jp", 1},
    {"Japanese (Shift-JIS)", "SHIFT_JIS", "shift_jis", 128},
    {"Korean", "IBM-1363_P11B-2000", "ks_c_5601-1987", 129},
    {"Thai (Windows)", "WINDOWS-874", "windows-874", 222},
    {"Turkish (ISO)", "ISO-8859-9", "iso-8859-9", 1},
    {"Turkish (Mac)", "IBM-1281", "z-mac-turkish", 1},
    {"Turkish (Windows)", "WINDOWS-1254", "windows-1254", 162},
    {"Unicode (UTF-8)", "UTF8", "utf-8", 1},
    {"Vietnamese (Windows)", "WINDOWS-1258", "windows-1258", 1},
    {"Western European (ISO)", "ISO-8859-1", "iso-8859-1", 1},
    {"Western European (Mac)", "MACINTOSH", "macintosh", 77},
    // The converter the export expects for Windows-1252 text.
    {"Western European (Windows)", "WINDOWS-1252", "Windows-1252", 0},
};
constexpr unsigned kEncodingNameString = 2166;  // row i: string 2166 + 4i names it
}  // namespace

// Each step runs only while status is 0, so the first failure is the one returned and the record
// is then only partly filled. LoadPrefsFile discards such a record.
int appPrefsSetDefaults(DVKPrefs* file) {
  if (!file) return invalid("appPrefsSetDefaults");
  int status = prefkeys::SetTextDefaults(file, kSection, kTexts);
  char charset[APP_PATH_SIZE];
  if (!status) status = dvkPrefsSetString(file, kSection, "Charset File", GetAppFile(APP_FILE_CHARSET_DOC, charset));
  if (!status) status = prefkeys::SetDefaults(file, kSection, kNumbers);
  if (!status) status = dvkPrefsSetBool(file, kSection, "Format Visible", 1);
  // The export's keys are the engine's.
  if (!status) status = dvkExportPrefsSetDefaults(file);
  if (!status) status = prefkeys::SetTextDefaults(file, kSection, kWide);
  return status;
}

// The old texts are freed first, so on entry the record's pointers must be null or owned heap
// strings; an uninitialised record would free garbage. The loaded flag is set only at the very
// end.
int appPrefsLoad(AppPrefs* prefs, const DVKPrefs* file, const char* productName) {
  if (!prefs || !file) return invalid("appPrefsLoad");
  appPrefsFreeTexts(prefs);
  bool oem = isOemEdition(productName);
  prefkeys::Load(prefs, file, kSection, kNumbers);
  // Zero means "the usual" for these two.
  if (prefs->batchPages == 0) prefs->batchPages = 150;
  // A loaded number does not show whether it came from the file, so the file is asked for the key
  // itself. The OEM values apply only where it is absent and never replace a stored choice.
  if (oem && !dvkPrefsGetValue(file, kSection, "Default Zoom")) prefs->defaultZoom = 0;
  if (oem && !dvkPrefsGetValue(file, kSection, "Override Open Action")) prefs->overrideOpenAction = 1;

  prefkeys::Load(prefs, file, kSection, kTexts);
  // An empty suffix counts as missing too. A null text is saved as an empty one, and this turns it
  // back into a usable value on the next load.
  if (!prefs->hunspellSuffix || !prefs->hunspellSuffix[0]) {
    free(prefs->hunspellSuffix);
    prefs->hunspellSuffix = copyText("en_GB");
  }
  if (prefs->serviceGuid && !prefs->serviceGuid[0]) {
    // The old text is freed only once a new id exists, so a failed random source leaves the empty
    // string in place. The id lives in memory until the preferences are next saved.
    if (char* id = newInstallationId()) {
      free(prefs->serviceGuid);
      prefs->serviceGuid = id;
    }
  }
  for (const FixedTextKey& k : kFixedTexts) {
    char* value = dvkPrefsGetString(file, kSection, k.key);
    // Only an absent key takes the fallback; a text stored as empty stays empty.
    setFixed(prefs, k, value ? value : k.missing);
    free(value);
  }
  char* charset = dvkPrefsGetString(file, kSection, "Charset File");
  if (charset) {
    snprintf(prefs->charsetFile, sizeof prefs->charsetFile, "%s", charset);
  } else {
    // Without a stored path the application's own charset file is used, the same one
    // appPrefsSetDefaults writes.
    GetAppFile(APP_FILE_CHARSET_DOC, prefs->charsetFile);
  }
  free(charset);
  prefkeys::Load(prefs, file, kSection, kWide);
  int status = dvkExportPrefsLoad(prefs, file);
  // Leaves before loaded is set. After initOrvaloPreferences has zeroed the record, this keeps
  // FreeAppPrefs from writing a half-read record over the user's file.
  if (status) return status;
  prefs->loaded = 1;
  return 0;
}

// After the first failure the loops still run but write nothing more, and that first status is
// returned. SaveAppPrefsFile then leaves the file on disk alone.
int appPrefsSave(const AppPrefs* prefs, DVKPrefs* file) {
  if (!prefs || !file) return invalid("appPrefsSave");
  int status = 0;
  for (const NumberKey& k : kNumbers) {
    int value = prefs->*k.field;
    // Stored as 0 whatever the current view shows, in line with outlines starting hidden.
    if (k.field == &AppPrefs::showOutlines) value = 0;
    if (!status) status = prefkeys::WriteNumber(file, kSection, k.key, k.save, value);
  }
  // A missing text is written empty: an empty installation id makes the next load create one.
  if (!status) status = prefkeys::Save(prefs, file, kSection, kTexts);
  // The accessor takes a mutable record because setFixed writes through it. The cast only
  // satisfies that signature; this loop does not modify the record.
  for (const FixedTextKey& k : kFixedTexts)
    if (!status) status = dvkPrefsSetString(file, kSection, k.key, k.field(const_cast<AppPrefs*>(prefs)));
  if (!status) status = dvkPrefsSetString(file, kSection, "Charset File", prefs->charsetFile);
  for (const WideKey& k : kWide) {
    const ichar* value = prefs->*k.field;
    // The redaction label is kept only once the user has set one.
    if (k.field == &AppPrefs::redactLabel && !value) continue;
    static const ichar empty[1] = {0};
    if (!status) status = dvkPrefsSetIstr(file, kSection, k.key, value ? value : empty);
  }
  if (!status) status = dvkExportPrefsSave(prefs, file);
  return status;
}

// Covers the engine's export texts and the two pointer tables only. The font paths, the buffer and
// the encodings table are released separately by initOrvaloPreferences and FreeAppPrefs.
void appPrefsFreeTexts(AppPrefs* prefs) {
  if (!prefs) return;
  dvkExportPrefsFree(prefs);
  prefkeys::Free(prefs, kTexts);
  prefkeys::Free(prefs, kWide);
}

// Returns an index into kUnits and repairs the record on the way. A ruler unit of "Feet" matches
// no row, so the field becomes "Centimeters", 1 is returned and the next save writes the new name.
// With a null record only the fallback number is returned.
int appPrefsGetUnits(AppPrefs* prefs, int paragraph) {
  if (!prefs) return paragraph ? 2 : 1;
  // A reference to the pointer, so that the assignment below replaces the record's own field and
  // not a local copy.
  char*& name = paragraph ? prefs->paraUnits : prefs->rulerUnits;
  for (int i = 0; i < int(sizeof kUnits / sizeof kUnits[0]); ++i)
    if (name && strcmp(name, kUnits[i].name) == 0) return i;
  int fallback = paragraph ? 2 : 1;
  free(name);
  name = copyText(kUnits[fallback].name);
  return fallback;
}

// An index outside the table gives the first row, red. Rows 9 and 10 have no name, so a caller
// must check name before printing it. The reference stays valid for the life of the program.
const ChangeColour& appPrefsChangeColour(int index) {
  static const ChangeColour kColours[] = {
      {"red", 255, 0, 0},           {"green", 0, 255, 0},          {"blue", 0, 0, 255},
      {"light red", 255, 200, 200}, {"light green", 200, 255, 200}, {"light blue", 200, 200, 255},
      {"yellow", 255, 255, 0},      {"orange", 255, 128, 0},       {"purple", 128, 0, 255},
      {nullptr, 0, 0, 0},           {nullptr, 255, 255, 255},
  };
  return kColours[index >= 0 && index < int(sizeof kColours / sizeof kColours[0]) ? index : 0];
}

// The position is the format code used across the export. The ranges in isEpubFormat,
// isWordProcessorFormat and the summary's html test depend on this order.
const char* GetTextFormatName(int code) {
  static const char* const kNames[EXPORT_TEXT_FORMAT_COUNT] = {
      "Plain Text", "Simple HTML", "HTML 3", "HTML 4", "HTML 4 - CSS", "Epub", "Epub - CSS", "RTF", "Microsoft Word"};
  return code >= 0 && code < EXPORT_TEXT_FORMAT_COUNT ? kNames[code] : "";
}

bool isEpubFormat(int code) { return code == 5 || code == 6; }
bool isWordProcessorFormat(int code) { return code >= 7 && code <= 9; }

const char* GetImageFormatName(int code) {
  // The empty text holds place 4, so that PNG stays 5 and EPS stays 6.
  static const char* const kNames[] = {"JPEG", "JPEG (progressive)", "Tiff", "Tiff (multipage)", "", "PNG", "EPS"};
  return code >= 0 && code < int(sizeof kNames / sizeof kNames[0]) ? kNames[code] : "";
}

int GetImageFormatCode(const char* name) {
  // An empty name has to leave here, or it would match the blank entry and return 4. An unknown
  // name also gives 0, which is JPEG, and case matters: "png" gives 0 but "PNG" gives 5.
  if (!name || !*name) return 0;
  for (int code = 0; code <= 6; code++)
    if (std::strcmp(GetImageFormatName(code), name) == 0) return code;
  return 0;
}

// Builds one line: the text format with its options, then " + " and the image settings. HTML 4 -
// CSS with layout and hyperlinks gives "HTML 4 - CSS with layout, create file for every
// page/article, hyperlinks." For threads the layout, and the page files it forces, are left out. A
// null record gives an empty string, while one with both outputs off gives just ".".
std::string appPrefsExportSummary(const AppPrefs* prefs, bool forThreads) {
  if (!prefs) return std::string();
  std::string line;
  const int format = prefs->outputFormat;
  if (prefs->outputText) {
    line = GetTextFormatName(format);
    // A file for every page: HTML 4 with CSS keeps its layout that way; an e-book never.
    const bool perPage = format == 4 && prefs->retainLayout && !forThreads ? true
                         : isEpubFormat(format)                            ? false
                                                                           : prefs->filePerPage != 0;
    const bool html = format >= 1 && format <= 4;
    // The order here is the order in the sentence. Page links are mentioned only when perPage is
    // true, as they lead from one page's file to another.
    const std::pair<bool, const char*> parts[] = {
        {prefs->retainLayout && !forThreads, " with layout"},
        {prefs->preserveLineBreaks != 0, ", line-breaks"},
        {prefs->interpretAsBook != 0, ", speech marks"},
        {prefs->rightToLeft != 0, ", right-to-left"},
        {perPage, ", create file for every page/article"},
        {prefs->hyperlinks != 0, ", hyperlinks"},
        {prefs->bookmarks != 0, ", bookmarks"},
        {html && prefs->useFrames, ", use frames"},
        {html && prefs->addPageLinks && perPage, ", page to page links"},
    };
    for (const auto& [on, text] : parts)
      if (on) line += text;
  }
  if (prefs->outputImages) {
    static const char* const kRez[] = {"72", "100", "150", "300", "400", "600", "720", "800", "1200"};
    if (!line.empty()) line += " + ";
    // For the word processor formats the image format is not named, only that there are images.
    line += isWordProcessorFormat(format) ? "images" : GetImageFormatName(prefs->imageFormat);
    if (prefs->illustrations) line += ", artwork included";
    if (prefs->renderPage) line += ", render pages";
    const int x = prefs->xScale, y = prefs->yScale;
    char number[64];
    if (prefs->scaleMode == 4) {
      // An index outside 0 to 8 falls back to the first entry: 3 reads "300 dpi", 12 reads "72
      // dpi".
      const int rez = prefs->renderRez >= 0 && prefs->renderRez < 9 ? prefs->renderRez : 0;
      line += std::string(", resampled to") + " " + kRez[rez] + " dpi";
    } else if (prefs->scaleMode == 3 && (x || y)) {
      // With both scales set the text is " 50%,25%"; with one set only that one is shown. If both
      // are 0 this branch is not taken and no scaling is mentioned.
      line += ", scaled by";
      if (x && y) snprintf(number, sizeof number, " %d%%,%d%%", x, y);
      else snprintf(number, sizeof number, " %d%%", x ? x : y);
      line += number;
    } else if ((prefs->scaleMode == 1 || prefs->scaleMode == 2) && (x || y)) {
      // Mode 2 treats the size as a limit, and a side left at 0 prints as an asterisk. A width of
      // 800 and no height gives ", max size 800,* pixels".
      if (prefs->scaleMode == 2) line += ", max";
      line += " size";
      if (x && y) snprintf(number, sizeof number, " %d,%d ", x, y);
      else if (x) snprintf(number, sizeof number, " %d,* ", x);
      else snprintf(number, sizeof number, " *,%d ", y);
      line += number;
      line += "pixels";
    }
    static const char* const kDepth[] = {"", ", bitmap rendering", ", dithered rendering", ", greyscale rendering", "",
                                         ", cmyk rendering"};
    // The range check keeps the index inside the six entries; depths 0 and 4 add no text.
    if (prefs->renderDepth >= 1 && prefs->renderDepth <= 5) line += kDepth[prefs->renderDepth];
    if (prefs->imageSubfolder) line += ", in subfolder";
    if (prefs->opiNames && !prefs->renderPage) line += ", using opi name";
  }
  return line + ".";
}

// Counts from 1, so Centimeters is 2. It goes through appPrefsGetUnits and so repairs an unknown
// unit name as well.
int appPrefsGetUnitsCode(AppPrefs* prefs, int paragraph) { return appPrefsGetUnits(prefs, paragraph) + 1; }

// Takes the index counted from 0 that appPrefsGetUnits returns, not the code from
// appPrefsGetUnitsCode. Out of range gives null.
const char* appPrefsUnitName(int index) {
  return index >= 0 && index < int(sizeof kUnits / sizeof kUnits[0]) ? kUnits[index].name : nullptr;
}

// Returns a record the caller must release with dvkPrefsFree, or null. The defaults are laid down
// first and the user's file is loaded over them. If that fails, the installed file is copied to
// the user's path and loaded instead.
DVKPrefs* LoadPrefsFile() {
  char user[APP_PATH_SIZE], installed[APP_PATH_SIZE];
  GetAppFile(APP_FILE_USER_PREFS, user);
  GetAppFile(APP_FILE_DEFAULT_PREFS, installed);
  auto defaults = []() -> DVKPrefs* {
    DVKPrefs* prefs = dvkPrefsCreate(kOwner, kVersion);
    // A record with only some of its defaults is released here, so callers get a full set or null.
    if (prefs && appPrefsSetDefaults(prefs) != 0) {
      dvkPrefsFree(prefs);
      return nullptr;
    }
    return prefs;
  };
  DVKPrefs* prefs = defaults();
  if (!prefs) return nullptr;
  char owner[50] = "";
  int32_t version = 0;
  // A file that fails to parse leaves *record null but the record passed in is still ours to free.
  auto load = [&](DVKPrefs** record) {
    DVKPrefs* passed = *record;
    int rc = dvkPrefsLoad(record, user, owner, &version);
    if (rc && !*record) dvkPrefsFree(passed);
    return rc;
  };
  if (!user[0] || load(&prefs) != 0) {
    // The defaults stand under the copy of the installed file.
    if (!prefs && !(prefs = defaults())) return nullptr;
    // With no path to copy from or to, or a failed copy, the program carries on with the plain
    // defaults. They were made here, so they need no owner or version check.
    if (!user[0] || !installed[0] || dvkCopyFile(installed, user, nullptr) != 0) return prefs;
    if (load(&prefs) != 0) {
      dvkPrefsFree(prefs);
      return nullptr;
    }
  }
  // Reached after either load. A file that parses but belongs to another owner or a newer version
  // is refused, and the defaults are not used in its place.
  if (strcmp(owner, kOwner) != 0 || version > kVersion) {
    dvkPrefsFree(prefs);
    DVKERR(DVK_ERR_BAD_FILENAME, "%s", "Orvalo Prefs File Invalid");
    return nullptr;
  }
  return prefs;
}

// Returns the shared record, not a new one, so the caller must not free it. The file is read
// before anything is released, so if LoadPrefsFile fails the current record is left as it was.
AppPrefs* initOrvaloPreferences(int* loadedOut) {
  DVKPrefs* file = LoadPrefsFile();
  if (!file) return nullptr;
  AppPrefs* prefs = GetAppPrefs();
  FreeEncodingsTable(prefs);
  appPrefsFreeTexts(prefs);
  free(prefs->builtInFontsDir);
  free(prefs->builtInFontsIndex);
  dvkBufferFree(prefs->buffer);
  // Everything the record owns must be released before this line, as the pointers are lost here.
  // It also clears exportDoc, exportDocPath and the loaded flag.
  memset(prefs, 0, sizeof *prefs);
  // Held in a named variable so that the UTF-8 text outlives the call that reads it.
  wxCharBuffer product = GetProductName().utf8_str();
  int status = appPrefsLoad(prefs, file, product.data());
  dvkPrefsFree(file);
  if (status) return nullptr;
  // Without the table the export offers no named encodings; the record stays usable.
  BuildEncodingsTable(prefs);
  // The buffers start zeroed and read as empty strings until a path is filled in. A failed
  // allocation leaves null and only skips the fill.
  prefs->builtInFontsDir = static_cast<char*>(calloc(1, 513));
  prefs->builtInFontsIndex = static_cast<char*>(calloc(1, 513));
  if (prefs->builtInFontsDir) GetAppFolder(APP_FOLDER_FONTS, prefs->builtInFontsDir);
  if (prefs->builtInFontsIndex) GetAppFile(APP_FILE_FONTS_INDEX, prefs->builtInFontsIndex);
  GetAppFile(APP_FILE_PRODUCT_DATA, prefs->productDataPath);
  GetAppFile(APP_FILE_WORD_MAP, prefs->wordMapPath);
  // Set after the load, so these values win over anything loading put in the same fields.
  prefs->exportSmallA = 2;
  prefs->exportSmallB = 3;
  prefs->exportScale = 1.0f;
  prefs->exportRatioA = 0.6392f;
  prefs->exportRatioB = 0.8824f;
  // Written on success only; the caller has to initialise the variable.
  if (loadedOut) *loadedOut = 1;
  return prefs;
}

// Builds a fresh record from the settings instead of editing the one that was read. The file is
// written only after every value has been stored without error.
int SaveAppPrefsFile() {
  char path[APP_PATH_SIZE];
  if (!GetAppFile(APP_FILE_USER_PREFS, path)[0]) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", "no folder for the preference file");
    return DVK_ERR_OPEN_FAILED;
  }
  DVKPrefs* file = dvkPrefsCreate(kOwner, kVersion);
  if (!file) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int status = appPrefsSave(GetAppPrefs(), file);
  if (!status) status = dvkPrefsWrite(file, path);
  dvkPrefsFree(file);
  return status;
}

void FreeAppPrefs() {
  AppPrefs* prefs = GetAppPrefs();
  // The save has to come before the texts are freed, because it reads them. A record that never
  // finished loading is not saved.
  if (prefs->loaded) SaveAppPrefsFile();
  appPrefsFreeTexts(prefs);
  FreeEncodingsTable(prefs);
  free(prefs->builtInFontsDir);
  free(prefs->builtInFontsIndex);
  // Cleared because initOrvaloPreferences frees the same fields when it runs again; a stale
  // pointer would be freed twice.
  prefs->builtInFontsDir = prefs->builtInFontsIndex = nullptr;
  dvkBufferFree(prefs->buffer);
  prefs->buffer = nullptr;
  prefs->productDataPath[0] = 0;
  prefs->loaded = 0;
}

// Does nothing if a table already exists, so after a change of language FreeEncodingsTable must
// run first for the names to be looked up again.
int BuildEncodingsTable(AppPrefs* prefs) {
  if (!prefs) return invalid("BuildEncodingsTable");
  if (prefs->encodings) return 0;
  const int count = int(sizeof kEncodings / sizeof kEncodings[0]);
  CharEncoding* rows = static_cast<CharEncoding*>(calloc(size_t(count), sizeof(CharEncoding)));
  if (!rows) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Character Encodings array");
    return DVK_ERR_NO_MEMORY;
  }
  for (int i = 0; i < count; ++i) {
    // A translated table names the encodings in its own language.
    wxString name;
    // Row 3, ASCII, asks for string 2178. A missing or empty translation falls back to the
    // built-in name. The converter and character-set names are identifiers and are not translated.
    if (!LoadString(kEncodingNameString + 4 * unsigned(i), name) || name.empty()) name = kEncodings[i].displayName;
    rows[i].displayName = utf8toistrAlloc(name.utf8_str().data());
    rows[i].converterName = copyText(kEncodings[i].converter);
    rows[i].charsetName = copyText(kEncodings[i].charset);
    rows[i].fontCharset = kEncodings[i].fontCharset;
  }
  // The table joins the record only once it is filled, and always together with its count, which
  // FreeEncodingsTable relies on to reach each row.
  prefs->encodings = rows;
  prefs->encodingCount = count;
  return 0;
}

// Clearing the pointer and the count makes a second call harmless and lets BuildEncodingsTable
// build again.
void FreeEncodingsTable(AppPrefs* prefs) {
  if (!prefs || !prefs->encodings) return;
  for (int i = 0; i < prefs->encodingCount; ++i) {
    free(prefs->encodings[i].displayName);
    free(prefs->encodings[i].converterName);
    free(prefs->encodings[i].charsetName);
  }
  free(prefs->encodings);
  prefs->encodings = nullptr;
  prefs->encodingCount = 0;
}

// Exports the whole document held in the record and returns true only on success. Null or empty
// arguments return false without a message, while a missing document or a failed run shows the
// error.
bool ExportToPath(const char* path, AppPrefs* prefs) {
  if (!path || !prefs || !*path) return false;
  ExportJob job;
  job.prefs = prefs;
  job.doc = prefs->exportDoc;
  job.documentPath = prefs->exportDocPath;
  if (!job.doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "There is no document to export.");
    ShowLastError();
    return false;
  }
  job.firstPage = 0;
  // Pages count from 0, so ten pages give 0 to 9. The lower bound keeps an empty document from
  // producing -1.
  job.lastPage = std::max<int32_t>(0, zpDocGetPageCount(job.doc) - 1);
  // A file of one output, or the folder of a run that writes several.
  std::string target = path;
  if (ExportWritesOneFile(prefs, false)) {
    const size_t slash = target.rfind('/');
    // "docs/out.rtf" gives "docs", "/out.rtf" keeps the root as "/", and a bare "out.rtf" goes to
    // the current folder.
    job.outputFolder = slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
    job.outputName = slash == std::string::npos ? target : target.substr(slash + 1);
    if (job.outputName.empty()) {
      DVKERR(DVK_ERR_INVALID_ARG, "ExportToPath: '%s' names no file", path);
      ShowLastError();
      return false;
    }
    const size_t dot = job.outputName.rfind('.');
    // The dot is kept, so "a.tar.gz" gives ".gz". A name that only starts with a dot, such as
    // ".notes", has no extension.
    if (dot != std::string::npos && dot > 0) job.outputExtension = job.outputName.substr(dot);
  } else {
    // Several files go into the folder named, or the folder of the file named.
    struct stat status {};
    const size_t slash = target.rfind('/');
    // An existing folder is used as it stands. Otherwise the last part is taken for a file name
    // and cut: "/tmp/out/page.html" becomes "/tmp/out" and "/page.html" becomes "/". A name
    // without a slash is kept whole.
    if ((stat(target.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) && slash != std::string::npos)
      target.erase(slash == 0 ? 1 : slash);
    job.outputFolder = target;
  }
  const int rc = RunExportWithProgressDialog(job, nullptr);
  // Cancelling is the user's choice, not an error to show. The code may arrive as the result or as
  // the stored error, so both are checked.
  if (rc && dvkErrorGetCode() != DVK_ERR_CANCEL && rc != DVK_ERR_CANCEL) ShowLastError();
  return rc == 0;
}

// initOrvaloPreferences passes this name to appPrefsLoad. It contains neither text that
// isOemEdition looks for, so the OEM defaults stay off on that path.
const wxString& GetProductName() {
  static const wxString name("Corvane PDF");
  return name;
}

// Each output is optional; a null pointer skips that value.
void GetVersionNumbers(int* major, int* minor, wxString* build) {
  if (major) *major = kProductVersionMajor;
  if (minor) *minor = kProductVersionMinor;
  if (build) *build = kProductVersionBuild;
}

wxString GetBuildTag() {
  wxString tag = wxString::Format("v2025:%s-%s", "415", "1029");
  // The first call trims the right end and the second the left; spaces inside the tag would stay.
  return tag.Trim(true).Trim(false);
}

// The edition this build is: a Linux desktop program.
wxString GetPlatformText() { return "Linux"; }
