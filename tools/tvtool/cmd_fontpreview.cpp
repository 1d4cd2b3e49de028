// tvtool font-preview FONT OUT.png [--style STYLE] [--size WxH] [--text TEXT] [--font-size PT]
//                                   [--cache DIR] [--template FILE] [--family] [--fitted]
//                                   [--glyph-samples]
//
// Renders a preview of an installed font as the font browser does: FONT is a family (case ignored)
// or the name of one face; among a family's faces STYLE (default "Regular", else the first) picks
// one. The sample text goes on the new-document template's page, rendered to WxH pixels (default
// 400x60). With --cache the picture goes into the cache folder DIR under the name the browser's
// cache gives it, and OUT is a copy.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkfontpreview.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpsettings.h"
#include "platform/appfolders.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "tools/tvtool/tvtool.h"

namespace {

// Walks the list once and settles for the best match in falling order: an entry whose family and
// style both match returns at once, then the first entry of the family, then the first entry whose
// own name is FONT, then -1. With FONT "Foo" and STYLE "Bold" over Foo Italic (0) and Foo Regular
// (1) the result is 0, because no face has the style and the first of the family wins. A count of
// 0 gives -1.
int32_t findFace(ZPFontListEntry* list, int32_t count, const char* font, const char* style) {
  int32_t first = -1, named = -1;
  for (int32_t i = 0; i < count; i++) {
    const ZPFontListEntry& e = list[i];
    if (named < 0 && strcasecmp(e.name, font) == 0) named = i;
    // The name test has to stay above this skip: an entry without a family can be picked only by
    // its name.
    if (!e.family || strcasecmp(e.family, font) != 0) continue;
    if (first < 0) first = i;
    if (e.style && strcasecmp(e.style, style) == 0) return i;
  }
  return first >= 0 ? first : named;
}

int run(TvArgs& args) {
  const char* font = args.positional[0];
  const char* out = args.positional[1];
  if (!tvtoolEndsWithNoCase(out, ".png")) return tvtoolUsageError(args.command, "OUT '%s' is not a .png file", out);
  int width = 400, height = 60;
  // Catches anything left after the height: "400x60" converts two values and passes, "400x60px"
  // converts a third and is refused, "400" converts one and is refused. Without --size the
  // defaults above stand.
  char rest = 0;
  if (const char* size = args.value("size"))
    if (sscanf(size, "%dx%d%c", &width, &height, &rest) != 2 || width < 1 || height < 1 || width > 4000 || height > 4000)
      return tvtoolUsageError(args.command, "--size '%s' is not WxH in pixels (1 to 4000)", size);
  // Stays 0 when --font-size is absent; the option itself cannot give 0, as its range starts at 1.
  int32_t points = 0;
  if (const char* text = args.value("font-size"))
    if (!tvtoolParseInt(text, 1, 500, &points))
      return tvtoolUsageError(args.command, "--font-size '%s' is not from 1 to 500 points", text);
  const char* style = args.value("style") ? args.value("style") : "Regular";

  EngineScope engine;
  if (engine.status) return tvtoolError();
  char templatePath[APP_PATH_SIZE] = "";
  if (const char* given = args.value("template")) snprintf(templatePath, sizeof templatePath, "%s", given);
  else GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, templatePath);
  char cache[512] = "";
  // A missing default cache folder does not stop the command: the folder is then left unset, and
  // the clear below drops any error so that it is not taken for the cause of a later failure.
  if (zpFontCacheDefaultPath(cache, sizeof cache) == 0) zpSetFontCacheFolder(cache);
  dvkErrorClear();
  int32_t count = 0;
  ZPFontListEntry* list = zpSystemFontListGet(nullptr, &count, zpFontEnumInstalled);
  // No list and no match both end as -1, so one branch reports them.
  int32_t index = list ? findFace(list, count, font, style) : -1;
  if (index < 0) {
    zpFontListFree(list, count);
    DVKERR(DVK_ERR_NOT_AVAILABLE, "Font %s not available", font);
    return tvtoolError();
  }
  Runway* runway = runwayCreate(nullptr);
  // Without a runway nothing is opened, and the null document alone then decides rc below.
  DVKDoc* doc = runway ? dvkDocOpen(runway, templatePath, 0) : nullptr;
  ichar* sample = args.value("text") ? utf8toistrAlloc(args.value("text")) : nullptr;
  int rc = doc ? 0 : dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  // Zeroed so that the frees at the end find a null pointer when the document did not open and no
  // preview was made.
  DVKFontPreview request{};
  if (!rc) {
    request.doc = doc;
    request.list = list;
    request.count = count;
    request.index = index;
    request.width = width;
    request.height = height;
    request.sample = sample;
    request.fontSize = points;
    request.missingChars = 1;
    request.familyMode = args.has("family") ? 1 : 0;
    request.fitted = args.has("fitted") ? 1 : 0;
    request.glyphSamples = args.has("glyph-samples") ? 1 : 0;
    // The mode decides what path means: a folder when --cache is given, the picture file OUT
    // itself otherwise.
    request.folderMode = args.has("cache") ? 1 : 0;
    request.path = request.folderMode ? args.value("cache") : out;
    rc = dvkFontPreviewCreate(&request);
  }
  // In folder mode the file's name is known only after the preview is made, so the copy starts
  // from request.written. Without --cache the picture was asked for at OUT and needs no copy.
  if (!rc && request.folderMode) rc = dvkCopyFile(request.written, out, nullptr);
  if (!rc) {
    const ZPFontListEntry& e = list[index];
    printf("font %s (%s %s) face %u of %s\n", e.name, e.family ? e.family : "", e.style ? e.style : "", e.faceIndex,
           e.filePath ? e.filePath : "");
    printf("picture %s %dx%d\n", request.written, width, height);
    printf("missing %s\n", request.missing ? request.missing : "");
  }
  // Success and failure both pass through here. The document goes before the runway it was opened
  // on, and the list goes last because the request points into it.
  free(request.missing);
  free(sample);
  if (doc) dvkDocFree(doc);
  if (runway) runwayFree(runway);
  zpFontListFree(list, count);
  return rc ? tvtoolError() : 0;
}

// The names here must match those run asks for. An option marked 1 is one whose value run reads,
// and one marked 0 is only tested for presence.
TvCommandRegistration registration({
    "font-preview",
    "FONT OUT.png [--style STYLE] [--size WxH] [--text TEXT] [--font-size PT] [--cache DIR] [--template FILE] "
    "[--family] [--fitted] [--glyph-samples]",
    "render a preview picture of an installed font as the font browser shows it",
    "FONT is a family (case ignored) or a face's name; STYLE picks among the family's faces (default\n"
    "Regular, else the first). Prints the face used, the picture written and the sample's characters\n"
    "the font lacks ('missing' followed by them, nothing when it has them all). With --cache DIR the\n"
    "picture is written into the cache folder DIR under its cached name and copied to OUT. --family\n"
    "draws the face and the family's faces after it a line each; --fitted scales the text to fill the\n"
    "picture; --glyph-samples shows six characters of the font's own when it cannot show the text.\n",
    {"FONT", "OUT"},
    2,
    2,
    {{"style", 1, nullptr}, {"size", 1, nullptr}, {"text", 1, nullptr}, {"font-size", 1, nullptr},
     {"cache", 1, nullptr}, {"template", 1, nullptr}, {"family", 0, nullptr}, {"fitted", 0, nullptr},
     {"glyph-samples", 0, nullptr}},
    false,
    run,
});

}  // namespace
