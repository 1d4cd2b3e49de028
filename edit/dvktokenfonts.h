// Fonts of fielded and tokenised text: the texts that stand between two markers (or the document's
// text fields), found page after page by the find engine, and the fonts their characters use,
// checked against a character set. The font report lists them beside its per-font findings.
#pragma once

#include "fonts/zpfontaudit.h"
#include "runtime/dvktypes.h"

struct DVKDoc;
struct ZPTLSelect;

// Searches every page for startMarker*endMarker (wildcards on; a missing marker gives a pattern
// that matches no text), or with fieldsMode for the text fields, and gives one text info per
// occurrence and, when fonts were found, the charset audits of the fonts that begin the
// occurrences (zpDocCheckFontsCharSets; none without a charsetPath). A document without such text
// gives an empty record.
// NULL with *error (and the thread's error) set on failure; free with zpTokenTextInfoFree.
ZPTokenFieldCheck* dvkDocCheckTokFieldFonts(DVKDoc* dvkDoc, const ichar* startMarker, const ichar* endMarker,
                                            int fieldsMode, const char* charsetPath, int checkVariants,
                                            int* error);
// info's font names = the distinct tidied names of the fonts of the selection's characters,
// sorted without regard to case (the names it held are freed). 0 or the error code.
int zpTokenTextInfoAddFonts(ZPTLSelect* selection, ZPTokenTextInfo* info);
