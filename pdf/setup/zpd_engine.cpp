// The engine's set-up of the per-thread core context: the object layer's part (pdf/zpd.cpp), then
// the operators of the layers above it, the PDFDocEncoding table, the settings, the editing layer's
// hooks and FreeType.
#include "pdf/zpd.h"
#include "analysis/zpanalysishooks.h"
#include "annots/zpannothooks.h"
#include "content/zpcontenthooks.h"
#include "content/zpdocencoding.h"
#include "document/dvkspell.h"
#include "content/text/zptextops.h"
#include "content/write/zpwritehooks.h"
#include "edit/zpedithooks.h"
#include "export/zpexporthooks.h"
#include "fonts/zpfonthooks.h"
#include "fonts/zpft.h"
#include "fonts/zpsysfonts.h"
#include "macros/zpmacroshooks.h"
#include "pdf/zpoptable.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "pdf/save/zpsave.h"
#include "security/zpsecurityhooks.h"
#include "pdf/setup/zpsetup.h"
#include "render/dvkunzip.h"
#include "text/hyphenate.h"
#include "text/zptexthooks.h"

int zpdInit() {
  int level = zpGetGlobalLevel();
  if (int status = zpdInitObjects()) return status;
  if (level >= 1) return 0;  // a nested bracket: the context is set up already
  ZPGlobal* g = zpGetGlobal();

  if (int status = zpRegisterOperators()) return status;
  zpSaveInstall();
  if (int status = zpDocEncodingInit()) return status;
  if (int status = zpSettingsInit(g)) return status;
  zpEditInstallHooks();  // documents get their selection object and undo stack through these
  // What the layers above the document do when its documents and pages are read, tidied and freed.
  zpContentInstallHooks();
  zpFontsInstallHooks();
  zpTextOpsInstallHooks();  // the gs operator sets an ExtGState's font through these
  zpTextInstallHooks();
  zpContentWriteInstallHooks();  // the page writer writes text visuals through these
  zpAnnotsInstallHooks();
  zpSecurityInstallHooks();
  zpAnalysisInstallHooks();
  // Page analysis asks the macro engine its heading test and de-hyphenation decision.
  zpMacrosInstallHooks();
  // Beginning an edit styles its boxes through the export's output driver; the find over pages' text
  // reads them as the export's plain text does.
  zpExportInstallHooks();
  // A downloaded spelling dictionary is unpacked by the picture layer's checked zip reader.
  dvkSpellSetUnpacker(dvkUnzipFile);
  // The installed fonts are fontconfig's unless the application installs an enumerator of its own.
  if (!zpGetFontListFilter()) zpSetDefaultFontListFilter(zpFontEnumInstalled);

  g->ftLibrary = zpFtInit();
  if (!g->ftLibrary && zpFtAvailable()) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  return 0;
}

void zpdTerm() {
  ZPGlobal* g = zpGetGlobalLevel() == 1 ? zpGetGlobal() : nullptr;
  if (g) {
    zpDocEncodingFree();
    // Only this context's reference goes: other threads' contexts may share the dictionary.
    dvkHyphenDictRelease(g->hyphenDict);
    g->hyphenDict = nullptr;
    dvkHyphenDictFree();
    zpSettingsFree(g);
    zpFtDone(g->ftLibrary);
    zpFtGlyphDataFree(g->ftGlyphData);
  }
  zpdTermObjects();
}
