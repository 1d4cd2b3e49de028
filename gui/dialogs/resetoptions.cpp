#include "gui/dialogs/resetoptions.h"

#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

int RunResetOptions(ZPDoc* doc, ZPAcroForm* field, bool submitVariant, const ZPFieldListEntry* current,
                    int32_t currentCount, int32_t exclude, ZPFieldListEntry** chosen, int32_t* chosenCount) {
  (void)doc;
  (void)field;
  (void)submitVariant;
  (void)current;
  (void)currentCount;
  (void)exclude;
  if (chosen) *chosen = nullptr;
  if (chosenCount) *chosenCount = 0;
  dvkErrorNotInVersion("RunResetOptions");
  return IDCANCEL;
}
