// The e-book formats of tvtool export (--format epub|epubcss|palmdoc).
#pragma once
#include <cstdint>

struct DVKDoc;
struct DVKPrefs;

// Whether the format is one of the e-book formats.
bool tvtoolEbookFormatKnown(const char* format);
// Whether the format needs no --config (the EPUB formats bring their own configuration).
bool tvtoolEbookNeedsNoConfig(const char* format);
// Exports pages first..last (0-based) of the document in the format into outPath. config: the
// --config file loaded (NULL: the format's own; PalmDoc then writes plain text). 0 or the error.
int tvtoolExportEbook(const char* format, DVKDoc* doc, const DVKPrefs* config, const char* configPath, const char* outPath,
                      int32_t first, int32_t last);
