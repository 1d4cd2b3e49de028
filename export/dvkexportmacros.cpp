/*
 * Runs the export's macro registrations against one run context in a fixed sequence, without
 * checking the individual calls, and fails only when the context is null.
 */
#include "export/dvkexportmacros.h"

#include "export/dvkcasemacro.h"
#include "export/dvkfontmacros.h"
#include "export/dvkhtmlmacros.h"
#include "export/dvkinfotablemacros.h"
#include "export/dvkleadingmacro.h"
#include "export/dvkpicoutput.h"
#include "export/dvkpicturemacros.h"
#include "export/dvklinkmacros.h"
#include "export/dvkstylemacros.h"
#include "export/dvktablemacros.h"
#include "export/dvkthreadmacros.h"
#include "runtime/diag.h"

int exportRegisterMacros(Runway* runway) {
  if (!runway) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "exportRegisterMacros");
    return DVK_ERR_INVALID_ARG;
  }
  // The families' fixed order; each family of a later change takes its line here.
  registerStyleMacros(runway);
  registerFontMacros(runway);
  registerHtmlMacros(runway);
  addChCaseMacro(runway);
  addThreadMacros(runway);
  registerTableMacros(runway);
  registerInfoTableMacros(runway);
  addLeadingMacro(runway);
  registerPicLinkMacros(runway);
  registerImageMacros(runway);
  registerBookmarkMacros(runway);
  // An error recorded by a family that could not register is dropped here, so a caller that gets 0
  // does not find a stale one.
  dvkErrorClear();
  return 0;
}
