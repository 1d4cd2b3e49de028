/*
 * Gathers a signer's details into plain facts and hands them to the template filler, which calls
 * back for each placeholder. SignatureAppearanceFactsOf leaves imagePath empty; the path returned
 * by CroppedSignatureImage belongs there and must be set before FillSignatureAppearance runs.
 * During the fill, provide answers each request through SignatureAppearanceText, so the choice of
 * text stays a pure function of the facts.
 */
#include "gui/annots/signatureappearance.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>

#include "content/zpdisplaylist.h"
#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/dvktemplate.h"
#include "gui/view/dravikwinutils.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "security/zpsigidentity.h"
#include "security/zpsigtrust.h"

namespace {

bool named(const std::string& name, const char* word) { return strcasecmp(name.c_str(), word) == 0; }

// Copies the text and frees it, so the argument must be malloc-allocated or null; null becomes an
// empty string.
std::string takeText(char* text) {
  std::string out = text ? text : "";
  free(text);
  return out;
}

// The fill's callback: data must point to facts that outlive the whole fill. A null result means
// there is no value, while a known field with empty text still yields an allocated empty string.
ichar* provide(const char* name, int32_t kind, void* data) {
  const auto* facts = static_cast<const SignatureAppearanceFacts*>(data);
  const std::optional<std::string> text = SignatureAppearanceText(name ? name : "", kind, *facts);
  return text ? utf8toistrAlloc(text->c_str()) : nullptr;
}

}  // namespace

std::optional<std::string> SignatureAppearanceText(const std::string& name, int32_t kind,
                                                   const SignatureAppearanceFacts& facts) {
  if (!facts.hasSigner) return std::nullopt;
  if (kind == 1) {
    if (named(name, "SignatureImage") && !facts.imagePath.empty()) return facts.imagePath;
    return std::nullopt;
  }
  if (kind != 0) return std::nullopt;
  if (named(name, "Details")) return facts.details;
  if (named(name, "Name")) return facts.name;
  if (named(name, "Date")) return facts.date;
  if (named(name, "Time")) return facts.time;
  return std::nullopt;
}

SignatureAppearanceFacts SignatureAppearanceFactsOf(const zpDigitalSig* signer) {
  SignatureAppearanceFacts facts;
  if (!signer) return facts;
  facts.hasSigner = true;
  facts.details = takeText(zpCertGetEmail(signer->cert));
  facts.name = takeText(zpCertGetSubjectName(signer->cert));
  // The fallback copies details, so both can be empty when neither certificate call gives text.
  if (facts.name.empty()) facts.name = facts.details;
  // Without a positive signing time, date and time stay empty, and their placeholders are filled
  // with empty text.
  if (signer->signingTime > 0) {
    wxString date, clock;
    FormatLocaleDate(date, signer->signingTime);
    FormatLocaleTime(clock, signer->signingTime);
    facts.date = date.utf8_string();
    facts.time = clock.utf8_string();
  }
  return facts;
}

std::string CroppedSignatureImage(DVKDoc* document, const std::string& imagePdf) {
  ZPDoc* owner = document ? dvkDocGetZPDoc(document) : nullptr;
  if (!owner || imagePdf.empty()) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "CroppedSignatureImage");
    return std::string();
  }
  std::unique_ptr<ZPDoc, void (*)(ZPDoc*)> image(zpDocOpen(imagePdf.c_str()), [](ZPDoc* d) { zpDocClose(d); });
  if (!image) return std::string();
  ZPPage* page = zpDocGetPage(image.get(), 0);
  if (!page) return std::string();
  ZPRect bounds{};
  int rc = zpPageGetContentBounds(page, &bounds);
  // A page that draws nothing keeps its own boxes.
  if (!rc && bounds.right > bounds.left && bounds.top > bounds.bottom) rc = zpPageSetCropBox(page, &bounds);
  // The page goes back before rc is looked at, so success and failure both release it while its
  // document is still open.
  zpPageRelease(page);
  char path[512] = {};
  if (!rc) rc = dvkTmpName(path, sizeof path) ? dvkErrorCodeOr(DVK_ERR_CREATE_FAILED) : 0;
  if (!rc) rc = zpSerialise(path, image.get(), 0, 0, 0, 0, 0, nullptr, 0);
  if (!rc) rc = zpDocAddTempFile(owner, path);
  if (rc) {
    // path is non-empty only once a name has been made, so an earlier failure removes nothing.
    if (path[0]) remove(path);
    return std::string();
  }
  return path;
}

int FillSignatureAppearance(DVKDoc* document, const std::string& templatePath, const SignatureAppearanceFacts& facts,
                            std::string* filled) {
  if (filled) filled->clear();
  if (!document || !filled || templatePath.empty()) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "FillSignatureAppearance");
    return DVK_ERR_INVALID_ARG;
  }
  char path[512] = {};
  // The callback's data pointer is not const, so a local copy is passed; it lives until the fill
  // returns.
  SignatureAppearanceFacts given = facts;
  if (int rc = dvkFillTemplateDocument(document, templatePath.c_str(), path, provide, &given)) return rc;
  *filled = path;
  return 0;
}
