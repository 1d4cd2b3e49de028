// Tab stops of paragraph styles: tab-stop dictionaries in a style's own Tabs array.
#pragma once

struct ZPDict;
struct ZPDoc;

// Kinds of tab stops, by their codes.
enum { ZPTAB_LEFT = 'L', ZPTAB_RIGHT = 'R', ZPTAB_CENTER = 'C', ZPTAB_DECIMAL = 'D', ZPTAB_SPECIAL = 'S' };

// A stop already within 0.01 of pos gets the kind; otherwise a new stop dictionary with Type and
// Pos is appended to Tabs (created when missing). The stop, or NULL with the error recorded.
ZPDict* zpStyleAddTab(ZPDict* style, int kind, float pos);
// The document's default paragraph style: 50 left stops at 72, 144, ... 3600 points.
int zpDocBuildDefaultTabs(ZPDoc* doc);
