// The settings of the core context that reach above the object layer: the display colours, the
// CMap folder (setting it reads the encoding names there). The rest of the settings are in
// pdf/zpsettings.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "content/zpcolour.h"
#include "fonts/zpecnames.h"
#include "pdf/zpsettings.h"
#include "runtime/file.h"
#include "runtime/utils.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "text/hyphenate.h"

namespace {

void setRGB(ZPColour* colour, float red, float green, float blue) {
  colour->kind = ZP_CS_DEVICE_RGB;
  colour->count = 3;
  colour->components[0] = red;
  colour->components[1] = green;
  colour->components[2] = blue;
}

// A new zeroed RGB record, or NULL (error 4 with the tag).
ZPColour* newRGB(float red, float green, float blue, const char* tag) {
  auto* colour = static_cast<ZPColour*>(dvkCalloc(sizeof(ZPColour), tag));
  if (colour) setRGB(colour, red, green, blue);
  return colour;
}


}  // namespace

int zpSetHyphenDict(const char* path) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return DVK_ERR_INVALID_ARG;
  // Taken before the old one is given back, so that setting the same file again keeps it loaded.
  DVKHyphenDict* dict = path && *path ? dvkHyphenDictGet(path) : nullptr;
  int status = path && *path && !dict ? dvkErrorCodeOr(DVK_ERR_OPEN_FAILED) : 0;
  if (!path || !*path) dvkTrace(__FILE__, __LINE__, "No hyphenation dictionary supplied (maybe RTL language?)\n");
  dvkHyphenDictRelease(g->hyphenDict);
  g->hyphenDict = dict;
  return status;
}

int zpSettingsInit(ZPGlobal* g) {
  if (!g) return DVK_ERR_INVALID_ARG;
  g->wrapSingleLineParas = 1;
  g->invisibleCol = newRGB(1.0f, 0.6392f, 0.8824f, "invis col init");
  if (!g->invisibleCol) return DVK_ERR_NO_MEMORY;
  g->formFieldCol = newRGB(0.8666667f, 0.89411765f, 1.0f, "formfield col init");
  if (!g->formFieldCol) return DVK_ERR_NO_MEMORY;
  g->formFieldOpacity = 0.75f;
  g->defaultFont[0] = 0;
  return 0;
}

int zpSetInvisibleCol(const ZPColour* colour) {
  ZPGlobal* g = zpGetGlobal();
  if (!g || !colour) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpSetInvisibleCol: bad arguments");
    return DVK_ERR_INVALID_ARG;
  }
  if (!g->invisibleCol) {
    g->invisibleCol = static_cast<ZPColour*>(dvkCalloc(sizeof(ZPColour), "invis col init"));
    if (!g->invisibleCol) return DVK_ERR_NO_MEMORY;
  }
  *g->invisibleCol = *colour;
  return 0;
}

ZPColour* zpGetInvisibleCol() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->invisibleCol : nullptr;
}

int zpSetFormFieldCol(float red, float green, float blue, float opacity) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return DVK_ERR_INVALID_ARG;
  if (!g->formFieldCol) {
    g->formFieldCol = newRGB(red, green, blue, "formfield col init");
    if (!g->formFieldCol) return DVK_ERR_NO_MEMORY;
  }
  setRGB(g->formFieldCol, red, green, blue);
  g->formFieldOpacity = opacity;
  return 0;
}

ZPColour* zpGetFormFieldCol(float* opacity) {
  ZPGlobal* g = zpGetGlobal();
  if (opacity) *opacity = g ? g->formFieldOpacity : 0.0f;
  return g ? g->formFieldCol : nullptr;
}

int zpSetChangeCol(int red, int green, int blue) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return DVK_ERR_INVALID_ARG;
  // The new record is made before the old one goes, so a failure keeps the colour that was set.
  ZPColour* colour = newRGB(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), "zpSetChangeCol");
  if (!colour) return DVK_ERR_NO_MEMORY;
  free(g->changeCol);
  g->changeCol = colour;
  return 0;
}

int zpGetChangeCol(ZPColour* out) {
  ZPGlobal* g = zpGetGlobal();
  if (!g || !g->changeCol || !out) return 1;
  *out = *g->changeCol;
  return 0;
}

int zpSetRedactCol(int red, int green, int blue) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return DVK_ERR_INVALID_ARG;
  ZPColour* colour = newRGB(red / 255.0f, green / 255.0f, blue / 255.0f, "zpSetRedactCol");
  if (!colour) return DVK_ERR_NO_MEMORY;
  free(g->redactCol);
  g->redactCol = colour;
  return 0;
}

ZPColour* zpGetRedactCol() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->redactCol : nullptr;
}

void zpColourFromIndex(ZPColour* colour, int n) {
  if (!colour) return;
  float c[3];
  zpRGBFromIndex(n, c);
  setRGB(colour, c[0], c[1], c[2]);
}

int zpSetCMapFolder(const char* path) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return DVK_ERR_INVALID_ARG;
  char folder[ZP_FOLDER_SIZE];
  dvkStrncpy(folder, path ? path : "", ZP_FOLDER_SIZE - 1);
  if (strcmp(folder, g->cmapFolder) == 0) return 0;
  memcpy(g->cmapFolder, folder, sizeof folder);
  if (dvkIsFolder(folder)) return zpReadECNames();
  DVKERR(DVK_ERR_DOES_NOT_EXIST, "'%s'", folder);
  return DVK_ERR_DOES_NOT_EXIST;
}
