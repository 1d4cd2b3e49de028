/*
 * Ties the security settings of a document to the engine's document code through two tables of
 * callbacks, put in place by zpSecurityInstallHooks. docMade allocates the settings block and
 * docClosed wipes it. In between, the other callbacks read and change its sets: reading a file
 * fills set 0, and a save can put its own settings aside and bring them back.
 */
#include "security/zpsecurityhooks.h"

#include "document/zpdoc.h"
#include "document/zprecordhooks.h"
#include "runtime/diag.h"
#include "security/zpdocsecurity.h"
#include "security/zpdocsignatures.h"
#include "security/zpsecurity.h"
#include "security/zpsecurity_stream.h"

namespace {

ZPDocSecurity* part(ZPDoc* doc) {
  zpDocGetSecurity(doc, 0);
  return doc->securityPart;
}

int docMade(ZPDoc* doc) {
  doc->securityPart = static_cast<ZPDocSecurity*>(zpDocTryMakePart(sizeof(ZPDocSecurity), "security settings"));
  return doc->securityPart ? 0 : DVK_ERR_NO_MEMORY;
}

void docClosed(ZPDoc* doc) {
  // A record whose settings block could not be allocated has nothing to wipe.
  if (!doc->securityPart) return;
  zpDocFreeSignatureList(doc);
  zpSecurityClear(&doc->securityPart->read);
  zpSecurityClear(&doc->securityPart->save);
  zpSecurityClear(&doc->securityPart->keptSave);
  zpDocClearSigner(doc);
}

// The cross-reference reader found an Encrypt dictionary: the file is encrypted whether or not a
// password opens it.
int setup(ZPDoc* doc, ZPDict* trailer, ZPDict* encrypt) {
  zpDocGetSecurity(doc, 0)->encrypted = 1;
  return zpDecryptSetup(doc, trailer, encrypt);
}

bool encrypted(ZPDoc* doc) { return zpDocGetSecurity(doc, 0)->encrypted; }

void fileReading(ZPDoc* doc) {
  zpDocGetSecurity(doc, 0)->permissions = static_cast<int32_t>(ZPDOC_DEFAULT_PERMISSIONS);
  zpDocGetSecurity(doc, 1)->permissions = static_cast<int32_t>(ZPDOC_DEFAULT_PERMISSIONS);
}

// There is room for one kept copy: a second call replaces the first.
void keepSaveSettings(ZPDoc* doc) { part(doc)->keptSave = part(doc)->save; }

void restoreSaveSettings(ZPDoc* doc) {
  ZPDocSecurity* settings = part(doc);
  settings->save = settings->keptSave;
  // The kept copy is wiped once it is back in use, so each restore needs a keep before it.
  zpSecurityClear(&settings->keptSave);
}

// Both sets of the target come from set 0 of the source; what the source holds in set 1 is not
// carried over.
void carrySettings(ZPDoc* target, ZPDoc* source) {
  *zpDocGetSecurity(target, 1) = *zpDocGetSecurity(source, 0);
  *zpDocGetSecurity(target, 0) = *zpDocGetSecurity(source, 0);
}

constexpr ZPRecordHooks kHooks = {.docMade = docMade, .docClosed = docClosed};
constexpr ZPSecurityHooks kSecurity = {
    .setup = setup,
    .decryptString = zpDecryptString,
    .setupStreamDecrypt = zpSecSetupStreamDecrypt,
    .encrypted = encrypted,
    .fileReading = fileReading,
    .keepSaveSettings = keepSaveSettings,
    .restoreSaveSettings = restoreSaveSettings,
    .carrySettings = carrySettings,
};

}  // namespace

void zpSecurityInstallHooks() {
  zpDocInstallRecordHooks(ZPHOOKS_SECURITY, &kHooks);
  zpDocInstallSecurityHooks(&kSecurity);
}
