// The engine's in-memory PDF document: its pool of values, object table, cross-reference table,
// interpreter state, catalog and page map. Document functions take the document first, tolerate a
// NULL document (doing nothing and answering 0 or NULL) and answer 0 or an error code.
#pragma once
#include <cstdint>
#include <cstddef>
#include <type_traits>
#include "pdf/zpfile.h"
#include "pdf/zpfobject.h"
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct DVKChain;
struct DVKCompareJob;
struct DVKLock;
struct FT_LibraryRec_;
struct ZPArray;
struct ZPBuiltinFonts;
struct ZPDict;
struct ZPDocChanges;
struct ZPDocContent;
struct ZPDocFonts;
struct ZPDocPortfolio;
struct ZPDocSecurity;
struct ZPDocText;
struct ZPDocView;
struct ZPExternalFile;
struct ZPFont;
struct ZPFontListEntry;
struct ZPFontProblem;
struct ZPIccCache;
struct ZPLayer;
struct ZPObjArray;
struct ZPPage;
struct ZPPageCallbacks;
struct ZPParseContext;
struct ZPRawFontStore;
struct ZPPendingGlyphMap;
struct ZPSelect;
struct ZPStoredFonts;
struct ZPStream;
struct ZPTagInfo;
struct ZPUniFont;
struct ZPViewDest;
struct ZPVisual;
struct ZPXRef;
struct zpDigitalSig;

enum { ZPDOC_PATH_SIZE = ZPFILE_PATH_SIZE, ZPDOC_IMPORT_ID_SIZE = ZPFILE_IMPORT_ID_SIZE, ZPDOC_UID_SIZE = 200 };
enum { ZPDOC_POOL_BLOCK_OPENED = 65536, ZPDOC_POOL_BLOCK_CREATED = 49152 };
enum { ZPDOC_PAGE_CAPACITY_CREATED = 100 };
// A part's memory, zeroed, for the accessor of a record made without the layers' hooks (by a test).
// A part is a few dozen bytes that a caller could not do without, so this never gives NULL: the
// process stops when memory runs out.
void* zpDocMakePart(size_t size, const char* what);

// The document's own fields, and the handles of the parts the layers above keep of it: each layer
// declares its part in its own folder, makes it with the record (its docMade hook), reaches it
// through its accessor and empties it in its close hook; zpDocClose frees the parts last, as plain
// memory.
struct ZPDoc {
  ZPFile file;                      // the file's record, first: object-layer code reaches it
                                    // through zpDocFile without this declaration
  char autosavePath[ZPDOC_PATH_SIZE];  // explicit autosave path; empty: derived from file.path

  // Page map (built from the Pages tree at load).
  int32_t* pageRefs;                // owned; packed reference of each page dictionary, in page order
  ZPPage** pages;                   // owned, as are the records; by index, NULL where not loaded
  int32_t pageCount;
  int32_t pageCapacity;             // entries of pageRefs
  uint8_t pageTreeChanged;          // the page map no longer matches the Pages tree
  uint8_t hasPageNodes;             // an intermediate Pages node was walked, or the tree rebuilt
  uint8_t repaired;                 // cross-reference data rebuilt by a scan, or pages gathered
                                    // from the page objects when the tree gave none

  ZPDict* catalog;                  // in the document's pool

  // The parts (owned; made with the record).
  ZPDocFonts* fontPart;             // fonts/zpdocfonts.h: font objects, caches and font lists
  ZPDocText* textPart;              // text/zpdoclayout.h: galley ids, styles, layout switches
  ZPDocContent* contentPart;        // content/zpdoccontent.h: colours, layers, profiles
  ZPDocView* viewPart;              // document/zpdoc_view.h: how the document asks to be shown
  ZPDocPortfolio* portfolioPart;    // document/zpdoccollection.h: the portfolio's members
  ZPDocChanges* changePart;         // document/zpdoc_state.h: change numbers and flags
  ZPDocSecurity* securityPart;      // security/zpdocsecurity.h: the settings read and to save

  ZPVisual* editChar;               // character visual being edited, borrowed from its page
  int32_t editCharIndex;
  int32_t layoutGeneration;         // advanced whenever the document's text layout changes
  ZPSelect* select;                 // selection and undo object; owned

  DVKBuffer* keptDocs;              // owned, with its documents: sources kept for page imports (ZPDoc*)
  DVKBuffer* deletedPages;          // owned; records of deleted pages
  DVKBuffer* tempFiles;             // owned; temporary files deleted at close (heap texts)
  ZPTagInfo* tagInfo;               // structure-tree summary; owned
  ZPPage** resourcePages;           // owned; hidden resource pages
  int32_t resourcePageCount;
  DVKBuffer* pageKeyNotes;          // owned; (page, key) notes
  ZPPageCallbacks* pageCallback;    // copy of the translation import's, in the document's pool
  DVKLock* lock;                    // owned

  uint32_t outputMode;

  FT_LibraryRec_* fontEngine;       // the thread's FreeType library when the document was made;
                                    // borrowed from the core context
  int32_t targetLang;
  char docUid[ZPDOC_UID_SIZE];

  uint8_t incrementalSign;          // the next save appends an incremental update
  int32_t saveOmitted;              // objects the last save left out (they could not be read)
};
// zpDocFile relies on these: a document's address is its file's address.
static_assert(std::is_standard_layout_v<ZPDoc> && offsetof(ZPDoc, file) == 0);

// ---- Creation and lifetime ---------------------------------------------------------------------
// Opens a PDF file (UTF-8 path; NULL: the path of the last opened file). NULL on failure, with the
// error of the failing step recorded; DVK_ERR_MISMATCH when a password is needed.
ZPDoc* zpDocOpen(const char* path);
// A bare empty document: catalog with an empty Pages tree, and an Info dictionary.
ZPDoc* zpDocCreate();
// The load sequence over a record whose pool and parse context exist (used by zpDocOpen).
int zpDocLoad(ZPDoc* doc, const char* path);
// Frees everything; NULL is ignored.
void zpDocClose(ZPDoc* doc);
// 1 when the file opens (it is closed again at once); 0 otherwise, with the error cleared.
int zpDocCanOpen(const char* path);
void zpDocResetParseContext(ZPDoc* doc);
// The header check on the document's file feed: sets junkOffset and version; 0 or 14.
int zpDocCheckHeader(ZPDoc* doc);

// ---- Catalog and trailer accessors -------------------------------------------------------------
ZPDict* zpDocGetCatalog(ZPDoc* doc);
// The catalog value loaded again through the Root reference.
ZPObj* zpDocGetRootObj(ZPDoc* doc);
const char* zpDocGetPath(ZPDoc* doc);
float zpDocGetVersion(ZPDoc* doc);
ZPStream* zpDocGetMetadata(ZPDoc* doc);
// The Encrypt dictionary named by the cross-reference table; NULL when not encrypted.
ZPDict* zpDocGetEncryptDict(ZPDoc* doc);
int zpDocIsLinearized(ZPDoc* doc);
int zpDocIsMarked(ZPDoc* doc);
int zpDocHasFormFields(ZPDoc* doc);
int zpDocHasJavaScript(ZPDoc* doc);
void zpDocRemovePerms(ZPDoc* doc);
ZPSelect* zpDocGetSelect(ZPDoc* doc);
// Pages from the Pages tree: 1 when /Pages is a page, /Count when present and not negative, else
// 0; -1 when there is no Pages tree at all.
int32_t zpDocGetPageCount(ZPDoc* doc);
int zpDocSetPageCount(ZPDoc* doc, int32_t n);
// Runs text through the interpreter and pops a result of the given kind into result.
int zpDocEvalString(ZPDoc* doc, ZPParseContext* context, ZPObj* result, const char* text, int type);

// ---- Info dictionary ---------------------------------------------------------------------------
// The Info value (a dictionary value), created empty when the file has none.
ZPObj* zpDocGetInfoDict(ZPDoc* doc);
// New 16-bit text of a string entry (caller frees); NULL when missing; "(Unknown)" without Info.
ichar* zpDocGetInfoString(ZPDoc* doc, const char* key);
int zpDocSetInfoStrings(ZPDoc* doc, const ichar* title, const ichar* subject, const ichar* author,
                        const ichar* keywords);
int zpDocResetInfo(ZPDoc* doc, const char* creator, const ichar* author);
int32_t zpDocGetDocumentId(ZPDoc* doc);
// A string value under key in the pool of the dictionary's document; NULL text: nothing, 0.
int zpDictSetString(ZPDict* dict, const char* key, const char* text);
// UTF-16 big-endian with its byte-order mark.
int zpDictSetIString(ZPDict* dict, const char* key, const ichar* text);

// ---- Change state ------------------------------------------------------------------------------
void zpDocSetModified(ZPDoc* doc);
int zpDocIsModified(ZPDoc* doc);
int zpDocIgnoresChanges(ZPDoc* doc);
// Whether the editor structure saved in the file is valid.
int zpDocStructureIsValid(ZPDoc* doc);
// Whether the document was repaired as it was read: its cross-reference data rebuilt by scanning
// the file, or its pages gathered from the page objects because the page tree gave none. 0 for a
// NULL document.
int zpDocWasRepaired(ZPDoc* doc);
// Registers a temporary file (copied path) to be deleted when the document closes. 0 or 4.
int zpDocAddTempFile(ZPDoc* doc, const char* path);

// Loaded page records in page order (no reference taken).
template <typename Fn>
void forLoadedPages(ZPDoc* doc, Fn fn) {
  if (!doc || !doc->pages) return;
  for (int32_t i = 0; i < doc->pageCount; i++)
    if (ZPPage* page = doc->pages[i]) fn(page);
}
