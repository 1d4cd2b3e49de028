// tvtool zone-image FILE PAGE OUT --box TOP,LEFT,BOTTOM,RIGHT [--type png|jpeg|tiff|bmp] [--rez INDEX]
//                   [--depth 1-5] [--clipboard] [--password PW]
//
// Renders a zone of page PAGE (from 1) with the export's picture settings, as the window's image
// box copies its picture (orvaloZoneImageToFile): the picture type, the render resolution index
// (0 72 dpi, 1 100, 2 150, 3 300 ... 8 1200) and the colour depth (1 bitmap, 2 dithered, 3 grey,
// 4 RGB, 5 CMYK). Prints "OUT". With --clipboard, writes what the window puts on the clipboard
// instead: OUT.dib (the bitmap without its file header) and OUT.png, and prints both.
#include <cstdio>
#include <cstring>
#include <string>

#include "document/zpdocapi.h"
#include "export/dvkexportprefs.h"
#include "export/dvkzoneimage.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// A --type word and the number DVKExportPrefs::imageFormat takes for it.
struct TypeName {
  const char* name;
  int32_t type;
};
// jpeg is 0 here, so 0 can't stand for "no match"; run marks an unknown word with -1 instead.
constexpr TypeName kTypes[] = {{"png", 5}, {"jpeg", 0}, {"tiff", 2}, {"bmp", 4}};

// Reads text as a whole number from low to high. The %c after the number catches anything that
// follows it: "3" gives one conversion and passes, "3x" gives two and is refused, as is an empty
// text. out is written only on success, so a refused value leaves the caller's default alone.
bool wholeNumber(const char* text, int32_t low, int32_t high, int32_t* out) {
  char rest = 0;
  int value = 0;
  if (sscanf(text, "%d%c", &value, &rest) != 1 || value < low || value > high) return false;
  *out = value;
  return true;
}

bool writeData(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool whole = fwrite(data.data(), 1, data.size(), file) == data.size();
  // fclose comes first in the test so that the file is closed after a short write too. Its result
  // counts because buffered bytes may fail to reach the disk only at the close.
  return fclose(file) == 0 && whole;
}

// Checks each argument before the engine starts, so a bad option is refused without opening the
// document.
int run(TvArgs& args) {
  const char* pageText = args.positional[1];
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", pageText, &pageNumber)) return 2;
  const std::string out = args.positional[2];
  float box[4] = {0, 0, 0, 0};
  if (!tvtoolBoxOption(args, "box", box)) return 2;
  DVKExportPrefs prefs{};
  // The values used without options: 5 is png in kTypes, and index 2 and depth 4 are the 150 dpi
  // and RGB the help text calls the defaults. Change both places together.
  prefs.imageFormat = 5;
  prefs.renderRez = 2;
  prefs.renderDepth = 4;
  prefs.scaleMode = 4;
  prefs.jpegQuality = 85;
  if (const char* text = args.value("type")) {
    prefs.imageFormat = -1;
    for (const TypeName& t : kTypes)
      if (strcmp(t.name, text) == 0) prefs.imageFormat = t.type;
    if (prefs.imageFormat < 0) return tvtoolUsageError(args.command, "--type '%s' is not png, jpeg, tiff or bmp", text);
  }
  if (const char* text = args.value("rez"); text && !wholeNumber(text, 0, 8, &prefs.renderRez))
    return tvtoolUsageError(args.command, "--rez '%s' is not a resolution index from 0 to 8", text);
  if (const char* text = args.value("depth"); text && !wholeNumber(text, 1, 5, &prefs.renderDepth))
    return tvtoolUsageError(args.command, "--depth '%s' is not a colour depth from 1 to 5", text);

  // Made before the document is opened and destroyed when run returns, after zpDocClose, so the
  // engine outlasts the document.
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  int status = 0;
  ZPDoc* doc = tvtoolOpenAtPage(args, pageText, pageNumber, &status);
  if (!doc) return status;
  const ZPRect zone{box[0], box[1], box[2], box[3]};
  int rc = 0;
  if (args.has("clipboard")) {
    DVKZoneClipboard pictures;
    // PAGE counts from 1 and the engine's page index from 0, so page 1 is passed as 0.
    rc = orvaloZoneImageForClipboard(&prefs, doc, pageNumber - 1, &zone, true, &pictures);
    // Both endings are added to the whole of OUT: "a.png" gives "a.png.dib" and "a.png.png". If
    // the .dib fails, the .png isn't tried.
    if (!rc && (!writeData(out + ".dib", pictures.dib) || !writeData(out + ".png", pictures.png))) {
      // writeData only says yes or no, so the error is recorded here for tvtoolError to print
      // below.
      DVKERR(DVK_ERR_WRITE_FAILED, "cannot write %s.dib or %s.png", out.c_str(), out.c_str());
      rc = DVK_ERR_WRITE_FAILED;
    }
    if (!rc) printf("%s.dib\n%s.png\n", out.c_str(), out.c_str());
  } else {
    rc = orvaloZoneImageToFile(&prefs, doc, pageNumber - 1, &zone, out.c_str());
    if (!rc) printf("%s\n", out.c_str());
  }
  // Both branches come through here, failed or not, so neither may return early with the document
  // open.
  zpDocClose(doc);
  if (rc) return tvtoolError();
  return 0;
}

}  // namespace

static TvCommandRegistration reg({
    "zone-image",
    "FILE PAGE OUT --box TOP,LEFT,BOTTOM,RIGHT [--type png|jpeg|tiff|bmp] [--rez INDEX] [--depth 1-5] [--clipboard]",
    "render a zone of a page with the export's picture settings",
    "Renders the zone of page PAGE (from 1), in the page's own units as an image box stores it, into\n"
    "the picture OUT with the export's picture settings: the type (default png), the render resolution\n"
    "index (0 72 dpi, 1 100, 2 150 (default), 3 300, 4 400, 5 600, 6 720, 7 800, 8 1200) and the colour\n"
    "depth (1 bitmap, 2 dithered, 3 grey, 4 RGB (default), 5 CMYK, TIFF only).\n"
    "With --clipboard: the two pictures the window puts on the clipboard, OUT.dib (the bitmap without\n"
    "its 14-byte file header) and OUT.png.",
    {"FILE", "PAGE", "OUT"}, 3, 3,
    {{"box", 1, nullptr}, {"type", 1, nullptr}, {"rez", 1, nullptr}, {"depth", 1, nullptr}, {"clipboard", 0, nullptr}},
    true, run});
