// Stand-ins until merge. The list and field modules call the character editing and selection
// functions of edit/ (declared here with the signatures of edit/zpcharedit.h, edit/zpselectundo.h and edit/zptlselect.h
// until their includes are allowed for these files), and the named bullet tab stop of the tab
// module (text/zptltab.h).
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct ZPColour;
struct ZPDict;
struct ZPFont;
struct ZPTLine;
struct ZPTLSelect;
struct ZPVisual;

// edit/zpcharedit.h
int zpTLInsertChar(ZPTLine* line, int32_t index, ichar ch, ZPFont* font, float size, const ZPColour* fill,
                   const ZPColour* stroke);
int zpTLDeleteChar(ZPTLine* line, int32_t index);
int zpTLDropChar(ZPTLine* line, int32_t index);
int32_t zpFontGetEditCharCode(ZPFont* font, ichar u);

// edit/zpselectundo.h
int zpTLUndoSaveList(ZPTLine* line, int32_t oldType, int32_t oldLevel);

// edit/zptlselect.h
ZPTLSelect* zpTLCreateSelection(ZPTLine* line, ZPVisual* a, ZPVisual* b);
int zpTLSelectGetEndChar(ZPTLSelect* selection, ZPTLine** line, int32_t* index);
int zpTLSelectGetStart(ZPTLSelect* selection, ZPTLine** line, int32_t* index);
typedef int (*ZPTLCharFn)(ZPVisual* character, ZPTLine* line, int32_t index, void* data);
int zpTLSelectEnumChars(ZPTLSelect* selection, ZPTLCharFn fn, void* data);

// text/zptltab.h: the stop of the dict's own Tabs named "Bullet"; a left stop at pos named
// "Bullet" (NULL with the error); removes that stop from Tabs.
ZPDict* zpStyleGetBulletTab(ZPDict* dict);
ZPDict* zpStyleAddBulletTab(ZPDict* dict, float pos);
void zpStyleRemoveTab(ZPDict* dict, ZPDict* tab);
