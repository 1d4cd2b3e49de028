/*
 * Connects CHCASE to the macro engine: a name matcher, a handler for the bare word and one for the
 * form with arguments go into a target that carries the run context as user data. When the macro
 * runs, that context leads to the current style and on to its output map, whose case mode is set.
 */
#include "export/dvkcasemacro.h"

#include <cstdlib>

#include "analysis/runway.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

int chCaseMatch(const ichar* name, void*) { return istrcmpc(name, "CHCASE") == 0; }

int chCaseWrong() {
  DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", "CHCASE macro requires 1 parameter");
  return DVK_ERR_TOO_MANY_ARGS;
}

int chCasePlain(ichar**, ichar*, void*) { return chCaseWrong(); }

int chCaseArgs(ichar** /*pos*/, ichar* /*end*/, int32_t argc, ichar** argv, void* user) {
  if (argc != 1) return chCaseWrong();
  DVKStyle* style = runwayGetStyle(static_cast<Runway*>(user));
  if (!style) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "No active style for CHCASE");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  DVKOutputMap* map = dvkStyleGetOutputMap(style);
  if (!map) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "No active output map for CHCASE");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  static const char* const kModes[] = {"off", "upper", "lower", "title"};
  // The word's position in kModes is the mode number handed to the map, so the list's order
  // matters: "title" gives 3.
  for (int32_t mode = 0; mode < 4; mode++)
    if (istrcmpc(argv[0], kModes[mode]) == 0) return dvkOutputMapSetCaseMode(map, mode);
  DVKERR(DVK_ERR_INVALID_ARG, "%s", "CHCASE requires upper, lower, title or off");
  return DVK_ERR_INVALID_ARG;
}

}  // namespace

int addChCaseMacro(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "addChCaseMacro");
    return DVK_ERR_INVALID_ARG;
  }
  DVKMacroTarget* target = CreatTarget(chCaseMatch, chCasePlain, chCaseArgs, runway);
  if (!target) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  target->buffered = 0;
  target->freeUserData = 0;
  // A target the engine refuses is still owned here and must be released; after success it is left
  // alone.
  if (int rc = srepAddTarget(engine, target)) {
    free(target);
    return rc;
  }
  return 0;
}
