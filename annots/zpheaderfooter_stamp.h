// Headers, footers and Bates numbers that keep their items: a stamping stores its items and the
// numbers of its run once in the document, every form it puts on a page names them, and refreshing
// the fields stamps those pages again from them, so that page numbers, page counts, dates and
// Bates numbers are right after pages were moved, deleted or inserted (and after a save and
// reopen, which keeps the dictionary like any other object).
#pragma once
#include <cstdint>

struct DVKDoc;
struct DVKHeaderItem;
struct ZPColour;
struct ZPDoc;
struct ZPHeaderFooterRun;
struct ZPObj;

// The key of a header form's stream dictionary that names the stored items (a reference to one
// dictionary per stamping); "DravikHeader" marks the form itself.
constexpr const char* ZP_HEADER_ITEMS_KEY = "DravikHeaderItems";

// What a stored dictionary may hold: more items, or longer texts, are not read.
enum {
  ZP_HEADER_MAX_ITEMS = 64,
  ZP_HEADER_MAX_TEXT = 4096,  // 16-bit units of an item's text
};

// A stamping's items read back from the document. The items' texts and colours belong to the
// record (zpHeaderFooterJobFree); their buffers are empty.
struct ZPHeaderFooterJob {
  DVKHeaderItem* items;
  int32_t count;
  ZPColour* colours;      // two per item: fill, stroke
  int32_t firstBates;     // the Bates number of the first page the stamping numbered
  int32_t documentNumber;
  int32_t documentCount;
  float opacity;          // 0 < opacity <= 1
  int32_t skipped;        // malformed items left out
};

// Stores the items with the run's document number, document count and opacity and the Bates
// number of the first page to be stamped (the first item's) as a new indirect dictionary; its
// packed reference, 0 with the error.
uint32_t zpHeaderFooterJobWrite(ZPDoc* doc, const DVKHeaderItem* items, int32_t count, const ZPHeaderFooterRun* run);
// Reads a stored dictionary (value: a reference or the dictionary itself). Every value is checked:
// an item that is not a dictionary, or has no text or one longer than ZP_HEADER_MAX_TEXT, is left
// out (counted in skipped) with the error recorded; numbers out of their range are brought into
// it. 0, or DVK_ERR_INVALID_DATA (recorded) when no item is left; out is then empty.
int zpHeaderFooterJobRead(ZPDoc* doc, const ZPObj* value, ZPHeaderFooterJob* out);
void zpHeaderFooterJobFree(ZPHeaderFooterJob* job);

// What a refresh did.
struct ZPFieldUpdateReport {
  int32_t refreshed;  // pages stamped again
  int32_t unkept;     // stamped pages whose stamp keeps no items (stamped by an earlier version)
  int32_t damaged;    // stamped pages whose stored items could not be read
};

// Called after each page is stamped again; a result other than 0 ends the refresh with it.
typedef int (*DVKFieldMacroCallback)(void* user, int32_t pageIndex);

// Stamps every page from first to last (0-based, last -1: the last page) that carries a stamp
// again from its stamp's items: the page number is the page's index plus the item's start number,
// the page count the document's, the date today's, and the Bates numbers of one stamping run over
// its pages in page order from its first number (pages outside the range count, so a part of the
// document is numbered as the whole would be). With items given they replace the stored ones on
// those pages and their Bates number is the first page's. Pages without a stamp stay as they are.
// 0, DVK_ERR_CANCEL, the callback's code, DVK_ERR_INVALID_DATA when stored items were damaged (the
// other pages are still refreshed), or the error code.
int zpHeaderFooterUpdateDoc(ZPDoc* doc, DVKHeaderItem* items, int32_t count, DVKFieldMacroCallback callback,
                            void* user, int32_t firstPage, int32_t lastPage, ZPFieldUpdateReport* report);
// The same over the editor document's PDF document.
int dvkDocUpdateFieldMacros(DVKDoc* doc, DVKHeaderItem* items, int32_t count, DVKFieldMacroCallback callback,
                            void* user, int32_t firstPage, int32_t lastPage, ZPFieldUpdateReport* report = nullptr);
