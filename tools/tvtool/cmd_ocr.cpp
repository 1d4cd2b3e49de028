// tvtool ocr IN OUT [RANGE] [--lang LANG] [--max-dpi N] [--skip-text] [--editable]
//   Recognises the text of the pages of RANGE (from 1; all pages unless given) through the OCR
//   engine library and saves the document as OUT: each page is drawn at its images' resolution
//   (at most N dots per inch, 600 unless given), recognised in LANG (an English language name,
//   "English" unless given) and replaced by the engine's searchable page, whose invisible text lies
//   over the page's picture; with --editable by a page of the recognised words set visibly in a
//   standard font, without the picture. Prints "page N: recognised" for each page. With
//   --skip-text a page that holds text already is left as it is ("page N: holds text").
// tvtool scan-devices
//   Lists the scanners SANE offers, one a line as "device `NAME' is a VENDOR MODEL".
// tvtool scan OUT [--device N] [--pages N] [--lang LANG | --no-ocr] [--editable]
//   Scans from device N (from 0; 0 unless given) N times (1 unless given) and saves the pages, with
//   text recognised in LANG (with --editable as visible words without the picture) or (--no-ocr)
//   as pictures only, as the new document OUT.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "content/pictures/zpocr.h"
#include "document/zpdoc.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// The controller for one command; its engine objects end with it.
struct Controller {
  ZPOcrEngine engine;
  Controller() { zpOcrEngineInit(&engine); }
  ~Controller() { zpOcrEngineRelease(&engine); }
};

bool knownLanguage(const char* name) {
  for (const char* known : kOcrLanguageNames)
    if (strcmp(known, name) == 0) return true;
  return false;
}

void showPage(void*, int32_t number) {
  printf("page %d: recognised\n", number);
}

// --skip-text: every page that holds text is answered "No".
int skipTextPages(void* skipped, int32_t pageIndex, bool) {
  printf("page %d: holds text\n", pageIndex + 1);
  static_cast<std::set<int32_t>*>(skipped)->insert(pageIndex + 1);
  return 7;
}

int runOcr(TvArgs& args) {
  const char* language = args.value("lang") ? args.value("lang") : "English";
  if (!knownLanguage(language)) return tvtoolUsageError(args.command, "unknown language %s", language);
  int32_t maxDpi = 600;
  if (args.value("max-dpi") && !tvtoolParseInt(args.value("max-dpi"), 50, 1200, &maxDpi))
    return tvtoolUsageError(args.command, "--max-dpi takes a whole number from 50 to 1200");
  const char* range = args.positional.size() > 2 ? args.positional[2] : nullptr;
  if (range && !tvtoolRangeArg(args, "RANGE", range)) return 2;
  Controller c;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    std::set<int64_t> pages;
    if (range) {
      int rc = tvtoolRangePages(range, doc->pageCount, &pages);
      if (rc) return rc;
    } else {
      for (int32_t i = 1; i <= doc->pageCount; ++i) pages.insert(i);
    }
    int rc = zpOcrStart(&c.engine);
    if (!rc) rc = zpOcrApplyOptions(&c.engine, language, args.has("editable") ? 1 : 0);
    if (rc) return rc;
    c.engine.doc = doc;
    c.engine.maxResolution = maxDpi;
    c.engine.mode = 0;
    c.engine.recogniseText = 1;
    std::set<int32_t> skipped;
    if (args.has("skip-text")) c.engine.hooks = ZPOcrHooks{&skipped, skipTextPages, nullptr, nullptr, nullptr, nullptr};
    for (int64_t page : pages) {
      c.engine.firstPage = c.engine.lastPage = (int32_t)page - 1;
      rc = zpOcrRun(&c.engine, nullptr);
      if (rc) return rc;
      if (!skipped.count((int32_t)page)) showPage(nullptr, (int32_t)page);
    }
    return 0;
  });
}

TvCommandRegistration ocrRegistration(
    {"ocr", "IN OUT [RANGE] [--lang LANG] [--max-dpi N] [--skip-text] [--editable] [--password PW]",
     "recognise the text of pages and save them searchable",
     "Each page of RANGE (all unless given) is drawn at its images' resolution (at most --max-dpi, 600), "
     "recognised in LANG (an English language name, English unless given) and replaced by a page of its picture "
     "with the recognised text invisible over it; with --editable by a page of the recognised words set visibly "
     "in a standard font at their places, without the picture. A page whose recognition fails is kept as it "
     "was. With --skip-text pages that hold text already are left as they are.",
     {"IN", "OUT", "RANGE"}, 2, 3,
     {{"lang", 1, nullptr}, {"max-dpi", 1, nullptr}, {"skip-text", 0, nullptr}, {"editable", 0, nullptr}}, true,
     runOcr});

int runScanDevices(TvArgs&) {
  EngineScope scope;
  if (scope.status) return tvtoolError();
  Controller c;
  int32_t defaultIndex = -1;
  if (zpOcrEnumerateDevices(&c.engine, &defaultIndex) != 0) return tvtoolError();
  for (const std::string& name : c.engine.deviceNames) {
    // The engine names a device "NAME (VENDOR MODEL)".
    size_t open = name.find(" (");
    if (open != std::string::npos && name.back() == ')')
      printf("device `%s' is a %s\n", name.substr(0, open).c_str(), name.substr(open + 2, name.size() - open - 3).c_str());
    else
      printf("device `%s'\n", name.c_str());
  }
  return 0;
}

TvCommandRegistration scanDevicesRegistration({"scan-devices", "", "list the scanners SANE offers",
                                               "One line a device, as \"device `NAME' is a VENDOR MODEL\".", {}, 0, 0,
                                               {}, false, runScanDevices});

int runScan(TvArgs& args) {
  int32_t device = 0, times = 1;
  if (args.value("device") && !tvtoolParseInt(args.value("device"), 0, 1000, &device))
    return tvtoolUsageError(args.command, "--device takes a device number from 0");
  if (args.value("pages") && !tvtoolParseInt(args.value("pages"), 1, 1000, &times))
    return tvtoolUsageError(args.command, "--pages takes a whole number from 1");
  const char* language = args.value("lang") ? args.value("lang") : "English";
  if (!knownLanguage(language)) return tvtoolUsageError(args.command, "unknown language %s", language);
  const bool recognise = !args.has("no-ocr");
  if (!recognise && args.has("editable"))
    return tvtoolUsageError(args.command, "--editable needs the text recognised (not --no-ocr)");
  EngineScope scope;
  if (scope.status) return tvtoolError();
  Controller c;
  int rc = zpOcrStart(&c.engine);
  if (!rc)
    rc = recognise ? zpOcrApplyOptions(&c.engine, language, args.has("editable") ? 1 : 0)
                   : zpOcrApplyPicturesOnly(&c.engine);
  c.engine.recogniseText = recognise ? 1 : 0;
  c.engine.insertAfter = -1;
  for (int32_t i = 0; !rc && i < times; ++i) {
    rc = zpOcrScanToImage(&c.engine, device, 0);
    if (rc) break;
    c.engine.mode = 1;
    rc = zpOcrRun(&c.engine, nullptr);
    zpOcrUnloadImage(&c.engine);
  }
  if (!rc && c.engine.doc) {
    zpSetSavePDF14(1);
    rc = zpSerialise(args.positional[0], c.engine.doc, 0, 0, 0, 0, 0, nullptr, 0);
    if (!rc) printf("pages: %d\nsaved: %s\n", c.engine.doc->pageCount, args.positional[0]);
  }
  int result = rc ? tvtoolError() : 0;
  if (c.engine.doc) zpDocClose(c.engine.doc);
  c.engine.doc = nullptr;
  return result;
}

TvCommandRegistration scanRegistration(
    {"scan", "OUT [--device N] [--pages N] [--lang LANG | --no-ocr] [--editable]", "scan pages into a new document",
     "Scans --pages times (1) from device --device (0, in the order of scan-devices) and saves the pages as the "
     "new document OUT, with the text recognised in LANG (with --editable set visibly without the picture), or "
     "as pictures only with --no-ocr. A scan that delivers nothing is a cancellation (error 31).",
     {"OUT"}, 1, 1,
     {{"device", 1, nullptr}, {"pages", 1, nullptr}, {"lang", 1, nullptr}, {"no-ocr", 0, nullptr},
      {"editable", 0, nullptr}},
     false, runScan});

}  // namespace
