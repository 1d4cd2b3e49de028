// Freeing the record of fielded and tokenised text (made by the edit layer, which holds the find
// engine).
#include <cstdlib>

#include "fonts/zpfontaudit.h"
#include "runtime/diag.h"

void zpTokenTextInfoFree(ZPTokenFieldCheck* result) {
  if (!result) return;
  for (int32_t i = 0; result->infos && i < result->infoCount; i++) {
    ZPTokenTextInfo& info = result->infos[i];
    free(info.text);
    for (int32_t k = 0; info.fontNames && k < info.fontCount; k++) free(info.fontNames[k]);
    free(info.fontNames);
  }
  free(result->infos);
  zpFontAuditFree(result->audits, result->auditCount);
  free(result);
}
