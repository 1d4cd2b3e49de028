/*
 * Turns an export job into the engine's run record, exports either the articles or a page range,
 * and hands the list of written files back in the job. That list is emptied at the start and
 * filled only on success, so a failed job reports none. A separate query uses a throwaway record
 * to tell whether given preferences lead to a single file.
 */
#include "gui/controls/exportjob.h"

#include "analysis/runway.h"
#include "export/dvkexportrun.h"
#include "gui/controls/appprefs.h"
#include "runtime/diag.h"

int RunExportJob(ExportJob& job) {
  job.written.clear();
  if (!job.prefs || !job.doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "RunExportJob: no document to export");
    return DVK_ERR_INVALID_ARG;
  }
  DVKExportRun run;
  run.prefs = job.prefs;
  run.firstPage = job.firstPage;
  run.lastPage = job.lastPage;
  run.outputFolder = job.outputFolder;
  run.outputName = job.outputName;
  run.outputExtension = job.outputExtension;
  run.documentPath = job.documentPath;
  run.progressMessage = job.progressMessage;
  run.progressPercent = job.progressPercent;
  run.cancelTest = job.cancelTest;
  run.progressUser = job.progressUser;
  if (job.prefs->wordMapPath[0]) run.wordMapPath = job.prefs->wordMapPath;
  // The chosen encoding's row of the window's table names its converter and charset.
  const int row = job.prefs->characterEncoding;
  // With 5 encodings, rows 0 to 4 are used; -1 or 5 leaves the run's encoding fields at their
  // defaults.
  if (row >= 0 && job.prefs->encodings && row < job.prefs->encodingCount) {
    const CharEncoding& encoding = job.prefs->encodings[row];
    if (encoding.converterName) run.encodingConverter = encoding.converterName;
    if (encoding.charsetName) run.encodingCharset = encoding.charsetName;
    run.encodingFontCharset = encoding.fontCharset;
  }
  // An article export replaces the page range with the current page.
  if (job.articles) run.firstPage = run.lastPage = job.currentPage;
  const int rc = job.articles ? orvaloExportThreads(&run, job.doc, job.allThreads) : orvaloExportPages(&run, job.doc);
  if (run.runwayOwned) runwayFree(run.runway);
  if (!rc) job.written = run.written;
  return rc;
}

bool ExportWritesOneFile(const AppPrefs* prefs, bool articles) {
  if (!prefs) return false;
  DVKExportRun probe;
  probe.prefs = const_cast<AppPrefs*>(prefs);
  probe.threadMode = articles ? 1 : 0;
  if (!articles && isEpubFormat(&probe) && prefs->outputText) return true;
  // Images without text never count as one file.
  return !orvaloFilePerPage(&probe) && (prefs->outputText || !prefs->outputImages);
}
