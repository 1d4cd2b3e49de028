// tvtool save IN OUT [--xref-stream] [--optimise] [--password PW] [--encrypt-aes256 USERPW OWNERPW]
//
// Opens IN and saves it as OUT through the engine's save driver. OUT may be IN: the new file
// replaces it only when it is complete. Exits 0 on success, 1 with "error N: MESSAGE" when the
// engine fails, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/zpdoc.h"
#include "pdf/zpd.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "security/zpcrypto.h"
#include "security/zpsecurity_save.h"

#include "tools/tvtool/tvtool.h"

namespace {

int saveUsage() {
  fprintf(stderr,
          "usage: tvtool save IN OUT [--xref-stream] [--optimise] [--password PW]\n"
          "                          [--encrypt-aes256 USERPW OWNERPW]\n");
  return 2;
}

// A password given on the command line as 16-bit text (caller frees and wipes).
ichar* passwordText(const char* utf8, int64_t* length) {
  ichar* text = utf8toistrAlloc(utf8);
  *length = text ? static_cast<int64_t>(istrlen(text)) : 0;
  return text;
}

void freePassword(ichar* text, int64_t length) {
  if (!text) return;
  zpSecWipe(text, static_cast<size_t>(length) * sizeof(ichar));
  free(text);
}

}  // namespace

// argv as main's: argv[1] is "save".
int tvtoolSave(int argc, char** argv) {
  const char* in = nullptr;
  const char* out = nullptr;
  const char* password = nullptr;
  const char* userPassword = nullptr;
  const char* ownerPassword = nullptr;
  bool xrefStream = false;
  bool optimise = false;
  for (int i = 2; i < argc; i++) {
    const char* a = argv[i];
    if (strcmp(a, "--xref-stream") == 0) {
      xrefStream = true;
    } else if (strcmp(a, "--optimise") == 0 || strcmp(a, "--optimize") == 0) {
      optimise = true;
    } else if (strcmp(a, "--password") == 0) {
      if (i + 1 >= argc || password) return saveUsage();
      password = argv[++i];
    } else if (strcmp(a, "--encrypt-aes256") == 0) {
      if (i + 2 >= argc || userPassword) return saveUsage();
      userPassword = argv[++i];
      ownerPassword = argv[++i];
    } else if (a[0] == '-' && a[1]) {
      return saveUsage();
    } else if (!in) {
      in = a;
    } else if (!out) {
      out = a;
    } else {
      return saveUsage();
    }
  }
  if (!in || !out) return saveUsage();

  EngineScope engine;
  if (engine.status) return tvtoolError();
  zpSetAppName("TaveloPDF");
  zpSetAppVersion("0.1");
  zpSetAppPlatform("Linux");
  if (password) {
    int64_t n = 0;
    ichar* text = passwordText(password, &n);
    if (!text) return tvtoolError();
    zpSetUserPassword(text, n);
    freePassword(text, n);
  }
  ZPDoc* doc = zpDocOpen(in);
  if (!doc) return tvtoolError();

  // A cross-reference stream is what the writer makes for a document read from a file unless the
  // Save as PDF 1.4 preference asks for a classic table.
  zpSetSavePDF14(xrefStream ? 0 : 1);
  zpSetOptimise(optimise ? 1 : 0);
  if (userPassword) {
    int64_t userLength = 0;
    int64_t ownerLength = 0;
    ichar* user = passwordText(userPassword, &userLength);
    ichar* owner = passwordText(ownerPassword, &ownerLength);
    if (!user || !owner) {
      freePassword(user, userLength);
      freePassword(owner, ownerLength);
      zpDocClose(doc);
      return tvtoolError();
    }
    zpDocSetEncryptVersion(doc, 5);
    zpDocSetUserPassword(doc, user, userLength, 1);
    zpDocSetOwnerPassword(doc, owner, ownerLength, 1);
    freePassword(user, userLength);
    freePassword(owner, ownerLength);
  }
  int rc = zpSerialise(out, doc, 0, 0, 0, 0, 0, nullptr, 0);
  int result = rc ? tvtoolError() : 0;
  zpDocClose(doc);
  if (!rc) printf("saved: %s\n", out);
  return result;
}
