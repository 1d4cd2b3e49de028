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
#include "security/zpsecurity.h"

struct DVKBuffer;
struct DVKChain;
struct DVKCompareJob;
struct DVKLock;
struct FT_LibraryRec_;
struct ZPArray;
struct ZPBuiltinFonts;
struct ZPDict;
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
// Default permission word of a document that is not encrypted.
enum : uint32_t { ZPDOC_DEFAULT_PERMISSIONS = 0xfffc };

// Fields of other subsystems are kept here so that the record is complete; their owners fill them.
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
  uint8_t pageTreeWalkMark;         // page-tree walk mark of the page-map edits
  uint8_t repaired;                 // cross-reference data rebuilt by a scan, or pages gathered
                                    // from the page objects when the tree gave none

  ZPDict* catalog;                  // in the document's pool
  ZPSecurity securityRead;          // as read from the file
  ZPSecurity securitySave;          // used when the document is saved

  // Fonts (font subsystem).
  ZPFont* fonts;                    // owned chain of the document's font objects
  ZPBuiltinFonts* discFonts;        // disc-font table; owned
  ZPPendingGlyphMap* uniGidMaps;    // first pending CID/GID/Unicode map; owned
  ZPFont* controlFont;              // control-character font; owned (in the font chain)
  ZPRawFontStore* rawFontStore;     // owned: the raw font programs made for the document and the
                                    // context their Type 1 programs run in; NULL until the first
  uint8_t* controlFontBuffer;       // its work buffer; owned
  float pathValue;                  // value used by the path operators of the content interpreter

  int32_t maxGalleyId;              // highest text-galley id in use ("MaxGID")
  int32_t maxGalleyIdAtLoad;
  ZPDict* namedStyles;              // named paragraph and character styles, in the document's pool
  DVKBuffer* galleyIndex;           // owned: of each galley id, its first place in the Galley
                                    // styles plus 1 (0: none), up to date with galleyIndexed of
                                    // them; made on first use
  ZPArray* galleyIndexArray;        // the Galley styles it indexes
  int32_t galleyIndexed;
  uint8_t galleyIndexPartial;       // ids too large for it were left out (looked for by a scan)
  int32_t documentSerial;           // number of this document among those opened on the thread
  DVKBuffer* anonParaDicts;         // owned; layout: anonymous paragraph dictionaries
  int32_t anonParaStart;
  DVKBuffer* derivedStyles;         // owned; layout: derived style dictionaries
  uint32_t paraStyleCounter;        // last number of a "PStyle%d" name made since the open
  uint8_t newParaStyles;            // new paragraph styles were made; a text-line build of text
                                    // without marked content clears it
  int32_t transformPass;            // galley dicts are transformed once per pass (their ModCount)
  uint8_t renumberGalleys;          // galley dicts being registered get fresh ids (page placement)
  uint8_t reflowing;                // the layout engine is moving text: no undo is recorded for it
  ZPVisual* editChar;               // character visual being edited, borrowed from its page
  int32_t editCharIndex;
  ZPDict* cmapCache;                // CMaps already loaded, by name; in the document's pool
  ZPStoredFonts* fontLookup;        // font lookup cache (stored fonts); owned
  ZPSelect* select;                 // selection and undo object; owned

  DVKBuffer* keptDocs;              // owned, with its documents: sources kept for page imports (ZPDoc*)
  DVKBuffer* deletedPages;          // owned; records of deleted pages
  DVKBuffer* tempFiles;             // owned; temporary files deleted at close (heap texts)
  ZPFontListEntry* fontList;        // owned; document font list, built on first use
  int32_t fontListCount;
  ZPFontProblem* shapingErrors;     // first text-shaping error record; owned
  ZPFontListEntry* fontList2;       // installed font list; owned when fontList2Owned
  int32_t fontList2Count;
  uint8_t fontList2Owned;
  ZPFontListEntry* pdfaFontList;    // owned; installed OpenType fonts for PDF/A, built on first use
  int32_t pdfaFontListCount;
  DVKBuffer* colourCatalogue;       // owned; document colour catalogue entries
  int32_t colourCount;
  int32_t colourIndexOffset;
  uint8_t* colourPageLoaded;        // owned; one byte per page
  ZPDict* defaultExtGState;         // created on first use, in the document's pool
  ZPLayer* layers;                  // first optional-content layer; owned
  uint32_t layerStates;             // layer-state change counter: raised by every layer switch
  uint8_t layerStatesLoaded;        // the default layer configuration has been applied
  ZPDict* ocProperties;             // the catalog's OCProperties, remembered when D is read
  ZPTagInfo* tagInfo;               // structure-tree summary; owned

  // Change state.
  uint16_t changeNumber;
  uint16_t modified;
  int16_t showChanges1;
  int16_t showChanges2;
  uint8_t ignoreChanges;
  uint32_t outputMode;

  FT_LibraryRec_* fontEngine;       // the thread's FreeType library when the document was made;
                                    // borrowed from the core context

  ZPPage** resourcePages;           // owned; hidden resource pages
  int32_t resourcePageCount;
  uint8_t resourcePageWalk;

  // Portfolio.
  ZPExternalFile* portfolioEntries; // array of portfolioCount entries; owned
  int32_t portfolioCount;
  int32_t portfolioSelection;
  ZPDoc* portfolioParent;           // borrowed: the parent owns this member

  int32_t structureValid;           // the editor structure saved in the file is valid
  int32_t structureInvalidated;     // it was invalidated since loading

  // View state.
  ZPViewDest* openView;             // in the document's pool; NULL: the catalog sets no open view
  int32_t pageMode;
  int32_t hideToolbar;
  int32_t showGrid;
  int32_t showGuides;
  int32_t snapToGrid;
  float gridSpacing;
  int32_t gridDivisions;

  ZPUniFont* uniFont;               // owned; NULL until the UniFont is first opened
  DVKBuffer* addedFontNames;        // owned
  int32_t addedFontNameCount;
  DVKBuffer* fontNameChanges;       // owned
  int32_t fontNameChangeCount;
  ZPDict* defaultTabs;              // default paragraph style: 50 left tabs every 72 points; in the
                                    // document's pool
  int32_t ocrCorrection;
  int32_t hyphenation;
  uint8_t fittingFontSize;          // auto-fit is trying font sizes: a size set is not the content's
  uint8_t shadingWarned;            // an unsupported shading was reported once
  int64_t imageBytes;               // decoded image samples held for the document's pages
  ZPIccCache* colourProfiles;       // owned; the embedded colour profiles opened for drawing
  int32_t styleIdBase;              // lowest value for new style ids

  DVKBuffer* pageKeyNotes;          // owned; (page, key) notes

  int32_t targetLang;
  char docUid[ZPDOC_UID_SIZE];

  // Comparison.
  char comparePath[ZPDOC_PATH_SIZE];
  ZPDoc* compareDoc1;               // owned
  ZPDoc* compareDoc2;               // owned
  DVKBuffer* differences;           // owned

  int32_t layoutGeneration;         // advanced whenever the document's text layout changes
  int32_t queueCounter;
  uint8_t replaceRun;
  uint8_t autofitSuspended;
  DVKBuffer* autofitQueue;          // owned

  DVKLock* lock;                    // owned
  DVKBuffer* locks;                 // owned

  zpDigitalSig* signingIdentity;    // pending signing identity; owned

  uint8_t incrementalSign;          // the next save appends an incremental update

  ZPPageCallbacks* pageCallback;    // copy of the translation import's, in the document's pool
  DVKCompareJob* compareSettings;   // finished comparison with its value array; owned

  int32_t pageLayout;               // 6: the catalog asks for a two-page layout

  int32_t saveOmitted;              // objects the last save left out (they could not be read)

  uint8_t buildingAppearances;      // form fields are making appearance streams: reflow leaves the
                                    // boxes' overset state alone
  uint8_t keepCharSpacing;          // character spacing survives layout resets (line-mode replacement)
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
int32_t zpDocGetPermissions(ZPDoc* doc);
int zpDocCanCopy(ZPDoc* doc);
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
