// tvtool export-config CFG OUT
//
// Reads an export configuration (LIMITS, CHAR MAP, FONT MAP:..., the style's sections and markup
// lists, CSS STYLE, PREFS) into the engine's records and writes it back from them as OUT: the
// sections stay in their order, those the engine does not read are copied as they are. Prints
//   sections: N
//   written: OUT
#include <cstdio>

#include "export/dvkexportconfig.h"
#include "runtime/diag.h"
#include "runtime/prefsread.h"
#include "runtime/prefswrite.h"

#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  const char* in = args.positional[0];
  const char* outPath = args.positional[1];
  DVKPrefs* config = nullptr;
  if (dvkPrefsLoad(&config, in, nullptr, nullptr) != 0 || !config) {
    dvkPrefsFree(config);
    return tvtoolError();
  }
  DVKPrefs* out = dvkPrefsCreate(config->owner, config->version);
  int rc = out ? dvkExportConfigRewrite(config, out) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) rc = dvkPrefsWrite(out, outPath);
  int sections = 0;
  for (const DVKPrefsSection* s = out ? out->sections : nullptr; s; s = s->next) sections++;
  dvkPrefsFree(out);
  dvkPrefsFree(config);
  if (rc) return tvtoolError();
  printf("sections: %d\nwritten: %s\n", sections, outPath);
  return 0;
}

}  // namespace

static TvCommandRegistration reg({
    "export-config", "CFG OUT", "read an export configuration into the engine's records and write it back",
    "Reads CFG (a preference file: LIMITS, CHAR MAP, FONT MAP:..., the style sections and markup\n"
    "lists, CSS STYLE, PREFS) and writes it back from the engine's records as OUT. Sections the\n"
    "engine does not read are copied as they are; a file the engine wrote comes back byte for byte.",
    {"CFG", "OUT"}, 2, 2, {}, false, run});
