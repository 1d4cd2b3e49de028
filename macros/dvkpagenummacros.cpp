/*
 * Writes facts about the current page and document into an export template's output as it is
 * expanded. A target's match function recognises the name; its handler then gets the run context
 * as its user pointer. Each handler first checks that a document or page is in scope, then formats
 * into a local buffer or a fresh string and leaves the room check to the shared write helpers. No
 * state is kept between calls, so the handlers depend on no order among themselves.
 */
#include "macros/dvkpagenummacros.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "document/zppagelabel.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

int pageOidMatch(const ichar* name, void*) { return istrcmpc(name, "PAGEOID") == 0; }
int pageNumMatch(const ichar* name, void*) { return istrcmpc(name, "PAGENUM") == 0; }
int pageCountMatch(const ichar* name, void*) { return istrcmpc(name, "PAGECOUNT") == 0; }
int pageLabelMatch(const ichar* name, void*) { return istrcmpc(name, "PAGELABEL") == 0; }

int pageCountPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequireDoc(runway, "PAGECOUNT")) return rc;
  char text[16];
  snprintf(text, sizeof text, "%u", dvkDocGetPageCount(runwayGetDoc(runway)));
  // Asks for more than 11 free units even for a count of 3; the longest 32-bit count has 10
  // digits.
  return macroWriteC(pos, end, text, 11);
}

int pageOidPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequirePage(runway, "PAGEOID")) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  ZPPage* page = zpDocGetPage(dvkDocGetZPDoc(doc), doc->currentPage);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  char id[20] = {};
  zpPageGetObjectId(page, id);
  // The identifier is a local copy by now, so the page can go before the write and a write that
  // fails cannot leak it.
  zpPageRelease(page);
  return macroWriteC(pos, end, id, 21);
}

int writePageNumber(ichar** pos, ichar* end, Runway* runway, int32_t offset, int32_t width) {
  if (int rc = macrosRequirePage(runway, "PAGENUM")) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  const int64_t count = dvkDocGetPageCount(doc);
  // currentPage counts from 0 and the result from 1: at index 4 an offset of -1 gives 4, written
  // 0004 at width 4. In a document of 10 pages an offset of 20 is held at 10. The 64-bit sum keeps
  // a huge offset from overflowing.
  int64_t number = static_cast<int64_t>(doc->currentPage) + offset + 1;
  if (number > count) number = count;
  if (number < 1) number = 1;
  // The width comes from the template: held to a bound, so the text is measured against the room
  // as a whole and never written past it.
  width = std::clamp(width, 0, static_cast<int32_t>(DVK_PAGENUM_MAX_WIDTH));
  char text[DVK_PAGENUM_MAX_WIDTH + 24];
  snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(number));
  return macroWriteC(pos, end, text, 11);
}

int pageNumPlain(ichar** pos, ichar* end, void* user) {
  return writePageNumber(pos, end, static_cast<Runway*>(user), 0, 4);
}

int pageNumArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 2) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for PAGENUM macro");
  const int32_t width = argc == 2 ? macroArgInt(argv[1], 19) : 4;
  return writePageNumber(pos, end, static_cast<Runway*>(user), macroArgInt(argv[0], 19), width);
}

int pageLabelPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequirePage(runway, "PAGELABEL")) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  ZPDoc* zpdoc = dvkDocGetZPDoc(doc);
  int32_t first = 0;
  if (!zpDocGetPageLabelDict(zpdoc, doc->currentPage, &first)) {
    // A page without label data is no error: what the lookup recorded is cleared and nothing is
    // written.
    dvkErrorClear();
    return 0;
  }
  ichar* label = zpDocGetPageLabelStr(zpdoc, doc->currentPage);
  if (!label) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const size_t length = istrlen(label);
  int rc = macroWrite(pos, end, label, length, static_cast<int64_t>(length));
  // The label string belongs to this function and is freed whether or not it fitted.
  free(label);
  return rc;
}

}  // namespace

int registerPageNumMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "registerPageNumMacros", false);
  // Registration stops at the first failure; targets added before it stay with the engine.
  if (int rc = macroAddTarget(engine, pageOidMatch, pageOidPlain, nullptr, runway, 0)) return rc;
  if (int rc = macroAddTarget(engine, pageNumMatch, pageNumPlain, pageNumArgs, runway, 0)) return rc;
  if (int rc = macroAddTarget(engine, pageCountMatch, pageCountPlain, nullptr, runway, 0)) return rc;
  return macroAddTarget(engine, pageLabelMatch, pageLabelPlain, nullptr, runway, 0);
}
