// tvtool font-report FILE [--charset CHARSET.pdf] [--html OUT.html] [--variants] [--password PW]
//
// Audits the fonts of FILE against a character set: the text of the first page of CHARSET.pdf, or,
// without one, every character the document's own text uses (so that the report says which fonts
// cannot show the document's own characters). Prints one block per audit record and, with --html,
// writes the font report.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/zpdoc.h"
#include "fonts/zpfontaudit.h"
#include "fonts/zpfontsearch.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

std::string joined(const ZPFontAuditNames& names) {
  std::string out;
  for (int32_t i = 0; names.names && i < names.count; i++) out += (i ? ", " : "") + std::string(names.names[i]);
  return out.empty() ? "none" : out;
}

void printRecord(const ZPFontAudit& audit, bool variants) {
  printf("font: %s\n", audit.name);
  printf("  fonts: %d\n", audit.fontCount);
  printf("  missing:");
  for (int32_t i = 0; audit.missing && i < audit.missingCount; i++) printf(" U+%04X", static_cast<unsigned>(audit.missing[i]));
  printf("%s\n", audit.missingCount > 0 ? "" : " none");
  printf("  unembedded: %s\n", joined(audit.unembedded).c_str());
  printf("  no-tounicode: %s\n", joined(audit.noToUnicode).c_str());
  printf("  many-to-one: %s\n", joined(audit.manyToOne).c_str());
  printf("  on-disk: %s\n", audit.onDisk ? "yes" : "no");
  if (!variants) return;
  const int32_t has[] = {audit.hasRegular, audit.hasBold, audit.hasItalic, audit.hasBoldItalic};
  std::string found;
  for (int32_t style = ZPFONT_STYLE_REGULAR; style <= ZPFONT_STYLE_BOLD_ITALIC; style++)
    if (has[style]) found += (found.empty() ? "" : ", ") + std::string(zpFontStyleName(style));
  printf("  style: %s\n", zpFontStyleName(audit.styleCode));
  printf("  variants: %s\n", found.empty() ? "none" : found.c_str());
}

// The flag table of the characters the document's text uses.
uint8_t* documentCharacters(ZPDoc* doc, int32_t* count) {
  int32_t n = 0;
  ichar* chars = zpDocGetTextCharacters(doc, 0, -1, &n);
  if (!chars) return nullptr;
  uint8_t* set = zpCharacterSetFlags(chars, n, count);
  free(chars);
  return set;
}

}  // namespace

int tvtoolFontReport(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  bool variants = args.has("variants");
  int32_t setCount = 0;
  uint8_t* set = args.has("charset") ? loadCharacterSetForFlightCheck(args.value("charset"), &setCount)
                                     : documentCharacters(doc, &setCount);
  if (!set) {
    int result = tvtoolError();
    zpDocClose(doc);
    return result;
  }
  printf("characters: %d\n", setCount);
  int32_t count = 0;
  int error = 0;
  ZPFontAudit* audits = zpDocCheckFontsWithSet(doc, &count, set, setCount, nullptr, 0, variants ? 1 : 0, &error);
  free(set);
  int result = 0;
  if (!audits && error) {
    if (!dvkErrorGetCode()) DVKERR(error, "%s", "the font audit failed");
    result = tvtoolError();
  }
  for (int32_t i = 0; i < count; i++) printRecord(audits[i], variants);
  printf("records: %d\n", count);
  if (!result && args.has("html")) {
    const char* name = strrchr(args.positional[0], '/');
    FILE* file = zpFontReportOpen(args.value("html"), name ? name + 1 : args.positional[0]);
    if (file) zpFontAuditWriteHTML(audits, count, file, nullptr, 0, audits, count, variants ? 1 : 0, nullptr, 0);
    if (!file || zpFontReportClose(file) != 0) {
      fflush(stdout);
      result = tvtoolError();
    }
  }
  zpFontAuditFree(audits, count);
  zpDocClose(doc);
  return result;
}
