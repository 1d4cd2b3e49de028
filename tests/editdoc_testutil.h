// An editor document opened from a file with its first page prepared for editing, inside its own
// engine context, all freed when the test is done with it.
#pragma once
#include <string>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf_testutil.h"
#include "testutil.h"

struct OpenedEditDoc {
  ScopedGlobal global;
  ScopedZpd zpd;
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = nullptr;
  DVKPage* page = nullptr;
  explicit OpenedEditDoc(const std::string& path) {
    doc = dvkDocOpen(runway, path.c_str(), 0);
    if (doc) page = dvkDocGetPage(doc, 0);
  }
  ~OpenedEditDoc() {
    if (page) dvkPageFree(page);
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
  OpenedEditDoc(const OpenedEditDoc&) = delete;
  OpenedEditDoc& operator=(const OpenedEditDoc&) = delete;
};
