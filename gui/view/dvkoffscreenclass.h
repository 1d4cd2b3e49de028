// The page view's off-screen picture (OCMemDC) and the band copy of a screen render: the
// rasteriser's screen run hands over each finished band, which is copied into a 32-bit picture; the
// paint handler turns the finished buffer into a bitmap and copies it to the window in one transfer.
//
// Pictures are plain memory, so a worker thread can draw one; only the conversions to wxImage and
// wxBitmap (and the copy to a device context) belong to the main thread.
#pragma once
#include <cstdint>
#include <memory>

struct RendStruct;
struct ZPRect;
class wxBitmap;
class wxDC;
class wxImage;

// A rectangle in whole pixels: left and top inside, right and bottom outside, y growing downwards.
struct OCRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
};
// The part two rectangles share (empty when they do not meet).
OCRect OCIntersect(const OCRect& a, const OCRect& b);

// A 32-bit picture as the screen run draws it: rows top first, each pixel the bytes blue, green,
// red and one byte that carries nothing (0x..RRGGBB read as a little-endian word).
class OCPicture {
 public:
  // The largest picture: 2^26 pixels (256 MB), and at most 32767 pixels a side. A view asks for
  // the visible part of a page at high zoom, never for a bigger picture.
  static constexpr int32_t kMaxSide = 32767;
  static constexpr int64_t kMaxPixels = int64_t{1} << 26;

  // A width x height picture filled with rgb (0xRRGGBB). 0, or the error recorded:
  // DVK_ERR_OUT_OF_RANGE for a size outside 1 .. the limits, DVK_ERR_NO_MEMORY when memory runs
  // out. A failed call leaves an empty picture.
  int Create(int32_t width, int32_t height, uint32_t rgb = 0xFFFFFF);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool IsEmpty() const { return !pixels_; }
  uint32_t* Row(int32_t y) { return pixels_.get() + (size_t)y * (size_t)width_; }
  const uint32_t* Row(int32_t y) const { return pixels_.get() + (size_t)y * (size_t)width_; }
  // The colour of a pixel as 0xRRGGBB (the caller keeps x and y inside the picture).
  uint32_t RGBAt(int32_t x, int32_t y) const { return Row(y)[x] & 0xFFFFFF; }
  // Fills the part of r (picture pixels) that lies inside the picture with rgb.
  void Fill(const OCRect& r, uint32_t rgb);
  // Copies source with its top-left corner at (x, y), cut to the picture.
  void Draw(const OCPicture& source, int32_t x, int32_t y);
  // A new picture turned clockwise by degrees (a multiple of 90; 0 gives a copy). 0 or the error
  // of Create; 24 for another angle.
  int Rotated(int32_t degrees, OCPicture* out) const;
  // The picture as an RGB image, for the paint handler (main thread).
  wxImage ToImage() const;

 private:
  std::unique_ptr<uint32_t[]> pixels_;
  int32_t width_ = 0, height_ = 0;
};

// The word of a colour 0xRRGGBB in a picture.
constexpr uint32_t OCPixel(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

// The off-screen descriptor of one render: where the bands of the run go. The render origin is the
// picture position of the rendered rectangle's top-left corner.
struct OCOffScreen {
  OCPicture* picture = nullptr;
  int32_t originX = 0, originY = 0;
  // Bands copied and bands lost (a band that does not fit is cut; a missing band bitmap is lost).
  int32_t bands = 0;
  int32_t failedBands = 0;
};

// The update callback of the screen run (the rasteriser's RipUpdateFn): copies the band of the run
// that reports (the whole band, which holds everything drawn so far, so nothing drawn outside the
// reported area is missed) into the descriptor's picture. It also polls the run's progress object,
// so that a cancelled render stops at the next report.
void BandToScreen(void* descriptor, RendStruct* parent, RendStruct* rs, const ZPRect* area);
// The band copy: rows x columns pixels from pixels (stride pixels a row, rows top first) to the
// descriptor's picture at the render origin plus (x, y + offset), cut to the picture. 0, or the
// error recorded: DVK_ERR_INVALID_ARG for a null descriptor, picture or pixels or a negative size.
int BlitJavaObject(OCOffScreen* descriptor, int32_t x, int32_t y, int32_t rows, int32_t columns,
                   const uint32_t* pixels, int32_t stride, int32_t offset);

// The view's off-screen buffer of one paint: a picture the size of the paint's clip box, addressed in
// view coordinates, that every page and overlay of the paint draws into and that reaches the window
// in one block transfer.
class OCMemDC {
 public:
  // A buffer for the clip box rect (view coordinates); IsValid tells whether it could be made.
  explicit OCMemDC(const OCRect& rect);
  bool IsValid() const { return !bitmap.IsEmpty(); }
  // The clip box in view coordinates.
  const OCRect& Rect() const { return rect; }
  OCPicture& Bitmap() { return bitmap; }
  const OCPicture& Bitmap() const { return bitmap; }
  // Fills r (view coordinates) with rgb, cut to the buffer.
  void FillSolid(const OCRect& r, uint32_t rgb);
  // Copies a rendered picture with its top-left corner at view position (x, y), cut to the buffer
  // (and to cut, view coordinates, when given).
  void DrawPicture(const OCPicture& picture, int32_t x, int32_t y);
  void DrawPicture(const OCPicture& picture, int32_t x, int32_t y, const OCRect& cut);
  // Draws a picture stretched over dest (view coordinates, nearest pixel), cut to cut and the buffer:
  // an older drawing of a page shown at the new zoom until the new one is there.
  void DrawPictureScaled(const OCPicture& picture, const OCRect& dest, const OCRect& cut);
  // A one-pixel frame along the inside of r (view coordinates), cut to the buffer.
  void FrameRect(const OCRect& r, uint32_t rgb);
  // The buffer as a bitmap for the window (main thread).
  wxBitmap ToBitmap() const;
  // Copies the buffer to dc at the clip box's position, in one transfer (main thread).
  void CopyTo(wxDC& dc) const;

 private:
  OCPicture bitmap;
  OCRect rect;
};

// Fills r (view coordinates) of the buffer with rgb; nothing without a buffer.
void FillSolidColour(OCMemDC* dc, const OCRect& r, uint32_t rgb);
