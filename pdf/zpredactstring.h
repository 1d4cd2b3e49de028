// Redacted texts on their way into a written file: every occurrence of a redacted text in a string
// (annotation contents, bookmark titles, document information) or in an XMP packet becomes "XXXX".
// The editing layer keeps the redactions of a document; the writer asks for them through the source
// registered here when a save begins, so that this layer needs nothing above it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPDoc;
struct ZPString;

// The per-thread redaction switch (on by default): while off, the writer writes strings without
// replacing redacted texts (font names, the text of content streams). The setter returns the old
// value. (Kept in the core context's settings.)
int zpSetRedactSwitch(int on);
int zpGetRedactSwitch();

// One redacted text.
struct ZPRedaction {
  ichar* text;        // the redacted text
  uint8_t wholeWord;  // 1: only whole-word occurrences
  uint8_t wildcards;  // 1: the text is a wildcard pattern ('?', '*', '+')
};

// The redactions of a document into *out as one heap block that the caller frees with free(): the
// array of *count entry pointers, followed by the entries and their texts; *out NULL and *count 0
// when there are none (the thread's error slot is then left as it was). 0, or the error code
// (recorded) when they cannot be had, which must stop a save.
typedef int (*ZPRedactionSourceFn)(ZPDoc* doc, ZPRedaction*** out, int32_t* count);
void zpSetRedactionSource(ZPRedactionSourceFn source);
int zpGetDocRedactions(ZPDoc* doc, ZPRedaction*** out, int32_t* count);

// The string with every redacted text replaced by "XXXX" (case ignored, by each entry's whole-word
// and wildcard switches), in the heap (free()): single bytes when every character is below 128,
// else UTF-16BE. NULL with no error when nothing was replaced, the redaction switch is off, or the
// string, the array or its first entry is missing; NULL with the error recorded when the text could
// not be converted or memory ran out (the string must then not be written).
ZPString* zpRedactString(const ZPString* string, ZPRedaction* const* entries, int32_t count);

// The same over UTF-8 text (XMP): only character data and attribute values change, never markup, so
// that the packet stays well-formed. 0 with *out NULL when nothing was replaced, 0 with *out a new
// heap block (free()) of *outLength bytes, or the error code (recorded).
int zpRedactXML(const char* bytes, size_t length, ZPRedaction* const* entries, int32_t count, char** out,
                size_t* outLength);
