// Fields in text: runs of characters that are found, selected and refreshed as one (callouts, the
// page-number and date fields of headers and footers). A field is a named style of kind Field with
// a document-wide number ID; its characters hold that number as FID in their attribute dicts, and
// each page lists the numbers of the fields on it in its FIDArray.
#pragma once
#include <cstdint>
#include <cstdio>

struct ZPColour;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPTLine;
struct ZPTLSelect;
struct ZPVisual;

// ---- Field dicts -------------------------------------------------------------------------------
// A new indirect Field dict of the page's document (Type Field, ID the next Field number or 1,
// CalloutName when given), registered as a named style. NULL for a NULL page or on failure.
ZPDict* zpDocCreateFieldDict(ZPPage* page, const char* calloutName);
// ID (through the Parent chain) when it is a positive integer that fits; 0 otherwise.
uint32_t zpFieldGetId(ZPDict* field);
// The RGB colour of Colour (three numbers), else the distinct colour of the ID.
void zpFieldGetColour(ZPDict* field, ZPColour* colour);
// The transient Visited mark of a walk through the fields (never saved).
void zpFieldSetVisited(ZPDict* field, int on);
int zpFieldIsVisited(ZPDict* field);
// Removes Visited from every Field dict of the document.
void zpDocClearVisited(ZPDoc* doc);

// ---- Field numbers of characters ------------------------------------------------------------------
// The character's FID; -1 when it has none (or one that is not an integer of 32 bits).
int32_t zpTextGetFID(const ZPVisual* character);
// The Field dict whose ID is the character's FID; NULL when none.
ZPDict* zpTextGetFieldDict(const ZPVisual* character);
// Takes FID off the character. Attribute dicts are shared between characters, so the character
// gets a copy without FID (none when nothing else is left); the others keep theirs.
void zpTextClearFID(ZPVisual* character);
// A paragraph mark ending the line loses its FID.
void zpTLClearMarkFID(ZPTLine* line);
// On every line of the chain, a blank marker whose FID differs from the next character's loses it.
void zpTLTrimFieldMarkers(ZPTLine* line);

// ---- Selections ----------------------------------------------------------------------------------
// Tags the selection with the field: every page of its lines lists the ID; the selected characters
// get one shared copy of the first character's attribute dict (a new one when it has none) holding
// FID = ID. A NULL field takes FID off the selected characters. 0 (also for no selection or a field
// without an ID) or an error code.
int zpTLSelectSetField(ZPDict* field, ZPTLSelect* selection);
// The Field dict of the integer FID that every selected character shares; NULL otherwise.
ZPDict* zpTLSelectGetFieldDict(ZPTLSelect* selection);
// The run of characters around (line, index) that share the FID of the character there; NULL when
// that character has none.
ZPTLSelect* zpTLSelectFieldRun(ZPTLine* line, int32_t index);

// ---- Pages -------------------------------------------------------------------------------------
// Adds the id to the page's FIDArray (made when missing) unless it is listed. 0 or an error code
// (DVK_ERR_LIMIT_CHECK for a page that lists 4096 ids already; only so many are looked at).
int zpPageAddFID(ZPPage* page, int32_t id);
// The first page, from the given one on and cycling through the pages whose FIDArray has items,
// that lists the id; taken (zpPageRelease it). NULL when none.
ZPPage* zpDocFindFieldPage(ZPPage* page, int32_t id);
// The first character of the page's text groups with that FID (only once the page's galleys are
// built); a matching character outside a text group is logged and passed over. NULL when none.
ZPVisual* zpPageFindFieldChar(ZPPage* page, int32_t id);
// The field's characters as a selection: looked for on the page, else on every loaded page in
// order. NULL when not found. The caller frees the selection.
ZPTLSelect* zpDocSelectField(ZPPage* page, int32_t id);
// Asked with the page number of a page whose galleys are not built; non-zero ends the search.
typedef int (*ZPFieldPageFilter)(int32_t pageNumber, void* data);
// Finds the field's page (zpDocFindFieldPage), asks the filter when its galleys are not built, and
// selects the field there without its trailing paragraph marks. NULL when it is not found, the
// filter refuses, or the field holds nothing but paragraph marks.
ZPTLSelect* zpDocSelectFieldById(ZPPage* page, int32_t id, ZPFieldPageFilter filter, void* data);
// The first character on the page (not removed) of a field not yet visited: the field is marked
// visited, its line and index given, 1. When none is left every field is made unvisited again and
// the result is 0, so that the next walk starts over.
int zpDocFindNextField(ZPPage* page, ZPTLine** line, int32_t* index);

// ---- Writing -------------------------------------------------------------------------------------
// Called by the content writer for each character (NULL: none) with the open attribute dict
// (*open, NULL at the start). A character whose attribute dict has entries and differs from the
// open one: a DravikObject property block ("/DravikObject <<\n/Type /TextAttribs " entries
// ">> DP\n") that holds the dict's entries and those of the character dicts of its Parent chain
// (what cannot stand in content, such as references, is left out; the dict itself is not
// changed), and the dict becomes the open one; its FID goes into the page's FIDArray, and a
// character holding Unicode values sets TextIsUnicode in the page dictionary. Without attributes
// while a dict is open: "\n/TextAttribsEnd MP\n" and none is open. 0 or an error code.
int zpTLWriteTextAttribs(FILE* file, ZPPage* page, ZPVisual* character, ZPDict** open);
// Whether an attribute block read from page content may become the attributes of the text after
// it (each text object takes a copy): a direct dict of direct values only (no references, indirect
// objects or streams), 256 values at most in all, nested 16 deep at most.
int zpTLTextAttribsReadable(ZPDict* dict);
