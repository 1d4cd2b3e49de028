// libFuzzer target: arbitrary bytes read as an export configuration (LIMITS, CHAR MAP, FONT MAP:...,
// the style's sections and markup lists, CSS STYLE, PREFS) by each of the engine's readers, written
// back by their writers and as a whole, and read as a word-map look-up list (memory safety, leaks,
// only recorded errors).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/dvkmarkup.h"
#include "analysis/runway.h"
#include "export/dvkexportconfig.h"
#include "export/dvkexportprefs.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "runtime/global.h"
#include "runtime/lookup.h"
#include "runtime/prefsread.h"
#include "runtime/prefswrite.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The word-map reader takes any bytes up to a zero byte.
  lookupFree(lookupCreate(text.c_str(), ':'));
  // Inputs without the header get one, so the section readers see every input.
  if (text.rfind("DRAVIK PREFS", 0) != 0) text = "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n" + text;
  DVKPrefs* prefs = nullptr;
  if (dvkPrefsParse(&prefs, text.c_str(), nullptr, nullptr, nullptr) != 0 || !prefs) {
    dvkPrefsFree(prefs);
    return 0;
  }
  DVKPrefs* out = dvkPrefsCreate("PALLEX", 100);
  Runway* runway = runwayCreate(nullptr);
  runwayLoadLimits(runway, prefs);
  runwaySaveLimits(runway, out);

  DVKOutputMap* map = dvkOutputMapCreate();
  if (dvkOutputMapLoad(map, prefs) == 0) dvkOutputMapSave(map, out);
  DVKInputMap* input = dvkInputMapCreate();
  if (dvkInputMapLoad(input, prefs) == 0) dvkInputMapSave(input, out);

  DVKMarkupEntry* list = dvkMarkupListCreate(DVK_MARKUP_FORMAT_COUNT);
  if (list && dvkMarkupListLoad(list, prefs) == 0) dvkMarkupListSave(list, out);
  dvkMarkupListFree(list, DVK_MARKUP_FORMAT_COUNT);

  DVKStyle* style = dvkStyleCreate();
  dvkStyleLoad(runway, style, prefs);
  dvkStyleSave(style, out);
  dvkStyleFree(style);

  DVKExportPrefs exportPrefs{};
  if (dvkExportPrefsLoad(&exportPrefs, prefs) == 0) dvkExportPrefsSave(&exportPrefs, out);
  dvkExportPrefsFree(&exportPrefs);

  DVKPrefs* whole = dvkPrefsCreate("PALLEX", 100);
  if (dvkExportConfigRewrite(prefs, whole) == 0) {
    char* bytes = nullptr;
    size_t length = 0;
    if (FILE* memory = open_memstream(&bytes, &length)) {
      dvkPrefsWriteFile(whole, memory);
      fclose(memory);
    }
    free(bytes);
  }
  dvkPrefsFree(whole);
  dvkInputMapFree(input);
  dvkOutputMapFree(map);
  runwayFree(runway);
  dvkPrefsFree(out);
  dvkPrefsFree(prefs);
  return 0;
}
