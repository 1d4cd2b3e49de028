// Check-box and radio-button appearances: see zpcheckbox.h.
#include "annots/zpcheckbox.h"

#include "runtime/diag.h"

int zpAcroFormUpdateCheckBox(ZPPage*, ZPAcroForm*) { return dvkErrorNotInVersion("zpAcroFormUpdateCheckBox"); }

int zpCheckBoxCreateAppearance(ZPDoc*, ZPPage*, ZPDict*, const ZPRect*, ZPDict*, const int32_t*, const int32_t*, float,
                               int32_t, const char*) {
  return dvkErrorNotInVersion("zpCheckBoxCreateAppearance");
}
