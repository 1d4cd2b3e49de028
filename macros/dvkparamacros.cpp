#include "macros/dvkparamacros.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/realnum.h"

namespace {

// ---- ISSNGLLINEPARA ----
int singleLineMatch(const ichar* name, void*) { return istrcmpc(name, "ISSNGLLINEPARA") == 0; }

int singleLineArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (argc > 2) return macroFail(DVK_ERR_TOO_MANY_ARGS, "ISSNGLLINEPARA", false);
  if (int rc = macrosRequirePage(runway, "ISSNGLLINEPARA")) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  const DVKPage* page = dvkDocHasPage(doc, doc->currentPage) && doc->pages ? doc->pages[doc->currentPage] : nullptr;
  if (!page) return 0;  // a page not made yet writes nothing
  const auto* para = static_cast<const DVKLine*>(page->currentParagraph);
  if (!para) return macroFail(DVK_ERR_NOT_IN_SCOPE, "ISSNGLLINEPARA", false);
  // The paragraph's lines are the chain from its first line while they belong to the same item.
  int lines = 0;
  for (const DVKLine* l = para; l && lines < 2; l = l->next) {
    if (l != para && l->paragraph != para->paragraph) break;
    lines++;
  }
  const ichar* chosen = lines < 2 ? argv[0] : (argc == 2 ? argv[1] : nullptr);
  if (!chosen || (lines < 2 && istrcmpc(chosen, "*") == 0)) return 0;
  const size_t length = istrlen(chosen);
  return macroWrite(pos, end, chosen, length, static_cast<int64_t>(length) + 1);
}

// ---- MULT, PLUS, ADD, DIV, SUB ----
enum : uint8_t { OP_PLUS = 1, OP_MULT = 2, OP_DIV = 3, OP_SUB = 4 };

// Records the operation of the name that matched, which is the macro being expanded.
int mathsMatch(const ichar* name, void* user) {
  uint8_t op = 0;
  if (istrcmpc(name, "MULT") == 0) op = OP_MULT;
  else if (istrcmpc(name, "PLUS") == 0 || istrcmpc(name, "ADD") == 0) op = OP_PLUS;
  else if (istrcmpc(name, "DIV") == 0) op = OP_DIV;
  else if (istrcmpc(name, "SUB") == 0) op = OP_SUB;
  if (!op) return 0;
  *static_cast<uint8_t*>(user) = op;
  return 1;
}

int mathsPlain(ichar**, ichar*, void*) { return macroFail(DVK_ERR_MISSING_ARGS, "MATH OP"); }

int mathsArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 2) return macroFail(DVK_ERR_TOO_MANY_ARGS, "MATH OP");
  if (argc < 2) return macroFail(DVK_ERR_MISSING_ARGS, "MATH OP");
  double a = 0, b = 0;
  if (!macroArgReal(argv[0], 29, &a)) return macroFail(DVK_ERR_SYNTAX, "Invalid parameter for MATH OP macro");
  char second[30];
  if (istrtoc(second, sizeof second, argv[1]) != 0) dvkErrorClear();
  // "--5" is a negated -5, as a macro that wrote a negative number after a minus sign gives it.
  bool negate = false;
  if (strlen(second) > 2 && second[0] == '-' && second[1] == '-') {
    second[0] = ' ';
    negate = true;
  }
  if (!macroReadReal(second, &b)) return macroFail(DVK_ERR_SYNTAX, "Invalid parameter for MATH OP macro");
  if (negate) b = -b;
  double result = 0;
  switch (*static_cast<uint8_t*>(user)) {
    case OP_PLUS: result = a + b; break;
    case OP_MULT: result = a * b; break;
    case OP_SUB: result = a - b; break;
    default: result = std::fabs(b) < 5e-4 ? 0 : a / b; break;
  }
  if (!std::isfinite(result)) return macroFail(DVK_ERR_SYNTAX, "Invalid parameter for MATH OP macro");
  // A large result is measured against the room as a whole, never only against the fixed 10.
  return macroWriteC(pos, end, dvkRealToStr(result), 10);
}

}  // namespace

int addSingleLineParaMacro(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "addSingleLineParaMacro", false);
  return macroAddTarget(engine, singleLineMatch, nullptr, singleLineArgs, runway, 0);
}

int addMathsMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "addMathsMacros", false);
  auto* op = static_cast<uint8_t*>(dvkCalloc(1, "Maths Family macro"));
  if (!op) return macroFail(DVK_ERR_NO_MEMORY, "Maths Family macro", false);
  DVKMacroTarget* target = CreatTarget(mathsMatch, mathsPlain, mathsArgs, op);
  if (!target) {
    free(op);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  target->buffered = 0;  // the engine frees the operation byte with the target
  if (int rc = srepAddTarget(engine, target)) {
    free(op);
    free(target);
    return rc;
  }
  return 0;
}

int registerParaMacros(Runway* runway) {
  if (int rc = addSingleLineParaMacro(runway)) return rc;
  return addMathsMacros(runway);
}
