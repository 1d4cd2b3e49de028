// Check-box and radio-button appearances: the four state streams (normal and down, off and on) of a
// widget, built from its colours, border width and check style.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPAcroForm;
struct ZPDict;
struct ZPDoc;
struct ZPPage;

// Builds the states of a changed check box or radio button from its record. 0 or the error code.
int zpAcroFormUpdateCheckBox(ZPPage* page, ZPAcroForm* record);
// Builds the four states into a fresh AP of the widget. background and border are RGB triples of 0
// to 255, or NULL; kind is 8 for a check box, 9 for a radio button; markType is the check style
// (the widget's caption) or NULL. 0 or the error code; AP is replaced only when all four succeed.
int zpCheckBoxCreateAppearance(ZPDoc* doc, ZPPage* page, ZPDict* widget, const ZPRect* rect, ZPDict* acroForm,
                               const int32_t* background, const int32_t* border, float borderWidth, int32_t kind,
                               const char* markType);
