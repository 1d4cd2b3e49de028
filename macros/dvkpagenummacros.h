// The page number macros of export templates: PAGEOID (the page's private identifier), PAGENUM
// (the current page's number, or one some pages away, zero-padded), PAGECOUNT and PAGELABEL.
// Unbuffered, over the run context's current document and page.
#pragma once

struct Runway;

enum {
  // The widest zero-padded PAGENUM a template can ask for; wider widths are held here.
  DVK_PAGENUM_MAX_WIDTH = 32,
};

// PAGEOID, PAGENUM, PAGECOUNT, PAGELABEL. 0 or the first failure.
int registerPageNumMacros(Runway* runway);
