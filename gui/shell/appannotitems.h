// What the page view and the annotation windows ask of the application about the annotations of
// the active document: its editor items, and the comments and widgets of the active view's current
// page. They keep no state of their own: the items are the active document's editor document's list,
// which follows the active view by itself.
#pragma once

struct DVKAnnot;
struct ZPAcroForm;
struct ZPAnnot;

// The first annotation item of the active document; null without one.
DVKAnnot* GetAnnotItems();
// Puts a non-null item at the head of the active document's items. 0.
int AddAnnotItem(DVKAnnot* item);
// Deletes the item's annotation from the page whose Annots holds it, the item's hyperlink sources
// and the item (COrvaloUnekDoc::DeleteAnnotItem). An item without an annotation, or without an
// active document, is only unlinked. 0 for null; else 0 or the engine's code (3 when no page holds
// the annotation).
int DeleteAnnotItem(DVKAnnot* item);

// Appends the record to the current page's annotation list and writes it into the page (its
// dictionary made there). 0 for null; else 0 or the engine's code.
int RegisterNewAnnot(ZPAnnot* annot);

// Takes a form widget (its object kept: the field still owns it) or else an annotation (its object
// freed) out of the current page's Annots and its record out of the page's widget or annotation
// list, freeing the record when freeRecord is 1. 0, or the code of a page that cannot be had.
int DeletePageAnnot(ZPAcroForm* widget, ZPAnnot* annot, int freeRecord);
