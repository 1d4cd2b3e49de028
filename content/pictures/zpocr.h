// Text recognition and scanning through the OCR engine library (platform/ocrbinding.h): the
// engine started once and kept, a page range of a document recognised page by page (each page
// drawn to a picture, recognised, saved by the engine as a one-page searchable PDF whose invisible
// text lies over the page's picture, or whose words are set visibly without the picture, and put
// in the place of the page it was made from), and the
// pages of a scanned image turned into PDF pages, with or without recognised text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DVKProgress;
struct OcrBinding;
struct ZPDoc;

// The engine's 26 recognition languages, by their English names (index 6 is "English").
extern const char* const kOcrLanguageNames[26];

// What a run asks of its caller; every member may be null (the engine's own behaviour then holds).
struct ZPOcrHooks {
  void* user;
  // A page of a document run already holds text: 6 recognise it, 7 leave it, 40146 end the run.
  // first is true for the first question of the run.
  int (*askExistingText)(void* user, int32_t pageIndex, bool first);
  // The page number shown as the one being processed (1-based).
  void (*showPage)(void* user, int32_t number);
  // Puts the first page of the PDF file pagePdf after page `after` of the document (before page 0
  // when after is -1). 0 or an error code. Without it the engine inserts into the run's document.
  int (*insertPage)(void* user, const char* pagePdf, int32_t after);
  // Deletes page index of the document. 0 or an error code. Without it the engine deletes.
  int (*deletePage)(void* user, int32_t index);
  // The document the run works on now (a page operation may have replaced it); null: the run's
  // document stays.
  ZPDoc* (*currentDoc)(void* user);
};

struct ZPOcrEngine {
  int32_t mode;           // 0: pages of the document; 1: pages of the loaded scan image
  int32_t insertAfter;    // page after which the next scanned page goes; -1 before the first
  OcrBinding* binding;    // null until the first start
  int cfg, ocr, img, svr, scan;  // engine handles; 0 when absent
  ZPDoc* doc;             // the document a run works on (null: a scan run makes a new one)
  int32_t firstPage, lastPage;   // 0-based, inclusive
  int32_t maxResolution;  // dots per inch
  char imagePath[512];
  char pagePdfPath[512];
  std::vector<std::string> deviceNames;
  char scanImagePath[512];
  uint8_t recogniseText;  // 1: recognise; 0: pictures only
  ZPOcrHooks hooks;
};

// A constructed controller: no binding, no handles, recogniseText 1, maxResolution 600.
void zpOcrEngineInit(ZPOcrEngine* engine);
// Destroys the engine objects (image, OCR, configuration, saver, scanner), ends the engine and
// frees the binding.
void zpOcrEngineRelease(ZPOcrEngine* engine);

// Binds and starts the engine once; a failed load fails again on every later start. 0 or
// DVK_ERR_SYSTEM ("libtvocr.so load failed").
int zpOcrStart(ZPOcrEngine* engine);
// Switches the language on (its English name; the others off) and sets the PDF style: 0 the page's
// picture with invisible text over it, 1 the recognised words set visibly in a standard font with
// no picture. 0 or an error.
int zpOcrApplyOptions(ZPOcrEngine* engine, const char* language, int32_t pdfStyle);
// A scan turned into pictures only: the saver keeps the image layer. 0 or an error.
int zpOcrApplyPicturesOnly(ZPOcrEngine* engine);
// Steps the progress by amount (percent); DVK_ERR_CANCEL when the user cancelled, else 0.
int zpOcrStepProgress(DVKProgress* progress, float amount);
// Recognises the current page of the engine image (in the engine's thread, polled every 100 ms)
// and saves it to pagePdfPath; share is the part of the progress (percent) the page may use.
// 0, DVK_ERR_CANCEL, or DVK_ERR_SYSTEM with the failing step recorded.
int zpOcrRecognisePage(ZPOcrEngine* engine, DVKProgress* progress, float share);
// The run of the document's pages firstPage..lastPage: each recognised page takes the place of
// the page it was made from. A page whose recognition or insertion fails is never deleted.
int zpOcrRunDocumentPages(ZPOcrEngine* engine, DVKProgress* progress);
// The run of the pages of the loaded scan image: each becomes a page inserted after insertAfter
// (advanced by the pages made). 0 or the first failure.
int zpOcrRunScannedPages(ZPOcrEngine* engine, DVKProgress* progress);
int zpOcrRun(ZPOcrEngine* engine, DVKProgress* progress);

// The scanners the engine offers (SANE's devices), in the order of the device box, into
// deviceNames; *defaultIndex -1 when the engine names none. 0 or DVK_ERR_SYSTEM.
int zpOcrEnumerateDevices(ZPOcrEngine* engine, int32_t* defaultIndex);
// Scans from device index into the engine image (flags 2 feeder, 4 automatic source, else one
// page). 0; DVK_ERR_CANCEL ("Scanning Cancelled") when nothing was scanned; DVK_ERR_SYSTEM.
int zpOcrScanToImage(ZPOcrEngine* engine, int32_t deviceIndex, int32_t flags);
// Pictures of one character each from now on (glyphs of a font) when single is set, else pages.
int zpOcrSetSingleCharacter(ZPOcrEngine* engine, bool single);
// Recognises the one character a picture file shows (in the calling thread): *out the first
// character read, 0 when none was. 0 or DVK_ERR_SYSTEM with the failing step recorded.
int zpOcrRecogniseCharacter(ZPOcrEngine* engine, const char* path, char16_t* out);
// Empties the engine image and deletes the scan's picture file.
void zpOcrUnloadImage(ZPOcrEngine* engine);
// Loads a picture file (every page of a TIFF) into the engine image. 0 or DVK_ERR_SYSTEM.
int zpOcrLoadPicture(ZPOcrEngine* engine, const char* path);
