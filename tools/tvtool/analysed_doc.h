// An editor document on a run context of its own, for the commands that print what page analysis
// finds.
#pragma once
#include <cstdint>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "export/dvkstats.h"
#include "export/runway.h"

struct AnalysedDoc {
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;

  explicit AnalysedDoc(const char* path) {
    runway = runwayCreate(nullptr);
    if (runway) doc = dvkDocOpen(runway, path, 0);
  }
  ~AnalysedDoc() {
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
  AnalysedDoc(const AnalysedDoc&) = delete;
  AnalysedDoc& operator=(const AnalysedDoc&) = delete;

  // Page n (0-based), analysed, with one reference for the caller (dvkPageFree); NULL with the
  // error recorded when the page cannot be had or its analysis fails.
  DVKPage* analyse(int32_t n) {
    DVKPage* page = dvkDocGetPage(doc, n);
    if (!page) return nullptr;
    if (dvkPageAnalyse(page) != 0) {
      dvkPageFree(page);
      return nullptr;
    }
    return page;
  }
};
