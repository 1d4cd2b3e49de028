/*
 * Turns link annotations into per-page records of where they lead, and addresses written in page
 * text into link annotations. dvkDocGatherHyperSrcs walks the document's items and hands them to
 * dvkDocUpdateHyperSrc, which has createHyperSrc build a record and then swaps it into the list at
 * doc->hyperSrc[page]. A record owns its text but shares its page target. The text half works
 * apart from those lists: zpPageFindTextLinkSources pairs addresses with links already on the
 * page, and zpPageLinkTextSources takes that result and makes links for the addresses left over.
 */
#include "annots/zphypersrc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "annots/dvkannot.h"
#include "annots/dvkpagetarget.h"
#include "annots/viewdest.h"
#include "annots/zpannot.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "document/zprecordhooks.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"

namespace {

// Gives null for a missing value and for one that is not a name, so callers need a single test
// before strcmp.
const char* nameText(ZPObj* value) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name ? value->payload.name->text : nullptr;
}

bool isLink(ZPDict* annot) {
  const char* subtype = nameText(zpDictProbe(annot, "Subtype"));
  return subtype && strcmp(subtype, "Link") == 0;
}

// overlapArea and area rely on this order of the edges: with swapped edges a width or height would
// come out negative.
ZPRect normalised(ZPRect r) {
  if (r.bottom > r.top) std::swap(r.bottom, r.top);
  if (r.left > r.right) std::swap(r.left, r.right);
  return r;
}

float overlapArea(const ZPRect& a, const ZPRect& b) {
  const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const float h = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
  // Rectangles that merely touch, or lie apart on one axis, share nothing; testing both sides
  // keeps two negative differences from multiplying into a positive area.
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
  // The range test comes first: it makes the cast to char lossless and keeps out a zero unit,
  // which strchr would match against the string's terminator.
  if (c <= 0x20 || c >= 0x7f) return false;
  return !strchr("<>\"{}|\\^`", static_cast<char>(c));
}

// Folds the text alone, so prefix has to be given in lower case. A text that ends inside the
// prefix does not match.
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
  // Each pass takes one character off the end and looks again, so mixed endings such as ")." go
  // too. The units must have passed inAddress, since they are cast to char for strchr.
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
  // An action takes precedence over Dest: with an A dictionary whose S is missing or no name the
  // kind is OTHER, even if a Dest is there too.
  ZPDict* action = zpDictProbeDict(annot, "A");
  const char* kind = action ? nameText(zpDictProbe(action, "S")) : (zpDictProbe(annot, "Dest") ? "GoTo" : nullptr);
  if (!kind) return ZPLINK_KIND_OTHER;
  if (!strcmp(kind, "GoTo")) return ZPLINK_KIND_GOTO;
  if (!strcmp(kind, "GoToR")) return ZPLINK_KIND_GOTOR;
  if (!strcmp(kind, "URI")) return ZPLINK_KIND_URI;
  if (!strcmp(kind, "Launch")) return ZPLINK_KIND_LAUNCH;
  return ZPLINK_KIND_OTHER;
}

// Returns 1 for success, the reverse of createFileLink's 0. The old text is replaced only once the
// new one is complete, so a failure leaves src unchanged.
int createWebLink(Runway* run, HyperSrc* src, ZPDict* annot) {
  if (!src) return 0;
  char* address = zpAnnotGetURL(annot);
  if (!address) {
    dvkTrace(__FILE__, __LINE__, "URI link without URI");
    return 0;
  }
  const size_t length = strlen(address);
  auto* text = static_cast<char*>(dvkMalloc(length + 8, "URL"));
  if (!text) {
    dvkTrace(__FILE__, __LINE__, "No memory for the address of a URI link");
    free(address);
    return 0;
  }
  // A bare host gets the web's scheme; only an address that begins with mailto: is mail.
  if (!strstr(address, "://") && strncmp(address, "mailto:", 7) != 0) {
    memcpy(text, "http://", 7);
    memcpy(text + 7, address, length + 1);
  } else {
    memcpy(text, address, length + 1);
  }
  free(address);
  free(src->text);
  src->text = text;
  src->linkId = zpRunHooksNewLinkID(run);
  return 1;
}

int createFileLink(Runway* run, HyperSrc* src, ZPDict* annot) {
  if (!src) return DVK_ERR_MISSING_ARGS;
  char* file = zpAnnotGetFile(annot);
  if (!file) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", zpGStrTr("Missing key in launch dictionary"));
    return DVK_ERR_MISSING_ARGS;
  }
  free(src->text);
  // The string from zpAnnotGetFile is taken over without a copy; hyperSrcFree releases it later.
  src->text = file;
  src->linkId = zpRunHooksNewLinkID(run);
  return 0;
}

void hyperSrcFree(HyperSrc* src) {
  if (!src) return;
  free(src->text);
  free(src);
}

HyperSrc* createHyperSrc(DVKDoc* doc, int32_t /*pageIndex*/, ZPDict* annot) {
  if (!doc || !annot) return nullptr;
  auto* src = static_cast<HyperSrc*>(dvkCalloc(sizeof(HyperSrc), "HyperSrc"));
  if (!src) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for link source"));
    return nullptr;
  }
  ZPRect rect{};
  // A rectangle that cannot be read does not cost the link its record. The error it leaves is
  // cleared only if none stood before, so an earlier error of the caller's survives.
  const int before = dvkErrorGetCode();
  if (zpAnnotGetRect(annot, &rect) != 0 && before == 0) dvkErrorClear();
  src->rect = normalised(rect);
  src->kind = zpAnnotGetLinkKind(annot);
  switch (src->kind) {
    case ZPLINK_KIND_GOTO: {
      ZPDoc* zpdoc = dvkDocGetZPDoc(doc);
      ZPViewDest dest{};
      const int rc = zpdoc ? zpAnnotGetViewDest(zpdoc, annot, &dest) : DVK_ERR_NO_SUCH_OBJECT;
      if (rc != 0) {
        // A destination that does not exist is an expected outcome and stays out of the trace;
        // other failures are written there. Both drop the record.
        if (rc != DVK_ERR_NO_SUCH_OBJECT)
          dvkTrace(__FILE__, __LINE__, "Link destination: %d %s", rc, dvkErrorGetMessage());
        hyperSrcFree(src);
        return nullptr;
      }
      // A destination that names no page of the document keeps the link without an anchor.
      const bool inDoc = dest.pageObj && dest.page != ZPVIEW_PAGE_NOT_IN_MAP && dest.page >= 0 &&
                         static_cast<uint32_t>(dest.page) < doc->pageCount;
      if (inDoc) {
        // The call also fills in src->linkId, which is how links to one shared target come to
        // carry that target's id.
        DVKPageTarget* target = dvkDocGetPageTarget(doc, dest.page, &src->linkId, &dest.rect, dest.fitKind);
        if (!target) {
          // No target and no recorded error means the link is kept without an anchor, with
          // targetPage still 0. A recorded error drops the record, so an error left over from
          // earlier work would do so as well.
          if (dvkErrorGetCode() != 0) {
            hyperSrcFree(src);
            return nullptr;
          }
        } else {
          src->targetPage = dest.page;
          src->target = target;
          target->kind = dest.destKind;
          target->fit = dest.fitKind;
          target->page = dest.page;
          target->pageObj = dest.pageObj;
          target->zoom = dest.zoom;
          // Copies a fixed 62 bytes and puts zeros in the last two, so a name that fills the field
          // is cut but still terminated.
          memcpy(target->name, dest.name, 62);
          target->name[62] = 0;
          target->name[63] = 0;
        }
      }
      break;
    }
    case ZPLINK_KIND_URI:
      if (!createWebLink(doc->runway, src, annot)) {
        hyperSrcFree(src);
        return nullptr;
      }
      break;
    case ZPLINK_KIND_GOTOR:
    case ZPLINK_KIND_LAUNCH:
      if (createFileLink(doc->runway, src, annot) != 0) {
        hyperSrcFree(src);
        return nullptr;
      }
      break;
    default:
      hyperSrcFree(src);
      return nullptr;
  }
  src->annot = annot;
  return src;
}

namespace {

bool validPage(const DVKDoc* doc, int32_t page) {
  return doc && doc->hyperSrc && page >= 0 && static_cast<uint32_t>(page) < doc->pageCount;
}

// A page holds what fits in memory; a damaged chain must not make a walk endless.
constexpr int64_t kMaxSourcesPerPage = 100000000;

}  // namespace

void dvkDocRemoveHyperSrc(DVKDoc* doc, int32_t pageIndex, ZPDict* annot) {
  if (!validPage(doc, pageIndex) || !annot) return;
  int64_t walked = 0;
  // link points at the pointer that leads to the current record, be it the list head or a next
  // field, so the first record is unlinked in the same way as a later one.
  for (HyperSrc** link = &doc->hyperSrc[pageIndex]; *link && walked < kMaxSourcesPerPage; walked++) {
    if ((*link)->annot != annot) {
      link = &(*link)->next;
      continue;
    }
    HyperSrc* gone = *link;
    *link = gone->next;
    hyperSrcFree(gone);
    return;
  }
}

int dvkDocUpdateHyperSrc(DVKDoc* doc, int32_t pageIndex, ZPDict* annot) {
  if (!annot || !isLink(annot)) return 0;
  HyperSrc* src = createHyperSrc(doc, pageIndex, annot);
  // A link that yields no record without an error, such as one of kind OTHER, comes back as 0
  // here.
  if (!src) return dvkErrorGetCode();
  if (!doc) return 0;
  if (!validPage(doc, pageIndex)) {
    hyperSrcFree(src);
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Invalid page number - %d"), pageIndex);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // The old record goes only after the new one is built and the page number checked, so a failure
  // leaves the page's list as it was. Removing first also keeps one record per annotation.
  dvkDocRemoveHyperSrc(doc, pageIndex, annot);
  src->next = doc->hyperSrc[pageIndex];
  doc->hyperSrc[pageIndex] = src;
  // hyperCount goes up with each record filed, replacements included, so it is a progress figure
  // rather than the number of records held. The message appears at 0, 100, 200 and so on.
  if (doc->hyperCount % 100 == 0)
    dvkProgressMessage(zpRunHooksProgress(doc->runway), 1, zpGStrTr("Gathering hypertext links...%d"), doc->hyperCount);
  doc->hyperCount++;
  return 0;
}

int dvkDocGatherHyperSrcs(DVKDoc* doc, int32_t pageIndex) {
  if (!doc) return 0;
  DVKProgress* progress = zpRunHooksProgress(doc->runway);
  int64_t walked = 0;
  for (DVKAnnot* item = doc->itemList; item && walked < kMaxSourcesPerPage; item = dvkAnnotGetNext(item), walked++) {
    if (pageIndex != -1 && item->pageNum != pageIndex) continue;
    if (int rc = dvkDocUpdateHyperSrc(doc, item->pageNum, item->annot)) {
      dvkTrace(__FILE__, __LINE__, "Hyperlink on page %d: %d %s", item->pageNum + 1, rc, dvkErrorGetMessage());
      // The error is cleared before the next item because createHyperSrc reads the recorded code
      // when it gets no target, and would blame the next link for this one's failure.
      dvkErrorClear();
    }
    if (dvkProgressCancelled(progress)) break;
  }
  return 0;
}

void dvkDocFreePageHyperSrcs(DVKDoc* doc, int32_t pageIndex) {
  if (!validPage(doc, pageIndex)) return;
  HyperSrc* src = doc->hyperSrc[pageIndex];
  // The list is emptied before its records are freed, so the page's head does not point at freed
  // memory. next has to be read before hyperSrcFree releases the record holding it.
  doc->hyperSrc[pageIndex] = nullptr;
  while (src) {
    HyperSrc* next = src->next;
    hyperSrcFree(src);
    src = next;
  }
}

void dvkDocFreeHyperSrcs(DVKDoc* doc) {
  if (!doc || !doc->hyperSrc) return;
  // The array must outlive this loop: validPage refuses a document without one, and the records
  // would then stay unfreed.
  for (uint32_t i = 0; i < doc->pageCount; i++) dvkDocFreePageHyperSrcs(doc, static_cast<int32_t>(i));
  free(doc->hyperSrc);
  doc->hyperSrc = nullptr;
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
    // Goes on from the untrimmed end, also after a refused run, so a prefix inside a run is not
    // tried as an address of its own.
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
    // Links whose rectangle cannot be read take no part in the pairing; the errors they leave are
    // cleared after the loop.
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
      // Skips a box without both width and height, as a unit that draws nothing may have. One with
      // a single extent still counts.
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
      // A link must cover more than half of the address, and the largest overlap wins, the earlier
      // link on a tie. For an address of 100 by 10, a shared 600 passes (1200 > 1000) and a shared
      // 500 does not.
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
    // Sources paired with a link are passed over, and those made here get theirs below, so a
    // repeated call on the same vector makes no second link for them.
    if (src.link) continue;
    ZPDict* dict = zpPageCreateLinkAnnot(doc, &src.rect);
    if (!dict || !zpAnnotAddAction(dict, "URI")) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      break;
    }
    // Each step runs only while the ones before it gave 0, so the annotation joins the page after
    // its address and border are set.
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
