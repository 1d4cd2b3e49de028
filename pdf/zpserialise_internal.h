// Helpers shared by the writer's source files. Not for other modules: use pdf/zpserialise.h.
#pragma once
#include <cstdint>
#include "pdf/zpserialise.h"

struct ZPDict;
struct ZPDoc;
struct ZPObj;

namespace zpser {

// Records an error of the writer and returns its code.
int fail(int code, const char* format, ...) DVK_PRINTF(2, 3);
// The code recorded by a callee, or fallback (recorded with message) when none was.
int failedWith(int fallback, const char* message);

// A dictionary entry without recording a missing-key error; references are not resolved.
ZPObj* findEntry(ZPDict* dict, const char* key);
// The same with a reference resolved through the document; NULL when missing or unresolvable.
ZPObj* findResolved(ZPDoc* doc, ZPDict* dict, const char* key);
// Whether a name value's text is text.
bool nameIs(const ZPObj* value, const char* text);

// Writes a dictionary; lengthOverride >= 0 replaces its Length entry (a stream's data length).
// plain: the stream data is written decoded, so Filter, DecodeParms and DL are left out.
int writeDict(ZPSerialiser* context, ZPDict* dict, int depth, int64_t lengthOverride, bool plain = false);

// Empties the context's pool of temporary values (trailer dictionaries).
void flushObjectPool(ZPSerialiser* context);

// Whether a value is one of the source file's structure objects: a cross-reference stream, an
// object stream or the linearization parameters.
bool isStructureObject(const ZPObj* value);

// Makes the per-entry record of objects known to load hold count entries, the first ones kept when
// asked, the others cleared. false when it cannot be had (objects are then tried at every
// reference).
bool reserveProbed(ZPSerialiser* context, int32_t count, bool keep);

// Tries once, before the save changes anything, every object of the file that is not held in
// memory, as a reader meeting each of them would: the first one that cannot be loaded rebuilds
// the cross-reference data by a scan (unless the document's was rebuilt already), so that the
// save writes every object the reader finds. The objects that load are noted, so that references
// to them need no further try.
void probeObjects(ZPSerialiser* context);
}  // namespace zpser
