#include "gui/annots/submitform.h"

#include "runtime/diag.h"

int SubmitFormAction(ZPDoc* doc, ZPAcroForm* field) {
  (void)doc;
  (void)field;
  return dvkErrorNotInVersion("SubmitFormAction");
}
