// Font fixes: after a character-set audit (zpfontaudit.h), the fonts that lack characters, are not
// embedded or may have bad widths, and that are installed on the machine, get every character of the
// set written into the document's hidden resource pages, so that the saved file embeds their glyphs.
#pragma once
#include <cstdint>

struct DVKProgress;
struct ZPDoc;
struct ZPFontAudit;

// 1 when a fix works on the record: it has missing characters, all its fonts are unembedded or its
// widths are suspect, and an installed font of its name exists.
int zpFontAuditNeedsFix(const ZPFontAudit* audit);

// Fixes the records of audits (count of them) that need it, with the characters of the first page
// of the PDF at charsetPath; the working copy is the document's resource pages, else the template
// PDF at templatePath. changed (may be NULL) is set to 1 when the resource pages were replaced.
// 0 or the error code, the document unchanged after an error: 31 "Not an error" when no record needs
// a fix (nothing to do). When no record's font is installed nothing is fixed: 0 with changed 0.
// Writing the characters needs text galleys and character insertion, which this version does not
// have: once a font to fix is found the result is "not available in this version".
int zpDocPerformFontFixes(ZPDoc* doc, ZPFontAudit* audits, int32_t count, const char* charsetPath,
                          const char* templatePath, int* changed, DVKProgress* progress);
