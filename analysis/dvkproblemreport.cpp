// The problem report: preparation of the overset pages, then the preflight of every page.
#include "analysis/dvkproblemreport.h"

#include <cstdio>

#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoccollection.h"
#include "text/zpflightcheck.h"
#include "runtime/diag.h"

int dvkDocProblemReport(DVKDoc* doc, ZPFlightCheck** findings) {
  if (findings) *findings = nullptr;
  ZPDoc* core = doc ? dvkDocGetZPDoc(doc) : nullptr;
  if (!core || !findings) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "dvkDocProblemReport");
    return DVK_ERR_MISSING_ARGS;
  }
  // Every PDF member of a portfolio is reported on.
  ZPDoc* portfolio = zpDocGetCollectionParent(core) ? zpDocGetCollectionParent(core) : core;
  if (zpDocIsCollection(portfolio)) zpDocMarkPdfCollectionFiles(portfolio);
  // A saved page keeps only a flag for its overset text: its boxes are galleys again once the page
  // is prepared for editing, and the preflight sees them then.
  const int prepared = dvkDocPrepareOversetPages(doc);
  const int code = prepared ? dvkErrorCodeOr(prepared) : 0;
  // The preparation's error must not hide a preflight that finds nothing.
  char message[256] = "";
  if (code) snprintf(message, sizeof message, "%s", dvkErrorGetMessage());
  dvkErrorClear();
  *findings = zpDocFlightCheck(core, 1, nullptr);
  if (!*findings && dvkErrorGetCode()) return dvkErrorGetCode();
  if (code) DVKERR(code, "%s", message);
  return code;
}
