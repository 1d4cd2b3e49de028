#include "annots/zphypersrc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "annots/viewdest.h"
#include "annots/zpannot.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

namespace {

const char* nameText(ZPObj* value) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name ? value->payload.name->text : nullptr;
}

bool isLink(ZPDict* annot) {
  const char* subtype = nameText(zpDictProbe(annot, "Subtype"));
  return subtype && strcmp(subtype, "Link") == 0;
}

ZPRect normalised(ZPRect r) {
  if (r.bottom > r.top) std::swap(r.bottom, r.top);
  if (r.left > r.right) std::swap(r.left, r.right);
  return r;
}

float overlapArea(const ZPRect& a, const ZPRect& b) {
  const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const float h = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
  return w > 0 && h > 0 ? w * h : 0;
}

float area(const ZPRect& r) { return (r.right - r.left) * (r.top - r.bottom); }

// ---- Scanning text ---------------------------------------------------------------------------

// Letters of any script (every unit past ASCII counts) and digits.
bool isWordChar(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

// Characters an address may hold.
bool inAddress(char16_t c) {
  if (c <= 0x20 || c >= 0x7f) return false;
  return !strchr("<>\"{}|\\^`", static_cast<char>(c));
}

bool startsWithNoCase(const std::u16string& text, size_t at, const char* prefix) {
  for (size_t k = 0; prefix[k]; k++) {
    if (at + k >= text.size()) return false;
    char16_t c = text[at + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(prefix[k])) return false;
  }
  return true;
}

const char* const kPrefixes[] = {"http://", "https://", "ftp://", "www.", "mailto:"};

// The length of the address in text[start, end) once closing punctuation is taken off its end.
size_t trimmedLength(const std::u16string& text, size_t start, size_t end) {
  while (end > start) {
    const char16_t c = text[end - 1];
    if (strchr(".,;:!?'", static_cast<char>(c))) {
      end--;
      continue;
    }
    const char* closers = ")]";
    const char* openers = "([";
    const char* at = strchr(closers, static_cast<char>(c));
    if (!at) break;
    // A bracket closing one the address opened stays (a wiki page's "(disambiguation)").
    const char16_t open = static_cast<char16_t>(openers[at - closers]);
    long balance = 0;
    for (size_t k = start; k < end; k++) balance += text[k] == open ? 1 : text[k] == c ? -1 : 0;
    if (balance >= 0) break;
    end--;
  }
  return end - start;
}

}  // namespace

int zpAnnotGetLinkKind(ZPDict* annot) {
  if (!annot) return ZPLINK_KIND_OTHER;
  ZPDict* action = zpDictProbeDict(annot, "A");
  const char* kind = action ? nameText(zpDictProbe(action, "S")) : (zpDictProbe(annot, "Dest") ? "GoTo" : nullptr);
  if (!kind) return ZPLINK_KIND_OTHER;
  if (!strcmp(kind, "GoTo")) return ZPLINK_KIND_GOTO;
  if (!strcmp(kind, "GoToR")) return ZPLINK_KIND_GOTOR;
  if (!strcmp(kind, "URI")) return ZPLINK_KIND_URI;
  if (!strcmp(kind, "Launch")) return ZPLINK_KIND_LAUNCH;
  return ZPLINK_KIND_OTHER;
}

std::string zpHyperSrcWebAddress(const char* address) {
  std::string text = address ? address : "";
  if (text.find("://") == std::string::npos && text.rfind("mailto:", 0) != 0) text = "http://" + text;
  return text;
}

bool zpHyperSrcBuild(ZPDoc* doc, ZPDict* annot, ZPHyperSrc* out) {
  if (!doc || !annot || !isLink(annot)) return false;
  ZPHyperSrc src;
  src.annot = annot;
  src.kind = zpAnnotGetLinkKind(annot);
  if (src.kind == ZPLINK_KIND_OTHER) return false;
  ZPRect rect{};
  if (zpAnnotGetRect(annot, &rect) != 0) dvkErrorClear();
  src.rect = normalised(rect);
  switch (src.kind) {
    case ZPLINK_KIND_GOTO: {
      ZPViewDest dest{};
      if (zpAnnotGetViewDest(doc, annot, &dest) == 0 && dest.pageObj && dest.page != ZPVIEW_PAGE_NOT_IN_MAP &&
          dest.page >= 0 && dest.page < doc->pageCount)
        src.targetPage = dest.page;
      dvkErrorClear();
      break;
    }
    case ZPLINK_KIND_URI: {
      char* address = zpAnnotGetURL(annot);
      if (!address) return false;
      src.text = zpHyperSrcWebAddress(address);
      free(address);
      break;
    }
    default: {
      char* file = zpAnnotGetFile(annot);
      if (!file) {
        DVKERR(DVK_ERR_MISSING_ARGS, "%s", "Missing key in launch dictionary");
        return false;
      }
      src.text = file;
      free(file);
      break;
    }
  }
  *out = std::move(src);
  return true;
}

int zpPageGetHyperSrcs(ZPDoc* doc, int32_t pageIndex, std::vector<ZPHyperSrc>* out) {
  out->clear();
  ZPPage* page = doc ? zpDocGetPage(doc, pageIndex) : nullptr;
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  const int32_t count = zpPageGetAnnotCount(page);
  for (int32_t i = 0; i < count; i++) {
    ZPDict* annot = zpPageGetAnnot(page, i);
    ZPHyperSrc src;
    if (annot && zpHyperSrcBuild(doc, annot, &src)) out->push_back(std::move(src));
  }
  dvkErrorClear();
  zpPageRelease(page);
  return 0;
}

std::vector<ZPTextAddress> zpTextFindAddresses(const std::u16string& text) {
  std::vector<ZPTextAddress> found;
  for (size_t i = 0; i < text.size();) {
    const char* prefix = nullptr;
    if (i == 0 || !isWordChar(text[i - 1]))
      for (const char* p : kPrefixes)
        if (startsWithNoCase(text, i, p)) {
          prefix = p;
          break;
        }
    if (!prefix) {
      i++;
      continue;
    }
    size_t end = i;
    while (end < text.size() && inAddress(text[end])) end++;
    const size_t length = trimmedLength(text, i, end);
    const size_t prefixLength = strlen(prefix);
    bool ok = length > prefixLength;
    if (ok) {
      const std::u16string rest = text.substr(i + prefixLength, length - prefixLength);
      if (!strcmp(prefix, "www.")) ok = rest.find(u'.') != std::u16string::npos && rest[0] != u'.';
      if (!strcmp(prefix, "mailto:")) ok = rest.find(u'@') != std::u16string::npos;
      if (rest[0] == u'/' && strcmp(prefix, "www.") && strcmp(prefix, "mailto:")) ok = false;  // no host
    }
    if (ok) {
      ZPTextAddress a;
      a.start = i;
      a.length = length;
      for (size_t k = i; k < i + length; k++) a.address += static_cast<char>(text[k]);
      found.push_back(std::move(a));
    }
    i = std::max(end, i + 1);
  }
  return found;
}

int zpPageFindTextLinkSources(ZPDoc* doc, int32_t pageIndex, const std::u16string& text,
                              const std::vector<ZPRect>& boxes, std::vector<ZPTextLinkSource>* out) {
  out->clear();
  ZPPage* page = doc ? zpDocGetPage(doc, pageIndex) : nullptr;
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  std::vector<std::pair<ZPDict*, ZPRect>> links;
  const int32_t count = zpPageGetAnnotCount(page);
  for (int32_t i = 0; i < count; i++) {
    ZPDict* annot = zpPageGetAnnot(page, i);
    ZPRect r{};
    if (annot && isLink(annot) && zpAnnotGetRect(annot, &r) == 0) links.emplace_back(annot, normalised(r));
  }
  dvkErrorClear();
  zpPageRelease(page);
  for (const ZPTextAddress& a : zpTextFindAddresses(text)) {
    ZPTextLinkSource src;
    src.address = a.address;
    bool have = false;
    for (size_t k = a.start; k < a.start + a.length && k < boxes.size(); k++) {
      const ZPRect b = normalised(boxes[k]);
      if (b.right <= b.left && b.top <= b.bottom) continue;
      // An address that goes on to another line is linked on its first.
      if (have && (b.top < src.rect.bottom || b.bottom > src.rect.top)) break;
      if (!have) {
        src.rect = b;
        have = true;
        continue;
      }
      src.rect.left = std::min(src.rect.left, b.left);
      src.rect.right = std::max(src.rect.right, b.right);
      src.rect.bottom = std::min(src.rect.bottom, b.bottom);
      src.rect.top = std::max(src.rect.top, b.top);
    }
    if (!have) continue;
    float best = 0;
    for (const auto& [dict, rect] : links) {
      const float shared = overlapArea(rect, src.rect);
      if (shared > best && shared * 2 > area(src.rect)) {
        best = shared;
        src.link = dict;
      }
    }
    out->push_back(std::move(src));
  }
  return 0;
}

int zpPageLinkTextSources(ZPDoc* doc, int32_t pageIndex, std::vector<ZPTextLinkSource>* sources, int32_t* made) {
  if (made) *made = 0;
  if (!doc || !sources) return 0;
  ZPPage* page = zpDocGetPage(doc, pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  int rc = 0;
  for (ZPTextLinkSource& src : *sources) {
    if (src.link) continue;
    ZPDict* dict = zpPageCreateLinkAnnot(doc, &src.rect);
    if (!dict || !zpAnnotAddAction(dict, "URI")) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      break;
    }
    rc = zpAnnotSetURL(dict, src.address.c_str());
    if (!rc) rc = zpAnnotSetBorderWidth(dict, 0);
    if (!rc) rc = zpPageAddAnnot(page, dict);
    if (rc) break;
    src.link = dict;
    if (made) (*made)++;
  }
  if (made && *made) zpDocSetModified(doc);
  zpPageRelease(page);
  return rc;
}
