#include "macros/zpmacroshooks.h"

#include "analysis/dvkmacrohooks.h"
#include "macros/dvkdehyphen.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/dvkstorymacros.h"

namespace {

constexpr DVKMacroHooks kHooks = {.galleyIsHeading = galleyIsHeading,
                                  .dehyphenJoin = dehyphenJoin,
                                  .runwayAttach = macrosRunwayAttach,
                                  .runwayDetach = macrosRunwayDetach};

}  // namespace

void zpMacrosInstallHooks() { dvkInstallMacroHooks(&kHooks); }
