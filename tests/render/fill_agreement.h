// What pdftoppm paints (anti-aliased, as it shows pages by default) for a small page of hand-written content, and how
// closely a picture of ours agrees with it. Pages are drawn at 72 dpi, so one point is one pixel and
// raster row y (counted upwards from 1, as the pixel writers count) is picture row h - y.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace fillagreement {

// Grey levels of the page, picture rows top first; empty when pdftoppm gave no picture.
inline std::vector<uint8_t> popplerGrey(const std::string& content, int w, int h) {
  TempDir dir;
  std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " +
                                 std::to_string(h) + "] /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                 "\nendstream"});
  writeFile(dir.file("page.pdf"), pdf);
  ToolRun r = run("pdftoppm -r 72 -gray -singlefile " + q(dir.file("page.pdf")) + " " +
                  q(dir.file("page")));
  std::string pgm = readFile(dir.file("page.pgm"));
  std::istringstream in(pgm);
  std::string magic;
  int pw = 0, ph = 0, maxval = 0;
  if (r.status != 0 || !(in >> magic >> pw >> ph >> maxval) || magic != "P5" || pw != w || ph != h) return {};
  size_t start = static_cast<size_t>(in.tellg()) + 1;
  if (pgm.size() < start + static_cast<size_t>(w) * h) return {};
  return std::vector<uint8_t>(pgm.begin() + static_cast<long>(start), pgm.begin() + static_cast<long>(start) + w * h);
}

// The reader's picture as whole pixels, for the hard-edged fillers of one-bit and mask devices,
// which paint every pixel a slanted side touches: ink where the reader puts any visible ink (more
// than 16 levels), paper elsewhere.
inline std::vector<uint8_t> touched(const std::vector<uint8_t>& grey) {
  std::vector<uint8_t> out(grey.size());
  for (size_t i = 0; i < grey.size(); ++i) out[i] = grey[i] < 240 ? 0 : 255;
  return out;
}

// Pixels more than 32 levels apart, and the PSNR in dB (infinite when equal).
struct Score {
  int far = 0;
  double psnr = INFINITY;
};

inline Score score(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& peer) {
  Score s;
  double sum = 0;
  for (size_t i = 0; i < ours.size() && i < peer.size(); ++i) {
    int d = std::abs(int(ours[i]) - int(peer[i]));
    s.far += d > 32;
    sum += double(d) * d;
  }
  if (sum > 0) s.psnr = 10.0 * std::log10(255.0 * 255.0 / (sum / double(ours.size())));
  return s;
}

// The two pictures side by side for a failure message: '#' ink, '+' part, '.' none.
inline std::string sideBySide(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& peer, int w, int h) {
  auto ch = [](uint8_t v) { return v < 64 ? '#' : v < 192 ? '+' : '.'; };
  std::string out = "ours | pdftoppm\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out += ch(ours[size_t(y) * w + x]);
    out += " | ";
    for (int x = 0; x < w; ++x) out += ch(peer[size_t(y) * w + x]);
    out += '\n';
  }
  return out;
}

}  // namespace fillagreement
