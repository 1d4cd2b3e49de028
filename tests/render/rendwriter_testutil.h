// A band of a few pixels with the writers of one device installed, for the writer tests.
#pragma once
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include "render/rendpixel.h"
#include "render/riporvalo.h"

// Lays a band of w x h pixels over the whole raster, bits rowBytes a row, with an open whole-pixel
// clip: the band, geometry and clip fields every drawing routine reads. Raster rows 1..h (counted
// upwards) are band rows h-1..0. The caller adds a clip map, device extent and the like.
inline void rendTestBandFrame(RendStruct* rs, uint8_t* bits, int rowBytes, int w, int h) {
  rs->band.bitmap = bits;
  rs->geom.bandBytes = rowBytes * h;
  rs->geom.rowBytes = rowBytes;
  rs->geom.pixelWidth = w;
  rs->geom.pixelHeight = h;
  rs->geom.firstRow = 0;
  rs->geom.endRow = h;
  rs->band.clipMapWidth = w;
  rs->clip.leftI = 0;
  rs->clip.rightI = w;
  rs->clip.bottomI = 0;
  rs->clip.topI = h;
  rs->transparency.opacity = 1.0f;
}

// A band with guard bytes after the bitmap, which catch any write past the band.
struct WriterBand {
  static constexpr int kGuard = 64;
  std::unique_ptr<RendStruct, decltype(&free)> rs{static_cast<RendStruct*>(calloc(1, sizeof(RendStruct))), &free};
  std::vector<uint8_t> bits;
  std::vector<uint8_t> clip;
  int w, h;

  WriterBand(int device, int width, int height, uint8_t fill = 0) : w(width), h(height) {
    RendStruct* r = rs.get();
    r->job = &kRipNoJob;
    rendInstallDeviceWriters(r, device);
    int rowBytes = (r->device.bitsPerPixel * w + 7) / 8;
    bits.assign(static_cast<size_t>(rowBytes) * h + kGuard, fill);
    for (int i = 0; i < kGuard; i++) bits[bits.size() - 1 - i] = 0xA5;
    clip.assign(static_cast<size_t>(w) * h, 255);
    rendTestBandFrame(r, bits.data(), rowBytes, w, h);
    r->band.clipMap1 = clip.data();
    r->band.clipMapSize = w * h;
  }
  RendStruct* operator->() { return rs.get(); }
  RendStruct* get() { return rs.get(); }
  // Byte i of pixel (x, y) of the band, rows top first.
  uint8_t at(int x, int y, int i = 0) {
    int bytes = rs->device.bitsPerPixel / 8;
    return bits[(static_cast<size_t>(x) + static_cast<size_t>(y) * w) * bytes + i];
  }
  bool guardIntact() const {
    for (int i = 0; i < kGuard; i++)
      if (bits[bits.size() - 1 - i] != 0xA5) return false;
    return true;
  }
};

// A white RGB band of w x h pixels covering the whole page of job at one pixel a unit, with an
// open clip: what the drawing routines read of the band, the clip and the geometry. band and clip
// are the caller's and must outlive the drawing. 0, or the error of installing the writers.
inline int rendTestPageBand(RendStruct* rs, const Rip* job, int w, int h, std::vector<uint8_t>& band,
                            std::vector<uint8_t>& clip) {
  rs->job = job;
  rs->device.code = RIP_DEVICE_RGB;
  if (int rc = rendInstallDeviceWriters(rs, RIP_DEVICE_RGB)) return rc;
  band.assign(static_cast<size_t>(w) * h * 3, 255);
  clip.assign(static_cast<size_t>(w) * h, 255);
  rendTestBandFrame(rs, band.data(), w * 3, w, h);
  rs->band.clipMap1 = clip.data();
  rs->band.clipMapSize = static_cast<int32_t>(clip.size());
  rs->geom.devRight = w;
  rs->geom.devTop = rs->geom.bandHeight = h;
  rs->geom.scaleX = rs->geom.scaleY = 1.0f;
  zpMatrixSetIdentity(&rs->geom.pageMatrix);
  return 0;
}

inline ZPColour rendTestColour(float c0, float c1 = 0, float c2 = 0, float c3 = 0) {
  ZPColour c{};
  c.count = 4;
  c.components[0] = c0;
  c.components[1] = c1;
  c.components[2] = c2;
  c.components[3] = c3;
  return c;
}
