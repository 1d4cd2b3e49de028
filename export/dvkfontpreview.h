// Font previews: a sample text in one font of a font list written on page 1 of a scratch document
// (the new-document template), the page rendered into a PNG picture and the text taken off again.
// The font browser and the font-example worker call it, each thread with a document of its own.
//
// Pictures of a folder of cached previews are named by a digest of the family and style names
// (dvkFontPreviewCachePath), never by the names themselves: a name comes from a font file or a PDF,
// and "../x", "a/b", a name longer than a file name or one holding a NUL must not choose the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/dvktypes.h"

struct DVKDoc;
struct ZPFontListEntry;

enum {
  DVK_FONTPREVIEW_PATH_SIZE = 512,
  DVK_FONTPREVIEW_DEFAULT_SIZE = 20,
};

// A font-preview request; zero it before filling.
struct DVKFontPreview {
  DVKDoc* doc;                  // the scratch document; its page 1 is resized to the picture
  ZPFontListEntry* list;        // the font list ...
  int32_t count;                // ... its number of entries
  int32_t index;                // the entry previewed
  int32_t example;              // folder mode: the picture is the family's example
  int32_t width, height;        // picture size in pixels (a point a pixel)
  const char* path;             // folder mode: the cache folder; else the picture's path
  const ichar* sample;          // null: the standard sample
  const char* suffix;           // folder mode: a further part of the cached name (may be null)
  int32_t folderMode;
  int32_t familyMode;           // the entry and the family's entries after it in one picture, a line each
  int32_t familyCount;          // family mode: at most this many entries (0: all that follow)
  int32_t fitted;               // the text scaled to fill the picture, aligned by alignment
  int32_t alignment;            // fitted: 'L', 'C' or 'R' (0: 'C')
  int32_t glyphSamples;         // six characters the font has in place of a sample it cannot show
  int32_t fontSize;             // points; 0: DVK_FONTPREVIEW_DEFAULT_SIZE
  int32_t missingChars;         // collect the sample's characters the font cannot show
  char* missing;                // out: those characters as UTF-8 (heap, the caller frees), or null
  char written[DVK_FONTPREVIEW_PATH_SIZE];  // out: the picture's path
};

// The standard sample text.
extern const ichar kDvkFontPreviewSample[];

// The cached picture's path in folder: the SHA-256 of the family (empty: "<Unknown>"), the style and
// the suffix, each with its length, as 64 hexadecimal digits, then ".png". 0; DVK_ERR_INVALID_ARG
// without a folder; DVK_ERR_OUT_OF_RANGE when out (size bytes) cannot hold the path (out is then "").
int dvkFontPreviewCachePath(const char* folder, std::string_view family, std::string_view style,
                            std::string_view suffix, char* out, size_t size);

// Deletes the picture the request names when it exists, then renders it (dvkPageRenderFontPreview).
int dvkFontPreviewCreate(DVKFontPreview* request);

// Renders the picture unless its file exists (then 0 and nothing is written): the sample, in the
// entry's font at the request's size, left-aligned 10 points in and centred on the picture's height,
// black on white. Fitted, the text is scaled to fill the picture (10 points in when left-aligned).
// In family mode each entry of the family (the same family name, case ignored) from the requested
// one on has a line of its own from the top; 15 when the entry has no family name. With glyph
// samples a font that cannot show the whole sample shows six characters of its own. The fonts are
// loaded into the scratch document for the call; the entries keep the fonts they had before. The
// placed text is removed from the page afterwards, so the document can serve the next preview. 0 or
// the error code (recorded).
int dvkPageRenderFontPreview(DVKFontPreview* request);

// The characters of text the entry's font cannot show, as UTF-8 into the request's missing text
// (left null when there are none). 0 or the error code.
int dvkFontPreviewMissingChars(DVKFontPreview* request, ZPFontListEntry* entry, const ichar* text);
