// The per-thread core context of the PDF engine (ZPGlobal): the operator table of the interpreter
// (pdf/zpoptable.h), data folders, display colours, passwords and the settings and operation-scoped
// switches (pdf/zpsettings.h) that the subsystems consult instead of passing options down their call
// chains.
//
// Every thread that uses the engine brackets its work with zpdInit/zpdTerm; the bracket nests and is
// counted per thread. Nothing in a ZPGlobal is shared with another thread. The object layer on its
// own (its tests) brackets with zpdInitObjects/zpdTermObjects instead, which set up only what it
// uses: the reader's operators, the pool and the name table.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"
#include "pdf/zpoptable.h"
#include "runtime/zpmatrix.h"

struct ZPColour;
struct ZPDoc;
struct RBTree;
struct DVKChain;
struct DVKLock;
struct DVKProgress;
struct DVKBuffer;
struct DVKInputMap;
struct DVKHyphenDict;
struct ZPFtGlyphData;
struct ZPECNamePair;
struct FT_LibraryRec_;  // FreeType's library record (FT_Library is a pointer to it)

// ---- The context -------------------------------------------------------------------------------

// Enumerates installed fonts into buffer (mode 1: paths; mode 0: face records) and gives their count;
// non-zero status on failure.
typedef int (*ZPFontListFilter)(DVKBuffer* buffer, int32_t* count, int mode);

// Thread-local block, kept as the thread data of the context's lock.
struct ZPTLocal {
  float progressPos;      // stored only
  DVKProgress* progress;  // not owned
};

// A style word of the third font family names list, with its length in characters.
struct ZPStyleWord {
  ichar* text;
  int32_t length;
};

enum { ZP_FOLDER_SIZE = 512, ZP_PASSWORD_UNITS = 128, ZP_DOC_ENCODING_SLOTS = 256 };

struct ZPGlobal {
  ZPOperator operators[ZP_OPERATOR_MAX];
  int32_t operatorCount;
  // Exact names to handlers, made again on the first look-up after a registration or a sort: every
  // operator of a content stream is looked up, and the sorted search costs a dozen comparisons.
  ZPOperator operatorHash[ZP_OPERATOR_HASH_SLOTS];
  int32_t operatorHashCount;             // operatorCount when the index was made; -1 after a sort
  RBTree* nameTree;                      // the process-wide name table (names outlive the context)
  char cmapFolder[ZP_FOLDER_SIZE];
  char uniFontFolder[ZP_FOLDER_SIZE];
  char fontFolder[ZP_FOLDER_SIZE];
  char fontCacheFolder[ZP_FOLDER_SIZE];
  char** systemFontPaths;                // owned array of owned texts
  int32_t systemFontPathCount;
  char defaultFont[100];
  DVKHyphenDict* hyphenDict;             // owned reference; none until the text engine sets one
  ZPColour* invisibleCol;                // owned
  ZPColour* formFieldCol;                // owned
  float formFieldOpacity;
  int32_t showWidgets;
  ZPColour* changeCol;                   // owned, NULL until set
  ZPColour* redactCol;                   // owned, NULL until set
  const ichar* redactLabel;              // owned by the caller
  int32_t showFields;
  int32_t complexityLimit;
  uint8_t thinImages;
  ichar userPassword[ZP_PASSWORD_UNITS];
  int64_t userPasswordLength;
  ichar ownerPassword[ZP_PASSWORD_UNITS];
  int64_t ownerPasswordLength;
  DVKChain* pool;                        // 65536-byte blocks
  uint8_t wrapSingleLineParas;
  uint8_t reflowing;
  int32_t removeRedundantClips;
  int32_t addPallexInfo;                 // 0, 1 or 2
  int32_t noSystemFonts;
  uint8_t noRawFonts;
  char userName[100];                    // UTF-8
  char lastOpenedFile[ZP_FOLDER_SIZE];
  FT_LibraryRec_* ftLibrary;
  ZPFtGlyphData* ftGlyphData;            // created on first use
  uint8_t detectUnderlines;
  uint8_t detectTabs;
  uint8_t doBullets;
  uint8_t translating;
  uint8_t detectTables;
  uint8_t skipLineAnalysis;
  uint8_t drawGuides;
  uint8_t keepClippedGalleys;
  uint8_t bidi;
  uint8_t justifyScan;
  uint8_t subsetFonts;
  uint8_t subsetForDocument;
  uint8_t tidyResources;
  uint8_t saveRetainObjects;
  uint8_t optimise;
  uint8_t makeUIDs;
  uint8_t saveFinal;
  uint8_t savePDFA;
  uint8_t makeTextLines;
  uint8_t deferLineFinish;     // begin-edit leaves finishing new lines to the replace engine
  uint8_t marqueeUsesClip;     // the marquee takes a visual by its box cut by its clips
  ZPRect galleyUnlinkArea;     // boxes of the flows a cut-out galley leaves, for the caller to redraw
  uint32_t visualId;
  DVKInputMap* inputMap;                 // not owned
  int32_t oversetRemedy;
  char appName[50];
  char appVersion[20];
  char appPlatform[50];
  int32_t showOutlines;
  int32_t showInvisibles;
  int32_t fontPreview;
  uint8_t tightBounds;                   // appearance pages loaded moved to the origin
  ZPFontListFilter fontListFilter;
  float snapDistance;
  ichar* docEncoding[ZP_DOC_ENCODING_SLOTS];  // owned texts, NULL where Latin-1 holds
  int32_t suppressParaAnalysis;
  int32_t redactText;
  int32_t docCounter;
  ZPRect redrawRect;
  uint8_t detectBold;
  uint8_t smoothLines;
  uint8_t scaleLineWidth;
  int32_t makingStamp;
  int32_t stampingPortfolio;
  uint8_t fontFamilyUnavailable;
  ichar** fontFamilyNames1;              // owned, NULL-terminated
  ichar** fontFamilyNames2;
  ZPStyleWord* fontFamilyNames3;         // owned, ends with a NULL text
  ichar** userStamps;                    // owned array of owned texts
  int32_t userStampCount;
  char userStampFolder[520];
  int32_t useFontAliases;
  int32_t noFormMarks;
  int32_t noUIDStamp;
  int32_t renameHelvetica;
  uint8_t deleteTextClips;
  uint8_t noColourCatalogue;
  uint8_t collectColours;
  uint8_t manyPatterns;
  uint8_t plainBBoxes;            // path boxes without stroke widening
  ZPECNamePair* encodingNames;           // owned pairs, ending with a NULL pair
  char* encodingNamesBlock;              // owned text the pairs point into
  DVKLock* threadLock;                   // "zpglobal": its thread data is the ZPTLocal
  uint8_t savePDF14;
  uint8_t clearOverset;
  uint8_t transformGalleyContent;
  void* visualHooks[3];                  // set and read by the visual layer only
  uint8_t selectTouching;
  uint8_t textLineBounds;
  uint8_t guidesActive;
  uint8_t reportOverset;
  int64_t changeCounter;
  uint8_t reshapeRuns;
  uint8_t noImages;
  uint8_t noText;
  uint8_t keepSoftHyphens;
};

// ---- Lifecycle and access ----------------------------------------------------------------------

// Creates the two thread-specific keys once per process (a second call does nothing). 0 or 32.
int zpGlobalKeysCreate();
void zpGlobalKeysDelete();
// The object layer's part of the context alone (zpdInit, setup/zpsetup.h, builds it first). A bracket
// of these inside zpdInit/zpdTerm only counts; one outside them leaves the engine's part unset.
int zpdInitObjects();
void zpdTermObjects();
ZPGlobal* zpGetGlobal();  // NULL at level 0
int zpGetGlobalLevel();

ZPTLocal* zpGetTLocal();
void zpSetTLocalProgress(DVKProgress* progress);
void zpSetTLocalProgressPos(DVKProgress* progress, float position);
DVKProgress* zpGetTLocalProgress();
