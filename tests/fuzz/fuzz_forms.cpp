// libFuzzer target: arbitrary bytes opened as a PDF document from memory, then the form-field
// records of its first pages read (field tree, Annots, default appearances, options, button states),
// listed, searched and changed: a text value, a selection, a radio choice, a renamed on state and
// rebuilt button appearances; each field drawn from its value and its appearance regenerated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "annots/zpacroform.h"
#include "annots/zpcheckbox.h"
#include "annots/zpfielddisplay.h"
#include "annots/zpradiostate.h"
#include "annots/zpwidgetappear.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "fuzz/fuzz_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  int32_t unplaced = 0;
  int rebuilt = 0;
  free(zpDocGetUnplacedWidgets(doc, &unplaced));
  for (int32_t n = 0; n < doc->pageCount && n < 4; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) {
      dvkErrorClear();
      continue;
    }
    int32_t count = 0;
    free(zpPageGetAcroFormArray(page, &count));
    for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r)) {
      free(zpFieldGetFullName(zpAcroFormGetTerminalField(r)));
      free(zpAcroFormGetTooltipUTF8(r));
      free(zpAcroFormGetDefaultValue(doc, r));
      zpAcroFormGetActionType(r);
      zpPageGetNextFocusField(page, r, 1);
      int32_t changed = 0;
      switch (zpAcroFormGetType(r)) {
        case ZPFIELD_TEXT: zpAcroFormSetText(doc, r, u"Grüße (x)"); break;
        case ZPFIELD_CHOICE: {
          int32_t options = 0;
          ichar** texts = zpAcroFormGetOptionTexts(r, &options);
          if (options > 1) {
            const ichar* two[] = {texts[0], texts[options - 1]};
            zpAcroFormSetSelectedIndexes(doc, r, two, 2);
          }
          break;
        }
        case ZPFIELD_BUTTON:
          if (zpAcroFormIsRadio(r)) zpAcroFormRename(doc, r, "renamed", &changed);
          if (const char* on = zpAcroFormGetRadioStateName(r)) zpAcroFormSetRadioChoice(doc, r, on);
          free(zpRadioGetNewStateName(doc, r->widget));
          if (char* own = zpWidgetGetDefaultName(r->widget)) {
            zpWidgetRenameState(r->widget, own, "Fuzz1");
            free(own);
          }
          // A few rebuilt are enough; each writes four streams.
          if (rebuilt++ < 8) zpAcroFormUpdateCheckBox(page, r);
          break;
        default: break;
      }
      dvkErrorClear();
      zpVisListFreeTextLines(page, zpAcroFormCreateVisList(page, r));
      // Each regenerated text, list or push button writes a stream: a few are enough.
      if (zpAcroFormGetType(r) != ZPFIELD_BUTTON && rebuilt++ < 16) zpAcroFormUpdateAppearance(page, r);
      dvkErrorClear();
    }
    int32_t groups = 0;
    zpFreeTextList(zpPageGetAcroFormRadioGroups(page, &groups), groups);
    dvkErrorClear();
    zpPageRelease(page);
  }
  dvkErrorClear();
  zpDocClose(doc);
  return 0;
}
