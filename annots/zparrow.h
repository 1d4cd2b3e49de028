// Arrow heads and other line endings of paths. A path with endings lives in an Arrows group (kind
// 8) whose private dictionary has Type /Arrow and the ending kinds SA (start) and EA (end); the
// group's first child is the line, the head paths follow it. The line is shortened under each head
// and lengthened back when the heads go.
//
// Ending kinds: 0 none, 1 bar, 2 filled square, 3 open square, 4 filled circle, 5 open circle,
// 6 notched arrow, 7 closed arrow, 8 narrow closed arrow, 9 open arrow, 10 narrow open arrow; any
// other value draws nothing.
#pragma once
#include <cstdint>

struct ZPDict;
struct ZPPage;
struct ZPVisual;

enum { ZP_ARROW_KIND_MAX = 10 };

// Sets the endings of a path (a head or the Arrows group itself stand for its line); -1 leaves an
// end as it is. A path outside an Arrows group is wrapped into a new one in its place. The heads
// are rebuilt only when a kind changes. Guides, clipping paths and locked lines keep what they
// have (guides and clipping paths never have endings). 0; DVK_ERR_OUT_OF_RANGE "Start Arrow head"
// or "End Arrow head" for a kind outside -1 to 10 (nothing changes); DVK_ERR_TYPE_CHECK for a
// visual that is no path; or the error of building a head.
int zpPathSetArrowHeads(ZPPage* page, ZPVisual* path, int start, int end);
// Builds the heads of a line from its group's SA and EA (nothing when it already has heads, is a
// guide, or lies outside an Arrows group). A head that cannot be made is left out.
void zpPathAddArrowHeads(ZPPage* page, ZPVisual* path);
// Drops the heads of a line and gives it back the ends they shortened; nothing for a locked line.
void zpPathRemoveArrowHeads(ZPPage* page, ZPVisual* path);
// The endings of a path: 0 and 0 outside an Arrows group and for guides. 0, or DVK_ERR_INVALID_ARG
// when an output is missing.
int zpPathGetArrowEnds(ZPVisual* path, int* start, int* end);
// The Arrows group that holds a path; NULL for other visuals and other groups.
ZPVisual* zpPathGetArrowGroup(ZPVisual* v);
// 1 for a path of an Arrows group that is not its line.
int zpPathIsArrowHead(ZPVisual* v);
// SA and EA of a group dictionary (0 when absent or not an integer); either output may be NULL.
void zpArrowGroupGetEnds(ZPDict* dict, int* start, int* end);
// Writes SA and EA; a value of -1 is not written. 0 or the dictionary's error.
int zpArrowGroupSetEnds(ZPDict* dict, int start, int end);
// After a change to a member of the group, the heads take their paint from the line again; nothing
// when the changed visual is the line.
void zpArrowGroupRepaintHeads(ZPVisual* group, ZPVisual* changed);
// Paints one head of a kind from its line: nothing when the line does not stroke; kinds 2, 4, 6, 7
// and 8 filled with the line's stroke colour; the others stroked.
void zpArrowHeadSetPaint(ZPVisual* line, ZPVisual* head, int kind);
// One ending of a line: the end point moves along the line by the kind's inset, and a head is built
// there and linked after the line. With restore, the point moves back and nothing is built. A
// neighbour within 0.0005 of the end point gives no direction: nothing happens. 0, or the error of
// making the head (the line is left as it was).
int zpArrowAddHead(ZPPage* page, ZPVisual* line, float* endPoint, const float* neighbour, int kind, int restore);

// Integer entries: the setter gives 0 or the dictionary's error; the getter -1 when the dictionary
// or the entry is missing or the entry is no integer.
int zpDictSetIntEntry(ZPDict* dict, const char* key, int value);
int zpDictGetIntEntry(ZPDict* dict, const char* key);
