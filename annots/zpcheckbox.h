// Check-box and radio-button appearances: the four state streams (normal and down, off and on) of a
// widget, built from its colours, border width and check style.
#pragma once
#include <cstdint>

#include "annots/zpwidgetappear.h"
#include "runtime/zpmatrix.h"

struct ZPAcroForm;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPVisual;

// Field kinds the builder takes.
enum { ZPCHECKBOX_KIND_CHECK = 8, ZPCHECKBOX_KIND_RADIO = 9 };

// One build: the appearance write and what the four states share.
struct ZPCheckBoxJob {
  ZPAppearanceJob base;       // base.list is the current state's list, base.markType the style
  ZPVisual* borderVisual;     // the border shape, after which the mark is linked
  ZPVisual* markText;         // the check mark's text visual (heap) while it exists
  int32_t borderColour[3];    // 0 to 255, valid when borderGiven
  int32_t background[3];      // 0 to 255, valid when backgroundGiven
  uint8_t borderGiven;
  uint8_t backgroundGiven;
  float borderWidth;
  ZPDict* apDict;             // the AP the states are written through
  ZPDict* normalStates;       // the new N and D state dictionaries, made on first use
  ZPDict* downStates;
  ZPDict* stateResources;     // the Resources all four state streams share
  ZPDict* acroFormResources;  // the form's DR, once read
};

// Builds the states of a changed check box or radio button from its record. 0 or the error code.
int zpAcroFormUpdateCheckBox(ZPPage* page, ZPAcroForm* record);
// Builds the four states into a fresh AP of the widget. background and border are RGB triples of 0
// to 255, or NULL; kind is 8 for a check box, 9 for a radio button; markType is the check style
// (the widget's caption: "4" check, "l" circle, "n" square, "8" cross, "u" diamond, "H" star) or
// NULL. The on state keeps the widget's present on-state name; without one a check box's is "Yes"
// and a radio button's the first free "Choice" name of its group. 0 or the error code (35 for an
// unknown style); the widget's AP is replaced only when all four states succeed.
int zpCheckBoxCreateAppearance(ZPDoc* doc, ZPPage* page, ZPDict* widget, const ZPRect* rect, ZPDict* acroForm,
                               const int32_t* background, const int32_t* border, float borderWidth, int32_t kind,
                               const char* markType);
// Links the vector mark of the job's style after its border. 0 or the error code (35 for a style
// without a vector mark).
int zpCheckBoxAddShapeStream(ZPCheckBoxJob* job);
// Releases the check mark's text visual.
void zpCheckBoxFreeText(ZPVisual* markText);
