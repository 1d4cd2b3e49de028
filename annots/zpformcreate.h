// Creating interactive form fields: the widget dictionary, field entries and default appearance of
// each new field, the form's default resources, default field names, and the step before a save
// that enters new widgets into their pages' Annots and the form's Fields.
//
// A new widget is an indirect object that only its record (and a radio group's Kids) refers to
// until zpDocAddNewFieldsToAcroForm runs, which every save runs through the annotation layer's
// docSaving hook. Creation is all or nothing: when a step fails (an appearance that cannot be
// built included), what it made is taken out of the document again and NULL is returned.
//
// The form's own default resources are kept as they are: a font a new field needs is added under a
// name the form's DR does not use yet, and a name the DR has already keeps its font.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPAcroForm;
struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPPage;

// Kinds of new fields (what the form tools and the paste pass).
enum : uint32_t {
  ZPNEWFIELD_BUTTON = 1,
  ZPNEWFIELD_TEXT = 2,
  ZPNEWFIELD_COMBO = 3,
  ZPNEWFIELD_SIGNATURE = 5,
  ZPNEWFIELD_CHECKBOX = 8,
  ZPNEWFIELD_RADIO = 9,
  ZPNEWFIELD_LISTBOX = 10,
};

// The settings of a new widget. -1 means "not set" where noted.
struct ZPWidgetPrefs {
  int32_t background[3];    // 0..255; background[0] -1: none chosen
  int32_t borderColour[3];  // 0..255; borderColour[0] -1: none chosen
  int32_t borderWidth;      // points; -1: no BS
  char fontResource[128];   // the DA's font resource name ("Helv" for the standard font)
  char baseFont[128];       // the font's BaseFont when it has to be added to the DR; empty: from the name
  int32_t fontSize;
  int32_t textColour[3];    // 0..255
  int32_t annotFlags;       // F
  int32_t readOnly;         // other than 0 and -1: ReadOnly
  int32_t required;         // other than 0 and -1: Required
  int32_t alignment;        // Q of text fields; -1: none
  int32_t maxLen;           // text fields; 0 or -1: none
  int32_t textFlags;        // Ff of text fields; -1: none
  char signatureText[512];
  char checkCaption[100];   // MK CA of check boxes and radio buttons; empty: none
  int32_t choiceFlags;      // Ff of combo and list boxes; -1: none
};

// The standard settings: no colours, no border style, Helv 12 black, printable, nothing else set.
void zpWidgetPrefsInit(ZPWidgetPrefs* prefs);

// The word of a field kind in the user-interface language ("Text", "Check Box"...; "Signature" is
// not translated). Kinds outside the table are text fields.
const char* GetFieldTypeName(uint32_t kind);

// A new field of the kind over rect (page space) on a loaded page. selected (may be NULL) is the
// record selected in the view: a new radio button joins its group when it is a radio button of
// this page. unused1 and unused2 are not read. The new record (in the page's list, newWidget set),
// or NULL with the error: nothing of the field is left in the document then.
ZPAcroForm* zpPageAddWidget(ZPPage* page, const ZPWidgetPrefs* prefs, uint32_t kind, const ZPRect* rect, int unused1,
                            int unused2, ZPAcroForm* selected);
// The catalog's AcroForm, made (an empty indirect dictionary) when missing; NULL on failure.
ZPDict* zpDocEnsureAcroForm(ZPDoc* doc);
// Enters the new widgets of the loaded pages into their pages' Annots and, themselves or their
// radio group, into the form's Fields. A widget or group listed already is not listed again, so
// the step can run before every save. 0; 3 "AcroForm missing from document" when there are new
// widgets but no form; else the error of the failed step.
int zpDocAddNewFieldsToAcroForm(ZPDoc* doc);
// The first default name "WORD-PAGE-N" (page from 1) that neither a top-level field of the form
// nor a record of the page uses: new UTF-8 text the caller frees; NULL on failure.
char* zpPageGetDefaultFieldName(ZPPage* page, uint32_t kind);
// T = the first free default name; nothing for radio buttons (their group carries the name).
int zpWidgetSetDefaultName(ZPPage* page, ZPDict* widget, uint32_t kind);
// Gives a form without DR the default resources: Helv (Helvetica) with a PDFDocEncoding encoding.
int zpAcroFormCreateDefaultResources(ZPDoc* doc, ZPDict* acroForm);
// Adds a Type 1 font of baseFont to the DR's Font dictionary under name (with the DR's
// PDFDocEncoding encoding when pdfDocEncoding is set, made when missing). A name the DR has
// already keeps its font: 0 and nothing changed. Fails (3) when the form has no DR.
int zpAcroFormAddFontResource(ZPDoc* doc, ZPDict* acroForm, const char* name, const char* baseFont,
                              int pdfDocEncoding);
// The resource name under which the DR holds a font of baseFont: wanted when it holds that font,
// else another entry holding it, else wanted when it is free, else a fresh name made from wanted
// (the font added as a Type 1 font in the last two cases, with the PDFDocEncoding encoding unless it
// is a symbolic font). Written into out (size bytes). 0 or the error.
int zpAcroFormFontResourceFor(ZPDoc* doc, ZPDict* acroForm, const char* wanted, const char* baseFont, char* out,
                              size_t size);
// Writes DA (and the DR fonts it names) and, for check boxes and radio buttons, their appearance
// states. markType is the check style (or NULL). 0 or the error.
int zpWidgetSetDefaultAppearance(ZPPage* page, ZPDict* widget, ZPDict* acroForm, const ZPWidgetPrefs* prefs,
                                 uint32_t kind, const ZPRect* rect, const char* markType);
// Ff of a new widget of the kind from the settings.
uint32_t zpWidgetSetFieldFlags(const ZPWidgetPrefs* prefs, uint32_t kind);
// Builds a check box's or radio button's states again from its record (after a property change).
// 0; 35 for a record of another kind; else the error.
int updateCheckboxAppearanceStream(ZPPage* page, ZPAcroForm* record);

// A new radio group (parent field, named with the first free "Group" name) whose only kid is the
// widget, which gets Parent; NULL with the error.
ZPDict* zpPageCreateRadioGroup(ZPDoc* doc, ZPPage* page, ZPDict* widget);
// Appends the widget to the Kids of the existing radio widget's parent and gives it Parent: the
// parent, or NULL (error recorded) when the existing widget has no parent with Kids.
ZPDict* zpRadioGroupAddKid(ZPDoc* doc, ZPDict* widget, ZPDict* existing);
// 1 when the widget's P (looked up through its Parent chain) is the page's dictionary.
int zpWidgetIsOnPage(ZPDict* widget, ZPPage* page);
// Puts a removed widget back: a new object number, the page's Annots, the form's Fields, the
// page's list. 0 or the error.
int zpPageInsertWidget(ZPPage* page, ZPAcroForm* record);
// Lists the record's widget in Fields (the form made when missing) unless a parent field holds it.
int zpDocAddFieldToAcroForm(ZPDoc* doc, ZPAcroForm* record);
// DV = the UTF-8 text as a PDF text string.
int zpFieldSetDefaultValue(ZPDoc* doc, ZPDict* field, const char* text);
int zpFieldSetMaxLen(ZPDict* field, int32_t n);
// Moves key's entry from one dictionary to the other (nothing when from lacks it).
void zpDictMoveEntry(const char* key, ZPDict* from, ZPDict* to);
int zpAcroFormIsField(ZPAcroForm* record);
// A direct copy of the record's widget dictionary (entries but DVUID), the widget clipboard; NULL.
ZPDict* zpAcroFormCopyWidgetDict(ZPAcroForm* record);
// Whether the page holds widgets made or pasted since the document was opened.
int zpPageHoldsNewWidgets(ZPPage* page);

// ---- What the paste shares with creation (annots/zpwidgetpaste.cpp) ---------------------------
// All-or-nothing scope of one creation on the calling thread: what the steps add to the document
// (objects, dictionary keys, array items, records) is taken out again unless commit() is called.
struct ZPFieldCreation {
  explicit ZPFieldCreation(ZPDoc* doc);
  ~ZPFieldCreation();
  ZPFieldCreation(const ZPFieldCreation&) = delete;
  ZPFieldCreation& operator=(const ZPFieldCreation&) = delete;
  void commit();
  struct State;
  State* state;
};
// Records, for the creation in progress on the thread (none: nothing), an object made, a key put
// into a dictionary that did not have it, an item appended to an array, a record added to a page.
void zpFieldCreationMadeObject(uint32_t ref);
void zpFieldCreationAddedKey(ZPDict* dict, const char* key);
void zpFieldCreationAppended(ZPArray* array);
void zpFieldCreationAddedRecord(ZPPage* page, ZPAcroForm* record);
// Appends the record to the page's list (its head when the list is empty); the record's page part
// marks that the page holds new widgets.
void zpPageAppendNewField(ZPPage* page, ZPAcroForm* record);
