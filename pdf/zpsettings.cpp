// The settings and switches of the core context, its folders, texts and lists.
#include "pdf/zpsettings.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "pdf/zpredactstring.h"
#include "platform/appfolders.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

// A thread without a core context reads the zero value of the field's type (0, 0.0f or a null
// pointer), so callers need no check of their own but cannot tell "no context" from a setting that
// is really zero.
template <typename T>
T getField(T ZPGlobal::*field) {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->*field : T{};
}

// Returns the value it replaces, so that a caller can change a setting for a while and put it
// back: old = zpSetNoText(1), do the work, zpSetNoText(old). Without a context the new value is
// dropped and the zero value comes back.
template <typename T>
T swapField(T ZPGlobal::*field, T value) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return T{};
  T previous = g->*field;
  g->*field = value;
  return previous;
}

// Stores exactly 0 or 1. The test comes before the narrowing to uint8_t: a plain conversion would
// turn 256 into 0 and switch the flag off, while here it becomes 1.
uint8_t swapFlag(uint8_t ZPGlobal::*field, int value) { return swapField<uint8_t>(field, value ? 1 : 0); }

// A null source empties the destination. Callers pass the size of the array less one as maxBytes,
// which leaves the last byte for the terminator.
void copyText(char* destination, const char* source, size_t maxBytes) {
  dvkStrncpy(destination, source ? source : "", maxBytes);
}

// Frees count entries and then the array. Entries may be null, as in a stamp list whose slots were
// never filled. The elements are not read, so lists of ichar texts are passed through a cast as
// well.
void freeStringList(char** list, int32_t count) {
  if (!list) return;
  for (int32_t i = 0; i < count; i++) free(list[i]);
  free(list);
}

// The first null entry ends the list, so a list that was filled partly before an allocation failed
// is freed correctly as long as its array was allocated cleared.
void freeNullTerminated(ichar** list) {
  if (!list) return;
  for (ichar** p = list; *p; p++) free(*p);
  free(list);
}

// Here the end mark is an entry whose text is null; its length field is not looked at.
void freeStyleWords(ZPStyleWord* list) {
  if (!list) return;
  for (ZPStyleWord* p = list; p->text; p++) free(p->text);
  free(list);
}

// Resets the pointers as well as freeing the lists, because zpGetFontFamilyNames takes a non-null
// fontFamilyNames1 to mean that all three lists are loaded.
void freeFamilyNames(ZPGlobal* g) {
  freeNullTerminated(g->fontFamilyNames1);
  freeNullTerminated(g->fontFamilyNames2);
  freeStyleWords(g->fontFamilyNames3);
  g->fontFamilyNames1 = g->fontFamilyNames2 = nullptr;
  g->fontFamilyNames3 = nullptr;
}

// The table and its block are owned together and released together; zpSetEncodingNames replaces
// both in the same way.
void freeEncodingNames(ZPGlobal* g) {
  free(g->encodingNames);
  free(g->encodingNamesBlock);
  g->encodingNames = nullptr;
  g->encodingNamesBlock = nullptr;
}

// Stores at most ZP_PASSWORD_UNITS - 1 units and a terminator, cutting longer texts silently. The
// slot is wiped before text is read, so text must not point into the slot itself. A null text or a
// length of 0 leaves an empty password.
void setPassword(ichar* slot, int64_t* slotLength, const ichar* text, int64_t length) {
  // The whole slot is cleared, not just its first unit: otherwise a short password would leave the
  // tail of a longer one in memory. explicit_bzero is not optimised away as a memset could be.
  explicit_bzero(slot, ZP_PASSWORD_UNITS * sizeof(ichar));
  int64_t n = 0;
  if (text) {
    // A negative length means a terminated text; the copy never reads past a terminator.
    int64_t limit = length < 0 ? ZP_PASSWORD_UNITS - 1 : std::min<int64_t>(length, ZP_PASSWORD_UNITS - 1);
    // Stops at the length or at a terminator, whichever comes first. The text "ab" passed with
    // length 5 is stored with length 2, so the recorded length never counts units beyond a
    // terminator.
    while (n < limit && text[n]) {
      slot[n] = text[n];
      n++;
    }
  }
  slot[n] = 0;
  *slotLength = n;
}

// The caller's buffer must hold slotLength + 1 units, at most ZP_PASSWORD_UNITS given the limit
// setPassword keeps. A null buffer yields 0 and not the stored length, so a call without a buffer
// cannot be used to ask for the size.
int64_t getPassword(const ichar* slot, int64_t slotLength, ichar* buffer) {
  if (!buffer) return 0;
  memcpy(buffer, slot, static_cast<size_t>(slotLength) * sizeof(ichar));
  buffer[slotLength] = 0;
  return slotLength;
}

// Clears the full arrays and sets both lengths to 0 with them, since getPassword copies by length
// and does not look for a terminator.
void wipePasswords(ZPGlobal* g) {
  explicit_bzero(g->userPassword, sizeof g->userPassword);
  explicit_bzero(g->ownerPassword, sizeof g->ownerPassword);
  g->userPasswordLength = g->ownerPasswordLength = 0;
}

// Initial values of the settings and the fixed switches.
// The first line of a file, at most 511 bytes, without its line end; empty when unreadable.
std::string firstLine(const char* path, size_t maxBytes) {
  std::string line;
  // The "e" in the mode opens the file close-on-exec, so a child process started meanwhile does
  // not inherit the handle. A null or empty path takes the same way out as a file that cannot be
  // opened.
  FILE* file = path && *path ? fopen(path, "rbe") : nullptr;
  if (!file) return line;
  int c;
  while (line.size() < maxBytes && (c = fgetc(file)) != EOF && c != '\n' && c != '\r') line += static_cast<char>(c);
  fclose(file);
  return line;
}

// Cuts a UTF-8 text to at most maxBytes without splitting a character.
void cutUTF8(std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  // text[n] is the first byte to be dropped. While it is a continuation byte the cut lies inside a
  // character and moves back to its lead byte. For "aé" (61 C3 A9) and a limit of 2, text[2] is
  // A9, so n becomes 1, and "a" remains.
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  text.resize(n);
}

// Reads the font family names file: three lists separated by empty lines. 0, or non-zero when the
// file cannot be read or memory runs out (nothing is kept then).
int readFamilyNames(ZPGlobal* g) {
  char path[APP_PATH_SIZE];
  GetAppFile(APP_FILE_FONT_FAMILY_NAMES, path);
  FILE* file = path[0] ? fopen(path, "rbe") : nullptr;
  if (!file) return DVK_ERR_OPEN_FAILED;
  // The words are gathered here first and turned into the context's lists after the file has been
  // read to the end, so a read error leaves the context untouched.
  std::vector<std::string> lists[3];
  int list = 0;
  char skip[3];
  // The first three bytes are read and dropped without being compared with anything, so the file
  // has to begin with three bytes that are not text, such as a UTF-8 byte order mark. A file
  // shorter than that is no error and gives three empty lists.
  bool ok = fread(skip, 1, 3, file) == 3 || !ferror(file);
  std::string line;
  bool atEnd = false;
  // An empty line moves on to the next list, and the third one ends the reading. The lines A, B,
  // empty, C give the lists {A, B}, {C} and {}. Two empty lines in a row therefore leave a list
  // empty; they do not count as one separator.
  while (ok && !atEnd && list < 3) {
    line.clear();
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n') line += static_cast<char>(c);
    // A last line without a line feed still counts: the end is noted and the line goes through the
    // steps below. With nothing read there is no line, and the loop ends before the end of the
    // file can be taken for a separator.
    if (c == EOF) {
      atEnd = true;
      if (ferror(file)) ok = false;
      if (line.empty()) break;
    }
    // Must come before the test for an empty line: in a file with CR LF line ends a separator line
    // arrives as a single "\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      list++;
      continue;
    }
    // Limits a word to 99 bytes, and the cut keeps whole characters.
    cutUTF8(line, 99);
    lists[list].push_back(line);
  }
  fclose(file);
  if (!ok) return DVK_ERR_READ_FAILED;

  // The array gets one entry more than there are words, and dvkCalloc clears it, so it is
  // null-terminated from the start. That also lets freeNullTerminated clean up after a failed
  // conversion. An empty list is an array holding just the terminator, not a null pointer.
  auto makeList = [](const std::vector<std::string>& words) -> ichar** {
    auto** out = static_cast<ichar**>(dvkCalloc((words.size() + 1) * sizeof(ichar*), "OtherTargets Array"));
    if (!out) return nullptr;
    for (size_t i = 0; i < words.size(); i++) {
      out[i] = utf8toistrAlloc(words[i].c_str());
      if (!out[i]) {
        freeNullTerminated(out);
        return nullptr;
      }
    }
    return out;
  };
  g->fontFamilyNames1 = makeList(lists[0]);
  g->fontFamilyNames2 = makeList(lists[1]);
  // The extra cleared entry at the end, with its null text, is the end mark freeStyleWords looks
  // for.
  auto* third = static_cast<ZPStyleWord*>(dvkCalloc((lists[2].size() + 1) * sizeof(ZPStyleWord), "OtherTargets Array"));
  g->fontFamilyNames3 = third;
  bool built = g->fontFamilyNames1 && g->fontFamilyNames2 && third;
  // Stops at the first text that cannot be converted. Its null text then ends the list, so
  // freeStyleWords frees the words before it and no more.
  for (size_t i = 0; built && i < lists[2].size(); i++) {
    third[i].text = utf8toistrAlloc(lists[2][i].c_str());
    if (!third[i].text) built = false;
    else third[i].length = static_cast<int32_t>(istrlen(third[i].text));
  }
  // The lists are kept together or not at all. Each pointer may be null at this point, depending
  // on which allocation failed, and freeFamilyNames accepts that.
  if (!built) {
    freeFamilyNames(g);
    return DVK_ERR_NO_MEMORY;
  }
  return 0;
}

}  // namespace

// Assigns the listed fields and leaves the others as they are; it frees nothing, so it belongs to
// a new context and not to one already holding lists. The layout switches it resets are those of
// the calling thread, which should therefore be the thread that will use the context.
void zpSettingsDefaults(ZPGlobal* g) {
  if (!g) return;
  zpSettingsResetLayout();
  g->detectUnderlines = 1;
  g->subsetFonts = 1;
  g->tidyResources = 1;
  g->optimise = 1;
  g->makeUIDs = 1;
  g->subsetForDocument = 0;
  g->saveFinal = 0;
  g->showInvisibles = 1;
  g->detectBold = 1;
  g->smoothLines = 1;
  g->detectTabs = 1;
  g->makeTextLines = 1;
  g->scaleLineWidth = 1;
  g->complexityLimit = 4000000;
  g->snapDistance = 5.0f;
  g->noRawFonts = 0;
  g->drawGuides = 1;
  g->skipLineAnalysis = 0;
  g->keepClippedGalleys = 1;
  g->justifyScan = 1;
  g->suppressParaAnalysis = 0;
  g->clearOverset = 0;
  g->keepSoftHyphens = 0;
  g->redactText = 1;
  g->renameHelvetica = 1;
  g->deleteTextClips = 1;
  g->transformGalleyContent = 1;
  g->textLineBounds = 1;
  g->guidesActive = 1;
}

// Releases what the settings own but not the context structure itself. The pointers and counts are
// reset as they are freed, so a second call finds nothing left to free. The redact label and the
// input map are not freed here: the setters store the pointers they are given.
void zpSettingsFree(ZPGlobal* g) {
  if (!g) return;
  free(g->invisibleCol);
  free(g->formFieldCol);
  free(g->changeCol);
  free(g->redactCol);
  g->invisibleCol = g->formFieldCol = g->changeCol = g->redactCol = nullptr;
  freeStringList(g->systemFontPaths, g->systemFontPathCount);
  g->systemFontPaths = nullptr;
  g->systemFontPathCount = 0;
  // The cast is sound because freeStringList passes each entry to free without reading the text.
  // Slots not yet filled are null and do no harm.
  freeStringList(reinterpret_cast<char**>(g->userStamps), g->userStampCount);
  g->userStamps = nullptr;
  g->userStampCount = 0;
  freeFamilyNames(g);
  freeEncodingNames(g);
  wipePasswords(g);
}

// ---- Settings and switches -----------------------------------------------------------------------

int32_t zpSetShowOutlines(int32_t value) { return swapField(&ZPGlobal::showOutlines, value); }
int32_t zpGetShowOutlines() { return getField(&ZPGlobal::showOutlines); }
int32_t zpSetShowInvisibles(int32_t value) { return swapField(&ZPGlobal::showInvisibles, value); }
int32_t zpGetShowInvisibles() { return getField(&ZPGlobal::showInvisibles); }
int32_t zpSetShowFields(int32_t value) { return swapField(&ZPGlobal::showFields, value); }
int32_t zpGetShowFields() { return getField(&ZPGlobal::showFields); }
int32_t zpSetShowWidgets(int32_t value) { return swapField(&ZPGlobal::showWidgets, value); }
int32_t zpGetShowWidgets() { return getField(&ZPGlobal::showWidgets); }

// Keeps the pointer, not a copy: the label must stay valid until another one is set. The previous
// pointer is returned, and its release is up to whoever supplied it.
const ichar* zpSetRedactLabel(const ichar* label) { return swapField(&ZPGlobal::redactLabel, label); }
const ichar* zpGetRedactLabel() { return getField(&ZPGlobal::redactLabel); }

int32_t zpSetComplexityLimit(int32_t limit) { return swapField(&ZPGlobal::complexityLimit, limit); }
int32_t zpGetComplexityLimit() { return getField(&ZPGlobal::complexityLimit); }
// The type is spelled out because the literal 0 is an int, and the compiler could not deduce one T
// from a uint8_t field and an int value.
uint8_t zpClearThinImages() { return swapField<uint8_t>(&ZPGlobal::thinImages, 0); }
uint8_t zpGetThinImages() { return getField(&ZPGlobal::thinImages); }
uint8_t zpSetWrapSingleLineParas(int value) { return swapFlag(&ZPGlobal::wrapSingleLineParas, value); }
uint8_t zpGetWrapSingleLineParas() { return getField(&ZPGlobal::wrapSingleLineParas); }
// Setters built on swapField store the value as given, so a 2 reads back as 2. Those built on
// swapFlag store 0 or 1. Test such a setting for non-zero instead of comparing it with 1.
uint8_t zpSetReflowing(uint8_t value) { return swapField(&ZPGlobal::reflowing, value); }
uint8_t zpGetReflowing() { return getField(&ZPGlobal::reflowing); }
int32_t zpSetRemoveRedundantClips(int32_t value) { return swapField(&ZPGlobal::removeRedundantClips, value); }
int32_t zpSetAddPallexInfo(int32_t mode) { return swapField(&ZPGlobal::addPallexInfo, mode); }
int32_t zpGetAddPallexInfo() { return getField(&ZPGlobal::addPallexInfo); }
int32_t zpSetNoSystemFonts(int32_t value) { return swapField(&ZPGlobal::noSystemFonts, value); }
int32_t zpGetNoSystemFonts() { return getField(&ZPGlobal::noSystemFonts); }
uint8_t zpSetDetectUnderlines(uint8_t value) { return swapField(&ZPGlobal::detectUnderlines, value); }
uint8_t zpGetDetectUnderlines() { return getField(&ZPGlobal::detectUnderlines); }
uint8_t zpSetDetectTabs(uint8_t value) { return swapField(&ZPGlobal::detectTabs, value); }
uint8_t zpGetDetectTabs() { return getField(&ZPGlobal::detectTabs); }
uint8_t zpSetDoBullets(uint8_t value) { return swapField(&ZPGlobal::doBullets, value); }
uint8_t zpGetDoBullets() { return getField(&ZPGlobal::doBullets); }
uint8_t zpSetTranslating(uint8_t value) { return swapField(&ZPGlobal::translating, value); }
uint8_t zpGetTranslating() { return getField(&ZPGlobal::translating); }
uint8_t zpSetDetectTables(uint8_t value) { return swapField(&ZPGlobal::detectTables, value); }
uint8_t zpGetDetectTables() { return getField(&ZPGlobal::detectTables); }
// Works on the field deleteTextClips, the same one zpGetDeleteTextClips reads, so the two getters
// always agree.
uint8_t zpSetRemoveTextClips(uint8_t value) { return swapFlag(&ZPGlobal::deleteTextClips, value); }
uint8_t zpGetRemoveTextClips() { return getField(&ZPGlobal::deleteTextClips); }
uint8_t zpSetBidi(int value) { return swapFlag(&ZPGlobal::bidi, value); }
uint8_t zpGetBidi() { return getField(&ZPGlobal::bidi); }
uint8_t zpSetSubsetFonts(uint8_t value) { return swapField(&ZPGlobal::subsetFonts, value); }
uint8_t zpGetSubsetFonts() { return getField(&ZPGlobal::subsetFonts); }
uint8_t zpSetTidyResources(uint8_t value) { return swapField(&ZPGlobal::tidyResources, value); }
uint8_t zpGetTidyResources() { return getField(&ZPGlobal::tidyResources); }
uint8_t zpSetSaveRetainObjects(uint8_t value) { return swapField(&ZPGlobal::saveRetainObjects, value); }
uint8_t zpGetSaveRetainObjects() { return getField(&ZPGlobal::saveRetainObjects); }
uint8_t zpSetOptimise(uint8_t value) { return swapField(&ZPGlobal::optimise, value); }
uint8_t zpGetOptimise() { return getField(&ZPGlobal::optimise); }
uint8_t zpSetMakeUIDs(uint8_t value) { return swapField(&ZPGlobal::makeUIDs, value); }
uint8_t zpGetMakeUIDs() { return getField(&ZPGlobal::makeUIDs); }
uint8_t zpSetSaveFinal(uint8_t value) { return swapField(&ZPGlobal::saveFinal, value); }
uint8_t zpGetSaveFinal() { return getField(&ZPGlobal::saveFinal); }
uint8_t zpSetSavePDFA(uint8_t value) { return swapField(&ZPGlobal::savePDFA, value); }
uint8_t zpGetSavePDFA() { return getField(&ZPGlobal::savePDFA); }
uint8_t zpSetSavePDF14(uint8_t value) { return swapField(&ZPGlobal::savePDF14, value); }
uint8_t zpGetSavePDF14() { return getField(&ZPGlobal::savePDF14); }
uint8_t zpSetMakeTextLines(uint8_t value) { return swapField(&ZPGlobal::makeTextLines, value); }
uint8_t zpGetMakeTextLines() { return getField(&ZPGlobal::makeTextLines); }
uint8_t zpSetDeferLineFinish(uint8_t value) { return swapField(&ZPGlobal::deferLineFinish, value); }
uint8_t zpGetDeferLineFinish() { return getField(&ZPGlobal::deferLineFinish); }
uint8_t zpSetMarqueeUsesClip(uint8_t value) { return swapField(&ZPGlobal::marqueeUsesClip, value); }
uint8_t zpGetMarqueeUsesClip() { return getField(&ZPGlobal::marqueeUsesClip); }
uint8_t zpSetDetectBold(uint8_t value) { return swapField(&ZPGlobal::detectBold, value); }
uint8_t zpGetDetectBold() { return getField(&ZPGlobal::detectBold); }
uint8_t zpSetSmoothLines(uint8_t value) { return swapField(&ZPGlobal::smoothLines, value); }
uint8_t zpGetSmoothLines() { return getField(&ZPGlobal::smoothLines); }
uint8_t zpSetScaleLineWidth(uint8_t value) { return swapField(&ZPGlobal::scaleLineWidth, value); }
uint8_t zpGetScaleLineWidth() { return getField(&ZPGlobal::scaleLineWidth); }
uint8_t zpSetTightBounds(int value) { return swapFlag(&ZPGlobal::tightBounds, value); }
uint8_t zpGetTightBounds() { return getField(&ZPGlobal::tightBounds); }
int32_t zpSetOversetRemedy(int32_t value) { return swapField(&ZPGlobal::oversetRemedy, value); }
int32_t zpGetOversetRemedy() { return getField(&ZPGlobal::oversetRemedy); }
ZPFontListFilter zpSetDefaultFontListFilter(ZPFontListFilter filter) { return swapField(&ZPGlobal::fontListFilter, filter); }
ZPFontListFilter zpGetFontListFilter() { return getField(&ZPGlobal::fontListFilter); }
// The map is stored by pointer and not freed when replaced; the caller gets the previous one back
// and must keep the new one alive while it is set.
DVKInputMap* zpSetInputMap(DVKInputMap* map) { return swapField(&ZPGlobal::inputMap, map); }
DVKInputMap* zpGetInputMap() { return getField(&ZPGlobal::inputMap); }

void zpSetDefaultFont(const char* name) {
  if (ZPGlobal* g = zpGetGlobal()) copyText(g->defaultFont, name, sizeof g->defaultFont - 1);
}

// Points into the context, not to a copy. The text changes with the next zpSetDefaultFont and is
// gone with the context, so keep a copy if it is needed longer.
const char* zpGetDefaultFont() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->defaultFont : "";
}


// The text-gap search runs on whichever thread parses the page; its limit and clock are that
// thread's.
static thread_local int32_t textGapLimit = 11000;
static thread_local ZPTextGapClock textGapClock = nullptr;

// Negative limits are stored as 0. The value returned is the one in force before, which can be
// passed back to restore it. A call affects the calling thread alone, so it has to be made on the
// thread that parses.
int32_t zpSetTextGapTimeLimit(int32_t milliseconds) {
  const int32_t previous = textGapLimit;
  textGapLimit = milliseconds < 0 ? 0 : milliseconds;
  return previous;
}

int32_t zpGetTextGapTimeLimit() { return textGapLimit; }

// The undo stack lives on the thread that owns the document; the cap is that thread's.
static thread_local int64_t undoMemoryLimit = int64_t(64) << 20;

// The cap starts at 64 << 20 = 67108864 bytes and is kept in 64 bits, so caps of 4 GB and above
// fit. Negative values become 0. Setting it on a thread other than the document's has no effect on
// that document.
int64_t zpSetUndoMemoryLimit(int64_t bytes) {
  const int64_t previous = undoMemoryLimit;
  undoMemoryLimit = bytes < 0 ? 0 : bytes;
  return previous;
}

int64_t zpGetUndoMemoryLimit() { return undoMemoryLimit; }

// Passing null goes back to the steady clock used by zpTextGapClockNow.
ZPTextGapClock zpSetTextGapClock(ZPTextGapClock clock) {
  const ZPTextGapClock previous = textGapClock;
  textGapClock = clock;
  return previous;
}

// The steady clock never runs backwards, so a change of the system time during a search cannot
// stretch or end it. Its origin is arbitrary: only the difference of two readings has a meaning.
// Do not change the clock between the two.
int64_t zpTextGapClockNow() {
  if (textGapClock) return textGapClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
int32_t zpSetFontPreview(int32_t value) { return swapField(&ZPGlobal::fontPreview, value); }
int32_t zpGetFontPreview() { return getField(&ZPGlobal::fontPreview); }
float zpSetSnapDistance(float distance) { return swapField(&ZPGlobal::snapDistance, distance); }
float zpGetSnapDistance() { return getField(&ZPGlobal::snapDistance); }
int32_t zpSetRedactText(int32_t value) { return swapField(&ZPGlobal::redactText, value); }
int32_t zpGetRedactText() { return getField(&ZPGlobal::redactText); }
// Narrows the setting to 0 or 1 on the way in, but returns the previous setting as it was stored,
// which zpSetRedactText may have made another number. zpGetRedactSwitch reduces what it reads to 0
// or 1.
int zpSetRedactSwitch(int on) { return zpSetRedactText(on ? 1 : 0); }
int zpGetRedactSwitch() { return zpGetRedactText() ? 1 : 0; }
int32_t zpSetDocCounter(int32_t value) { return swapField(&ZPGlobal::docCounter, value); }
int32_t zpGetDocCounter() { return getField(&ZPGlobal::docCounter); }

// Gives the live rectangle inside the context, so the caller reads and changes it in place. Null
// without a context.
ZPRect* zpGetRedrawRect() {
  ZPGlobal* g = zpGetGlobal();
  return g ? &g->redrawRect : nullptr;
}

ZPRect* zpGetGalleyUnlinkArea() {
  ZPGlobal* g = zpGetGlobal();
  return g ? &g->galleyUnlinkArea : nullptr;
}

int32_t zpSetMakingStamp(int32_t value) { return swapField(&ZPGlobal::makingStamp, value); }
int32_t zpGetMakingStamp() { return getField(&ZPGlobal::makingStamp); }
int32_t zpSetStampingPortfolio(int32_t value) { return swapField(&ZPGlobal::stampingPortfolio, value); }
int32_t zpGetStampingPortfolio() { return getField(&ZPGlobal::stampingPortfolio); }
int32_t zpSetUseFontAliases(int32_t value) { return swapField(&ZPGlobal::useFontAliases, value); }
int32_t zpGetUseFontAliases() { return getField(&ZPGlobal::useFontAliases); }
int32_t zpSetNoFormMarks(int32_t value) { return swapField(&ZPGlobal::noFormMarks, value); }
int32_t zpGetNoFormMarks() { return getField(&ZPGlobal::noFormMarks); }
int32_t zpSetNoUIDStamp(int32_t value) { return swapField(&ZPGlobal::noUIDStamp, value); }
int32_t zpGetNoUIDStamp() { return getField(&ZPGlobal::noUIDStamp); }
uint8_t zpSetNoColourCatalogue(int value) { return swapFlag(&ZPGlobal::noColourCatalogue, value); }
uint8_t zpGetNoColourCatalogue() { return getField(&ZPGlobal::noColourCatalogue); }
uint8_t zpSetCollectColours(int value) { return swapFlag(&ZPGlobal::collectColours, value); }
uint8_t zpGetCollectColours() { return getField(&ZPGlobal::collectColours); }
uint8_t zpSetManyPatterns(uint8_t value) { return swapField(&ZPGlobal::manyPatterns, value); }
uint8_t zpGetManyPatterns() { return getField(&ZPGlobal::manyPatterns); }
uint8_t zpSetPlainBBoxes(uint8_t value) { return swapField(&ZPGlobal::plainBBoxes, value); }
uint8_t zpGetPlainBBoxes() { return getField(&ZPGlobal::plainBBoxes); }
uint8_t zpSetTransformGalleyContent(uint8_t value) { return swapField(&ZPGlobal::transformGalleyContent, value); }
uint8_t zpGetTransformGalleyContent() { return getField(&ZPGlobal::transformGalleyContent); }
uint8_t zpSetGuidesActive(uint8_t value) { return swapField(&ZPGlobal::guidesActive, value); }
uint8_t zpGetGuidesActive() { return getField(&ZPGlobal::guidesActive); }
uint8_t zpSetReportOverset(uint8_t value) { return swapField(&ZPGlobal::reportOverset, value); }
uint8_t zpGetReportOverset() { return getField(&ZPGlobal::reportOverset); }
uint8_t zpSetSelectTouching(int value) { return swapFlag(&ZPGlobal::selectTouching, value); }
uint8_t zpGetSelectTouching() { return getField(&ZPGlobal::selectTouching); }

// Returns the counter after the increment: at 7 it gives 8 and leaves 8. To see whether something
// changed, compare a stored value with zpGetChangeCounter.
int64_t zpBumpChangeCounter() {
  ZPGlobal* g = zpGetGlobal();
  return g ? ++g->changeCounter : 0;
}

int64_t zpGetChangeCounter() { return getField(&ZPGlobal::changeCounter); }
uint8_t zpSetReshapeRuns(uint8_t value) { return swapField(&ZPGlobal::reshapeRuns, value); }
uint8_t zpGetReshapeRuns() { return getField(&ZPGlobal::reshapeRuns); }
uint8_t zpSetNoImages(uint8_t value) { return swapField(&ZPGlobal::noImages, value); }
uint8_t zpGetNoImages() { return getField(&ZPGlobal::noImages); }
uint8_t zpSetNoText(uint8_t value) { return swapField(&ZPGlobal::noText, value); }
uint8_t zpGetNoText() { return getField(&ZPGlobal::noText); }

// Returns the number before the increment, unlike zpBumpChangeCounter: at 7 it gives 7 and leaves
// 8 for the next call. Without a context each call gives 0, so the ids are not distinct then.
uint32_t zpNewVisualId() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->visualId++ : 0;
}

// The switches read by this group get their values in zpSettingsDefaults. Without a context they
// read as 0, even those whose default is 1, such as drawGuides and justifyScan.
uint8_t zpGetNoRawFonts() { return getField(&ZPGlobal::noRawFonts); }
uint8_t zpGetDrawGuides() { return getField(&ZPGlobal::drawGuides); }
uint8_t zpGetSkipLineAnalysis() { return getField(&ZPGlobal::skipLineAnalysis); }
uint8_t zpGetKeepClippedGalleys() { return getField(&ZPGlobal::keepClippedGalleys); }
uint8_t zpGetJustifyScan() { return getField(&ZPGlobal::justifyScan); }
uint8_t zpGetSubsetForDocument() { return getField(&ZPGlobal::subsetForDocument); }
int32_t zpGetSuppressParaAnalysis() { return getField(&ZPGlobal::suppressParaAnalysis); }
int32_t zpGetRenameHelvetica() { return getField(&ZPGlobal::renameHelvetica); }
uint8_t zpGetDeleteTextClips() { return getField(&ZPGlobal::deleteTextClips); }
uint8_t zpGetClearOverset() { return getField(&ZPGlobal::clearOverset); }
uint8_t zpGetTextLineBounds() { return getField(&ZPGlobal::textLineBounds); }
uint8_t zpGetKeepSoftHyphens() { return getField(&ZPGlobal::keepSoftHyphens); }

namespace {
// Read on every page parse of the thread; not part of the core context, which they outlive.
thread_local uint8_t keepClips = 0;
thread_local uint8_t keepTextRuns = 0;

uint8_t swapThreadFlag(uint8_t* flag, int value) {
  uint8_t old = *flag;
  *flag = value ? 1 : 0;
  return old;
}
}  // namespace

// Neither zpSettingsDefaults nor zpSettingsFree resets this flag. A caller that turns it on must
// put the returned value back on the same thread, or later parses there still see it.
uint8_t zpSetKeepClips(int value) { return swapThreadFlag(&keepClips, value); }
uint8_t zpGetKeepClips() { return keepClips; }
uint8_t zpSetKeepTextRuns(int value) { return swapThreadFlag(&keepTextRuns, value); }
uint8_t zpGetKeepTextRuns() { return keepTextRuns; }

namespace {
// The text layout's switches: per thread like the context's, kept beside it so that the layout
// modules read them without a context of their own (a thread without one reads the defaults).
struct LayoutSwitches {
  uint8_t reflowLineMode = 0;
  uint8_t importing = 0;
  // The one switch that starts on. These initialisers are the defaults zpSettingsResetLayout goes
  // back to, so a default is changed here and nowhere else.
  uint8_t keepOnPage = 1;
  uint8_t noInitialFit = 0;
  uint8_t keepTogether = 0;
  uint8_t runaroundOn = 0;
};
thread_local LayoutSwitches layout;

// Normalises to 0 or 1 as swapFlag does, but works without a core context because the switches are
// the thread's own.
uint8_t swapLayout(uint8_t LayoutSwitches::*field, int value) {
  uint8_t old = layout.*field;
  layout.*field = value ? 1 : 0;
  return old;
}
}  // namespace

// Assigns a freshly initialised structure, so a switch added later is reset too as long as it has
// an initialiser. zpSettingsDefaults calls this, which means setting up a context discards layout
// switches set earlier on the thread.
void zpSettingsResetLayout() { layout = LayoutSwitches{}; }
uint8_t zpSetReflowLineMode(int value) { return swapLayout(&LayoutSwitches::reflowLineMode, value); }
uint8_t zpGetReflowLineMode() { return layout.reflowLineMode; }
uint8_t zpSetImporting(int value) { return swapLayout(&LayoutSwitches::importing, value); }
uint8_t zpGetImporting() { return layout.importing; }
uint8_t zpSetKeepOnPage(int value) { return swapLayout(&LayoutSwitches::keepOnPage, value); }
uint8_t zpGetKeepOnPage() { return layout.keepOnPage; }
uint8_t zpSetNoInitialFit(int value) { return swapLayout(&LayoutSwitches::noInitialFit, value); }
uint8_t zpGetNoInitialFit() { return layout.noInitialFit; }
uint8_t zpSetKeepTogether(int value) { return swapLayout(&LayoutSwitches::keepTogether, value); }
uint8_t zpGetKeepTogether() { return layout.keepTogether; }
uint8_t zpSetRunaroundOn(int value) { return swapLayout(&LayoutSwitches::runaroundOn, value); }
uint8_t zpGetRunaroundOn() { return layout.runaroundOn; }

// ---- Folders, texts and lists --------------------------------------------------------------------

// Debian's poppler-data keeps the predefined CMaps there, one subfolder per character collection.
constexpr const char* kDefaultCMapFolder = "/usr/share/poppler/cMap";

// The default folder stands in for an empty setting and is not checked for existence. Without a
// context the result is "" and not the default.
const char* zpGetCMapFolder() {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return "";
  return g->cmapFolder[0] ? g->cmapFolder : kDefaultCMapFolder;
}

// The path is stored before it is checked and stays stored when the check fails, so after an error
// zpGetUniFontPath returns the path that was refused, cut to the size of the field.
int zpSetUniFontPath(const char* path) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return DVK_ERR_INVALID_ARG;
  copyText(g->uniFontFolder, path, ZP_FOLDER_SIZE - 1);
  if (dvkFileExists(g->uniFontFolder)) return 0;
  DVKERR(DVK_ERR_OPEN_FAILED, "'%s'", g->uniFontFolder);
  return DVK_ERR_OPEN_FAILED;
}

const char* zpGetUniFontPath() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->uniFontFolder : "";
}

void zpSetFontFolder(const char* path) {
  if (ZPGlobal* g = zpGetGlobal()) copyText(g->fontFolder, path, ZP_FOLDER_SIZE - 1);
}

const char* zpGetFontFolder() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->fontFolder : "";
}

void zpSetFontCacheFolder(const char* path) {
  if (ZPGlobal* g = zpGetGlobal()) copyText(g->fontCacheFolder, path, ZP_FOLDER_SIZE - 1);
}

const char* zpGetFontCacheFolder() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->fontCacheFolder : "";
}

// The old list is freed before the new one is built. After an error there is thus no list at all,
// and paths must not be the array from zpGetSystemFontPath or contain its strings.
int zpSetSystemFontPath(const char* const* paths, int32_t count) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return DVK_ERR_INVALID_ARG;
  freeStringList(g->systemFontPaths, g->systemFontPathCount);
  g->systemFontPaths = nullptr;
  g->systemFontPathCount = 0;
  if (!paths || count <= 0) return dvkErrorGetCode();
  // The extra cleared entry keeps the array null-terminated even when every path is accepted.
  auto** list = static_cast<char**>(dvkCalloc((static_cast<size_t>(count) + 1) * sizeof(char*), "zpSetSystemFontPath"));
  if (!list) return DVK_ERR_NO_MEMORY;
  int32_t kept = 0;
  for (int32_t i = 0; i < count; i++) {
    const char* path = paths[i];
    // A null entry rejects the whole call, whereas a path that is too short or does not exist is
    // logged and passed over. The kept entries so far are freed with the list.
    if (!path) {
      freeStringList(list, kept);
      DVKERR(DVK_ERR_OPEN_FAILED, "%s", zpGStrTr("font path undefined"));
      return DVK_ERR_OPEN_FAILED;
    }
    // The count includes the terminator: "/usr" gives 5 and passes, "/tt" gives 4 and is skipped.
    if (strlen(path) + 1 < 5) {
      DVKLOG("Font path too short (%s) - %d chars min", path, 5);
      continue;
    }
    if (!dvkFileExists(path)) {
      DVKLOG("No such font path: %s", path);
      continue;
    }
    // The list owns copies, so the caller may release its strings after the call. Entries are
    // packed: of three paths with the second one missing, the first and third end up at 0 and 1.
    list[kept] = dvkStrdup(path);
    if (!list[kept]) {
      freeStringList(list, kept);
      return DVK_ERR_NO_MEMORY;
    }
    kept++;
  }
  // The list goes into the context once it is complete. It may have no entries when every path was
  // skipped; the call still returns 0, and zpGetSystemFontPath then reports null and a count of 0.
  g->systemFontPaths = list;
  g->systemFontPathCount = kept;
  return 0;
}

// The array and its strings stay the context's: they must not be freed and are invalid after the
// next zpSetSystemFontPath.
char** zpGetSystemFontPath(int32_t* count) {
  ZPGlobal* g = zpGetGlobal();
  bool any = g && g->systemFontPaths && g->systemFontPathCount > 0;
  if (count) *count = any ? g->systemFontPathCount : 0;
  return any ? g->systemFontPaths : nullptr;
}

DVKHyphenDict* zpGetHyphenDict() { return getField(&ZPGlobal::hyphenDict); }

// The old name is cleared first, so a null name leaves an empty one. The size passed to the
// conversion is that of the context's UTF-8 buffer, terminator included.
void zpSetUserName(const ichar* name) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return;
  g->userName[0] = 0;
  if (name) istrtoUTF8(g->userName, sizeof g->userName, name);
}

const char* zpGetUserName() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->userName : "";
}

// Deletes the file at the path as well as storing the path, so a name needed from it must be read
// with zpGetLastOpenedName beforehand. A null path keeps the stored one and deletes the file
// there; with no path stored there is nothing to do.
int zpSetLastOpenedFile(const char* path) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return DVK_ERR_INVALID_ARG;
  if (path) copyText(g->lastOpenedFile, path, ZP_FOLDER_SIZE - 1);
  if (!g->lastOpenedFile[0]) return 0;
  int status = dvkUnlink(g->lastOpenedFile);
  return status == 2 ? 0 : status;  // no record yet is nothing to delete
}

const char* zpGetLastOpenedFile() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->lastOpenedFile : "";
}

// Reads the file again at every call. The conversion is given no size, so the buffer must have
// room for a line of ZP_FOLDER_SIZE - 1 bytes once converted, and a terminator. An unreadable file
// or a missing context gives an empty text.
ichar* zpGetLastOpenedName(ichar* buffer) {
  if (!buffer) return nullptr;
  buffer[0] = 0;
  ZPGlobal* g = zpGetGlobal();
  if (!g) return buffer;
  std::string line = firstLine(g->lastOpenedFile, ZP_FOLDER_SIZE - 1);
  utf8toistr(buffer, line.c_str());
  return buffer;
}

void zpSetUserPassword(const ichar* text, int64_t length) {
  if (ZPGlobal* g = zpGetGlobal()) setPassword(g->userPassword, &g->userPasswordLength, text, length);
}

void zpSetOwnerPassword(const ichar* text, int64_t length) {
  if (ZPGlobal* g = zpGetGlobal()) setPassword(g->ownerPassword, &g->ownerPasswordLength, text, length);
}

// Without a context the buffer still receives an empty text, so the caller can use it whatever the
// result.
int64_t zpGetUserPassword(ichar* buffer) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) {
    if (buffer) buffer[0] = 0;
    return 0;
  }
  return getPassword(g->userPassword, g->userPasswordLength, buffer);
}

int64_t zpGetOwnerPassword(ichar* buffer) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) {
    if (buffer) buffer[0] = 0;
    return 0;
  }
  return getPassword(g->ownerPassword, g->ownerPasswordLength, buffer);
}

void zpSetAppName(const char* name) {
  if (ZPGlobal* g = zpGetGlobal()) copyText(g->appName, name, sizeof g->appName - 1);
}

void zpSetAppVersion(const char* version) {
  if (ZPGlobal* g = zpGetGlobal()) copyText(g->appVersion, version, sizeof g->appVersion - 1);
}

void zpSetAppPlatform(const char* platform) {
  if (ZPGlobal* g = zpGetGlobal()) copyText(g->appPlatform, platform, sizeof g->appPlatform - 1);
}

const char* zpGetAppName() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->appName : "";
}

const char* zpGetAppVersion() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->appVersion : "";
}

const char* zpGetAppPlatform() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->appPlatform : "";
}

// Makes count empty slots and sets no names: the caller fills them through the array from
// zpGetUserStamps. Each text put there must come from the malloc family, because zpFreeUserStamps
// passes it to free. A count of 0 or less just drops the old list.
int zpSetUserStamps(int32_t count) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return DVK_ERR_INVALID_ARG;
  zpFreeUserStamps();
  if (count <= 0) return 0;
  g->userStamps = static_cast<ichar**>(dvkCalloc(static_cast<size_t>(count) * sizeof(ichar*), "User Stamps array"));
  if (!g->userStamps) return DVK_ERR_NO_MEMORY;
  g->userStampCount = count;
  return 0;
}

void zpFreeUserStamps() {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return;
  freeStringList(reinterpret_cast<char**>(g->userStamps), g->userStampCount);
  g->userStamps = nullptr;
  g->userStampCount = 0;
}

// The array has exactly count entries and no null at the end, so walk it by the count. Entries not
// yet filled are null.
ichar** zpGetUserStamps(int32_t* count) {
  ZPGlobal* g = zpGetGlobal();
  if (count) *count = g ? g->userStampCount : 0;
  return g ? g->userStamps : nullptr;
}

// Converts the stamp's name anew for each call instead of pointing into the list. Null stands for
// an index out of range and for a slot that has not been filled.
char* zpGetUserStampName(int32_t index) {
  ZPGlobal* g = zpGetGlobal();
  if (!g || index < 0 || index >= g->userStampCount || !g->userStamps[index]) return nullptr;
  return istrtoUTF8Alloc(g->userStamps[index]);
}

void zpSetUserStampFolder(const char* folder) {
  if (ZPGlobal* g = zpGetGlobal()) copyText(g->userStampFolder, folder, sizeof g->userStampFolder - 1);
}

const char* zpGetUserStampFolder() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->userStampFolder : "";
}

// The lists are loaded at the first call and belong to the context, so callers must not free them.
// The font folder has to be set before that call: an empty one counts as a failure, and the
// failure flag is not cleared here when a folder is set later. Any of the three outputs may be
// null.
void zpGetFontFamilyNames(ichar*** list1, ichar*** list2, ZPStyleWord** list3) {
  ZPGlobal* g = zpGetGlobal();
  if (g && !g->fontFamilyUnavailable && !g->fontFamilyNames1) {
    // Read once per thread: a failure is remembered too.
    if (!g->fontFolder[0] || readFamilyNames(g) != 0) g->fontFamilyUnavailable = 1;
  }
  bool have = g && !g->fontFamilyUnavailable;
  if (list1) *list1 = have ? g->fontFamilyNames1 : nullptr;
  if (list2) *list2 = have ? g->fontFamilyNames2 : nullptr;
  if (list3) *list3 = have ? g->fontFamilyNames3 : nullptr;
}

void zpSetEncodingNames(ZPECNamePair* table, char* block) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) {
    // Ownership passes with the call; without a context there is nowhere to keep the pair.
    free(table);
    free(block);
    return;
  }
  // Setting the pair already held must change nothing, since the step below would free the very
  // blocks it is about to store. For the same reason a new pair must not share just one block with
  // the old one.
  if (table == g->encodingNames && block == g->encodingNamesBlock) return;
  freeEncodingNames(g);
  g->encodingNames = table;
  g->encodingNamesBlock = block;
}

ZPECNamePair* zpGetEncodingNames() { return getField(&ZPGlobal::encodingNames); }

// The library handle is lent out: it stays the context's, and zpSettingsFree does not release it.
FT_LibraryRec_* zpGetFTLibrary() { return getField(&ZPGlobal::ftLibrary); }

// Gives 18 different colours, then repeats. Components run from 0 to 255 and are not rounded.
// Index 0 gives 255, 204, 204 and index 1 the reverse, 204, 255, 255; indices 2 to 5 do the same
// for the second and third component.
void zpRGBFromIndex(int n, float components[3]) {
  if (!components) return;
  // Unsigned arithmetic keeps the component index in range for any n.
  auto u = static_cast<unsigned>(n);
  // Each pair of indices shares one singled-out component, and after six indices the brightness
  // drops a step: k is 3, 2, 1, so x is 1, 0.833, 0.667. Index 6 gives 212.5, 170, 170, and index
  // 12 gives 170, 136, 136.
  unsigned i = (u / 2) % 3;
  unsigned k = 3 - (u / 6) % 3;
  float x = static_cast<float>(k) / 6.0f + 0.5f;
  float strong = 255.0f * x;
  float weak = 255.0f * 0.8f * x;
  // Even indices make the chosen component the strong one and the other two weak; odd indices swap
  // the roles. The modulo in the lines below wraps the component number, so with i = 2 the others
  // are 0 and 1.
  bool even = (u % 2) == 0;
  components[i] = even ? strong : weak;
  components[(i + 1) % 3] = even ? weak : strong;
  components[(i + 2) % 3] = even ? weak : strong;
}
