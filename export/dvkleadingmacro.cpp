/*
 * Answers the LEADING macro from the line that stands as the current paragraph of the current
 * page. The handlers get the run context through their user pointer, look that line up anew at
 * each expansion and take its spacing from paraGetLeading; the form with an argument converts it
 * before writing. Nothing is kept between calls, so the page and its paragraph must be set before
 * a template with LEADING is expanded.
 */
#include "export/dvkleadingmacro.h"

#include <cstdio>
#include <cstring>

#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

int leadingMatch(const ichar* name, void*) { return istrcmpc(name, "LEADING") == 0; }

// The current paragraph's first line, or code 25.
int currentLine(Runway* runway, const DVKLine** line) {
  if (int rc = macrosRequirePage(runway, "LEADING")) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  // The index is checked before pages is read; no page and a page without a current paragraph both
  // end in the same scope error.
  DVKPage* page = dvkDocHasPage(doc, doc->currentPage) && doc->pages ? doc->pages[doc->currentPage] : nullptr;
  *line = page ? static_cast<const DVKLine*>(page->currentParagraph) : nullptr;
  if (!*line) return macroFail(DVK_ERR_NOT_IN_SCOPE, "LEADING macro out of Scope, no active page");
  return 0;
}

int leadingPlain(ichar** pos, ichar* end, void* user) {
  const DVKLine* line = nullptr;
  if (int rc = currentLine(static_cast<Runway*>(user), &line)) return rc;
  int32_t steps = 1;
  const float leading = paraGetLeading(line, &steps);
  if (end - *pos <= 3) return macroNoRoom();
  char text[64];
  snprintf(text, sizeof text, "%3.1f", leading);
  return macroWriteC(pos, end, text, 3);
}

int leadingArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for LEADING macro");
  if (argc == 0) return leadingPlain(pos, end, user);
  const DVKLine* line = nullptr;
  if (int rc = currentLine(static_cast<Runway*>(user), &line)) return rc;
  int32_t steps = 1;
  const double l = paraGetLeading(line, &steps);
  float size = 0;
  paraGetMainFont(line, &size);
  const double s = size;
  char unit[20];
  istrtoUTF8(unit, sizeof unit, argv[0]);
  char text[64];
  // With a leading of 14.4 and a main font of 12, "in" gives 0.20, "mm" 5.08, "tw" 288, "per" 120,
  // "em" 1.20 and "rtf" -288. A steps value of 1 makes "em" and "rtf" answer 1 instead, and a font
  // size of 0 drops the division.
  if (strcmp(unit, "in") == 0) snprintf(text, sizeof text, "%3.2f", l / 72);
  else if (strcmp(unit, "cm") == 0) snprintf(text, sizeof text, "%3.2f", l / 72 * 2.54);
  else if (strcmp(unit, "mm") == 0) snprintf(text, sizeof text, "%3.2f", l / 72 * 25.4);
  else if (strcmp(unit, "tw") == 0) snprintf(text, sizeof text, "%.0f", l * 20);
  else if (strcmp(unit, "per") == 0) snprintf(text, sizeof text, "%.0f", s != 0 ? l * 100 / s : l * 100);
  else if (strcmp(unit, "em") == 0) snprintf(text, sizeof text, "%3.2f", steps == 1 ? 1.0 : (s != 0 ? l / s : l));
  // RTF's negative \sl is an exact spacing.
  else if (strcmp(unit, "rtf") == 0) snprintf(text, sizeof text, "%.0f", steps == 1 ? 1.0 : l * -20);
  else {
    // A word that names no unit is read as a factor: "0.5" turns 14.4 into 7.20.
    double multiplier = 0;
    if (!macroReadReal(unit, &multiplier)) return macroFail(DVK_ERR_SYNTAX, "Invalid multiplier for LEADING macro");
    snprintf(text, sizeof text, "%3.2f", l * multiplier);
  }
  if (end - *pos <= 10) return macroNoRoom();
  return macroWriteC(pos, end, text, 10);
}

}  // namespace

int addLeadingMacro(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "addLeadingMacro", false);
  return macroAddTarget(engine, leadingMatch, leadingPlain, leadingArgs, runway, 0);
}
