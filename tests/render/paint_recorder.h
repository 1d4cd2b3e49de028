// A raster that records what the fillers paint: coverage per pixel (summed, so a pixel written
// twice shows it) and the number of calls of each routine.
#pragma once
#include <map>
#include <utility>

#include "render/ripfill.h"

struct PaintRecorder {
  std::map<std::pair<int, int>, float> cover;  // (x, y) -> summed coverage
  int pixelCalls = 0;
  int spanCalls = 0;
  int rectCalls = 0;
  RipPaintOps ops{};

  explicit PaintRecorder(int rowLow = -100000, int rowHigh = 100000, int colLow = -100000, int colHigh = 100000) {
    ops = {this, &PaintRecorder::pixel, &PaintRecorder::span, &PaintRecorder::rect, rowLow, rowHigh, colLow, colHigh};
  }
  float at(int x, int y) const {
    auto it = cover.find({x, y});
    return it == cover.end() ? 0.0f : it->second;
  }
  // The rows that received anything, lowest first.
  std::pair<int, int> rowRange() const {
    int lo = 1 << 30, hi = -(1 << 30);
    for (const auto& [p, c] : cover) {
      lo = std::min(lo, p.second);
      hi = std::max(hi, p.second);
    }
    return {lo, hi};
  }

 private:
  static PaintRecorder* self(void* d) { return static_cast<PaintRecorder*>(d); }
  static void pixel(void* d, int32_t x, int32_t y, float coverage) {
    self(d)->pixelCalls++;
    self(d)->cover[{x, y}] += coverage;
  }
  static void span(void* d, int32_t x, int32_t y, int32_t count) {
    self(d)->spanCalls++;
    for (int i = 0; i < count; ++i) self(d)->cover[{x + i, y}] += 1.0f;
  }
  static void rect(void* d, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    self(d)->rectCalls++;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x < x1; ++x) self(d)->cover[{x, y}] += 1.0f;
  }
};
