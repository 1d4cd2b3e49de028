#include "export/zptransflight.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "content/zptextvisual.h"
#include "document/zppage.h"
#include "export/zptransxml.h"
#include "fonts/zpfont.h"
#include "pdf/zpd.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/ichar.h"
#include "text/zptlfield.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

namespace {

int refusePage(int32_t, void*) { return 1; }

struct Free {
  void operator()(void* p) const { free(p); }
};

}  // namespace

void zpTransUsageFree(ZPTransFontUsage* usages, int32_t count) {
  if (!usages) return;
  for (int32_t i = 0; i < count; i++) free(usages[i].charMap);
  free(usages);
}

bool zpFontAuditHasProblems(const ZPFontAudit* audits, int32_t count) {
  for (int32_t i = 0; audits && i < count; i++)
    if (audits[i].missingCount > 0) return true;
  return false;
}

ZPFontAudit* zpTransCheckFontUsage(ZPDoc* doc, ZPTransFontUsage* usages, int32_t count, int32_t* auditCount) {
  *auditCount = 0;
  if (count <= 0) return nullptr;
  ZPFontAudit* audits = zpFontAuditCreate(count);
  if (!audits) return nullptr;
  DVKProgress* progress = zpGetTLocalProgress();
  for (int32_t i = 0; i < count; i++) {
    const ZPTransFontUsage& u = usages[i];
    if (i > 0 && !strcmp(u.fontName, usages[i - 1].fontName) && u.bold == usages[i - 1].bold &&
        u.italic == usages[i - 1].italic) {
      DVKERR(DVK_ERR_TYPE_CHECK, "Multiple instances of font: %s in problem report array", u.fontName);
      zpFontAuditFree(audits, count);
      *auditCount = 0;
      return nullptr;
    }
    if (progress) {
      dvkProgressMessage(progress, 1, "Checking font '%s'", u.fontName);
      dvkProgressSetPosition(progress, 1, i, count);
    }
    ZPFontAuditCheck check{};
    check.fontName = u.fontName;
    check.familyName = u.effectiveName;
    check.charSet = u.charMap;
    check.charSetCount = u.distinct;
    check.auditCount = auditCount;
    check.pages = u.pages;
    check.pageCount = u.pageCount;
    check.bold = u.bold;
    check.italic = u.italic;
    if (doTransFlightCheck(doc, audits, &check) != 0) {
      zpFontAuditFree(audits, count);
      *auditCount = 0;
      return nullptr;
    }
  }
  return audits;
}

int zpTransFlightCheck(ZPTransContext* c, ZPFontAudit** audits, int32_t* count) {
  *audits = nullptr;
  *count = 0;
  if (!c || !c->page) {
    DVKERR(DVK_ERR_NOT_READY, "%s", "Import system uninitialised");
    return DVK_ERR_NOT_READY;
  }
  if (DVKProgress* progress = zpGetTLocalProgress()) dvkProgressMessage(progress, 0, "%s", "Gathering fonts used...");
  int64_t length = 0;
  std::unique_ptr<char, Free> text(loadTranslationXMLFile(c->importPath, &length));
  if (!text) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  int32_t paraCount = 0;
  ZPTransPara* paras = zpTransReadParas(text.get(), length, &paraCount);
  if (!paras) return dvkErrorCodeOr(DVK_ERR_SYNTAX);
  std::vector<ZPTransFontUsage> usages;
  int rc = 0;
  for (int32_t i = 0; i < paraCount && !rc; i++) {
    ZPTLSelect* match = zpDocSelectFieldById(c->page, paras[i].id, refusePage, nullptr);
    if (!match) {
      dvkErrorClear();
      continue;
    }
    ZPFont* font = match->start ? match->start->font : nullptr;
    const int32_t page = match->line && match->line->page ? match->line->page->index : -1;
    free(match);
    char name[512] = "";
    if (!font || !zpFontGetName(font, name, sizeof name) || !name[0]) continue;
    ZPTransFontUsage* usage = nullptr;
    for (ZPTransFontUsage& u : usages)
      if (!strcmp(u.fontName, name)) usage = &u;
    if (!usage) {
      ZPTransFontUsage fresh{};
      snprintf(fresh.fontName, sizeof fresh.fontName, "%s", name);
      snprintf(fresh.effectiveName, sizeof fresh.effectiveName, "%s", name);
      fresh.charMap = static_cast<uint8_t*>(calloc(ZPCHARSET_FLAGS, 1));
      if (!fresh.charMap) {
        DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpTransFlightCheck");
        rc = DVK_ERR_NO_MEMORY;
        break;
      }
      usages.push_back(fresh);
      usage = &usages.back();
    }
    if (page >= 0 && usage->pageCount < ZPFONTAUDIT_MAX_PAGES) {
      bool listed = false;
      for (int32_t k = 0; k < usage->pageCount; k++) listed = listed || usage->pages[k] == page;
      if (!listed) usage->pages[usage->pageCount++] = page;
    }
    std::unique_ptr<ichar, Free> units(utf8toistrAlloc(paras[i].text));
    for (const ichar* p = units.get(); p && *p; p++) {
      ichar u = *p == 0x2011 ? ichar('-') : *p;
      if (u == 0xFFFF || (u >= 0xD800 && u <= 0xDFFF) || u < 0x20) continue;
      if (!usage->charMap[u]) {
        usage->charMap[u] = 1;
        usage->distinct++;
      }
    }
  }
  zpTransParasFree(paras, paraCount);
  // Only fonts that have characters to show are checked.
  std::vector<ZPTransFontUsage> kept;
  for (ZPTransFontUsage& u : usages) {
    if (u.distinct > 0) kept.push_back(u);
    else free(u.charMap);
  }
  if (!rc && !kept.empty()) {
    *audits = zpTransCheckFontUsage(c->doc, kept.data(), int32_t(kept.size()), count);
    if (!*audits) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  for (ZPTransFontUsage& u : kept) free(u.charMap);
  return rc;
}
