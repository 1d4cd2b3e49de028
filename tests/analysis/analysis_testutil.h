// A page object without a document, for the records of the analysis: made zeroed, with a crop box,
// and freed with everything the analysis hangs on it.
#pragma once
#include <cstdlib>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkzones.h"

struct BarePage {
  DVKPage* page;
  explicit BarePage(ZPRect crop = ZPRect{800, 0, 0, 600}) {
    page = static_cast<DVKPage*>(calloc(1, sizeof(DVKPage)));
    page->cropBox = crop;
  }
  ~BarePage() {
    analyseClear(page, 1);
    galleyInfoFree(page->galleyInfo);
    zoneFreeDead(page);
    free(page->dummyLine);
    free(page);
  }
  BarePage(const BarePage&) = delete;
  BarePage& operator=(const BarePage&) = delete;
};
