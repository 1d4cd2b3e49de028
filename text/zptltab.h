// Tab stops of paragraph styles: tab-stop dictionaries in a style's own Tabs array.
#pragma once
#include <cstdint>

struct ZPDict;
struct ZPDoc;

// Kinds of tab stops, by their codes.
enum { ZPTAB_LEFT = 'L', ZPTAB_RIGHT = 'R', ZPTAB_CENTER = 'C', ZPTAB_DECIMAL = 'D', ZPTAB_SPECIAL = 'S' };

// A stop already within 0.01 of pos gets the kind; otherwise a new stop dictionary with Type and
// Pos is appended to Tabs (created when missing). The stop, or NULL with the error recorded.
ZPDict* zpStyleAddTab(ZPDict* style, int kind, float pos);
// The document's default paragraph style: 50 left stops at 72, 144, ... 3600 points.
int zpDocBuildDefaultTabs(ZPDoc* doc);

struct ZPTextGalley;
struct ZPTLine;

// The stop with the smallest Pos greater than x + 0.05 among the dict's own Tabs; a dict without
// Tabs uses the document's default stops (made on first use). NULL when no stop lies after x.
ZPDict* zpStyleGetNextTab(ZPDict* dict, float x);
// Values of a stop: its kind code ('L' when absent or unknown), Pos (0 when absent), TabLeader (0),
// TabInheritsFID (1 when absent).
int zpTabGetType(ZPDict* tab);
float zpTabGetPos(ZPDict* tab);
int32_t zpStyleGetTabLeader(ZPDict* tab);
int32_t zpStyleGetTabInheritsFID(ZPDict* tab);

// Turns the spelled leaders of the paragraph's tabs back into plain tabs before layout. A paragraph
// whose tabs are all plain needs nothing: 0. Collapsing a spelled leader is not in this version:
// -1 with DVK_ERR_NOT_IN_VERSION recorded.
int32_t zpTLCollapseLeaders(ZPTLine* line);
// After layout: clears the stale leader marks of tabs whose stop has no leader (the line is marked
// changed). Spelling a leader out is not in this version: DVK_ERR_NOT_IN_VERSION when a tab's stop
// asks for one. 0 otherwise.
int zpTLApplyTabLeaders(ZPTLine* line);
// Multiplies the Pos of every stop of the box's paragraphs (their own Tabs, each paragraph once) by
// scale. 0.
int zpGalleyScaleTabs(ZPTextGalley* galley, float scale);

// Removes every tab character (zpTLDropChar, no undo: it runs inside a reflow) from the lines of
// the line's paragraph. The number removed, or a negative error code.
int32_t zpTLRemoveTabChars(ZPTLine* line);
