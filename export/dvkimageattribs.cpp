/*
 * Turns an image visual into a flat array of C strings, names at even places and their values at
 * odd ones, and adds a file name suffix where it is missing. The texts are gathered as std::string
 * pairs first and copied into a dvkMalloc array at the end, so a failed allocation has just that
 * array to undo. A resolution that cannot be found is left out of the list instead of failing the
 * whole call.
 */
#include "export/dvkimageattribs.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpimage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// The result is cut to 303 bytes, which matters for patterns that take a name of unknown length.
std::string format(const char* pattern, ...) {
  char buffer[304];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

std::string spaceName(const ZPColour& space) {
  const char* name = zpColourSpaceKindName(space.kind);
  return name ? name : "";
}

// Bytes of the decoded samples in the unit the size calls for.
std::string memoryText(uint64_t bytes) {
  // The unit changes just above the limit: 1024 bytes give "1024 Bytes", 1025 give "1.00 KBytes",
  // and 1048576 are still "1024.00 KBytes".
  const double kilobytes = double(bytes) / 1024.0;
  if (kilobytes > 1024.0) return format("%.2f MBytes", kilobytes / 1024.0);
  if (bytes <= 1024) return format("%d Bytes", int(bytes));
  return format("%.2f KBytes", kilobytes);
}

}  // namespace

char** zpImageAttributeTexts(ZPPage* page, ZPVisual* image, int32_t* count) {
  if (count) *count = 0;
  ZPImage* info = image ? zpVisualGetImage(image) : nullptr;
  if (!count || !info || !info->details) {
    DVKERR(DVK_ERR_INVALID_IMAGE, "%s", "zpImageAttributeTexts: not an image");
    return nullptr;
  }
  const ZPImageDetails& d = *info->details;
  std::vector<std::string> texts;
  auto pair = [&texts](std::string name, std::string value) {
    texts.push_back(std::move(name));
    texts.push_back(std::move(value));
  };
  const int channels = d.stencil ? 1 : d.colourSpace.count;
  const int bits = d.bitsPerComponent;
  pair("Colour space", d.stencil ? std::string("DeviceGray") : spaceName(d.colourSpace));
  pair("No of channels", format("%d channels", channels));
  pair("Bits per sample", format("%d bits/channels", bits));
  pair("Size(pixels)", format("%dx%d px", int(info->width), int(info->height)));
  float ppiX = 0, ppiY = 0, widthInches = 0, heightInches = 0;
  // When the resolution cannot be found, the pairs "Size(inches)" and "DPI" are missing; the error
  // is then cleared, so that the failed measurement is not left recorded by a call that succeeds.
  if (zpImageGetResolution(page, image, &ppiX, &ppiY, &widthInches, &heightInches) == 0) {
    pair("Size(inches)", format("%.2f(X), %.2f(Y)", widthInches, heightInches));
    pair("DPI", format("%d(X), %d(Y)", int(std::lround(ppiX)), int(std::lround(ppiY))));
  } else {
    dvkErrorClear();
  }
  // Rows are padded to whole bytes: a 1-bit stencil 10 samples wide takes (10 + 7) / 8 = 2 bytes a
  // row. The product is formed in 64 bits, since 32 would overflow for large pictures.
  const uint64_t rowBytes = (uint64_t(channels) * uint64_t(bits) * info->width + 7) / 8;
  pair("Memory", memoryText(uint64_t(info->height) * rowBytes));
  if (!d.stencil && d.colourSpace.base) {
    pair(format("Sub-space format:%s, %d channels", spaceName(*d.colourSpace.base).c_str(), d.colourSpace.base->count),
         "");
    if (d.colourSpace.kind == ZP_CS_INDEXED) pair(format("Clut:%d entries", int(d.colourSpace.lookupCount)), "");
  }
  if (zpVisualIsInlineImage(image)) {
    pair("Inline Image (not XObject)", "");
  } else if (ZPName* filter = zpImageGetFilter(image)) {
    pair("Encoding", zpNameGetStr(filter));
  }
  pair("Image mask", d.stencil ? "True" : "False");
  pair("", "");
  if (ZPDict* opi = zpImageGetOPI(image)) {
    // At most 24 texts come before the entries, so there is room for at least 38 of them. Asking
    // for two free places keeps a name from being listed without its value.
    for (ZPDictEntry* e = zpDictFirstEntry(opi); e && texts.size() + 2 <= ZP_IMAGE_ATTRIBUTE_TEXTS_MAX;
         e = zpDictNextEntry(e)) {
      char value[ZP_SPRINT_SIZE];
      pair(e->key, zpObjSprint(zpDictEntryGetObj(e), value));
    }
  } else {
    pair("No OPI information found", "");
  }
  if (texts.size() > ZP_IMAGE_ATTRIBUTE_TEXTS_MAX) texts.resize(ZP_IMAGE_ATTRIBUTE_TEXTS_MAX);
  auto** out = static_cast<char**>(dvkMalloc(texts.size() * sizeof(char*), "Image attributes"));
  if (!out) return nullptr;
  for (size_t i = 0; i < texts.size(); i++) {
    out[i] = static_cast<char*>(dvkMalloc(texts[i].size() + 1, "Image attributes"));
    if (!out[i]) {
      // Only the first i elements are set yet; the rest of the array is uninitialised and must not
      // be freed. *count is still 0.
      zpImageAttributeTextsFree(out, int32_t(i));
      return nullptr;
    }
    std::memcpy(out[i], texts[i].c_str(), texts[i].size() + 1);
  }
  *count = int32_t(texts.size());
  return out;
}

void zpImageAttributeTextsFree(char** texts, int32_t count) {
  if (!texts) return;
  for (int32_t i = 0; i < count; i++) free(texts[i]);
  free(texts);
}

char* addSuffixToImageName(char* name, const char* suffix) {
  if (!name || !suffix) return name;
  const size_t length = std::strlen(name), suffixLength = std::strlen(suffix);
  if (length >= 512) return name;
  if (length >= suffixLength) {
    bool ends = true;
    // With the suffix ".jpg" the name "scan.JPG" counts as ending in it and stays as it is.
    for (size_t i = 0; i < suffixLength && ends; i++)
      ends = std::tolower(static_cast<unsigned char>(name[length - suffixLength + i])) ==
             std::tolower(static_cast<unsigned char>(suffix[i]));
    if (ends) return name;
  }
  // A name shorter than its suffix gets it too: the file would otherwise carry no picture type.
  auto* longer = static_cast<char*>(dvkMalloc(length + suffixLength + 1, "addSuffixToImageName"));
  if (!longer) return name;
  std::memcpy(longer, name, length);
  std::memcpy(longer + length, suffix, suffixLength + 1);
  // The caller's old pointer is dead from here on; the returned one takes its place.
  free(name);
  return longer;
}
