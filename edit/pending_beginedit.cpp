#include "edit/pending_beginedit.h"

#include "runtime/diag.h"

// Declared with the line detection steps (text/zptline_detect.h), which another change builds.
#include "text/zptline_detect.h"
void zpPageDetectIndents(ZPPage* /*page*/) { dvkErrorNotInVersion(__func__); }
void zpTLFixCentredParas(ZPTLine* /*line*/) { dvkErrorNotInVersion(__func__); }
