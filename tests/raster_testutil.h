// Pictures of pages as outside readers draw them (PNM files), and how far two of them differ: what
// tests compare when a page written again by the engine must look as it did.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <zlib.h>

#include "testutil.h"
#include "tool_testutil.h"

// A picture as pdftoppm writes it (P6 colour or P5 grey, 8 bits).
struct Raster {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::string samples;
};

// The PNM file read; width 0 when it is not one.
inline Raster readPnm(const std::string& path) {
  Raster r;
  std::string data = readFile(path);
  std::istringstream in(data);
  std::string magic;
  int maxValue = 0;
  in >> magic >> r.width >> r.height >> maxValue;
  if (!in || (magic != "P6" && magic != "P5") || maxValue != 255 || r.width <= 0 || r.height <= 0) return Raster{};
  r.channels = magic == "P6" ? 3 : 1;
  size_t start = static_cast<size_t>(in.tellg()) + 1;  // one white-space byte ends the header
  size_t size = static_cast<size_t>(r.width) * r.height * r.channels;
  if (data.size() < start + size) return Raster{};
  r.samples = data.substr(start, size);
  return r;
}

// Page n (from 1) of the file drawn by pdftoppm at 72 dpi, in RGB; name is the picture's file name
// in dir.
inline Raster renderPdftoppm(const TempDir& dir, const std::string& pdf, int n, const std::string& name) {
  std::string base = dir.file(name);
  std::string page = std::to_string(n);
  run("pdftoppm -q -r 72 -f " + page + " -l " + page + " -singlefile " + q(pdf) + " " + q(base));
  return readPnm(base + ".ppm");
}

// The share of pixels that differ between two pictures of one size (1 when the sizes differ or a
// picture is missing): a pixel differs when one of its samples is more than levels apart.
inline double differingShare(const Raster& a, const Raster& b, int levels = 0) {
  if (!a.width || a.width != b.width || a.height != b.height || a.channels != b.channels) return 1.0;
  size_t pixels = static_cast<size_t>(a.width) * a.height;
  size_t differ = 0;
  for (size_t p = 0; p < pixels; p++) {
    for (size_t c = p * a.channels; c < (p + 1) * a.channels; c++) {
      int apart = std::abs(static_cast<int>(static_cast<uint8_t>(a.samples[c])) - static_cast<uint8_t>(b.samples[c]));
      if (apart > levels) {
        differ++;
        break;
      }
    }
  }
  return static_cast<double>(differ) / static_cast<double>(pixels);
}

// A PNG file of width x height pixels all of one RGB colour (8 bits a component, no alpha), as a
// picture a user inserts or pastes; false when it could not be written.
inline bool writeSolidPng(const std::string& path, uint32_t width, uint32_t height, uint8_t red, uint8_t green,
                          uint8_t blue) {
  std::string rows;
  for (uint32_t y = 0; y < height; y++) {
    rows += '\0';  // no filter
    for (uint32_t x = 0; x < width; x++) rows += {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)};
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
               static_cast<uLong>(rows.size())) != Z_OK)
    return false;
  packed.resize(packedSize);
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const char* type, const std::string& data) {
    const std::string body = std::string(type, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
  };
  const std::string header = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  writeFile(path, std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", ""));
  return exists(path);
}
