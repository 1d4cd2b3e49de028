// The image drawing alone against pdftoppm: every image of a page of pictures (DCT, Flate RGB and
// grey, 1-bit, Indexed, inline, a 4x reduction; image masks in a fill colour; turned and skewed
// placements) drawn through rendImageDraw into a white page, compared with pdftoppm's render of
// the same page; and a very wide image drawn in bounded time and memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "render/rendimage.h"
#include "render/rendpixel.h"
#include "render/riporvalo.h"
#include "render/rendwriter_testutil.h"
#include "render_testutil.h"
#include "runtime/diag.h"

namespace {

class ImageAgreement : public ContentFileTest {
 protected:
  // Opens page index (0-based) of file; false with the engine's message when it fails.
  bool open(const std::string& file, int index) {
    close();
    doc = zpDocOpen(file.c_str());
    if (!doc) return false;
    page = zpDocGetPage(doc, index);
    return page != nullptr;
  }

  // Draws every image of the open page (strips included, in list order) at dpi onto white paper,
  // written to out as a binary PPM. 0 or the first failing draw's code.
  int drawImages(int dpi, const std::string& out) {
    ZPRect media{};
    zpPageGetMediaBox(page, &media);
    dvkRectNormalise(&media);
    float scale = dpi / 72.0f;
    // Sized as a render run sizes its output: the page's size in pixels, rounded.
    int w = static_cast<int>(std::lround((media.right - media.left) * scale));
    int h = static_cast<int>(std::lround((media.top - media.bottom) * scale));
    std::vector<uint8_t> band, clip;
    Rip job{};
    job.page = page;
    RendStruct rs{};
    EXPECT_EQ(rendTestPageBand(&rs, &job, w, h, band, clip), 0);
    rs.geom.scaleX = rs.geom.scaleY = scale;
    rs.geom.pageMatrix.e = -media.left;
    rs.geom.pageMatrix.f = -media.bottom;
    int status = 0;
    int rc = 0;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v && rc == 0; v = zpVisualWalkNext(v)) {
      if (!zpVisualIsImage(v)) continue;
      for (ZPVisual* s = v; s && rc == 0; s = zpImageGetNextStrip(s)) {
        ZPPoint device[4];
        float inverse[6];
        if (!rendImageDeviceQuad(&rs, s, device, inverse)) continue;
        ZPPoint quad[4];
        for (int i = 0; i < 4; i++) quad[i] = {device[i].x / scale, device[i].y / scale};
        rc = rendImageDraw(s, quad, &rs, inverse);
      }
    }
    FILE* f = fopen(out.c_str(), "wb");
    if (!f) return -1;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    fwrite(band.data(), 1, band.size(), f);
    fclose(f);
    return rc;
  }

  // Our drawing of the page's images and pdftoppm's render of the page, compared.
  rendertest::Agreement agreement(const std::string& file, int index, int dpi) {
    std::string ours = dir.file("ours.ppm"), peer = dir.file("peer.png");
    rendertest::Agreement none;
    if (!open(file, index)) {
      none.error = std::string("open: ") + dvkErrorGetMessage();
      return none;
    }
    if (int rc = drawImages(dpi, ours)) {
      none.error = "draw: error " + std::to_string(rc) + " " + dvkErrorGetMessage();
      return none;
    }
    ToolRun r = rendertest::renderPoppler(file, index + 1, dpi, peer);
    if (r.status != 0) {
      none.error = "pdftoppm: " + r.out;
      return none;
    }
    return rendertest::compare(ours, peer);
  }
};

// The producer's pages of pictures, each kind at 72 dpi and the reduced one at 150 dpi too (the
// whole-page renders at both resolutions are the agreement tests' part).
TEST_F(ImageAgreement, EachKindOfPictureMatchesPdftoppm) {
  RENDER_FIXTURE_FILE(file, "images");
  static const char* const kKinds[] = {"dct", "flate-rgb", "flate-grey", "bitmap", "indexed", "inline", "downscale"};
  for (int index = 0; index < static_cast<int>(std::size(kKinds)); index++)
    for (int dpi : {72, 150}) {
      if (dpi == 150 && std::string(kKinds[index]) != "downscale") continue;
      rendertest::Agreement a = agreement(file, index, dpi);
      EXPECT_TRUE(rendertest::meetsBounds(a)) << kKinds[index] << " at " << dpi << " dpi: " << a;
    }
}

// Hand-written pages: image masks in fill colours (magnified and reduced), turned and skewed
// placements, 16-bit and 2-bit samples, a colour-keyed image and an Indexed image with Decode.
TEST_F(ImageAgreement, MasksAndPlacementsMatchPdftoppm) {
  std::string checker;  // a 16 x 16 mask of 2 x 2 squares, hex
  for (int y = 0; y < 16; y++) checker += (y / 2) % 2 ? "3333" : "cccc";
  std::string ramp;  // 32 x 8 RGB, 8 bits
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 32; x++) {
      char hex[8];
      snprintf(hex, sizeof hex, "%02x%02x%02x", x * 8, y * 32, 255 - x * 8);
      ramp += hex;
    }
  std::string wide;  // 16-bit grey 16 x 4
  for (int i = 0; i < 64; i++) {
    char hex[8];
    snprintf(hex, sizeof hex, "%04x", i * 1000);
    wide += hex;
  }
  struct Page {
    const char* name;
    std::string content;
  } pages[] = {
      {"masks", "q 0.8 0.1 0.1 rg 160 0 0 160 20 200 cm BI /W 16 /H 16 /IM true /F /AHx ID " + checker +
                    "> EI Q q 0 0 0.7 rg 24 0 0 24 220 260 cm BI /W 16 /H 16 /IM true /D [1 0] /F /AHx ID " + checker +
                    "> EI Q"},
      {"turned", "q 0 120 -160 0 200 40 cm BI /W 32 /H 8 /BPC 8 /CS /RGB /F /AHx ID " + ramp +
                     "> EI Q q 100 40 -30 90 200 220 cm BI /W 32 /H 8 /BPC 8 /CS /RGB /F /AHx ID " + ramp + "> EI Q"},
      {"widths", "q 160 0 0 80 20 20 cm BI /W 16 /H 4 /BPC 16 /CS /G /F /AHx ID " + wide +
                     "> EI Q q 160 0 0 80 20 120 cm BI /W 8 /H 2 /BPC 2 /CS /G /F /AHx ID 1be41be4> EI Q"
                     " q 160 0 0 80 200 20 cm BI /W 4 /H 2 /BPC 8 /CS /RGB /Mask [0 10 0 10 0 10] /F /AHx ID "
                     "000000ff0000050505808080 00ff000000ff06060690a0b0> EI Q"
                     " q 160 0 0 80 200 120 cm BI /W 8 /H 1 /BPC 1 /CS [/I /RGB 1 <ff80000020c0>] /D [1 0] ID \xa5 EI Q"},
  };
  for (const Page& p : pages) {
    std::string file = dir.file(std::string(p.name) + ".pdf");
    writeFile(file, onePagePdf(p.content, "0 0 400 400"));
    for (int dpi : {72, 150}) {
      rendertest::Agreement a = agreement(file, 0, dpi);
      EXPECT_TRUE(rendertest::meetsBounds(a)) << p.name << " at " << dpi << " dpi: " << a;
    }
  }
}

TEST_F(ImageAgreement, AHundredThousandSampleWideImageDrawsInBoundedTimeAndMemory) {
  // 10^5 x 2 grey samples (Flate would be smaller; a run-length stream keeps the file tiny) on a
  // 400-unit strip: the draw reads a bounded number of samples a pixel.
  std::string data;
  for (int row = 0; row < 2; row++) {
    for (int left = 100000; left > 0; left -= 128) {
      int n = std::min(left, 128);
      data += static_cast<char>(257 - n);  // repeat the next byte n times
      data += static_cast<char>(row ? 0x30 : 0xc0);
    }
  }
  data += static_cast<char>(128);
  std::string file = dir.file("wide.pdf");
  writeFile(file, onePagePdf("q 400 0 0 40 0 100 cm /Im Do Q", "0 0 400 400", "<< /XObject << /Im 5 0 R >> >>",
                             {"<< /Type /XObject /Subtype /Image /Width 100000 /Height 2 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8 /Filter /RunLengthDecode /Length " +
                              std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"}));
  rendertest::Agreement a = agreement(file, 0, 72);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

}  // namespace
