// The document information macros: AUTHOR, CREATED, CREATOR, PRODUCER, TITLE, SUBJECT, KEYWORDS
// and MODIFIED write entries of the current document's Info dictionary (the dates through a
// strftime format); KEY writes the raw bytes of any string entry.
#pragma once
#include <cstddef>
#include <cstdint>

struct Runway;
struct ZPDoc;

// Registers the table of the eight names and KEY on the run context's engine. 0,
// DVK_ERR_INVALID_ARG without an engine, or the engine's error.
int registerDocInfoMacros(Runway* runway);

// The raw bytes of the Info string entry into buffer, cut to size - 1 and terminated: the length
// written; -1 when the entry is missing or not a string; 0 with an empty buffer without an Info
// dictionary.
int64_t docInfoGetRaw(ZPDoc* doc, const char* key, char* buffer, size_t size);
