// Page labels: the ranges of the catalog's PageLabels number tree (keys are 0-based page indexes,
// values label dictionaries with S style, P prefix and St first number), the label text of a
// page, and the plain page number appended to a label for lists that show both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "runtime/dvktypes.h"

struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPRect;

// Label texts hold at most this many characters (a longer prefix or number is cut off).
enum { ZPPAGELABEL_MAX_CHARS = 99 };
// Largest number alphaIndexStr spells (99 letters: 26 * 99).
enum { ZPPAGELABEL_ALPHA_MAX = 2574 };

// One range as the label operations read and write it.
struct ZPPageLabelRange {
  int32_t firstPage;     // 0-based page index that starts the range (the tree key)
  const char* style;     // "D", "R", "r", "A", "a", or NULL: no number
  ichar* prefix;         // NULL when none
  int32_t firstNumber;   // St, 1 when absent
};

// Range n (0-based) of the top-level Nums array (Kids are not read): 1 and the outputs (prefix a
// new text the caller frees, or NULL; style the name's text, or NULL), else 0. Any output may be
// NULL.
int zpDocGetPageLabelEntry(ZPDoc* doc, int32_t n, int32_t* outFirstPage, int32_t* outFirstNumber,
                           ichar** outPrefix, const char** outStyle);
// Sets the label range starting at firstPage (creating PageLabels with an unnumbered range at page
// 0 when the document has none). firstNumber 0 or negative stores 1; NULL prefix or style removes
// P or S. 0 or the last error code.
int zpDocSetPageLabel(ZPDoc* doc, int32_t firstPage, int32_t firstNumber, const ichar* prefix,
                      const char* style);
// Removes the first top-level pair keyed firstPage; nothing when there is none.
void zpDocDeletePageLabel(ZPDoc* doc, int32_t firstPage);

// The label dictionary in effect for the page (the range with the greatest first page not above
// the page's index) and that first page; NULL when the document has no labels for it.
ZPDict* zpPageGetLabelDict(ZPPage* page, int32_t* outFirstPage);
// The same for a page index, without taking the page.
ZPDict* zpDocGetPageLabelDict(ZPDoc* doc, int32_t pageIndex, int32_t* outFirstPage);
// New label text (tag "zpPageLabelGetStr"; caller frees) of page index pageIndex in the range of
// label that starts at firstPage: prefix, then the number in the range's style. A NULL label gives
// an empty text. NULL when out of memory.
ichar* zpPageLabelGetStr(ZPDict* label, int32_t firstPage, int32_t pageIndex);
// New label text of a page index of the document; an empty text when it has no label. NULL when
// out of memory.
ichar* zpDocGetPageLabelStr(ZPDoc* doc, int32_t pageIndex);
// New text (tag "zpPageLabelAddPageNumber"): the label followed by " (N)" unless the label's
// leading decimal number is N. NULL label: NULL.
ichar* zpPageLabelAddPageNumber(const ichar* label, int32_t pageNumber);
// New 8-bit text (tag "alphaIndexStr") of n spelled in letters: 1..26 A..Z, 27 AA, 52 ZZ, 53 AAA.
// n below 1 gives an empty text; n above ZPPAGELABEL_ALPHA_MAX is cut to 99 letters. NULL when
// out of memory.
char* alphaIndexStr(int32_t n);
// "xref:%x" with the packed object id of the page's annotation whose Rect best matches the bounds
// (a visual's bounding box), into buffer (size bytes): 1; otherwise an empty text and 0.
int zpObjGetXRefIdStr(ZPPage* page, char* buffer, size_t size, const ZPRect* bounds);

// ---- Labels that follow their pages ------------------------------------------------------------
// One page's label as its parts, so that a page keeps its label when the page map is edited.
struct ZPPageLabelOf {
  std::string style;   // "D", "R", "r", "A", "a", or empty: no number
  std::string prefix;  // the P string's bytes
  bool hasPrefix = false;
  int32_t number = 1;  // the number the page shows in its style
};
// The label of every page of the map, in order, into *out; 1 when the document has page labels,
// else 0 and *out empty. A page before the first range gets an empty label.
int zpDocGetPageLabelList(ZPDoc* doc, std::vector<ZPPageLabelOf>* out);
// The label a page gets where none is known (a new page, or a page from an unlabelled document):
// its page number in decimal.
ZPPageLabelOf zpPageLabelOfNumber(int32_t pageNumber);
// Replaces the document's page labels by the fewest ranges that give every page of the map its
// label in the list (one per page). 0 or the error code.
int zpDocSetPageLabelList(ZPDoc* doc, const std::vector<ZPPageLabelOf>& labels);
