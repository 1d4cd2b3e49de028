/*
 * Turns export preferences into picture settings, folders and file names, and drives the writing
 * of a run's pictures. orvaloCreatePicStyle prepares the style once; orvaloWritePictures then gets
 * folder and template from orvaloPictureFileName and passes each picture to dvkPicWriteFile.
 * Rendered pages for a multi-page TIFF gather in the picture style's image list between calls, so
 * orvaloFinishMultiPageTiff has to run after the last page. outputPagePictures is a separate path
 * that takes its folder from the run and its pictures from the page's own list.
 */
#include "export/dvkpicnaming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkdisplay.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkpicstyle.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkdocoutput.h"
#include "export/dvkexportprefs.h"
#include "export/dvkpagerender.h"
#include "export/dvkpicoutput.h"
#include "export/dvkstyle.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// One row per picture type. The flags go into the picture style unchanged.
struct PictureType {
  const char* extension;
  const char* mime;
  uint32_t flags;
};
// The row number is the picture type, so the order is fixed. The three lookups below test for 0 to
// 6 themselves; a new row needs those bounds raised as well.
constexpr PictureType kTypes[] = {
    {".jpg", "jpeg", 0x1001}, {".jpg", "jpeg", 0x1041}, {".tif", "tiff", 0x2004}, {".tif", "tiff", 0x402004},
    {".bmp", "bmp", 0x20},    {".png", "png", 0x10},    {".eps", "", 0x2},
};

bool rtfFamily(int32_t format) { return format >= 7 && format <= 9; }

// Makes one level only, so the parent must exist already. An empty name counts as done.
int makeFolder(const std::string& folder) {
  if (folder.empty()) return 0;
  // EEXIST is also what mkdir() reports when a plain file has the name, so stat() decides. errno
  // is then set to ENOTDIR to give the message below a fitting reason.
  if (mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    errno = ENOTDIR;
  }
  DVKERR(DVK_ERR_WRITE_FAILED, "mkdir: %s: %s", folder.c_str(), strerror(errno));
  return DVK_ERR_WRITE_FAILED;
}

}  // namespace

const char kDvkPictureNameTemplate[] = "[FTRUNC [HTTP_SAFE [CLEAN_FILENAME]][PAGENUM]-[PIC_NUM]][PIC_EXT]";

const char* orvaloOutputExtension(int32_t format) {
  if (format >= 1 && format <= 4) return ".html";
  switch (format) {
    case 5: case 6: return ".epub";
    case 7: return ".rtf";
    case 8: return ".doc";
    case 9: return ".svd";
    case 10: return ".pdb";
    default: return ".txt";
  }
}

const char* orvaloPictureExtension(int32_t type) { return type >= 0 && type <= 6 ? kTypes[type].extension : ""; }
const char* orvaloPictureMimeWord(int32_t type) { return type >= 0 && type <= 6 ? kTypes[type].mime : ""; }
uint32_t orvaloPictureTypeFlags(int32_t type) { return type >= 0 && type <= 6 ? kTypes[type].flags : 0; }

int32_t renderResolutionDpi(int32_t index) {
  // Entry 0 is never read, as index 0 takes the fallback of the same value. Index 3 gives 300.
  static constexpr int32_t kDpi[] = {72, 100, 150, 300, 400, 600, 720, 800, 1200};
  return index >= 1 && index <= 8 ? kDpi[index] : 72;
}

uint32_t orvaloPictureColourFormat(const DVKExportPrefs* prefs) {
  if (!prefs) return 0;
  // For example, format 8 with text and type 2 gives 0x10 instead of 0x2004, while types 0 and 1
  // keep their JPEG flags.
  if (rtfFamily(prefs->outputFormat) && prefs->outputText && prefs->imageFormat >= 2) return 0x10;
  return orvaloPictureTypeFlags(prefs->imageFormat);
}

int orvaloCreatePicStyle(DVKStyle* style, const DVKExportPrefs* prefs) {
  if (!style || !prefs) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloCreatePicStyle");
    return DVK_ERR_INVALID_ARG;
  }
  DVKPicStyle* picStyle = dvkPicStyleCreate();
  if (!picStyle) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Attached before it is filled in, so the error return further down has nothing to free.
  dvkStyleSetPicStyle(style, picStyle, 1);
  const uint32_t flags = orvaloPictureColourFormat(prefs);
  dvkPicStyleSetFlags(picStyle, flags);
  int32_t depth = prefs->renderDepth;
  // Both JPEG rows carry bit 0x1 and are raised to depth 3 at least. Depth 5 survives only with
  // bit 0x4, which just the two TIFF rows have: a PNG asked for at 5 gets 4, a TIFF keeps 5.
  if ((flags & 0x1) && depth < 3) depth = 3;
  if (depth == 5 && !(flags & 0x4)) depth = 4;
  if (int rc = dvkPicStyleSetColourFormat(picStyle, depth)) return rc;
  // In mode 4 the single value is a resolution in dots per inch, looked up by index. In the other
  // modes the two scales are passed on as they are, and dvkPicStyleComputeSize reads them
  // according to the mode.
  if (prefs->scaleMode == 4)
    dvkPicStyleSetResolution(picStyle, static_cast<float>(renderResolutionDpi(prefs->renderRez)), 0, 4);
  else
    dvkPicStyleSetResolution(picStyle, static_cast<float>(prefs->xScale), static_cast<float>(prefs->yScale),
                             prefs->scaleMode);
  if (prefs->outputImages) {
    // The RTF family ignores retainLayout here, so with includeCaptions set it gets the caption
    // template even when a layout is to be kept.
    const bool layout = rtfFamily(prefs->outputFormat) ? false : prefs->retainLayout != 0;
    if (!prefs->includeCaptions || layout)
      dvkPicStyleSetTemplates(picStyle, zpGStrTr("Extracted on [TODAY]"),
                              zpGStrTr("Taken from:[FILENAME], [TITLE] page [PAGENUM]"));
    else
      dvkPicStyleSetTemplates(picStyle, "Caption:[CAPTION]", zpGStrTr("Taken from:'[TITLE]' page [PAGENUM]"));
  }
  dvkPicStyleSetQuality(picStyle, prefs->jpegQuality);
  return 0;
}

// Both results are set only at the end, so a failure leaves the caller's strings as they were.
int orvaloPictureFileName(const DVKExportPrefs* prefs, const char* outputFolder, std::string* folder,
                          std::string* nameTemplate) {
  if (!prefs || !outputFolder || !folder || !nameTemplate) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloPictureFileName");
    return DVK_ERR_INVALID_ARG;
  }
  std::string base = zpGStrTr("[FTRUNC [HTTP_SAFE [CLEAN_FILENAME]][PAGENUM]-[PIC_NUM]]");
  std::string dir = outputFolder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const bool rtf = rtfFamily(prefs->outputFormat);
  // makeFolder creates a single level, so OPS has to be made before images. With outputFolder
  // "/tmp/book/" the pictures go to "/tmp/book/OPS/images", whatever imageSubfolder says.
  if (prefs->outputFormat == 5 || prefs->outputFormat == 6) {
    base = "[FTRUNC image[PAGENUM]-[PIC_NUM]]";
    dir += "/OPS";
    if (int rc = makeFolder(dir)) return rc;
    dir += "/images";
  } else if (prefs->imageSubfolder && !rtf) {
    dir += "/images";
  }
  if (int rc = makeFolder(dir)) return rc;
  // The cases are tested in order: RTF with text output wins over OPI names, and OPI names are not
  // used for rendered pages. In the OPI form the usual name becomes the quoted argument of
  // OPINAME.
  if (rtf && prefs->outputText)
    *nameTemplate = "[FTRUNC _T_[PAGENUM]-[PIC_NUM][PIC_EXT]]";
  else if (prefs->opiNames && !prefs->renderPage)
    *nameTemplate = "[HTTP_SAFE [OPINAME '" + base + "']][PIC_EXT]";
  else
    *nameTemplate = base + "[PIC_EXT]";
  *folder = dir;
  return 0;
}

int orvaloWritePictures(DVKExportPrefs* prefs, DVKStyle* style, const char* outputFolder, DVKImage** pictures,
                        int32_t count) {
  if (count <= 0) return 0;
  if (!prefs || !style || !outputFolder || !pictures) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloWritePictures");
    return DVK_ERR_INVALID_ARG;
  }
  // Rendered pages of a multi-page TIFF run go into one file, the picture style's image list,
  // which orvaloFinishMultiPageTiff puts in place after the last page.
  const bool multiPage = prefs->imageFormat == 3 && prefs->renderPage;
  const int32_t savedType = prefs->imageFormat;
  // The preferences are changed for this call only. Code between here and the restoring line after
  // the loop must leave by break, not return, or the run would go on with PNG as its type.
  if (rtfFamily(prefs->outputFormat) && prefs->outputText && savedType != 0 && savedType != 1) prefs->imageFormat = 5;
  std::string folder, name;
  int rc = orvaloPictureFileName(prefs, outputFolder, &folder, &name);
  DVKPicStyle* picStyle = dvkStyleGetPicStyle(style);
  for (int32_t i = 0; i < count && !rc; i++) {
    DVKImage* picture = pictures[i];
    if (!picture) continue;
    DVKDoc* doc = picture->hdr.page ? picture->hdr.page->document : nullptr;
    DVKProgress* progress = doc ? runwayGetProgress(doc->runway) : nullptr;
    // Rendered pages have no visual. A picture with one takes the other branch even in a
    // multi-page run.
    if (multiPage && !picture->visual) {
      // The file is made beside its final place (a rename there cannot cross file systems) under
      // a private name; later pages are added to it whatever name they are given.
      std::string temp = folder + "/pages-XXXXXX";
      if (!dvkPicStyleGetImageList(picStyle)) {
        // mkostemp() writes the chosen letters over the X's, so it needs a writable copy that ends
        // in a zero byte.
        std::vector<char> made(temp.begin(), temp.end());
        made.push_back(0);
        const int fd = mkostemp(made.data(), O_CLOEXEC);
        if (fd < 0) {
          DVKERR(DVK_ERR_OPEN_FAILED, "'%s', reason: %s", temp.c_str(), strerror(errno));
          rc = DVK_ERR_OPEN_FAILED;
          break;
        }
        // Creating the file has reserved the name; the writer opens it again by path.
        close(fd);
        temp = made.data();
      }
      // Folder and name are passed apart, so the name is cut out again: with the folder
      // "/a/images" (9 characters) it starts at position 10, after the slash.
      rc = dvkPicWriteFile(picture, style, folder.c_str(), temp.substr(folder.size() + 1).c_str(), nullptr, 0);
    } else {
      rc = dvkPicWriteFile(picture, style, folder.c_str(), name.c_str(), nullptr, 0);
      // A TIFF style of several pages outside that mode: each picture is a whole file.
      if (int closed = dvkPageRenderFinishFile(picStyle, nullptr, 0); closed && !rc) rc = closed;
    }
    // Tested after each picture, so the one in progress is completed before the run stops.
    if (!rc && dvkProgressCancelled(progress)) {
      DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("Cancelled"));
      rc = DVK_ERR_CANCEL;
    }
  }
  prefs->imageFormat = savedType;
  return rc;
}

int orvaloFinishMultiPageTiff(const DVKExportPrefs* prefs, DVKStyle* style, DVKDoc* doc, const char* outputFolder) {
  DVKPicStyle* picStyle = style ? dvkStyleGetPicStyle(style) : nullptr;
  // Comes before the argument check, so a run that holds no such file succeeds even with null
  // preferences or document.
  if (!picStyle || !dvkPicStyleGetImageList(picStyle)) return 0;
  char file[4096] = "";
  int rc = dvkPageRenderFinishFile(picStyle, file, sizeof file);
  if (rc) return rc;
  if (!prefs || !doc || !outputFolder) {
    // The finished file exists under its private name by now, so each failure from here on has to
    // remove it.
    unlink(file);
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloFinishMultiPageTiff");
    return DVK_ERR_INVALID_ARG;
  }
  int64_t length = 0;
  ichar* expanded = dvkDocExpandMacros(doc, style, "[FILENAME]", &length);
  char* base = expanded ? istrtoUTF8Alloc(expanded) : nullptr;
  free(expanded);
  if (!base) {
    unlink(file);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // The document's name as one plain file name, never a path.
  std::string name = dvkPicSafeFileName(std::string(base) + ".tif");
  free(base);
  std::string dir = outputFolder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (prefs->imageSubfolder && !rtfFamily(prefs->outputFormat)) dir += "/images";
  const std::string target = dir + "/" + name;
  rc = orvaloReplaceFile(target.c_str(), file);
  if (rc) unlink(file);
  return rc;
}

int orvaloReplaceFile(const char* target, const char* temporary) {
  if (!target || !temporary) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloReplaceFile");
    return DVK_ERR_INVALID_ARG;
  }
  // rename() replaces the target in one step, so a failed move leaves the old file in place.
  if (rename(temporary, target) != 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "rename: %s", strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  return 0;
}

// A page without an output folder or without the Illustrations feature counts as success, and no
// folder is made for it.
int outputPagePictures(DVKPage* page, DVKStyle* style) {
  if (!page || !page->document || !style) return 0;
  DVKDoc* doc = page->document;
  const char* folder = runwayGetOutputFolder(doc->runway);
  if (!folder || !*folder || !(doc->features & DVK_FEATURE_ILLUSTRATIONS)) return 0;
  DVKPicStyle* picStyle = dvkPicStyleForOutput(style);
  if (!picStyle) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = makeFolder(folder)) return rc;
  // Bounds the walk, so a picture list linked into a ring still ends.
  int32_t guard = 0;
  for (DVKImage* p = page->images; p && guard < 1000000; p = p->nextImage, guard++) {
    // Pictures that are only a region of the page, without a visual, are passed over here.
    if (!p->visual || !dvkPicIsWritten(p, picStyle)) continue;
    if (int rc = dvkPicWriteFile(p, style, folder, kDvkPictureNameTemplate, nullptr, 0)) return rc;
    // A TIFF style of several pages: each picture of a page is still a whole file of its own.
    if (int rc = dvkPageRenderFinishFile(picStyle, nullptr, 0)) return rc;
    if (dvkProgressCancelled(runwayGetProgress(doc->runway))) {
      DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("Cancelled"));
      return DVK_ERR_CANCEL;
    }
  }
  return 0;
}
