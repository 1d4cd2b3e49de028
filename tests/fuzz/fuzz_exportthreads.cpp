// libFuzzer target: arbitrary bytes opened as a PDF document from memory and exported by article
// threads, as one text file and as HTML files per article with their pictures, into a private
// folder emptied after each input: the bead rings, their pages and rectangles, and the thread
// information entries come from the input (memory safety, bounded walks, only recorded errors).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/runway.h"
#include "export/dvkexportprefs.h"
#include "export/dvkexportrun.h"
#include "runtime/diag.h"
#include "fuzz/fuzz_document.h"

namespace {

std::string g_folder;

// What an input's runs wrote, picture folders included.
void emptyFolder(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(entry.path(), ec);
}

void exportThreads(ZPDoc* doc, int format, bool perThread, bool pictures) {
  DVKExportPrefs prefs{};
  if (dvkExportPrefsLoadDefaults(&prefs) != 0) {
    dvkExportPrefsFree(&prefs);
    dvkErrorClear();
    return;
  }
  prefs.outputFormat = format;
  prefs.outputText = 1;
  prefs.outputImages = pictures ? 1 : 0;
  prefs.illustrations = pictures ? 1 : 0;
  prefs.filePerPage = perThread ? 1 : 0;
  DVKExportRun run;
  run.prefs = &prefs;
  run.lastPage = 0x7ffffffe;
  run.documentPath = g_folder + "/input.pdf";
  run.outputFolder = g_folder;
  run.outputName = std::string("input") + orvaloFormatExtension(format);
  orvaloExportThreads(&run, doc, true);
  if (run.runwayOwned) runwayFree(run.runway);
  dvkExportPrefsFree(&prefs);
  dvkErrorClear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const int rc = fuzzEngineInit(1 << 20);
  char folder[] = "/tmp/fuzz-exportthreads-XXXXXX";
  if (mkdtemp(folder)) g_folder = folder;
  return rc;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) return 0;
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  exportThreads(doc, ORVALO_FORMAT_TEXT, false, false);
  exportThreads(doc, ORVALO_FORMAT_HTML, true, true);
  emptyFolder(g_folder);
  zpDocClose(doc);
  return 0;
}
