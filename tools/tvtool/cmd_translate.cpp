// Machine translation of documents and the translation XML of their stories:
//
//   tvtool translate IN OUT --service URL --key-file FILE --to LANG [--pages RANGE] [--config CFG]
//                           [--timeout SECONDS]
//   tvtool trans-export FILE OUT.xml [--pages RANGE] [--config CFG]
//   tvtool trans-import IN XML OUT [--config CFG] [--no-substitute]
//   tvtool trans-check IN XML [--config CFG]
//
// translate sends the paragraphs of each page to the translation service at URL (host and path
// prefix; https, or http to this machine) with the subscription key read from FILE, which is never
// printed, and saves the document with each paragraph's translation reflowed into its boxes.
// Prints "page N: P paragraphs" for each page and "detected: LANG" once. trans-export writes the
// stories' translation XML; trans-import reads a translated file of it back (the paragraphs are
// tagged as the export of the same document tags them) and saves the document; with
// --no-substitute a font that cannot show its translation stops the import with error 46 instead
// of giving way to an installed font; each font that gives way prints "substituted: 'FONT' ->
// 'SUBSTITUTE' missing N". trans-check prints the flight check of a translated file: one line
// "font 'NAME' bold B italic I: M missing" per font, with the missing characters as U+XXXX after
// it. CFG is the translation configuration, by default the program's "autotransXML.cfg".
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "document/zpdocapi.h"
#include "export/zpmtclient.h"
#include "export/zptransflight.h"
#include "export/zptransxml.h"
#include "platform/datafiles.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

bool configPath(const TvArgs& args, char* out, size_t size) {
  if (const char* given = args.value("config")) {
    snprintf(out, size, "%s", given);
    return true;
  }
  if (platFindDataFile("autotransXML.cfg", out, size) == 0) return true;
  DVKERR(DVK_ERR_OPEN_FAILED, "%s", "The translation configuration autotransXML.cfg is not installed");
  return false;
}

// The pages of --pages (0-based), all pages without it; false after the usage error.
bool pageRange(const TvArgs& args, int32_t count, std::set<int64_t>* pages) {
  if (const char* range = args.value("pages")) {
    if (tvtoolRangePages(range, count, pages) != 0 || pages->empty()) {
      tvtoolUsageError(args.command, "--pages \"%s\" names no page of the document", range);
      return false;
    }
    std::set<int64_t> zeroBased;
    for (int64_t p : *pages) zeroBased.insert(p - 1);
    *pages = zeroBased;
    return true;
  }
  for (int32_t i = 0; i < count; i++) pages->insert(i);
  return true;
}

// Tags and writes the stories of the pages (opened for editing) into path.
int exportPages(TvEditorDoc& edit, const std::set<int64_t>& pages, const char* config, const char* path) {
  for (int64_t p : pages)
    if (!edit.openPage(int32_t(p) + 1)) return dvkErrorCodeOr(DVK_ERR_NOT_READY);
  ZPTransContext* c = zpTranslateBegin(edit.core(), path, config);
  if (!c) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  int rc = 0;
  // One run per stretch of pages, so that the file holds the range as given.
  for (auto it = pages.begin(); it != pages.end() && !rc;) {
    int64_t first = *it, last = first;
    for (++it; it != pages.end() && *it == last + 1; ++it) last = *it;
    zpTransSetPageRange(c, int32_t(first), int32_t(last));
    rc = zpTranslateExport(c);
  }
  zpTranslateEnd(c);
  return rc;
}

int runExport(TvArgs& args) {
  char config[1024];
  if (!configPath(args, config, sizeof config)) return tvtoolError();
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  std::set<int64_t> pages;
  if (!pageRange(args, zpDocGetPageCount(edit.core()), &pages)) return 2;
  if (exportPages(edit, pages, config, args.positional[1])) return tvtoolError();
  return 0;
}

void printSubstitution(ZPFontAudit*, const char* fontName, const char* substituteName, const ichar* missing, void*) {
  printf("substituted: '%s' -> '%s' missing %d\n", fontName, substituteName, missing ? int(istrlen(missing)) : 0);
}

// An editor document of IN whose paragraphs carry the ids the export of the document gave them,
// and a translation context to import XML into its first page; NULL after the error.
ZPTransContext* importContext(TvArgs& args, TvEditorDoc& edit, const char* config) {
  std::set<int64_t> pages;
  pageRange(args, zpDocGetPageCount(edit.core()), &pages);
  char scratch[600];
  if (dvkTmpName(scratch, sizeof scratch)) return nullptr;
  int rc = exportPages(edit, pages, config, scratch);
  remove(scratch);
  if (rc) return nullptr;
  ZPTransContext* c = zpTranslateBegin(edit.core(), nullptr, config);
  if (!c) return nullptr;
  zpTransSetImportPath(c, args.positional[1]);
  zpTransSetPage(c, edit.openPage(1));
  return c;
}

int runImport(TvArgs& args) {
  char config[1024];
  if (!configPath(args, config, sizeof config)) return tvtoolError();
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPTransContext* c = importContext(args, edit, config);
  if (!c) return tvtoolError();
  ZPAutofitSettings autofit;
  zpTLAutofitInit(&autofit);
  autofit.doShrink = autofit.shrinkFonts = autofit.shrinkLeading = 1;
  autofit.minFontSize = 0.1f;
  zpTransSetAutofit(c, &autofit);
  if (args.has("no-substitute")) zpTransSetSubstituteFonts(c, 0);
  zpTransSetMissingGlyphs(c, printSubstitution, nullptr);
  int rc = zpTranslateImport(c);
  const int32_t imported = c->imported, notFound = c->notFound;
  zpTranslateEnd(c);
  if (rc) return tvtoolError();
  if (edit.save(args.positional[2])) return tvtoolError();
  printf("imported: %d\n", imported);
  if (notFound) printf("not found: %d\n", notFound);
  return 0;
}

int runCheck(TvArgs& args) {
  char config[1024];
  if (!configPath(args, config, sizeof config)) return tvtoolError();
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPTransContext* c = importContext(args, edit, config);
  if (!c) return tvtoolError();
  ZPFontAudit* audits = nullptr;
  int32_t count = 0;
  const int rc = zpTransFlightCheck(c, &audits, &count);
  zpTranslateEnd(c);
  if (rc) return tvtoolError();
  for (int32_t i = 0; i < count; i++) {
    const ZPFontAudit& a = audits[i];
    printf("font '%s' bold %d italic %d: %d missing", a.fontName[0] ? a.fontName : a.name, a.bold, a.italic,
           a.missingCount);
    for (int32_t k = 0; a.missing && a.missing[k]; k++) printf(" U+%04X", unsigned(a.missing[k]));
    printf("\n");
  }
  if (audits) zpFontAuditFree(audits, count);
  return 0;
}

int runTranslate(TvArgs& args) {
  char config[1024];
  if (!configPath(args, config, sizeof config)) return tvtoolError();
  ZPMTSettings settings;
  zpMTInitSettings(&settings);
  snprintf(settings.configPath, sizeof settings.configPath, "%s", config);
  const char* service = args.value("service");
  const char* keyFile = args.value("key-file");
  const char* to = args.value("to");
  if (!service || !keyFile || !to)
    return tvtoolUsageError(args.command, "--service, --key-file and --to are needed");
  if (strlen(service) >= sizeof settings.serviceAddress || strlen(to) >= sizeof settings.target.code)
    return tvtoolUsageError(args.command, "--service or --to is too long");
  snprintf(settings.serviceAddress, sizeof settings.serviceAddress, "%s", service);
  snprintf(settings.target.code, sizeof settings.target.code, "%s", to);
  snprintf(settings.target.name, sizeof settings.target.name, "%s", to);
  if (const char* timeout = args.value("timeout")) settings.stallSeconds = settings.connectSeconds = atoi(timeout);
  FILE* key = fopen(keyFile, "rb");
  if (!key) {
    DVKERR(DVK_ERR_OPEN_FAILED, "The key file %s cannot be read", keyFile);
    return tvtoolError();
  }
  const size_t n = fread(settings.key, 1, sizeof settings.key - 1, key);
  fclose(key);
  settings.key[n] = 0;
  for (size_t i = strlen(settings.key); i > 0 && (unsigned char)settings.key[i - 1] <= ' ';) settings.key[--i] = 0;

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  std::set<int64_t> pages;
  if (!pageRange(args, zpDocGetPageCount(edit.core()), &pages)) return 2;
  for (int64_t p : pages) {
    ZPPage* page = edit.openPage(int32_t(p) + 1);
    if (!page) return tvtoolError();
    if (zpMTTranslatePage(&settings, page)) return tvtoolError();
    printf("page %lld: %d paragraphs\n", (long long)p + 1, settings.paragraphCount);
  }
  if (settings.detectedLanguage[0]) printf("detected: %s\n", settings.detectedLanguage);
  if (edit.save(args.positional[1])) return tvtoolError();
  return 0;
}

TvCommandRegistration translateRegistration(
    {"translate", "IN OUT --service URL --key-file FILE --to LANG [--pages RANGE] [--config CFG] [--timeout S]",
     "translate a document's text through a translation service",
     "Each page's paragraphs go to the service at URL (https, or http to this machine) in chunks of whole\n"
     "paragraphs, with the key read from FILE; the translations are reflowed into the paragraphs' boxes.",
     {"IN", "OUT"}, 2, 2,
     {{"service", 1, nullptr}, {"key-file", 1, nullptr}, {"to", 1, nullptr}, {"pages", 1, nullptr},
      {"config", 1, nullptr}, {"timeout", 1, nullptr}},
     true, runTranslate});

TvCommandRegistration exportRegistration({"trans-export", "FILE OUT.xml [--pages RANGE] [--config CFG]",
                                          "write the translation XML of a document's stories",
                                          "Each paragraph is one line beginning \"<p \" with the id of its translation field.",
                                          {"FILE", "OUT.xml"}, 2, 2, {{"pages", 1, nullptr}, {"config", 1, nullptr}},
                                          true, runExport});

TvCommandRegistration importRegistration({"trans-import", "IN XML OUT [--config CFG] [--no-substitute]",
                                          "read a translated translation XML file back into a document",
                                          "Each paragraph element's text replaces the paragraph of its id, reflowed in its boxes.",
                                          {"IN", "XML", "OUT"}, 3, 3,
                                          {{"config", 1, nullptr}, {"no-substitute", 0, nullptr}}, true, runImport});

TvCommandRegistration checkRegistration({"trans-check", "IN XML [--config CFG]",
                                         "check the fonts a translated translation XML file will be drawn in",
                                         "One line per font, bold and italic: how many characters it lacks, and which.",
                                         {"IN", "XML"}, 2, 2, {{"config", 1, nullptr}}, true, runCheck});

}  // namespace
