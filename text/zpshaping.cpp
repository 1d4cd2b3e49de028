// Font problems of a document and the least form of paragraph shaping.
#include "text/zpshaping.h"

#include <cstdlib>

#include "document/zpdoc.h"
#include "edit/zptext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "text/zptline.h"

ZPFontProblem* zpDocGetFontProblems(ZPDoc* doc) { return doc ? doc->shapingErrors : nullptr; }

int zpDocAddFontProblem(ZPDoc* doc, ZPFont* font, int32_t code) {
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocAddFontProblem: no document");
    return DVK_ERR_INVALID_ARG;
  }
  ZPFontProblem** tail = &doc->shapingErrors;
  for (; *tail; tail = &(*tail)->next)
    if ((*tail)->font == font && (*tail)->code == code) return 0;
  auto* problem = static_cast<ZPFontProblem*>(dvkCalloc(sizeof(ZPFontProblem), "zpDocAddFontProblem"));
  if (!problem) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  problem->font = font;
  problem->code = code;
  *tail = problem;
  return 0;
}

void zpDocFreeFontProblems(ZPDoc* doc) {
  if (!doc) return;
  for (ZPFontProblem* p = doc->shapingErrors; p;) {
    ZPFontProblem* next = p->next;
    free(p);
    p = next;
  }
  doc->shapingErrors = nullptr;
}

void zpDocFreeShapingErrors(ZPDoc* doc) { zpDocFreeFontProblems(doc); }

int32_t zpFontProblemGetCode(const ZPFontProblem* problem) { return problem ? problem->code : 0; }
ZPFont* zpFontProblemGetFont(const ZPFontProblem* problem) { return problem ? problem->font : nullptr; }
ZPFontProblem* zpFontProblemGetNext(const ZPFontProblem* problem) { return problem ? problem->next : nullptr; }
int zpFontProblemIsReported(const ZPFontProblem* problem) { return problem ? problem->reported : 1; }
void zpFontProblemSetReported(ZPFontProblem* problem) {
  if (problem) problem->reported = 1;
}

const char* zpShapeErrorName(int32_t code) {
  switch (code) {
    case 0: return "No Error";
    case 1: return "Cannot shape font";
    default: return "Error in font";
  }
}

int zpTLFreeParaClusters(ZPTLine* line) {
  for (ZPTLine* l = line; l; l = l->next) {
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      if (t && t->cluster) return dvkErrorNotInVersion(__func__);
    }
    if (l->count > 0 && zpTLIsParaMarkAt(l, l->count - 1)) break;
  }
  return 0;
}

int zpTLShapePara(ZPTLine* line) {
  if (!line || !zpGetBidi()) return 0;
  return dvkErrorNotInVersion(__func__);
}
