/*
 * Gathers the heading test, de-hyphenation, runway attach and detach and text expansion into one
 * constant table, whose address stays valid for the whole process once it is installed.
 */
#include "macros/zpmacroshooks.h"

#include "analysis/dvkmacrohooks.h"
#include "macros/dvkdehyphen.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/dvkstorymacros.h"

namespace {

// Fits runwayExpandMacros to the two-argument hook by passing null as its third argument.
char* expandText(Runway* runway, const char* text) { return runwayExpandMacros(runway, text, nullptr); }

constexpr DVKMacroHooks kHooks = {.galleyIsHeading = galleyIsHeading,
                                  .dehyphenJoin = dehyphenJoin,
                                  .runwayAttach = macrosRunwayAttach,
                                  .runwayDetach = macrosRunwayDetach,
                                  .expandText = expandText};

}  // namespace

void zpMacrosInstallHooks() { dvkInstallMacroHooks(&kHooks); }
