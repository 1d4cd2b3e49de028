/*
 * Builds, configures and frees the editor's document object around one ZPDoc. Both ways of opening
 * run through dvkDocCreate, which fixes the page count first, sizes the per-page arrays by it and
 * then lets the layers above attach their data through hooks. Accessors check pages against that
 * same count. dvkDocFree undoes this in a fixed order: wait for running jobs, closing hook, maps,
 * ZPDoc, closed hook, shared buffers. Feature bits come from preference tables that map a key to a
 * mask, and are kept apart from the document until dvkDocSetFeatures stores them.
 */
#include "document/dvkdoc.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zprecordhooks.h"
#include "platform/appfolders.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/prefsread.h"
#include "runtime/utils.h"

// Each name is the preference key looked up as text, so respelling one stops existing settings
// from being found. Row order matters where masks overlap: "Ignore Text" covers the bits of
// "Render Text" and "Remove Rendered Text", and as the last row it overrides both. With "Render
// Text" true and "Ignore Text" false, bit 0x100 is set and then cleared again.
const DVKFeatureBit kDvkDocFeatureBits[] = {
    {"De-hyphenation", 0x1},
    {"Para Gaps", 0x4},
    {"Captions", 0x10},
    {"Article Sorting", 0x20},
    {"XY Sorting", 0x40},
    {"Column Sorting", 0x10000000},
    {"No Sorting", 0x20000000},
    {"Illustrations", 0x80},
    {"Render Text", 0x100},
    {"Remove Rendered Text", 0x80000000},
    {"SpanGalleys", 0x800},
    {"Galley Gaps", 0x1000},
    {"Layout", 0x2000},
    {"ClassMarkup", 0x4000},
    {"Line Breaks", 0x8000},
    {"Drop Caps", 0x40000},
    {"Tab Table", 0x80000},
    {"Speechmark Recognition", 0x100000},
    {"Crop white", 0x200000},
    {"Collapse Spaces", 0x400000},
    {"Split Words", 0x1000000},
    {"Shatter Document", 0x2000000},
    {"Split Lines", 0x200},
    {"Full Page Render Zone", 0x4000000},
    {"Remove Overprint", 0x400},
    {"Hebrew", 0x8000000},
    {"Auto Crop Render", 0x40000000},
    {"Raw Map Words", 0x10000},
    {"Ignore Text", 0x80000100},
    {nullptr, 0},
};

// These three bits together make up the default value 7, so starting from the defaults a key here
// has an effect only when it turns its bit off.
const DVKFeatureBit kDvkDocXFeatureBits[] = {
    {"List Breaks", 0x1},
    {"Italic Skew", 0x2},
    {"Ignore Clips", 0x4},
    {nullptr, 0},
};

namespace {

// The sign is tested before the cast, since -1 as unsigned would be a huge number. With 8 pages, 0
// to 7 pass.
bool validIndex(const DVKDoc* dvkdoc, int32_t index) {
  return dvkdoc && index >= 0 && static_cast<uint32_t>(index) < dvkdoc->pageCount;
}

// "true" in any case, or a decimal number above 0 (read like atoi: digits after an optional sign,
// anything after them ignored).
bool featureValueOn(const char* value) {
  while (*value == ' ' || *value == '\t') value++;
  size_t n = strlen(value);
  while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t' || value[n - 1] == '\r' || value[n - 1] == '\n')) n--;
  // The length test makes this a whole-word match: "TRUE" followed by a line end is on after the
  // trimming, while "truex" goes on to the number parser, finds no digits and is off.
  if (n == 4 && strncasecmp(value, "true", 4) == 0) return true;
  const char* p = value;
  // from_chars accepts a minus sign but no plus, so the plus is skipped by hand.
  if (*p == '+') p++;
  long number = 0;
  auto result = std::from_chars(p, value + n, number);
  // A number too large for long still counts by its sign: twenty nines are on, the same with a
  // minus are off. Otherwise "12abc" reads as 12 and is on, and "0" or an empty value is off.
  if (result.ec == std::errc::result_out_of_range) return *p != '-';
  return result.ec == std::errc() && number > 0;
}

}  // namespace

// ---- Lifetime -------------------------------------------------------------------------------

DVKDoc* dvkDocCreate(Runway* runway, const char* path, ZPDoc* zpdoc, uint32_t features) {
  if (!runway) {
    DVKERR(DVK_ERR_NOT_READY, "%s", zpGStrTr("Toolkit not ready"));
    return nullptr;
  }
  // The zeroed memory matters: the failure exits further down hand a half-built object to
  // dvkDocFree, which must find NULL in the fields not yet filled.
  auto* dvkdoc = static_cast<DVKDoc*>(dvkCalloc(sizeof(DVKDoc), "DVKDoc"));
  if (!dvkdoc) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Not enough Memory"));
    return nullptr;
  }
  dvkdoc->runway = runway;
  dvkdoc->analysisConfidence = 100;

  if (path) {
    dvkdoc->doc = zpDocOpen(path);
    dvkStrncpy(dvkdoc->path, path, DVKDOC_PATH_SIZE - 1);
    dvkdoc->ownsZPDoc = 1;
  } else {
    if (!zpdoc) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr("No document given"));
      free(dvkdoc);
      return nullptr;
    }
    dvkdoc->doc = zpdoc;
    GetActiveDocName(dvkdoc->path, DVKDOC_PATH_SIZE);
    dvkdoc->path[DVKDOC_PATH_SIZE - 1] = 0;
    dvkdoc->ownsZPDoc = 0;
  }
  if (!dvkdoc->doc) {
    // The open's error stays recorded.
    free(dvkdoc);
    return nullptr;
  }

  // With a claimed count of 10 and 8 pages in the map the result is 8; a claim of 6 stays 6 unless
  // the page tree was changed, when it becomes 8.
  int32_t pages = zpDocGetPageCount(dvkdoc->doc);
  // The page tree's /Count is a claim of the file; the page map holds what is really there, and
  // after pages were deleted, inserted or moved it is all there is until the next save.
  if (pages > dvkdoc->doc->pageCount || dvkdoc->doc->pageTreeChanged) pages = dvkdoc->doc->pageCount;
  if (pages <= 0) {
    if (dvkdoc->ownsZPDoc) zpDocClose(dvkdoc->doc);
    free(dvkdoc);
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", zpGStrTr("Document has no pages"));
    return nullptr;
  }
  dvkdoc->pageCount = static_cast<uint32_t>(pages);
  size_t count = dvkdoc->pageCount;

  dvkdoc->statMap = static_cast<uint8_t*>(dvkCalloc(count, "Stat Map"));
  dvkdoc->usageMap = dvkdoc->statMap ? static_cast<uint8_t*>(dvkCalloc(count, "Usage Map")) : nullptr;
  dvkdoc->pages = dvkdoc->usageMap ? static_cast<DVKPage**>(dvkCalloc(count * sizeof(DVKPage*), "Page map")) : nullptr;
  // Each allocation above is tried only if the one before succeeded, so this one test covers all
  // three.
  if (!dvkdoc->pages) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Document creation"));
    free(dvkdoc->statMap);
    free(dvkdoc->usageMap);
    if (dvkdoc->ownsZPDoc) zpDocClose(dvkdoc->doc);
    free(dvkdoc);
    return nullptr;
  }

  dvkdoc->pageTargets = static_cast<DVKPageTarget**>(dvkCalloc(count * sizeof(DVKPageTarget*), "Page Target Array"));
  dvkdoc->hyperSrc = static_cast<HyperSrc**>(dvkCalloc(count * sizeof(HyperSrc*), "HyperSrc Array"));
  // From here on a failure goes through dvkDocFree, which runs the closing and closed hooks even
  // though zpEditorDocHooksMade has not run or has failed. The hooks must cope with that.
  if (!dvkdoc->pageTargets || !dvkdoc->hyperSrc) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Document creation"));
    dvkDocFree(dvkdoc);
    return nullptr;
  }

  dvkdoc->defaultSize = 4.0f;
  dvkdoc->defaultCount = 8;
  // Zero selects the defaults here, so a document with every feature off needs a later
  // dvkDocSetFeatures, which stores 0 as given.
  dvkdoc->features = features ? features : dvkDocDefaultFeatures();
  dvkdoc->xfeatures = dvkDocDefaultXFeatures();
  dvkdoc->flags1 = 0;
  dvkdoc->flags2 = -1;
  dvkdoc->analysisFlags = 1;

  dvkdoc->pool = dvkChainCreate(DVKDOC_POOL_BLOCK);
  dvkdoc->annotBuffer = dvkdoc->pool ? dvkBufferCreateX() : nullptr;
  if (!dvkdoc->annotBuffer) {
    dvkDocFree(dvkdoc);
    return nullptr;
  }
  dvkdoc->tagged = zpDocIsMarked(dvkdoc->doc) ? 1 : 0;

  // The layers above load what they keep of the document (its annotation items).
  if (zpEditorDocHooksMade(dvkdoc) != 0) {
    dvkDocFree(dvkdoc);
    return nullptr;
  }
  // Set after the hooks, so both fields still read 0 while those run, and a value stored by a hook
  // is replaced.
  dvkdoc->currentPage = -1;
  dvkdoc->currentThread = -1;
  // Probes of optional entries leave codes behind; the document was made.
  dvkErrorClear();
  return dvkdoc;
}

// A NULL path takes the wrapping branch without a ZPDoc and fails with "No document given".
DVKDoc* dvkDocOpen(Runway* runway, const char* path, uint32_t features) {
  return dvkDocCreate(runway, path, nullptr, features);
}

DVKDoc* dvkDocCreateFromZPDoc(Runway* runway, ZPDoc* zpdoc, uint32_t features) {
  return dvkDocCreate(runway, nullptr, zpdoc, features);
}

// Blocks the calling thread, so a caller that still counts itself in userCount would wait for
// ever.
void dvkDocFree(DVKDoc* dvkdoc) {
  if (!dvkdoc) return;
  // Jobs on other threads lower the count when they are done with the document.
  while (std::atomic_ref<int32_t>(dvkdoc->userCount).load() > 0) dvkSleepSecond();

  // The page objects go while the document they read is still open.
  zpEditorDocHooksClosing(dvkdoc);
  free(dvkdoc->usageMap);
  free(dvkdoc->statMap);
  free(dvkdoc->pages);
  // The closed hook still receives the document, so the freed pointers are cleared;
  // dvkDocPageIsLoaded and dvkDocGetPageStat test them and answer 0.
  dvkdoc->usageMap = nullptr;
  dvkdoc->statMap = nullptr;
  dvkdoc->pages = nullptr;
  if (dvkdoc->ownsZPDoc) zpDocClose(dvkdoc->doc);
  dvkdoc->doc = nullptr;

  // The pool and the annotation buffer outlive this hook, but the ZPDoc can no longer be reached
  // from it.
  zpEditorDocHooksClosed(dvkdoc);
  dvkChainFree(dvkdoc->pool);
  dvkBufferFree(dvkdoc->annotBuffer);
  free(dvkdoc);
}

// Fetch the ZPDoc with dvkDocGetZPDoc beforehand: the wrapper is gone afterwards, and closing the
// ZPDoc falls to the caller, even if it was opened from a path.
void dvkDocFreeKeepZPDoc(DVKDoc* dvkdoc) {
  if (!dvkdoc) return;
  dvkdoc->ownsZPDoc = 0;
  dvkDocFree(dvkdoc);
}

// After this dvkDocFree closes a ZPDoc that was handed in, so the caller must not close it as
// well.
void dvkDocOwnZPDoc(DVKDoc* dvkdoc) {
  if (dvkdoc) dvkdoc->ownsZPDoc = 1;
}

ZPDoc* dvkDocGetZPDoc(DVKDoc* dvkdoc) { return dvkdoc ? dvkdoc->doc : nullptr; }

// ---- Pages ----------------------------------------------------------------------------------

int dvkDocHasPage(const DVKDoc* dvkdoc, int32_t index) { return validIndex(dvkdoc, index) ? 1 : 0; }

int dvkDocPageIsLoaded(DVKDoc* dvkdoc, int32_t index) {
  return validIndex(dvkdoc, index) && dvkdoc->pages && dvkdoc->pages[index] ? 1 : 0;
}

uint32_t dvkDocGetPageCount(DVKDoc* dvkdoc) { return dvkdoc ? dvkdoc->pageCount : 0; }

// The index is stored unchecked, which lets -1 stand for no page.
void dvkDocSetCurrentPage(DVKDoc* dvkdoc, int32_t index) {
  if (dvkdoc) dvkdoc->currentPage = index;
}

void dvkDocSetCurrentThread(DVKDoc* dvkdoc, int32_t index) {
  if (dvkdoc) dvkdoc->currentThread = index;
}

uint8_t dvkDocGetPageStat(DVKDoc* dvkdoc, int32_t index) {
  return validIndex(dvkdoc, index) && dvkdoc->statMap ? dvkdoc->statMap[index] : 0;
}

// ---- Options --------------------------------------------------------------------------------

uint32_t dvkDocDefaultFeatures() { return DVK_FEATURES_DEFAULT; }

uint32_t dvkDocDefaultXFeatures() { return DVK_XFEATURES_DEFAULT; }

void dvkDocSetFeatures(DVKDoc* dvkdoc, uint32_t features, uint32_t xfeatures) {
  if (!dvkdoc) return;
  dvkdoc->features = features;
  dvkdoc->xfeatures = xfeatures;
}

// With a NULL document the outputs are left untouched, so callers should set them beforehand.
void dvkDocGetFeatures(DVKDoc* dvkdoc, uint32_t* features, uint32_t* xfeatures) {
  if (!dvkdoc) return;
  if (features) *features = dvkdoc->features;
  if (xfeatures) *xfeatures = dvkdoc->xfeatures;
}

void dvkDocSetAnalysisFlags(DVKDoc* dvkdoc, uint8_t bits) {
  if (dvkdoc) dvkdoc->analysisFlags = bits;
}

void dvkDocSetAnalysisConfidence(DVKDoc* dvkdoc, int32_t value) {
  if (dvkdoc) dvkdoc->analysisConfidence = value;
}

int32_t dvkDocGetAnalysisConfidence(DVKDoc* dvkdoc) { return dvkdoc ? dvkdoc->analysisConfidence : 100; }

int32_t dvkDocNextPictureNumber(DVKDoc* dvkdoc) {
  if (!dvkdoc) return 0;
  // Keeps the number within 0 to 999999, at most six digits.
  dvkdoc->pictureNumber = (dvkdoc->pictureNumber + 1) % 1000000;
  return dvkdoc->pictureNumber;
}

void dvkPrefsReadFeatureBits(const DVKPrefs* prefs, uint32_t* bits, const DVKFeatureBit* table,
                             const char* section) {
  // Works on a copy and stores it once at the end; a NULL bits starts from 0 and the result is
  // dropped.
  uint32_t value = bits ? *bits : 0;
  if (prefs && table && section) {
    for (const DVKFeatureBit* row = table; row->name; row++) {
      char* text = dvkPrefsGetString(prefs, section, row->name);
      if (!text) continue;
      if (featureValueOn(text)) {
        value |= row->bits;
      } else {
        value &= ~row->bits;
      }
      free(text);
    }
  }
  if (bits) *bits = value;
}

// Missing keys keep their bits, so the caller seeds *bits first. Starting from 0x740401, a false
// "De-hyphenation" gives 0x740400.
void dvkPrefsGetDocFeatures(const DVKPrefs* prefs, uint32_t* bits) {
  dvkPrefsReadFeatureBits(prefs, bits, kDvkDocFeatureBits, "DOCUMENT FEATURES");
}

void dvkPrefsGetDocXFeatures(const DVKPrefs* prefs, uint32_t* bits) {
  dvkPrefsReadFeatureBits(prefs, bits, kDvkDocXFeatureBits, "DOCUMENT XFEATURES");
}

// ---- Paths and small accessors ----------------------------------------------------------------

const char* dvkDocGetPath(DVKDoc* dvkdoc) { return dvkdoc ? dvkdoc->path : nullptr; }

// Changes only the stored name; the open ZPDoc is not touched. NULL stores an empty path.
void dvkDocSetPath(DVKDoc* dvkdoc, const char* path) {
  if (!dvkdoc) return;
  dvkStrncpy(dvkdoc->path, path ? path : "", DVKDOC_PATH_SIZE - 1);
}

void dvkDocCopyPath(DVKDoc* dvkdoc, char* buffer) {
  if (!buffer) return;
  dvkStrncpy(buffer, dvkdoc ? dvkdoc->path : "", DVKDOC_PATH_SIZE - 1);
}

int dvkDocSetAutosaveName(DVKDoc* dvkdoc, const char* name) {
  return dvkdoc ? zpDocSetAutosaveName(dvkdoc->doc, name) : 0;
}

// Hands out the document's own array, not a copy: index it below the page count and do not free
// it.
HyperSrc** dvkDocGetHyperSrcLists(DVKDoc* dvkdoc) { return dvkdoc ? dvkdoc->hyperSrc : nullptr; }
