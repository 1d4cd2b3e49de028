// Form-field records: one ZPAcroForm per widget annotation of an interactive form, in a list the
// page owns (ZPPageAnnots::fields), read from the AcroForm field tree and the page's Annots on first
// use. The records cache what the form code needs (kind, rectangle, flags, default appearance,
// colours, value, options, button states) and are what the value setters, the appearance builders
// and the form windows take.
//
// Texts written into the PDF (names, values, tooltips, options) are PDF text strings: single bytes
// when every character is ASCII, else UTF-16BE with its byte-order mark; the writer escapes them.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPName;
struct ZPObj;
struct ZPPage;
struct ZPVisual;

// Field kinds.
enum : uint8_t {
  ZPFIELD_NONE = 0,
  ZPFIELD_BUTTON = 1,
  ZPFIELD_TEXT = 2,
  ZPFIELD_CHOICE = 3,
  ZPFIELD_SIGNATURE = 5,
  ZPFIELD_IMAGE = 6,        // a read-only text field whose appearance is a picture and no text
  ZPFIELD_LINK_BUTTON = 7,  // a push button with a missing or trivial appearance, or a web-address tooltip
  ZPFIELD_ICON_BUTTON = 11, // a push button with an icon (MK/I)
};

// Field flags (Ff) and annotation flags (F) the form code reads.
enum : uint32_t {
  ZPFIELD_READONLY = 0x1,
  ZPFIELD_REQUIRED = 0x2,
  ZPFIELD_MULTILINE = 0x1000,
  ZPFIELD_RADIO = 0x8000,
  ZPFIELD_PUSHBUTTON = 0x10000,
  ZPFIELD_COMBO = 0x20000,
  ZPFIELD_MULTISELECT = 0x200000,
  ZPANNOTFLAG_HIDDEN = 0x2,
  ZPANNOTFLAG_NOVIEW = 0x20,
};

// Action kinds of a widget's A action.
enum {
  ZPFIELD_ACTION_NONE = 0,
  ZPFIELD_ACTION_SUBMIT = 1,
  ZPFIELD_ACTION_IMPORT = 2,
  ZPFIELD_ACTION_RESET = 3,
  ZPFIELD_ACTION_HIDE = 4,
  ZPFIELD_ACTION_JAVASCRIPT = 5,
  ZPFIELD_ACTION_OTHER = 6,
};

enum { ZPACROFORM_FONT_TEXT = 512, ZPACROFORM_POOL_BLOCK = 16384 };

// Limits on what a hostile file can make the reader do: Parent chains and Kids nesting deeper
// than this end the walk, and a page read visits at most this many field-tree nodes.
enum { ZPFIELD_MAX_DEPTH = 64, ZPFIELD_MAX_NODES = 100000 };

struct ZPAcroForm {
  uint8_t kind;
  ZPRect rect;                 // normalised
  uint32_t flags;              // Ff, inherited
  ZPDict* widget;              // borrowed
  ZPDict* field;               // the widget's Parent, else the reader's fallback; borrowed
  ZPDict* acroForm;            // NULL without one; borrowed
  uint32_t pageNum;            // 0-based
  uint32_t newWidget;          // made or pasted since the document opened
  uint32_t dirty;              // the appearance no longer shows the value
  DVKChain* pool;              // owned; holds appearance
  ZPVisual* appearance;        // in pool; NULL when none was read
  ZPRect bbox;                 // of the normal appearance
  char* name;                  // owned: the widget's own T bytes as stored; NULL without T
  ichar* value;                // owned
  char fontResource[ZPACROFORM_FONT_TEXT];
  char fontFamily[ZPACROFORM_FONT_TEXT];
  ZPFont* font;                // borrowed
  int32_t fontSize;
  int32_t textColour[3];
  int32_t background[3];       // -1 -1 -1: none
  int32_t borderColour[3];     // -1 -1 -1: none
  float borderWidth;
  uint32_t maxLen;
  int32_t hAlign;              // 'L', 'C', 'R'
  int32_t vAlign;              // 'M', 'T'
  ichar** optionTexts;         // owned, each owned
  ichar** optionValues;        // owned, each owned
  int32_t optionCount;
  int32_t selected;            // -1: none, or several (selectedIndexes)
  int32_t actionKind;          // -1: not read yet
  ZPDict* action;              // borrowed
  int32_t topIndex;
  int32_t* selectedIndexes;    // owned
  int32_t selectedCount;
  ZPArray* valueArray;         // in the document's pool
  ZPName* onState;
  ZPName* offState;
  ZPName* state;
  char* linkAddress;           // owned
  int32_t* siblings;           // owned
  int32_t siblingCount;
  ZPAcroForm* next;
};

// ---- Reading and lists -------------------------------------------------------------------------
// The page's first record, read on first use; NULL for no page, a page without widgets, or when
// reading failed (the error is then cleared).
ZPAcroForm* zpPageGetFieldList(ZPPage* page);
// Builds the page's list once. Items of Fields are never deleted: a field whose widget has no page
// is passed over here and stays in the form. 0 or the error code (DVK_ERR_LIMIT_CHECK when the
// field tree is larger than ZPFIELD_MAX_NODES: the list read so far is kept).
int zpPageReadFields(ZPPage* page);
ZPAcroForm* zpAcroFormCreate();
// Frees what the record owns and the record.
void zpAcroFormFree(ZPPage* page, ZPAcroForm* record);
void zpAcroFormFreeList(ZPPage* page, ZPAcroForm* first);
ZPAcroForm* zpAcroFormAppend(ZPAcroForm* record, ZPAcroForm* tail);
int zpAcroFormListHasWidget(ZPAcroForm* first, ZPDict* widget);
// New array of the page's records (caller frees); NULL and 0 for an empty list.
ZPAcroForm** zpPageGetAcroFormArray(ZPPage* page, int32_t* count);
ZPAcroForm* zpPageFindFieldByWidget(ZPPage* page, ZPDict* widget);
ZPAcroForm* zpPageGetNextFocusField(ZPPage* page, ZPAcroForm* record, int backwards);
int zpAcroFormCanTakeFocus(ZPAcroForm* record);
// The next editable text field of the page after record in the page's field order (from the
// page's first when record is not one of its records), wrapping round; record itself when it is
// the only one, NULL when the page has none. Hidden fields are passed over.
ZPAcroForm* zpPageGetNextTextField(ZPPage* page, ZPAcroForm* record);
// Adds the widget to the list after tail: the new record, or tail when nothing was added.
ZPAcroForm* zpPageAddFieldWidget(ZPPage* page, ZPAcroForm* tail, ZPDict* widget, ZPDict* fallback, ZPDict* acroForm);

// ---- The document's form ---------------------------------------------------------------------
ZPDict* zpDocGetAcroForm(ZPDoc* doc);
ZPArray* zpDocGetFieldsArray(ZPDoc* doc);
int zpDocHasFields(ZPDoc* doc);
int zpDocHasXFA(ZPDoc* doc);
void zpDocRemoveXFA(ZPDoc* doc);
// The widget-appearance switch (the text layer's buildingAppearances); the previous value.
int zpDocSetWidgetAppearanceMode(ZPDoc* doc, int on);
int zpDocGetWidgetAppearanceMode(ZPDoc* doc);
// Sets the AcroForm's NeedAppearances, so that readers build the appearances of fields whose
// stored appearance no longer shows their value. 0 or the error code.
int zpDocSetNeedAppearances(ZPDoc* doc, int on);

// ---- Inherited field entries (Parent chains followed, cycles and depth bounded) -----------------
// The first dictionary from dict up that has key; NULL when none.
ZPDict* zpFieldFindInheritable(ZPDict* dict, const char* key);
// The value of the nearest key up the chain whose kind is kind (references resolved); NULL.
ZPObj* zpFieldGetInherited(ZPDict* dict, const char* key, int kind);
uint8_t zpFieldGetType(ZPDict* dict);
uint32_t zpFieldGetFlags(ZPDict* dict);
uint32_t zpFieldGetPageID(ZPDict* dict);
ichar* zpFieldGetValueString(ZPDict* dict);       // new text; NULL
ichar* zpFieldGetButtonCaption(ZPDict* dict);     // new text; NULL
const char* zpFieldGetDA(ZPDict* dict);           // NUL-terminated copy in a thread-local buffer; NULL
int32_t zpFieldGetTopIndex(ZPDict* dict);
uint32_t zpFieldGetMaxLen(ZPDict* dict);
ZPDict* zpAcroFormGetDR(ZPAcroForm* record, ZPDict* dict);
int zpFieldIsRadio(ZPDict* dict);
// The field a widget belongs to: the widget itself when it carries T (a field merged with its
// widget), else its Parent, else the widget.
ZPDict* zpAcroFormGetTerminalField(ZPAcroForm* record);
ZPDict* zpFieldGetTerminalField(ZPDict* widget);
// The widgets of the document's field tree that no page shows (no Annots lists them): a new array
// (caller frees) and its count; NULL and 0 when there are none. The walk is bounded as a page read.
ZPDict** zpDocGetUnplacedWidgets(ZPDoc* doc, int32_t* count);
// A text string value (PDFDocEncoding or UTF-16BE) as UTF-8 (caller frees); NULL for anything
// but a string.
char* zpFieldTextToUTF8(const ZPObj* value);
// The full name: the T of the field and its ancestors joined by '.', as UTF-8 (caller frees);
// NULL when none has a T.
char* zpFieldGetFullName(ZPDict* dict);
// The nearest T up the chain from dict as UTF-8 (caller frees); NULL.
char* zpFieldGetInheritedName(ZPDict* dict);
ZPObj* zpFieldGetDefaultValueObj(ZPDict* dict);
// The inherited V string of a text field with every lone CR followed by LF (caller frees); NULL.
ichar* zpFieldGetTextValue(ZPDict* dict);
// Reads a check box's or radio button's on, off and current state from its widget.
void zpAcroFormReadStateNames(ZPAcroForm* record);
int32_t* zpFieldLoadSiblingsArray(ZPAcroForm* record, int32_t* count);
void zpFieldFreeSiblingsArray(ZPAcroForm* record);

// ---- Record accessors --------------------------------------------------------------------------
uint8_t zpAcroFormGetType(ZPAcroForm* record);
ZPAcroForm* zpAcroFormGetNext(ZPAcroForm* record);
ZPRect* zpAcroFormGetRect(ZPAcroForm* record);
const char* zpAcroFormGetName(ZPAcroForm* record);
const ichar* zpAcroFormGetValue(ZPAcroForm* record);
uint32_t zpAcroFormGetPageNum(ZPAcroForm* record);
ZPDict* zpAcroFormGetWidgetDict(ZPAcroForm* record);
ZPDict* zpAcroFormGetFieldDict(ZPAcroForm* record);
uint32_t zpAcroFormGetWidgetID(ZPAcroForm* record);
ichar* zpAcroFormGetTooltip(ZPAcroForm* record);
char* zpAcroFormGetTooltipUTF8(ZPAcroForm* record);
uint32_t zpAcroFormGetAnnotFlags(ZPAcroForm* record);
int zpAcroFormIsHidden(ZPAcroForm* record);
const int32_t* zpAcroFormGetTextColour(ZPAcroForm* record);
const int32_t* zpAcroFormGetBackgroundColour(ZPAcroForm* record);
const int32_t* zpAcroFormGetBorderColour(ZPAcroForm* record);
float zpAcroFormGetBorderWidth(ZPAcroForm* record);
int zpAcroFormGetBorderClass(ZPAcroForm* record);
int32_t zpAcroFormGetFontSize(ZPAcroForm* record);
const char* zpAcroFormGetFontFamily(ZPAcroForm* record);
uint32_t zpAcroFormGetStoredMaxLen(ZPAcroForm* record);
uint32_t zpAcroFormGetMaxLen(ZPAcroForm* record);
void zpAcroFormGetAlignment(ZPAcroForm* record, int32_t* h, int32_t* v);
ichar** zpAcroFormGetOptionTexts(ZPAcroForm* record, int32_t* count);
ichar** zpAcroFormGetOptionValues(ZPAcroForm* record, int32_t* count);
int32_t* zpAcroFormGetSelectedIndexes(ZPAcroForm* record, int32_t* count);
int32_t zpAcroFormGetTopIndex(ZPAcroForm* record);
int zpAcroFormIsOn(ZPAcroForm* record);
int zpAcroFormIsRadio(ZPAcroForm* record);
int zpAcroFormIsEditableText(ZPAcroForm* record);
int zpAcroFormIsDirty(ZPAcroForm* record);
const char* zpAcroFormGetLinkAddress(ZPAcroForm* record);
ZPDict* zpAcroFormGetActionDict(ZPAcroForm* record);
int32_t zpAcroFormGetActionType(ZPAcroForm* record);
ZPVisual* zpAcroFormGetAppearance(ZPAcroForm* record, ZPRect* bbox, DVKChain** pool);
void zpAcroFormForgetAppearance(ZPAcroForm* record);
ZPObj* zpAcroFormGetDefaultValueObj(ZPDoc* doc, ZPAcroForm* record);
ichar* zpAcroFormGetDefaultValue(ZPDoc* doc, ZPAcroForm* record);
char* zpAcroFormGetDefaultValueBytes(ZPDoc* doc, ZPAcroForm* record);
// Writes rect as the widget's Rect; NULL on failure, else the record's rect.
ZPRect* zpAcroFormSetRect(ZPDoc* doc, ZPAcroForm* record, const ZPRect* rect);

// ---- Choice fields (zpacroform_choice.cpp) -----------------------------------------------------
ichar** zpFieldGetOptions(ZPDict* dict, int32_t* count, ZPAcroForm* record);
int32_t zpFieldGetSelectedIndex(ZPDict* dict, ZPAcroForm* record);
int32_t zpFieldGetISelectedIndex(ZPDict* dict, ZPAcroForm* record);
char* zpAcroFormGetExportValue(ZPAcroForm* record, const ichar* value);
void zpAcroFormSetSelectedIndex(ZPDoc* doc, ZPAcroForm* record, int32_t index, const ichar* text);
void zpAcroFormSetSelectedIndexes(ZPDoc* doc, ZPAcroForm* record, const ichar* const* texts, int32_t count);
void zpAcroFormSetTopIndex(ZPDoc* doc, ZPAcroForm* record, int32_t index);
// pairs: count (display text, export value) pairs, 2 * count texts.
int zpFieldSetOptions(ZPDoc* doc, ZPAcroForm* record, const ichar* const* pairs, int32_t count, int32_t* changed);
void zpFreeTextList(ichar** texts, int32_t count);

// ---- Values and properties (zpacroform_value.cpp) ------------------------------------------------
int zpAcroFormSetText(ZPDoc* doc, ZPAcroForm* record, const ichar* text);
int zpAcroFormSetChecked(ZPDoc* doc, ZPAcroForm* record, int on);
int zpAcroFormRename(ZPDoc* doc, ZPAcroForm* record, const char* name, int32_t* changed);
int zpAcroFormsetNewName(ZPAcroForm* record, const char* name);
int zpAcroFormSetOnStateName(ZPDoc* doc, ZPAcroForm* record, const char* name, int32_t* changed);
int zpAcroFormRenameState(ZPDoc* doc, ZPAcroForm* record, const char* which, ZPDict* ap, const char* name);
ichar** zpPageGetAcroFormRadioGroups(ZPPage* page, int32_t* count);
int zpAcroFormSetDefaultValue(ZPDoc* doc, ZPAcroForm* record, const char* text, int32_t* changed);
int zpAcroFormSetCaption(ZPDoc* doc, ZPAcroForm* record, const char* text, int32_t* changed);
int zpAcroFormSetTooltip(ZPDoc* doc, ZPAcroForm* record, const char* text, int32_t* changed);
int zpAcroFormSetAnnotFlags(ZPAcroForm* record, uint32_t flags, int32_t* changed);
int zpAcroFormSetFlags(ZPAcroForm* record, uint32_t flags, int32_t* changed);
int zpAcroFormSetReadOnlyRequired(ZPAcroForm* record, int readOnly, int required, int32_t* changed);
int zpAcroFormSetMaxLen(ZPAcroForm* record, uint32_t maxLen, int32_t* changed);
int zpAcroFormSetQuadding(ZPAcroForm* record, int32_t q, int multiline, int32_t* changed);
void zpAcroFormSetAlignment(ZPAcroForm* record, int32_t q, int multiline);
int zpAcroFormSetBackgroundColour(ZPDoc* doc, ZPAcroForm* record, const int32_t* colour, int32_t pageNum);
int zpAcroFormSetBorderColour(ZPDoc* doc, ZPAcroForm* record, const int32_t* colour, int32_t pageNum);
int zpAcroFormSetBorderWidth(ZPDoc* doc, ZPAcroForm* record, float width, int32_t pageNum);
// Rewrites DA with the size, colour (0 to 255 each) and font resource (NULL or empty: the record's);
// a resource name the form's DR does not have yet is added as a Type 1 font of baseFont. The
// form's own DR fonts are never replaced: a name it has already keeps its font.
int zpAcroFormSetFont(ZPDoc* doc, ZPAcroForm* record, int32_t size, const int32_t* colour, const char* fontResource,
                      const char* baseFont, int32_t pageNum);
int zpFieldWriteDA(ZPDoc* doc, ZPDict* dict, const char* fontResource, int32_t size, float r, float g, float b);

// The radio button's on-state name as text; NULL when it has none.
const char* zpAcroFormGetRadioStateName(ZPAcroForm* record);
// Sets a radio group to the button whose on state is name (Off: none) across every widget of the
// field: V of the field and AS of each kid. 0; DVK_ERR_INVALID_ARG when no widget has that state.
int zpAcroFormSetRadioChoice(ZPDoc* doc, ZPAcroForm* record, const char* name);

// ---- Values written as objects (zpacroform_action.cpp) -------------------------------------------
// Writes value (an object of any document: strings are written again as this document's text
// strings, arrays copied) as the field's V: into the dictionary up the widget's chain that holds V,
// else the field the widget belongs to. A button's widget gets it as AS too (Off when its
// appearance names other states: a radio group's other buttons); NULL or a null value removes V
// (and I of a choice field, and AS; a radio button's, or a widget's whose appearance names states,
// becomes Off). For a list box an array of indexes is
// written as I (V removed) and an array of export values as V with I their indexes. A string for a
// choice field rewrites I to the option it names (none: I removed), so that no stale selection
// stays. With isReset the field's default value is written whatever value is. The record is marked
// dirty; its cached value follows with zpAcroFormRefreshValue. 0 or the error: DVK_ERR_TYPE_CHECK
// "Unexpected value type in form values array" (also for a button given anything but a name),
// DVK_ERR_NO_SUCH_OBJECT "Unable to locate matching value in form values array".
int zpAcroFormSetValue(ZPDoc* doc, ZPAcroForm* record, const ZPObj* value, int isReset);
// Reads the record's cached value again from its dictionaries: button states, a text field's text,
// a choice field's selection. 0 or the error.
int zpAcroFormRefreshValue(ZPPage* page, ZPAcroForm* record);
