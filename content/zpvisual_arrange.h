// Display-list services for arranging visuals: plain paths from clipping paths, group shells and
// handing members over, flattening lists, layers of whole subtrees, clip chains, and forms giving
// their members what they need on the page.
#pragma once
#include <cstdint>

struct DVKBuffer;
struct ZPDict;
struct ZPPage;
struct ZPVisual;

// A path that strokes a black DeviceRGB hairline (paint type 15, line width 0): what a released
// clipping path becomes.
void zpPathMakePlain(ZPVisual* path);
// A new group of the page (its pool) with g's settings, a copy of its private dictionary, a fresh id
// and no members or links. NULL with the error.
ZPVisual* zpGroupCopyShell(ZPPage* page, ZPVisual* g);
// The group shell (outside any list) takes old's place and members; old is left without them.
// With page, the append position follows when old held it.
void zpGroupTakeMembers(ZPPage* page, ZPVisual* shell, ZPVisual* old);
// Appends v and its members at any depth (a group before its members) to the buffer as pointers.
// 0 or the buffer's error.
int zpVisualFlattenInto(ZPVisual* v, DVKBuffer* buffer);
// zpVisualFlattenInto for each visual of the array (NULL entries passed over).
int zpVisualsFlatten(ZPVisual** array, int32_t count, DVKBuffer* buffer);
// Gives v and all its members the layer (NULL: none).
void zpVisualSetLayer(ZPVisual* v, ZPDict* layer);
// Whether walking v's chain of clipping paths (the clip of its nearest Clip group, then that
// group's, outwards) meets clipPath.
int zpVisualClipChainHas(ZPVisual* v, ZPVisual* clipPath);
// Whether v's chain of clipping paths holds one of the array's visuals.
int zpVisualIsClippedByAny(ZPVisual* v, ZPVisual** array, int32_t count);
// Readies the members of a Form group that is about to be dissolved for a place on the page: the
// form's Matrix moves onto the patterns its shapes paint with (what the members' own geometry
// already holds). 0 or the error code.
int zpFormDetachResources(ZPPage* page, ZPVisual* form);
