// Filling a template document: a one-page PDF whose fields (runs of characters with a field id,
// named by their "CalloutName") are replaced by texts a caller supplies, and whose picture
// placeholder is replaced by a picture file; the result is saved to a temporary file registered
// with a document. A picture placeholder is a picture of the first page with a private name
// (zpImageGetName) whose dictionary has no "ISBeenProcessed".
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKPage;
struct ZPReplaceInfo;
struct ZPTLSelect;

// Gives a new text for a name: kind 0 a field's text, 1 a picture's file path; NULL for none.
typedef ichar* (*DVKTemplateTextFn)(const char* name, int32_t kind, void* data);

// What the field-text callback of the replacement works with.
struct DVKTemplateFill {
  ZPReplaceInfo* info;
  DVKTemplateTextFn provider;
  void* data;
  ichar* text;  // the provider's text for the field under way, owned: the replacement reads it
                // after the callback returns
};

// Fills the template at templatePath and saves it to a temporary file whose path goes to tempPath
// (at most 511 bytes and its terminator); the file is deleted when document closes. The fields
// are read from the template file: the field numbers its characters carry in their saved
// attribute blocks and the Field dicts among its named styles.
int dvkFillTemplateDocument(DVKDoc* document, const char* templatePath, char* tempPath, DVKTemplateTextFn provider,
                            void* data);
// Replaces every field of the editor document's first page (a find for "[*]" in fields mode, match
// case, wildcards, skipping white space) through dvkTemplateFieldText; the number of fields met in
// *matched (may be NULL). 0 or the replacement's error.
int dvkFillTemplateFields(DVKDoc* editor, DVKTemplateTextFn provider, void* data, int32_t* matched);
// The get-text callback of the replacement: the provider's text for the field's callout name,
// with the field's own options ("ReflowMode", "Align", "LetterSpace") read into the replace options
// (a field without one gets the fill's: Para, no alignment, no letter spacing) and its "Case"
// applied. No text from the provider leaves the field as it is. fill is a DVKTemplateFill. 0, or
// DVK_ERR_CANCEL without a match, options, callout name or field dictionary.
int dvkTemplateFieldText(ZPTLSelect* match, const char* calloutName, void* fill, int32_t* flag);
// Replaces the first picture placeholder of the page for which the provider gives a file by that
// picture (in its box, with its scale and alignment); an empty path takes the placeholder off the
// page and the walk goes on. 0 also when no placeholder gets a file.
int dvkFillTemplateImages(DVKDoc* templateDoc, DVKPage* page, DVKTemplateFill* fill);
