// Writing a display list as a widget's (or an annotation's) normal appearance stream.
//
// In this version the writer serves lists that are complete already (free-text annotations); the
// regeneration of form fields from their values and the check-box and radio-button appearances
// come with the form-field records.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPAcroForm;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPPage;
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

// Writes job->list as a new form XObject referred to as AP/N (AP made when missing): its BBox is
// [0 0 width height] of the rectangle and it has no Matrix, so the list is drawn relative to the
// rectangle's lower-left corner (fromFormSpace or not, the list is in form space). The font, when
// given with a resource name, is declared under that name. 0; 24 for a missing document, page,
// dictionary or list, or a rectangle that is empty or not finite; else the error of the failing
// step (AP/N is then unchanged).
int zpWidgetWriteAppearance(ZPAppearanceJob* job);

// Regenerates a field's normal appearance from its record (value, colours, font). 0 or the error
// code.
int zpAcroFormUpdateAppearance(ZPPage* page, ZPAcroForm* record);
