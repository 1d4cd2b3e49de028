// Paragraph statistics of a page: one record per paragraph item, with its indents and leading, and
// the representative paragraph whose definition row of the style it shares. The info-table macros
// of the export build them once per page (export/dvkinfotablemacros.h); the page owns them and they
// go with its analysis.
#pragma once
#include <cstdint>

struct DVKLine;
struct DVKPage;

// Allocation tag "ParaStat".
struct DVKParaStat {
  int32_t own;             // from 0 on the page
  int32_t representative;  // own index of the first paragraph whose definition row is the same
  float leftIndent, rightIndent, firstIndent;
  float leading;           // points
  float leadingPercent;    // of the paragraph's main font size (leading x 100 for size 0)
  int32_t pageNumber;      // 0-based page index
  DVKLine* para;           // the paragraph's first line
  DVKParaStat* next;
};

// The page's list (DVKPage::infoTableEntries).
struct DVKParaStatList {
  int32_t count;
  DVKParaStat* first;
};

// The page's list, or NULL before it was built.
DVKParaStatList* dvkPageParaStats(const DVKPage* page);
// The record of the paragraph that starts at the line; NULL when it has none.
DVKParaStat* dvkPageParaStatFor(const DVKPage* page, const DVKLine* para);
// Frees the page's list (the analysis frees it with its results).
void dvkPageFreeParaStats(DVKPage* page);
