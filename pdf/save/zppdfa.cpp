// PDF/A conversion of a document in memory before a PDF/A save, its output intent and its XMP
// metadata. The rules of the part the mode declares are applied where the document can be made to
// keep them and refused, by name, where it cannot: a file that claims PDF/A keeps every rule.
#include "pdf/save/zppdfa.h"

#include <lcms2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zppdfafonts.h"
#include "pdf/save/zppdfaobjects.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpjp2000.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "pdf/save/zppdfaappear.h"
#include "pdf/save/zppdfaflatten.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "security/zpsecurity.h"

namespace {

using zppdfa::dictOf;
using zppdfa::resolve;
using zppdfa::spaceUsesCmyk;

// Decoded images larger than this are not re-encoded in memory.
constexpr int64_t kMaxDecoded = 512LL << 20;
// Nesting of resources (forms in forms, patterns) followed at most.
constexpr int kMaxDepth = 64;

// Records the text as the current error and returns the same code, so a caller can refuse in one
// return statement. The text goes through "%s" because it can carry font names out of the
// document, and a percent sign in one must not be read as a format.
int ruleFailure(const std::string& text) {
  DVKERR(ZPPDFA_ERR_RULE, "%s", text.c_str());
  return ZPPDFA_ERR_RULE;
}


// Gives null when the dictionary is null, the key is absent or the resolved value is not a name,
// so callers test the result before comparing it. References are followed first: an S entry that
// refers to the name Transparency compares like one that holds it directly.
const char* nameOf(ZPDoc* doc, ZPDict* dict, const char* key) {
  ZPObj* v = dict ? resolve(doc, zpDictProbe(dict, key)) : nullptr;
  return v && v->kind == ZPOBJ_NAME ? zpNameGetStr(v->payload.name) : nullptr;
}

void removeKey(ZPDict* dict, const char* key) {
  if (dict) zpDictRemove(dict, zpNameIntern(key));
}

// ---- What one part allows -------------------------------------------------------------------

struct Rules {
  // Part 1 with conformance B is the starting point; zpDocConvertToPDFA sets both from the save
  // mode before the walk copies them.
  int32_t part = 1;
  char conformance = 'B';
  bool transparency() const { return part >= 2; }
  bool jpx() const { return part >= 2; }
};

// The first violation met of the part's rules, named for the message.
struct Findings {
  // An empty string means nothing was found. A finding does not stop the walk: the first one of
  // each kind is kept, and zpDocConvertToPDFA turns it into a refusal after the last page.
  std::string transparency;  // "page 3: constant alpha 0.5"
  std::string cmyk;          // "page 2: text colour"
};

// ---- Images ---------------------------------------------------------------------------------

bool readDecoded(ZPDoc* doc, ZPStream* stream, std::string* out, int64_t limit = kMaxDecoded) {
  // Opens the stream if it has no feed yet and then rewinds it, so an earlier partial read does
  // not shorten the result.
  if (!stream->feed && zpStreamOpenFile(doc, stream, nullptr) != 0) return false;
  if (zpStreamReset(stream) != 0) return false;
  char chunk[65536];
  bool ok = true;
  // The loop tells a plain end of data from a decoder failure by whether an error code was
  // recorded, so a code left over from earlier work would make a good stream look broken.
  dvkErrorClear();
  for (;;) {
    int64_t n = zpStreamRead(stream, chunk, sizeof chunk);
    // The end of the data reads as -1; a decoder that fails records why.
    if (n < 0 && dvkErrorGetCode() != 0) ok = false;
    if (n <= 0) break;
    out->append(chunk, static_cast<size_t>(n));
    // The size is tested after the append, so out can pass the limit by up to one chunk of 65536
    // bytes before reading stops. The false result tells the caller that the data is incomplete.
    if (static_cast<int64_t>(out->size()) > limit) {
      ok = false;
      break;
    }
  }
  zpStreamReleaseFeeds(stream);
  return ok;
}

// Replaces the stream's data by the bytes deflated, in place, so every reference to it stays.
int setDeflated(ZPStream* stream, const std::string& bytes) {
  // The new data is compressed and wrapped in a feed before the stream is touched, so a failure in
  // either step leaves the old data in place.
  DVKBuffer packed{};
  if (zpFlateCompress(bytes.data(), bytes.size(), &packed, ZPFLATE_DEFAULT_LEVEL) != 0) {
    free(packed.data);
    return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  }
  ZPString* data = zpStringCreate(nullptr, packed.data, static_cast<size_t>(packed.length));
  const int64_t length = packed.length;
  free(packed.data);
  ZPFeed* feed = data ? zpMemFeedCreate(data, 1) : nullptr;
  if (!feed) {
    free(data);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  zpStreamCloseFeeds(stream);
  zpStreamSetFeed(stream, feed);
  zpStreamSetLength(stream, length);
  stream->created = 1;
  stream->cryptFilter = nullptr;
  // These keys describe the old encoding or point to data outside the file. A leftover DecodeParms
  // would be applied to the Flate data and a leftover F would send a reader to another file, so
  // they go before the new Filter and Length are written.
  for (const char* key : {"Filter", "DecodeParms", "DL", "F", "FFilter", "FDecodeParms", "SMaskInData", "JBIG2Globals"})
    removeKey(stream->dict, key);
  int rc = zpDictPutName(stream->dict, "Filter", "FlateDecode");
  if (!rc) rc = zpDictPutInt64(stream->dict, "Length", length);
  zpStreamReleaseFeeds(stream);
  return rc;
}

// Filter may be one name or an array of names for a chain, and both forms are searched. With
// [/ASCII85Decode /LZWDecode] a search for LZWDecode reaches the second item and returns true.
bool hasFilter(ZPDoc* doc, ZPStream* stream, const char* wanted) {
  ZPObj* filter = resolve(doc, zpDictProbe(stream->dict, "Filter"));
  if (!filter) return false;
  if (filter->kind == ZPOBJ_NAME) return strcmp(zpNameGetStr(filter->payload.name), wanted) == 0;
  ZPArray* list = zpObjGetArray(filter);
  for (int32_t i = 0; list && i < list->count; i++) {
    ZPObj* item = resolve(doc, &list->items[i]);
    if (item && item->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(item->payload.name), wanted) == 0) return true;
  }
  return false;
}

// A JPEG 2000 image decoded and written again deflated: its samples as the decoder delivers them,
// its colour space from the channels when it named none, and its opacity channel, when it has
// one, as a soft mask (which only a part that allows transparency keeps).
int convertJpx(ZPDoc* doc, ZPStream* stream, const Rules& rules) {
  // Works in passes over one stream: read the image's properties, decode the opacity if it is
  // wanted, decode the colour samples, then replace the data. The feeds are released between
  // passes, and the dictionary is not changed until the samples have been read in full.
  if (!stream->feed && zpStreamOpenFile(doc, stream, nullptr) != 0) return dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE);
  if (zpStreamReset(stream) != 0 || zpStreamGetFeedKind(stream) != ZPFEED_JPX) {
    zpStreamReleaseFeeds(stream);
    return ruleFailure("PDF/A: a JPEG 2000 image cannot be decoded for conversion");
  }
  ZPJP2Info info{};
  int rc = zpJP2FeedGetInfo(stream->feed, &info);
  uint8_t* opacity = nullptr;
  int32_t ow = 0, oh = 0;
  ZPObj* inData = zpDictProbe(stream->dict, "SMaskInData");
  // Worked out here because setDeflated later removes SMaskInData from the dictionary.
  const bool wantsOpacity = inData && zpObjGetInt(inData) != 0 && info.opacityChannels > 0;
  // A mask in the data that the file does not mark as opacity cannot be told from a colour channel.
  if (!rc && inData && zpObjGetInt(inData) != 0 && info.opacityChannels == 0 && (info.channels == 2 || info.channels == 4)) {
    zpStreamReleaseFeeds(stream);
    return ruleFailure("PDF/A: the soft mask in a JPEG 2000 image's data cannot be told from its colours");
  }
  if (!rc && wantsOpacity) {
    if (!rules.transparency()) {
      zpStreamReleaseFeeds(stream);
      return ruleFailure("PDF/A-1 does not allow transparency: a JPEG 2000 image carries a soft mask");
    }
    zpStreamReleaseFeeds(stream);
    if (zpStreamReset(stream) != 0 || zpJP2FeedDecodeOpacity(stream->feed, &opacity, &ow, &oh) != 0) opacity = nullptr;
  }
  zpStreamReleaseFeeds(stream);
  if (rc) return ruleFailure("PDF/A: a JPEG 2000 image cannot be decoded for conversion");
  std::string samples;
  const int64_t bits = info.bitsPerComponent > 0 ? info.bitsPerComponent : 8;
  // Rows are padded to whole bytes. An image 5 wide and 2 high with one channel of 4 bits needs 20
  // bits a row: (20 + 7) / 8 gives 3 bytes, and 2 rows make 6. Fewer decoded bytes than this is a
  // failure; a surplus is cut off by the resize below.
  const int64_t expected = (static_cast<int64_t>(info.width) * info.channels * bits + 7) / 8 * info.height;
  if (!readDecoded(doc, stream, &samples) || static_cast<int64_t>(samples.size()) < expected || expected <= 0) {
    free(opacity);
    return ruleFailure("PDF/A: a JPEG 2000 image cannot be decoded for conversion");
  }
  samples.resize(static_cast<size_t>(expected));
  rc = setDeflated(stream, samples);
  ZPDict* dict = stream->dict;
  if (!rc) rc = zpDictPutInt(dict, "Width", info.width);
  if (!rc) rc = zpDictPutInt(dict, "Height", info.height);
  if (!rc) rc = zpDictPutInt(dict, "BitsPerComponent", static_cast<int32_t>(bits));
  if (!rc && !zpDictProbe(dict, "ColorSpace") && !zpDictProbe(dict, "ImageMask")) {
    // A four-channel image comes out as DeviceCMYK here. fixImage checks the colour space after
    // this conversion, so it then tries to turn those samples into RGB.
    const char* space = info.channels == 1 ? "DeviceGray" : info.channels == 4 ? "DeviceCMYK" : "DeviceRGB";
    rc = zpDictPutName(dict, "ColorSpace", space);
  }
  // A JPEG 2000 image ignores Decode unless it is an image mask; a plain image must not start to.
  if (!rc && !zpDictProbe(dict, "ImageMask")) removeKey(dict, "Decode");
  if (!rc && opacity && ow > 0 && oh > 0) {
    uint32_t ref = 0;
    // The opacity takes one byte a pixel and becomes a separate 8-bit DeviceGray image of ow by
    // oh. SMask is set last, once the mask's own dictionary is complete.
    ZPStream* mask = zpStreamCreateDeflated(doc, opacity, static_cast<size_t>(ow) * oh, &ref);
    if (!mask) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    } else {
      ZPDict* m = mask->dict;
      rc = zpDictPutName(m, "Type", "XObject");
      if (!rc) rc = zpDictPutName(m, "Subtype", "Image");
      if (!rc) rc = zpDictPutInt(m, "Width", ow);
      if (!rc) rc = zpDictPutInt(m, "Height", oh);
      if (!rc) rc = zpDictPutInt(m, "BitsPerComponent", 8);
      if (!rc) rc = zpDictPutName(m, "ColorSpace", "DeviceGray");
      if (!rc) rc = zpDictPutRef(dict, "SMask", ref);
    }
  }
  free(opacity);
  return rc;
}

// Data of any other forbidden filter (JBIG2 in part 1, LZW in every part) decoded and deflated.
int convertDecoded(ZPDoc* doc, ZPStream* stream, const char* what) {
  // Empty output counts as a failure too, so an image is not replaced by a stream without samples.
  // Width, colour space and the other image keys stay, since the samples are kept just as the old
  // filter delivered them.
  std::string samples;
  if (!readDecoded(doc, stream, &samples) || samples.empty())
    return ruleFailure(std::string("PDF/A: ") + what + " data cannot be decoded for conversion");
  return setDeflated(stream, samples);
}

// ---- Resources ------------------------------------------------------------------------------

struct Walk {
  // State shared by the walk over the whole document. The page, its record and defaultCmyk are set
  // again for each page, while seen and findings last for the whole run.
  ZPDoc* doc;
  Rules rules;
  Findings* findings;
  // Addresses of streams and dictionaries already entered. It ends cycles, such as a form whose
  // resources name the form itself, and keeps an image shared by 50 pages from being converted 50
  // times. A finding in a shared object therefore names the first page that reached it.
  std::set<const void*> seen;
  int32_t page = 0;
  // Set by fixAnnot round the walk of an appearance. It makes walkResources demand embedded fonts
  // and adds the annotation to the messages.
  bool inAppearance = false;
  bool defaultCmyk = false;  // the page's resources give DefaultCMYK a profile
  ZPPage* pageRecord = nullptr;
};



// The output intent this conversion gives is sRGB: device CMYK colours have no meaning under it.
void noteCmyk(Walk& w, const std::string& what) {
  // Nothing is recorded when DefaultCMYK gives the page's CMYK a defined meaning, or when an
  // earlier finding is held. The page number is zero-based, so an image on page 1 is reported as
  // "page 2: a CMYK image".
  if (w.defaultCmyk || !w.findings->cmyk.empty()) return;
  w.findings->cmyk = "page " + std::to_string(w.page + 1) + ": " + what;
}

void noteTransparency(Walk& w, const std::string& what) {
  // Returns at once from part 2 on, so callers report soft masks and blend modes without testing
  // the part themselves.
  if (w.rules.transparency() || !w.findings->transparency.empty()) return;
  w.findings->transparency =
      "page " + std::to_string(w.page + 1) + ": " + what + (w.inAppearance ? " in an annotation's appearance" : "");
}

// Declared ahead because the functions call each other: walkResources reaches fixForm through
// walkXObject, and fixForm enters the form's own resources.
int walkResources(Walk& w, ZPDict* resources, int depth);

// Content larger than this is not scanned for colours (and counts as using CMYK).
constexpr int64_t kMaxScanned = 64LL << 20;

// Whether content paints with device CMYK: the k and K operators, or DeviceCMYK (CMYK, in an
// inline image) named as an operand. Strings, comments and inline image data are passed over.
bool contentUsesCmyk(const std::string& c) {
  // Splits the content into tokens instead of searching its text, so the k in the string (look) or
  // in the name /Tick is not taken for the operator. The scan ends at the first hit.
  const size_t n = c.size();
  auto white = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == 0; };
  // strchr also finds the terminating zero of its string, so a zero byte is turned away first;
  // otherwise it would count as a delimiter as well as white space.
  auto delimiter = [](char ch) { return ch && strchr("()<>[]{}/%", ch) != nullptr; };
  for (size_t i = 0; i < n;) {
    const char ch = c[i];
    if (white(ch)) {
      i++;
    } else if (ch == '%') {
      while (i < n && c[i] != '\n' && c[i] != '\r') i++;
    } else if (ch == '(') {
      // Parentheses nest, and a backslash hides the character after it. In (a\)b(c)) the escaped
      // one is skipped, depth goes 1, 2, 1, 0, and scanning resumes after the last one. A string
      // that is not closed runs to the end of the content.
      for (int depth = 0; i < n; i++) {
        if (c[i] == '\\') {
          i++;
        } else if (c[i] == '(') {
          depth++;
        } else if (c[i] == ')' && --depth == 0) {
          i++;
          break;
        }
      }
    } else if (ch == '<' && i + 1 < n && c[i + 1] != '<') {
      const size_t end = c.find('>', i);
      i = end == std::string::npos ? n : end + 1;
    } else if (delimiter(ch) && ch != '/') {
      i++;
    } else {
      // A token starts at a slash or a regular character and runs to the next white space or
      // delimiter. The slash is stepped over first, because it is a delimiter itself and would end
      // the name at once.
      const size_t start = i;
      if (ch == '/') i++;
      while (i < n && !white(c[i]) && !delimiter(c[i])) i++;
      const std::string token = c.substr(start, i - start);
      if (token == "k" || token == "K" || token == "/DeviceCMYK" || token == "/CMYK") return true;
      if (token == "ID") {
        // The samples run to the EI that stands alone.
        size_t at = i;
        for (;;) {
          // The two letters can turn up inside binary samples, so EI must have white space before
          // it and white space or the end of the content after it. In "xEIy" the search moves on
          // by 2 bytes; in " EI Q" it stops and scanning resumes before the Q.
          at = c.find("EI", at);
          if (at == std::string::npos || (at > 0 && white(c[at - 1]) && (at + 2 >= n || white(c[at + 2])))) break;
          at += 2;
        }
        i = at == std::string::npos ? n : at + 2;
      }
    }
  }
  return false;
}

bool streamUsesCmyk(ZPDoc* doc, ZPStream* stream) {
  std::string content;
  if (!stream || !stream->dict) return false;
  // A declared Length over the limit gives the answer without decoding. Length is the encoded
  // size, so short data that expands a great deal is caught by the limit passed to readDecoded
  // instead.
  ZPObj* length = resolve(doc, zpDictProbe(stream->dict, "Length"));
  if (length && zpObjGetInt(length) > kMaxScanned) return true;
  // Content that cannot be read to its end, or is too large to scan, is not taken to be free of CMYK.
  if (!readDecoded(doc, stream, &content, kMaxScanned)) {
    dvkErrorClear();
    return true;
  }
  return contentUsesCmyk(content);
}

int fixExtGState(Walk& w, ZPDict* gs) {
  // Transfer functions and the halftone phase are dropped outright, while soft masks, alpha and
  // blend modes are left in place and reported. A TR2 of Default stays, because it sets no
  // function of its own.
  for (const char* key : {"TR", "HTP"}) removeKey(gs, key);
  const char* tr2 = nameOf(w.doc, gs, "TR2");
  if (zpDictProbe(gs, "TR2") && !(tr2 && strcmp(tr2, "Default") == 0)) removeKey(gs, "TR2");
  ZPObj* smask = resolve(w.doc, zpDictProbe(gs, "SMask"));
  if (smask && !(smask->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(smask->payload.name), "None") == 0))
    noteTransparency(w, "soft mask");
  for (const char* key : {"CA", "ca"}) {
    float alpha = 1;
    ZPObj* v = resolve(w.doc, zpDictProbe(gs, key));
    // An alpha of exactly 1 is opaque and passes; 0.5 is reported with the key that holds it.
    if (v && zpObjGetFiniteNumber(v, &alpha) && alpha < 1) noteTransparency(w, std::string("constant alpha ") + key);
  }
  ZPObj* bm = resolve(w.doc, zpDictProbe(gs, "BM"));
  if (bm) {
    const char* name = bm->kind == ZPOBJ_NAME ? zpNameGetStr(bm->payload.name) : nullptr;
    ZPArray* list = zpObjGetArray(bm);
    // BM may be an array of names in order of preference, and the first one is judged. [/Multiply
    // /Normal] is reported; an empty array leaves no name and is reported too.
    if (list && list->count > 0 && list->items[0].kind == ZPOBJ_NAME) name = zpNameGetStr(list->items[0].payload.name);
    if (!name || (strcmp(name, "Normal") != 0 && strcmp(name, "Compatible") != 0)) noteTransparency(w, "blend mode");
  }
  return 0;
}

// A form's transparency group, which part 1 does not know, goes; what it draws is checked.
int fixForm(Walk& w, ZPStream* form, int depth) {
  // A group whose S is not Transparency stays. The depth grows by one for the form's resources,
  // which bounds the nesting and also tells walkResources that these are not the page's own, so
  // their fonts must be embedded already.
  ZPDict* dict = form->dict;
  for (const char* key : {"OPI", "Subtype2", "PS"}) removeKey(dict, key);
  if (!w.rules.transparency()) {
    ZPDict* group = zpDocGetDict(w.doc, zpDictProbe(dict, "Group"));
    dvkErrorClear();
    if (group) {
      const char* s = nameOf(w.doc, group, "S");
      if (s && strcmp(s, "Transparency") == 0) removeKey(dict, "Group");
    }
  }
  ZPDict* resources = zpDocGetDict(w.doc, zpDictProbe(dict, "Resources"));
  dvkErrorClear();
  return resources ? walkResources(w, resources, depth + 1) : 0;
}

// A DeviceCMYK image (8 bits a component, or an Indexed space over DeviceCMYK) written again as
// DeviceRGB through the engine's CMYK conversion, its Decode array applied; its stream keeps its
// place, so every reference to it stays. False when the image is of another form (its caller
// names the rule then).
bool convertCmykImage(ZPDoc* doc, ZPStream* image) {
  ZPDict* dict = image->dict;
  ZPObj* space = resolve(doc, zpDictProbe(dict, "ColorSpace"));
  ZPObj* bits = resolve(doc, zpDictProbe(dict, "BitsPerComponent"));
  ZPObj* width = resolve(doc, zpDictProbe(dict, "Width"));
  ZPObj* height = resolve(doc, zpDictProbe(dict, "Height"));
  if (!space || !bits || !width || !height || zpDictProbe(dict, "ImageMask")) return false;
  // A colour-key mask names CMYK values.
  if (ZPObj* mask = resolve(doc, zpDictProbe(dict, "Mask")); mask && mask->kind != ZPOBJ_STREAM) return false;
  const int64_t w = zpObjGetInt(width), h = zpObjGetInt(height);
  // The sides are multiplied as 64-bit numbers. Dividing the limit by 4 bounds the CMYK data, at 4
  // bytes a pixel, to kMaxDecoded: 536870912 / 4 allows 134217728 pixels.
  if (w <= 0 || h <= 0 || w * h > kMaxDecoded / 4) return false;
  auto toRgb = [](const float* cmyk, uint8_t* out) {
    ZPColour in{}, rgb{};
    zpColourSetCMYK(&in, cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
    zpColourToRGB(&rgb, &in);
    for (int c = 0; c < 3; c++)
      out[c] = static_cast<uint8_t>(std::lround(std::clamp(rgb.components[c], 0.0f, 1.0f) * 255));
  };
  if (space->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(space->payload.name), "DeviceCMYK") == 0) {
    if (zpObjGetInt(bits) != 8) return false;
    // The default maps a byte straight to 0 to 1. An inverted array, 1 0 for each component, turns
    // byte 255 into 0 and byte 0 into 1. An array of another length, or with an item that is not a
    // number, turns the image down.
    float decode[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    if (ZPArray* d = zpObjGetArray(resolve(doc, zpDictProbe(dict, "Decode")))) {
      if (d->count != 8) return false;
      for (int i = 0; i < 8; i++)
        if (!zpObjGetFiniteNumber(resolve(doc, &d->items[i]), &decode[i])) return false;
    }
    std::string samples;
    // Four components of 8 bits leave no padding at the end of a row, so a 10 by 10 image needs
    // 400 bytes. Extra bytes are ignored; too few turn the image down before it is changed.
    if (!readDecoded(doc, image, &samples) || static_cast<int64_t>(samples.size()) < w * h * 4) return false;
    std::string rgb(static_cast<size_t>(w * h * 3), '\0');
    // Neighbouring pixels often repeat: the last conversion is reused.
    uint32_t last = 0;
    uint8_t lastRgb[3] = {255, 255, 255};
    bool have = false;
    for (int64_t i = 0; i < w * h; i++) {
      const auto* p = reinterpret_cast<const uint8_t*>(samples.data()) + i * 4;
      // The four component bytes are packed into one number so that two pixels compare in a single
      // step. The flag have is needed because 0 is itself a valid pixel and cannot stand for "none
      // yet".
      const uint32_t key = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
      if (!have || key != last) {
        float cmyk[4];
        for (int c = 0; c < 4; c++) cmyk[c] = decode[2 * c] + p[c] / 255.0f * (decode[2 * c + 1] - decode[2 * c]);
        toRgb(cmyk, lastRgb);
        last = key;
        have = true;
      }
      memcpy(&rgb[static_cast<size_t>(i) * 3], lastRgb, 3);
    }
    if (setDeflated(image, rgb) != 0) return false;
    // The array has been applied to the samples above, and its eight numbers do not fit three
    // components, so it goes together with the old colour space.
    removeKey(dict, "Decode");
    zpDictPutName(dict, "ColorSpace", "DeviceRGB");
    return true;
  }
  // [/Indexed /DeviceCMYK hival lookup]: the lookup table becomes RGB entries.
  ZPArray* list = zpObjGetArray(space);
  // Each step depends on the one before it, so a null lookup also stands for a miss at an earlier
  // position, and one test covers the four items.
  ZPObj* family = list && list->count == 4 ? resolve(doc, &list->items[0]) : nullptr;
  ZPObj* base = family ? resolve(doc, &list->items[1]) : nullptr;
  ZPObj* hival = base ? resolve(doc, &list->items[2]) : nullptr;
  ZPObj* lookup = hival ? resolve(doc, &list->items[3]) : nullptr;
  if (!lookup || family->kind != ZPOBJ_NAME || strcmp(zpNameGetStr(family->payload.name), "Indexed") != 0 ||
      base->kind != ZPOBJ_NAME || strcmp(zpNameGetStr(base->payload.name), "DeviceCMYK") != 0)
    return false;
  // hival is the highest index, so 255 means 256 entries, the most an Indexed space can have. A
  // value of -1 leaves no entries and is turned down.
  const int64_t entries = zpObjGetInt(hival) + 1;
  if (entries < 1 || entries > 256) return false;
  std::string table;
  if (lookup->kind == ZPOBJ_STRING) {
    size_t n = 0;
    const char* bytes = zpObjGetString(lookup, &n);
    if (bytes) table.assign(bytes, n);
  } else if (lookup->kind == ZPOBJ_STREAM && lookup->payload.stream) {
    if (!readDecoded(doc, lookup->payload.stream, &table)) return false;
  }
  // The table needs four bytes an entry: hival 15 gives 16 entries and 64 bytes. The pixel data is
  // left alone, because the indexes keep their meaning when the entries become RGB.
  if (static_cast<int64_t>(table.size()) < entries * 4) return false;
  std::string rgb(static_cast<size_t>(entries * 3), '\0');
  for (int64_t i = 0; i < entries; i++) {
    float cmyk[4];
    for (int c = 0; c < 4; c++) cmyk[c] = static_cast<uint8_t>(table[static_cast<size_t>(i * 4 + c)]) / 255.0f;
    toRgb(cmyk, reinterpret_cast<uint8_t*>(&rgb[static_cast<size_t>(i) * 3]));
  }
  ZPArray* indexed = zpArrayCreate(doc, 4);
  ZPString* text = indexed ? zpStringCreate(zpDocFile(doc)->pool, rgb.data(), rgb.size()) : nullptr;
  if (!text) return false;
  ZPObj item;
  // A new array is built rather than the old one changed, since other images may share the old one
  // through a reference. It reaches the dictionary only when its four items are set.
  if (zpArraySet(indexed, 0, family) || zpArraySet(indexed, 1, zpObjSetName("DeviceRGB", &item)) ||
      zpArraySet(indexed, 2, hival) || zpArraySet(indexed, 3, zpObjSetString(text, &item)))
    return false;
  return zpDictPutArray(dict, "ColorSpace", indexed) == 0;
}

int fixImage(Walk& w, ZPStream* image) {
  ZPDict* dict = image->dict;
  for (const char* key : {"Interpolate", "OPI", "Alternates"}) removeKey(dict, key);
  int rc = 0;
  // The filter is dealt with before the colour space, because a converted JPEG 2000 image may get
  // its ColorSpace only then. Data that cannot be decoded is a refusal at once, while a CMYK image
  // that cannot be converted becomes a finding.
  const bool jpx = hasFilter(w.doc, image, "JPXDecode");
  ZPObj* inData = zpDictProbe(dict, "SMaskInData");
  // A JPEG 2000 image with a mask is decoded in every part: the mask in its data is no soft mask a
  // reader of the file's rules checks.
  if (jpx && (!w.rules.jpx() || (inData && zpObjGetInt(inData) != 0))) rc = convertJpx(w.doc, image, w.rules);
  else if (!w.rules.jpx() && hasFilter(w.doc, image, "JBIG2Decode")) rc = convertDecoded(w.doc, image, "a JBIG2 image's");
  else if (hasFilter(w.doc, image, "LZWDecode")) rc = convertDecoded(w.doc, image, "an LZW image's");
  if (rc) return rc;
  ZPObj* smask = resolve(w.doc, zpDictProbe(dict, "SMask"));
  if (smask && smask->kind == ZPOBJ_STREAM) noteTransparency(w, "image soft mask");
  if (spaceUsesCmyk(w.doc, zpDictProbe(dict, "ColorSpace")) && !w.defaultCmyk && !convertCmykImage(w.doc, image))
    noteCmyk(w, "a CMYK image");
  // convertCmykImage may fail with an error recorded on the way. The finding already covers that
  // case, so the record is emptied before success is returned.
  dvkErrorClear();
  return 0;
}

int walkXObject(Walk& w, ZPObj* value, int depth) {
  ZPObj* v = resolve(w.doc, value);
  if (!v || v->kind != ZPOBJ_STREAM || !v->payload.stream || !v->payload.stream->dict) return 0;
  ZPStream* stream = v->payload.stream;
  // Marked before it is entered, so a form that reaches itself through its resources returns 0 on
  // the second visit.
  if (!w.seen.insert(stream).second) return 0;
  const char* subtype = nameOf(w.doc, stream->dict, "Subtype");
  if (!subtype) return 0;
  if (strcmp(subtype, "Image") == 0) return fixImage(w, stream);
  if (strcmp(subtype, "Form") == 0) return fixForm(w, stream, depth);
  if (strcmp(subtype, "PS") == 0) return ruleFailure("PDF/A does not allow PostScript XObjects: page " + std::to_string(w.page + 1));
  return 0;
}

// Goes through fonts, graphics states, XObjects, shadings, and then patterns and Type 3 fonts,
// whose own resources lead back here one level deeper. A non-zero rc is a refusal and is passed
// up; findings let the walk go on.
int walkResources(Walk& w, ZPDict* resources, int depth) {
  if (!resources || depth > kMaxDepth || !w.seen.insert(resources).second) return 0;
  int rc = 0;
  // The page's own fonts are moved into embedded ones with its text; those of forms and
  // appearances the conversion does not rewrite must be embedded already.
  if (depth > 0 || w.inAppearance) {
    ZPDict* fonts = zpDocGetDict(w.doc, zpDictProbe(resources, "Font"));
    dvkErrorClear();
    for (ZPDictEntry* e = fonts ? zpDictFirstEntry(fonts) : nullptr; e; e = zpDictNextEntry(e)) {
      ZPDict* font = dictOf(resolve(w.doc, &e->value));
      const char* base = font ? nameOf(w.doc, font, "BaseFont") : nullptr;
      if (font && !zpFontDictIsEmbedded(font))
        return ruleFailure(std::string("PDF/A requires every font embedded: font ") + (base ? base : e->key) + " of " +
                           (w.inAppearance ? "an annotation's appearance" : "a form") + " on page " +
                           std::to_string(w.page + 1) + " is not embedded");
    }
  }
  if (ZPDict* states = zpDocGetDict(w.doc, zpDictProbe(resources, "ExtGState"))) {
    for (ZPDictEntry* e = zpDictFirstEntry(states); e && !rc; e = zpDictNextEntry(e))
      if (ZPDict* gs = dictOf(resolve(w.doc, &e->value)); gs && w.seen.insert(gs).second) rc = fixExtGState(w, gs);
  }
  // The record is emptied only while rc is 0. A lookup that found nothing may have left a code
  // behind, but after a refusal the record holds the message that explains it.
  if (!rc) dvkErrorClear();
  if (ZPDict* objects = zpDocGetDict(w.doc, zpDictProbe(resources, "XObject"))) {
    for (ZPDictEntry* e = zpDictFirstEntry(objects); e && !rc; e = zpDictNextEntry(e)) rc = walkXObject(w, &e->value, depth);
  }
  if (!rc) dvkErrorClear();
  // Shadings in device CMYK that no picture took the place of.
  for (const char* kind : {"Shading", "Pattern"}) {
    if (rc) break;
    ZPDict* group = zpDocGetDict(w.doc, zpDictProbe(resources, kind));
    dvkErrorClear();
    for (ZPDictEntry* e = group ? zpDictFirstEntry(group) : nullptr; e; e = zpDictNextEntry(e)) {
      ZPDict* item = dictOf(resolve(w.doc, &e->value));
      ZPDict* shading = item ? dictOf(resolve(w.doc, zpDictProbe(item, "Shading"))) : nullptr;
      // A shading pattern holds its shading one level down, under Shading, while an entry of the
      // Shading resources is the shading itself and is known by its ShadingType.
      if (!shading && item && zpDictProbe(item, "ShadingType")) shading = item;
      if (shading && spaceUsesCmyk(w.doc, zpDictProbe(shading, "ColorSpace"))) noteCmyk(w, "a CMYK shading");
    }
  }
  // Patterns and Type 3 fonts draw with resources of their own, and with content no picture or
  // colour conversion reaches: device CMYK in it is named.
  for (const char* kind : {"Pattern", "Font"}) {
    ZPDict* group = zpDocGetDict(w.doc, zpDictProbe(resources, kind));
    if (!rc) dvkErrorClear();
    for (ZPDictEntry* e = group ? zpDictFirstEntry(group) : nullptr; e && !rc; e = zpDictNextEntry(e)) {
      ZPObj* value = resolve(w.doc, &e->value);
      ZPDict* item = dictOf(value);
      if (!item || !w.seen.insert(item).second) continue;
      if (value->kind == ZPOBJ_STREAM && streamUsesCmyk(w.doc, value->payload.stream))
        noteCmyk(w, "a CMYK colour in a pattern's content");
      if (ZPDict* procs = zpDocGetDict(w.doc, zpDictProbe(item, "CharProcs"))) {
        for (ZPDictEntry* g = zpDictFirstEntry(procs); g; g = zpDictNextEntry(g)) {
          ZPObj* proc = resolve(w.doc, &g->value);
          if (proc && proc->kind == ZPOBJ_STREAM && streamUsesCmyk(w.doc, proc->payload.stream)) {
            noteCmyk(w, "a CMYK colour in a Type 3 glyph");
            break;
          }
        }
      }
      dvkErrorClear();
      // A shading pattern can carry a graphics state directly in ExtGState rather than in a
      // resources dictionary, so it is checked here.
      if (ZPDict* gs = zpDocGetDict(w.doc, zpDictProbe(item, "ExtGState")); gs && w.seen.insert(gs).second)
        rc = fixExtGState(w, gs);
      ZPDict* inner = zpDocGetDict(w.doc, zpDictProbe(item, "Resources"));
      if (!rc) dvkErrorClear();
      if (!rc && inner) rc = walkResources(w, inner, depth + 1);
    }
  }
  return rc;
}

// ---- Annotations and actions ----------------------------------------------------------------

constexpr const char* kAllowedAnnots[] = {"Text", "Link", "FreeText", "StrikeOut", "Square", "Ink", "Circle", "Line",
                                          "Polygon", "Popup", "Widget", "Highlight", "Stamp", "Underline", "Caret",
                                          "Squiggly", "PolyLine", "FileAttachment", "PrinterMark", "TrapNet",
                                          "Watermark", "3D", "Redact"};

// A null subtype matches nothing, so fixPageAnnots deletes an annotation that has no Subtype.
bool allowedAnnot(const char* subtype) {
  for (const char* name : kAllowedAnnots)
    if (subtype && strcmp(subtype, name) == 0) return true;
  return false;
}

bool forbiddenAction(ZPDoc* doc, ZPObj* value) {
  // The decision rests on the action's S name. A value that is no dictionary, or one without S,
  // gives false and stays, as do types outside the list, such as URI and GoTo.
  ZPDict* action = zpDocGetDict(doc, value);
  dvkErrorClear();
  const char* s = action ? nameOf(doc, action, "S") : nullptr;
  if (!s) return false;
  for (const char* name : {"JavaScript", "ResetForm", "Launch", "Sound", "Movie", "ImportData", "Hide", "SetOCGState",
                           "Rendition", "Trans", "GoTo3DView"})
    if (strcmp(s, name) == 0) return true;
  return false;
}

int fixAnnot(Walk& w, ZPDict* annot, const char* subtype) {
  ZPObj* flagValue = resolve(w.doc, zpDictProbe(annot, "F"));
  // In the PDF flag bits 4 is Print, 8 NoZoom and 16 NoRotate, so a Text note gains 4 + 8 + 16 =
  // 28. Then 1 Invisible, 2 Hidden, 32 NoView and 256 ToggleNoView are cleared. A hidden Widget
  // with F 2 becomes 6 and then 4. A Link loses its other flags, as its value is replaced.
  int32_t flags = flagValue ? zpObjGetInt(flagValue) : 0;
  if (strcmp(subtype, "Link") == 0) flags = 4;
  else if (strcmp(subtype, "Text") == 0) flags |= 28;
  else flags |= 4;
  flags &= ~(1 | 2 | 32 | 256);
  int rc = zpDictPutInt(annot, "F", flags);
  if (forbiddenAction(w.doc, zpDictProbe(annot, "A"))) removeKey(annot, "A");
  removeKey(annot, "AA");
  // Constant opacity of an annotation is transparency in part 1; it is drawn opaque.
  if (!w.rules.transparency()) removeKey(annot, "CA");
  ZPDict* ap = zpDocGetDict(w.doc, zpDictProbe(annot, "AP"));
  dvkErrorClear();
  if (!rc && ap) {
    // The down and rollover appearances go, which leaves the normal one as the sole appearance to
    // convert and check.
    removeKey(ap, "D");
    removeKey(ap, "R");
    ZPObj* normal = resolve(w.doc, zpDictProbe(ap, "N"));
    // An appearance whose text is drawn with fonts the file does not embed, or that paints device
    // CMYK, is drawn again with embeddable fonts and RGB colours; where that cannot be done, the
    // walk below names the font (a colour left is named when the appearance is checked after).
    auto refont = [&](ZPObj* value) {
      // A form in seen has been dealt with before and is left alone. This step does not add the
      // form to seen itself, because walkXObject below would then skip it; it must also run before
      // that walk, which refuses fonts that are still not embedded.
      ZPObj* v = resolve(w.doc, value);
      ZPStream* form = v && v->kind == ZPOBJ_STREAM ? v->payload.stream : nullptr;
      bool cmykLeft = false;
      if (form && w.pageRecord && w.seen.count(form) == 0 &&
          zpPDFAFixAppearance(w.pageRecord, annot, form, &cmykLeft) != 0) {
        dvkErrorClear();
        if (cmykLeft) noteCmyk(w, "a CMYK colour in an annotation's appearance");
      }
    };
    if (normal && normal->kind == ZPOBJ_STREAM) {
      refont(normal);
    } else if (ZPDict* states = normal ? dictOf(normal) : nullptr) {
      for (ZPDictEntry* e = zpDictFirstEntry(states); e; e = zpDictNextEntry(e)) refont(&e->value);
    }
    w.inAppearance = true;
    if (normal && normal->kind == ZPOBJ_STREAM) {
      rc = walkXObject(w, normal, 0);
    } else if (ZPDict* states = normal ? dictOf(normal) : nullptr) {
      for (ZPDictEntry* e = zpDictFirstEntry(states); e && !rc; e = zpDictNextEntry(e)) rc = walkXObject(w, &e->value, 0);
    }
    // Must be cleared again: the page's own resources are walked later with fonts that
    // convertPageText has not embedded yet, and with the flag still set walkResources would refuse
    // them.
    w.inAppearance = false;
  }
  return rc;
}

int fixPageAnnots(Walk& w, ZPDict* page) {
  ZPObj* value = resolve(w.doc, zpDictProbe(page, "Annots"));
  ZPArray* annots = value ? zpObjGetArray(value) : nullptr;
  int rc = 0;
  // Runs from the last item to the first, because a deletion shifts the items after it and those
  // have been visited already. Without an Annots array the index starts at -1 and the loop does
  // not run.
  for (int32_t i = annots ? annots->count - 1 : -1; i >= 0 && !rc; i--) {
    ZPDict* annot = dictOf(resolve(w.doc, &annots->items[i]));
    const char* subtype = annot ? nameOf(w.doc, annot, "Subtype") : nullptr;
    if (!annot || !allowedAnnot(subtype)) {
      zpArrayDelete(annots, i);
      continue;
    }
    rc = fixAnnot(w, annot, subtype);
  }
  return rc;
}

// Fields keep no actions a PDF/A file may not run; the tree is walked with a guard on cycles.
void fixFields(ZPDoc* doc, ZPObj* fields, std::set<const void*>& seen, int depth) {
  ZPArray* list = fields ? zpObjGetArray(resolve(doc, fields)) : nullptr;
  for (int32_t i = 0; list && depth < kMaxDepth && i < list->count; i++) {
    ZPDict* field = dictOf(resolve(doc, &list->items[i]));
    if (!field || !seen.insert(field).second) continue;
    removeKey(field, "AA");
    if (forbiddenAction(doc, zpDictProbe(field, "A"))) removeKey(field, "A");
    fixFields(doc, zpDictProbe(field, "Kids"), seen, depth + 1);
  }
}

int fixCatalog(ZPDoc* doc, const Rules& rules) {
  ZPDict* catalog = zpDocGetCatalog(doc);
  if (!catalog) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  (void)rules;
  for (const char* key : {"OCProperties", "AA", "Collection", "NeedsRendering"}) removeKey(catalog, key);
  // An OpenAction may also be a destination array or a permitted action such as GoTo; those stay,
  // since forbiddenAction needs a dictionary with one of the listed types.
  if (forbiddenAction(doc, zpDictProbe(catalog, "OpenAction"))) removeKey(catalog, "OpenAction");
  if (ZPDict* names = zpDocGetDict(doc, zpDictProbe(catalog, "Names"))) {
    removeKey(names, "JavaScript");
    removeKey(names, "EmbeddedFiles");
    removeKey(names, "AlternatePresentations");
  }
  dvkErrorClear();
  if (ZPDict* form = zpDocGetDict(doc, zpDictProbe(catalog, "AcroForm"))) {
    removeKey(form, "NeedAppearances");
    removeKey(form, "XFA");
    std::set<const void*> seen;
    fixFields(doc, zpDictProbe(form, "Fields"), seen, 0);
  }
  dvkErrorClear();
  return 0;
}

// ---- Fonts ----------------------------------------------------------------------------------

// Conformance U: every character has a Unicode value, through its font's ToUnicode map or, in a
// simple font, through the glyph name its code has. Text the engine wrote as Unicode values and
// the control font's characters have theirs.
bool unicodeKnown(const ZPText* text) {
  ZPFont* font = text->font;
  if ((text->flags & ZPTEXT_UNICODE) || zpFontIsSpecial(font) || zpFontGetToUnicode(font)) return true;
  // A CID font has no glyph name for each code to fall back on, so without a ToUnicode map it
  // fails at once. In a simple font, one code without a glyph name, or with a name that yields no
  // value, fails the whole text.
  if (font->kind & ZPFONT_KIND_CID) return false;
  for (uint64_t i = 0; text->chars && i < text->chars->count; i++) {
    const uint16_t code = text->chars->chars[i].code;
    const char* name = code < ZPFONT_CODES ? font->glyphNames[code] : nullptr;
    uint32_t values[4];
    if (!name || zpGlyphNameToUnicode(name, values, 4, 0) <= 0) return false;
  }
  return true;
}

// Every text is moved into a font the file can embed. A page whose content cannot be read to its
// end cannot be made compliant.
int convertPageText(Walk& w, ZPPage* page, int32_t index, std::set<ZPFont*>& replaced,
                    std::set<const ZPDict*>& used) {
  int status = 0;
  // Two passes are made over the page's objects. The first moves text into embeddable fonts; the
  // second notes the fonts in use and converts colours. The second has to follow, because used
  // must hold the new fonts and not those the text has just left.
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return ruleFailure("PDF/A: the content of page " + std::to_string(index + 1) + " cannot be read");
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    ZPText* text = zpVisualAsText(v);
    if (!text || !text->font || !text->font->dict) continue;
    ZPFont* font = text->font;
    if (int rc = zpPdfaFontRewriteChar(page, v, nullptr, nullptr)) {
      char name[ZPFONT_NAME_WORK] = {0};
      zpFontGetName(text->font, name, sizeof name);
      return ruleFailure(std::string("PDF/A requires every font embedded: font ") + (name[0] ? name : "[none]") +
                         " on page " + std::to_string(index + 1) + " cannot be embedded (" +
                         std::to_string(rc) + ")");
    }
    // A changed font pointer shows that the rewrite moved the text. The old font is remembered so
    // that dropReplacedFonts can take it out of the resources.
    if (text->font != font) replaced.insert(font);
  }
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    if (ZPText* text = zpVisualAsText(v)) {
      if (text->font && text->font->dict) used.insert(text->font->dict);
      if (w.rules.conformance == 'U' && text->font && !unicodeKnown(text)) {
        char name[ZPFONT_NAME_WORK] = {0};
        zpFontGetName(text->font, name, sizeof name);
        return ruleFailure("PDF/A-" + std::to_string(w.rules.part) +
                           "u requires a Unicode value for every character: font " + (name[0] ? name : "[none]") +
                           " on page " + std::to_string(index + 1) + " has characters without one");
      }
    }
    // Device CMYK colours become the RGB colours the engine draws them as.
    bool changed = false;
    if (!zpPDFAVisualColoursToRGB(page, v, &changed)) {
      // A colour that cannot be converted is a finding and not a return, so the objects after it
      // are still converted.
      noteCmyk(w, v->type == ZPVISUAL_PATH ? "a CMYK path colour" : "a CMYK text colour");
      continue;
    }
    if (!changed) continue;
    // Reached only when a colour really changed, so this loop does not mark pages without CMYK as
    // edited.
    zpFormMarkModified(page, v);
    zpPageSetEdited(page);
  }
  return 0;
}

// The fonts every text left stay out of the resources, where a reader would still list them. An
// unembedded font the pages' resources name but no text of any page draws with is listed by
// readers all the same: it goes too (pages may share their resources, so only after every page).
int dropReplacedFonts(ZPDoc* doc, const std::set<ZPFont*>& replaced, const std::set<const ZPDict*>& used) {
  std::vector<ZPFont*> old(replaced.begin(), replaced.end());
  const int32_t count = zpDocGetPageCount(doc);
  for (int32_t n = 0; n < count; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    // With no replaced font the call is skipped and rc is 0; the search for unused fonts below
    // still runs.
    int rc = old.empty() ? 0 : zpPageDropFontResources(page, old.data(), static_cast<int32_t>(old.size()), nullptr);
    ZPDict* resources = rc ? nullptr : zpPageGetResources(page);
    ZPDict* fonts = resources ? zpDocGetDict(doc, zpDictProbe(resources, "Font")) : nullptr;
    if (!rc) dvkErrorClear();
    std::vector<const ZPName*> unused;
    for (ZPDictEntry* e = fonts ? zpDictFirstEntry(fonts) : nullptr; e; e = zpDictNextEntry(e)) {
      ZPDict* dict = dictOf(resolve(doc, &e->value));
      if (dict && !used.count(dict) && !zpFontDictIsEmbedded(dict)) unused.push_back(zpNameIntern(e->key));
    }
    // The names were gathered first because removing an entry while stepping through the same
    // dictionary would upset the iteration.
    for (const ZPName* name : unused) zpDictRemove(fonts, name);
    // Released before rc is tested, so a failure does not keep the page held.
    zpPageRelease(page);
    if (rc) return rc;
  }
  return 0;
}

// ---- Output intent --------------------------------------------------------------------------

int addOutputIntent(ZPDoc* doc) {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (!profile) return ruleFailure("PDF/A: the sRGB output profile cannot be made");
  // Part 1 files are read by PDF 1.4 readers, which know ICC version 2 profiles.
  cmsSetProfileVersion(profile, 2.1);
  cmsUInt32Number size = 0;
  std::vector<uint8_t> bytes;
  // Little CMS is called twice: without a buffer it reports the size, and then it fills the
  // buffer. A failure of either call leaves bytes empty, so the profile can be closed in one place
  // before the result is tested.
  if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  cmsCloseProfile(profile);
  if (bytes.empty()) return ruleFailure("PDF/A: the sRGB output profile cannot be made");
  uint32_t profileRef = 0;
  ZPStream* stream = zpStreamCreateDeflated(doc, bytes.data(), bytes.size(), &profileRef);
  if (!stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // N is the number of colour components in the profile, 3 for RGB.
  int rc = zpDictPutInt(stream->dict, "N", 3);
  ZPDict* intent = rc ? nullptr : zpDictCreate(doc);
  ZPArray* list = intent ? zpArrayCreate(doc, 1) : nullptr;
  if (!list) return rc ? rc : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  DVKChain* pool = zpDocFile(doc)->pool;
  rc = zpDictPutName(intent, "Type", "OutputIntent");
  // The same subtype is written whichever part is declared, and zpDocHasPDFAOutputIntent
  // recognises it by the PDFA in its name.
  if (!rc) rc = zpDictPutName(intent, "S", "GTS_PDFA1");
  if (!rc) rc = zpDictPutString(intent, "OutputConditionIdentifier", zpStringCreateFromUTF8(pool, "Custom"));
  if (!rc) rc = zpDictPutString(intent, "OutputCondition", zpStringCreateFromUTF8(pool, ""));
  if (!rc) rc = zpDictPutString(intent, "Info", zpStringCreateFromUTF8(pool, "sRGB IEC61966-2.1"));
  if (!rc) rc = zpDictPutString(intent, "RegistryName", zpStringCreateFromUTF8(pool, "http://www.color.org"));
  if (!rc) rc = zpDictPutRef(intent, "DestOutputProfile", profileRef);
  ZPObj item;
  if (!rc) rc = zpArraySet(list, 0, zpObjSetDict(intent, &item));
  // The intent joins the catalog last, so an error above does not leave a half-filled one there.
  if (!rc) rc = zpDictPutArray(zpDocGetCatalog(doc), "OutputIntents", list);
  return rc;
}

// ---- XMP ------------------------------------------------------------------------------------

std::string pdfNow() {
  // Written in UTC with a Z, so the text has its full 14 digits and a zone. zpPDFAXMPDate depends
  // on this when it falls back to the current time.
  time_t now = time(nullptr);
  struct tm t {};
  gmtime_r(&now, &t);
  char text[64];
  snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
           t.tm_min, t.tm_sec);
  return text;
}

// Digits of the date at p, at most n; -1 when fewer than n are there.
int digits(const char*& p, int n) {
  // p moves past the digits read, also on failure, so the caller goes on from the first character
  // not taken. Reading 4 from "20240315" gives 2024 and leaves p at "0315".
  int value = 0;
  for (int i = 0; i < n; i++) {
    if (!isdigit(static_cast<unsigned char>(*p))) return -1;
    value = value * 10 + (*p++ - '0');
  }
  return value;
}

// Info text: controls removed (and the cleaned text written back), as UTF-8.
std::string infoText(ZPDoc* doc, ZPDict* info, const char* key, bool* present) {
  *present = false;
  // present becomes true for a string even if it is empty, so the metadata gets an element for
  // each text entry Info holds and none for an absent one.
  ZPObj* v = resolve(doc, zpDictProbe(info, key));
  if (!v || v->kind != ZPOBJ_STRING) return "";
  char* utf8 = zpObjGetUTF8(v);
  if (!utf8) return "";
  *present = true;
  std::string text(utf8);
  free(utf8);
  std::string clean;
  bool removed = false;
  for (size_t i = 0; i < text.size(); i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // C0 controls and the C1 controls (U+0080 to U+009F, C2 80 to C2 9F in UTF-8).
    if (c < 32) {
      // Tabs and line ends are controls too: a title of two lines comes out joined, with no space
      // put between them.
      removed = true;
      continue;
    }
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      removed = true;
      i++;
      continue;
    }
    clean.push_back(text[i]);
  }
  // The cleaned text goes back to Info so that Info and the XMP packet carry the same value.
  if (removed) zpDictPutString(info, key, zpStringCreateFromUTF8(zpDocFile(doc)->pool, clean.c_str()));
  return clean;
}

std::string dateProperty(ZPDoc* doc, ZPDict* info, const char* key) {
  ZPObj* v = resolve(doc, zpDictProbe(info, key));
  if (!v || v->kind != ZPOBJ_STRING) return "";
  size_t n = 0;
  const char* bytes = zpObjGetString(v, &n);
  std::string text(bytes ? bytes : "", bytes ? n : 0);
  std::string fixed;
  // An absent date has already returned empty and stays absent. For one that is present, fixed is
  // filled when the text had to be replaced or given a zone, and storing it keeps Info in step
  // with the XMP value.
  std::string xmp = zpPDFAXMPDate(text.c_str(), &fixed);
  if (!fixed.empty()) zpDictPutString(info, key, zpStringCreateFromUTF8(zpDocFile(doc)->pool, fixed.c_str()));
  return xmp;
}

}  // namespace

std::string zpPDFAEscapeXML(const std::string& text) {
  // Builds a new string in one pass, so the ampersands it writes are not escaped again. The bytes
  // of UTF-8 characters beyond ASCII pass through unchanged.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string zpPDFAXMPDate(const char* pdfDate, std::string* fixed) {
  // An empty fixed on return means that the date can stay as it is. The D: prefix is optional, and
  // a null date is treated like an empty one.
  fixed->clear();
  const char* p = pdfDate ? pdfDate : "";
  if (p[0] == 'D' && p[1] == ':') p += 2;
  const char* start = p;
  int year = digits(p, 4);
  // Parts that are missing keep these defaults, since a PDF date may stop after the year or after
  // a later pair of digits: D:202403 reads as 1 March 2024, 00:00:00.
  int field[5] = {1, 1, 0, 0, 0};  // month, day, hour, minute, second
  bool ok = year >= 0;
  for (int i = 0; ok && i < 5 && isdigit(static_cast<unsigned char>(*p)); i++) {
    // A lone digit makes the date invalid. In D:2024031 the month is 03, then a single 1 is left
    // and digits returns -1.
    field[i] = digits(p, 2);
    if (field[i] < 0) ok = false;
  }
  // Only month and day need a lower bound, since the other fields start at 0 and a failed read has
  // already cleared ok. A second of 60 is let through for leap seconds.
  ok = ok && field[0] >= 1 && field[0] <= 12 && field[1] >= 1 && field[1] <= 31 && field[2] <= 23 && field[3] <= 59 &&
       field[4] <= 60;
  std::string zone;
  if (ok) {
    const bool plus = strchr(p, '+') != nullptr, minus = strchr(p, '-') != nullptr;
    if (plus && minus) {
      ok = false;
    } else if (*p == 'Z' || *p == 'z') {
      zone = "Z";
    } else if (*p == '+' || *p == '-') {
      char sign = *p++;
      // The apostrophe is optional and missing minutes count as 0, so +01'00', +0100 and +01 come
      // out alike as +01:00.
      int hours = digits(p, 2);
      int minutes = 0;
      if (*p == '\'') p++;
      if (isdigit(static_cast<unsigned char>(*p))) minutes = digits(p, 2);
      if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) {
        ok = false;
      } else {
        char text[8];
        snprintf(text, sizeof text, "%c%02d:%02d", sign, hours, minutes);
        zone = text;
      }
    } else if (*p == 0) {
      // A date without a zone is taken as UTC. For D:20240315 fixed becomes D:20240315Z and the
      // result is 2024-03-15T00:00:00Z.
      zone = "Z";
      *fixed = std::string("D:") + std::string(start) + "Z";
    } else {
      ok = false;
    }
  }
  if (!ok) {
    *fixed = pdfNow();
    // An unreadable date is replaced by the current time. zone serves as the scratch output of
    // this second call, because passing fixed again would clear the very text being read. The call
    // goes one level deep, as the text from pdfNow is valid.
    return zpPDFAXMPDate(fixed->c_str(), &zone);
  }
  char text[64];
  snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, field[0], field[1], field[2], field[3], field[4]);
  return text + zone;
}

void zpPDFAGetPart(int32_t mode, int32_t* part, char* conformance) {
  // Modes not listed fall back to part 1 with conformance B, and either output pointer may be
  // null. The conversion and the metadata both ask here, so the mode must stay the same between
  // them for the declared part to match the rules applied.
  int32_t p = 1;
  char c = 'B';
  switch (mode) {
    case 4: p = 2; break;
    case 5: p = 2; c = 'U'; break;
    case 7: p = 3; break;
    case 8: p = 3; c = 'U'; break;
    default: break;
  }
  if (part) *part = p;
  if (conformance) *conformance = c;
}

int zpDocHasPDFAOutputIntent(ZPDoc* doc) {
  ZPDict* catalog = doc ? zpDocGetCatalog(doc) : nullptr;
  ZPObj* intents = catalog ? resolve(doc, zpDictProbe(catalog, "OutputIntents")) : nullptr;
  ZPArray* list = intents ? zpObjGetArray(intents) : nullptr;
  for (int32_t i = 0; list && i < list->count; i++) {
    ZPDict* intent = dictOf(resolve(doc, &list->items[i]));
    const char* s = intent ? nameOf(doc, intent, "S") : nullptr;
    // The name is compared in an upper-case copy, so GTS_PDFA1 and a lower-case spelling both
    // count, and the name's own text is not altered.
    std::string upper = s ? s : "";
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (upper.find("PDFA") != std::string::npos) return 1;
  }
  return 0;
}

int zpDocConvertToPDFA(ZPDoc* doc, ZPPdfaRenderFn render, ZPPdfaInlineImageFn inlineImage, void* editorDoc) {
  // Transparent content is drawn with the engine's own rasteriser (zppdfaflatten.h), which needs
  // nothing of the editor; inline images are converted in place as image XObjects are.
  (void)render;
  (void)inlineImage;
  (void)editorDoc;
  // For each page the annotations come first, then the flattening, the resource walk, and last
  // text and colours; fonts, catalog and output intent follow after the pages. The document is
  // changed directly and nothing is undone on an error, so a failed call can leave it partly
  // converted.
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocConvertToPDFA: no document");
    return DVK_ERR_INVALID_ARG;
  }
  if (zpDocGetEncryption(doc, nullptr) != 0)
    return ruleFailure(zpGStrTr("This document is Encrypted, please remove the encryption before saving as PDF/A"));
  Rules rules;
  zpPDFAGetPart(zpGetSavePDFA(), &rules.part, &rules.conformance);
  // This refusal and the ones above come before the first change, so the document is still as it
  // was.
  if (rules.part >= 3) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", zpGStrTr("PDF/A-3 conversion is not available"));
    return DVK_ERR_NOT_AVAILABLE;
  }
  DVKProgress* progress = zpGetTLocalProgress();
  Findings findings;
  Walk walk{doc, rules, &findings, {}, 0};
  std::set<ZPFont*> replaced;
  std::set<const ZPDict*> used;
  const int32_t count = zpDocGetPageCount(doc);
  for (int32_t n = 0; n < count; n++) {
    if (progress) {
      dvkProgressMessage(progress, 1, zpGStrTr("Converting page %d to PDF/A"), n + 1);
      if (dvkProgressCancelled(progress)) {
        DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("User cancelled operation"));
        return DVK_ERR_CANCEL;
      }
    }
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    walk.page = n;
    walk.pageRecord = page;
    {
      ZPDict* resources = zpPageGetResources(page);
      ZPDict* spaces = resources ? zpDocGetDict(doc, zpDictProbe(resources, "ColorSpace")) : nullptr;
      dvkErrorClear();
      // Worked out afresh for each page, before its annotations and resources are walked, because
      // noteCmyk consults it.
      walk.defaultCmyk = spaces && zpDictProbe(spaces, "DefaultCMYK");
    }
    ZPDict* dict = zpPageGetDict(page);
    int rc = 0;
    if (dict) {
      removeKey(dict, "AA");
      removeKey(dict, "PresSteps");
      if (!rules.transparency()) removeKey(dict, "Group");
      rc = fixPageAnnots(walk, dict);
    }
    // Part 1 knows no transparency: what the page draws with it becomes opaque pictures, as do
    // shadings and inline images in device CMYK in every part.
    if (!rc) {
      // What could not be drawn as a picture is counted and becomes a finding, so the later steps
      // still run and the refusal comes after the last page.
      ZPPdfaFlattenCounts counts{};
      rc = zpPDFAFlattenPage(page, kPdfaFlattenDpi, !rules.transparency(), &counts);
      if (!rc && counts.transparentLeft > 0)
        noteTransparency(walk, std::to_string(counts.transparentLeft) + " transparent objects not drawn as pictures");
      if (!rc && counts.shadingsLeft > 0)
        noteCmyk(walk, std::to_string(counts.shadingsLeft) + " CMYK shadings or inline images not drawn as pictures");
    }
    if (!rc) rc = walkResources(walk, zpPageGetResources(page), 0);
    if (!rc) dvkErrorClear();
    // Follows the flattening, so text that has become part of a picture needs no embedded font.
    if (!rc) rc = convertPageText(walk, page, n, replaced, used);
    zpPageRelease(page);
    if (rc) {
      zpDocDropPdfaFontList(doc);
      return rc;
    }
  }
  zpDocDropPdfaFontList(doc);
  if (int rc = dropReplacedFonts(doc, replaced, used)) return rc;
  if (!findings.cmyk.empty())
    return ruleFailure("PDF/A: device CMYK colours need a CMYK output intent, and this conversion gives an sRGB one (" +
                       findings.cmyk + ")");
  // What the pages draw with transparency is pictures by now; what is left (an annotation's
  // appearance, a pattern's content) the conversion names rather than write a file that breaks it.
  if (!findings.transparency.empty())
    return ruleFailure("PDF/A-1 does not allow transparency (" + findings.transparency + ")");
  // Reached only when no finding is held, so a document refused for its pages gets no output
  // intent.
  int rc = fixCatalog(doc, rules);
  if (progress) dvkProgressMessage(progress, 1, "%s", zpGStrTr("Adding PDF/A colour profile"));
  if (!rc) rc = addOutputIntent(doc);
  return rc;
}

int zpDocAddPDFAMetaData(ZPDoc* doc) {
  ZPDict* catalog = doc ? zpDocGetCatalog(doc) : nullptr;
  ZPObj* infoValue = doc ? zpDocGetInfoDict(doc) : nullptr;
  ZPDict* info = infoValue ? dictOf(infoValue) : nullptr;
  // Both are needed: the packet is linked from the catalog, and its values are read from Info.
  if (!catalog || !info) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "zpDocAddPDFAMetaData: no catalog or Info");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (DVKProgress* progress = zpGetTLocalProgress())
    dvkProgressMessage(progress, 1, "%s", zpGStrTr("adding PDF/A metadata to document"));
  int32_t part = 1;
  char conformance = 'B';
  zpPDFAGetPart(zpGetSavePDFA(), &part, &conformance);

  bool has[8];
  // infoText and dateProperty may correct Info as they read it, so the packet is built from what
  // they return. The has flags pair up with the entries by position: has[3] is Creator and has[4]
  // is Producer.
  const std::string author = infoText(doc, info, "Author", &has[0]);
  const std::string subject = infoText(doc, info, "Subject", &has[1]);
  const std::string title = infoText(doc, info, "Title", &has[2]);
  const std::string creator = infoText(doc, info, "Creator", &has[3]);
  const std::string producer = infoText(doc, info, "Producer", &has[4]);
  const std::string keywords = infoText(doc, info, "Keywords", &has[5]);
  const std::string created = dateProperty(doc, info, "CreationDate");
  const std::string modified = dateProperty(doc, info, "ModDate");
  auto esc = zpPDFAEscapeXML;

  std::string x = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
  x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 4.2.1-c041 52.342996, 2008/05/07-20:48:00        \">\n";
  x += "   <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  x += "      <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  x += "         <dc:format>application/pdf</dc:format>\n";
  if (has[0])
    x += "         <dc:creator>\n            <rdf:Seq>\n               <rdf:li>" + esc(author) +
         "</rdf:li>\n            </rdf:Seq>\n         </dc:creator>\n";
  if (has[1])
    x += "         <dc:description>\n            <rdf:Alt>\n               <rdf:li xml:lang=\"x-default\">" + esc(subject) +
         "</rdf:li>\n            </rdf:Alt>\n         </dc:description>\n";
  if (has[2])
    x += "         <dc:title>\n            <rdf:Alt>\n               <rdf:li xml:lang=\"x-default\">" + esc(title) +
         "</rdf:li>\n            </rdf:Alt>\n         </dc:title>\n";
  x += "      </rdf:Description>\n";
  // The block is written only when it will hold something, so a document with neither date nor
  // Creator gets no empty description.
  if (!created.empty() || !modified.empty() || has[3]) {
    x += "      <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
    // The dates go in unescaped, as they consist of digits, signs, colons, T and Z.
    if (!created.empty()) x += "         <xmp:CreateDate>" + created + "</xmp:CreateDate>\n";
    if (!modified.empty()) x += "         <xmp:ModifyDate>" + modified + "</xmp:ModifyDate>\n";
    if (has[3]) x += "         <xmp:CreatorTool>" + esc(creator) + "</xmp:CreatorTool>\n";
    x += "      </rdf:Description>\n";
  }
  if (has[4] || has[5]) {
    x += "      <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
    if (has[4]) x += "         <pdf:Producer>" + esc(producer) + "</pdf:Producer>\n";
    if (has[5]) x += "         <pdf:Keywords>" + esc(keywords) + "</pdf:Keywords>\n";
    x += "      </rdf:Description>\n";
  }
  // This block declares the file as PDF/A. With mode 5 it reads part 2, conformance U.
  x += "      <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n";
  x += "         <pdfaid:part>" + std::to_string(part) + "</pdfaid:part>\n";
  x += std::string("         <pdfaid:conformance>") + conformance + "</pdfaid:conformance>\n";
  x += "      </rdf:Description>\n";
  x += "   </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n";

  ZPDict* dict = zpDictCreate(doc);
  ZPString* data = dict ? zpStringCreate(nullptr, x.data(), x.size()) : nullptr;
  if (!data) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpDictPutName(dict, "Type", "Metadata");
  if (!rc) rc = zpDictPutName(dict, "Subtype", "XML");
  uint32_t ref = 0;
  // Until zpStreamCreateFromData is called the string belongs to this function, so an early return
  // has to free it.
  if (rc) {
    free(data);
    return rc;
  }
  if (!zpStreamCreateFromData(doc, dict, data, nullptr, &ref)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The catalog entry is set last, once the stream exists and ref holds its object number.
  return zpDictPutRef(catalog, "Metadata", ref);
}
