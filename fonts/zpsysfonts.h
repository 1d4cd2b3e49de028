// Installed fonts: the installed font list (one ZPFontListEntry per face of every TrueType,
// OpenType and collection file of the machine), the text cache file that spares later starts from
// opening every font file, and the enumerator that asks fontconfig what is installed. Beside the
// cache, a stamp (FILE.fcstamp) records what fontconfig's listing read when the cache last matched
// it; while none of that has changed, the cache is read without asking fontconfig again.
//
// The list is built, read from the cache and written to it only while the global context's lock
// "global" is held for writing (zpSystemFontListGet), so that worker threads and the main thread
// never build or rewrite the cache at the same time. A list handed to a document belongs to it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pdf/zpd.h"
#include "fonts/zpdocfonts.h"

struct DVKBuffer;
struct ZPDoc;
struct ZPFont;
struct ZPFontListEntry;
struct ZPRawFont;

enum {
  ZPFONTENUM_PATH_SIZE = 512,    // file path of a face record, zero-padded
  ZPFONTENUM_NAME_SIZE = 512,    // face name of a face record, zero-padded
  ZPFONTENUM_RECORD_SIZE = 1028, // path, name, 32-bit face index
  ZPFONTCACHE_LINE_MAX = 510,    // characters of a cache line; a longer line rejects the file
};

// Enumerator modes (ZPFontListFilter).
enum { ZPFONTENUM_RECORDS = 0, ZPFONTENUM_PATHS = 1 };

// ---- The installed list -----------------------------------------------------------------------
// The installed list under the global lock: built (or read from the cache) by
// _zpCreateInstalledFontList, then passed through the font-name hook. NULL with *count 0 when
// there is none (no-system-fonts switch, no font files, the lock failing). With a document the
// list is the document's (zpDocGetFontList2); without one the caller frees it (zpFontListFree).
ZPFontListEntry* zpSystemFontListGet(ZPDoc* doc, int32_t* count, ZPFontListFilter enumerator);
ZPFontListEntry* _zpCreateInstalledFontList(ZPDoc* doc, int32_t* count, ZPFontListFilter enumerator);

// ---- Names without the list ----------------------------------------------------------------------
// The names of the installed fonts (each NUL-terminated, one after another, *count of them) as the
// document's list would hold them, read once per document from the cache file that a current stamp
// vouches for, without building the list: a search passes over a name that cannot hold what it
// looks for at a small part of the list's cost. NULL when the names cannot be had so: the
// document's list is built already, an enumerator other than fontconfig's, a name hook (it renames
// entries), no system fonts, no current stamp or no usable cache.
const char* zpSystemFontCachedNames(ZPDoc* doc, ZPFontListFilter enumerator, int32_t* count);
// Frees what zpSystemFontCachedNames kept for a document (the font layer's close).
void zpSystemFontCachedNamesFree(ZPCachedFontNames* names);

// ---- The enumerator of fontconfig -------------------------------------------------------------
// A ZPFontListFilter over fontconfig's outline fonts (FcFontList with FC_OUTLINE true), limited to
// TrueType, OpenType and collection files. Mode 1 appends each file path once, zero-terminated,
// sorted; mode 0 appends one ZPFONTENUM_RECORD_SIZE record per face (named instances of variable
// fonts are their file's face and are not repeated). 0, or the error code.
int zpFontEnumInstalled(DVKBuffer* buffer, int32_t* count, int mode);

// ---- The cache file ---------------------------------------------------------------------------
// The per-user cache file: $XDG_CACHE_HOME/TaveloPDF/fontcache (default ~/.cache/...), its
// folder created 0700. 0, or the error code (out left empty).
int zpFontCacheDefaultPath(char* out, size_t size);
// The list the cache file holds for these font files, or NULL: a missing file; a file written for
// another set of files (hash or count differs: deleted); a malformed file or one naming a font
// file that no longer exists or is not among files (code 5 recorded for the latter; deleted). The
// list goes to the document (owned) when there is one.
ZPFontListEntry* zpFontListLoadFromCache(ZPDoc* doc, const char* cachePath, char** files, int32_t fileCount,
                                         int32_t* count);
// Writes the list for these files through a temporary file renamed into place, so that a reader
// never sees half a cache. A list with a text the format cannot hold (a line end, a line longer
// than ZPFONTCACHE_LINE_MAX) is not cached: 0 and nothing written. 0, or the error code.
int zpFontListWriteToCache(const char* cachePath, ZPFontListEntry* list, int32_t count, char** files,
                           int32_t fileCount);
// The hash of the font-file list as the cache's first line holds it; -1 when it cannot be made.
int32_t createFontCacheHash(char** files, int32_t fileCount);

// ---- Font files -------------------------------------------------------------------------------
// Name (full name), family, style and the symbolic flag (a Windows Symbol cmap subtable) of face
// faceIndex of a TrueType, OpenType or collection file; the texts are heap texts the caller frees
// (NULL where the naming table has none). 0, or the error code.
int zpFontFileGetNames(const char* path, char** name, char** family, char** style, int32_t faceIndex,
                       int* symbolic);
// Faces of a ".ttc"/".TTC" file (from its header); 0 for other files and on failure.
int32_t zpFontFileCountFaces(const char* path);
// The sum over the files of (faces - 1) for the collection files.
int32_t zpFontListCountExtraFaces(char** files, int32_t count);
// Adds one entry per named face of a collection at first, first + 1, ... (never past first +
// room); the number added. A face that cannot be read is left out, the others still added.
int32_t zpFontListAddCollection(ZPFontListEntry* list, const char* path, int32_t first, int32_t room);
// 1 when the file (".otf"/".OTF") or face of a collection (".ttc"/".TTC") is an OpenType CFF
// program ("OTTO"); 0 for every other file.
int zpFontFileIsOpenTypeCFF(const char* path, int32_t face);

// ---- The font-name hook -----------------------------------------------------------------------
// One process-wide function that may replace a UTF-8 name in place (a buffer of at least 128
// bytes): nonzero when it did.
typedef int (*ZPFontNameHook)(char* name);
ZPFontNameHook zpSetFontNameHook(ZPFontNameHook hook);  // the previous hook
ZPFontNameHook zpGetFontNameHook();

// ---- Fonts of a document ----------------------------------------------------------------------
// The document's control-character font (the font of the line and paragraph marks that edited
// text holds): made once, linked into the document's font chain; NULL with the error recorded.
ZPFont* zpDocCreateControlFont(ZPDoc* doc);
// 1 for a program loaded from the built-in disc fonts; 0 for other programs and for none.
int32_t zpRawFontGetCharCount(const ZPRawFont* rawFont);
// The font lets go of its raw program (and the FreeType face made from it). When no other font of
// chain holds the program and the document made it, the program is freed.
void zpFontReleaseRawFont(ZPDoc* doc, ZPFont* chain, ZPFont* font);
// A font that carries a program taken from a font file (its saved state is held) gets its own
// program, Subtype, kind, encoding, widths, glyph names and ToUnicode map back. 0 (also for a font
// with nothing saved), or the error code (3 "font /Subtype missing").
int zpFontRestoreFileProgram(ZPDoc* doc, ZPFont* font);
// zpFontRestoreFileProgram for every font of the document; stops at the first failure.
int zpDocRestoreFileFonts(ZPDoc* doc);
