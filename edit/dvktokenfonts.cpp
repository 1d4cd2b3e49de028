/*
 * Lists the places in a document where text stands between two markers, with the fonts each one
 * uses, and can check the fonts that begin them against a character set. The document check turns
 * the markers into a wildcard search, walks its matches, and has each match's fonts gathered
 * through callbacks run over the selection's characters. Names and texts are held in C arrays from
 * malloc and calloc, so that plain free releases them. A failure at any step discards the whole
 * result.
 */
#include "edit/dvktokenfonts.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/dvkdoc.h"
#include "edit/dvkfind.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontname.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "text/zptlselect.h"

namespace {

// Matches no text a page can hold: stands for a marker the caller did not give.
const ichar kNoMarker[] = {'$', '%', '^', '&', 0};

std::u16string textOf(const ichar* text) {
  // A null pointer gives an empty string.
  std::u16string out;
  for (const ichar* p = text; p && *p; p++) out += char16_t(*p);
  return out;
}

std::string tidiedName(ZPFont* font) {
  char tidied[ZPFONTNAME_SIZE] = {};
  zpFontGetTidyName(font, tidied);
  return tidied;
}

// Always returns 0 so that the enumeration reaches every character; repeated names are left for
// the caller to remove.
int collectFont(ZPVisual* character, ZPTLine*, int32_t, void* data) {
  ZPFont* font = zpTextGetFont(character);
  if (!font) return 0;
  auto* names = static_cast<std::vector<std::string>*>(data);
  std::string name = tidiedName(font);
  if (!name.empty()) names->push_back(std::move(name));
  return 0;
}

// The font of the selection's first character that has one; NULL without.
int firstFont(ZPVisual* character, ZPTLine*, int32_t, void* data) {
  ZPFont* font = zpTextGetFont(character);
  if (!font) return 0;
  *static_cast<ZPFont**>(data) = font;
  // A nonzero return ends the walk at the first font found.
  return 1;
}

char* copyText(const std::string& s) {
  char* out = static_cast<char*>(malloc(s.size() + 1));
  if (out) memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

int fail(int* error, int code) {
  if (error) *error = code;
  return code;
}

}  // namespace

// Replaces the info's font list with the selection's font names, sorted and without repeats. The
// old list is released only once the new one is complete, so on an error the info keeps what it
// had.
int zpTokenTextInfoAddFonts(ZPTLSelect* selection, ZPTokenTextInfo* info) {
  if (!selection || !info) return DVKERR(DVK_ERR_INVALID_ARG, "zpTokenTextInfoAddFonts: no selection"), DVK_ERR_INVALID_ARG;
  std::vector<std::string> names;
  dvkErrorClear();
  if (int rc = zpTLSelectEnumChars(selection, collectFont, &names); rc != 0) return rc;
  // Sorting without regard to case puts equal names side by side, which unique needs: "Courier",
  // "Arial", "courier" become Arial and one spelling of Courier.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }),
              names.end());
  // No names means a null list, not a failed allocation; calloc of zero items may itself return
  // null.
  char** list = names.empty() ? nullptr : static_cast<char**>(calloc(names.size(), sizeof(char*)));
  if (!names.empty() && !list) return DVKERR(DVK_ERR_NO_MEMORY, "zpTokenTextInfoAddFonts"), DVK_ERR_NO_MEMORY;
  for (size_t i = 0; i < names.size(); i++) {
    list[i] = copyText(names[i]);
    if (!list[i]) {
      for (size_t k = 0; k < i; k++) free(list[k]);
      free(list);
      return DVKERR(DVK_ERR_NO_MEMORY, "zpTokenTextInfoAddFonts"), DVK_ERR_NO_MEMORY;
    }
  }
  for (int32_t k = 0; info->fontNames && k < info->fontCount; k++) free(info->fontNames[k]);
  free(info->fontNames);
  info->fontNames = list;
  info->fontCount = int32_t(names.size());
  return 0;
}

ZPTokenFieldCheck* dvkDocCheckTokFieldFonts(DVKDoc* dvkDoc, const ichar* startMarker, const ichar* endMarker,
                                            int fieldsMode, const char* charsetPath, int checkVariants,
                                            int* error) {
  if (error) *error = 0;
  ZPDoc* zpdoc = dvkDoc ? dvkDocGetZPDoc(dvkDoc) : nullptr;
  if (!zpdoc) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkDocCheckTokFieldFonts: no document");
    fail(error, DVK_ERR_INVALID_ARG);
    return nullptr;
  }
  const ichar* start = startMarker && *startMarker ? startMarker : kNoMarker;
  const ichar* end = endMarker && *endMarker ? endMarker : kNoMarker;
  // Markers "<<" and ">>" give "<<*>>"; with no end marker the pattern is "<<*$%^&", which finds
  // nothing.
  std::u16string pattern = textOf(start) + u"*" + textOf(end);
  const uint32_t pages = dvkDocGetPageCount(dvkDoc);

  auto* result = static_cast<ZPTokenFieldCheck*>(calloc(1, sizeof(ZPTokenFieldCheck)));
  if (!result) {
    DVKERR(DVK_ERR_NO_MEMORY, "dvkDocCheckTokFieldFonts");
    fail(error, DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  // A document without pages is a valid, empty result; the page range below would otherwise end at
  // -1.
  if (pages == 0) return result;
  DVKFind* find = dvkFindCreate(dvkDoc, reinterpret_cast<const ichar*>(pattern.c_str()), 0, 0);
  if (!find) {
    fail(error, dvkErrorCodeOr(DVK_ERR_NO_MEMORY));
    zpTokenTextInfoFree(result);
    return nullptr;
  }
  dvkFindSetZPDoc(find, zpdoc);
  dvkFindSetWildcards(find, 1);
  dvkFindSetFieldsMode(find, fieldsMode ? 1 : 0);
  dvkFindSetPageRange(find, 0, int32_t(pages) - 1);

  std::vector<ZPTokenTextInfo> infos;
  std::vector<std::string> fonts;  // the fonts that begin the occurrences, each once
  int code = 0;
  for (;;) {
    dvkErrorClear();
    ZPTLSelect* match = dvkFindNext(find);
    if (!match) {
      // A null match may mean the end, a cancel or a failure. Clearing the error before each step
      // keeps an older one from being taken for this search's, and the flag must be read before
      // the find is freed.
      code = find->cancelled ? DVK_ERR_CANCEL : dvkErrorGetCode();
      break;
    }
    ZPFont* font = nullptr;
    zpTLSelectEnumChars(match, firstFont, &font);
    if (font) {
      char name[ZPFONTNAME_SIZE] = {};
      zpFontGetName(font, name, sizeof name);
      // Compared with case, unlike the names listed for each match.
      if (*name && std::none_of(fonts.begin(), fonts.end(), [&](const std::string& f) { return f == name; }))
        fonts.emplace_back(name);
    }
    ZPTokenTextInfo info{};
    info.text = zpTLSelectGetText(match);
    dvkErrorClear();
    code = zpTokenTextInfoAddFonts(match, &info);
    free(match);
    if (!info.text && code == 0) code = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // Stored even after a failure, so that the cleanup below also releases this entry's text and
    // names.
    infos.push_back(info);
    if (code != 0) break;
  }
  dvkFindFree(find);

  if (!infos.empty()) {
    result->infos = static_cast<ZPTokenTextInfo*>(calloc(infos.size(), sizeof(ZPTokenTextInfo)));
    if (result->infos) {
      // Copies only the pointers: the texts and name lists now belong to the result.
      std::copy(infos.begin(), infos.end(), result->infos);
      result->infoCount = int32_t(infos.size());
    } else {
      // Without the array nothing else holds these pointers, so they are released here.
      for (ZPTokenTextInfo& info : infos) {
        free(info.text);
        for (int32_t k = 0; k < info.fontCount; k++) free(info.fontNames[k]);
        free(info.fontNames);
      }
      // An error from the search itself takes precedence over this one.
      if (code == 0) {
        DVKERR(DVK_ERR_NO_MEMORY, "dvkDocCheckTokFieldFonts textInfo array");
        code = DVK_ERR_NO_MEMORY;
      }
    }
  }
  // Without a character set the texts and their fonts are all there is to give.
  if (code == 0 && !fonts.empty() && charsetPath && *charsetPath) {
    std::vector<char*> names;
    // These point into the strings of fonts, which must stay unchanged until the check returns.
    for (std::string& f : fonts) names.push_back(f.data());
    int auditError = 0;
    result->audits = zpDocCheckFontsCharSets(zpdoc, &result->auditCount, charsetPath, names.data(),
                                             int32_t(names.size()), checkVariants, &auditError);
    // A character set that cannot be read gives no audit and no error: the texts are still listed.
    if (!result->audits) {
      result->auditCount = 0;
      code = auditError;
    }
  }
  if (code != 0) {
    fail(error, code);
    zpTokenTextInfoFree(result);
    return nullptr;
  }
  dvkErrorClear();
  return result;
}
