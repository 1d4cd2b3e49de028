// One export of the window: the document, the pages or article threads and the output place the
// export commands chose, run through the engine's export run (export/dvkexportrun.h) with the
// settings of the preferences record. The export's progress dialog runs it (COrvaloProgress).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AppPrefs;
struct ZPDoc;

struct ExportJob {
  AppPrefs* prefs = nullptr;  // borrowed: the settings of the run
  ZPDoc* doc = nullptr;       // borrowed: the document to export
  std::string documentPath;   // names the output files; empty: the active document's name
  bool articles = false;      // by article threads instead of pages
  bool allThreads = true;     // article export: every thread, else those starting on currentPage
  int32_t currentPage = 0;    // 0-based
  int32_t firstPage = 0, lastPage = 0;  // 0-based, inclusive (page export)
  std::string outputFolder;   // UTF-8
  std::string outputName;     // the single file's name with its extension; empty for folder output
  std::string outputExtension;  // with its dot; empty: the format's
  std::vector<std::string> written;  // after a successful run: the files it wrote
  // Who hears the run's messages and percentages and may stop it (each may be NULL).
  void (*progressMessage)(void* user, int level, const char* text) = nullptr;
  void (*progressPercent)(void* user, int percent, int64_t done, int64_t total) = nullptr;
  int (*cancelTest)(void* user) = nullptr;
  void* progressUser = nullptr;
};

// Runs the export; 0, or the engine's error code with the error recorded (31 when cancelled).
int RunExportJob(ExportJob& job);

// Whether the chosen settings write one file (true) or a folder of files: a file for an EPUB with
// text, else when the run writes no file per page (or per article) and either writes text or no
// pictures.
bool ExportWritesOneFile(const AppPrefs* prefs, bool articles);
