// What page analysis asks of the template macro engine: the galleys' heading test and the
// de-hyphenation decision. The macro engine stands above the analysis (it reads the analysed
// galleys and the run context) and installs its answers here at the engine's set-up
// (zpMacrosInstallHooks); without them no galley is a heading and every hyphen stays.
#pragma once
#include "runtime/dvktypes.h"

struct DVKGalley;
struct Runway;

struct DVKMacroHooks {
  int (*galleyIsHeading)(DVKGalley* galley);
  int (*dehyphenJoin)(Runway* runway, const ichar* lastWord, const ichar* nextText);
};

// Installs the answers for the whole process (NULL: none).
void dvkInstallMacroHooks(const DVKMacroHooks* hooks);

// 1 when the galley counts as a heading (macros/dvkstorymacros.h); 0 without the macro engine.
int macroGalleyIsHeading(DVKGalley* galley);
// 1 when the hyphen between lastWord and nextText is removed and the halves join
// (macros/dvkdehyphen.h); 0, the hyphen stays, without the macro engine.
int macroDehyphenJoin(Runway* runway, const ichar* lastWord, const ichar* nextText);
