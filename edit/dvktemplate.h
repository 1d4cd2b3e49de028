// Filling a template document: a one-page PDF whose fields (runs of characters with a field id,
// named by their "CalloutName") are replaced by texts a caller supplies, and whose picture
// placeholder is replaced by a picture file; the result is saved to a temporary file registered
// with a document. Not available in this version: each call records and returns
// DVK_ERR_NOT_IN_VERSION.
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
};

// Fills the template at templatePath and saves it to a temporary file whose path goes to tempPath
// (at most 511 bytes and its terminator); the file is deleted when document closes.
int dvkFillTemplateDocument(DVKDoc* document, const char* templatePath, char* tempPath, DVKTemplateTextFn provider,
                            void* data);
// The get-text callback of the replacement: the provider's text for the field's callout name,
// with the field's own options read into the replace options.
int dvkTemplateFieldText(ZPTLSelect* match, const char* calloutName, void* fill, int32_t* flag);
// Replaces the first picture placeholder of the page for which the provider gives a file.
int dvkFillTemplateImages(DVKDoc* templateDoc, DVKPage* page, DVKTemplateFill* fill);
