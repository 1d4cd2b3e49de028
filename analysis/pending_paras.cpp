#include "analysis/pending_paras.h"

#include "analysis/dvkgalley.h"

int zpFontIsRawCoded(const ZPFont* /*font*/) { return 0; }

int32_t paraEntityId(const DVKPage* /*page*/, const char* /*name*/) { return DVK_ENTITY_NONE; }

int paraEntityIsCaption(const DVKPage* /*page*/, int32_t /*entity*/) { return 0; }

int paraEntityIsByline(const DVKPage* /*page*/, int32_t /*entity*/) { return 0; }

int paraGapLineCrosses(DVKPage* /*page*/, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/) { return 0; }
