/*
 * Lets templates written for form fields expand, and gives them a choice by a comparison that
 * ignores case. Registration hands the engine a matcher and one callback per name; the engine
 * expands a macro's arguments first, then calls the callback.
 */
#include "macros/dvkwidgetmacros.h"

#include "macros/dvkmacroargs.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

int exportValueMatch(const ichar* name, void*) { return istrcmpc(name, "WIDGETEXPORTVALUE") == 0; }
int indexMatch(const ichar* name, void*) { return istrcmpc(name, "WIDGETINDEX") == 0; }
int keyMatch(const ichar* name, void*) { return istrcmpc(name, "WIDGETKEY") == 0; }
int optionMatch(const ichar* name, void*) { return istrcmpc(name, "WIDGETOPTION") == 0; }
int isEqualMatch(const ichar* name, void*) { return istrcmpc(name, "ISEQUAL") == 0; }

int writesNothing(ichar**, ichar*, void*) { return 0; }
int writesNothingArgs(ichar**, ichar*, int32_t, ichar**, void*) { return 0; }

int isEqualArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void*) {
  // Nothing to compare against.
  if (argc < 2) return macroFail(DVK_ERR_MISSING_ARGS, "ISEQUAL requires at least 2 arguments");
  // Lowering rewrites the engine's argument copies; the result texts keep their case.
  istrToLowerInPlace(argv[0]);
  istrToLowerInPlace(argv[1]);
  const bool equal = istrcmp(argv[0], argv[1]) == 0;
  // "[ISEQUAL Yes yes A B]" has argc 4 and picks A; "[ISEQUAL x y A]" has no fourth argument, so
  // it writes nothing and succeeds.
  const ichar* chosen = equal ? (argc >= 3 ? argv[2] : nullptr) : (argc >= 4 ? argv[3] : nullptr);
  if (!chosen) return 0;
  const size_t length = istrlen(chosen);
  // Strictly more room than the length is required: 3 units need 4.
  if (end - *pos <= static_cast<int64_t>(length)) {
    return macroFail(DVK_ERR_BUFFER_TOO_SMALL, "ISEQUAL buffer too small");
  }
  return macroWrite(pos, end, chosen, length, 0);
}

}  // namespace

int registerWidgetMacros(Srep* engine) {
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "registerWidgetMacros", false);
  // A failure here or below leaves earlier targets registered.
  if (int rc = macroAddTarget(engine, exportValueMatch, writesNothing, nullptr, nullptr, 1)) return rc;
  if (int rc = macroAddTarget(engine, indexMatch, writesNothing, nullptr, nullptr, 1)) return rc;
  if (int rc = macroAddTarget(engine, isEqualMatch, nullptr, isEqualArgs, nullptr, 1)) return rc;
  // With only the argument callback set, a bare WIDGETKEY is refused for missing parameters.
  if (int rc = macroAddTarget(engine, keyMatch, nullptr, writesNothingArgs, nullptr, 1)) return rc;
  return macroAddTarget(engine, optionMatch, writesNothing, nullptr, nullptr, 1);
}
