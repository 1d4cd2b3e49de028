// The text layer's part of a document: its galley ids and their index, the named, anonymous and
// derived paragraph styles, the default tab stops and the switches of a layout run. The document
// holds it by its handle (ZPDoc::textPart) and knows nothing of its fields; it is made with the
// document record (the layer's docMade hook), emptied by the layer's close hook and freed with the
// document.
#pragma once
#include <cstdint>

struct DVKBuffer;
struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPFontProblem;
struct ZPTextGalley;

struct ZPDocText {
  int32_t maxGalleyId;              // highest text-galley id in use ("MaxGID")
  int32_t maxGalleyIdAtLoad;
  ZPDict* namedStyles;              // named paragraph and character styles, in the document's pool
  DVKBuffer* galleyIndex;           // owned: of each galley id, its first place in the Galley
                                    // styles plus 1 (0: none), up to date with galleyIndexed of
                                    // them; made on first use
  ZPArray* galleyIndexArray;        // the Galley styles it indexes
  int32_t galleyIndexed;
  uint8_t galleyIndexPartial;       // ids too large for it were left out (looked for by a scan)
  DVKBuffer* anonParaDicts;         // owned; anonymous paragraph dictionaries
  int32_t anonParaStart;
  DVKBuffer* derivedStyles;         // owned; derived style dictionaries
  uint32_t paraStyleCounter;        // last number of a "PStyle%d" name made since the open
  uint8_t newParaStyles;            // new paragraph styles were made; a text-line build of text
                                    // without marked content clears it
  int32_t transformPass;            // galley dicts are transformed once per pass (their ModCount)
  uint8_t renumberGalleys;          // galley dicts being registered get fresh ids (page placement)
  uint8_t reflowing;                // the layout engine is moving text: no undo is recorded for it
  ZPFontProblem* shapingErrors;     // first text-shaping error record; owned
  ZPDict* defaultTabs;              // default paragraph style: 50 left tabs every 72 points; in the
                                    // document's pool
  int32_t hyphenation;
  int32_t styleIdBase;              // lowest value for new style ids
  uint8_t replaceRun;
  uint8_t autofitSuspended;
  DVKBuffer* autofitQueue;          // owned
  uint8_t buildingAppearances;      // form fields are making appearance streams: reflow leaves the
                                    // boxes' overset state alone
  uint8_t keepCharSpacing;          // character spacing survives layout resets (line-mode replacement)
};

// The document's text part: never NULL for a document (NULL for none). A record made without
// the layer's hooks (by a test) gets it here.
ZPDocText* zpDocText(ZPDoc* doc);
// What the text layer reads of an opened file (its named styles, the galley ids in use, the
// default tab stops); 0 or the error that fails the open.
int zpDocTextOpened(ZPDoc* doc);
// Frees what the part owns (the text layer's close hook); the document frees the part itself.
void zpDocTextClear(ZPDoc* doc);

int32_t zpDocNewGalleyId(ZPDoc* doc);
void zpDocGetMaxGalleyIds(ZPDoc* doc, int32_t* atLoad, int32_t* current);
// While on, clearing a line range's character spacing leaves it as it is: a line-mode replacement
// keeps the spacing the original text was set with. The setter gives the previous value.
int zpDocSetKeepCharSpacing(ZPDoc* doc, int on);
int zpDocGetKeepCharSpacing(ZPDoc* doc);
// The hyphenation switch's setter walks the pages: zpDocSetHyphenation (text/zptlreflow.h).
int zpDocGetHyphenation(ZPDoc* doc);
int32_t zpDocGetAnonDictCount(ZPDoc* doc);
void zpDocSetAnonDictStart(ZPDoc* doc, int32_t index);
// Adds the galley to the auto-fit queue once; 1, or 0 when the queue cannot be made.
int zpDocQueueAutoFit(ZPDoc* doc, ZPTextGalley* galley);
void zpDocSetDeferAutoFit(ZPDoc* doc, int on);
int zpDocDefersAutoFit(ZPDoc* doc);
// Set by form fields while they generate appearance streams; the previous value (0 for NULL).
int zpDocSetBuildingAppearances(ZPDoc* doc, int on);
int zpDocIsBuildingAppearances(ZPDoc* doc);
void zpDocSetReplaceMode(ZPDoc* doc);
int zpDocInReplaceMode(ZPDoc* doc);
// Lowest value for new style ids of the text layout.
int32_t zpDocGetStyleIdBase(ZPDoc* doc);
