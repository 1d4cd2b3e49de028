// The e-book formats of tvtool export: EPUB (the shipped "epub.cfg" or "epubcss.cfg", or the
// --config file) and PalmDoc (the text of --config, else plain paragraphs).
#include "tools/tvtool/export_ebook.h"

#include <cstring>

#include "export/dvkepub.h"
#include "runtime/diag.h"
#include "runtime/prefsread.h"

namespace {

// Plain text: a paragraph a line, pages apart by an empty line, in the Latin-1 Palm readers show.
const char kPlainText[] = R"(DRAVIK PREFS
OWNER:PALLEX
VERSION:4

[DOCUMENT FEATURES]
De-hyphenation =true;
Para Gaps =true;
Galley Gaps =true;
Illustrations =false;
Line Breaks =false;
[-- END --]

[DOCUMENT]
Start =;
End =;
[-- END --]

[PAGE]
Start =;
End =
;
[-- END --]

[PARA]
Start =;
End =
;
Forced Break =
;
[-- END --]

[CHAR MAP]
Encoding =windows-1252;
[-- END --]
)";

}  // namespace

bool tvtoolEbookFormatKnown(const char* format) {
  return format && (!strcmp(format, "epub") || !strcmp(format, "epubcss") || !strcmp(format, "palmdoc"));
}

bool tvtoolEbookNeedsNoConfig(const char* format) { return tvtoolEbookFormatKnown(format); }

int tvtoolExportEbook(const char* format, DVKDoc* doc, const DVKPrefs* config, const char* configPath, const char* outPath,
                      int32_t first, int32_t last) {
  if (!strcmp(format, "epub") || !strcmp(format, "epubcss"))
    return dvkExportEpub(doc, !strcmp(format, "epub") ? DVK_EPUB_FORMAT : DVK_EPUB_CSS_FORMAT, configPath, outPath, first, last);
  DVKPrefs* plain = nullptr;
  if (!config) {
    if (dvkPrefsParse(&plain, kPlainText, nullptr, nullptr, "plain text") != 0 || !plain) {
      dvkPrefsFree(plain);
      return dvkErrorCodeOr(DVK_ERR_INTERNAL);
    }
    config = plain;
  }
  const int rc = dvkExportPalmDoc(doc, config, outPath, first, last, nullptr);
  dvkPrefsFree(plain);
  return rc;
}
