/*
 * Checks whether the fonts of a document can show the characters of a translated XML file before
 * that file is imported. zpTransFlightCheck matches each paragraph of the file to its field on the
 * page and gathers one usage record per font and style, holding the characters and page numbers.
 * zpTransCheckFontUsage turns these records into an array of audits, which zpFontAuditHasProblems
 * can then search for missing characters. Lookups that may find nothing are followed by
 * dvkErrorClear, so that a harmless miss is not reported later as the cause of a failure.
 */
#include "export/zptransflight.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "content/zptextvisual.h"
#include "document/zppage.h"
#include "export/zptransxml.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpreplacedict.h"
#include "fonts/zpstyledfont.h"
#include "pdf/zpd.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/ichar.h"
#include "text/zptlfield.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

namespace {

int refusePage(int32_t, void*) { return 1; }

// Lets unique_ptr hold memory that has to be released with free() instead of delete.
struct Free {
  void operator()(void* p) const { free(p); }
};

}  // namespace

// Each record owns its charMap, so the maps go before the array that points to them.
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
  // An empty list gives null without an error being recorded, so a caller that takes null for a
  // failure has to test for it first.
  if (count <= 0) return nullptr;
  ZPFontAudit* audits = zpFontAuditCreate(count);
  if (!audits) return nullptr;
  DVKProgress* progress = zpGetTLocalProgress();
  for (int32_t i = 0; i < count; i++) {
    const ZPTransFontUsage& u = usages[i];
    // Each record is compared only with the one before it, so this finds a repeated font and style
    // when the two are neighbours.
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
    // The check borrows the record's pointers, so the usages must stay alive through the call.
    // Every check shares the one auditCount and the one array, which has room for an entry per
    // usage.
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
  // The record of a font name, bold and italic (made on first use); NULL when memory runs out.
  auto usageFor = [&](const std::string& runFont, int32_t bold, int32_t italic, int32_t raw) -> ZPTransFontUsage* {
    // A font the document has replaced is checked as its replacement, whose faces are its own.
    const char* replacement = zpReplaceDictExists(c->doc) ? zpReplaceDictGetFontName(c->doc, runFont.c_str(), nullptr) : nullptr;
    dvkErrorClear();
    const std::string effective = replacement && *replacement ? replacement : runFont;
    // The replacement is taken as it is, without the run's style. The plain and the bold runs of
    // one replaced font therefore share a single record.
    if (replacement && *replacement) bold = italic = 0;
    for (ZPTransFontUsage& u : usages)
      if (!strcmp(u.effectiveName, effective.c_str()) && u.bold == bold && u.italic == italic) {
        u.rawChars = 0;  // only a font of one run keeps the run's mark
        return &u;
      }
    ZPTransFontUsage fresh{};
    snprintf(fresh.fontName, sizeof fresh.fontName, "%s", effective.c_str());
    snprintf(fresh.effectiveName, sizeof fresh.effectiveName, "%s", effective.c_str());
    if (replacement && *replacement) snprintf(fresh.runFontName, sizeof fresh.runFontName, "%s", runFont.c_str());
    fresh.bold = bold;
    fresh.italic = italic;
    fresh.rawChars = raw;
    // One flag byte per character value, all zero at first; mark uses the character itself as the
    // index.
    fresh.charMap = static_cast<uint8_t*>(calloc(ZPCHARSET_FLAGS, 1));
    if (!fresh.charMap) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpTransFlightCheck");
      return nullptr;
    }
    // The vector may move its records when it grows, so the returned pointer is good only until
    // the next call of usageFor.
    usages.push_back(fresh);
    return &usages.back();
  };
  auto mark = [](ZPTransFontUsage* usage, const char* utf8) {
    std::unique_ptr<ichar, Free> units(utf8toistrAlloc(utf8));
    for (const ichar* p = units.get(); p && *p; p++) {
      // A non-breaking hyphen is checked as an ordinary '-'. Surrogate halves, control characters
      // and 0xFFFF are not recorded. distinct grows only on a first sighting, so "Anna" counts
      // three: 'A', 'n' and 'a'.
      ichar u = *p == 0x2011 ? ichar('-') : *p;
      if (u == 0xFFFF || (u >= 0xD800 && u <= 0xDFFF) || u < 0x20) continue;
      if (!usage->charMap[u]) {
        usage->charMap[u] = 1;
        usage->distinct++;
      }
    }
  };
  for (int32_t i = 0; i < paraCount && !rc; i++) {
    ZPTLSelect* match = zpDocSelectFieldById(c->page, paras[i].id, refusePage, nullptr);
    // A paragraph without a matching field on the page is passed over and does not fail the check.
    if (!match) {
      dvkErrorClear();
      continue;
    }
    ZPFont* font = match->start ? match->start->font : nullptr;
    const int32_t page = match->line && match->line->page ? match->line->page->index : -1;
    // The font and the page number are taken out first, because match is gone after this line.
    free(match);
    char name[512] = "";
    if (font) zpFontGetName(font, name, sizeof name);
    // Each run is drawn in the font its markup names, else in the paragraph's font.
    const ZPTransRun whole{"", 0, 0, 0, paras[i].text};
    const ZPTransRun* runs = paras[i].runCount > 0 ? paras[i].runs : &whole;
    const int32_t runCount = paras[i].runCount > 0 ? paras[i].runCount : 1;
    for (int32_t r = 0; r < runCount && !rc; r++) {
      std::string runFont = runs[r].family[0] ? runs[r].family : name;
      int32_t bold = runs[r].bold ? 1 : 0, italic = runs[r].italic ? 1 : 0;
      // Bold or italic without a family of its own is drawn in the family's member of that style,
      // which is checked as the font it is; a family without that member is drawn in the
      // paragraph's own font (made bold by drawing).
      if (!runs[r].family[0] && font && (bold || italic)) {
        const int32_t own = zpFontNameGetStyleCode(nullptr, font);
        // Bit 0 of a style code is bold and bit 1 italic. A paragraph font that is already bold
        // (1) with an italic run gives 1 | 0 | 2 = 3, so the bold italic member is looked for.
        const int32_t wanted = own | bold | (italic << 1);
        ZPFont* member = wanted != own ? zpDocFindStyledFont(c->doc, font, wanted) : font;
        dvkErrorClear();
        char memberName[512] = "";
        if (member && zpFontGetName(member, memberName, sizeof memberName) && memberName[0]) runFont = memberName;
        const int32_t style = member ? zpFontNameGetStyleCode(nullptr, member) : own;
        bold = style & 1;
        italic = (style & 2) ? 1 : 0;
      }
      if (runFont.empty() || runFont == "(ignore)") continue;
      ZPTransFontUsage* usage = usageFor(runFont, bold, italic, runs[r].rawChars);
      // Leaves only the inner loop; rc ends the outer one, and the clean-up below still runs.
      if (!usage) {
        rc = DVK_ERR_NO_MEMORY;
        break;
      }
      // Tested again because a replacement can itself be named "(ignore)". Its record gets no
      // characters and is dropped below.
      if (!strcmp(usage->effectiveName, "(ignore)")) continue;
      // Once the page list is full further pages are not listed, but their characters are still
      // marked.
      if (page >= 0 && usage->pageCount < ZPFONTAUDIT_MAX_PAGES) {
        bool listed = false;
        for (int32_t k = 0; k < usage->pageCount; k++) listed = listed || usage->pages[k] == page;
        if (!listed) usage->pages[usage->pageCount++] = page;
      }
      mark(usage, runs[r].text);
    }
  }
  zpTransParasFree(paras, paraCount);
  // Only fonts that have characters to show are checked.
  std::vector<ZPTransFontUsage> kept;
  // Ownership of each charMap passes to kept or ends here, so usages must not be used to free them
  // again.
  for (ZPTransFontUsage& u : usages) {
    if (u.distinct > 0) kept.push_back(u);
    else free(u.charMap);
  }
  // With no characters to check the function returns 0 with null audits and a count of 0, which is
  // not an error.
  if (!rc && !kept.empty()) {
    *audits = zpTransCheckFontUsage(c->doc, kept.data(), int32_t(kept.size()), count);
    if (!*audits) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  for (ZPTransFontUsage& u : kept) free(u.charMap);
  return rc;
}
