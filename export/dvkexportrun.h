// The export run: the pages (or the article threads) of a document written as plain text, HTML,
// RTF, DOC or SYLK through the format's built-in template, as one file or one file per page or
// article, in the encoding the user chose. The window's Export commands fill a DVKExportRun from
// the export preferences and call orvaloExportPages or orvaloExportThreads.
//
// Every output file is written beside its target under a temporary name and replaces the target
// only when the whole run succeeded; a failed run leaves the targets as they were.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/dvkprogress.h"
#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKExportPrefs;
struct DVKInputMap;
struct DVKNozzle;
struct DVKOutputMap;
struct DVKPage;
struct DVKPicStyle;
struct DVKProgress;
struct DVKStyle;
struct Runway;
struct ZPDoc;

// Output format codes ("Output Format").
enum {
  ORVALO_FORMAT_TEXT = 0, ORVALO_FORMAT_HTML = 1, ORVALO_FORMAT_HTML32 = 2, ORVALO_FORMAT_HTML_FONTS = 3,
  ORVALO_FORMAT_HTML_CSS = 4, ORVALO_FORMAT_EPUB = 5, ORVALO_FORMAT_EPUB_CSS = 6, ORVALO_FORMAT_RTF = 7,
  ORVALO_FORMAT_DOC = 8, ORVALO_FORMAT_SVD = 9, ORVALO_FORMAT_PALMDOC = 10, ORVALO_FORMAT_SYLK = 11,
  ORVALO_FORMAT_LAST = 11,
};

// One output file of a run: written at `temporary` (in the target's own folder), renamed to
// `target` when the run succeeds.
struct DVKRunFile {
  std::string target;
  std::string temporary;
};

// The run fields the export reads and writes beside the export preferences.
struct DVKExportRun {
  DVKExportPrefs* prefs = nullptr;      // borrowed; a thread run sets its retainLayout to 0
  int32_t firstPage = 0, lastPage = 0;  // 0-based, inclusive
  std::string outputFolder;             // folder of the output files
  std::string outputName;               // the single output file's name (per-page output: unused)
  std::string outputExtension;          // per-page and auxiliary names; empty: the format's
  std::string wordListPath, wordMapPath;
  // The document's file name as the output's names and the file-name macros take it; empty: the
  // name of the active document.
  std::string documentPath;
  // The chosen encoding (prefs->characterEncoding 0 or more): the converter's name, the charset
  // name written into HTML and the RTF font character set. The user interface fills them from
  // its table of encodings.
  std::string encodingConverter, encodingCharset;
  int32_t encodingFontCharset = 0;

  Runway* runway = nullptr;
  int runwayOwned = 0;
  DVKDoc* exportDoc = nullptr;
  DVKPage* currentPage = nullptr;
  DVKStyle* style = nullptr;
  DVKOutputMap* outputMap = nullptr;
  DVKInputMap* inputMap = nullptr;
  DVKPicStyle* picStyle = nullptr;
  int32_t threadMode = 0;     // 0 page run; thread run: the number of threads (1 when none)
  DVKProgress* progress = nullptr;
  // The caller's progress display (the window's progress dialog): it hears the run's messages and
  // percentages and may cancel it (cancelTest answering nonzero); each may be NULL.
  DVKProgressMessageFn progressMessage = nullptr;
  DVKProgressPercentFn progressPercent = nullptr;
  DVKProgressCancelFn cancelTest = nullptr;
  void* progressUser = nullptr;
  float totalBudget = 10000, pageBudget = 0, extraBudget = 0;
  std::string pageStart, pageEnd, threadStart, threadEnd;

  std::vector<DVKRunFile> files;  // the run's output files, in the order they were opened
  std::vector<std::string> written;  // after a successful run: the targets it wrote
  // The encoding convention of the thread before the run, put back by the tear-down.
  int savedEscapeFlags = 0;
  char savedEscapeStart[20] = {}, savedEscapeEnd[20] = {};
};

// ---- Derived settings ------------------------------------------------------------------------
bool isEpubFormat(const DVKExportRun* run);
bool isHtmlFormat(const DVKExportRun* run);
bool isPalmDocFormat(const DVKExportRun* run);
bool isRtfFamily(const DVKExportRun* run);
bool formatHasHyperlinks(const DVKExportRun* run);
bool formatUsesClassMarkup(const DVKExportRun* run);
bool orvaloHasMarkupText(const DVKExportRun* run);
bool orvaloRetainLayout(const DVKExportRun* run);
bool layoutTables(const DVKExportRun* run, bool flag);
bool orvaloFilePerPage(const DVKExportRun* run);
bool orvaloLinksToPages(const DVKExportRun* run);
bool orvaloDehyphenate(const DVKExportRun* run);
bool orvaloCaptionsWanted(const DVKExportRun* run);
bool orvaloAbsoluteLayout(const DVKExportRun* run);
bool isPlainBackgroundColour(const char* text);
// The format's extension (".txt", ".html", ".rtf", ".doc", ".svd", ".pdb", ".epub"); "" for an
// unknown format.
const char* orvaloFormatExtension(int32_t format);
// The document feature bits the run sets before it analyses (from the defaults and the settings).
uint32_t orvaloRunFeatures(const DVKExportRun* run, int documentHasOutline);

// ---- Template selection, encodings and character maps -----------------------------------------
// The style of the run's format with its output map (outputMap receives it; the style does not
// own it) and picture style; NULL with the error recorded (24 "Invalid output format request." for
// a format above 11).
DVKStyle* orvaloCreateStyle(DVKExportRun* run, DVKOutputMap** outputMap);
// Opens the thread's converter and sets its escape convention for the run's format and encoding.
int orvaloSetEncoding(DVKExportRun* run);
void orvaloSetPageSeparators(DVKExportRun* run, DVKStyle* style);
std::string orvaloIncludeMacro(const char* fileName, bool leading);
// The input map of the export (font maps of the Symbol and Zapf Dingbats fonts); NULL with the
// error recorded.
DVKInputMap* orvaloCreateInputMap(DVKStyle* style);

// Built-in output maps (each with the control characters 0-31 turned into a space).
enum {
  ORVALO_MAP_TEXT = 0, ORVALO_MAP_TEXT_ENCODED, ORVALO_MAP_HTML, ORVALO_MAP_HTML_ENCODED, ORVALO_MAP_RTF,
  ORVALO_MAP_SYLK, ORVALO_MAP_SYLK_ENCODED,
};
DVKOutputMap* orvaloOutputMapFromTable(int32_t table);

// HTML pieces shared by the templates.
std::string orvaloHtmlPictureSource(const DVKExportRun* run);
std::string orvaloHtmlCharsetMeta(const DVKExportRun* run);
std::string orvaloHtmlBody(const DVKExportRun* run);

// ---- The run ------------------------------------------------------------------------------------
// The page export: set-up (kind 2), page walk, tear-down. Output files replace their targets only
// when the run succeeds. 0 or the first error: 11 "%s is protected. Extraction is not permitted"
// for a document that forbids copying (no file is written), 16 for an output that cannot be made,
// 24 for an unknown format, 31 when cancelled.
int orvaloExportPages(DVKExportRun* run, ZPDoc* zpDoc);
// Set-up shared by every run over the document (kind 2 page run, 1 thread run).
int orvaloExtractBegin(DVKExportRun* run, ZPDoc* zpDoc, int kind);
// Tear-down; commit: rename the run's files onto their targets (else remove them). The first
// rename failure's code (5), or 0.
int orvaloExtractEnd(DVKExportRun* run, bool commit);
// The end of a run whose work gave rc: a failed run removes the pictures it wrote and tears down
// without committing, its error outliving the tear-down (rc returned); a run that worked commits
// (the tear-down's result returned).
int orvaloFinishRun(DVKExportRun* run, int rc);
int orvaloPagesRun(DVKExportRun* run);
int orvaloExportPage(DVKExportRun* run, DVKNozzle* nozzle, int32_t page, const char* path);
// The path of a per-page file (page 0-based; -1 the whole document): the folder, the document's
// file name made safe for links, the 1-based page number in at least two digits, the extension.
std::string orvaloPageFileName(DVKExportRun* run, int32_t page);
// A file nozzle for the target path of the run: opened on a new temporary file beside it, its file
// type and markup set for the format. NULL with 16 "'%s'. %s" recorded.
DVKNozzle* orvaloOpenOutput(DVKExportRun* run, const std::string& target);
// The run writes in the encoding (an ICU or iconv name; "UTF-8" in any case is UTF-8), which HTML
// names in its charset line; NULL: the thread's convention, and no charset line.
void orvaloSetEncoding(DVKExportRun* run, const char* encoding);
// A new temporary file beside the target, which the run's end puts in its place when the run
// succeeds (removed otherwise); its path, or empty with 16 "'%s'. %s" recorded.
std::string orvaloReserveOutput(DVKExportRun* run, const std::string& target);
// RTF files carry their pictures inside: the template tagged each picture's file name, and the
// pictures the run wrote go into every RTF file of the run that names them. 0 or the error.
int orvaloMergeRtfPictures(DVKExportRun* run);
// The style sheet file the style's pages link to, in the output folder; nothing for a style
// without one. 0 or the error.
int orvaloWriteStyleFile(DVKExportRun* run);
// After a failed or cancelled run of the RTF family: the picture files it wrote to be merged into
// its RTF files, which are not written, are removed.
void orvaloRemoveRunPictures(DVKExportRun* run);
// Each text file of the run becomes a PalmDoc book in its place, titled by the document's Title
// entry, else the target's name without extension. 0 or the error.
int orvaloConvertRunToPalmDoc(DVKExportRun* run);

// ---- Export by article threads ------------------------------------------------------------------
// Every article thread (allThreads) or those whose first bead lies on the page run->firstPage
// (the caller's current page): one file, or one file per article ("_T01", "_T02" ... by thread number) with per-article output.
int orvaloExportThreads(DVKExportRun* run, ZPDoc* zpDoc, bool allThreads);
// The path of an article's file (number 1-based) with per-article files; otherwise the single
// file's name with the anchor "#article_NN".
std::string orvaloThreadFileName(DVKExportRun* run, int32_t number);
