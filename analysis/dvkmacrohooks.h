// What page analysis asks of the template macro engine: the galleys' heading test, the
// de-hyphenation decision, and a run context's engine made and freed with it. The macro engine stands above the analysis (it reads the analysed
// galleys and the run context) and installs its answers here at the engine's set-up
// (zpMacrosInstallHooks); without them no galley is a heading and every hyphen stays.
#pragma once
#include "runtime/dvktypes.h"

struct DVKGalley;
struct Runway;

struct DVKMacroHooks {
  int (*galleyIsHeading)(DVKGalley* galley);
  int (*dehyphenJoin)(Runway* runway, const ichar* lastWord, const ichar* nextText);
  int (*runwayAttach)(Runway* runway);
  void (*runwayDetach)(Runway* runway);
  char* (*expandText)(Runway* runway, const char* text);
};

// Installs the answers for the whole process (NULL: none).
void dvkInstallMacroHooks(const DVKMacroHooks* hooks);

// 1 when the galley counts as a heading (macros/dvkstorymacros.h); 0 without the macro engine.
int macroGalleyIsHeading(DVKGalley* galley);
// 1 when the hyphen between lastWord and nextText is removed and the halves join
// (macros/dvkdehyphen.h); 0, the hyphen stays, without the macro engine.
int macroDehyphenJoin(Runway* runway, const ichar* lastWord, const ichar* nextText);
// Makes the run context's macro engine (Runway.macroEngine), registers its families and adds the
// Story pro-forma, scanned into its grammar. 0 or the error; 0 without the macro engine.
int macroRunwayAttach(Runway* runway);
// Frees the run context's macro engine; nothing without one.
void macroRunwayDetach(Runway* runway);
// The text with its macros expanded by the run context's engine: a new text (free()); a copy of the
// text without the macro engine; NULL when the expansion fails (its error recorded).
char* macroExpandText(Runway* runway, const char* text);
