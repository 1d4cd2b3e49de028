#include "analysis/pending_paras.h"

int zpFontIsRawCoded(const ZPFont* /*font*/) { return 0; }
