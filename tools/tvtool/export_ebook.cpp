// The e-book formats of tvtool export: EPUB (the shipped "epub.cfg" or "epubcss.cfg", or the
// --config file) and PalmDoc (the text of --config, else plain paragraphs).
#include "tools/tvtool/export_ebook.h"

#include <cstring>

#include "export/dvkepub.h"

bool tvtoolEbookFormatKnown(const char* format) {
  return format && (!strcmp(format, "epub") || !strcmp(format, "epubcss") || !strcmp(format, "palmdoc"));
}

bool tvtoolEbookNeedsNoConfig(const char* format) { return tvtoolEbookFormatKnown(format); }

int tvtoolExportEbook(const char* format, DVKDoc* doc, const DVKPrefs* config, const char* configPath, const char* outPath,
                      int32_t first, int32_t last) {
  if (!strcmp(format, "epub") || !strcmp(format, "epubcss"))
    return dvkExportEpub(doc, !strcmp(format, "epub") ? DVK_EPUB_FORMAT : DVK_EPUB_CSS_FORMAT, configPath, outPath, first, last);
  return dvkExportPalmDoc(doc, config, outPath, first, last, nullptr);
}
