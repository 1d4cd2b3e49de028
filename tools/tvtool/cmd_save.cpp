// tvtool save IN OUT [--xref-stream] [--optimise] [--encrypt-aes256 USERPW OWNERPW] [--pdfa 1b|2b|2u]
//                    [--password PW]
//
// Opens IN and saves it as OUT through the engine's save driver. OUT may be IN: the new file
// replaces it only when it is complete. With --pdfa the save converts the document to PDF/A.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/zpdoc.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/version.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/zpcrypto.h"
#include "pdf/save/zpsave.h"
#include "security/zpsecurity_save.h"

#include "tools/tvtool/tvtool.h"

namespace {

// A password given on the command line as 16-bit text, wiped and freed when it goes.
struct PasswordText {
  ichar* text = nullptr;
  int64_t length = 0;
  explicit PasswordText(const char* utf8) {
    text = utf8toistrAlloc(utf8);
    length = text ? static_cast<int64_t>(istrlen(text)) : 0;
  }
  ~PasswordText() {
    if (!text) return;
    zpSecWipe(text, static_cast<size_t>(length) * sizeof(ichar));
    free(text);
  }
  PasswordText(const PasswordText&) = delete;
  PasswordText& operator=(const PasswordText&) = delete;
};

}  // namespace

int tvtoolSave(TvArgs& args) {
  const char* in = args.positional[0];
  const char* out = args.positional[1];
  const char* userPassword = args.value("encrypt-aes256", 0);
  const char* ownerPassword = args.value("encrypt-aes256", 1);
  const char* pdfa = args.value("pdfa");
  // The save's PDF/A modes: 1 is 1b, 4 is 2b, 5 is 2u.
  uint8_t pdfaMode = 0;
  if (pdfa) {
    if (!strcmp(pdfa, "1b")) pdfaMode = 1;
    else if (!strcmp(pdfa, "2b")) pdfaMode = 4;
    else if (!strcmp(pdfa, "2u")) pdfaMode = 5;
    else return tvtoolUsageError(args.command, "--pdfa takes 1b, 2b or 2u, not '%s'", pdfa);
    if (userPassword) return tvtoolUsageError(args.command, "a PDF/A file cannot be encrypted");
  }

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  zpSetAppName("TaveloPDF");
  zpSetAppVersion(kProductVersionText);
  zpSetAppPlatform("Linux");
  ZPDoc* doc = zpDocOpen(in);
  if (!doc) return tvtoolError();

  // A cross-reference stream is what the writer makes for a document read from a file unless the
  // Save as PDF 1.4 preference asks for a classic table.
  zpSetSavePDF14(args.has("xref-stream") ? 0 : 1);
  zpSetOptimise(args.has("optimise") || args.has("optimize") ? 1 : 0);
  if (userPassword) {
    PasswordText user(userPassword);
    PasswordText owner(ownerPassword);
    if (!user.text || !owner.text) {
      zpDocClose(doc);
      return tvtoolError();
    }
    zpDocSetEncryptVersion(doc, 5);
    zpDocSetUserPassword(doc, user.text, user.length, 1);
    zpDocSetOwnerPassword(doc, owner.text, owner.length, 1);
  }
  zpSetSavePDFA(pdfaMode);
  int rc = zpSerialise(out, doc, 0, 0, 0, 0, 0, nullptr, 0);
  zpSetSavePDFA(0);
  int result = rc ? tvtoolError() : 0;
  // The save went through; what it had to leave out is a warning, not a failure, and names the
  // objects (the first few of many) and the pages they belong to.
  constexpr int32_t kNamed = 20;
  uint32_t named[kNamed];
  int32_t pages[kNamed];
  int32_t omitted = rc ? 0 : zpSerialiseListOmitted(doc, named, kNamed);
  zpSerialiseOmittedPages(doc, named, omitted < kNamed ? omitted : kNamed, pages);
  zpDocClose(doc);
  if (omitted > 0) {
    fprintf(stderr, "warning: %d object%s could not be read and %s left out:", omitted, omitted == 1 ? "" : "s",
            omitted == 1 ? "was" : "were");
    for (int32_t i = 0; i < omitted && i < kNamed; i++) {
      fprintf(stderr, "%s %u %u", i ? "," : "", zpRefNumber(named[i]), zpRefGen(named[i]));
      if (pages[i] >= 0) fprintf(stderr, " (page %d)", pages[i] + 1);
    }
    fprintf(stderr, "%s\n", omitted > kNamed ? ", ..." : "");
  }
  if (!rc) printf("saved: %s\n", out);
  return result;
}
