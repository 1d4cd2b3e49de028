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

// ---- Stops of a paragraph dict ---------------------------------------------------------------------
struct ZPArray;
struct ZPPage;
struct ZPVisual;
// The dict's own Tabs array (never looked up through Parent); NULL when none.
ZPArray* zpStyleGetTabs(ZPDict* dict);
// The first stop whose Pos lies within tol of pos (zpStyleFindTab: 0.01). A pos of exactly 0 finds
// nothing, not even a stop at 0.
ZPDict* zpStyleFindTabX(ZPDict* dict, float pos, float tol);
ZPDict* zpStyleFindTab(ZPDict* dict, float pos);
// The stop named "Bullet" (the one list labels use); NULL when none.
ZPDict* zpStyleGetBulletTab(ZPDict* dict);
// A left stop at pos named "Bullet".
ZPDict* zpStyleAddBulletTab(ZPDict* dict, float pos);
// Takes that stop out of the dict's Tabs (nothing when the dict does not hold it); 0.
int zpStyleRemoveTab(ZPDict* dict, ZPDict* tab);
int zpTabSetType(ZPDict* tab, int kind);
int zpTabSetPos(ZPDict* tab, float pos);
// The stop's Name ("Bullet"), NULL when none.
const char* zpTabGetName(ZPDict* tab);
int zpStyleSetTabLeader(ZPDict* tab, int32_t leader);
int zpStyleSetTabTrailers(ZPDict* tab, int32_t on);
int32_t zpStyleGetTabTrailers(ZPDict* tab);
int zpStyleSetTabInheritsFID(ZPDict* tab, int32_t on);
// zpDocBuildDefaultTabs under the name other modules know it by.
int zpDocCreateDefaultTabs(ZPDoc* doc);
// Moves every stop of the line's paragraph but the "Bullet" stop by dx. 0 or an error code.
int zpTLShiftTabs(ZPTLine* line, float dx);

// ---- Tab characters and leaders --------------------------------------------------------------------
// Whether the line holds a tab character; whether it holds a spelled leader (several codes and a
// TabLeader mark).
int zpTLHasTabChars(ZPTLine* line);
int zpTLHasLeaders(ZPTLine* line);
// Makes the character a plain tab: one code 9 in the control font, Len 0 when it has attributes.
// 0 or an error code.
int zpTLCreateLeaderTab(ZPPage* page, ZPVisual* character);
// Turns the leader at index back into a plain tab. A one-code leader with Len n > 1 first deletes
// the leader characters after it: at most n, never past the line's end and never a character that
// is not part of a leader (a Len read from a file cannot delete text). 1 when characters were
// deleted, 0 otherwise, or a negative error code.
int zpTLCollapseLeader(ZPTLine* line, ZPVisual* character, int32_t index);
// Spells the leader of the tab at index as glyphs of the leader filling the gap to the next
// character; the space left over goes to the tab's width. Does nothing without a following
// character, a positive gap, a font or a usable advance. 0 or an error code.
int zpTLSpellLeader(ZPTLine* line, int32_t index, int32_t leader);
// The longest run of at least four dots (a single blank between dots counts once two dots stand
// in the run): 1 with its first and last index and len = run length - 1; else 0.
int zpTLFindDotLeader(ZPTLine* line, int32_t* len, int32_t* start, int32_t* end);
// 'L' when the dot leaders of the chain end in one column while the lines end raggedly, else 'R'.
int zpTLGuessLeaderTabType(ZPTLine* line, int32_t end);
// Ends the line's paragraph after a leader became a tab.
int zpTLEndLeaderLine(ZPTLine* line);
// Runs of dots in lines from the line to the chain's end become tabs with a "." leader stop in
// their paragraph. The number of lines changed, or a negative error code.
int32_t zpTLCreateDotLeaderTabs(ZPTLine* line);
// The same; with collapse 0 each leader keeps the dots the page drew (its first dot carries the
// leader and the count of the characters after it that spell it) until its paragraph is laid out.
int32_t zpTLCreateDotLeaderTabsX(ZPTLine* line, int collapse);

// Turns the leaders of the paragraph's tabs (from the line on) back into plain tabs before layout
// or editing. The number collapsed, or a negative error code.
int32_t zpTLCollapseLeaders(ZPTLine* line);
// After layout: spells the leader of every tab whose stop has one; clears the stale leader marks of
// tabs whose stop has none (the line is marked changed). 0 or an error code.
int zpTLApplyTabLeaders(ZPTLine* line);
// Multiplies the Pos of every stop of the box's paragraphs (their own Tabs, each paragraph once) by
// scale. 0.
int zpGalleyScaleTabs(ZPTextGalley* galley, float scale);

// Removes every tab character (zpTLDropChar, no undo: it runs inside a reflow) from the lines of
// the line's paragraph. The number removed, or a negative error code.
int32_t zpTLRemoveTabChars(ZPTLine* line);

// ---- Stops of a text selection (each paragraph the selection touches) ------------------------------
struct ZPTLSelect;
// The stops of the first paragraph that every paragraph has (within 0.01), in a scratch array the
// document keeps and reuses on each call; NULL when none.
ZPArray* zpTLSelectGetCommonTabs(ZPTLSelect* selection);
// zpStyleAddTab on each paragraph, marked changed: the first paragraph's stop, NULL on failure.
ZPDict* zpTLSelectAddTab(ZPTLSelect* selection, int kind, float pos);
// The stop at the tab's Pos: removed, retyped, given a leader, moved (with an undo record) in each
// paragraph. 0 or an error code.
int zpTLSelectRemoveTab(ZPTLSelect* selection, ZPDict* tab);
int zpTLSelectSetTabType(ZPTLSelect* selection, ZPDict* tab, int kind);
int zpTLSelectSetTabLeader(ZPTLSelect* selection, ZPDict* tab, int32_t leader);
// TabTrailers and TabInheritsFID of the selected paragraphs' stops at the tab's position.
int zpTLSelectSetTabFlags(ZPTLSelect* selection, ZPDict* tab, int32_t trailers, int32_t inheritsFID);
int zpTLSelectMoveTab(ZPTLSelect* selection, ZPDict* tab, float pos);

// ---- Tabs found in page text ----------------------------------------------------------------------
// x of character i from its galley box's left; 0 out of range.
float zpTLGetCharX(ZPTLine* line, int32_t i);
// -2 when x lies left of the first character; else the first index whose x lies within 0.4 of x;
// -1 when none.
int32_t zpTLFindCharAtX(ZPTLine* line, float x);
// The text-space gap after character i, as a word gap (after a blank) or a tab gap.
void zpTLGetGapAfter(ZPTLine* line, int32_t i, float* tabGap, float* wordGap);
// The number of lines from the line on that continue a column at x; 0 when the column stops
// inside a paragraph.
int32_t zpTLCountTabColumn(ZPTLine* line, float x);
// The blank before x in n lines from the line becomes a tab; their paragraphs get a left stop at x.
int zpTLMakeTabs(ZPTLine* line, float x, int32_t n);
// With tab detection on: dot leaders, then columns of wide gaps in new lines become tabs. 0 or an
// error code.
int zpTLCreateTabs(ZPTLine* line);
// The same; with relayout 0 (a page opened for editing, where nothing may move before the user
// changes it) leaders keep their drawn dots and the chain is not laid out again.
int zpTLCreateTabsX(ZPTLine* line, int relayout);

// ---- Trailers: leaders from a line's end to its box's end, while a page is written ---------------
// Adds a trailer of the leader after the line's last character, filling to the box's end less the
// paragraph's EndIndent; nothing without room, a font, a code or a usable advance. 0 or an error.
int zpTLAddTrailer(ZPTLine* line, int32_t leader);
// Trailers for every line of the page's boxes that justification marked and whose paragraph's last
// stop asks for them; 0 or an error code.
int zpPageAddTrailers(ZPPage* page);
// Cuts the leader characters that a page read back ends its trailer lines with; 0.
int zpPageStripTrailerChars(ZPPage* page);
// Takes every line's trailer off the page; 0.
int zpPageRemoveTrailers(ZPPage* page);
