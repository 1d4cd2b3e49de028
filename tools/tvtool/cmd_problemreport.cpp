// tvtool problem-report FILE [--password PW]
//
// The problem report of the window's File menu: FILE opened as the editor opens it, the pages whose
// text does not fit prepared for editing (their stored text boxes become galleys again), then every
// page (every PDF member of a portfolio) preflighted. Prints one line per finding,
// "page N: MESSAGE (object LOCATION)", then "findings: COUNT". A preparation or check that failed is
// printed as an error after the findings, with exit status 1.
#include "analysis/dvkproblemreport.h"
#include "text/zpflightcheck.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/findings.h"
#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPFlightCheck* check = nullptr;
  const int rc = dvkDocProblemReport(edit.doc, &check);
  return tvtoolPrintFindings(edit.core(), check, rc);
}

TvCommandRegistration reg({"problem-report", "FILE",
                           "the problem report: overset text and auto-fit scaling on every page",
                           "Prints \"page N: MESSAGE (object LOCATION)\" per finding and \"findings: COUNT\".",
                           {"FILE"},
                           1,
                           1,
                           {},
                           true,
                           run});

}  // namespace
