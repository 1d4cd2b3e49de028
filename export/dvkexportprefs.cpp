/*
 * Moves export preferences between a struct and the PREFS section of a store, driven by three
 * tables that pair a key with a struct field: numbers, byte strings and wide strings. Loading,
 * saving, writing defaults, freeing and key recognition walk these tables, so a new row is picked
 * up by each step that handles its type. Defaults are first written into a store and reach a
 * struct only by being loaded from it. The struct owns its strings and its font map, so it must be
 * zeroed before the first load and released with dvkExportPrefsFree.
 */
#include "export/dvkexportprefs.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/prefskeys.h"
#include "runtime/prefsread.h"

namespace {

constexpr const char* kSection = "PREFS";

using prefkeys::Read;
using prefkeys::Write;
using NumberKey = prefkeys::Number<DVKExportPrefs>;
using TextKey = prefkeys::Text<DVKExportPrefs>;
using WideKey = prefkeys::Wide<DVKExportPrefs>;

// The number beside the reader and the one beside the first writer are separate and may differ:
// File Per Page has 0 for reading and 1 for the defaults writer. A store that lacks a key
// therefore need not load like one filled by dvkExportPrefsSetDefaults.
const NumberKey kNumbers[] = {
    {"Output Format", &DVKExportPrefs::outputFormat, Read::Int, 0, Write::Int, 2, Write::Int, false},
    {"File Per Page", &DVKExportPrefs::filePerPage, Read::Int, 0, Write::Int, 1, Write::Int, false},
    {"Output Images", &DVKExportPrefs::outputImages, Read::Int, 0, Write::Int, 1, Write::Int, false},
    {"Output Text", &DVKExportPrefs::outputText, Read::Int, 0, Write::Int, 1, Write::Int, false},
    {"Include Captions", &DVKExportPrefs::includeCaptions, Read::Int, 0, Write::Int, 0, Write::Int, false},
    {"Preserve Line Breaks", &DVKExportPrefs::preserveLineBreaks, Read::Int, 0, Write::Int, 0, Write::Int, false},
    {"Complex", &DVKExportPrefs::complexLayout, Read::Int, 0, Write::Int, 0, Write::Int, false},
    {"Image Format", &DVKExportPrefs::imageFormat, Read::Int, 0, Write::Int, 0, Write::Int, false},
    {"Illustrations", &DVKExportPrefs::illustrations, Read::Int, 0, Write::Int, 0, Write::Int, false},
    {"Render Rez", &DVKExportPrefs::renderRez, Read::Int, 0, Write::Int, 1, Write::Int, false},
    {"Ignore Text", &DVKExportPrefs::ignoreText, Read::Int, 0, Write::Int, 1, Write::Int, false},
    {"XScale", &DVKExportPrefs::xScale, Read::Int, 0, Write::Int, 0, Write::Int, false},
    {"YScale", &DVKExportPrefs::yScale, Read::Int, 0, Write::Int, 0, Write::Int, false},
    // The boolean reader keeps numbers, so the modes 0 to 4 survive.
    {"Scale Mode", &DVKExportPrefs::scaleMode, Read::Bool, 0, Write::Bool, 0, Write::Int, false},
    {"Retain Layout", &DVKExportPrefs::retainLayout, Read::Int, 0, Write::None, 0, Write::Int, false},
    {"HTML 4.0 Tab.", &DVKExportPrefs::html40Tables, Read::Bool, 0, Write::Bool, 0, Write::Int, false},
    {"Page Header", &DVKExportPrefs::pageHeader, Read::Int, 0, Write::Int, 0, Write::Int, true},
    {"Page Footer", &DVKExportPrefs::pageFooter, Read::Int, 0, Write::Int, 0, Write::Int, true},
    {"Hyperlinks", &DVKExportPrefs::hyperlinks, Read::Int, 0, Write::Int, 1, Write::Int, true},
    {"Bookmarks", &DVKExportPrefs::bookmarks, Read::Int, 0, Write::Int, 1, Write::Int, true},
    {"Add Page links", &DVKExportPrefs::addPageLinks, Read::Int, 0, Write::Int, 1, Write::Int, true},
    {"Image borders in HTML", &DVKExportPrefs::imageBorders, Read::Int, 0, Write::Int, 0, Write::Int, true},
    {"Page Breaks", &DVKExportPrefs::pageBreaks, Read::Int, 0, Write::Int, 0, Write::Int, true},
    {"Use Threads if Found", &DVKExportPrefs::useThreads, Read::Int, 0, Write::Int, 0, Write::Int, true},
    {"Use Frames", &DVKExportPrefs::useFrames, Read::Int, 0, Write::Int, 0, Write::Int, true},
    {"Interpret as a book", &DVKExportPrefs::interpretAsBook, Read::Int, 0, Write::Int, 0, Write::Int, false},
    {"Dehyphenation", &DVKExportPrefs::dehyphenation, Read::Int, 0, Write::Int, 1, Write::Int, true},
    {"Character Encoding", &DVKExportPrefs::characterEncoding, Read::Int, 0, Write::Int, -1, Write::Int, false},
    {"Font Size Limit", &DVKExportPrefs::fontSizeLimit, Read::Int, 0, Write::Int, 40, Write::Int, false},
    {"Right2Left Reading", &DVKExportPrefs::rightToLeft, Read::Bool, 0, Write::Bool, 0, Write::Bool, false},
    {"RenderPage", &DVKExportPrefs::renderPage, Read::Bool, 0, Write::Bool, 0, Write::Bool, false},
    {"Subfolder", &DVKExportPrefs::subfolder, Read::Bool, 0, Write::Bool, 0, Write::Bool, false},
    {"ImageSubfolder", &DVKExportPrefs::imageSubfolder, Read::Bool, 0, Write::Bool, 0, Write::Bool, false},
    {"OPI Names", &DVKExportPrefs::opiNames, Read::Bool, 0, Write::Bool, 0, Write::Bool, true},
    {"Render Depth", &DVKExportPrefs::renderDepth, Read::Int, 4, Write::Int, 4, Write::Int, false},
    {"JPEG Quality", &DVKExportPrefs::jpegQuality, Read::Int, 85, Write::Int, 85, Write::Int, false},
};

// dvkExportPrefsFree finds the strings to release through this table and the wide one, so a string
// field with no row in either is not released there.
const TextKey kTexts[] = {
    {"Page Header File", &DVKExportPrefs::pageHeaderFile, "", ""},
    {"Page Footer File", &DVKExportPrefs::pageFooterFile, "", ""},
    {"User Defined Stamps Dir", &DVKExportPrefs::stampsFolder, "", ""},
    {"Background color in HTML", &DVKExportPrefs::backgroundColour, "white", nullptr},
    {"Background image in HTML", &DVKExportPrefs::backgroundImage, "", nullptr},
};

// The navigation texts are HTML fragments of the exported pages, so their angle brackets are
// written as entities.
const WideKey kWide[] = {
    {"Link text for previous", &DVKExportPrefs::linkTextPrevious, "&lt;- Previous", nullptr},
    {"Link text for first", &DVKExportPrefs::linkTextFirst, "First", nullptr},
    {"Link text for next", &DVKExportPrefs::linkTextNext, "Next -&gt;", nullptr},
    {"PageBreakText", &DVKExportPrefs::pageBreakText, nullptr, ""},
};

// Written by the defaults writer only.
constexpr const char* kForceEncoding = "Force Encoding";

// Records the misuse under the entry point's own name and hands back the code, so a caller can
// return it in one statement.
int invalid(const char* function) {
  DVKERR(DVK_ERR_INVALID_ARG, "%s", function);
  return DVK_ERR_INVALID_ARG;
}

}  // namespace

// Matches without regard to case, so "xscale" counts as XScale, and a null key matches nothing.
// dvkExportConfigRewrite relies on this to avoid copying a key the preferences writer is
// responsible for. Font map sections are not covered, as only the keys of the tables and the one
// extra key are compared.
int dvkExportPrefsIsKey(const char* key) {
  if (!key) return 0;
  for (const NumberKey& k : kNumbers)
    if (strcasecmp(k.key, key) == 0) return 1;
  for (const TextKey& k : kTexts)
    if (strcasecmp(k.key, key) == 0) return 1;
  for (const WideKey& k : kWide)
    if (strcasecmp(k.key, key) == 0) return 1;
  return strcasecmp(key, kForceEncoding) == 0 ? 1 : 0;
}

// Fills a store, not a struct. Each step runs only if the one before it returned 0, so a failure
// leaves the store with the defaults written up to that point.
int dvkExportPrefsSetDefaults(DVKPrefs* store) {
  if (!store) return invalid("dvkExportPrefsSetDefaults");
  int rc = prefkeys::SetDefaults(store, kSection, kNumbers);
  if (!rc) rc = prefkeys::SetTextDefaults(store, kSection, kTexts);
  if (!rc) rc = prefkeys::SetTextDefaults(store, kSection, kWide);
  if (!rc) rc = dvkPrefsSetString(store, kSection, kForceEncoding, "0");
  return rc;
}

// Releases the old contents first, so the struct must be zeroed or hold an earlier load;
// uninitialised pointers would be freed. If the font map cannot be created, the numbers and
// strings are already in place and the caller still has to free them.
int dvkExportPrefsLoad(DVKExportPrefs* prefs, const DVKPrefs* store) {
  if (!prefs || !store) return invalid("dvkExportPrefsLoad");
  dvkExportPrefsFree(prefs);
  prefkeys::Load(prefs, store, kSection, kNumbers);
  // Zero means "the usual".
  if (prefs->jpegQuality == 0) prefs->jpegQuality = 85;
  prefkeys::Load(prefs, store, kSection, kTexts);
  // A stored text "(null)" stands for no value. It is cut to an empty string in place, which keeps
  // the pointer valid for the later free and requires the loaded strings to be writable buffers,
  // not literals.
  for (char* DVKExportPrefs::*html : {&DVKExportPrefs::backgroundColour, &DVKExportPrefs::backgroundImage}) {
    if (prefs->*html && strcmp(prefs->*html, "(null)") == 0) (prefs->*html)[0] = 0;
  }
  prefkeys::Load(prefs, store, kSection, kWide);
  prefs->userInputMap = dvkInputMapCreate();
  if (!prefs->userInputMap) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A font map that cannot be read keeps the ones before it; the preferences still load.
  if (dvkInputMapLoad(prefs->userInputMap, store) != 0) dvkErrorClear();
  return 0;
}

// Stops writing at the first failure but does not undo earlier entries, so on an error the store
// may be partly updated.
int dvkExportPrefsSave(const DVKExportPrefs* prefs, DVKPrefs* store) {
  if (!prefs || !store) return invalid("dvkExportPrefsSave");
  int rc = 0;
  for (const NumberKey& k : kNumbers) {
    int value = prefs->*k.field;
    // A limit of 0 is stored as 40, the same number the defaults use. The struct is const and
    // keeps its 0, so the two differ until the next load.
    if (k.field == &DVKExportPrefs::fontSizeLimit && value == 0) value = 40;
    if (!rc) rc = prefkeys::WriteNumber(store, kSection, k.key, k.save, value);
  }
  if (!rc) rc = prefkeys::Save(prefs, store, kSection, kTexts);
  // Null wide strings are stored as empty ones, so the key is written even when the field was not
  // set.
  static const ichar empty[1] = {0};
  for (const WideKey& k : kWide)
    if (!rc) rc = dvkPrefsSetIstr(store, kSection, k.key, prefs->*k.field ? prefs->*k.field : empty);
  // A struct that was zeroed but not loaded has no font map, and then no map is written.
  if (!rc && prefs->userInputMap) rc = dvkInputMapSave(prefs->userInputMap, store);
  return rc;
}

// Releases the contents but not the struct, which stays the caller's. The map pointer is reset so
// that a later load or a second call does not free the same map again.
void dvkExportPrefsFree(DVKExportPrefs* prefs) {
  if (!prefs) return;
  prefkeys::Free(prefs, kTexts);
  prefkeys::Free(prefs, kWide);
  dvkInputMapFree(prefs->userInputMap);
  prefs->userInputMap = nullptr;
}

// Goes through a temporary store so the struct ends up as if loaded from written defaults: File
// Per Page becomes 1, not the reader's 0. The store is freed on success and failure alike, so the
// loaded strings must not point into it. A null struct is rejected by the load step.
int dvkExportPrefsLoadDefaults(DVKExportPrefs* prefs) {
  DVKPrefs* defaults = dvkPrefsCreate("PALLEX", 100);
  if (!defaults) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = dvkExportPrefsSetDefaults(defaults);
  if (!rc) rc = dvkExportPrefsLoad(prefs, defaults);
  dvkPrefsFree(defaults);
  return rc;
}
