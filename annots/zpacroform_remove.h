// Taking widgets and fields out of the interactive form so that the field tree keeps to the pages:
// the widgets of a page being deleted, one field record's widget, and the marked widgets of a page
// copied in from another document.
#pragma once
#include <cstdint>

struct DVKBuffer;
struct ZPAcroForm;
struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPPage;

// What zpFieldsDeleteWidget gives when it found and deleted the widget; its callers turn it into 0.
enum { ZPFIELD_WIDGET_DELETED = 31 };

// Takes the page's widgets out of the field tree (a widget is the page's when its P names the
// page, or, without P, when the page's Annots lists it); a field left without any widget goes with
// them, and the AcroForm goes from the catalog when its Fields end empty. 0 or the error code
// (DVK_ERR_MISSING_ARGS for no document or page).
int zpDocDeleteWidgetsForPage(ZPDoc* doc, ZPPage* page);
// The same for the page dictionary: what page deletion runs through its record hook, also for a
// page whose record cannot be had.
int zpDocDeleteWidgetsForPageDict(ZPDoc* doc, ZPDict* pageDict);
// The recursive step over a Fields or Kids array; errors inside are cleared so that one bad field
// does not stop the rest.
int zpFieldsDeletePageWidgets(ZPPage* page, ZPArray* array);

// Deletes the record's widget: out of the field tree (its object freed), out of the page's Annots,
// the field it belonged to as well when it was the field's last widget; then the record leaves
// the page's list and, when free is 1, is freed. 0 when the widget was found and deleted;
// DVK_ERR_DOES_NOT_EXIST when the tree does not hold it (the record stays); else the error of
// reading the tree.
int zpPageDeleteField(ZPPage* page, ZPAcroForm* record, int free);
// The removal of the record's widget from the field tree alone: 0 when deleted, DVK_ERR_DOES_NOT_EXIST
// when not found, else the error.
int zpDocDeleteField(ZPDoc* doc, ZPAcroForm* record);
// Searches the array (and the Kids below it) for the widget and deletes it; an indirect widget
// has its object freed. ZPFIELD_WIDGET_DELETED when found, 0 when not, else the error.
int zpFieldsDeleteWidget(ZPDoc* doc, ZPArray* array, ZPDict* widget);

// What zpPageRemoveFormWidgets collects from a copied page: the packed ids of its marked widgets
// (32-bit each) and the first AcroForm its page dictionary carried.
struct ZPWidgetCollector {
  DVKBuffer* widgetIds;
  ZPDict* acroForm;
};
// Takes the widgets marked AcroFormWidget out of the page's Annots into the collector, and the
// page dictionary's private AcroForm entry. 0 or the error code.
int zpPageRemoveFormWidgets(ZPDoc* doc, ZPPage* page, ZPWidgetCollector* collector);
// 1 when the annotation dictionary has AcroFormWidget as a boolean.
int zpAnnotIsAcroFormWidget(ZPDict* annot);
