// tvtool token-fonts FILE (--start TEXT --end TEXT | --fields) [--charset CHARSET.pdf] [--variants]
//
// The texts that stand between two markers, or the document's text fields, with the fonts their
// characters use, and the charset audit of the fonts that begin them, as the font report lists
// them. One "text:" line with its "fonts:" per occurrence, then "font:" and "missing:" per record
// (no records without --charset).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "edit/dvktokenfonts.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  const bool fields = args.has("fields");
  if (!fields && !(args.has("start") && args.has("end"))) {
    DVKERR(DVK_ERR_INVALID_ARG, "give --start and --end, or --fields");
    return tvtoolError();
  }
  TvEditorDoc editor(args.positional[0]);
  if (!editor.doc) return tvtoolOpenError();
  ichar* start = fields ? nullptr : utf8toistrAlloc(args.value("start"));
  ichar* end = fields ? nullptr : utf8toistrAlloc(args.value("end"));
  int error = 0;
  ZPTokenFieldCheck* check = dvkDocCheckTokFieldFonts(editor.doc, start, end, fields ? 1 : 0,
                                                      args.has("charset") ? args.value("charset") : nullptr,
                                                      args.has("variants") ? 1 : 0, &error);
  free(start);
  free(end);
  if (!check) {
    if (!dvkErrorGetCode()) DVKERR(error ? error : DVK_ERR_INVALID_DATA, "%s", "the check of the texts failed");
    return tvtoolError();
  }
  for (int32_t i = 0; i < check->infoCount; i++) {
    char* text = istrtoUTF8Alloc(check->infos[i].text);
    std::string fonts;
    for (int32_t k = 0; k < check->infos[i].fontCount; k++) fonts += (k ? ", " : "") + std::string(check->infos[i].fontNames[k]);
    printf("text: %s\n  fonts: %s\n", text ? text : "", fonts.c_str());
    free(text);
  }
  for (int32_t i = 0; i < check->auditCount; i++) {
    const ZPFontAudit& audit = check->audits[i];
    printf("font: %s\n  missing:", audit.name);
    for (int32_t k = 0; audit.missing && k < audit.missingCount; k++) printf(" U+%04X", unsigned(audit.missing[k]));
    printf("%s\n", audit.missingCount > 0 ? "" : " none");
  }
  printf("texts: %d\nrecords: %d\n", check->infoCount, check->auditCount);
  zpTokenTextInfoFree(check);
  return 0;
}

TvCommandRegistration registration(
    {"token-fonts", "FILE (--start TEXT --end TEXT | --fields) [--charset CHARSET.pdf] [--variants] [--password PW]",
     "list the texts between two markers (or the text fields) with their fonts",
     "Each occurrence of START...END on every page (or each text field with --fields) with the tidied names of "
     "the fonts its characters use; then the audit, against the text of CHARSET.pdf's first page, of the fonts "
     "that begin them.",
     {"FILE"}, 1, 1, {{"start", 1, nullptr}, {"end", 1, nullptr}, {"fields", 0, nullptr}, {"charset", 1, nullptr},
                      {"variants", 0, nullptr}},
     true, run});

}  // namespace
