// Stand-ins for services below the analysis that the paragraph passes need and the engine does not
// offer yet.
#pragma once

struct ZPFont;

// 1 when the font carries its raw-code mark and has no second encoding table. Font records keep
// no raw-code mark yet, so no font has it.
int zpFontIsRawCoded(const ZPFont* font);
