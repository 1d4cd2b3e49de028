// Widget appearance streams: writing a display list as a widget's (or an annotation's) normal
// appearance stream, and building a form field's new appearance from its record when its value or
// look has changed: text fields show their value in their rectangle, list boxes their visible items
// with bars over the selected ones, combo boxes their choice as a one-line text, push buttons a
// background, a border and a centred caption; check boxes and radio buttons go to their own builder
// (annots/zpcheckbox.h).
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPAcroForm;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// The parameters of one appearance write; zero it before filling.
struct ZPAppearanceJob {
  ZPDoc* doc;                // receives the stream
  ZPPage* page;              // whose content writer and pools are used
  ZPDict* widget;            // widget or annotation dictionary whose AP/N is written
  ZPDict* acroForm;          // check-box appearances only
  ZPRect rect;               // the widget's rectangle in page space
  int32_t kind;              // field kind; -1 for an annotation
  int32_t fromFormSpace;     // non-zero: the list is relative to the rectangle's lower-left corner
  ZPFont* font;              // declared under fontResource in the stream's resources, or NULL
  const char* fontResource;
  const char* markType;      // check style of a check box or radio button; NULL otherwise
  ZPVisual* list;            // the display list to write
};

// Writes job->list as the widget's normal appearance, a form XObject whose BBox is [0 0 width
// height] of the rectangle (each truncated to an integer) without a Matrix, so the list is drawn
// relative to the rectangle's lower-left corner (fromFormSpace or not, the list is in form space:
// text boxes are not moved). For a form field (kind 0 or more) an indirect stream already at AP/N
// that no other widget of the page shows keeps its object number and takes the new data; otherwise
// AP/N becomes a reference to a new object (AP made when missing). The
// font, when given with a resource name, is declared under that name. 0; 24 for a missing
// document, page, dictionary or list, or a rectangle that is empty or not finite; else the error of
// the failing step, AP/N then unchanged (it never refers to a half-written stream).
int zpWidgetWriteAppearance(ZPAppearanceJob* job);

// The widget's AP/N when it is a stream (references loaded); NULL otherwise.
ZPStream* zpAcroFormGetNormalAppearanceStream(ZPPage* page, ZPAcroForm* record);
// The display list of the widget's normal appearance in the stream's own space. With a record: its
// appearance when it has one, else read into its pool (made with 16384-byte blocks) with its BBox
// into record->bbox and kept as its appearance. Without one, into the page's current pool. NULL
// when there is no AP, no N, N holds states, or the BBox is missing or no rectangle.
ZPVisual* zpAcroFormLoadAppearance(ZPPage* page, ZPAcroForm* record, ZPDict* widget);
// Regenerates a field's normal appearance from its record (value, colours, font, options): by kind
// as the file's comment says. Signatures, image fields, link and icon buttons keep their stream (0;
// without a stored appearance, the look-up's error). The record's appearance becomes the new list.
// 0 or the error code.
int zpAcroFormUpdateAppearance(ZPPage* page, ZPAcroForm* record);
// A push button's background, border and centred caption as its new normal appearance. 0 or the
// error code.
int zpAcroFormUpdatePushButton(ZPPage* page, ZPAcroForm* record);
// Writes the record's appearance again as its normal stream, unchanged. 0; 15 "Widget appearance
// stream missing for zpAcroFormRewriteAppearanceStream" without an appearance; else the writer's
// error.
int zpAcroFormRewriteAppearanceStream(ZPPage* page, ZPAcroForm* record);
// Deletes AP from the widget.
void zpAcroFormRemoveAppearance(ZPAcroForm* record);
// The rasteriser's highlight over a field (signatures, image fields and link buttons, or any field
// while widgets are shown): a new filled rectangle over the field in RGB (221, 228, 255) at opacity
// 0.7, in field space, from the record's pool (given out through rect and pool when asked); NULL
// otherwise.
ZPVisual* zpAcroFormGetHighlight(ZPPage* page, ZPAcroForm* record, ZPRect* rect, DVKChain** pool);
// The same rectangle (whatever the kind and the switch) from pool, which the caller resets: a
// highlight drawn with every render never grows the record's own pool.
ZPVisual* zpAcroFormMakeHighlight(ZPPage* page, ZPAcroForm* record, DVKChain* pool);
// 1 when the rasteriser draws the field from its stored appearance: read-only text fields,
// signatures, image fields, link and icon buttons, and any field when always is set; 0 for the
// fields the window's own controls draw.
int zpAcroFormUsesStoredAppearance(ZPAcroForm* record, int always);
// The save's step for a page's form fields: each record read from the page whose value its
// appearance no longer shows (dirty) has its appearance regenerated and is clean again. A field
// whose appearance cannot be built here keeps its stored streams and the form's NeedAppearances
// is set, so that readers build it from the value. 0 or the error of setting NeedAppearances.
int zpPageUpdateFieldAppearances(ZPPage* page);
