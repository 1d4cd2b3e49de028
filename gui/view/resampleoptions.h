// What the "Resample Images" dialog hands the page view: the pages (or the selected images) and, for
// colour, greyscale and monochrome images each, a resolution limit and a compression; the engine's
// options made from them; and the dialog as the document's save sees it when it saves with reduced
// size.
#pragma once
#include <cstdint>

#include "content/pictures/dvkdownsampleimg.h"

// The "Format as:" choices: colour and greyscale images, then monochrome images.
enum : int32_t {
  RESAMPLE_UNCHANGED = 0,
  RESAMPLE_JPEG = 1,
  RESAMPLE_ZIP = 2,
  RESAMPLE_CCITT_G3 = 1,
  RESAMPLE_CCITT_G4 = 2,
};

// A kind whose fields are all 0 (not ticked in the dialog) is left as it is.
struct ResampleOptions {
  const int32_t* pages;          // 0-based page indexes; none for the selected images
  int32_t pageCount;
  int32_t selectedImages;        // the view's selected images instead of pages
  int32_t colourResX, colourResY;  // dots per inch; 0: no limit
  int32_t colourCompression;
  int32_t greyResX, greyResY;
  int32_t greyCompression;
  int32_t monoResX, monoResY;
  int32_t monoCompression;
  int32_t colourToGrey;
  int32_t removeHidden;          // image data hidden by clipping goes
  int32_t inlineImages;          // always 0 from the dialog
  int32_t colourQuality, greyQuality;  // JPEG quality 1 to 100 with JPEG compression
};

// The engine's run options: images of a kind with a limit are resampled to it when they exceed it;
// a kind with a compression but no limit is rewritten in that compression at its resolution; a kind
// with neither is left alone (the engine's threshold 0 would take every image).
DVKImageOptimise ResampleEngineOptions(const ResampleOptions& options);

// The open dialog of Save with reduced size: the document's save has it resample the pages before
// the file is written.
class ResampleSaveDialog {
 public:
  virtual void ApplyToPages() = 0;

 protected:
  ~ResampleSaveDialog() = default;
};
