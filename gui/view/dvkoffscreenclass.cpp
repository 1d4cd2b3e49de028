/*
 * Gathers the bands of a screen render into 32-bit pictures and composes such pictures into the
 * buffer of one paint, which then goes to the window as a bitmap. BandToScreen checks a reported
 * band against the run's geometry and passes its pixels to BlitJavaObject, which writes them at
 * the render origin. OCMemDC takes view coordinates, subtracts its clip box's corner and works on
 * the OCPicture it owns. Copies and fills are cut to their target before a row is touched, and
 * they replace pixels without blending.
 */
#include "gui/view/dvkoffscreenclass.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

OCRect OCIntersect(const OCRect& a, const OCRect& b) {
  OCRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that miss each other would leave a negative size: 0..10 and 20..30 give left 20,
  // right 10. All zeros stay empty in a further intersection too.
  if (r.IsEmpty()) return OCRect{};
  return r;
}

// ---- Pictures -----------------------------------------------------------------------------------

int OCPicture::Create(int32_t width, int32_t height, uint32_t rgb) {
  // The old pixels go first, so old and new are not held together and each error return leaves the
  // picture empty.
  pixels_.reset();
  width_ = height_ = 0;
  // Both limits count: 32767 x 2048 is 67106816 pixels and passes, 32767 x 2049 is over 2^26 and
  // fails although each side is allowed.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || (int64_t)width * height > kMaxPixels) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "a picture of %d x %d pixels is outside the limits", width, height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  size_t count = (size_t)width * (size_t)height;
  pixels_.reset(new (std::nothrow) uint32_t[count]);
  if (!pixels_) {
    DVKERR(DVK_ERR_NO_MEMORY, "a picture of %d x %d pixels", width, height);
    return DVK_ERR_NO_MEMORY;
  }
  width_ = width;
  height_ = height;
  std::fill_n(pixels_.get(), count, OCPixel(rgb));
  return 0;
}

void OCPicture::Fill(const OCRect& r, uint32_t rgb) {
  // An empty picture is 0 x 0, so the cut is empty as well and Row is not reached without pixels.
  OCRect cut = OCIntersect(r, OCRect{0, 0, width_, height_});
  if (cut.IsEmpty()) return;
  for (int32_t y = cut.top; y < cut.bottom; y++) std::fill(Row(y) + cut.left, Row(y) + cut.right, OCPixel(rgb));
}

void OCPicture::Draw(const OCPicture& source, int32_t x, int32_t y) {
  if (source.IsEmpty() || IsEmpty()) return;
  // In 64 bits: a position far off the picture must not wrap into it.
  int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  // With x = -5, a source 20 wide and a picture 10 wide, left is 0 and right is 10, and the copy
  // starts at source column 5.
  int64_t right = std::min<int64_t>((int64_t)x + source.width_, width_);
  int64_t bottom = std::min<int64_t>((int64_t)y + source.height_, height_);
  if (right <= left || bottom <= top) return;
  for (int64_t row = top; row < bottom; row++)
    memcpy(Row((int32_t)row) + left, source.Row((int32_t)(row - y)) + (left - x), (size_t)(right - left) * 4);
}

int OCPicture::Rotated(int32_t degrees, OCPicture* out) const {
  // The remainder keeps the sign of degrees: -90 stays -90 and becomes 270 below, while 450
  // becomes 90.
  int32_t turn = degrees % 360;
  if (turn < 0) turn += 360;
  if (turn % 90 != 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "a picture turns by quarters, not by %d degrees", degrees);
    return DVK_ERR_INVALID_ARG;
  }
  bool across = turn == 90 || turn == 270;
  // Create releases what out held, so out must not be this picture. An empty picture has sides of
  // 0 and gets the out-of-range error here.
  if (int rc = out->Create(across ? height_ : width_, across ? width_ : height_)) return rc;
  for (int32_t y = 0; y < height_; y++) {
    const uint32_t* from = Row(y);
    for (int32_t x = 0; x < width_; x++) {
      // Where pixel (x, y) lands after a clockwise turn.
      int32_t tx = x, ty = y;
      // A picture 3 wide and 2 high becomes 2 wide and 3 high: (0, 0) lands at (1, 0), the top
      // right corner, and (2, 1) at (0, 2).
      if (turn == 90) tx = height_ - 1 - y, ty = x;
      else if (turn == 180) tx = width_ - 1 - x, ty = height_ - 1 - y;
      else if (turn == 270) tx = y, ty = width_ - 1 - x;
      out->Row(ty)[tx] = from[x];
    }
  }
  return 0;
}

wxImage OCPicture::ToImage() const {
  if (IsEmpty()) return wxImage();
  // False leaves the new image's bytes uncleared; the loop writes all of them.
  wxImage image(width_, height_, false);
  if (!image.IsOk()) return image;
  unsigned char* rgb = image.GetData();
  for (int32_t y = 0; y < height_; y++) {
    const uint32_t* row = Row(y);
    for (int32_t x = 0; x < width_; x++, rgb += 3) {
      rgb[0] = (unsigned char)(row[x] >> 16);
      rgb[1] = (unsigned char)(row[x] >> 8);
      rgb[2] = (unsigned char)row[x];
    }
  }
  return image;
}

// ---- The band copy ------------------------------------------------------------------------------

int BlitJavaObject(OCOffScreen* descriptor, int32_t x, int32_t y, int32_t rows, int32_t columns,
                   const uint32_t* pixels, int32_t stride, int32_t offset) {
  if (!descriptor || !descriptor->picture || !pixels || rows < 0 || columns < 0 || stride < columns) {
    DVKERR(DVK_ERR_INVALID_ARG, "BlitJavaObject: no picture or band to copy");
    return DVK_ERR_INVALID_ARG;
  }
  OCPicture* picture = descriptor->picture;
  if (picture->IsEmpty() || rows == 0 || columns == 0) return 0;
  // In 64 bits, so that no origin or offset wraps a row into the picture.
  int64_t destX = (int64_t)descriptor->originX + x;
  // With originY -100, y 0 and offset 64, a band of 64 rows starts at -36: its rows 36 to 63 land
  // on picture rows 0 to 27.
  int64_t destY = (int64_t)descriptor->originY + y + offset;
  int64_t left = std::max<int64_t>(destX, 0), top = std::max<int64_t>(destY, 0);
  int64_t right = std::min<int64_t>(destX + columns, picture->Width());
  int64_t bottom = std::min<int64_t>(destY + rows, picture->Height());
  for (int64_t row = top; row < bottom && left < right; row++)
    memcpy(picture->Row((int32_t)row) + left, pixels + (size_t)(row - destY) * (size_t)stride + (left - destX),
           (size_t)(right - left) * 4);
  return 0;
}

void BandToScreen(void* descriptor, RendStruct* parent, RendStruct* rs, const ZPRect* /*area*/) {
  auto* d = static_cast<OCOffScreen*>(descriptor);
  // The page's own run holds the band; a nested context reports through it.
  RendStruct* run = parent ? parent : rs;
  if (!d || !run) return;
  // The walk does not poll the progress object yet; the report comes between two visuals, where a
  // stop is clean, so the cancel test is asked here.
  if (run->job->progress && !run->progress.cancelled && dvkProgressCancelled(run->job->progress))
    run->progress.cancelled = 1;
  // A cancel noted above does not skip the copy; this band still reaches the picture.
  int32_t rows = run->geom.endRow - run->geom.firstRow;
  // These tests keep the copy from reading past the band. Rows may be longer than the picture
  // part: 1000 pixels in 4096 bytes give a stride of 1024. Nothing is returned to the rasteriser,
  // so a refused band shows only in failedBands.
  if (!run->band.bitmap || run->device.bitsPerPixel != 32 || run->geom.rowBytes < run->geom.pixelWidth * 4 ||
      rows <= 0 || (int64_t)run->geom.rowBytes * rows > run->geom.bandBytes) {
    d->failedBands++;
    return;
  }
  // The band's rows are whole 32-bit pixels: rowBytes is width x 4.
  if (BlitJavaObject(d, 0, 0, rows, run->geom.pixelWidth, reinterpret_cast<const uint32_t*>(run->band.bitmap),
                     run->geom.rowBytes / 4, run->geom.firstRow) == 0)
    d->bands++;
  else
    d->failedBands++;
}

// ---- The paint buffer ---------------------------------------------------------------------------

OCMemDC::OCMemDC(const OCRect& clipBox) : rect(clipBox) {
  // A buffer that cannot be made paints nothing (Create leaves it empty); the next paint tries again.
  if (!rect.IsEmpty()) bitmap.Create(rect.Width(), rect.Height());
}

void OCMemDC::FillSolid(const OCRect& r, uint32_t rgb) {
  // With a clip box starting at x = 200, view column 210 is buffer column 10.
  bitmap.Fill(OCRect{r.left - rect.left, r.top - rect.top, r.right - rect.left, r.bottom - rect.top}, rgb);
}

void OCMemDC::DrawPicture(const OCPicture& picture, int32_t x, int32_t y) {
  bitmap.Draw(picture, x - rect.left, y - rect.top);
}

void OCMemDC::DrawPicture(const OCPicture& picture, int32_t x, int32_t y, const OCRect& cut) {
  // All three rectangles are in view coordinates, so inside their common part neither the buffer's
  // nor the picture's row and column can be negative or too large.
  const OCRect area = OCIntersect(OCIntersect(cut, rect), OCRect{x, y, x + picture.Width(), y + picture.Height()});
  if (area.IsEmpty() || picture.IsEmpty() || bitmap.IsEmpty()) return;
  for (int32_t row = area.top; row < area.bottom; row++)
    memcpy(bitmap.Row(row - rect.top) + (area.left - rect.left), picture.Row(row - y) + (area.left - x),
           (size_t)area.Width() * 4);
}

void OCMemDC::DrawPictureScaled(const OCPicture& picture, const OCRect& dest, const OCRect& cut) {
  const OCRect area = OCIntersect(OCIntersect(cut, rect), dest);
  if (area.IsEmpty() || picture.IsEmpty() || bitmap.IsEmpty() || dest.IsEmpty()) return;
  const int64_t dw = dest.Width(), dh = dest.Height();
  for (int32_t row = area.top; row < area.bottom; row++) {
    // Source rows are counted from dest, not from the cut area, so a partial repaint picks the
    // same pixels as a full one. A picture 100 high over a dest 250 high shows its row 2 at offset
    // 5 and its row 99 at offset 249.
    const int64_t sy = std::min<int64_t>((row - dest.top) * (int64_t)picture.Height() / dh, picture.Height() - 1);
    const uint32_t* from = picture.Row((int32_t)sy);
    uint32_t* to = bitmap.Row(row - rect.top);
    for (int32_t col = area.left; col < area.right; col++) {
      const int64_t sx = std::min<int64_t>((col - dest.left) * (int64_t)picture.Width() / dw, picture.Width() - 1);
      to[col - rect.left] = from[sx];
    }
  }
}

void OCMemDC::FrameRect(const OCRect& r, uint32_t rgb) {
  // Without this test a rectangle of no height would still get a line, as the strips below are one
  // pixel thick whatever r holds.
  if (r.IsEmpty()) return;
  FillSolid(OCRect{r.left, r.top, r.right, r.top + 1}, rgb);
  FillSolid(OCRect{r.left, r.bottom - 1, r.right, r.bottom}, rgb);
  FillSolid(OCRect{r.left, r.top, r.left + 1, r.bottom}, rgb);
  FillSolid(OCRect{r.right - 1, r.top, r.right, r.bottom}, rgb);
}

// Each call converts the whole buffer again, so it belongs after the last drawing of the paint.
wxBitmap OCMemDC::ToBitmap() const {
  if (!IsValid()) return wxBitmap();
  return wxBitmap(bitmap.ToImage());
}

void OCMemDC::CopyTo(wxDC& dc) const {
  if (!IsValid()) return;
  dc.DrawBitmap(ToBitmap(), rect.left, rect.top, false);
}

void FillSolidColour(OCMemDC* dc, const OCRect& r, uint32_t rgb) {
  if (dc) dc->FillSolid(r, rgb);
}
