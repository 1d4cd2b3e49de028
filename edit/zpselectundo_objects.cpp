// Object undo records: recorders and restorers.
#include "edit/zpselectundo_objects.h"

#include "edit/zpselect.h"
#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect_internal.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

int zpSelectUndoSaveRemoveWithLine(ZPSelect*, ZPVisual*, int32_t, const char*, int, ZPTLine*) {
  return dvkErrorNotInVersion(__func__);
}

int zpSelectUndoSaveRemove(ZPSelect*, ZPVisual*, int32_t, const char*, int) { return dvkErrorNotInVersion(__func__); }



int zpSelectUndoSavePaste(ZPSelect*, int32_t, ZPVisual*, ZPVisual*) { return dvkErrorNotInVersion(__func__); }

