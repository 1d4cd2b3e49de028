/*
 * Registers template macros that flip two output switches of a style, or print a footnote number
 * from it. The engine gets a match function and one handler for each macro, with the run context
 * as user data. A handler checks for a page, then looks the style up afresh on each call, so it
 * acts on the style current at expansion. The switches are stored in the style, so a setting
 * outlasts the template text that made it.
 */
#include "export/dvkstylemacros.h"

#include <algorithm>
#include <cstdio>

#include "analysis/dvkdisplay.h"
#include "analysis/runway.h"
#include "export/dvkcharmarkup.h"
#include "export/dvkstyle.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

int sectionMatch(const ichar* name, void*) { return istrcmpc(name, "SECTION") == 0; }
int markupMatch(const ichar* name, void*) { return istrcmpc(name, "MARKUP") == 0; }
int footIdMatch(const ichar* name, void*) { return istrcmpc(name, "FOOTID") == 0; }

// 1 for "on", 0 for "off", -1 for any other word.
int onOff(const ichar* word) {
  if (istrcmpc(word, "on") == 0) return 1;
  if (istrcmpc(word, "off") == 0) return 0;
  return -1;
}

// Only the first argument counts; further ones are ignored.
int sectionArgs(ichar**, ichar*, int32_t, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequirePage(runway, "SECTION")) return rc;
  DVKStyle* style = runwayGetStyle(runway);
  if (!style) return macroFail(DVK_ERR_NO_SUCH_OBJECT, "No active style for SECTION");
  const int value = onOff(argv[0]);
  // A word other than "on" or "off" fails before the assignment, so the old setting stays.
  if (value < 0) return macroFail(DVK_ERR_INVALID_ARG, "SECTION macro requires 'on' or 'off'");
  style->sectionOutput = value;
  return 0;
}

// Whether the output holds start texts of character formatting that still need their end texts.
bool formattingOpen(const DVKStyle* style) {
  if (!style->markupMode) return false;  // nothing was written while markup was off
  // Each field has its own "none" value: 0 for the bits, band and colour, DVK_ENTITY_NONE for the
  // entity, and -1 for the class span, where 0 counts as open.
  return style->openBits != 0 || style->currentBand != 0 || style->currentColour != 0 ||
         style->currentEntity != DVK_ENTITY_NONE || style->currentClassSpan != -1;
}

int markupArgs(ichar**, ichar*, int32_t, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequirePage(runway, "MARKUP")) return rc;
  DVKStyle* style = runwayGetStyle(runway);
  if (!style) return macroFail(DVK_ERR_NO_SUCH_OBJECT, "No active style for MARKUP");
  const int value = onOff(argv[0]);
  if (value < 0) return macroFail(DVK_ERR_INVALID_ARG, "MARKUP macro requires 'on' or 'off'");
  // Switching off with formatting open writes its end texts first, so the output stays balanced.
  if (value == 0 && formattingOpen(style)) {
    // The end texts are written while markupMode is still on. If that fails, the mode is left on
    // too, so the style still matches the output.
    if (int rc = charFormatCloseAll(runwayGetDoc(runway), style)) return rc;
  }
  style->markupMode = value;
  return 0;
}

int footIdPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequirePage(runway, "FOOTID")) return rc;
  const DVKStyle* style = runwayGetStyle(runway);
  // Without a style this writes nothing and succeeds, unlike SECTION and MARKUP, which fail.
  if (!style) return 0;
  char text[16];
  // Both fields use 0 for none, so the larger is the one that is set: 0 and 7 give "7", and "0"
  // means no footnote is open.
  snprintf(text, sizeof text, "%d", std::max(style->excludedFootnote, style->currentFootnote));
  return macroWriteC(pos, end, text, 0);
}

// The run context itself becomes the handlers' user data, so it must stay valid for as long as the
// engine can call them.
int add(Runway* runway, const char* who, DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn args) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, who, false);
  return macroAddTarget(engine, match, plain, args, runway, 0);
}

}  // namespace

int addSectionMacro(Runway* runway) { return add(runway, "addSectionMacro", sectionMatch, nullptr, sectionArgs); }
int addMarkupMacro(Runway* runway) { return add(runway, "addMarkupMacro", markupMatch, nullptr, markupArgs); }
int addFootIdMacro(Runway* runway) { return add(runway, "addFootIdMacro", footIdMatch, footIdPlain, nullptr); }

int registerStyleMacros(Runway* runway) {
  int first = 0;
  for (int (*step)(Runway*) : {addSectionMacro, addMarkupMacro, addFootIdMacro}) {
    int rc = step(runway);
    // A failed step does not stop the later ones; just the first code is kept for the caller.
    if (rc && !first) first = rc;
  }
  return first;
}
