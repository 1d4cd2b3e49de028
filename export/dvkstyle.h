// Output styles and picture styles of the export. A style says how exported content is marked up:
// the start and end texts of every kind of text, the character-format markup, font-size bands,
// the markup of bookmarks and links, the forced break and the CSS style sheet; it writes its text
// through an output map (fonts/dvkcharmap.h).
#pragma once
#include <cstdint>

#include "analysis/dvkmarkup.h"
#include "analysis/dvkpicstyle.h"
#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKOutputMap;
struct DVKPrefs;
struct Runway;


// Text kinds: the index of a style's section markup.
enum {
  DVK_SECTION_DOCUMENT = 0, DVK_SECTION_PAGE, DVK_SECTION_STORY, DVK_SECTION_HEADLINE, DVK_SECTION_CAPTION,
  DVK_SECTION_GALLEY, DVK_SECTION_PARA, DVK_SECTION_TABLE, DVK_SECTION_ROW, DVK_SECTION_CELL, DVK_SECTION_PIC,
  DVK_SECTION_STORYTEXT, DVK_SECTION_BYLINE, DVK_SECTION_WIDGET, DVK_SECTION_WIDGET_TEXT,
  DVK_SECTION_WIDGET_BUTTON, DVK_SECTION_WIDGET_CHECKBOX, DVK_SECTION_WIDGET_RADIO, DVK_SECTION_WIDGET_COMBO,
  DVK_SECTION_WIDGET_LIST, DVK_SECTION_THREAD, DVK_SECTION_WORD, DVK_SECTION_FOOTNOTE_DEF,
  DVK_SECTION_COUNT
};

// Link markup kinds.
enum {
  DVK_LINK_BOOKMARK_TREE = 0, DVK_LINK_BOOKMARK_ENTRY, DVK_LINK_SOURCE, DVK_LINK_DESTINATION, DVK_LINK_WEB,
  DVK_LINK_FILE, DVK_LINK_BOOKMARK_SOURCE, DVK_LINK_BOOKMARK_LIST, DVK_LINK_COUNT
};

enum { DVK_STYLE_MAX_BANDS = 19 };

// The CSS style sheet of an HTML or EPUB style: its file name (relative to the output folder; may
// hold macros; "NONE" for none) and the templates of its content and of its definitions.
struct DVKCSSStyle {
  char* path;
  ichar* format;
  ichar* fontDef;
  ichar* colourDef;
  ichar* pictureDef;
  ichar* galleyDef;
  ichar* paraDef;
  ichar* genSetDef;
};

struct DVKStyle {
  DVKOutputMap* outputMap;     // not owned; required for output
  int32_t ownsPicStyle;        // 1: picStyle is freed with the style
  DVKPicStyle* picStyle;

  uint32_t resetBits;          // bit n: the end markup of kind n resets character formatting
  int32_t markupMode;          // 1: character-format markup is written
  int32_t sectionOutput;       // 1: text-kind markup is written as it is expanded
  uint8_t oneSizePerWord;
  uint8_t symbolFlag;
  DVKMarkupEntry* sections;    // DVK_SECTION_COUNT entries, owned ("Middle" kept as prefix)
  DVKMarkupEntry* charMarkup;  // DVK_MARKUP_FORMAT_COUNT entries, owned
  ichar* forcedBreak;          // owned
  int32_t spacingMode;
  int32_t bandCount;           // 0 when the style has no bands
  int32_t normalBand;          // 1..bandCount
  DVKMarkupEntry* bands;       // bandCount + 1 entries, 1..bandCount used; owned
  DVKMarkupEntry links[DVK_LINK_COUNT];
  int32_t bookmarkEntriesNest;
  uint8_t columnSpan, rowSpan;
  DVKCSSStyle* css;            // owned

  // The character formatting open in the output, as the last piece written left it; the output
  // driver keeps it and the font and colour macros read it.
  uint32_t openBits;           // 0x1 bold ... 0x80 highlight
  int32_t currentBand;         // 0 none
  uint32_t currentColour;      // packed 0xRRGGBB; 0 none
  int32_t currentFontIndex;    // font-statistics index of the open band; -1 none
  int32_t excludedFootnote;    // 0 none
  int32_t currentFootnote;     // 0 none
  int32_t currentEntity;       // 255 none
  int32_t currentClassSpan;    // -1 none
  const void* currentLink;     // hyperlink target whose markup is open; NULL none
};

// The configuration section name of a text kind (NULL for an unknown one).
const char* dvkStyleSectionName(int32_t kind);

// ---- Styles -------------------------------------------------------------------------------
// A new style: one font band, PARA ending in "\n", forced break "\n", markup and section output
// on, every reset bit set. NULL with DVK_ERR_NO_MEMORY "Style Object" when memory runs out.
DVKStyle* dvkStyleCreate();
// Frees the style and what it owns; NULL is accepted.
void dvkStyleFree(DVKStyle* style);
// Attaches a picture style; own: the style frees it. A picture style owned before is freed.
void dvkStyleSetPicStyle(DVKStyle* style, DVKPicStyle* picStyle, int own);
DVKPicStyle* dvkStyleGetPicStyle(const DVKStyle* style);
void dvkStyleSetOutputMap(DVKStyle* style, DVKOutputMap* map);
DVKOutputMap* dvkStyleGetOutputMap(const DVKStyle* style);

// Start and end of a text kind (8-bit texts). HEADLINE, CAPTION, STORYTEXT and BYLINE also give
// their texts to the entity "Headline", "Caption", "Text" or "Byline" of the run context, which
// becomes flowing text. 0, DVK_ERR_OUT_OF_RANGE for an unknown kind, or the error code.
int dvkStyleSetSectionMarkup(Runway* runway, DVKStyle* style, int32_t kind, const char* start8, const char* end8);
int dvkStyleSetSectionMiddle(DVKStyle* style, int32_t kind, const char* middle8);
void dvkStyleSetForceOutput(DVKStyle* style, int32_t kind, int32_t value);
// The start text (startFlag non-zero) or the end text of a kind; NULL for an unknown kind.
const ichar* dvkStyleGetSectionMarkup(const DVKStyle* style, int32_t kind, int startFlag);
int dvkStyleSetCharMarkup(DVKStyle* style, int32_t index, const char* start8, const char* end8, int32_t nesting);
int dvkStyleSetForcedBreak(DVKStyle* style, const char* text8);
// Replaces the band table. DVK_ERR_OUT_OF_RANGE "Too many font bands - max %d\n" for 20 or more,
// "Invalid normal band - %d" for a normal band outside 1..count; both leave no bands.
int dvkStyleSetFontBands(DVKStyle* style, int32_t count, int32_t normal);
int32_t dvkStyleGetFontBandCount(const DVKStyle* style);
// DVK_ERR_OUT_OF_RANGE "Illegal band - max %d\n" for a band outside 1..count.
int dvkStyleSetFontBandMarkup(DVKStyle* style, int32_t band, const char* start8, const char* end8, int32_t nesting);
void dvkStyleSetOneSizePerWord(DVKStyle* style, int value);
void dvkStyleSetSectionOutput(DVKStyle* style, int32_t value);
void dvkStyleSetMarkupMode(DVKStyle* style, int32_t value);
void dvkStyleSetSymbolFlag(DVKStyle* style, int value);
int dvkStyleGetSymbolFlag(const DVKStyle* style);
// Kinds 0-5 (setting 2, the link source, sets the bookmark link source too); texts replace the old
// ones only when given. DVK_ERR_OUT_OF_RANGE "Unknown HyperLink parameter" for other kinds.
int dvkStyleSetHyperlinkMarkup(DVKStyle* style, int32_t kind, const char* start8, const char* end8, int32_t nesting);
// New 16-bit copies of a kind's texts (free with free()). 0 or DVK_ERR_OUT_OF_RANGE.
int dvkStyleGetHyperlinkMarkup(const DVKStyle* style, int32_t kind, ichar** start, ichar** end);
void dvkStyleSetTableSpans(DVKStyle* style, int columnSpan, int rowSpan);

// Reads a style from a configuration: the character-format markup, the 23 text-kind sections that
// have a "Start" key, FONT BANDS, the forced break, RESET ON, BOOKMARKS and HYPERLINKS, the table
// spans and CSS STYLE. 0 or the first error's code (loading goes on past refused font bands).
int dvkStyleLoad(Runway* runway, DVKStyle* style, const DVKPrefs* prefs);
// BOOKMARKS and HYPERLINKS.
int dvkStyleLoadLinkMarkup(const DVKPrefs* prefs, DVKStyle* style);
// Writes the style back in the same sections and keys, so that loading it gives the same style.
int dvkStyleSave(const DVKStyle* style, DVKPrefs* prefs);

// ---- The CSS style sheet ------------------------------------------------------------------
DVKCSSStyle* dvkCSSStyleCreate();
void dvkCSSStyleFree(DVKCSSStyle* css);
// Keys "FontDef", "ColorDef", "GalleyDef", "PictureDef", "ParaDef", "GenSetDef" (any case). 0, the
// allocation's code, or DVK_ERR_INVALID_ARG "Unknown CSS Style key".
int dvkCSSStyleSetDef(DVKStyle* style, const char* key, const char* text8);
// Store copies and return them (NULL when memory runs out).
const char* dvkCSSStyleSetPath(DVKStyle* style, const char* text8);
const ichar* dvkCSSStyleSetFormat(DVKStyle* style, const char* text8);
// Section "CSS STYLE": nothing without entries; else "Path", "Format", "FontDef", "ColorDef",
// "ParaDef", "PictureDef", "GalleyDef", "GenSetDef" in this order, the first missing one stopping
// the load with DVK_ERR_READ_FAILED "Error loading CSS preferences: ..." (what was read stays).
int dvkCSSStyleLoad(DVKStyle* style, const DVKPrefs* prefs);
// Writes the keys above that the storage holds, in the same order.
int dvkCSSStyleSave(const DVKStyle* style, DVKPrefs* prefs);
// Writes the style sheet: the format expanded for the document with the style's output map, into
// the path (itself expanded, so it may name the document) inside folder (NULL: the path as it
// is), making missing folders. The run context's current style is given back. 0, or
// DVK_ERR_NO_SUCH_OBJECT "CSS Style uninitialized" / " CSS Style path uninitialized" (no path or
// "NONE") / "Cannot find given filename for CSS Style" (under 2 characters), DVK_ERR_BAD_FILENAME
// "CSS Style path leaves the output folder" (absolute with a folder, or with a ".." part),
// DVK_ERR_NAME_TOO_LONG (512 bytes or more), DVK_ERR_OPEN_FAILED "External Style file cannot be
// opened", or the expansion's or the write's code.
int CSSStyleWrite(DVKDoc* doc, DVKStyle* style, const char* folder);

// Picture styles are analysis/dvkpicstyle.h.
