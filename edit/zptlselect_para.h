// Paragraph attributes and line settings of a text selection: setting and reading paragraph
// attributes over every paragraph the selection touches, lists and indents, the left and right
// limits and run-around of its lines, the drawing of control marks, and translation segments.
#pragma once
#include <cstdint>

#include "text/zptlselect.h"

struct ZPDict;
struct ZPObj;
struct ZPTLine;

// Sets key in every paragraph from the selection's start through the end of its end's paragraph.
// A paragraph that already has an equal value, or shares the previous paragraph's dictionary, is
// left alone; a shared style is never written (the paragraph gets a dictionary derived from it).
// Undo: chain snapshots, the old value, the line. With relayout the paragraphs are laid out again
// when one changed. 0 or the failing code (paragraphs already changed stay changed).
int zpTLSelectSetParaAttr(ZPTLSelect* selection, const char* key, const ZPObj* value, int relayout);
// The first paragraph's value of key when every paragraph through the end's paragraph has an equal
// one (compared as printed with format when one is given); NULL otherwise.
ZPObj* zpTLSelectGetCommonParaAttrib(ZPTLSelect* selection, const char* key, const char* format);
// The first paragraph's attribute dictionary when every paragraph's has the same style name.
ZPDict* zpTLSelectGetCommonParaStyle(ZPTLSelect* selection);
// A real value, resp. a LeadingMode name, in every paragraph. 0 or the first error.
int zpTLSelectSetParaReal(ZPTLSelect* selection, const char* key, float value);
int zpTLSelectSetLeadingMode(ZPTLSelect* selection, const char* mode);
// Widens the selection record to whole paragraphs and gives every paragraph with characters the
// list type at the level its list style gives. 0 or the first error (lists refused while bullets
// are off).
int zpTLSelectSetListType(ZPTLSelect* selection, int32_t listType);
// Moves every paragraph in (positive distance) or out: a list paragraph by one list level, any
// other by its StartIndent (never below 0); its tab stops move along. 0 or the first error.
int zpTLSelectShiftIndent(ZPTLSelect* selection, float distance);
int zpTLShiftIndent(ZPTLine* line, float distance);
// Every line of the selection takes the value as its left, resp. right, limit; then the selection
// is laid out again. 0 or the walk's error.
int zpTLSelectSetLeftLimit(ZPTLSelect* selection, float value);
int zpTLSelectSetRightLimit(ZPTLSelect* selection, float value);
// Run-around on or off for every line of the selection: the limits become the line's box edges;
// switching on, a paragraph's last line keeps the right edge of the lines above, and a first line
// indented past the next gives back its first-line indent. 0 or the walk's error.
int zpTLSelectSetRunaround(ZPTLSelect* selection, int on);
// The render mode of every control mark of the line's chain.
void zpTLSetMarksRenderMode(ZPTLine* line, int mode);
// Tags every paragraph from the selection's line to the end of its chain as a translation segment:
// a "TRANSEG" field dictionary whose Description is the paragraph's text. 0 or the first error.
int zpTLSelectMakeTransSegments(ZPTLSelect* selection);
