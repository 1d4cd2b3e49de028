// The settings of the calling thread's core context (pdf/zpd.h): only what is truly the process's
// or the thread's. State that belongs to one operation or one editor lives in that record instead:
// the typing state and the text editor's options in the typing session (text/zptyping.h), a find's
// options in its context (DVKFind, edit/dvkfind.h), a replacement's state in its record
// (ZPReplaceInfo, edit/zpreplace.h).
//
// Every thread that uses the engine has a context of its own, and nothing here is shared between
// threads: the application sets its configuration and its preferences on the thread that opens its
// documents; a worker starts from the defaults and sets what its work needs. The groups, and why
// each is the thread's:
// - Engine configuration: folders, font sources, dictionaries, the application's identity, the
//   passwords and the limits. Set once at start-up or from a tool's options; every layer reads them
//   and no record below the application could carry them.
// - How pages are read, written and shown: the user's preferences for page analysis and text
//   layout, for saving, and for drawing. They hold for every document of the thread, and their
//   readers sit deep in the content, text and font layers.
// - Operation switches: one operation sets them around a call chain and restores them after it,
//   every way out included, because the layers that read them lie below the operation and take no
//   record of it.
// - Counters and scratch areas: numbers unique among the thread's documents, and areas that a
//   caller empties before one operation and redraws after it.
// - Fixed switches: values nothing changes, named so that the code reading them says what it
//   depends on.
#pragma once
#include <cstdint>
#include "pdf/zpd.h"
#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct ZPColour;
struct DVKInputMap;
struct DVKHyphenDict;
struct ZPECNamePair;
struct FT_LibraryRec_;

// The switches' initial values in a new context (used by zpdInitObjects, so that the object layer
// alone reads them as the engine does).
void zpSettingsDefaults(ZPGlobal* g);
// Sets the engine's initial values of a new context and makes its display colours (used by zpdInit,
// after zpSettingsDefaults); 0 or 4.
int zpSettingsInit(ZPGlobal* g);
// Frees what the settings own (colours, lists, names) and wipes the passwords (used by zpdTerm).
void zpSettingsFree(ZPGlobal* g);

// Every setter returns the previous value so that a caller can restore it after a scoped change.
// Setters marked 0/1 store 1 for any non-zero value. Most settings live in the context: without one
// a setter does nothing and a getter gives 0 (or an empty text). Those marked per thread live beside
// it and hold without one.

// ---- Engine configuration: folders, texts and lists --------------------------------------------
// Folders keep at most 511 characters.

// 0 when unchanged or when the encoding names were read; 15 when the folder does not exist (it stays
// set); else the error of reading the encoding names.
int zpSetCMapFolder(const char* path);
const char* zpGetCMapFolder();
int zpSetUniFontPath(const char* path);  // 0, or DVK_ERR_OPEN_FAILED when the folder does not exist
                                         // (it stays set)
const char* zpGetUniFontPath();
void zpSetFontFolder(const char* path);
const char* zpGetFontFolder();
void zpSetFontCacheFolder(const char* path);
const char* zpGetFontCacheFolder();
// Keeps the paths that exist and have 4 characters or more; 0, or DVK_ERR_OPEN_FAILED for a NULL
// path in the list. With no paths or a count of 0 the list is emptied and the current error code is
// returned.
int zpSetSystemFontPath(const char* const* paths, int32_t count);
char** zpGetSystemFontPath(int32_t* count);

DVKHyphenDict* zpGetHyphenDict();
// Gives back the dictionary the context held and, with a non-empty path, takes the shared one of
// that pattern file for layout. 0, or the error of getting it (the context then holds none).
int zpSetHyphenDict(const char* path);

// The change-log user name: held as UTF-8 of at most 99 bytes (whole characters).
void zpSetUserName(const ichar* name);
const char* zpGetUserName();

// Stores the path of the last-opened-file record (NULL keeps it) and deletes that file; returns the
// deletion's result (0, or the error code when an existing file could not be deleted).
int zpSetLastOpenedFile(const char* path);
const char* zpGetLastOpenedFile();
// The first line of the record (at most 511 bytes) as 16-bit text in buffer (512 units); empty when
// the file cannot be read.
ichar* zpGetLastOpenedName(ichar* buffer);

// Passwords are held in memory only, at most 127 units; NULL empties. The old text is wiped first.
void zpSetUserPassword(const ichar* text, int64_t length);
void zpSetOwnerPassword(const ichar* text, int64_t length);
// Copies the password and its terminator into buffer (128 units); returns the length (0 for NULL).
int64_t zpGetUserPassword(ichar* buffer);
int64_t zpGetOwnerPassword(ichar* buffer);

// At most 49, 19 and 49 characters.
void zpSetAppName(const char* name);
void zpSetAppVersion(const char* version);
void zpSetAppPlatform(const char* platform);
const char* zpGetAppName();
const char* zpGetAppVersion();
const char* zpGetAppPlatform();

// Frees the previous stamps and allocates a zeroed array for count names; 0 or 4.
int zpSetUserStamps(int32_t count);
void zpFreeUserStamps();
ichar** zpGetUserStamps(int32_t* count);
// A new UTF-8 copy of a stamp name (caller frees); NULL beyond the count.
char* zpGetUserStampName(int32_t index);
void zpSetUserStampFolder(const char* folder);  // at most 519 bytes
const char* zpGetUserStampFolder();

// The three font family names lists, read once per thread (NULL lists when unavailable).
void zpGetFontFamilyNames(ichar*** list1, ichar*** list2, ZPStyleWord** list3);

// The encoding-names table read from the CMap folder; setting frees the previous pair. Both tolerate a
// thread without a context.
void zpSetEncodingNames(ZPECNamePair* table, char* block);
ZPECNamePair* zpGetEncodingNames();

FT_LibraryRec_* zpGetFTLibrary();

// ---- Engine configuration: fonts and limits ----------------------------------------------------

// Copies at most 99 bytes.
void zpSetDefaultFont(const char* name);
const char* zpGetDefaultFont();
ZPFontListFilter zpSetDefaultFontListFilter(ZPFontListFilter filter);
ZPFontListFilter zpGetFontListFilter();
DVKInputMap* zpSetInputMap(DVKInputMap* map);
DVKInputMap* zpGetInputMap();
int32_t zpSetNoSystemFonts(int32_t value);
int32_t zpGetNoSystemFonts();
int32_t zpSetUseFontAliases(int32_t value);
int32_t zpGetUseFontAliases();

int32_t zpSetComplexityLimit(int32_t limit);
int32_t zpGetComplexityLimit();
// Milliseconds after which the text-gap search of a page gives up and records nothing (default
// 11000; 0 for no limit; a negative value counts as 0). Per thread; the setter returns the
// previous value.
int32_t zpSetTextGapTimeLimit(int32_t milliseconds);
int32_t zpGetTextGapTimeLimit();
// The clock of that limit, in milliseconds of a monotonic clock. Tests replace it per thread; NULL
// restores the real one. The setter returns the previous clock.
using ZPTextGapClock = int64_t (*)();
ZPTextGapClock zpSetTextGapClock(ZPTextGapClock clock);
int64_t zpTextGapClockNow();
// Memory the undo stack of a document may hold, in bytes (default 64 MiB; 0 for no cap; a negative
// value counts as 0). When a new record takes the stack over it, its oldest steps go. Per thread;
// the setter returns the previous value.
int64_t zpSetUndoMemoryLimit(int64_t bytes);
int64_t zpGetUndoMemoryLimit();

// ---- How pages are read: page analysis and text layout -----------------------------------------

uint8_t zpSetDetectUnderlines(uint8_t value);
uint8_t zpGetDetectUnderlines();
uint8_t zpSetDetectTabs(uint8_t value);
uint8_t zpGetDetectTabs();
uint8_t zpSetDoBullets(uint8_t value);
uint8_t zpGetDoBullets();
uint8_t zpSetDetectTables(uint8_t value);
uint8_t zpGetDetectTables();
uint8_t zpSetDetectBold(uint8_t value);
uint8_t zpGetDetectBold();
uint8_t zpSetMakeTextLines(uint8_t value);
uint8_t zpGetMakeTextLines();
uint8_t zpSetWrapSingleLineParas(int value);  // 0/1
uint8_t zpGetWrapSingleLineParas();
// Tolerate a thread without a context (nothing happens, 0).
uint8_t zpSetBidi(int value);  // 0/1
uint8_t zpGetBidi();
uint8_t zpSetTranslating(uint8_t value);
uint8_t zpGetTranslating();
int32_t zpSetRemoveRedundantClips(int32_t value);
// Clips that hide edited text are removed after a replacement. The same switch as
// zpGetDeleteTextClips, named as the replace code uses it.
uint8_t zpSetRemoveTextClips(uint8_t value);
uint8_t zpGetRemoveTextClips();
uint8_t zpClearThinImages();
uint8_t zpGetThinImages();
uint8_t zpSetNoImages(uint8_t value);
uint8_t zpGetNoImages();
uint8_t zpSetNoText(uint8_t value);
uint8_t zpGetNoText();
uint8_t zpSetReshapeRuns(uint8_t value);
uint8_t zpGetReshapeRuns();
uint8_t zpSetTransformGalleyContent(uint8_t value);
uint8_t zpGetTransformGalleyContent();
// Path bounds without the half line width that strokes add (0 at start-up).
uint8_t zpSetPlainBBoxes(uint8_t value);
uint8_t zpGetPlainBBoxes();
// Whether page parsing keeps the clips it met (the passes that simplify clips away for editing are
// skipped), so that a page reads as it was drawn. Per thread, off by default; 0/1.
uint8_t zpSetKeepClips(int value);
uint8_t zpGetKeepClips();
// Whether page parsing keeps the text runs as the text operators made them (they are not merged),
// for a reader that wants the runs as they were written. Per thread, off by default; 0/1.
uint8_t zpSetKeepTextRuns(int value);
uint8_t zpGetKeepTextRuns();

// ---- How documents are written -----------------------------------------------------------------

uint8_t zpSetSubsetFonts(uint8_t value);
uint8_t zpGetSubsetFonts();
uint8_t zpSetTidyResources(uint8_t value);
uint8_t zpGetTidyResources();
uint8_t zpSetSaveRetainObjects(uint8_t value);
uint8_t zpGetSaveRetainObjects();
uint8_t zpSetOptimise(uint8_t value);
uint8_t zpGetOptimise();
uint8_t zpSetMakeUIDs(uint8_t value);
uint8_t zpGetMakeUIDs();
uint8_t zpSetSaveFinal(uint8_t value);
uint8_t zpGetSaveFinal();
uint8_t zpSetSavePDFA(uint8_t value);
uint8_t zpGetSavePDFA();
uint8_t zpSetSavePDF14(uint8_t value);
uint8_t zpGetSavePDF14();
int32_t zpSetAddPallexInfo(int32_t mode);
int32_t zpGetAddPallexInfo();
int32_t zpSetNoUIDStamp(int32_t value);
int32_t zpGetNoUIDStamp();
uint8_t zpSetNoColourCatalogue(int value);  // 0/1
uint8_t zpGetNoColourCatalogue();
uint8_t zpSetCollectColours(int value);  // 0/1
uint8_t zpGetCollectColours();

// ---- How pages are shown -----------------------------------------------------------------------

int32_t zpSetShowOutlines(int32_t value);
int32_t zpGetShowOutlines();
int32_t zpSetShowInvisibles(int32_t value);
int32_t zpGetShowInvisibles();
int32_t zpSetShowFields(int32_t value);
int32_t zpGetShowFields();
int32_t zpSetShowWidgets(int32_t value);
int32_t zpGetShowWidgets();

// Copies the record; 0 or 4.
int zpSetInvisibleCol(const ZPColour* colour);
ZPColour* zpGetInvisibleCol();
// RGB 0-1 and opacity; 0 or 4.
int zpSetFormFieldCol(float red, float green, float blue, float opacity);
ZPColour* zpGetFormFieldCol(float* opacity);
// 0-255 each, stored on that scale; 0 or 4.
int zpSetChangeCol(int red, int green, int blue);
// Copies the record into out; 0, or 1 when no colour is set (out untouched).
int zpGetChangeCol(ZPColour* out);
// 0-255 each, stored as red/255 ...; 0 or 4.
int zpSetRedactCol(int red, int green, int blue);
ZPColour* zpGetRedactCol();
const ichar* zpSetRedactLabel(const ichar* label);  // not copied
const ichar* zpGetRedactLabel();
int32_t zpSetRedactText(int32_t value);
int32_t zpGetRedactText();
// Distinct colours for layers and comparison marks, on the 0-255 scale.
void zpRGBFromIndex(int n, float components[3]);
void zpColourFromIndex(ZPColour* colour, int n);

uint8_t zpSetSmoothLines(uint8_t value);
uint8_t zpGetSmoothLines();
uint8_t zpSetScaleLineWidth(uint8_t value);
uint8_t zpGetScaleLineWidth();
int32_t zpSetFontPreview(int32_t value);
int32_t zpGetFontPreview();
float zpSetSnapDistance(float distance);
float zpGetSnapDistance();
uint8_t zpSetGuidesActive(uint8_t value);
uint8_t zpGetGuidesActive();
// Set: a marquee takes a visual by its box cut by its clips (the main frame switches it).
uint8_t zpSetMarqueeUsesClip(uint8_t value);
uint8_t zpGetMarqueeUsesClip();
uint8_t zpSetSelectTouching(int value);  // 0/1
uint8_t zpGetSelectTouching();

// ---- Operation switches ------------------------------------------------------------------------

uint8_t zpSetReflowing(uint8_t value);
uint8_t zpGetReflowing();
// Set: beginning an edit leaves the finishing of new lines (tabs, lists, reflow) to its caller.
uint8_t zpSetDeferLineFinish(uint8_t value);
uint8_t zpGetDeferLineFinish();
// 0/1. While on, appearance pages loaded from files (stamp artwork) are moved so that their
// bounds start at the origin.
uint8_t zpSetTightBounds(int value);
uint8_t zpGetTightBounds();
int32_t zpSetOversetRemedy(int32_t value);
int32_t zpGetOversetRemedy();
uint8_t zpSetReportOverset(uint8_t value);
uint8_t zpGetReportOverset();
int32_t zpSetMakingStamp(int32_t value);
int32_t zpGetMakingStamp();
int32_t zpSetStampingPortfolio(int32_t value);
int32_t zpGetStampingPortfolio();
int32_t zpSetNoFormMarks(int32_t value);
int32_t zpGetNoFormMarks();
// Coarse shading steps for a page with many pattern-painted visuals. The switch belongs to one
// operation on one page: hold a ZPManyPatternsScope around the operation that sets it, so that every
// way out, errors included, leaves it as it was for the next page.
uint8_t zpSetManyPatterns(uint8_t value);
uint8_t zpGetManyPatterns();
class ZPManyPatternsScope {
 public:
  ZPManyPatternsScope() : saved_(zpGetManyPatterns()) {}
  ~ZPManyPatternsScope() { zpSetManyPatterns(saved_); }
  ZPManyPatternsScope(const ZPManyPatternsScope&) = delete;
  ZPManyPatternsScope& operator=(const ZPManyPatternsScope&) = delete;

 private:
  uint8_t saved_;
};
// Text layout switches, per thread; each setter stores 0/1 and returns the previous value. A new
// context starts them at their defaults (zpSettingsResetLayout).
void zpSettingsResetLayout();
// On while one existing line is laid out again on its own (reflow-line mode).
uint8_t zpSetReflowLineMode(int value);
uint8_t zpGetReflowLineMode();
// On while the text import adds paragraphs to a galley chain.
uint8_t zpSetImporting(int value);
uint8_t zpGetImporting();
// Boxes are moved back onto their page (on by default).
uint8_t zpSetKeepOnPage(int value);
uint8_t zpGetKeepOnPage();
// The fitting states of single boxes stay 0 when editing of a page starts.
uint8_t zpSetNoInitialFit(int value);
uint8_t zpGetNoInitialFit();
// Page analysis keeps text together: no new paragraphs or galleys, no leading or indent detection.
uint8_t zpSetKeepTogether(int value);
uint8_t zpGetKeepTogether();
// The run-around switch (off by default).
uint8_t zpSetRunaroundOn(int value);
uint8_t zpGetRunaroundOn();

// ---- Counters and scratch areas ----------------------------------------------------------------

int32_t zpSetDocCounter(int32_t value);
int32_t zpGetDocCounter();
int64_t zpBumpChangeCounter();  // the new count
int64_t zpGetChangeCounter();
uint32_t zpNewVisualId();  // the counter, then adds 1
ZPRect* zpGetRedrawRect();
// The thread's rectangle that cutting a galley out of its flow extends by the boxes of the flow it
// leaves (NULL without a context); the caller empties it before and redraws it after.
ZPRect* zpGetGalleyUnlinkArea();

// ---- Fixed switches ----------------------------------------------------------------------------

uint8_t zpGetNoRawFonts();           // 0
uint8_t zpGetDrawGuides();           // 1
uint8_t zpGetSkipLineAnalysis();     // 0
uint8_t zpGetKeepClippedGalleys();   // 1
uint8_t zpGetJustifyScan();          // 1
uint8_t zpGetSubsetForDocument();    // 0
int32_t zpGetSuppressParaAnalysis(); // 0
int32_t zpGetRenameHelvetica();      // 1
uint8_t zpGetDeleteTextClips();      // 1 (zpSetRemoveTextClips changes it)
uint8_t zpGetClearOverset();         // 0
uint8_t zpGetTextLineBounds();       // 1
uint8_t zpGetKeepSoftHyphens();      // 0
