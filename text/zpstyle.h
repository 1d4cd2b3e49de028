// Paragraph and character styles: style dictionaries with their Parent chains and typed accessors,
// the document's named styles by kind (Para, Galley, Field, Bullet and any other Type), numbered
// paragraph styles, derived paragraph and character dictionaries, the alignment and control name
// tables, and the stamp that tells whether the layout data saved in a file can be trusted.
#pragma once
#include <cstdint>

#include "pdf/zpfobject.h"

struct ZPDoc;
struct ZPDict;
struct ZPArray;
struct ZPFont;
struct ZPMatrix;
struct ZPParseContext;

// A Parent chain longer than this (or one that meets itself) is a damaged file: the look-up stops
// there with DVK_ERR_LIMIT_CHECK recorded. Real chains are character, paragraph, style: three.
enum { ZPSTYLE_MAX_DEPTH = 32 };

// Alignment codes (the TextAlign name of paragraph styles).
enum : uint8_t {
  ZPALIGN_AUTO = 0,
  ZPALIGN_START = 'L',
  ZPALIGN_CENTER = 'C',
  ZPALIGN_END = 'R',
  ZPALIGN_JUSTIFY = 'F',
  ZPALIGN_JUSTIFY_ALL = 'A',
  ZPALIGN_JUSTIFY_RIGHT = 'f',
};
// Paragraph control codes.
enum { ZPSTYLE_CONTROL_NONE = 0, ZPSTYLE_CONTROL_DELETE_PARA = 1 };

// ---- Accessors --------------------------------------------------------------------------------
// A NULL dictionary gives 0 or NULL. Getters look the key up through the Parent chain; setters
// write the dictionary itself and give the store's error code (0 on success).
ZPObj* zpStyleGetObj(ZPDict* dict, const char* key);
// The value of key in dict or its ancestors (then the Layout attribute of a linked structure
// element); *holder (optional) the dictionary that holds it. NULL (holder NULL) when absent.
ZPObj* zpStyleLookup(ZPDict* dict, const ZPName* key, ZPDict** holder);
// An integer (or an internal pointer's payload); 0 when absent or of another kind.
int32_t zpStyleGetInt(ZPDict* dict, const char* key);
int32_t zpStyleGetIntDef(ZPDict* dict, const char* key, int32_t def);
// A real or integer value as a float; 0 when absent.
float zpStyleGetReal(ZPDict* dict, const char* key);
ZPName* zpStyleGetName(ZPDict* dict, const char* key);
// The paragraph's first-line indent: its TextIndent (0 for a NULL dictionary).
float zpStyleGetFirstIndent(ZPDict* dict);
// A new NUL-terminated copy of a string value (the caller frees it); NULL when absent.
char* zpStyleGetStr(ZPDict* dict, const char* key);
int zpStyleSetObj(ZPDict* dict, const char* key, const ZPObj* value);
int zpStyleSetInt(ZPDict* dict, const char* key, int32_t n);
int zpStyleSetReal(ZPDict* dict, const char* key, float x);
int zpStyleSetName(ZPDict* dict, const char* key, const ZPName* name);
int zpStyleSetStr(ZPDict* dict, const char* key, const char* text);
// A pointer to a live object: the writer leaves such entries out of every file.
int zpStyleSetInternal(ZPDict* dict, const char* key, void* pointer);
// Quad := the eight coordinates, into the existing array when it has eight items.
int zpStyleSetQuad(ZPDict* dict, const float quad[8]);
// FontName from the font's name (when it has one) and Font := the font object.
int zpStyleSetFont(ZPDict* dict, ZPFont* font);
ZPFont* zpStyleGetFont(ZPDict* dict);
// The Font object through the chain; else, with loading allowed, the font FontName names (the
// document's font of that exact name, else the font search), cached on dict. NULL when none.
ZPFont* zpStyleGetFontX(ZPDict* dict, int allowLoad);
int zpStyleHasParent(ZPDict* dict);
// The Parent dictionary, or NULL with the thread's error cleared.
ZPDict* zpStyleGetParent(ZPDict* dict);
ZPName* zpStyleGetType(ZPDict* dict);
void zpStyleRemoveTabOrder(ZPDict* dict);
// Calls back once per key that dict shows through its chain (the nearest holder's value; Parent
// and internal pointers left out), nearest dictionary first, until the callback gives non-zero;
// gives that value. A damaged chain ends where the look-ups end.
int zpStyleEnumKeys(ZPDict* dict, int (*callback)(const char* key, ZPObj* value, void* user), void* user);

// ---- Name tables ------------------------------------------------------------------------------
// 'L' for NULL, 0 for a name outside the table.
uint8_t zpStyleAlignFromName(const ZPName* name);
// Start for a code outside the table.
const char* zpStyleAlignToName(uint8_t code);
// "left" for a code outside the table.
const char* zpStyleAlignToCssName(uint8_t code);
// DeletePara for 1, None for anything else.
const char* zpStyleControlName(int code);
int zpStyleIsDeletePara(const ZPName* name);
// Both have a Name (a dictionary without one takes its Parent's) and the names are equal.
int zpStyleSameName(ZPDict* a, ZPDict* b);
// Every entry of dict matches the reference: Name, internal and reference entries skipped;
// FontName tidied and compared without case; reals equal within 1.0; else zpObjEqual.
int zpStyleMatches(ZPDict* reference, ZPDict* dict);

// ---- Registry ---------------------------------------------------------------------------------
// Files a DravikObject property dictionary met in page content by its Type. 0 or the error code:
// a Para dictionary without Name is error 3 and marks the document's layout data invalid.
int zpStyleRegister(ZPParseContext* context, ZPDict* dict);
// A Para dictionary: without Parent a named style, with one a paragraph's own attribute dict.
int zpStyleRegisterPara(ZPParseContext* context, ZPDict* dict);
// Registers the Parent of a paragraph dictionary as a named Para style unless it is one already.
int zpStyleRegisterParent(ZPParseContext* context, ZPDict* dict);
// Appends dict (a reference when it is indirect) to the kind's array of the dictionary's document.
int zpDocAddNamedStyle(const ZPName* kind, ZPDict* dict);
// The kind's array, created empty when missing; NULL without a document or kind.
ZPArray* zpDocGetNamedStyles(ZPDoc* doc, const ZPName* kind);
// The last named style of the kind whose own key equals value; for Para the paragraph dict list
// next, first to last. NULL when none.
ZPDict* zpDocFindNamedStyle(ZPDoc* doc, const char* kind, const char* key, const ZPObj* value);
typedef int (*ZPStyleEnumFn)(ZPDict* style, void* user);
// Calls back on each style of the kind, last first, until one gives non-zero; gives that value.
int zpDocEnumNamedStyles(ZPDoc* doc, const char* kind, ZPStyleEnumFn callback, void* user);
// The Galley style whose ID is |id|; NULL when none.
ZPDict* zpDocGetGalleyDict(ZPDoc* doc, int32_t id);
// Largest ID among the kind's styles plus 1; without IDs the count plus 1; -1 without doc or kind.
int32_t zpDocNextStyleNumber(ZPDoc* doc, const char* kind);
// A new indirect dictionary named kind + number, of Type kind; not registered.
ZPDict* zpDocNewNamedStyle(ZPDoc* doc, const ZPName* kind);
// The named paragraph style of the font and size, made ("PStyle%d") and registered when missing.
ZPDict* zpDocGetParaStyle(ZPDoc* doc, ZPFont* font, float size);
ZPDict* zpDocFindBulletStyle(ZPDoc* doc, ZPDict* bullet);

// ---- Derivation and galley geometry -----------------------------------------------------------
ZPDict* zpStyleDeriveFromPara(ZPDict* style);
ZPDict* zpStyleDeriveChild(ZPDict* dict);
// Transforms BBox and Quad by the matrix once per transform pass (ModCount). 0 or the error.
int zpGalleyDictSetGeometry(ZPDoc* doc, ZPDict* galley, const ZPMatrix* matrix);
int zpDocTransformGalleyDict(ZPDoc* doc, int32_t id, const ZPMatrix* matrix);
// Starts a new transform pass (page placement): every galley dict may be transformed once more.
void zpDocAdvanceTransformPass(ZPDoc* doc);
// While on, every galley dict registered gets a fresh id (page placement parses a placed page).
void zpDocSetRenumberGalleys(ZPDoc* doc, int on);

// ---- Loading and saving -----------------------------------------------------------------------
// The private dictionary's NamedStyles become the document's named styles (an old-form Galley
// array raises the largest galley id and is emptied); an empty dictionary without them. Sets the
// validity flag from the stamp and restarts the paragraph style counter and the paragraph list.
void zpDocLoadNamedStyles(ZPDoc* doc);
// Writes NamedStyles (without its Galley array, whose dicts live in page content) and MaxGID
// into the private dictionary, then the layout stamp. 0 or the store's error.
int zpDocSaveNamedStyles(ZPDoc* doc);
// 1 when the private dictionary's ModDate and the Info dictionary's ModDate are both present and
// equal as 16-bit texts, else 0.
int zpDocLayoutStampIsCurrent(ZPDoc* doc);
// Copies the Info ModDate into the private dictionary when private information is added, else
// removes it there. 0 or the store's error.
int zpDocWriteLayoutStamp(ZPDoc* doc);
// The structure-valid flag of a document being loaded (the layout stamp).
int zpDocEditorStructureValid(ZPDoc* doc);
