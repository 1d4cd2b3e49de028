// The per-thread core context of the PDF engine (ZPGlobal): the operator table of the interpreter,
// data folders, display colours, passwords and the settings and operation-scoped switches that the
// subsystems consult instead of passing options down their call chains.
//
// Every thread that uses the engine brackets its work with zpdInit/zpdTerm; the bracket nests and is
// counted per thread. Nothing in a ZPGlobal is shared with another thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"
#include "pdf/zpfobject.h"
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

// ---- Operator table ----------------------------------------------------------------------------

// Handlers are ZPOpHandler (pdf/zpfobject.h): parse context and the operator value being executed.
struct ZPOperator {
  const char* name;  // constant text
  ZPOpHandler handler;
};

enum { ZP_OPERATOR_MAX = 185 };

// Appends an entry (used by zpdInit). 0; 19 when the table is full; 24 for a NULL name or handler.
int zpRegisterOperator(const char* name, ZPOpHandler handler);
// The handler registered for text, or NULL. A text that is a registered keyword followed by a decimal
// digit ("Q1") is taken as that keyword merged with junk and gives the keyword's handler.
ZPOpHandler zpFindOperator(const char* text);
// The same look-up over any table sorted by zpOperatorTableSort.
ZPOpHandler zpOperatorSearch(const ZPOperator* table, int32_t count, const char* text);
// Sorts a table by name, comparing bytes as unsigned values.
void zpOperatorTableSort(ZPOperator* table, int32_t count);
// The calling thread's sorted table and its count (NULL and 0 without a context).
const ZPOperator* zpGetOperatorTable(int32_t* count);
// The registered name of a handler, or NULL when the table does not hold it.
const char* zpOperatorName(ZPOpHandler handler);

// save, restore, bind, readonly, executeonly, noaccess and EI: nothing to do, success.
int zpNoOp(ZPParseContext* context, ZPObj* op);
// BI: gathers the inline image's parameters as << gathers a dictionary's entries.
int zpBeginImageOp(ZPParseContext* context, ZPObj* op);

// One-line text of a value for messages and traces. buffer needs ZP_SPRINT_SIZE bytes.
enum { ZP_SPRINT_SIZE = 320 };
char* zpObjSprint(const ZPObj* value, char* buffer);
// zpObjSprint into the calling thread's own buffer, overwritten by the next call.
char* zpObjSprintStatic(const ZPObj* value);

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
  uint8_t includeCroppedText;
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
  uint32_t visualId;
  DVKInputMap* inputMap;                 // not owned
  int32_t altFontUsed;
  int32_t editCharCount;
  int32_t rawCharInsert;
  int32_t oversetRemedy;
  char appName[50];
  char appVersion[20];
  char appPlatform[50];
  int32_t showOutlines;
  int32_t showInvisibles;
  int32_t fontPreview;
  int32_t smartQuotes;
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
  ichar nextChar;
  uint8_t keepSoftHyphens;
};

// ---- Lifecycle and access ----------------------------------------------------------------------

// Creates the two thread-specific keys once per process (a second call does nothing). 0 or 32.
int zpGlobalKeysCreate();
void zpGlobalKeysDelete();
// Builds the calling thread's context, or raises its nesting level. 0 or an error code; after a
// failure the context stays attached at level 1 and zpdTerm frees it.
int zpdInit();
// Lowers the nesting level; the last call frees the context.
void zpdTerm();
ZPGlobal* zpGetGlobal();  // NULL at level 0
int zpGetGlobalLevel();

ZPTLocal* zpGetTLocal();
void zpSetTLocalProgress(DVKProgress* progress);
void zpSetTLocalProgressPos(DVKProgress* progress, float position);
DVKProgress* zpGetTLocalProgress();

// ---- Settings and switches ---------------------------------------------------------------------
// Every setter returns the previous value so that a caller can restore it after a scoped change.
// Setters marked 0/1 store 1 for any non-zero value.

int32_t zpSetShowOutlines(int32_t value);
int32_t zpGetShowOutlines();
int32_t zpSetShowInvisibles(int32_t value);
int32_t zpGetShowInvisibles();
int32_t zpSetShowFields(int32_t value);
int32_t zpGetShowFields();
int32_t zpSetShowWidgets(int32_t value);
int32_t zpGetShowWidgets();

// Copies the record; 0 or 4.
int zpSetInvisibleCol(const ZPColour* colour);
ZPColour* zpGetInvisibleCol();
// RGB 0-1 and opacity; 0 or 4.
int zpSetFormFieldCol(float red, float green, float blue, float opacity);
ZPColour* zpGetFormFieldCol(float* opacity);
// 0-255 each, stored on that scale; 0 or 4.
int zpSetChangeCol(int red, int green, int blue);
// Copies the record into out; 0, or 1 when no colour is set (out untouched).
int zpGetChangeCol(ZPColour* out);
// 0-255 each, stored as red/255 ...; 0 or 4.
int zpSetRedactCol(int red, int green, int blue);
ZPColour* zpGetRedactCol();
const ichar* zpSetRedactLabel(const ichar* label);  // not copied
const ichar* zpGetRedactLabel();

int32_t zpSetComplexityLimit(int32_t limit);
int32_t zpGetComplexityLimit();
uint8_t zpClearThinImages();
uint8_t zpGetThinImages();
uint8_t zpSetWrapSingleLineParas(int value);  // 0/1
uint8_t zpGetWrapSingleLineParas();
uint8_t zpSetReflowing(uint8_t value);
uint8_t zpGetReflowing();
int32_t zpSetRemoveRedundantClips(int32_t value);
int32_t zpSetAddPallexInfo(int32_t mode);
int32_t zpGetAddPallexInfo();
int32_t zpSetNoSystemFonts(int32_t value);
int32_t zpGetNoSystemFonts();
uint8_t zpSetDetectUnderlines(uint8_t value);
uint8_t zpGetDetectUnderlines();
uint8_t zpSetDetectTabs(uint8_t value);
uint8_t zpGetDetectTabs();
uint8_t zpSetDoBullets(uint8_t value);
uint8_t zpGetDoBullets();
uint8_t zpSetTranslating(uint8_t value);
uint8_t zpGetTranslating();
uint8_t zpSetDetectTables(uint8_t value);
uint8_t zpGetDetectTables();
uint8_t zpSetIncludeCroppedText(uint8_t value);
uint8_t zpGetIncludeCroppedText();
// Tolerate a thread without a context (nothing happens, 0).
uint8_t zpSetBidi(int value);  // 0/1
uint8_t zpGetBidi();
uint8_t zpSetSubsetFonts(uint8_t value);
uint8_t zpGetSubsetFonts();
uint8_t zpSetTidyResources(uint8_t value);
uint8_t zpGetTidyResources();
uint8_t zpSetSaveRetainObjects(uint8_t value);
uint8_t zpGetSaveRetainObjects();
uint8_t zpSetOptimise(uint8_t value);
uint8_t zpGetOptimise();
uint8_t zpSetMakeUIDs(uint8_t value);
uint8_t zpGetMakeUIDs();
uint8_t zpSetSaveFinal(uint8_t value);
uint8_t zpGetSaveFinal();
uint8_t zpSetSavePDFA(uint8_t value);
uint8_t zpGetSavePDFA();
uint8_t zpSetSavePDF14(uint8_t value);
uint8_t zpGetSavePDF14();
uint8_t zpSetMakeTextLines(uint8_t value);
uint8_t zpGetMakeTextLines();
uint8_t zpSetDetectBold(uint8_t value);
uint8_t zpGetDetectBold();
uint8_t zpSetSmoothLines(uint8_t value);
uint8_t zpGetSmoothLines();
uint8_t zpSetScaleLineWidth(uint8_t value);
uint8_t zpGetScaleLineWidth();
int32_t zpSetSmartQuotes(int32_t value);
int32_t zpGetSmartQuotes();
int32_t zpSetOversetRemedy(int32_t value);
int32_t zpGetOversetRemedy();
ZPFontListFilter zpSetDefaultFontListFilter(ZPFontListFilter filter);
ZPFontListFilter zpGetFontListFilter();
DVKInputMap* zpSetInputMap(DVKInputMap* map);
DVKInputMap* zpGetInputMap();
// Copies at most 99 bytes.
void zpSetDefaultFont(const char* name);
const char* zpGetDefaultFont();
int32_t zpSetAltFontUsed(int32_t value);
int32_t zpGetNoAltFontUsed();  // 1 when the word is 0
int32_t zpSetEditCharCount(int32_t count);
int32_t zpGetEditCharCount();
int32_t zpSetRawCharInsert(int32_t value);
int32_t zpGetRawCharInsert();
int32_t zpSetFontPreview(int32_t value);
int32_t zpGetFontPreview();
float zpSetSnapDistance(float distance);
float zpGetSnapDistance();
int32_t zpSetRedactText(int32_t value);
int32_t zpGetRedactText();
int32_t zpSetDocCounter(int32_t value);
int32_t zpGetDocCounter();
ZPRect* zpGetRedrawRect();
int32_t zpSetMakingStamp(int32_t value);
int32_t zpGetMakingStamp();
int32_t zpSetStampingPortfolio(int32_t value);
int32_t zpGetStampingPortfolio();
int32_t zpSetUseFontAliases(int32_t value);
int32_t zpGetUseFontAliases();
int32_t zpSetNoFormMarks(int32_t value);
int32_t zpGetNoFormMarks();
int32_t zpSetNoUIDStamp(int32_t value);
int32_t zpGetNoUIDStamp();
uint8_t zpSetNoColourCatalogue(int value);  // 0/1
uint8_t zpGetNoColourCatalogue();
uint8_t zpSetCollectColours(int value);  // 0/1
uint8_t zpGetCollectColours();
uint8_t zpSetManyPatterns(uint8_t value);
uint8_t zpGetManyPatterns();
uint8_t zpSetTransformGalleyContent(uint8_t value);
uint8_t zpGetTransformGalleyContent();
uint8_t zpSetGuidesActive(uint8_t value);
uint8_t zpGetGuidesActive();
uint8_t zpSetReportOverset(uint8_t value);
uint8_t zpGetReportOverset();
uint8_t zpSetSelectTouching(int value);  // 0/1
uint8_t zpGetSelectTouching();
int64_t zpBumpChangeCounter();  // the new count
int64_t zpGetChangeCounter();
uint8_t zpSetReshapeRuns(uint8_t value);
uint8_t zpGetReshapeRuns();
uint8_t zpSetNoImages(uint8_t value);
uint8_t zpGetNoImages();
uint8_t zpSetNoText(uint8_t value);
uint8_t zpGetNoText();
ichar zpSetNextChar(ichar value);
ichar zpGetNextChar();
uint32_t zpNewVisualId();  // the counter, then adds 1

// Switches that no operation changes.
uint8_t zpGetNoRawFonts();           // 0
uint8_t zpGetDrawGuides();           // 1
uint8_t zpGetSkipLineAnalysis();     // 0
uint8_t zpGetKeepClippedGalleys();   // 1
uint8_t zpGetJustifyScan();          // 1
uint8_t zpGetSubsetForDocument();    // 0
int32_t zpGetSuppressParaAnalysis(); // 0
int32_t zpGetRenameHelvetica();      // 1
uint8_t zpGetDeleteTextClips();      // 1
uint8_t zpGetClearOverset();         // 0
uint8_t zpGetTextLineBounds();       // 1
uint8_t zpGetKeepSoftHyphens();      // 0

// ---- Folders, texts and lists ------------------------------------------------------------------
// Folders keep at most 511 characters.

// 0 when unchanged or when the encoding names were read; 15 when the folder does not exist (it stays
// set); else the error of reading the encoding names.
int zpSetCMapFolder(const char* path);
const char* zpGetCMapFolder();
int zpSetUniFontPath(const char* path);  // 0, or 5 when the folder does not exist (it stays set)
const char* zpGetUniFontPath();
void zpSetFontFolder(const char* path);
const char* zpGetFontFolder();
void zpSetFontCacheFolder(const char* path);
const char* zpGetFontCacheFolder();
// Keeps the paths that exist and have 4 characters or more; 0, or 5 for a NULL path in the list.
// With no paths or a count of 0 the list is emptied and the current error code is returned.
int zpSetSystemFontPath(const char* const* paths, int32_t count);
char** zpGetSystemFontPath(int32_t* count);

DVKHyphenDict* zpGetHyphenDict();

// The change-log user name: held as UTF-8 of at most 99 bytes (whole characters).
void zpSetUserName(const ichar* name);
const char* zpGetUserName();

// Stores the path of the last-opened-file record (NULL keeps it) and deletes that file; returns the
// deletion's result (0, or the error code when an existing file could not be deleted).
int zpSetLastOpenedFile(const char* path);
const char* zpGetLastOpenedFile();
// The first line of the record (at most 511 bytes) as 16-bit text in buffer (512 units); empty when
// the file cannot be read.
ichar* zpGetLastOpenedName(ichar* buffer);

// Passwords are held in memory only, at most 127 units; NULL empties. The old text is wiped first.
void zpSetUserPassword(const ichar* text, int64_t length);
void zpSetOwnerPassword(const ichar* text, int64_t length);
// Copies the password and its terminator into buffer (128 units); returns the length (0 for NULL).
int64_t zpGetUserPassword(ichar* buffer);
int64_t zpGetOwnerPassword(ichar* buffer);

// At most 49, 19 and 49 characters.
void zpSetAppName(const char* name);
void zpSetAppVersion(const char* version);
void zpSetAppPlatform(const char* platform);
const char* zpGetAppName();
const char* zpGetAppVersion();
const char* zpGetAppPlatform();

// Frees the previous stamps and allocates a zeroed array for count names; 0 or 4.
int zpSetUserStamps(int32_t count);
void zpFreeUserStamps();
ichar** zpGetUserStamps(int32_t* count);
// A new UTF-8 copy of a stamp name (caller frees); NULL beyond the count.
char* zpGetUserStampName(int32_t index);
void zpSetUserStampFolder(const char* folder);  // at most 519 bytes
const char* zpGetUserStampFolder();

// The three font family names lists, read once per thread (NULL lists when unavailable).
void zpGetFontFamilyNames(ichar*** list1, ichar*** list2, ZPStyleWord** list3);

// The encoding-names table read from the CMap folder; setting frees the previous pair. Both tolerate a
// thread without a context.
void zpSetEncodingNames(ZPECNamePair* table, char* block);
ZPECNamePair* zpGetEncodingNames();

ichar** zpGetDocEncodingTable();
FT_LibraryRec_* zpGetFTLibrary();

// Distinct colours for layers and comparison marks, on the 0-255 scale.
void zpRGBFromIndex(int n, float components[3]);
void zpColourFromIndex(ZPColour* colour, int n);
