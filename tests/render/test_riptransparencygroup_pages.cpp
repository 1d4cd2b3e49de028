// Masks and blend modes on whole pages, drawn by "tvtool render" as pdftoppm draws them: images
// masked by an image mask (Mask stream) and by the alpha channel of their JPEG 2000 data, JPEG
// pictures under a soft mask (SMask), soft masks inside Type 3 glyph procedures, and every blend
// mode over the page's own backdrop, outside and inside transparency groups. The pages are made at
// test time by mask_blend_pages.py.
#include <gtest/gtest.h>

#include <string>

#include "render/render_testutil.h"

namespace {

// The pages, made once for every test of this file.
const std::string& pagesFolder() {
  static TempDir dir;
  static bool made = [] {
    ToolRun r = run(std::string(textfixtures::kPython) + " " + q(testFile("render/mask_blend_pages.py")) + " " +
                    q(dir.path));
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0;
  }();
  static const std::string none;
  return made ? dir.path : none;
}

// Our render of page name at 72 dpi against a reader's render of page reference (pdftoppm's default
// anti-aliasing, or mutool draw); with TAVELO_RENDER_KEEP=FOLDER both pictures stay there.
rendertest::Agreement agreement(const std::string& name, const std::string& reference,
                                const std::string& reader = "pdftoppm") {
  rendertest::Agreement a;
  const std::string& folder = pagesFolder();
  if (folder.empty()) return a.error = "no pages", a;
  std::string out = folder;
  if (const char* keep = std::getenv("TAVELO_RENDER_KEEP"); keep && *keep) {
    std::filesystem::create_directories(keep);
    out = keep;
  }
  std::string ours = out + "/" + name + "-ours.png", peer = out + "/" + name + "-" + reader + ".png";
  ToolRun r = rendertest::renderOurs(folder + "/" + name + ".pdf", 1, 72, ours);
  if (r.status != 0 || r.out.find("error") != std::string::npos) return a.error = "tvtool render: " + r.out, a;
  std::string file = folder + "/" + reference + ".pdf";
  r = reader == "mutool" ? run("mutool draw -q -r 72 -o " + q(peer) + " " + q(file) + " 1")
                         : rendertest::renderPopplerAA(file, 1, 72, peer);
  if (r.status != 0) return a.error = reader + ": " + r.out, a;
  return rendertest::compare(ours, peer);
}

TEST(RenderMaskPages, MaskedImagesAndGlyphMasksAreDrawnAsPdftoppmDrawsThem) {
  struct Case {
    const char* page;
    const char* reference;  // the page pdftoppm draws for it
  };
  const Case cases[] = {
      // A Mask stream of half and of twice the picture's resolution, Decode [0 1] and [1 0].
      {"stencil-mask-16", "stencil-mask-16"},
      {"stencil-mask-64-inverted", "stencil-mask-64-inverted"},
      // An RGBA JPEG 2000 picture with SMaskInData 1, against the same samples with an SMask.
      {"jpx-smaskindata", "jpx-smaskindata-reference"},
      // A gs with a soft mask and an image with an SMask inside coloured glyph procedures.
      {"type3-smask", "type3-smask"},
      // JPEG data under a soft mask of Flate and of JPEG data, and a large JPEG drawn small (its
      // samples decoded reduced): the mask's clear band shows the stripes behind.
      {"dct-smask-flate", "dct-smask-flate"},
      {"dct-smask-dct", "dct-smask-dct"},
      {"dct-smask-reduced", "dct-smask-reduced"},
      // The same after a gs whose SMask is None or a group: the picture's own mask takes its place
      // over the picture, not where the gs was set.
      {"dct-smask-after-gs-none", "dct-smask-after-gs-none"},
      {"dct-smask-after-gs-group", "dct-smask-after-gs-group"},
  };
  for (const Case& c : cases) {
    rendertest::Agreement a = agreement(c.page, c.reference);
    EXPECT_TRUE(rendertest::meetsBounds(a)) << c.page << ": " << a;
  }
}

// Each mode paints black and white crop marks, a grey bar, colour blocks and a stroke straight onto
// the page and over coloured stripes, and inside a non-isolated and an isolated group. The page is
// an isolated group composited onto white paper: black marks drawn with Difference over the paper
// stay black. pdftoppm computes Hue and Saturation with a rule of its own, and takes ColorBurn of a
// black source over white (the painted stripe) to black; mutool follows the PDF formulas there
// (white: a white backdrop stays) and judges those three.
TEST(RenderMaskPages, EveryBlendModeOverThePageAsReadersDrawIt) {
  const char* modes[] = {"Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",
                         "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion",
                         "Hue",       "Saturation", "Color",     "Luminosity"};
  for (const char* mode : modes) {
    std::string page = std::string("blend-") + mode;
    std::string reader =
        page == "blend-Hue" || page == "blend-Saturation" || page == "blend-ColorBurn" ? "mutool" : "pdftoppm";
    rendertest::Agreement a = agreement(page, page, reader);
    EXPECT_TRUE(rendertest::meetsBounds(a)) << page << " against " << reader << ": " << a;
  }
}

}  // namespace
