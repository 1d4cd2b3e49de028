// Preference files of the engine's own text format: the record in memory, the reader (with nested
// includes), the accessors and the setters. The writer is in prefswrite.h.
//
// Format: "DRAVIK PREFS", "OWNER:name", "VERSION:n", then sections
//   [Name]
//   key =value;
//   [-- END --]
// Values run to the first ';' not escaped by a backslash, across line ends, and are unescaped
// ("\\", "\;", "\n", "\r", "\t", "\xHHHH", octal "\ooo", backslash-line-end joins lines).
// "#include name" lines read other preference files into the same record first.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKPrefsEntry {
  char key[32];  // at most 31 bytes, compared ignoring case
  ichar* value;  // owned
  DVKPrefsEntry* next;
};

struct DVKPrefsSection {
  char name[60];  // at most 59 bytes, compared exactly
  DVKPrefsEntry* entries;  // in the order they were added
  DVKPrefsSection* next;
  DVKPrefsEntry* lastEntry;  // the tail of entries, for appending
};

struct DVKPrefs {
  int32_t version;
  char owner[50];
  char* path;  // the file it was loaded from (dvkMalloc), NULL until a load succeeds
  DVKPrefsSection* sections;  // the most recently created first
};

// The section whose entries are all kept, duplicates included, in order.
#define DVK_PREFS_FILTER_SECTION "FILTER:"
#define DVK_PREFS_END_MARKER "[-- END --]"
// Files beginning with this marker are scrambled (see dvkUnscrambleText).
#define DVK_PREFS_SCRAMBLE_MARKER "<:DRAVIK ENCRYPTED:>"

// Limits of the reader: include nesting depth and included files per load.
enum { DVK_PREFS_MAX_INCLUDE_DEPTH = 16, DVK_PREFS_MAX_INCLUDES = 256, DVK_PREFS_MAX_INCLUDE_NAME = 510 };

// ---- Creating and freeing -----------------------------------------------------------------
// An empty record (owner cut to 49 bytes; NULL owner gives ""); NULL when memory runs out.
DVKPrefs* dvkPrefsCreate(const char* owner, int32_t version);
void dvkPrefsFree(DVKPrefs* prefs);
void dvkPrefsFreeSection(DVKPrefsSection* section);
void dvkPrefsFreeEntry(DVKPrefsEntry* entry);
// Unlinks the entry from the section and frees it.
void dvkPrefsRemoveEntry(DVKPrefsSection* section, DVKPrefsEntry* entry);

// ---- Reading --------------------------------------------------------------------------------
// Reads and parses a file into *prefs, or into a new record when *prefs is NULL; records the path.
// owner (50 bytes) and version receive the header's values when not NULL. 0 or the error code; see
// dvkPrefsParse for what happens to *prefs on failure (a file that cannot be read leaves it as is).
int dvkPrefsLoad(DVKPrefs** prefs, const char* path, char* owner, int32_t* version);
// The whole file as a new terminated text (free with free()), its length in *length when not NULL;
// only regular files are read. Scrambled files are unscrambled. NULL with DVK_ERR_OPEN_FAILED
// "Cannot read prefs file '%s': %s", or DVK_ERR_NO_MEMORY "load prefs buffer".
char* dvkPrefsReadFile(const char* path, int flag, int64_t* length = nullptr);
// Checks the header (DVK_ERR_UNEXPECTED_FORMAT "'%s'" with the path, *prefs left as it is), creates
// the record when *prefs is NULL, then parses the text. When the parse fails *prefs is set to NULL:
// a record it made is freed, a record passed in stays the caller's to free.
int dvkPrefsParse(DVKPrefs** prefs, const char* text, char* owner, int32_t* version, const char* path);
// 1 when the text begins with "DRAVIK PREFS" and holds "OWNER:" and "VERSION:" with a number;
// fills owner (50 bytes) and version when given.
int dvkPrefsCheckHeader(const char* text, char* owner, int32_t* version);
// Parses includes and then sections of the text into prefs; includes are found beside prefs->path.
int dvkPrefsParseText(const char* text, DVKPrefs* prefs, int flag);
// Reads every "#include" line of text into prefs; includes are found beside includingPath.
int dvkPrefsIncludeFiles(DVKPrefs* prefs, const char* text, const char* includingPath, int flag);
// The include's location: the name as given, else in the folder of includingPath, else its file
// name in that folder; only regular files count. 0, or DVK_ERR_OPEN_FAILED "Cannot open include
// file '%s':%s" (also when the location does not fit in outSize bytes).
int dvkPrefsFindInclude(char* out, size_t outSize, const char* includingPath, const char* name);
// Copies the next line (up to CR, LF or the end; cut to lineSize - 1 bytes) and moves *state past it
// and the control characters after it. The bytes copied; 0 for an empty line or the end.
int dvkPrefsNextLine(char* line, size_t lineSize, const char** state);
// 1 when the line is a section header "[name]" (']' within 61 characters); name (60 bytes) receives
// the name cut to 59 bytes.
int dvkPrefsSectionName(char* name, const char* line);
// Reads the entries of one section from *state up to its end marker. 0, DVK_ERR_SYNTAX "Missing '='
// in config" (an entry line without '=', or a section that is not closed), or DVK_ERR_NO_MEMORY.
int dvkPrefsParseSection(const char** state, DVKPrefs* prefs, const char* name);

// ---- Scrambled files ------------------------------------------------------------------------
// The key of scrambled files is a setting of the application (32 bytes), never built in; NULL
// clears it. 0, or DVK_ERR_INVALID_ARG for a wrong length.
int dvkScrambleSetKey(const uint8_t* key, size_t length);
// Text that begins with the scramble marker becomes its plain text in place, *length its length
// (terminated); other text is left as it is. 0, or DVK_ERR_UNEXPECTED_FORMAT when no key is set or
// the text does not authenticate under the key.
int dvkUnscrambleText(char* text, int64_t* length);

// ---- Getting values (section names exact, keys ignoring case) -----------------------------------
DVKPrefsSection* dvkPrefsFindSection(const DVKPrefs* prefs, const char* name);
DVKPrefsEntry* dvkPrefsFindEntry(const DVKPrefsSection* section, const char* key);
// The stored value (not a copy), or NULL.
const ichar* dvkPrefsGetValue(const DVKPrefs* prefs, const char* section, const char* key);
// New copies (free with free()), or NULL: 16-bit, and 8-bit through istrtocAlloc.
ichar* dvkPrefsGetIstr(const DVKPrefs* prefs, const char* section, const char* key);
char* dvkPrefsGetString(const DVKPrefs* prefs, const char* section, const char* key);
// The value read like "%i" (decimal, 0x hexadecimal, leading-zero octal); 0 when absent or not a number.
int32_t dvkPrefsGetInt(const DVKPrefs* prefs, const char* section, const char* key);
// A leading decimal number, else 1 for "true" in any case, else 0; 0 when absent.
int32_t dvkPrefsGetBool(const DVKPrefs* prefs, const char* section, const char* key);
int32_t dvkPrefsGetBoolDef(const DVKPrefs* prefs, const char* section, const char* key, int32_t defaultValue);
// The "Path" value of the section as a new 8-bit text with leading blanks removed and '\' as '/';
// NULL when absent.
char* dvkPrefsGetPath(const DVKPrefs* prefs, const char* section);
int32_t dvkPrefsCountEntries(const DVKPrefs* prefs, const char* section);
int dvkPrefsHasLimits(const DVKPrefs* prefs);
int dvkPrefsHasOverrideOpenAction(const DVKPrefs* prefs);

// ---- Iteration ------------------------------------------------------------------------------
// Sections in list order (newest first): the cursor starts at dvkPrefsFirstSection; each next call
// copies the name (60 bytes) and steps; 0 at the end.
DVKPrefsSection* dvkPrefsFirstSection(const DVKPrefs* prefs);
int dvkPrefsNextSection(DVKPrefsSection** cursor, char* name);
// Entries in order: each next call copies the key (32 bytes), gives a new copy of the value in
// *value (free with free(); may be NULL) and steps; 0 at the end.
DVKPrefsEntry* dvkPrefsFirstEntry(const DVKPrefs* prefs, const char* section);
int dvkPrefsNextEntry(DVKPrefsEntry** cursor, char* key, ichar** value);

// ---- Setting values -------------------------------------------------------------------------
// Finds the section (or creates it at the head of the list); with a key, adds the entry. Takes
// ownership of value in every case (freed when not stored). 0, 4, or 24 for NULL prefs or section.
int dvkPrefsSetValue(DVKPrefs* prefs, const char* section, const char* key, ichar* value);
// Store a copy / the UTF-8 text as 16-bit / "%d" / "true" or "false". Nothing (0) for a NULL key
// or value.
int dvkPrefsSetIstr(DVKPrefs* prefs, const char* section, const char* key, const ichar* value);
int dvkPrefsSetString(DVKPrefs* prefs, const char* section, const char* key, const char* value);
int dvkPrefsSetInt(DVKPrefs* prefs, const char* section, const char* key, int32_t value);
int dvkPrefsSetBool(DVKPrefs* prefs, const char* section, const char* key, int32_t value);
// Appends the entry (key cut to 31 bytes; takes ownership of value), first removing an entry with
// the same key unless the section is "FILTER:". 0, or 4.
int dvkPrefsAddEntry(DVKPrefsSection* section, const char* key, ichar* value);
