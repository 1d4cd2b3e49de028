#include "macros/zpmacroshooks.h"

#include "analysis/dvkmacrohooks.h"
#include "macros/dvkdehyphen.h"
#include "macros/dvkstorymacros.h"

namespace {

constexpr DVKMacroHooks kHooks = {.galleyIsHeading = galleyIsHeading, .dehyphenJoin = dehyphenJoin};

}  // namespace

void zpMacrosInstallHooks() { dvkInstallMacroHooks(&kHooks); }
