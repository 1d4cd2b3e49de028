// Galleys: runs of paragraphs that read on from one another, in creation order in the page's
// GalleyInfo.
#pragma once
#include <cstdint>

#include "analysis/dvkdisplay.h"

struct DVKBuffer;
struct DVKCell;
struct DVKImage;
struct DVKItemHeader;
struct DVKLine;
struct DVKPage;
struct DVKParaInfo;

enum {
  DVK_GALLEY_PARA_ROOM = 150,
  DVK_GALLEY_MAX_PARAS = 149,
  DVK_GALLEY_CAND_ROOM = 10,
  DVK_GALLEY_MAX_CANDS = 9,
  DVK_FONT_TALLY_ROOM = 50,
  DVK_FONT_TALLY_MAX = 49,
};

struct DVKGalley {
  DVKItemHeader hdr;            // kind DITEM_GALLEY; written doubles as the visited mark
  DVKCell* cell;                // the table cell that holds it, or NULL
  int32_t index;                // position in GalleyInfo at creation
  int32_t mcid;                 // marked-content id of its first text
  int32_t orderKey;             // 0, or 1 + the number of its order box or column
  int32_t paraCount;
  DVKLine* paras[DVK_GALLEY_PARA_ROOM];  // first line of each paragraph
  DVKGalley* headlineCands[DVK_GALLEY_CAND_ROOM];
  int32_t lastCand;
  int32_t candCount;
  DVKImage* captionOf;          // the picture it is the caption of
  DVKGalley* next;              // child in its chain
  DVKGalley* prev;              // parent in its chain
};

struct GalleyInfo {
  DVKGalley** galleys;          // data of store, creation order
  int32_t count;
  DVKGalley** heads;            // chain heads (tag "Sorted Galleys")
  int32_t headCount;
  DVKBuffer* store;
};

struct DVKFontTallyEntry {
  char name[128];
  float size;
  int32_t chars;
};

struct DVKFontTally {
  DVKFontTallyEntry entries[DVK_FONT_TALLY_ROOM];
  int32_t count;
};

// ---- Records --------------------------------------------------------------------------------
// Allocates a zeroed GalleyInfo with its buffer into page->galleyInfo. 0, or 4.
int ginfoCreate(DVKPage* page);
// Frees the heads array and every galley; both counts 0; the buffer is emptied but kept.
void galleyInfoClear(GalleyInfo* info);
// Clears, then frees the buffer and the record. NULL is accepted.
void galleyInfoFree(GalleyInfo* info);
// A new empty galley at the end of info (index = count, entity "Text"); NULL with error 4 (the
// galley is not kept when it cannot be stored).
DVKGalley* galleyCreate(DVKPage* page, GalleyInfo* info);
// Stores para's first line in the galley's next slot and unites the boxes. 0, or
// DVK_ERR_OUT_OF_RANGE when the galley holds DVK_GALLEY_MAX_PARAS.
int galleyAddPara(DVKGalley* galley, DVKParaInfo* para);
// Frees one galley record (not its paragraphs). NULL is accepted.
void galleyFree(DVKGalley* galley);

// ---- Building -------------------------------------------------------------------------------
// 1 when para continues the last galley.
int isPartOfGalley(GalleyInfo* info, DVKParaInfo* para);
// A new galley from para. 0 or an error code.
int galleyNewFromPara(DVKPage* page, GalleyInfo* info, DVKParaInfo* para);
// Appends para to the last galley. 0 or an error code.
int galleyAppendPara(GalleyInfo* info, DVKParaInfo* para);
void galleyClearMarks(DVKPage* page);

// ---- Measures -------------------------------------------------------------------------------
int32_t galleyWordCount(const DVKGalley* galley);
int32_t galleyChainWordCount(const DVKGalley* galley);
int32_t galleyLineCount(const DVKGalley* galley);
// Main font name and size (NULL and 0 when none); the name lives until the next call.
const char* galleyGetMainFont(const DVKGalley* galley, float* size);
const char* galleyChainMainFont(const DVKGalley* galley, float* size);
const char* pageMainFontInRect(DVKPage* page, const ZPRect* rect, float* size);
float lineAverageFontSize(const DVKLine* line);
int galleyIsBodyText(const DVKGalley* galley);
int galleyAllParasBlank(const DVKGalley* galley);
int paraIsBlank(const DVKLine* para);
int32_t galleyAlignmentClass(const DVKGalley* galley);
int galleySeparated(DVKPage* page, const ZPRect* boxA, const ZPRect* boxB);
int32_t galleyGapInFontSizes(const DVKGalley* a, const DVKGalley* b);
// New array (tag "Display List") of the items overlapping rect; count into *n; NULL with error 4.
DVKItemHeader** galleyObstacleList(DVKPage* page, const ZPRect* rect, int32_t* n);
int galleyObstacleBetween(DVKPage* page, const DVKGalley* upper, const DVKGalley* lower);
DVKLine* paraLastLine(DVKLine* para);
// Remove absorbed paragraphs from galleys. 0 or an error code.
int pageRemovePara(DVKPage* page, DVKLine* para);
int galleyDropAbsorbedParas(DVKPage* page);
// With "SpanGalleys": decides for each linked pair of galleys whether the child's first paragraph
// goes on from the parent's last one (its paragraph-break mark cleared) or starts a new one. 0 or
// an error code.
int galleyChainSetParaBreaks(DVKPage* page);

// ---- Shared by the galley modules ------------------------------------------------------------
// Walks over line chains and galley chains stop after this many steps: the records are built
// from an untrusted file and a damaged chain must not hang the analysis.
enum { DVK_GALLEY_WALK_LIMIT = 100000 };
// The document features of the page's document (0 without one).
uint32_t galleyPageFeatures(const DVKPage* page);
// Run context limit of the page's document; the built-in default without one.
int32_t galleyPageLimit(const DVKPage* page, int32_t number);
// Bounds of a line's quad.
ZPRect galleyLineBox(const DVKLine* line);
// The last line of the galley's last paragraph, or NULL.
DVKLine* galleyLastLine(const DVKGalley* galley);
