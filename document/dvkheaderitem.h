// One header or footer of a stamping job, as the header and footer dialog fills it; a job is an
// array of items. The stamping itself belongs to the header and footer services; placing an item's
// box and freeing its buffers is annots/zpheaderfooter.h.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct ZPColour;

enum { DVK_HEADER_TEXT_SIZE = 100 };

struct DVKHeaderItem {
  int32_t batesDigits;                      // minimum digits (zero-padded); 0 or less: no padding
  int32_t batesNumber;                      // number of the current page
  char16_t batesPrefix[DVK_HEADER_TEXT_SIZE];
  char16_t batesSuffix[DVK_HEADER_TEXT_SIZE];
  char16_t* text;                           // the header text with its field macros
  uint8_t position;                         // 2 top left ... 7 bottom centre
  float marginTop;                          // distances from the page edges, points
  float marginLeft;
  float marginBottom;
  float marginRight;
  ZPRect box;                               // the item's box on the current page
  char fontName[DVK_HEADER_TEXT_SIZE];      // empty: "Arial"
  float fontSize;
  ZPColour* fillColour;
  ZPColour* strokeColour;
  int32_t firstPage;                        // 0-based page range
  int32_t lastPage;
  int32_t pageSubset;                       // 0 every page, 1 even pages, 2 odd pages
  int32_t startNumber;
  char16_t pageNumberFormat[DVK_HEADER_TEXT_SIZE];
  char dateFormat[DVK_HEADER_TEXT_SIZE];
  int32_t currentNumber;
  int32_t pageCount;
  DVKBuffer* textBuffer;                    // every text of the headers, for font subsetting
  DVKBuffer* savedTextBuffer;               // the literal texts
  int32_t used;                             // a field text was generated for the current page
};
