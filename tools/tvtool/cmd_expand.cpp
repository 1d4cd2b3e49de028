// tvtool expand FILE TEXT [--page N] [--config CFG]
//
// Expands a template text in the run context of the document: its macros (the date macros, the
// entity names of the Story layout ...) are replaced as an export would replace them, with the
// page as the current page when --page is given. With --config the configuration's LIMITS set the
// run context's limits and its CHAR MAP maps the macros' output. Prints the expansion and a line
// feed.
#include <cstdio>
#include <cstdlib>

#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "export/dvkoutput.h"
#include "fonts/dvkcharmap.h"
#include "analysis/runway.h"
#include "runtime/prefsread.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  int32_t pageNumber = 0;
  if (const char* page = args.value("page"); page && !tvtoolPageNumber(args, "--page", page, &pageNumber)) return 2;
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  edit.doc->currentPage = -1;
  if (pageNumber > 0) {
    if (int rc = tvtoolCheckEditPage(args, edit, pageNumber)) return rc;
    DVKPage* page = dvkDocGetPage(edit.doc, pageNumber - 1);
    if (!page) return tvtoolError();
    edit.pages[pageNumber - 1] = page;
    edit.doc->currentPage = pageNumber - 1;
  }
  DVKOutputMap* map = nullptr;
  if (const char* configPath = args.value("config")) {
    DVKPrefs* config = nullptr;
    if (dvkPrefsLoad(&config, configPath, nullptr, nullptr) != 0 || !config) {
      dvkPrefsFree(config);
      return tvtoolError();
    }
    runwayLoadLimits(edit.runway, config);
    map = dvkOutputMapCreate();
    const int rc = map ? dvkOutputMapLoad(map, config) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    dvkPrefsFree(config);
    if (rc) {
      dvkOutputMapFree(map);
      return tvtoolError();
    }
  }
  ichar* text = utf8toistrAlloc(args.positional[1]);
  int64_t length = 0;
  ichar* out = text ? expandMacroText(edit.doc, map, text, &length) : nullptr;
  free(text);
  dvkOutputMapFree(map);
  if (!out) return tvtoolError();
  char* utf8 = istrtoUTF8Alloc(out);
  free(out);
  if (!utf8) return tvtoolError();
  printf("%s\n", utf8);
  free(utf8);
  return 0;
}

TvCommandRegistration registration({"expand", "FILE TEXT [--page N] [--config CFG]",
                                    "expand a template text in the document's run context",
                                    "Macros are expanded as an export expands them: [TODAY], [TOMORROW %Y-%m-%d],\n"
                                    "'[[' for a bracket. --page makes page N (from 1) the current page; --config\n"
                                    "takes the limits and the character map of an export configuration.",
                                    {"FILE", "TEXT"}, 2, 2, {{"page", 1, nullptr}, {"config", 1, nullptr}}, true, run});

}  // namespace
