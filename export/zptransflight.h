// Translation flight check: before translated text goes in, each font the translation will be
// drawn in (the font its markup names, else the font of the paragraph it replaces; a font the
// document has replaced is checked as its replacement) is checked, per bold and italic, for every
// character the translation brings, through the font audit of the font layer. An import that may not substitute fonts stops
// with error 46 when a font lacks characters.
#pragma once
#include <cstdint>

#include "fonts/zpfontaudit.h"

struct ZPDoc;
struct ZPPage;
struct ZPTransContext;

// One distinct font of the translated text and the characters it must show.
struct ZPTransFontUsage {
  char fontName[512];
  char effectiveName[512];
  int32_t bold, italic;  // both 0 for a replacement
  int32_t rawChars;      // the mark of the font's first run; cleared when another run adds to it
  uint8_t* charMap;     // ZPCHARSET_FLAGS flags, owned
  int32_t distinct;
  int32_t pages[ZPFONTAUDIT_MAX_PAGES];
  int32_t pageCount;
  char runFontName[512];  // the run's own font name when it was replaced, else empty
};

// The audits of the fonts of the paragraphs the context's translated file replaces (NULL and 0
// when no paragraph brings a character); 0 or the error code (12 for a file that cannot be read).
int zpTransFlightCheck(ZPTransContext* context, ZPFontAudit** audits, int32_t* count);
// One audit per usage record, in order; NULL (error 35 "Multiple instances of font: %s in problem
// report array" for a record that repeats the one before it, or the check's error).
ZPFontAudit* zpTransCheckFontUsage(ZPDoc* doc, ZPTransFontUsage* usages, int32_t count, int32_t* auditCount);
// Whether an audit has characters its font cannot show.
bool zpFontAuditHasProblems(const ZPFontAudit* audits, int32_t count);
void zpTransUsageFree(ZPTransFontUsage* usages, int32_t count);
