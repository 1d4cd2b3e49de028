// tvtool images: every image of files made at test time by reportlab, cairo, pdflatex, Ghostscript
// and by hand (tools/image_files.py) exported as PNG, TIFF, BMP and JPEG and judged against
// pdfimages -png, pngcheck, tiffinfo and identify.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& imageFiles() { return toolFiles("tools/image_files.py", "make"); }

// What Pillow reads of a picture: "MODE WIDTHxHEIGHT" and the given pixels, one a line.
std::string pillow(const std::string& path, const std::string& pixels = "") {
  return run("/usr/bin/python3 -c " +
             q("import sys; from PIL import Image; im = Image.open(sys.argv[1]); print(im.mode, '%dx%d' % im.size)\n"
               "for xy in sys.argv[2:]: print(im.getpixel(tuple(int(v) for v in xy.split(','))))") +
             " " + q(path) + " " + pixels)
      .out;
}

TEST(ToolImages, EveryImageOfProducersFilesMatchesPdfimagesInEachFormat) {
  ASSERT_EQ(imageFiles().make().status, 0) << imageFiles().make().out;
  std::ifstream list(imageFiles().path("files.txt"));
  std::vector<std::string> names;
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) names.push_back(line);
  // Each producer made its file: a missing one would leave its kind of image untested.
  for (const char* expected : {"rl_grey.pdf", "rl_rgb.pdf", "rl_cmyk_jpeg.pdf", "rl_smask.pdf", "cairo_rgb.pdf",
                               "graphics.pdf", "gs_images.pdf", "hand_images.pdf"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  TempDir work;
  for (const std::string& name : names) {
    ToolRun r = run("/usr/bin/python3 " + q(testFile("tools/image_files.py")) + " judge " +
                    q(imageFiles().path(name)) + " " + q(taveloBinDir() + "/tvtool") + " " + q(work.file(name)));
    EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
  }
}

TEST(ToolImages, ColourSpacesMasksAndAlphaComeOutAsThePageShowsThem) {
  ASSERT_EQ(imageFiles().make().status, 0);
  TempDir out;
  ToolRun r = tvtool("images " + q(imageFiles().path("hand_images.pdf")) + " " + q(out.file("png")));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string dir = out.file("png");
  EXPECT_NE(r.out.find(dir + "/p1-1.png 32x24 Indexed 8"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(dir + "/p1-2.png 32x24 DeviceGray 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(dir + "/p1-4.png 5x4 DeviceGray 8"), std::string::npos) << r.out;
  // The indexed image keeps its indices and palette (first block red, second green).
  EXPECT_EQ(pillow(dir + "/p1-1.png", "0,0 20,0"), "P 32x24\n0\n1\n");
  // A stencil mask painted in red: its painted samples (0) dark, the rest light; one bit a pixel.
  EXPECT_EQ(pillow(dir + "/p1-3.png", "0,0 2,0"), "1 32x24\n0\n255\n");
  // The same mask in a TIFF (MinIsWhite) and a BMP reads the same.
  for (const char* format : {"tif", "bmp"}) {
    ToolRun t = tvtool("images " + q(imageFiles().path("hand_images.pdf")) + " " + q(out.file(format)) +
                       " --format " + format);
    ASSERT_EQ(t.status, 0) << t.out;
    EXPECT_EQ(pillow(out.file(format) + "/p1-3." + format, "0,0 2,0").substr(2), "32x24\n0\n255\n") << format;
  }
  // An image with a soft mask keeps it as alpha in PNG and TIFF, and the colour as pdfimages has it.
  for (const char* format : {"png", "tif"}) {
    const std::string folder = out.file(std::string("smask-") + format);
    ToolRun t = tvtool("images " + q(imageFiles().path("rl_smask.pdf")) + " " + q(folder) + " --format " + format);
    ASSERT_EQ(t.status, 0) << t.out;
    EXPECT_EQ(pillow(folder + "/p1-1." + format).substr(0, 4), "RGBA") << format;
  }
}

// A picture drawn as 21 image strips of 1 to 3 rows is exported as one picture: the strips
// rendered together, equal to them stitched, without the square drawn over its corner, and close
// to pdftoppm's picture of the area (which smooths the strips' edges and shows the square).
TEST(ToolImages, ThinImageStripsComeOutAsOnePicture) {
  ToolFiles& files = toolFiles("tools/image_files.py", "strips");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  TempDir out;
  const std::string stitched = files.path("strips.png");
  ASSERT_EQ(run("pdftoppm -r 72 -x 100 -y 100 -W 60 -H 42 -png " + q(files.path("strips.pdf")) + " " +
                q(out.file("ref"))).status, 0);
  // Mean absolute difference over every sample and the largest, of two pictures of one size.
  const std::string compare =
      "/usr/bin/python3 -c " +
      q("import sys; from PIL import Image\n"
        "a, b = (Image.open(p).convert('RGB') for p in sys.argv[1:3])\n"
        "assert a.size == b.size, (a.size, b.size)\n"
        "d = [abs(x - y) for x, y in zip(a.tobytes(), b.tobytes())]\n"
        "print('%.2f %d' % (sum(d) / len(d), max(d)))");
  for (const char* format : {"png", "bmp", "tif", "jpg"}) {
    SCOPED_TRACE(format);
    const std::string folder = out.file(format);
    ToolRun r = tvtool("images " + q(files.path("strips.pdf")) + " " + q(folder) + " --format " + format);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string picture = folder + "/p1-1." + format;
    EXPECT_EQ(r.out, picture + " 60x42 DeviceRGB 8\n");
    const std::string exact = run(compare + " " + q(picture) + " " + q(stitched)).out;
    if (std::string(format) == "jpg") {
      EXPECT_LT(std::stod(exact), 3.0) << exact;
    } else {
      EXPECT_EQ(exact, "0.00 0\n");
    }
  }
  const std::string peer = run(compare + " " + q(out.file("png") + "/p1-1.png") + " " + q(out.file("ref-1.png"))).out;
  EXPECT_LT(std::stod(peer), 6.0) << peer;
}

// A page of 400 image strips each of its own (and the same strips stacked into one picture) exports
// every picture whole: as many as pdfimages lists, each decoding to pdfimages' samples (the stacked
// picture to them stitched), and nothing else left in the folder.
TEST(ToolImages, HundredsOfStripsExportEveryPictureWhole) {
  ToolFiles& files = toolFiles("tools/image_files.py", "manystrips");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  TempDir out;
  const std::string check =
      "/usr/bin/python3 -c " +
      q("import os, subprocess, sys; from PIL import Image\n"
        "pdf, ours, ref, stacked = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == '1'\n"
        "os.makedirs(ref)\n"
        "subprocess.run(['pdfimages', '-png', pdf, ref + '/i'], check=True)\n"
        "listed = len(subprocess.run(['pdfimages', '-list', pdf], capture_output=True, text=True).stdout.splitlines()) - 2\n"
        "refs = [Image.open(ref + '/i-%03d.png' % i) for i in range(listed)]\n"
        "names = sorted(os.listdir(ours))\n"
        "if stacked:\n"
        "    whole = Image.new('L', (refs[0].width, sum(r.height for r in refs)))\n"
        "    for n, r in enumerate(refs): whole.paste(r, (0, n * r.height))\n"
        "    refs = [whole]\n"
        "print(listed, len(names))\n"
        "for i, r in enumerate(refs):\n"
        "    im = Image.open('%s/p1-%d.png' % (ours, i + 1)); im.load()\n"
        "    if im.size != r.size or im.tobytes() != r.convert(im.mode).tobytes(): print('differs', i + 1, im.mode, im.size, r.mode, r.size)\n");
  struct Case { const char* file; const char* says; };
  for (const Case& c : {Case{"manystrips.pdf", "400 400\n"}, Case{"stacked.pdf", "400 1\n"}}) {
    SCOPED_TRACE(c.file);
    const std::string folder = out.file(std::string(c.file) + "-out");
    ToolRun r = tvtool("images " + q(files.path(c.file)) + " " + q(folder));
    ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
    const bool stacked = std::string(c.file) == "stacked.pdf";
    EXPECT_NE(r.out.find(folder + (stacked ? "/p1-1.png 1000x1600 DeviceGray 8" : "/p1-400.png 1000x4 DeviceGray 8")),
              std::string::npos)
        << r.out.substr(0, 500);
    EXPECT_EQ(run(check + " " + q(files.path(c.file)) + " " + q(folder) + " " + q(folder + "-ref") + " " +
                  (stacked ? "1" : "0") + " 2>&1").out,
              c.says);
  }
}

// Indexed images of 1, 2, 4 and 8 bits an index (over RGB and over grey) stay indexed in PNG, TIFF
// and BMP: Pillow reads them as palette pictures holding the document's indices and palette, and
// their colours are pdfimages' (whose 1-bit indexed picture leaves the palette out: there the
// indices judge). CCITT fax images go into a TIFF as the document's own data, Group 4 and Group 3
// as their parameters say, and read back as pdfimages has them (BlackIs1 with Decode [1 0] too).
TEST(ToolImages, IndexedImagesKeepTheirPaletteAndFaxDataPassesIntoTiff) {
  ToolFiles& files = toolFiles("tools/image_files.py", "palettefax");
  ASSERT_EQ(files.make().status, 0) << files.make().out;
  TempDir out;
  const std::string pdf = files.path("palettefax.pdf");
  ASSERT_EQ(run("pdfimages -png " + q(pdf) + " " + q(out.file("ref"))).status, 0);
  for (const char* format : {"png", "tif", "bmp"}) {
    ToolRun r = tvtool("images " + q(pdf) + " " + q(out.file(format)) + " --format " + format);
    ASSERT_EQ(r.status, 0) << format << "\n" << r.out;
  }
  const std::string check =
      "/usr/bin/python3 -c " +
      q("import sys; from PIL import Image\n"
        "files, out = sys.argv[1], sys.argv[2]\n"
        "for fmt in ('png', 'tif', 'bmp'):\n"
        "    for n in range(1, 9):\n"
        "        path = '%s/%s/p1-%d.%s' % (out, fmt, n, fmt)\n"
        "        im = Image.open(path); im.load()\n"
        "        ref = Image.open('%s/ref-%03d.png' % (out, n - 1))\n"
        "        if n <= 5:\n"
        "            lut = open('%s/palette-%d.bin' % (files, n), 'rb').read()\n"
        "            index = open('%s/index-%d.bin' % (files, n), 'rb').read()\n"
        "            if im.mode != 'P': print(path, 'mode', im.mode); continue\n"
        "            if bytes(im.getpalette()[:len(lut)]) != lut: print(path, 'palette')\n"
        "            if im.tobytes() != index: print(path, 'indices')\n"
        "        if n >= 6 and fmt == 'tif':\n"
        "            want = 'group4' if n < 8 else 'group3'\n"
        "            if im.info.get('compression') != want: print(path, im.info.get('compression'))\n"
        "            strip = open(path, 'rb').read()[im.tag_v2[273][0]:][:im.tag_v2[279][0]]\n"
        "            if strip != open('%s/fax-%d.bin' % (files, n), 'rb').read(): print(path, 'strip')\n"
        "        if n > 1 and im.convert('RGB').tobytes() != ref.convert('RGB').tobytes(): print(path, 'pixels')\n"
        "print('checked')\n");
  EXPECT_EQ(run(check + " " + q(files.folder()) + " " + q(out.path) + " 2>&1").out, "checked\n");
  // pngcheck and tiffinfo take the palette files as well formed.
  EXPECT_EQ(run("pngcheck -q " + q(out.file("png") + "/p1-2.png")).status, 0);
  ToolRun info = run("tiffinfo " + q(out.file("tif") + "/p1-3.tif") + " 2>&1");
  EXPECT_NE(info.out.find("palette color"), std::string::npos) << info.out;
}

TEST(ToolImages, UsageAndFileErrors) {
  TempDir out;
  struct Case { std::string args; int status; const char* says; };
  const Case cases[] = {
      {q(testFile("tools/none.pdf")) + " " + q(out.file("a")) + " --format gif", 2, "--format 'gif'"},
      {q(out.file("missing.pdf")) + " " + q(out.file("a")), 1, "error "},
      {q(out.file("only-one-argument")), 2, "tvtool images"},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool("images " + c.args + " 2>&1");
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
