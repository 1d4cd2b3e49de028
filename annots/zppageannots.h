// What a page holds of the annotation layer: its lists of annotations and form-field records, and
// the cache of the appearances its Stamp annotations show. The page owns the part (ZPPage's
// annotsPart); the part is made on first use and freed with the page (annots/zpannothooks.h).
#pragma once
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct DVKChain;
struct ZPAcroForm;
struct ZPAnnot;
struct ZPDoc;
struct ZPName;
struct ZPPage;
struct ZPVisual;

// One cached stamp appearance of a page: the list in the page's stamp pool and its bounds.
enum { ZPPAGE_STAMP_SLOTS = 24 };
struct ZPPageStamp {
  ZPVisual* list;
  ZPRect box;
};
// The cached appearance of a user stamp (allocation tag "User Stamp annot"); name is the interned
// Name of the stamp annotations that show it.
struct ZPPageUserStamp {
  ZPVisual* list;
  ZPRect box;
  ZPName* name;
  ZPPageUserStamp* next;
};
// An artwork page read for a page's stamps or icons: the kept document of the file and the page
// record imported from its first page.
struct ZPPageStampSource {
  ZPDoc* source;
  ZPPage* page;
};

struct ZPPageAnnots {
  ZPAnnot* annots;                    // first annotation of the page's list; owned
  ZPAcroForm* fields;                 // first form-field record of the page's list; owned
  uint8_t fieldsRead;                 // the list was read (an empty list stays read)
  uint8_t newWidgets;                 // a widget was made or pasted here since the document opened
  // The stamp cache of the page's Stamp annotations (annots/zpannot_stamp.h): each stamp's list is
  // read once per page and shared by every Stamp of that name on it.
  DVKChain* stampPool;                // owned; holds every cached stamp list of the page
  ZPPageStamp stamps[ZPPAGE_STAMP_SLOTS];  // the standard stamps in their order, then the fallback
  ZPPageUserStamp* userStamps;        // owned (each freed); newest first
  DVKBuffer* stampSources;            // owned; ZPPageStampSource entries: the artwork pages the lists
                                      // were read from, each released with the page (the lists refer
                                      // to their state)
};

// The page's part, made (zero-filled) on first use; NULL for no page, or with DVK_ERR_NO_MEMORY
// when it cannot be made.
ZPPageAnnots* zpPageAnnots(ZPPage* page);
// Frees the part and what it owns (the page's annotations, its stamp lists and artwork pages).
void zpPageAnnotsFree(ZPPage* page);
