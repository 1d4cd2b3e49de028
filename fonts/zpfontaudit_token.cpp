// Fonts of fielded and tokenised text: the texts between two markers, found by the find engine,
// and the fonts their characters use.
#include <cstdlib>

#include "fonts/zpfontaudit.h"
#include "runtime/diag.h"

// The occurrences come from the find engine's wildcard search, which this version does not have;
// reporting an empty result would tell the caller that the document holds no such text.
ZPTokenFieldCheck* dvkDocCheckTokFieldFonts(DVKDoc* /*dvkDoc*/, const ichar* /*startMarker*/,
                                            const ichar* /*endMarker*/, int /*findOption*/,
                                            const char* /*charsetPath*/, int /*checkVariants*/, int* error) {
  int code = dvkErrorNotInVersion("dvkDocCheckTokFieldFonts");
  if (error) *error = code;
  return nullptr;
}

// The selection is a found occurrence of the find engine (see above).
int zpTokenTextInfoAddFonts(void* /*selection*/, ZPTokenTextInfo* /*info*/) {
  return dvkErrorNotInVersion("zpTokenTextInfoAddFonts");
}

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
