// On-state names of check boxes and radio buttons: see zpradiostate.h.
#include "annots/zpradiostate.h"

#include "runtime/diag.h"

char* zpWidgetGetDefaultName(ZPDict*) {
  dvkErrorNotInVersion("zpWidgetGetDefaultName");
  return nullptr;
}

char* zpRadioGetNewStateName(ZPDoc*, ZPDict*) {
  dvkErrorNotInVersion("zpRadioGetNewStateName");
  return nullptr;
}

int zpWidgetRenameState(ZPDict*, const char*, const char*) { return dvkErrorNotInVersion("zpWidgetRenameState"); }
