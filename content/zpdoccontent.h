// The content layer's part of a document: its colour catalogue, optional-content layers, default
// graphics state, colour profiles and the bookkeeping of its images and drawing. The document holds
// it by its handle (ZPDoc::contentPart) and knows nothing of its fields; it is made with the
// document record (the layer's docMade hook), emptied by the layer's close hook and freed with the
// document.
#pragma once
#include <cstdint>

struct DVKBuffer;
struct ZPDict;
struct ZPDoc;
struct ZPIccCache;
struct ZPLayer;

struct ZPDocContent {
  DVKBuffer* colourCatalogue;       // owned; document colour catalogue entries
  int32_t colourCount;
  int32_t colourIndexOffset;
  uint8_t* colourPageLoaded;        // owned; one byte per page, by page index
  ZPDict* defaultExtGState;         // created on first use, in the document's pool
  ZPLayer* layers;                  // first optional-content layer; owned
  uint32_t layerStates;             // layer-state change counter: raised by every layer switch
  uint8_t layerStatesLoaded;        // the default layer configuration has been applied
  ZPDict* ocProperties;             // the catalog's OCProperties, remembered when D is read
  int64_t imageBytes;               // decoded image samples held for the document's pages
  ZPIccCache* colourProfiles;       // owned; the embedded colour profiles opened for drawing
  uint8_t shadingWarned;            // an unsupported shading was reported once
  uint8_t fittingFontSize;          // auto-fit is trying font sizes: a size set is not the content's
  int32_t ocrCorrection;
};

// The document's content part: never NULL for a document (NULL for none). A record made without
// the layer's hooks (by a test) gets it here.
ZPDocContent* zpDocContent(ZPDoc* doc);

// An unsupported shading was reported once for the document.
int zpDocShadingWarned(ZPDoc* doc);
void zpDocSetShadingWarned(ZPDoc* doc);
// 1 when the document has a layer list or its default optional-content configuration has Order.
int zpDocHasLayers(ZPDoc* doc);
// The font-size fitting switch: on while auto-fit tries font sizes, so that a size it sets is not
// taken for the size the content gave. Gives the previous value.
int zpDocSetFittingFontSize(ZPDoc* doc, int on);
int zpDocIsFittingFontSize(const ZPDoc* doc);
// The OCR-correction switch's setter walks the pages: zpDocSetOCRCorrectionMode (content/zpvisual.h).
int zpDocInOCRCorrectionMode(ZPDoc* doc);
