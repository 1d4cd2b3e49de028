/*
 * Turns pages into PDF pages through a text recognition engine loaded at run time, and puts them
 * into a document. One ZPOcrEngine carries the shared state: the engine's handles, the paths of
 * temporary files, the target document and the insert position. zpOcrStart or a function that
 * calls it has to succeed before options are set or pages are run. A document run draws each page
 * to a TIFF, recognises it and swaps the result for the old page; a scanned run takes the pages of
 * the image already loaded in the engine. Both go through zpOcrRecognisePage, which leaves a
 * one-page PDF in pagePdfPath for its caller to insert and delete.
 */
#include "content/pictures/zpocr.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "content/zpdisplaylist.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdocmerge.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "platform/ocrbinding.h"
#include "platform/tempfiles.h"
#include "render/render.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

// These names are both the accepted values of the language argument and the endings of the
// engine's "Languages/..." option names, so changing the spelling of an entry changes the option
// that is set.
const char* const kOcrLanguageNames[26] = {
    "Bulgarian", "Catalan",    "Croatian", "Czech",  "Danish",    "Dutch",      "English",   "Estonian", "Finnish",
    "French",    "German",     "Hungarian", "Indonesian", "Italian", "Latvian", "Lithuanian", "Norwegian", "Polish",
    "Portuguese", "Romanian", "Russian",  "Slovak", "Slovenian", "Spanish",    "Swedish",   "Turkish"};

namespace {

// Engine texts are 16-bit; names and paths are UTF-8 (ASCII for every option name).
std::u16string wide(const char* text) {
  // Decodes UTF-8 by hand. The lead byte gives the length n, and 0 marks a byte that cannot start
  // a character.
  std::u16string out;
  for (size_t i = 0; text[i];) {
    unsigned char b = (unsigned char)text[i];
    uint32_t c;
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool ok = n > 0;
    // The terminating zero is no continuation byte, so a sequence cut off by the end of the text
    // fails here and nothing past the end is read.
    for (size_t k = 1; ok && k < n; ++k) ok = ((unsigned char)text[i + k] & 0xC0) == 0x80;
    if (!ok) {
      c = 0xFFFD;
      // A bad byte becomes U+FFFD and just one byte is consumed, so decoding picks up again at the
      // next byte.
      n = 1;
    } else {
      // The mask keeps the payload bits of the lead byte. For E2 82 AC, n is 3 and the mask 0x0F,
      // giving 2, then 0x82, then 0x20AC.
      c = n == 1 ? b : b & (0x7F >> n);
      for (size_t k = 1; k < n; ++k) c = (c << 6) | ((unsigned char)text[i + k] & 0x3F);
    }
    i += n;
    if (c >= 0x10000) {
      // Above the 16-bit range a surrogate pair is written: U+1F600 leaves 0xF600 after the
      // subtraction, which gives D83D and DE00.
      out += (char16_t)(0xD800 + ((c - 0x10000) >> 10));
      out += (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += (char16_t)c;
    }
  }
  return out;
}

// The reverse of wide: surrogate pairs are joined into one character, and a surrogate without its
// partner becomes U+FFFD, so no surrogate is encoded in the UTF-8 result.
std::string narrow(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 0x3F));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Returns the engine's raw status, to be tested with ocrFailed; it is not a DVK error code. The
// binding must exist, since it is used unchecked.
int setOption(ZPOcrEngine* engine, const char* name, const char* value) {
  return engine->binding->Cfg_SetOption(engine->cfg, 0, wide(name).c_str(), wide(value).c_str());
}

// A new private temporary file whose name ends with the ending (deleted at exit unless done
// before). False when none can be made.
bool tempPath(char* out, size_t size, const char* ending) { return platTempFileCreate(ending, out, size, nullptr) == 0; }

// Emptying the path marks the file as gone, so calling this again on the same field does nothing.
// The error paths and zpOcrEngineRelease rely on that.
void removeFile(char* path) {
  if (path[0]) unlink(path);
  path[0] = 0;
}

// With a currentDoc hook its answer replaces engine->doc, NULL included. The runs ask again around
// insertions and deletions instead of keeping an old pointer, because the hook may answer
// differently by then.
ZPDoc* runDoc(ZPOcrEngine* engine) {
  if (engine->hooks.currentDoc) engine->doc = engine->hooks.currentDoc(engine->hooks.user);
  return engine->doc;
}

// Puts the one-page PDF behind page index after, or in front of page 0 when after is negative. A
// hook takes over completely, so engine->doc may be NULL in that case.
int insertPage(ZPOcrEngine* engine, const char* path, int32_t after) {
  if (engine->hooks.insertPage) return engine->hooks.insertPage(engine->hooks.user, path, after);
  if (!engine->doc) return DVKERR(DVK_ERR_INVALID_ARG, "%s", "no document to insert into"), DVK_ERR_INVALID_ARG;
  if (after < 0) return zpDocInsertPages(engine->doc, path, 0, 1, nullptr, 0, 0, 1);
  return zpDocInsertPages(engine->doc, path, after, 0, nullptr, 0, 0, 1);
}

int deletePage(ZPOcrEngine* engine, int32_t index) {
  if (engine->hooks.deletePage) return engine->hooks.deletePage(engine->hooks.user, index);
  return zpDocDeletePage(engine->doc, index);
}

// The highest resolution of the page's images (pixels per inch, the larger direction); 0 without
// images.
float pageImageResolution(ZPPage* page) {
  int32_t count = 0;
  ZPVisual** images = zpPageGetImageArray(page, &count, 1);
  float best = 0;
  for (int32_t i = 0; i < count; ++i) {
    float x = 0, y = 0;
    // An image whose resolution cannot be found does not count, and its error is cleared so that
    // it is not taken for a failure of the run.
    if (zpImageGetResolution(page, images[i], &x, &y, nullptr, nullptr) == 0) best = std::max(best, std::max(x, y));
    else dvkErrorClear();
  }
  free(images);
  return best;
}

// Draws the page to a TIFF picture at dpi; 0 or the renderer's error.
int renderPageToTiff(ZPDoc* doc, ZPPage* page, double dpi, const char* path) {
  ZPRect area{};
  int32_t width = 0, height = 0;
  // The raw picture stays below 100 MB: the resolution is lowered by a fifth until it does.
  for (;;) {
    int result = ripPageRunSize(page, dpi / 72.0, &area, &width, &height);
    if (result) return result;
    // A 17 x 11 inch page at 600 dpi needs 10200 x 6600 x 3 = 201,960,000 bytes, at 480 dpi
    // 129,254,400, and at 384 dpi 82,722,816, which passes. The floor of 10 dpi also guarantees an
    // end: rounding would hold a value such as 2 at 2 forever.
    if ((double)width * height * 3 < 104857601.0 || dpi <= 10) break;
    dpi = std::round(dpi * 0.8);
  }
  Rip job{};
  job.doc = doc;
  job.page = page;
  job.area = &area;
  job.width = (float)width;
  job.height = (float)height;
  job.resolution = (uint32_t)std::lround(dpi);
  job.outputFormat = RIP_FORMAT_TIFF;
  job.colourDevice = RIP_DEVICE_RGB;
  job.outputMode = 1;
  job.glyphSizeLimit = 60;
  // Working memory is reckoned at four bytes a pixel plus 1024. The budget is given in units of
  // 1024 bytes, from 1 up to 65536 (64 MB), and a larger picture is forced into bands. 5100 x 6600
  // pixels need 134,641,024 bytes, so they get 65536 and bands.
  double bytes = (double)width * 4 * height + 1024;
  job.bandBudget = (int32_t)std::clamp(std::floor(std::min(bytes, 64.0 * 1024 * 1024) / 1024), 1.0, (double)INT32_MAX);
  job.forceBands = bytes > 64.0 * 1024 * 1024;
  snprintf(job.fileName, sizeof job.fileName, "%s", path);
  // Outlines of the display would be drawn into the picture and read as text.
  int32_t outlines = zpSetShowOutlines(0);
  int result = ripRenderFile(&job);
  // The earlier setting is put back before the result is looked at, so a failed rendering restores
  // it too.
  zpSetShowOutlines(outlines);
  return result;
}

}  // namespace

void zpOcrEngineInit(ZPOcrEngine* engine) {
  *engine = ZPOcrEngine{};
  // -1 makes insertPage put the first scanned page in front of page 0.
  engine->insertAfter = -1;
  engine->maxResolution = 600;
  engine->recogniseText = 1;
}

// The image goes before the OCR object it was created from, and that before its configuration.
// Handles and paths are cleared afterwards, so a second release finds nothing to do and zpOcrStart
// can begin afresh. engine->doc is not closed here, even when a scanned run created it.
void zpOcrEngineRelease(ZPOcrEngine* engine) {
  OcrBinding* b = engine->binding;
  if (b) {
    if (engine->img) b->Img_Destroy(engine->img);
    if (engine->ocr) b->Ocr_Destroy(engine->ocr);
    if (engine->cfg) b->Cfg_Destroy(engine->cfg);
    if (engine->svr) b->Svr_Destroy(engine->svr);
    if (engine->scan) b->Scan_Destroy(engine->scan);
    // Matches Engine_Initialize, which zpOcrStart calls under the same loaded condition.
    if (b->loaded) b->Engine_Uninitialize();
    ocrBindingFree(b);
  }
  engine->binding = nullptr;
  engine->img = engine->ocr = engine->cfg = engine->svr = engine->scan = 0;
  removeFile(engine->imagePath);
  removeFile(engine->pagePdfPath);
  removeFile(engine->scanImagePath);
  engine->deviceNames.clear();
}

// Sets the engine up on the first call; later calls return at once. A binding whose library did
// not load is kept as well, so further calls report the same error without another attempt until
// zpOcrEngineRelease drops it.
int zpOcrStart(ZPOcrEngine* engine) {
  if (!engine->binding) {
    engine->binding = ocrBindingCreate();
    if (engine->binding->loaded) {
      OcrBinding* b = engine->binding;
      b->Engine_Initialize();
      b->Cfg_Create(&engine->cfg);
      b->Cfg_LoadOptions(engine->cfg, u"Config.dat");
      b->Ocr_Create(engine->cfg, &engine->ocr);
      b->Img_Create(engine->ocr, &engine->img);
      b->Scan_Create(engine->cfg, &engine->scan);
    }
  }
  if (!engine->binding->loaded) {
    DVKERR(DVK_ERR_SYSTEM, "%s", "libtvocr.so load failed");
    return DVK_ERR_SYSTEM;
  }
  return 0;
}

// Both arguments are checked before an option is touched, so a bad value leaves the configuration
// as it was. The language must match a table entry exactly, case included, and must not be NULL.
// The engine has to be started already.
int zpOcrApplyOptions(ZPOcrEngine* engine, const char* language, int32_t pdfStyle) {
  if (pdfStyle != 0 && pdfStyle != 1) {
    DVKERR(DVK_ERR_INVALID_ARG, "unknown PDF style %d", pdfStyle);
    return DVK_ERR_INVALID_ARG;
  }
  bool known = false;
  for (const char* name : kOcrLanguageNames) known = known || strcmp(name, language) == 0;
  if (!known) {
    DVKERR(DVK_ERR_INVALID_ARG, "unknown recognition language %s", language);
    return DVK_ERR_INVALID_ARG;
  }
  // Failures are collected, not returned at once: every language is switched off, then the wanted
  // one on, so that a language from an earlier call does not stay active beside it.
  int result = 0;
  for (const char* name : kOcrLanguageNames)
    result |= ocrFailed(setOption(engine, (std::string("Languages/") + name).c_str(), "0"));
  result |= ocrFailed(setOption(engine, (std::string("Languages/") + language).c_str(), "1"));
  // Style 0 switches the image layer on, style 1 switches it off.
  result |= ocrFailed(setOption(engine, "Saver/PDF/ImageLayer", pdfStyle == 0 ? "1" : "0"));
  if (result) {
    DVKERR(DVK_ERR_SYSTEM, "%s", "Cfg_SetOption failed");
    return DVK_ERR_SYSTEM;
  }
  return 0;
}

int zpOcrApplyPicturesOnly(ZPOcrEngine* engine) {
  int status = setOption(engine, "Saver/PDF/ImageLayer", "1");
  if (ocrFailed(status)) {
    DVKERR(DVK_ERR_SYSTEM, "Cfg_SetOption %x", status);
    return DVK_ERR_SYSTEM;
  }
  return 0;
}

// DVK_ERR_CANCEL is returned here without an error being recorded; the callers pass it on as their
// own result.
int zpOcrStepProgress(DVKProgress* progress, float amount) {
  dvkProgressStep(progress, amount);
  return dvkProgressCancelled(progress) ? DVK_ERR_CANCEL : 0;
}

// Works on the page currently selected in engine->img. Nine tenths of share go to recognition, one
// tenth to saving. On success the PDF stays in pagePdfPath; it can also be there after a
// cancellation in the last step, so callers remove it on every non-zero result.
int zpOcrRecognisePage(ZPOcrEngine* engine, DVKProgress* progress, float share) {
  OcrBinding* b = engine->binding;
  if (!engine->recogniseText) {
    int block = 0;
    b->Img_AddBlock(engine->img, 0, 0, 0, 0, &block);
  }
  // The last argument selects the operation: 1 starts the run, 2 asks for its state, 3 for the
  // percentage done, and 4 is sent when the user cancels.
  int status = b->Img_OCR(engine->img, 0, 255, 1);
  const float ocrShare = share / 10 * 9;
  const float start = dvkProgressGetDone(progress);
  int last = 0;
  while (!ocrFailed(status)) {
    int state = b->Img_OCR(engine->img, 0, 0, 2);
    if (state != OCR_BUSY) {
      // The run's own result: a recognition that failed in the engine's thread is a failure.
      status = state;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int done = b->Img_OCR(engine->img, 0, 0, 3);
    if (ocrFailed(done)) {
      status = done;
      break;
    }
    // The bar moves by the difference since the last poll: from 20 to 50 percent with an ocrShare
    // of 90 is a step of 27.
    if (done != last) {
      if (zpOcrStepProgress(progress, (float)(done - last) * ocrShare / 100) == DVK_ERR_CANCEL) {
        b->Img_OCR(engine->img, 0, 0, 4);
        return DVK_ERR_CANCEL;
      }
      last = done;
    }
  }
  // The run can end between two polls, before the last percentages were seen. This fills
  // recognition's part up: with a share of 90 and 80 percent seen, 72 are done and 18 are added.
  float left = start + ocrShare - dvkProgressGetDone(progress);
  if (progress && left > 0) dvkProgressStep(progress, left);
  if (ocrFailed(status)) {
    DVKERR(DVK_ERR_SYSTEM, "OCR Failed on %s", engine->imagePath);
    return DVK_ERR_SYSTEM;
  }
  // The saver lives for one page. Its handle is set to 0 on every way out, so zpOcrEngineRelease
  // cannot destroy it a second time.
  status = b->Svr_Create(engine->cfg, 1, &engine->svr);
  if (ocrFailed(status)) {
    engine->svr = 0;
    DVKERR(DVK_ERR_SYSTEM, "Svr_Create %x", status);
    return DVK_ERR_SYSTEM;
  }
  b->Svr_NewDocument(engine->svr);
  status = b->Svr_AddPage(engine->svr, engine->img, 0);
  if (ocrFailed(status)) {
    b->Svr_Destroy(engine->svr);
    engine->svr = 0;
    DVKERR(DVK_ERR_SYSTEM, "Svr_AddPage %x", status);
    return DVK_ERR_SYSTEM;
  }
  if (!tempPath(engine->pagePdfPath, sizeof engine->pagePdfPath, ".pdf")) {
    b->Svr_Destroy(engine->svr);
    engine->svr = 0;
    DVKERR(DVK_ERR_SYSTEM, "%s", "Svr_SaveToFile: no temporary file");
    return DVK_ERR_SYSTEM;
  }
  status = b->Svr_SaveToFile(engine->svr, wide(engine->pagePdfPath).c_str());
  b->Svr_Destroy(engine->svr);
  engine->svr = 0;
  if (ocrFailed(status)) {
    removeFile(engine->pagePdfPath);
    DVKERR(DVK_ERR_SYSTEM, "Svr_SaveToFile %x", status);
    return DVK_ERR_SYSTEM;
  }
  return zpOcrStepProgress(progress, share / 10);
}

// Goes through firstPage to lastPage, counted from 0 and both included. Each recognised page
// replaces one page, so the page count and the later indexes stay valid. Having no document is not
// an error: the run ends with 0.
int zpOcrRunDocumentPages(ZPOcrEngine* engine, DVKProgress* progress) {
  ZPDoc* doc = runDoc(engine);
  if (!doc) return 0;
  OcrBinding* b = engine->binding;
  dvkProgressShowPercent(progress, 1, "Recognising PDF Text...", 100, 0);
  dvkProgressSetPosition(progress, 0, 0, 100);
  const float pageShare = 100.0f / (float)(engine->lastPage - engine->firstPage + 1);
  bool firstQuestion = true;
  for (int32_t i = engine->firstPage; i <= engine->lastPage; ++i) {
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) {
      // A page that cannot be opened is passed over with its error cleared, and the run goes on
      // with the next one.
      dvkErrorClear();
      continue;
    }
    if (engine->hooks.showPage) engine->hooks.showPage(engine->hooks.user, i + 1);
    ZPVisual* first = zpPageGetVisListQuiet(page);
    const bool hasText = first && zpVisualRunHasText(first, nullptr);
    if (hasText && engine->hooks.askExistingText) {
      int answer = engine->hooks.askExistingText(engine->hooks.user, i, firstQuestion);
      // Answer 7 leaves this page as it is and goes on, 6 recognises it, and every other answer
      // ends the run with 0. Pages replaced before that stay replaced.
      if (answer == 7) {
        zpPageRelease(page);
        firstQuestion = false;
        if (zpOcrStepProgress(progress, pageShare) == DVK_ERR_CANCEL) return DVK_ERR_CANCEL;
        continue;
      }
      if (answer != 6) {
        zpPageRelease(page);
        return 0;
      }
    }
    firstQuestion = false;
    float resolution = pageImageResolution(page);
    // The page is drawn at its images' own resolution when that is within the limit, otherwise at
    // the limit. With a limit of 600, 299.6 gives 300, while 1200 or a page without images gives
    // 600.
    double dpi = resolution > 0 && resolution <= (float)engine->maxResolution ? std::round(resolution)
                                                                               : (double)engine->maxResolution;
    if (!tempPath(engine->imagePath, sizeof engine->imagePath, ".tif")) {
      zpPageRelease(page);
      DVKERR(DVK_ERR_SYSTEM, "%s", "no temporary file for the page picture");
      return DVK_ERR_SYSTEM;
    }
    int result = renderPageToTiff(doc, page, dpi, engine->imagePath);
    zpPageRelease(page);
    if (result) {
      removeFile(engine->imagePath);
      return result;
    }
    // Drawing counts as one eleventh of the page's share and recognition as the other ten. With
    // four pages a page has 25, split into about 2.3 and 22.7.
    if (zpOcrStepProgress(progress, pageShare / 11) == DVK_ERR_CANCEL) {
      removeFile(engine->imagePath);
      return DVK_ERR_CANCEL;
    }
    dvkProgressMessage(progress, 1, "Recognising Text On Page %d...", i + 1);
    int status = b->Img_LoadFile(engine->img, wide(engine->imagePath).c_str());
    if (ocrFailed(status)) {
      DVKERR(DVK_ERR_SYSTEM, "OCR Failed to load %s", engine->imagePath);
      removeFile(engine->imagePath);
      return DVK_ERR_SYSTEM;
    }
    result = zpOcrRecognisePage(engine, progress, pageShare / 11 * 10);
    // The image is unloaded and its TIFF deleted before the result is tested, so both happen after
    // a failure too.
    b->Img_Unload(engine->img);
    removeFile(engine->imagePath);
    if (result) {
      removeFile(engine->pagePdfPath);
      return result;
    }
    // The position is noted here and set again after the swap, so that progress reported by the
    // insertion or deletion is not added to this run's count.
    const float done = dvkProgressGetDone(progress);
    // The recognised page goes in first; only a page that is there takes the old page's place, so a
    // failed insertion leaves the document as it was.
    result = insertPage(engine, engine->pagePdfPath, i);
    if (result == 0) {
      doc = runDoc(engine);
      // The new page sits at i + 1 after the insertion, so deleting i moves it to the old index:
      // for i = 3 it goes in at 4 and ends at 3. If the document is gone by now, nothing is
      // deleted and the run ends with 0 below.
      result = doc ? deletePage(engine, i) : 0;
    }
    if (progress) dvkProgressSetDone(progress, done);
    removeFile(engine->pagePdfPath);
    if (result) return result;
    doc = runDoc(engine);
    if (!doc) return 0;
  }
  return 0;
}

// Expects the scan or picture in engine->img, put there by zpOcrScanToImage or zpOcrLoadPicture.
// An image with no pages changes nothing and returns 0.
int zpOcrRunScannedPages(ZPOcrEngine* engine, DVKProgress* progress) {
  OcrBinding* b = engine->binding;
  int count = b->Img_GetPageCount(engine->img);
  if (ocrFailed(count)) {
    DVKERR(DVK_ERR_SYSTEM, "Img_GetPageCount %x", count);
    return DVK_ERR_SYSTEM;
  }
  dvkProgressShowPercent(progress, 1, engine->recogniseText ? "Recognising PDF Text..." : "Constructing PDF From Scan...",
                         100, 0);
  dvkProgressSetPosition(progress, 0, 0, 100);
  for (int i = 0; i < count; ++i) {
    // The hook gets the new page's number counted from 1: with insertAfter at -1 the first page is
    // number 1.
    if (engine->hooks.showPage) engine->hooks.showPage(engine->hooks.user, engine->insertAfter + i + 2);
    b->Img_SetPage(engine->img, i);
    int result = zpOcrRecognisePage(engine, progress, 100.0f / (float)count);
    if (result) {
      removeFile(engine->pagePdfPath);
      return result;
    }
    const float done = dvkProgressGetDone(progress);
    runDoc(engine);
    // Without a document and without an insert hook the pages go into a new document, which is
    // left in engine->doc for the caller.
    if (!engine->doc && !engine->hooks.insertPage) {
      engine->doc = zpDocCreate();
      if (!engine->doc) {
        removeFile(engine->pagePdfPath);
        return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      }
    }
    // insertAfter stays fixed during the loop and i supplies the offset, which keeps the pages in
    // scan order.
    result = insertPage(engine, engine->pagePdfPath, engine->insertAfter + i);
    removeFile(engine->pagePdfPath);
    if (progress) dvkProgressSetDone(progress, done);
    if (result) {
      // The pages made before stay; the next scan goes after them.
      engine->insertAfter += i;
      return result;
    }
  }
  // Moves on to the last page added, so the next scan continues behind it: 4 with three new pages
  // becomes 7.
  engine->insertAfter += count;
  return 0;
}

// Mode 1 takes the loaded image; every other value runs over the document's pages.
int zpOcrRun(ZPOcrEngine* engine, DVKProgress* progress) {
  return engine->mode == 1 ? zpOcrRunScannedPages(engine, progress) : zpOcrRunDocumentPages(engine, progress);
}

// Fills deviceNames from the engine's comma-separated list and starts the engine if needed.
// defaultIndex stays -1 on an error or when there is no default device.
int zpOcrEnumerateDevices(ZPOcrEngine* engine, int32_t* defaultIndex) {
  engine->deviceNames.clear();
  *defaultIndex = -1;
  int result = zpOcrStart(engine);
  if (result) return result;
  OcrBinding* b = engine->binding;
  // The first call, without a buffer, returns the length needed; the second fills a buffer one
  // unit longer, to hold the terminator.
  int length = b->Scan_Enumerate(engine->scan, nullptr, 0, 0);
  if (ocrFailed(length)) {
    DVKERR(DVK_ERR_SYSTEM, "Scan_Enumerate %x", length);
    return DVK_ERR_SYSTEM;
  }
  if (length > 0) {
    std::u16string text((size_t)length + 1, u'\0');
    int status = b->Scan_Enumerate(engine->scan, text.data(), length + 1, 0);
    if (ocrFailed(status)) {
      DVKERR(DVK_ERR_SYSTEM, "Scan_Enumerate %x", status);
      return DVK_ERR_SYSTEM;
    }
    // Cuts the buffer at the first zero, so that the padding does not end up in the last name.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    std::string list = narrow(text);
    size_t start = 0;
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      // Empty pieces are dropped: "A,,B" gives A and B. At the end of the list start becomes size
      // + 1, which ends the loop.
      if (comma > start) engine->deviceNames.push_back(list.substr(start, comma - start));
      start = comma + 1;
    }
  }
  int index = b->Scan_Enumerate(engine->scan, nullptr, 0, 1);
  // Tested before ocrFailed because having no default device is a normal answer and must not be
  // reported as an error.
  if (index == OCR_NO_DEFAULT_DEVICE) return 0;
  if (ocrFailed(index)) {
    DVKERR(DVK_ERR_SYSTEM, "Scan_Enumerate (1) %x", index);
    return DVK_ERR_SYSTEM;
  }
  *defaultIndex = index;
  return 0;
}

// Leaves the scan in engine->img, where zpOcrRunScannedPages picks it up.
int zpOcrScanToImage(ZPOcrEngine* engine, int32_t deviceIndex, int32_t flags) {
  int result = zpOcrStart(engine);
  if (result) return result;
  int status = engine->binding->Scan_ScanToImg(engine->scan, engine->img, deviceIndex, flags);
  if (status == OCR_ERR_NO_IMAGE) {
    // The user stopped the scan or it delivered nothing: a cancellation, never shown as a failure.
    DVKERR(DVK_ERR_CANCEL, "%s", "Scanning Cancelled");
    return DVK_ERR_CANCEL;
  }
  if (ocrFailed(status)) {
    DVKERR(DVK_ERR_SYSTEM, "Scan_ScanToImg %x", status);
    return DVK_ERR_SYSTEM;
  }
  return 0;
}

// Loads into the same engine->img as a scan, so a picture file can be run through
// zpOcrRunScannedPages in the same way.
int zpOcrLoadPicture(ZPOcrEngine* engine, const char* path) {
  int result = zpOcrStart(engine);
  if (result) return result;
  int status = engine->binding->Img_LoadFile(engine->img, wide(path).c_str());
  if (ocrFailed(status)) {
    DVKERR(DVK_ERR_SYSTEM, "Scan_ScanToImg %x", status);
    return DVK_ERR_SYSTEM;
  }
  return 0;
}

void zpOcrUnloadImage(ZPOcrEngine* engine) {
  if (engine->binding) engine->binding->Img_Unload(engine->img);
  removeFile(engine->scanImagePath);
}

// The option stays in the engine's configuration after the call, so it has to be set back to false
// before ordinary pages are recognised.
int zpOcrSetSingleCharacter(ZPOcrEngine* engine, bool single) {
  int status = setOption(engine, "Recognition/SingleCharacter", single ? "1" : "0");
  if (ocrFailed(status)) {
    DVKERR(DVK_ERR_SYSTEM, "Cfg_SetOption %x", status);
    return DVK_ERR_SYSTEM;
  }
  return 0;
}

// The engine must already be started, as the binding is used unchecked. The call replaces the
// image in engine->img and unloads it again at the end. When nothing but blanks is found, it
// returns 0 and out stays 0.
int zpOcrRecogniseCharacter(ZPOcrEngine* engine, const char* path, char16_t* out) {
  *out = 0;
  OcrBinding* b = engine->binding;
  int status = b->Img_LoadFile(engine->img, wide(path).c_str());
  if (ocrFailed(status)) {
    DVKERR(DVK_ERR_SYSTEM, "Img_LoadFile %x", status);
    return DVK_ERR_SYSTEM;
  }
  // Here the result is read straight after this call, without the polling loop of
  // zpOcrRecognisePage.
  status = b->Img_OCR(engine->img, 0, 255, 0);
  char16_t text[9] = {};
  if (!ocrFailed(status)) status = b->Img_GetImgText(engine->img, text, 9);
  b->Img_Unload(engine->img);
  if (ocrFailed(status)) {
    DVKERR(DVK_ERR_SYSTEM, "OCR Failed on %s", path);
    return DVK_ERR_SYSTEM;
  }
  // Blanks and line ends around the character are not the character.
  for (char16_t c : text)
    if (c > u' ') {
      *out = c;
      // The first character above the space wins: a blank, a line end and then A gives A, and
      // whatever follows is ignored.
      break;
    }
  return 0;
}
