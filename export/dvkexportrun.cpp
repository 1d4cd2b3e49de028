// The export run: set-up, the page walk and its files, tear-down.
#include "export/dvkexportrun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkpicstyle.h"
#include "analysis/dvkrtl.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "export/dvkdocoutput.h"
#include "export/dvkepub.h"
#include "export/dvkexportprefs.h"
#include "export/dvkexporttable.h"
#include "export/dvkgalleywriter.h"
#include "export/dvkgridtext.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkpalmdoc.h"
#include "export/dvkpicnaming.h"
#include "export/dvkrtfpictures.h"
#include "export/dvkcharmarkup.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "platform/datafiles.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "annots/dvkannot.h"
#include "runtime/prefsread.h"
#include "security/zpdocsecurity.h"

namespace {

// Without preferences the format is -1, which falls outside every range and value the predicates
// below test and gives an empty extension in orvaloFormatExtension.
int fmt(const DVKExportRun* run) { return run->prefs ? run->prefs->outputFormat : -1; }

// The converter allocates its result, so it is copied into the string and freed here. A null text,
// or a conversion that yields nothing, comes back as an empty string.
std::string narrow(const ichar* text) {
  if (!text) return std::string();
  char* utf8 = istrtoUTF8Alloc(text);
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

// The document-wide expansion of a macro text as UTF-8 ("" when it fails).
std::string expandForDocument(DVKExportRun* run, const char* text) {
  int64_t length = 0;
  ichar* out = dvkDocExpandMacros(run->exportDoc, run->style, text, &length);
  std::string result = narrow(out);
  free(out);
  return result;
}

// The folder part of a path: "/out/a.html" gives "/out", "/a.html" gives "/", and a bare "a.html"
// gives ".". The temporary file is made in this folder, so the final rename stays inside one
// directory.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// An empty folder leaves the name as it is, relative to the current directory, and a folder that
// already ends in a slash gets no second one.
std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A file name the export makes from the document's name: no folder separator survives.
std::string safeName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  // These three names would stand for no file or for a folder once joined to a path, so a fixed
  // name takes their place.
  if (name.empty() || name == "." || name == "..") name = "export";
  return name;
}

// Records the error and returns its code. Callers that return a string or a pointer drop the code
// and signal failure with an empty or null result; the recorded error carries the reason upwards.
int createFailed(const std::string& path, int error) {
  DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("'%s'. %s"), path.c_str(), strerror(error));
  return DVK_ERR_CREATE_FAILED;
}

// Deletes the temporaries still listed. After a commit the list has been emptied, so this does
// nothing; after a failed run it is what discards the output.
void removeRunFiles(DVKExportRun* run) {
  for (const DVKRunFile& file : run->files) unlink(file.temporary.c_str());
  run->files.clear();
}

// Writes the start or end of the DOCUMENT section for the whole document into the top nozzle.
// The document's markup; a file of one page (page 0 or more) writes it with that page current, so
// the page's own style definitions in it have their page.
int writeDocumentMarkup(DVKExportRun* run, int isStart, int32_t page = -1) {
  runwaySetDoc(run->runway, run->exportDoc);
  runwaySetStyle(run->runway, run->style);
  // The current page is borrowed for the markup and put back whether or not the output succeeds.
  // The default of -1 is used for the one file that holds the whole run.
  const int32_t saved = run->exportDoc->currentPage;
  run->exportDoc->currentPage = page;
  const int rc = outputSectionMarkup(run->exportDoc, run->style, DVK_SECTION_DOCUMENT, isStart);
  run->exportDoc->currentPage = saved;
  return rc;
}

int writeMacroText(DVKExportRun* run, const std::string& text) {
  if (text.empty()) return 0;
  runwaySetDoc(run->runway, run->exportDoc);
  return outputMacroTextC(run->exportDoc, run->style, text.c_str());
}

// A SYLK file holds records alone: of a page only its tables are written, each cell a record;
// text outside the tables has no cell to go in.
int writePageTables(DVKExportRun* run, DVKPage* page) {
  DVKDoc* doc = run->exportDoc;
  int32_t count = 0;
  DVKItemHeader** items = outputBuildDisplayList(page, &count);
  // A null list is a failure only when an error is recorded. Otherwise the page is simply empty:
  // the loop runs zero times and the page section's start and end are still written.
  if (!items && dvkErrorGetCode() != 0) return dvkErrorGetCode();
  // The loop skips items marked as written, so marks left from an earlier pass have to go first,
  // or tables would be missing from the file.
  ditemClearMarks(items, count);
  const int32_t savedPage = doc->currentPage;
  runwaySetStyle(run->runway, run->style);
  doc->currentPage = page->pageIndex;
  page->currentParagraph = nullptr;
  outputGalleyForget();
  int rc = outputSectionMarkup(doc, run->style, DVK_SECTION_PAGE, 1);
  for (int32_t i = 0; i < count && !rc; i++) {
    if (items[i]->kind != DITEM_TABLE || items[i]->written) continue;
    rc = ditemOutput(items[i], run->style, 0);
    // The current page is set again after each table, so the next table and the closing section
    // markup see this page whatever the table's output left there.
    doc->currentPage = page->pageIndex;
  }
  if (!rc) rc = outputSectionMarkup(doc, run->style, DVK_SECTION_PAGE, 0);
  free(items);
  doc->currentPage = savedPage;
  return rc;
}

// The page text into the top nozzle: analysed, its tables built, written through the style.
// Analyses the page; a page of right-to-left text is read from its right edge, the choice being
// the page's own.
int analyseRunPage(DVKExportRun* run, DVKPage* page) {
  DVKDoc* doc = run->exportDoc;
  const uint32_t features = doc->features;
  // The right-to-left bit is decided from the page itself and replaces whatever the document had.
  // The old feature set returns after the analysis, so one page's direction does not leak into the
  // next.
  const uint32_t hebrew = hebrewPageIsRightToLeft(page) ? uint32_t(DVK_FEATURE_HEBREW) : 0u;
  dvkDocSetFeatures(doc, (features & ~uint32_t(DVK_FEATURE_HEBREW)) | hebrew, doc->xfeatures);
  const int rc = dvkPageAnalyse(page);
  dvkDocSetFeatures(doc, features, doc->xfeatures);
  return rc;
}

// Analyses, builds the tables and writes. A per-page file has already sent its page through
// analyseRunPage for the file's head, while a page of a single file arrives here unanalysed, so
// the analysis is done here for both. Unlike there, the page's right-to-left bit stays set until
// the output is finished.
int writePageText(DVKExportRun* run, DVKPage* page) {
  DVKDoc* doc = run->exportDoc;
  const uint32_t features = doc->features;
  const uint32_t hebrew = hebrewPageIsRightToLeft(page) ? uint32_t(DVK_FEATURE_HEBREW) : 0u;
  dvkDocSetFeatures(doc, (features & ~uint32_t(DVK_FEATURE_HEBREW)) | hebrew, doc->xfeatures);
  int rc = dvkPageAnalyse(page);
  // Layout-keeping HTML writes the page as one table of its galleys (and pictures).
  if (!rc) rc = layoutTables(run, run->prefs->retainLayout) ? dvkPageBuildTable(page, run->prefs->outputImages ? 1 : 0)
                                                            : analyseBuildTables(page);
  if (!rc) {
    runwaySetDoc(run->runway, doc);
    // The order of the tests matters: the record format takes its tables alone even when the
    // layout is to be kept, then layout-keeping text and HTML are written as a grid, and what
    // remains goes through the style as a zone.
    if (fmt(run) == ORVALO_FORMAT_SYLK) {
      rc = writePageTables(run, page);
    } else if ((fmt(run) == ORVALO_FORMAT_TEXT || fmt(run) == ORVALO_FORMAT_HTML) && run->prefs->retainLayout) {
      // Layout-keeping text: the page as gridded text.
      int64_t length = 0;
      ichar* text = dvkPageGriddedText(page, run->style, nullptr, &length);
      // No text counts as a failure even if no error was recorded; the fallback code keeps such a
      // page from passing as written.
      rc = text ? outputToNozzles(doc, nullptr, text, 0) : dvkErrorCodeOr(DVK_ERR_INTERNAL);
      free(text);
    } else {
      rc = outputZone(page, run->style, 0);
    }
  }
  dvkDocSetFeatures(doc, features, doc->xfeatures);
  return rc;
}

// A run without a progress object cannot be cancelled.
bool cancelled(const DVKExportRun* run) { return run->progress && run->progress->cancelled; }

std::string fileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The links of a per-page HTML file to the previous page, the first page of the range and the
// next page, above (isStart) or below the page's text.
int writeNavigationBar(DVKExportRun* run, int32_t page, bool isStart) {
  const DVKExportPrefs* p = run->prefs;
  const bool absolute = fmt(run) == ORVALO_FORMAT_HTML_CSS && p->retainLayout;
  std::string bar = absolute ? (isStart ? "<DIV ALIGN=\"center\">\n<H5>" : "<DIV ALIGN=\"center\" ID=\"navSel\">\n<H5>")
                             : "<CENTER><SMALL>";
  const std::string previous = narrow(p->linkTextPrevious), first = narrow(p->linkTextFirst), next = narrow(p->linkTextNext);
  // The file names are the export's own; the macro engine escapes them for the attribute.
  auto link = [&](int32_t target, const std::string& text, const char* before, const char* after) {
    // The link carries the bare file name, because the page files lie beside one another in the
    // output folder. It comes from the same function that names the files, so links and files
    // agree.
    const std::string name = fileNamePart(orvaloPageFileName(run, target));
    bar += std::string(before) + "<A HREF=\"[HTTP_SAFE '" + name + "']\">" + text + "</a>" + after;
  };
  // With pages 0 to 2 in the range, page 0 gets the first and next links, page 1 all three, and
  // page 2 the previous and first links. A link whose text is empty in the preferences is left
  // out.
  if (page > run->firstPage && !previous.empty()) link(page - 1, previous, "", " &nbsp; \n");
  if (!first.empty()) link(run->firstPage, first, "", "\n");
  if (page < run->lastPage && !next.empty()) link(page + 1, next, " &nbsp; ", "\n");
  bar += absolute ? "</H5>\n</DIV>\n" : "</SMALL></CENTER>\n";
  runwaySetDoc(run->runway, run->exportDoc);
  // A bar that does not expand is left out; the page is written all the same.
  if (outputMacroTextC(run->exportDoc, run->style, bar.c_str()) != 0) dvkErrorClear();
  return 0;
}

// Set when a run wrote a non-empty bookmark list; cleared at the start of each page run.
thread_local bool tBookmarksWritten = false;

// The name of a file that accompanies the pages: a clean document name "report" with suffix
// "-BkMrk" and extension ".html" gives "report-BkMrk.html". The frames page calls this again to
// refer to the bookmark page, so both must go on using the same suffix.
std::string auxName(DVKExportRun* run, const char* suffix) {
  std::string name = safeName(expandForDocument(run, "[HTTP_SAFE [CLEAN_FILENAME]]")) + suffix + run->outputExtension;
  return name;
}

// The bookmark list (from the outline, or from the headings the analysis found) into the top
// nozzle: a heading, the list, nothing when the list is empty.
int writeBookmarkList(DVKExportRun* run, bool fromAnalysis) {
  // Swaps the style's link markup when the links must reach other files, renders the list to
  // memory, restores the markup and then writes. Rendering to memory first shows whether there is
  // a list at all before the heading goes out.
  if (!orvaloHasMarkupText(run)) return 0;
  DVKStyle* style = run->style;
  ichar* savedStart = nullptr;
  ichar* savedEnd = nullptr;
  dvkStyleGetHyperlinkMarkup(style, DVK_LINK_SOURCE, &savedStart, &savedEnd);
  // The nesting is kept beside the two texts because the setter takes all three, and the temporary
  // page links below use a nesting of their own.
  const int32_t savedNesting = style->links[DVK_LINK_SOURCE].nesting;
  if (orvaloLinksToPages(run)) {
    // The entries link into the page files (or the whole file) rather than within one file.
    const bool perPage = orvaloFilePerPage(run), frames = run->prefs->useFrames;
    const char* start = perPage ? (frames ? "<a href=\"[HTTP_SAFE [CLEAN_FILENAME][PAGEREF].html]#[TARGET]\" target=\"right\">"
                                          : "<a href=\"[HTTP_SAFE [CLEAN_FILENAME][PAGEREF].html]#[TARGET]\">")
                                : (frames ? "<a href=\"[HTTP_SAFE [FILENAME]].html#[TARGET]\" target=\"right\">"
                                          : "<a href=\"[HTTP_SAFE [FILENAME]].html#[TARGET]\">");
    dvkStyleSetHyperlinkMarkup(style, DVK_LINK_SOURCE, start, "</a>", 9);
  }
  int64_t length = 0;
  ichar* list = dvkDocExportToMemory(run->exportDoc, style, &length, fromAnalysis ? 1 : 0);
  // The error is read before the markup is restored, since the calls in between could change the
  // recorded error. It is returned only after the restoration, so a failed list does not leave the
  // page links in the style.
  const int listError = list ? 0 : dvkErrorCodeOr(DVK_ERR_INTERNAL);
  // The style's own link markup comes back.
  char* s8 = savedStart ? istrtoUTF8Alloc(savedStart) : nullptr;
  char* e8 = savedEnd ? istrtoUTF8Alloc(savedEnd) : nullptr;
  dvkStyleSetHyperlinkMarkup(style, DVK_LINK_SOURCE, s8 ? s8 : "", e8 ? e8 : "", savedNesting);
  free(s8);
  free(e8);
  free(savedStart);
  free(savedEnd);
  if (listError) return listError;
  int rc = 0;
  if (length > 0) {
    // An empty list leaves the flag false, and orvaloPagesRun then writes no frames page.
    tBookmarksWritten = true;
    static const ichar kHead[] = u"<a name=\"toc\"><h2>Bookmarks</h2></a>\n<small>\n";
    static const ichar kTail[] = u"\n</small>\n";
    rc = outputToNozzles(run->exportDoc, nullptr, kHead, 0);
    if (!rc) rc = outputToNozzles(run->exportDoc, nullptr, list, 0);
    if (!rc) rc = outputToNozzles(run->exportDoc, nullptr, kTail, 0);
  }
  free(list);
  return rc;
}

// A page of its own holding the bookmark list, beside the pages.
int writeBookmarkPage(DVKExportRun* run, bool fromAnalysis) {
  if (!orvaloHasMarkupText(run)) return 0;
  DVKNozzle* file = orvaloOpenOutput(run, joinPath(run->outputFolder, auxName(run, "-BkMrk")));
  if (!file) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  // If the push fails, the runway has not taken the nozzle and it must be closed here. After a
  // successful push the matching pop below is what ends its use.
  if (int rc = runwayPushNozzle(run->runway, file)) {
    file->close(file);
    return rc;
  }
  // A negative encoding setting has no charset to declare, so the head with its meta element is
  // left out.
  const std::string head = run->prefs->characterEncoding < 0
                               ? std::string("<HTML>\n<BODY>\n")
                               : "<HTML>\n<HEAD>" + orvaloHtmlCharsetMeta(run) + "\n</HEAD>\n<BODY>\n";
  int rc = writeMacroText(run, head);
  if (!rc) rc = writeBookmarkList(run, fromAnalysis);
  // The page ends as every page does: a link to a cover page the run does not write is left out.
  if (!rc) rc = writeMacroText(run, "</body></html>\n");
  // The pop is made even when writing failed, so the nozzle stack is as it was before the call.
  // Its own code is reported only if nothing went wrong earlier.
  const int pop = runwayPopNozzle(run->runway);
  return rc ? rc : pop;
}

// Analyses the range so that its headings are found for the bookmark list.
int analyseForBookmarks(DVKExportRun* run) {
  // This is a pass of its own over the range, needed when the list stands at the top of the single
  // file and the headings must be known before the first page is written. Cancelling is tested
  // after each page.
  for (int32_t n = run->firstPage; n <= run->lastPage; n++) {
    dvkProgressMessage(run->progress, 1, zpGStrTr("Generating Bookmarks, page...%d"), n + 1);
    DVKPage* page = dvkDocGetPage(run->exportDoc, n);
    if (!page) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
    const int rc = dvkPageAnalyse(page);
    if (rc) return rc;
    if (cancelled(run)) {
      DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("Cancelled"));
      return DVK_ERR_CANCEL;
    }
  }
  return 0;
}

// The frames page: the bookmark page on the left, the pages on the right.
int writeFramesIndex(DVKExportRun* run) {
  if (!run->prefs->useFrames || !isHtmlFormat(run) || fmt(run) == ORVALO_FORMAT_HTML) return 0;
  const std::string bookmarks = auxName(run, "-BkMrk");
  // The right frame opens on the first page's file when there is one file per page; otherwise -1
  // asks for the name of the whole-document file.
  const std::string right = fileNamePart(orvaloPageFileName(run, orvaloFilePerPage(run) ? run->firstPage : -1));
  const std::string text = "<HTML>\n<TITLE>[TITLE]</TITLE>\n<FRAMESET COLS=\"30%, 70%\">\n\t<FRAME NAME=\"left\" SRC=\"[HTTP_SAFE '" +
                           bookmarks + "']\">\n\t<FRAME NAME=\"right\" SRC=\"[HTTP_SAFE '" + right +
                           "']\">\n</FRAMESET>\n</HTML>";
  DVKNozzle* file = orvaloOpenOutput(run, joinPath(run->outputFolder, auxName(run, "-Index")));
  if (!file) {
    // The message is copied before DVKERR records a new error, because the new text quotes the old
    // one.
    const std::string message = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Cannot create index file '%s'"), message.c_str());
    return DVK_ERR_OPEN_FAILED;
  }
  if (int rc = runwayPushNozzle(run->runway, file)) {
    file->close(file);
    return rc;
  }
  int rc = writeMacroText(run, text);
  const int pop = runwayPopNozzle(run->runway);
  return rc ? rc : pop;
}

}  // namespace

// ---- Derived settings ----------------------------------------------------------------------------

bool isEpubFormat(const DVKExportRun* run) { return fmt(run) == 5 || fmt(run) == 6; }
// These range tests and the extension table below share one numbering: 1 to 4 end in ".html", 5
// and 6 in ".epub", 7 to 9 in ".rtf", ".doc" and ".svd", and 10 in ".pdb". A format inserted in
// the middle would shift them all, along with the literal numbers in orvaloRunFeatures.
bool isHtmlFormat(const DVKExportRun* run) { return fmt(run) >= 1 && fmt(run) <= 4; }
bool isPalmDocFormat(const DVKExportRun* run) { return fmt(run) == 10; }
bool isRtfFamily(const DVKExportRun* run) { return fmt(run) >= 7 && fmt(run) <= 9; }
bool formatHasHyperlinks(const DVKExportRun* run) { return fmt(run) >= 1 && fmt(run) <= 9; }
bool formatUsesClassMarkup(const DVKExportRun* run) { return fmt(run) == 4 || fmt(run) == 6; }
bool orvaloHasMarkupText(const DVKExportRun* run) { return run->prefs->outputText && fmt(run) >= 1 && fmt(run) <= 6; }
// The layout setting as it applies to this run: off for format 10 and off in a thread run,
// whatever the user chose. It depends on threadMode, so it is meaningful only after
// orvaloExtractBegin has set that field.
bool orvaloRetainLayout(const DVKExportRun* run) {
  return run->prefs->retainLayout && fmt(run) != 10 && run->threadMode == 0;
}
// The caller chooses which flag to pass, the raw preference or the result of orvaloRetainLayout.
// Formats 2, 3, 5 and 6 can then carry the layout in tables; the others give false.
bool layoutTables(const DVKExportRun* run, bool flag) {
  const int f = fmt(run);
  return flag && (f == 2 || f == 3 || f == 5 || f == 6);
}
// Format 4 with its layout kept is split into page files even if the user asked for one file, and
// an EPUB is never split. Only the remaining cases follow the preference.
bool orvaloFilePerPage(const DVKExportRun* run) {
  if (fmt(run) == 4 && run->prefs->retainLayout && run->threadMode == 0) return true;
  if (isEpubFormat(run)) return false;
  return run->prefs->filePerPage != 0;
}
// Frames count as well as page files, because the bookmark list then stands in a page of its own
// and its links must name another file.
bool orvaloLinksToPages(const DVKExportRun* run) { return orvaloFilePerPage(run) || run->prefs->useFrames; }
// Joining divided words would move text between lines, so it is off where formats 0, 1 and 4 keep
// the layout, and off in every format that preserves line breaks.
bool orvaloDehyphenate(const DVKExportRun* run) {
  const int f = fmt(run);
  if (orvaloRetainLayout(run) && (f == 0 || f == 1 || f == 4)) return false;
  return run->prefs->dehyphenation && !run->prefs->preserveLineBreaks;
}
bool orvaloCaptionsWanted(const DVKExportRun* run) { return run->prefs->includeCaptions && !orvaloRetainLayout(run); }
// Every condition has to hold. Format 4 in a page run, with layout kept, text wanted and
// outputImages at 1, gives true; the same settings with outputImages at 2, or with renderPage on,
// give false.
bool orvaloAbsoluteLayout(const DVKExportRun* run) {
  const DVKExportPrefs* p = run->prefs;
  const int images = p->outputImages;
  return !p->renderPage && (images == 0 || images == 1 || images == 5) && fmt(run) == 4 && orvaloRetainLayout(run) &&
         p->outputText;
}
bool isPlainBackgroundColour(const char* text) {
  return text && (strcasecmp(text, "white") == 0 || strcasecmp(text, "#000000") == 0);
}

// The table is indexed by the format number, so it needs an entry for each number up to
// ORVALO_FORMAT_LAST. A number outside the range, such as the -1 of a run without preferences,
// gives an empty text.
const char* orvaloFormatExtension(int32_t format) {
  static const char* const kExtensions[] = {".txt", ".html", ".html", ".html", ".html", ".epub",
                                            ".epub", ".rtf",  ".doc",  ".svd",  ".pdb",  ".txt"};
  return format >= 0 && format <= ORVALO_FORMAT_LAST ? kExtensions[format] : "";
}

// Turns the preferences into the document's feature bits. Each bit handled here must also be
// listed in the mask of loadExportConfig, or the configuration file could override the user's
// setting.
uint32_t orvaloRunFeatures(const DVKExportRun* run, int documentHasOutline) {
  const DVKExportPrefs* p = run->prefs;
  const int f = fmt(run);
  const bool retain = orvaloRetainLayout(run), absolute = orvaloAbsoluteLayout(run);
  // The start value is 0x8676FD95, and the clear calls take bits away from it. Bits 0x40 and
  // 0x8000000 are not in it, so they are added where their conditions hold.
  uint32_t bits = 0x740401u | 0x8672F995u;
  auto clear = [&](uint32_t b, bool when) {
    if (when) bits &= ~b;
  };
  clear(0x400000, f == 0 || (retain && f == 1));
  clear(0x20, !p->complexLayout || layoutTables(run, retain));
  clear(0x10, !orvaloCaptionsWanted(run));
  clear(0x1, !orvaloDehyphenate(run));
  clear(0x4, (f == 1 || f == 2 || f == 10) && !p->preserveLineBreaks);
  clear(0x80, !p->illustrations || !p->outputImages);
  clear(0x80000100, !p->ignoreText || absolute);
  // This must follow the clear above it: with ignoreText off and renderPage on, the two bits are
  // first removed and then put back, so drawing the page wins.
  if (p->renderPage) bits |= 0x80000100;
  clear(0x800, retain);
  clear(0x1000, retain || f == 5 || f == 6 || f == 10);
  clear(0x2000, !retain);
  clear(0x4000, !formatUsesClassMarkup(run));
  clear(0x8000, !p->preserveLineBreaks || (retain && (f == 0 || f == 1)));
  // The bit survives only when bookmarks are wanted and the document has no outline of its own,
  // the case in which orvaloPagesRun falls back on headings found by the analysis.
  clear(0x20000, !p->bookmarks || documentHasOutline);
  clear(0x100000, !p->interpretAsBook);
  clear(0x200000, (isHtmlFormat(run) && p->backgroundColour && *p->backgroundColour &&
                   !isPlainBackgroundColour(p->backgroundColour)) ||
                      absolute);
  clear(0x2000000, !absolute);
  if (absolute && p->rightToLeft) bits |= 0x40;
  clear(0x4000000, !p->renderPage && !(absolute && run->threadMode == 0));
  // For right-to-left output the bit is set when the layout is not kept, or when it is kept
  // through tables. Format 2 with retained layout gets it, format 4 with retained layout in a page
  // run does not.
  if (p->rightToLeft && (!retain || layoutTables(run, p->retainLayout))) bits |= 0x8000000;
  return bits;
}

// ---- Output files ----------------------------------------------------------------------------------

void orvaloSetEncoding(DVKExportRun* run, const char* encoding) {
  // Changes the preference record itself, so the run must have one. A null name means no encoding.
  // Otherwise row 0 is stored and the run keeps two spellings: "UTF-8" gives converter "UTF8" and
  // charset "utf-8", while "ISO-8859-1" keeps its converter name and gets charset "iso-8859-1".
  if (!encoding) {
    run->prefs->characterEncoding = -1;
    return;
  }
  std::string name = encoding, charset;
  for (char c : name) charset += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (charset == "utf-8" || charset == "utf8") name = "UTF8", charset = "utf-8";
  run->prefs->characterEncoding = 0;
  run->encodingConverter = name;
  run->encodingCharset = charset;
}

// Reserves a hidden temporary beside the target and lists the pair in run->files, from which
// orvaloExtractEnd renames or deletes it. An empty result means failure with the error recorded
// and nothing listed.
std::string orvaloReserveOutput(DVKExportRun* run, const std::string& target) {
  // The output is written beside its target and renamed onto it at the end of the run, so a
  // reader never sees half a file and a failed run leaves the old file in place.
  const std::string folder = folderOf(target);
  std::string name = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  // A folder of the target's name could never be replaced: the run stops before it writes.
  struct stat status {};
  if (stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    createFailed(target, EISDIR);
    return std::string();
  }
  std::string pattern = joinPath(folder, "." + name + ".XXXXXX");
  // The pattern adds eight bytes to a target that names its folder: a dot in front and seven
  // characters behind. A target of 502 bytes therefore still fits and one of 503 is refused.
  if (pattern.size() >= 511) {
    createFailed(target, ENAMETOOLONG);
    return std::string();
  }
  // mkstemp replaces the X characters in place, so from here on the pattern holds the real name of
  // the file.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    createFailed(target, errno);
    return std::string();
  }
  // mkstemp makes the file private; the export's files are ordinary files of the user.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  // Only the name is handed on. The file stays on disk, which keeps the name taken until the
  // writer opens it again.
  close(fd);
  run->files.push_back({target, pattern});
  return pattern;
}

DVKNozzle* orvaloOpenOutput(DVKExportRun* run, const std::string& target) {
  const std::string temporary = orvaloReserveOutput(run, target);
  if (temporary.empty()) return nullptr;
  DVKNozzle* nozzle = dvkFileNozzleCreate(temporary.c_str());
  if (!nozzle) {
    // errno is read first because the unlink can change it. The entry removed next is the one
    // orvaloReserveOutput has just added at the end, so the run's end does not look for a file
    // that is gone.
    const int error = errno;
    unlink(temporary.c_str());
    run->files.pop_back();
    createFailed(target, error ? error : EIO);
    return nullptr;
  }
  dvkFileNozzleSetFileType(nozzle, isRtfFamily(run) ? "RTF " : "TEXT");
  dvkNozzleSetMarkup(nozzle, isHtmlFormat(run) ? DVK_NOZZLE_MARKUP_HTML
                             : isRtfFamily(run) ? DVK_NOZZLE_MARKUP_RTF
                                                : DVK_NOZZLE_MARKUP_NONE);
  return nozzle;
}

// Pages count from 0 and file names from 1 with at least two digits: a clean name "report" with
// extension ".html" gives "report01.html" for page 0 and "report100.html" for page 99. A negative
// page asks for the name of the whole-document file, without a number.
std::string orvaloPageFileName(DVKExportRun* run, int32_t page) {
  std::string name = safeName(expandForDocument(run, page < 0 ? "[HTTP_SAFE [FILENAME]]" : "[HTTP_SAFE [CLEAN_FILENAME]]"));
  if (page >= 0) {
    char number[16];
    snprintf(number, sizeof number, "%02d", page + 1);
    name += number;
  }
  name += run->outputExtension;
  std::string path = joinPath(run->outputFolder, name);
  if (path.size() > 511) path.resize(511);
  return path;
}

// ---- Set-up and tear-down --------------------------------------------------------------------------

namespace {

// Applies the optional configuration file. A missing or unreadable one is no error: the run goes
// on with the settings it has, and the recorded error is cleared so that it is not taken for a
// failure of the export.
void loadExportConfig(DVKExportRun* run) {
  char path[1024];
  if (platFindDataFile("OrvaloX.cfg", path, sizeof path) != 0) return;
  DVKPrefs* config = nullptr;
  if (dvkPrefsLoad(&config, path, nullptr, nullptr) != 0 || !config) {
    dvkPrefsFree(config);
    dvkErrorClear();
    return;
  }
  runwayLoadLimits(run->runway, config);
  // The configuration tunes the features the export settings leave open; the bits the settings
  // decide (pictures, captions, layout, line breaks ...) stay as the settings made them.
  uint32_t features = DVK_FEATURES_DEFAULT, xfeatures = run->exportDoc->xfeatures;
  dvkPrefsGetDocFeatures(config, &features);
  dvkPrefsGetDocXFeatures(config, &xfeatures);
  // These are the bits orvaloRunFeatures decides. They are taken from the document, so that
  // function's result must already be set on it when this runs; the bits outside the mask come
  // from the configuration.
  const uint32_t decided = 0x400000u | 0x20 | 0x10 | 0x1 | 0x4 | 0x80 | 0x80000100u | 0x800 | 0x1000 | 0x2000 | 0x4000 |
                           0x8000 | 0x20000 | 0x100000 | 0x200000 | 0x2000000 | 0x40 | 0x4000000 | 0x8000000;
  features = (features & ~decided) | (run->exportDoc->features & decided);
  dvkDocSetFeatures(run->exportDoc, features, xfeatures);
  dvkPrefsFree(config);
  dvkErrorClear();
}

void freeRunObjects(DVKExportRun* run) {
  if (run->exportDoc) {
    // The statistics are released through the document, so they go first. This also runs when
    // set-up stopped half way and some of these pointers are still null; all are cleared
    // afterwards so that nothing freed stays reachable from the run.
    statsFree(run->exportDoc);
    dvkDocFree(run->exportDoc);
  }
  run->exportDoc = nullptr;
  dvkOutputMapFree(run->outputMap);
  run->outputMap = nullptr;
  dvkInputMapFree(run->inputMap);
  run->inputMap = nullptr;
  dvkStyleFree(run->style);  // frees the picture style it owns
  run->style = nullptr;
  run->picStyle = nullptr;
}

}  // namespace

// Prepares the run: runway limits, progress, document, style, maps and features, in that order
// because each step uses the earlier ones. A kind of 2 is a run over pages, any other a run over
// threads. On a failure after the document step the objects made are freed and the error is raised
// again.
int orvaloExtractBegin(DVKExportRun* run, ZPDoc* zpDoc, int kind) {
  if (!run || !run->prefs) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloExtractBegin");
    return DVK_ERR_INVALID_ARG;
  }
  DVKExportPrefs* p = run->prefs;
  istrGetEscape(&run->savedEscapeFlags, run->savedEscapeStart, run->savedEscapeEnd);
  // A runway supplied by the caller is used as it is. One made here is marked as owned and is not
  // released by orvaloExtractEnd, so a further run with the same record finds it again.
  if (!run->runway) {
    run->runway = runwayCreate(run->wordListPath.empty() ? nullptr : run->wordListPath.c_str());
    if (!run->runway) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    run->runwayOwned = 1;
  }
  Runway* runway = run->runway;
  runwaySetOutputFolder(runway, run->outputFolder.c_str());
  // orvaloRetainLayout cannot be asked yet, since threadMode is set only once the document is
  // open. The kind of run stands in for it here.
  const bool retain = p->retainLayout && fmt(run) != 10 && kind == 2;
  runwaySetLimit(runway, RUNWAY_LIMIT_TABLE_SPACING, fmt(run) == 0 && retain ? 2 : 1);
  runwaySetLimit(runway, RUNWAY_LIMIT_FONT_SIZE_DIFF, fmt(run) == 4 && retain ? 10 : 19);
  runwaySetLimit(runway, RUNWAY_LIMIT_MIN_FONT_SIZE, p->fontSizeLimit ? p->fontSizeLimit : 20);
  if (retain) {
    runwaySetLimit(runway, RUNWAY_LIMIT_BIG_GAP_RATIO, 3);
    runwayMarkLimitLoaded(runway, RUNWAY_LIMIT_BIG_GAP_RATIO);
  }
  run->progress = dvkProgressCreate(10001);
  if (!run->progress) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  dvkProgressSetCallbacks(run->progress, run->progressMessage, run->progressPercent, run->cancelTest, nullptr,
                          run->progressUser);
  run->totalBudget = 10000;
  runwayClearImageNames(runway);
  if (!run->wordMapPath.empty()) runwayLoadWordMap(runway, run->wordMapPath.c_str());
  dvkErrorClear();

  int rc = 0;
  // Drawing whole pages has to be requested when the document is opened; the full feature set
  // follows only after the outline has been counted.
  const uint32_t openFeatures = (kind == 2 && (p->renderPage || (fmt(run) == 4 && p->retainLayout)))
                                    ? uint32_t(DVK_FEATURE_FULL_PAGE_RENDER_ZONE)
                                    : 0u;
  DVKDoc* doc = zpDoc ? dvkDocCreateFromZPDoc(runway, zpDoc, openFeatures) : nullptr;
  if (doc && !run->documentPath.empty()) dvkDocSetPath(doc, run->documentPath.c_str());
  if (!doc) {
    rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  } else if (!zpDocCanCopy(dvkDocGetZPDoc(doc))) {
    // The path is copied out before the document is freed, because the message needs the name
    // afterwards. The run has not been given the document yet, so it is released here.
    char name[DVKDOC_PATH_SIZE];
    dvkDocCopyPath(doc, name);
    const char* base = strrchr(name, '/');
    dvkDocFree(doc);
    doc = nullptr;
    DVKERR(DVK_ERR_READ_FAILED, zpGStrTr("%s is protected. Extraction is not permitted"), base ? base + 1 : name);
    rc = DVK_ERR_READ_FAILED;
  }
  if (!rc) {
    run->exportDoc = doc;
    // Zero marks a page run. A thread run gets at least 1, even for a document without threads, so
    // the tests for zero still tell the two apart. The field must be set before the style and the
    // features are made, since both are given the run and the layout test reads it.
    run->threadMode = kind == 2 ? 0 : std::max<int32_t>(1, zpDocGetThreadCount(dvkDocGetZPDoc(doc)));
    run->style = orvaloCreateStyle(run, &run->outputMap);
    if (!run->style) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (!rc) {
    dvkStyleSetOutputMap(run->style, run->outputMap);
    // The pictures' types, sizes and texts come from the export settings.
    if (p->outputImages) rc = orvaloCreatePicStyle(run->style, p);
    run->picStyle = dvkStyleGetPicStyle(run->style);
    run->inputMap = rc ? nullptr : orvaloCreateInputMap(run->style);
    if (!rc && !run->inputMap) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    else if (p->userInputMap) rc = dvkInputMapMerge(run->inputMap, p->userInputMap);
  }
  if (!rc) {
    const int32_t outline = dvkDocCountBookmarks(doc);
    dvkDocSetFeatures(doc, orvaloRunFeatures(run, outline > 0), doc->xfeatures);
    dvkProgressReset(run->progress);
    runwaySetProgress(runway, run->progress);
    if (p->hyperlinks && run->threadMode == 0 && formatHasHyperlinks(run)) dvkDocAddHyperLinks(doc);
    loadExportConfig(run);
    dvkErrorClear();
    // Each page gets an equal part of the budget: four pages get 2500 of the 10000 each. The range
    // may still exceed the document here, so orvaloExportPages works this out again after limiting
    // it.
    const int32_t pages = std::max<int32_t>(1, run->lastPage - run->firstPage + 1);
    run->pageBudget = run->totalBudget / static_cast<float>(pages);
    return 0;
  }
  // The code and the message are saved before the tear-down, whose calls could replace them, and
  // raised again as the last step.
  const int saved = dvkErrorCodeOr(rc);
  std::string message = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
  freeRunObjects(run);
  runwaySetProgress(runway, nullptr);
  dvkProgressFree(run->progress);
  run->progress = nullptr;
  istrCloseConverter();
  istrSetEscape(run->savedEscapeFlags, run->savedEscapeStart, run->savedEscapeEnd);
  DVKERR(saved, "%s", message.c_str());
  return saved;
}

// Undoes the set-up and settles the files: with commit each temporary is renamed onto its target,
// without it the temporaries are deleted. A null run is accepted.
int orvaloExtractEnd(DVKExportRun* run, bool commit) {
  int rc = 0;
  if (!run) return 0;
  if (run->runway) {
    // The nozzles go first, while the document and style they write from still exist and before
    // the files under them are renamed. The runway's references to both are then dropped before
    // the objects are freed.
    runwayPopAllNozzles(run->runway);
    runwaySetDoc(run->runway, nullptr);
    runwaySetStyle(run->runway, nullptr);
  }
  freeRunObjects(run);
  run->pageStart.clear();
  run->pageEnd.clear();
  run->threadStart.clear();
  run->threadEnd.clear();
  if (run->runway) {
    runwaySetProgress(run->runway, nullptr);
    runwayClearImageNames(run->runway);
    runwayFreeCropBoxes(run->runway);
  }
  dvkProgressFree(run->progress);
  run->progress = nullptr;
  istrCloseConverter();
  istrSetEscape(run->savedEscapeFlags, run->savedEscapeStart, run->savedEscapeEnd);
  run->written.clear();
  if (commit) {
    // Each file replaces its target in one step inside the target's own folder.
    for (const DVKRunFile& file : run->files) {
      if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        const int error = errno;
        // The first failed rename decides the result, and the loop goes on. If the second of three
        // files fails, the first and third are still put in place and listed as written, and the
        // second's temporary is deleted.
        if (!rc) {
          DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("rename: %s"), strerror(error));
          rc = DVK_ERR_OPEN_FAILED;
        }
        unlink(file.temporary.c_str());
      } else {
        run->written.push_back(file.target);
      }
    }
    // With the list emptied, the deletion below finds nothing to remove after a commit.
    run->files.clear();
  }
  removeRunFiles(run);
  return rc;
}

// ---- The page walk ---------------------------------------------------------------------------------

int orvaloExportPage(DVKExportRun* run, DVKNozzle* nozzle, int32_t pageIndex, const char* path) {
  (void)nozzle;
  DVKExportPrefs* p = run->prefs;
  DVKDoc* doc = run->exportDoc;
  // A tenth of the page's share goes to analysis. With a share of 2500 and both text and pictures
  // wanted, that is 250, the text gets 0.6 of the other 2250, which is 1350, and 900 is left for
  // the pictures. With text alone the step below uses the full 2500.
  const float analysisShare = run->pageBudget * 0.1f;
  float rest = run->pageBudget - analysisShare;
  const float textShare = p->outputImages && p->outputText ? rest * 0.6f : p->outputImages ? 0 : rest;
  DVKPage* page = dvkDocGetPage(doc, pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  run->currentPage = page;
  int rc = 0;
  if (p->outputText) {
    const bool perPage = orvaloFilePerPage(run);
    DVKNozzle* file = nullptr;
    if (perPage) {
      file = orvaloOpenOutput(run, path ? path : "");
      if (!file) rc = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
      if (!rc) rc = runwayPushNozzle(run->runway, file);
      if (rc && file) file->close(file);
      // The file's head may describe the page's paragraphs: the page is analysed first.
      if (!rc) rc = analyseRunPage(run, page);
      if (!rc) rc = writeDocumentMarkup(run, 1, pageIndex);
    }
    const bool navigation = perPage && p->addPageLinks && isHtmlFormat(run);
    if (!rc && navigation) rc = writeNavigationBar(run, pageIndex, true);
    if (!rc) rc = writePageText(run, page);
    if (!rc && navigation) rc = writeNavigationBar(run, pageIndex, false);
    if (perPage && file) {
      if (!rc) rc = writeDocumentMarkup(run, 0, pageIndex);
      const int pop = runwayPopNozzle(run->runway);
      if (!rc) rc = pop;
    }
    dvkProgressStep(run->progress, textShare + analysisShare);
  }
  if (!rc && p->outputImages) {
    int32_t count = 0;
    // A null array with a negative count means failure, and a count of 0 means a page without
    // pictures. The array is freed here after writing, and the page is released only after that.
    DVKImage** pictures = dvkPageGetImages(page, 0, &count, run->picStyle);
    if (!pictures && count < 0) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    else if (count > 0) rc = orvaloWritePictures(p, run->style, run->outputFolder.c_str(), pictures, count);
    free(pictures);
  }
  run->currentPage = nullptr;
  dvkPageFree(page);
  return rc;
}

namespace {

// An EPUB is made whole by the book writer (its content, package and navigation), into the run's
// reserved file, which the run's end puts in place of the target.
int writeBook(DVKExportRun* run) {
  const std::string target = joinPath(run->outputFolder, run->outputName);
  // The book writer takes a path and not a nozzle, so the file is only reserved, not opened as an
  // output.
  const std::string temporary = orvaloReserveOutput(run, target);
  if (temporary.empty()) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  return dvkExportEpub(run->exportDoc, fmt(run), nullptr, temporary.c_str(), run->firstPage, run->lastPage, run->prefs,
                       run->progress);
}

}  // namespace

// A PalmDoc book is the run's text made into records: each text file the run wrote becomes a book
// in its place before the run's end puts it where its target is.
int orvaloConvertRunToPalmDoc(DVKExportRun* run) {
  ZPDoc* zp = dvkDocGetZPDoc(run->exportDoc);
  std::string title;
  if (ichar* value = zp ? zpDocGetInfoString(zp, "Title") : nullptr) {
    if (char* utf8 = istrtoUTF8Alloc(value)) title = utf8, free(utf8);
    free(value);
  }
  dvkErrorClear();
  for (const DVKRunFile& file : run->files) {
    std::string name = title;
    if (name.empty()) {
      name = file.target.substr(file.target.rfind('/') == std::string::npos ? 0 : file.target.rfind('/') + 1);
      // The extension is dropped from the fallback title, so "/out/story.pdb" gives "story". A dot
      // in first place is kept, since ".notes" would otherwise leave an empty title.
      if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    }
    // The conversion works on the temporary, so the text must be complete and its nozzle popped
    // before this runs. The first failure stops the loop, and the caller then discards the run.
    if (int rc = dvkDocConvertToPalmDoc(run->exportDoc, file.temporary.c_str(), name.c_str())) return rc;
  }
  return 0;
}

int orvaloWriteStyleFile(DVKExportRun* run) {
  DVKStyle* style = run->style;
  // A style without a sheet, or with the path "NONE", has no file to write, and that counts as
  // success.
  if (!style || !style->css || !style->css->path || strcmp(style->css->path, "NONE") == 0) return 0;
  runwaySetDoc(run->runway, run->exportDoc);
  const int css = CSSStyleWrite(run->exportDoc, style, run->outputFolder.c_str());
  // A style without a sheet set up has nothing to write.
  if (css && css != DVK_ERR_NO_SUCH_OBJECT) return css;
  dvkErrorClear();
  return 0;
}

void orvaloRemoveRunPictures(DVKExportRun* run) {
  // Pictures are removed only for RTF output that has both text and pictures, the case in which a
  // successful run merges them into the document. In other formats pictures written before a
  // failure stay in the folder.
  if (!run || !run->prefs || !run->runway || !isRtfFamily(run) || !run->prefs->outputImages || !run->prefs->outputText)
    return;
  std::string folder, nameTemplate;
  if (orvaloPictureFileName(run->prefs, run->outputFolder.c_str(), &folder, &nameTemplate) != 0) {
    dvkErrorClear();
    return;
  }
  int32_t count = 0;
  // The names lie one behind another, each ending in a zero byte, so adding the length plus 1
  // reaches the next: two names "a.png" and "b.png" start at offsets 0 and 6.
  const char* packed = runwayGetImageNames(run->runway, &count);
  // The names are plain file names the picture writer made, so they stay inside the folder.
  for (int32_t i = 0; i < count && packed; i++, packed += strlen(packed) + 1)
    if (*packed && !strchr(packed, '/')) unlink(joinPath(folder, packed).c_str());
}

int orvaloMergeRtfPictures(DVKExportRun* run) {
  int32_t count = 0;
  const char* packed = runwayGetImageNames(run->runway, &count);
  // The vector holds pointers into the runway's own buffer and no copies, so the image names must
  // not be cleared or extended until the merging is done.
  std::vector<const char*> names;
  for (int32_t i = 0; i < count && packed; i++, packed += strlen(packed) + 1) names.push_back(packed);
  if (names.empty()) return 0;
  dvkProgressMessage(run->progress, 1, "%s", zpGStrTr("Merging images..."));
  for (const DVKRunFile& file : run->files)
    if (int rc = orvaloInsertRtfImages(file.temporary.c_str(), names.data(), static_cast<int32_t>(names.size()), -1, 0,
                                       run->progress, 0))
      return rc;
  return 0;
}

// Writes the files of a prepared run; orvaloExtractBegin must have succeeded and the page range
// must lie within the document. The outputs stay temporaries until orvaloFinishRun. Steps after
// the first error are skipped, apart from closing the single file.
int orvaloPagesRun(DVKExportRun* run) {
  DVKExportPrefs* p = run->prefs;
  DVKDoc* doc = run->exportDoc;
  // A book is made whole by its own writer, so the statistics, bookmark and page steps below do
  // not apply to it.
  if (isEpubFormat(run)) return writeBook(run);
  tBookmarksWritten = false;
  const int32_t outline = dvkDocCountBookmarks(doc);
  const bool noOutline = outline <= 0 && p->bookmarks;
  const float start = dvkProgressGetDone(run->progress);
  // The font statistics come first: bands and font indexes read the body size and the fonts of
  // every page written (of the whole document when the style has font bands).
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(doc));
  // Font bands compare sizes across the document. Exporting 3 pages of a 200-page document gathers
  // statistics from all 200 when the style has two or more bands, and from the 3 otherwise.
  const bool whole = dvkStyleGetFontBandCount(run->style) >= 2 && p->outputText;
  int rc = 0;
  for (int32_t n = whole ? 0 : run->firstPage; n <= (whole ? count - 1 : run->lastPage) && !rc; n++)
    rc = statsGatherPage(doc, n);
  if (rc) return rc;
  statsReorder(doc);
  runwaySetStyle(run->runway, run->style);
  dvkStyleResetFormatting(run->style);
  // With a single file the nozzle stays on the stack for the whole walk and the pages write into
  // it. With one file per page orvaloExportPage pushes and pops its own.
  const bool single = p->outputText && !orvaloFilePerPage(run);
  if (single) {
    DVKNozzle* file = orvaloOpenOutput(run, joinPath(run->outputFolder, run->outputName));
    if (!file) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
    if ((rc = runwayPushNozzle(run->runway, file)) != 0) {
      file->close(file);
      return rc;
    }
    rc = writeDocumentMarkup(run, 1);
  }
  if (!rc && p->outputText && p->bookmarks) {
    if (orvaloLinksToPages(run)) {
      // With an outline the bookmark page can be written now. Without one it waits until after the
      // walk, when the pages have been analysed and their headings are known.
      if (outline > 0 && !noOutline) rc = writeBookmarkPage(run, false);
    } else if (noOutline) {
      rc = analyseForBookmarks(run);
      if (!rc && single) rc = writeBookmarkList(run, true);
    } else if (single) {
      rc = writeBookmarkList(run, false);
    }
  }
  for (int32_t n = run->firstPage; n <= run->lastPage && !rc; n++) {
    dvkProgressMessage(run->progress, 1, zpGStrTr("Outputting page...%d"), n + 1);
    const float before = dvkProgressGetDone(run->progress);
    const std::string path = orvaloFilePerPage(run) ? orvaloPageFileName(run, n) : std::string();
    rc = orvaloExportPage(run, nullptr, n, path.c_str());
    // The progress is set to the exact end of the page's share, whatever the page reported itself,
    // so pages without pictures do not fall behind.
    if (!rc) dvkProgressSetDone(run->progress, before + run->pageBudget);
    // A cancel is noticed after a page is complete and becomes an error, so the files already
    // written are discarded with the rest of the run.
    if (!rc && cancelled(run)) {
      DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("Cancelled"));
      rc = DVK_ERR_CANCEL;
    }
  }
  if (single) {
    if (!rc) rc = writeDocumentMarkup(run, 0);
    // The pop matches the push made before the walk and is needed after a failure too. It also has
    // to come before the PalmDoc and RTF steps, which open the finished temporaries by name.
    const int pop = runwayPopNozzle(run->runway);
    if (!rc) rc = pop;
  }
  // Pages drawn into one TIFF file become that file once the last is in.
  if (!rc && p->outputImages && p->imageFormat == 3 && p->renderPage)
    rc = orvaloFinishMultiPageTiff(p, run->style, run->exportDoc, run->outputFolder.c_str());
  // With links into the pages, headings the analysis found get a bookmark page after the pages.
  if (!rc && p->outputText && p->bookmarks && orvaloLinksToPages(run) && noOutline) rc = writeBookmarkPage(run, true);
  if (!rc && p->bookmarks && p->useFrames && tBookmarksWritten) rc = writeFramesIndex(run);
  if (!rc && p->outputText) rc = orvaloWriteStyleFile(run);
  // This and the RTF step rework the temporaries in run->files, so a failure in either still
  // leaves the old targets in place.
  if (!rc && isPalmDocFormat(run)) rc = orvaloConvertRunToPalmDoc(run);
  if (!rc && isRtfFamily(run) && p->outputImages && p->outputText) rc = orvaloMergeRtfPictures(run);
  if (!rc && dvkProgressGetDone(run->progress) < start + run->totalBudget)
    dvkProgressSetDone(run->progress, start + run->totalBudget);
  return rc;
}

// The complete page export: set-up, limiting the range, checks, the walk and the tear-down. Once
// the set-up has succeeded, each way out passes through orvaloFinishRun, which the checks rely on
// to release what was made.
int orvaloExportPages(DVKExportRun* run, ZPDoc* zpDoc) {
  if (!run || !run->prefs || !zpDoc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloExportPages");
    return DVK_ERR_INVALID_ARG;
  }
  if (run->outputExtension.empty()) run->outputExtension = orvaloFormatExtension(run->prefs->outputFormat);
  int rc = orvaloExtractBegin(run, zpDoc, 2);
  if (rc) return rc;
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(run->exportDoc));
  // The first page is limited before the last, because it is the last page's lower bound. In a
  // document of 10 pages, 5 to 99 becomes 5 to 9, and 7 to 3 becomes the single page 7.
  run->firstPage = std::clamp(run->firstPage, 0, count - 1);
  run->lastPage = std::clamp(run->lastPage, run->firstPage, count - 1);
  run->pageBudget = run->totalBudget / static_cast<float>(run->lastPage - run->firstPage + 1);
  if (!run->prefs->outputText && !run->prefs->outputImages) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr("Nothing to export: neither text nor pictures"));
    rc = DVK_ERR_INVALID_ARG;
  } else if (!orvaloFilePerPage(run) && run->prefs->outputText && run->outputName.empty()) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloExportPages: no output file name");
    rc = DVK_ERR_INVALID_ARG;
  }
  if (!rc) rc = orvaloPagesRun(run);
  return orvaloFinishRun(run, rc);
}

int orvaloFinishRun(DVKExportRun* run, int rc) {
  // The error of the walk outlives the tear-down.
  const std::string message = rc && dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
  // The pictures go before the tear-down, which clears the runway's list of image names and would
  // leave nothing to say which files to delete.
  if (rc) orvaloRemoveRunPictures(run);
  // Only a walk without an error is committed. The walk's code takes precedence over the
  // tear-down's; after a successful walk a failed rename is what the caller gets.
  const int end = orvaloExtractEnd(run, rc == 0);
  if (rc) {
    DVKERR(rc, "%s", message.c_str());
    return rc;
  }
  return end;
}
