// What the commands of tvtool share: the command table, the parsed arguments, usage errors and
// opening a document with the password given on the command line.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pdf/zpd.h"
#include "pdf/setup/zpsetup.h"

struct ZPDoc;
struct ZPPage;
struct ZPVisual;
struct TvArgs;

// An option of a command: "--name VALUE..." (values 0 for a flag, -1 for one or more words up to
// the next option). "--name=VALUE" gives the first value in the same word. shortName is a one-letter form ("-o") or null.
struct TvOption {
  const char* name;
  int values;
  const char* shortName;
  bool repeats = false;  // may be given more than once; every use is in TvArgs::options
};

struct TvCommand {
  const char* name;
  const char* synopsis;  // the arguments after the command name
  const char* summary;   // one line for the command list
  const char* details;   // what "tvtool help COMMAND" adds below the synopsis
  std::vector<const char*> positional;  // the names of the positional arguments, in order
  int minPositional;
  int maxPositional;  // -1: any number
  std::vector<TvOption> options;  // --password is added for every command that reads a file
  bool readsFiles;
  int (*run)(TvArgs& args);
};

// A command defined in its own file registers itself there with a static object of this type:
//   static TvCommandRegistration reg({"name", "SYNOPSIS", "summary", "details", {...}, 1, 1, {}, true, run});
// It is listed after the commands of the table in main.cpp.
struct TvCommandRegistration {
  explicit TvCommandRegistration(TvCommand command);
};

// The arguments of one command line, split into positional arguments and options.
struct TvArgs {
  const TvCommand* command = nullptr;
  std::vector<const char*> positional;
  std::vector<std::pair<std::string, std::vector<const char*>>> options;

  bool has(const char* name) const;
  // The first value of the option (of its first use); null when it was not given.
  const char* value(const char* name, size_t index = 0) const;
  const char* password() const { return value("password"); }
};

// Prints the recorded error as "error CODE: MESSAGE" on standard error; the exit status 1.
int tvtoolError();
// tvtoolError for a document that did not open: when a password is missing or wrong, the line
// also says how to give it.
int tvtoolOpenError();

// One page's display list as a printing command reads it.
struct TvPageList {
  ZPPage* page = nullptr;   // released by tvtoolPageListFinish
  ZPVisual* first = nullptr;
  int status = 0;           // the error of reading the content, 0 when it was read to its end
  std::string why;          // its message, taken before printing asks the fonts for more
};

// Reads page n (0-based) into list. 0, or the error of getting the page (printed as "page N: ...").
int tvtoolPageListOpen(ZPDoc* doc, int32_t n, TvPageList* list);
// Writes the page's content again from its display list now (marked edited while it is written,
// the change log naming it) so that the save takes it as it is. 0, or the error code with its
// message in *why.
int tvtoolWritePageNow(ZPDoc* doc, ZPPage* page, const char** why);
// Prints the reading error (if any) as "page N: error CODE: WHY" on standard error after what was
// printed of the page, and releases the page; the page's status.
int tvtoolPageListFinish(int32_t n, TvPageList* list);

// Prints "tvtool COMMAND: MESSAGE", the command's synopsis and where help is, on standard error;
// the exit status 2.
int tvtoolUsageError(const TvCommand* command, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A page number argument (from 1); false after printing the usage error that names it.
bool tvtoolPageNumber(const TvArgs& args, const char* name, const char* text, int32_t* out);

// FILE (the first argument) opened, with the 1-based page number read from pageText checked
// against its page count; NULL with the command's exit status in *status when the file cannot be
// opened or the page is past its last one.
struct ZPDoc;
ZPDoc* tvtoolOpenAtPage(const TvArgs& args, const char* pageText, int32_t pageNumber, int* status);

// The option as TOP,LEFT,BOTTOM,RIGHT in points with TOP above BOTTOM and RIGHT past LEFT; false,
// with the usage error reported, when it is missing or is not such a box.
bool tvtoolBoxOption(const TvArgs& args, const char* name, float box[4]);

// X0,Y0,X1,Y1 (four comma-separated reals, corners in either order) as a rectangle with an area;
// false otherwise.
struct ZPRect;
bool tvtoolRectArg(const char* text, ZPRect* out);

// Whether the text ends with the ending, letters compared without case (file extensions).
bool tvtoolEndsWithNoCase(const std::string& text, const char* ending);

// A real with the fewest digits that read back as the same float, locale-free.
std::string tvtoolNumber(float value);
// UTF-8 text in double quotes, with quotes, backslashes and control bytes escaped (\n, \xHH), so
// that one printed line holds one value.
std::string tvtoolQuoted(const std::string& utf8);

// The whole text as a decimal whole number from min to max (no sign, spaces or other characters
// around it); false, *out unchanged, otherwise. Number arguments are read locale-free.
bool tvtoolParseInt(const char* text, int32_t min, int32_t max, int32_t* out);
// The whole text as a finite real number; false otherwise.
bool tvtoolParseReal(const char* text, double* out);

// Checks a page-range argument before anything is opened; false after printing the usage error
// that names it and says why.
bool tvtoolRangeArg(const TvArgs& args, const char* name, const char* text);

// Offers the password (null: none) to every file opened from now on in this engine context.
// 0, or the error (recorded).
int tvtoolSetPassword(const char* password);

// The engine context of the calling thread for the life of a command, with the command's password
// (if any) offered to every file opened.
struct EngineScope {
  int status = zpdInit();
  explicit EngineScope(const char* password = nullptr);
  ~EngineScope();
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;
};

// What an edit given to tvtoolEditAndSave returns when it has printed a usage error about the
// document it was given.
constexpr int TVTOOL_USAGE_REFUSED = -2;
// Opens IN (positional 0), applies the edit and saves the document as OUT (positional 1); prints
// the page count and the output. The exit status.
int tvtoolEditAndSave(const TvArgs& args, const std::function<int(ZPDoc*)>& edit);
// The 1-based pages of a range in a document of pageCount pages, sorted and without repeats; a page
// past the end is the engine's error 19.
int tvtoolRangePages(const char* text, int32_t pageCount, std::set<int64_t>* pages);

// The commands.
int tvtoolInfo(TvArgs& args);
int tvtoolLoadAll(TvArgs& args);
int tvtoolSave(TvArgs& args);
int tvtoolSubsetFonts(TvArgs& args);
int tvtoolDelete(TvArgs& args);
int tvtoolInsertBlank(TvArgs& args);
int tvtoolInsertImagePage(TvArgs& args);
int tvtoolMove(TvArgs& args);
int tvtoolExtract(TvArgs& args);
int tvtoolSplit(TvArgs& args);
int tvtoolAcross(TvArgs& args);
int tvtoolInsert(TvArgs& args);
int tvtoolJoin(TvArgs& args);
int tvtoolLabels(TvArgs& args);
int tvtoolAnnots(TvArgs& args);
int tvtoolOutline(TvArgs& args);
int tvtoolArticles(TvArgs& args);
int tvtoolContentBox(TvArgs& args);
int tvtoolArticleAdd(TvArgs& args);
int tvtoolArticleDelete(TvArgs& args);
int tvtoolArticleInfo(TvArgs& args);
int tvtoolLinkAdd(TvArgs& args);
int tvtoolSynthBookmarks(TvArgs& args);
int tvtoolOutlineEdit(TvArgs& args);
int tvtoolParsedAnnots(TvArgs& args);
int tvtoolAnnotEdit(TvArgs& args);
int tvtoolAnnotate(TvArgs& args);
int tvtoolResPages(TvArgs& args);
int tvtoolTrace(TvArgs& args);
int tvtoolText(TvArgs& args);
int tvtoolAnalyse(TvArgs& args);
// The text of the pages (or of page only, from 1; 0 for all) in the reading order of their
// galleys: what tvtool text --reading-order prints.
int tvtoolReadingOrderText(TvArgs& args, int32_t only);
int tvtoolFonts(TvArgs& args);
int tvtoolInstalledFonts(TvArgs& args);
int tvtoolRewrite(TvArgs& args);
int tvtoolEditOpen(TvArgs& args);
int tvtoolFind(TvArgs& args);
int tvtoolEditObjects(TvArgs& args);
int tvtoolExtractObjects(TvArgs& args);
int tvtoolRender(TvArgs& args);
int tvtoolTiff2Pdf(TvArgs& args);
int tvtoolInsertImage(TvArgs& args);
int tvtoolPal2Rgb(TvArgs& args);
int tvtoolCharImage(TvArgs& args);
int tvtoolCharScale(TvArgs& args);
int tvtoolImages(TvArgs& args);
int tvtoolResampleImages(TvArgs& args);
int tvtoolPictureConvert(TvArgs& args);
int tvtoolStripes(TvArgs& args);
int tvtoolZone(TvArgs& args);
int tvtoolRotate(TvArgs& args);
int tvtoolResize(TvArgs& args);
int tvtoolCrop(TvArgs& args);
int tvtoolWatermark(TvArgs& args);
int tvtoolUnwatermark(TvArgs& args);
int tvtoolOpacityGroup(TvArgs& args);
int tvtoolEmbedFont(TvArgs& args);
int tvtoolPreflight(TvArgs& args);
int tvtoolPageAttrs(TvArgs& args);
int tvtoolHideText(TvArgs& args);
int tvtoolOutlineText(TvArgs& args);
int tvtoolMargins(TvArgs& args);
int tvtoolSetInfo(TvArgs& args);
// The layers of a document: the Order tree, and renaming.
int tvtoolLayers(TvArgs& args);
int tvtoolLayerRename(TvArgs& args);
int tvtoolFontReport(TvArgs& args);
int tvtoolReplaceFont(TvArgs& args);
int tvtoolEmbedFonts(TvArgs& args);
int tvtoolPdfaFonts(TvArgs& args);
int tvtoolHyphenate(TvArgs& args);
int tvtoolStyles(TvArgs& args);
int tvtoolSetStyle(TvArgs& args);
int tvtoolFlow(TvArgs& args);
int tvtoolHit(TvArgs& args);
int tvtoolFieldBox(TvArgs& args);
int tvtoolReplace(TvArgs& args);
int tvtoolFillTemplate(TvArgs& args);
int tvtoolTagFields(TvArgs& args);
int tvtoolFields(TvArgs& args);
int tvtoolRuns(TvArgs& args);
int tvtoolType(TvArgs& args);
int tvtoolRedact(TvArgs& args);
int tvtoolBoxImage(TvArgs& args);
// The object tool's numbering modes (cmd_numbering.cpp).
int tvtoolTabOrder(TvArgs& args);
int tvtoolNameImages(TvArgs& args);
// Taking back a picture edited outside.
int tvtoolImageReplace(TvArgs& args);
// The document colour catalogue (swatches).
int tvtoolSwatches(TvArgs& args);
// Colour replacement over pages.
int tvtoolReplaceColour(TvArgs& args);
