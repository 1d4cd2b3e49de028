// tvtool preflight FILE [--password PW]
//
// Runs the preflight over every page of FILE (every PDF member of a portfolio) and prints one line
// per finding: "page N: MESSAGE (object LOCATION)", then "findings: COUNT". A saved text box is a
// galley again only once its page is prepared for editing: FILE is opened as the editor opens it
// and every page is prepared first (the problem report prepares only the pages marked overset, so
// a box whose text auto-fit scaled on any other page is found here). A preparation or check that
// could not be done is printed as an error after the findings, with exit status 1.
#include <cstdio>

#include "document/zpdoc.h"
#include "document/zpdoccollection.h"
#include "text/zpflightcheck.h"
#include "runtime/diag.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/findings.h"
#include "tools/tvtool/tvtool.h"

int tvtoolPreflight(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  // The problem report checks every PDF member of a portfolio.
  if (zpDocIsCollection(doc)) zpDocMarkPdfCollectionFiles(doc);
  int rc = 0;
  const int32_t pages = zpDocGetPageCount(doc);
  for (int32_t n = 1; n <= pages && !rc; n++)
    if (!edit.openPage(n)) rc = dvkErrorCodeOr(DVK_ERR_INTERNAL);
  // A page that could not be prepared stops the preparation, not the check of what was prepared;
  // its error is told after the findings.
  char message[256] = "";
  if (rc) snprintf(message, sizeof message, "%s", dvkErrorGetMessage());
  dvkErrorClear();
  ZPFlightCheck* check = zpDocFlightCheck(doc, 1, nullptr);
  if (rc) DVKERR(rc, "%s", message);
  else if (!check && dvkErrorGetCode()) rc = dvkErrorGetCode();
  return tvtoolPrintFindings(doc, check, rc);
}
