// Pasting form-field widgets and moving radio buttons between groups.
//
// The widget clipboard is a copy of a widget dictionary (zpAcroFormCopyWidgetDict,
// annots/zpformcreate.h) with a field kind. A pasted widget is a new field with its own name and
// its own copies of the appearance streams; a pasted radio button joins the copied one's group on
// the same page, with an on state of its own, and starts a new group on another page. Like
// creation, a paste is all or nothing.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPAcroForm;
struct ZPDict;
struct ZPDoc;
struct ZPPage;

// The new-field kind (ZPNEWFIELD_*, annots/zpformcreate.h) a copy of the record's widget is pasted
// as: push buttons, check boxes, radio buttons, combo and list boxes and signatures by their kind
// and flags, everything else as a text field. ZPNEWFIELD_TEXT for NULL.
uint32_t zpAcroFormGetPasteKind(ZPAcroForm* record);
// Pastes the copied widget onto loaded page pageIndex (0-based), centred in target (page space;
// NULL: the crop box). kind is a new-field kind (9 radio button). The new record, or NULL with the
// error (10 "Arguments missing for zpDocPasteWidget" without a document or widget).
ZPAcroForm* zpDocPasteWidget(ZPDoc* doc, int32_t pageIndex, ZPDict* widget, uint32_t kind, const ZPRect* target);
// Gives the widget its own copies of every appearance stream (AP's dictionaries walked; values
// other than dictionaries and streams are left out). Nothing without AP. 0 or the error.
int zpWidgetCopyAppearances(ZPDoc* doc, ZPDict* widget);
// Moves the record's widget so that its centre is the target's. 0 or the error.
int zpPageCentreWidget(ZPPage* page, ZPAcroForm* record, const ZPRect* target);
// Moves a radio widget into a new group named groupName (newGroup non-zero) or into the existing
// group of that name on the page; the widget gets an on state no other button of the group has.
// 0 or the error: 15 when the page has no group of that name (the widget is left where it was),
// and the error of the first failed step.
int zpAcroFormSetRadioGroup(ZPPage* page, ZPAcroForm* record, const char* groupName, int newGroup);
