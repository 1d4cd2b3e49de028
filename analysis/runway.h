// The run context: the settings and state that page analysis, macro expansion and content export
// reach through one record. Every editor document (DVKDoc) belongs to one Runway.
//
// The record is page analysis' own: its limits, the entity table (analysis/dvkentity.h), the
// pro-formas that arrange stories, the display list of analysed items, progress, the
// de-hyphenation word list and test, the crop-box items, and the switches the user interface sets
// (the word test and Text Plus). The export's pieces ride in it as plain data and pointers (the
// document and style being written, the nozzle stack, image names, the output folder): the
// export pushes and pops its nozzles (export/dvknozzle.h) and writes through them
// (export/dvkoutput.h).
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKAnnot;
struct DVKBuffer;
struct DVKPrefs;
struct ZPRect;
struct DVKDoc;
struct DVKLookup;
struct DVKNozzle;
struct DVKProgress;
struct DVKStyle;

// A known-word test: non-zero when the word is known.
typedef int (*DVKWordTestFn)(const ichar* word, void* user);

enum {
  RUNWAY_PATH_SIZE = 512,
  RUNWAY_MAX_ENTITIES = 1000,
  RUNWAY_MAX_PROFORMAS = 50,
  RUNWAY_MAX_WORDMAPS = 50,
  RUNWAY_MAX_NOZZLES = 40,
  RUNWAY_LIMIT_COUNT = 15,
};

// Limit numbers.
enum {
  RUNWAY_LIMIT_MAX_WORDS_IN_HEADING = 0,
  RUNWAY_LIMIT_MIN_BUFF_SIZE = 1,
  RUNWAY_LIMIT_BIG_GAP_RATIO = 2,
  RUNWAY_LIMIT_BREAK_OUT_LINES = 3,
  RUNWAY_LIMIT_BREAK_OUT_LEN = 4,
  RUNWAY_LIMIT_FONT_SIZE_DIFF = 5,
  RUNWAY_LIMIT_ANGLE_DIFF = 6,
  RUNWAY_LIMIT_SUPERSCRIPT_RATIO = 7,
  RUNWAY_LIMIT_PARA_FONT_DIFF = 8,
  RUNWAY_LIMIT_TABLE_SPACING = 9,
  RUNWAY_LIMIT_MIN_FONT_SIZE = 10,
  RUNWAY_LIMIT_MIN_ANAL_ACCURACY = 11,
  RUNWAY_LIMIT_FONT_SIZE_GAP_RATIO = 12,
  RUNWAY_LIMIT_PAGE_COMPLEXITY = 13,
  RUNWAY_LIMIT_GALLEY_TOLERANCE = 14,
};

struct DVKEntity;
struct DVKItemHeader;
struct DVKProForma;

// A display item (galley, table, picture, paragraph): chains of them are linked through next.
// The record is the display items' common header (analysis/dvkdisplay.h).
typedef DVKItemHeader DVKDItem;

struct Runway {
  char wordListPath[RUNWAY_PATH_SIZE];       // resolved de-hyphenation word-list file; "" for none
  char** words;                               // the word list's words (owned), NULL when none
  int32_t wordCount;
  DVKEntity* entities[RUNWAY_MAX_ENTITIES];
  int32_t entityCount;
  DVKProForma* proformas[RUNWAY_MAX_PROFORMAS];
  int32_t proformaCount;
  DVKLookup* wordMaps[RUNWAY_MAX_WORDMAPS];
  char* wordMapNames[RUNWAY_MAX_WORDMAPS];
  int32_t wordMapCount;
  void* wordMapCache;                         // the output's reading of the word maps (owned)
  void (*freeWordMapCache)(void* cache);
  DVKAnnot* cropBoxes;                        // owned item list
  int32_t limits[RUNWAY_LIMIT_COUNT];
  uint8_t limitLoaded[RUNWAY_LIMIT_COUNT];
  uint8_t threadMode;
  DVKDItem** displayList;                     // first item of each chain; points into displayBuffer
  int32_t displayCount;
  DVKBuffer* displayBuffer;
  int32_t currentProForma;
  DVKDoc* doc;                                // not owned
  DVKStyle* style;                            // not owned
  int32_t highlightCount;                     // words the output still highlights (HIGHLIGHT)
  void* macroEngine;                          // the template macro engine, when there is one
  uint8_t schemeScan;                         // scheme-scan mode of the macro engine
  DVKNozzle* nozzles[RUNWAY_MAX_NOZZLES];
  int32_t nozzleTop;                          // -1 when the stack is empty
  void (*closeNozzles)(Runway* runway);       // set by the export with its first nozzle: closes
                                              // those left on the stack when the record goes
  DVKProgress* progress;                      // not owned
  int32_t linkCounter;                        // the last link id given (runwayNewLinkID)
  DVKBuffer* imageNames;                      // names, each followed by a zero byte
  int32_t imageNameCount;
  char outputFolder[RUNWAY_PATH_SIZE];

  // Switches set by the user interface.
  DVKWordTestFn wordTest;                     // NULL: the word list is used
  void* wordTestUser;
  uint8_t textPlusOnly;
  uint8_t textPlusAtBeginEdit;                // textPlusOnly at the last begin-edit of a page
};

// ---- Creation and release -----------------------------------------------------------------
// A new run context with default limits. wordListName (NULL or "" for none) names the
// de-hyphenation word-list file; when it cannot be found: DVK_ERR_OPEN_FAILED "Wordlist '%s'" and
// NULL. Out of memory: DVK_ERR_NO_MEMORY ("Cannot create Runway", "Display list buffer", "Image
// names buffer").
Runway* runwayCreate(const char* wordListName);
// Frees everything the run context owns; NULL is accepted. Documents made on it go first.
void runwayFree(Runway* runway);

// ---- Limits -------------------------------------------------------------------------------
// The limit's value; 0 for a NULL run context or an unknown number.
int32_t runwayGetLimit(const Runway* runway, int32_t number);
void runwaySetLimit(Runway* runway, int32_t number, int32_t value);
void runwayMarkLimitLoaded(Runway* runway, int32_t number);
// The built-in default of a limit (0 for an unknown number).
int32_t runwayDefaultLimit(int32_t number);
// 1 when the limit was set from a configuration (0 for a NULL run context or an unknown number).
int runwayIsLimitLoaded(const Runway* runway, int32_t number);
int runwayIsBigGapRatioLoaded(const Runway* runway);
// Section "LIMITS" of a configuration: each named limit present is read as a C decimal number
// (anything else gives 0) and marked loaded; absent ones stay. Nothing without the section.
void runwayLoadLimits(Runway* runway, const DVKPrefs* prefs);
// Writes every limit into section "LIMITS", in the built-in table's order. 0 or the error code.
int runwaySaveLimits(const Runway* runway, DVKPrefs* prefs);
// The configuration name of a limit (NULL for an unknown number).
const char* runwayLimitName(int32_t number);

// ---- Document, style, macro engine --------------------------------------------------------
void runwaySetDoc(Runway* runway, DVKDoc* doc);
DVKDoc* runwayGetDoc(const Runway* runway);
void runwaySetStyle(Runway* runway, DVKStyle* style);
DVKStyle* runwayGetStyle(const Runway* runway);
void runwaySetSchemeScan(Runway* runway, int on);
int runwayIsSchemeScan(const Runway* runway);

// ---- Progress -----------------------------------------------------------------------------
DVKProgress* runwayGetProgress(const Runway* runway);
// Adds one to the run's link counter and returns the new value (0 without a run).
int32_t runwayNewLinkID(Runway* runway);
// Stores it and makes it the calling thread's current progress object (also for NULL runway).
void runwaySetProgress(Runway* runway, DVKProgress* progress);

// ---- Pro-formas and the display list -------------------------------------------------------
int32_t runwayGetProFormaCount(const Runway* runway);
int32_t runwayGetProForma(const Runway* runway);
// The layout text of pro-forma id (not a copy). 0, or DVK_ERR_OUT_OF_RANGE "ProForma id out of
// range".
int proformaGetLayout(Runway* runway, int32_t id, const ichar** text);
void runwayResetDisplayList(Runway* runway);
// Appends n chains. 0 or the buffer's error code.
int runwayAddDisplayItems(Runway* runway, DVKDItem** chains, int32_t n);
// Clears the written mark of every item of every chain of the display list.
void runwayClearDisplayMarks(Runway* runway);
// Writes the display list through style: the marks are cleared, then each chain's items in order,
// the document's current page following each item, items already written skipped. 0 (also for
// an empty list) or the first item's error code, which ends the walk.
int runwayOutputDisplayList(Runway* runway, DVKStyle* style);
// ditemClearMarks, which clears the marks along chains, lives with the display items.

// ---- Entities -----------------------------------------------------------------------------
// The id of the entity whose name equals name byte for byte, or -1 (also for a NULL run context).
int32_t runwayFindEntity(const Runway* runway, const char* name);
int32_t runwayGetEntityCount(const Runway* runway);
// Empties the start and end texts of every entity, in id order, and what each gathered. 0, or the
// first failure's code with "Error in clearing entities".
int runwayClearEntities(Runway* runway);

// ---- Word maps ----------------------------------------------------------------------------
// Loads a look-up list file as the word map "WordMap" (a second load replaces the first). 0 and
// nothing for an empty path or a NULL run context; the list reader's code; DVK_ERR_LIMIT_CHECK
// "Too many luts loaded" when 50 maps are loaded.
int runwayLoadWordMap(Runway* runway, const char* path);
DVKLookup* runwayFindWordMap(const Runway* runway, const char* name);
void runwayFreeWordMaps(Runway* runway);
// Frees what the output read from the word maps; the next output reads them again.
void runwayDropWordMapCache(Runway* runway);

// ---- Image names and the output folder ----------------------------------------------------
void runwayClearImageNames(Runway* runway);
// Appends the name and its zero byte; the count grows only on success. 0 or the buffer's code.
int runwayAddImageName(Runway* runway, const char* name);
// The packed names (each followed by a zero byte; NULL when none) and their count.
const char* runwayGetImageNames(const Runway* runway, int32_t* count);
// Copies the path into the 512-byte field (cut, always terminated). 0.
int runwaySetOutputFolder(Runway* runway, const char* path);
const char* runwayGetOutputFolder(const Runway* runway);

// ---- Crop boxes ---------------------------------------------------------------------------
// Takes over an item list (the run context frees it); the previous list is freed. Documents
// made on the run context link to the list, so set it before they are made and keep it while
// they live.
void runwaySetCropBoxes(Runway* runway, DVKAnnot* list);
void runwayFreeCropBoxes(Runway* runway);
// A "Dravik Crop Box" item for the page range and box, put at the head of the list. 0 or the
// error code.
int runwayAddCropBox(Runway* runway, const char* pageRange, const ZPRect* box);

// ---- Switches set by the user interface -----------------------------------------------------
// Makes the spell checker's word test (SpellCheckWordTest) the run context's word test, with no
// user data. A NULL run context is left alone.
void runwayUseSpellChecker(Runway* runway);
// Stores the Text Plus switch (0 or 1). A NULL run context is left alone.
void runwaySetTextPlusOnly(Runway* runway, uint8_t on);
