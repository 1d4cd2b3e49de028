// The engine's in-memory PDF document record: its file record, page map, catalog and the handles of
// the layers' parts. Code that only calls the document's functions includes document/zpdocapi.h,
// which does not need this record.
#pragma once
#include <cstdint>
#include <cstddef>
#include <type_traits>
#include "pdf/zpfile.h"
#include "pdf/zpfobject.h"
#include "runtime/dvktypes.h"
#include "document/zpdocapi.h"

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

// Loaded page records in page order (no reference taken).
template <typename Fn>
void forLoadedPages(ZPDoc* doc, Fn fn) {
  if (!doc || !doc->pages) return;
  for (int32_t i = 0; i < doc->pageCount; i++)
    if (ZPPage* page = doc->pages[i]) fn(page);
}
