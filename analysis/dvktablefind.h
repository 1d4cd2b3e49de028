// Finding tables on an ordinary page, without a table box from the user: ruled tables from the
// grid their rules draw, unruled tables from words standing in columns over several rows. Each
// region found is analysed as a user's table box would be (tableAnalyse).
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKPage;

enum {
  DVK_TABLEFIND_MAX_REGIONS = 64,      // tables looked for on one page
  DVK_TABLEFIND_MAX_SEGMENTS = 8000,   // rule segments taken from one page's drawing
};

// Regions (in the page's displayed space) of grids of rules that hold words: at least three
// rules one way and two the other, touching each other. Up to max regions; their count.
int32_t tableFindRuledRegions(DVKPage* page, ZPRect* out, int32_t max);

// Regions (displayed space) of words aligned in three or more columns over three or more rows,
// each cell short, outside the skip boxes. A two-column page or a list is no such region. Up to
// max regions; their count.
int32_t tableFindUnruledRegions(DVKPage* page, const ZPRect* skip, int32_t skipCount, ZPRect* out, int32_t max);

// Finds the page's tables outside the tables already recorded (user table boxes) and records each
// through the table analysis, ruled ones first. A turned page, or one drawn flipped for
// right-to-left reading, is left to the user's boxes. 0 or an error code.
int tableFindOnPage(DVKPage* page, float share);
