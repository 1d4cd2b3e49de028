// Replace across a document (see dvkreplace.h).
#include "edit/dvkreplace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "text/zptlchars.h"
#include "edit/zpredact.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "content/zptextvisual.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_attribs.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/realnum.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "text/zpbidi.h"
#include "text/zpstyle.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"
#include "edit/zpcharedit_type.h"
#include "edit/zptlselect_edit.h"
#include "text/zpdoclayout.h"

namespace {

// Lines of a chain walked at most.
constexpr int32_t kMaxLines = 10000000;
// Matches of one run at most: a find that keeps giving matches (text that a replacement makes
// match again) must still end.
constexpr int32_t kMaxMatches = 10000000;

ZPDoc* findZPDoc(DVKFind* find) {
  if (find->zpdoc) return find->zpdoc;
  return find->doc ? dvkDocGetZPDoc(find->doc) : nullptr;
}

// Calls fn on every line of the chain of line, from its first.
template <typename Fn>
void forChain(ZPTLine* line, Fn fn) {
  int32_t guard = 0;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard < kMaxLines; l = l->next, guard++) fn(l);
}

// Loads the font the info names: installed fonts first, then the document's.
int loadNamedFont(ZPDoc* doc, ZPReplaceInfo* info) {
  if (!info->fontName || info->font) return 0;
  ZPFont* font = nullptr;
  if (*info->fontName) {
    int32_t count = 0;
    ZPFontListEntry* list = zpSystemFontListGet(doc, &count, zpGetFontListFilter());
    if (list) font = zpFontListLoadFont(list, count, doc, info->fontName, 1);
    if (!font) font = zpDocFindFontExact(doc, info->fontName, 0);
  }
  if (!font) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, zpGStrTr("Font '%s' not available"), info->fontName);
    return DVK_ERR_DOES_NOT_EXIST;
  }
  dvkErrorClear();
  info->font = font;
  return 0;
}

// The font that new text takes in place of a font the system does not have: a font of the
// document's hidden resource pages by the same name when the document has such pages and the font
// is the document's own, else the font itself.
ZPFont* documentReplacementFont(ZPDoc* doc, ZPFont* font) {
  if (!doc || !font || doc->resourcePageCount <= 0 || (font->dict && zpDictProbe(font->dict, "OffDisc")))
    return font;
  char name[ZPFONTLIST_NAME_SIZE] = "";
  if (!zpFontGetName(font, name, sizeof name)) return font;
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  for (int32_t i = 0; list && i < count; i++)
    if (list[i].resourcePageFont && list[i].font && strcmp(list[i].name, name) == 0) return list[i].font;
  return font;
}

std::atomic<void (*)()> missingCharsReset{nullptr};

}  // namespace

void dvkReplaceSetMissingCharsReset(void (*reset)()) { missingCharsReset.store(reset); }

// ---- Texts -----------------------------------------------------------------------------------------

int dvkReplaceAlterText(DVKFind* find, ZPReplaceInfo* info, const ichar** previous) {
  if (previous) *previous = nullptr;
  if (!find || !info || !info->text || (!find->prefix[0] && !find->suffix[0])) return 0;
  const size_t n = istrlen(info->text);
  auto* text = static_cast<ichar*>(dvkMalloc((n + 3) * sizeof(ichar), "dvkReplaceAlterText"));
  if (!text) {
    DVKERR(DVK_ERR_NO_MEMORY, "dvkReplaceAlterText");
    return DVK_ERR_NO_MEMORY;
  }
  size_t k = 0;
  if (find->prefix[0]) text[k++] = find->prefix[0];
  memcpy(text + k, info->text, n * sizeof(ichar));
  k += n;
  if (find->suffix[0]) text[k++] = find->suffix[0];
  text[k] = 0;
  if (previous) *previous = info->text;
  info->text = text;
  return 0;
}

ichar* dvkReplaceAdaptCase(ZPTLSelect* match, ZPReplaceInfo* info) {
  if (!info || !info->text) return nullptr;
  ichar* out = istrdup(info->text);
  if (!out) return nullptr;
  ichar* found = zpTLSelectGetText(match);
  if (!found) return out;
  if (found[0] && icharIsUpper(found[0])) {
    bool lower = false;
    for (const ichar* p = found + 1; *p && !lower; p++) lower = icharIsLower(*p) != 0;
    if (lower) istrCapitaliseWords(out);
    else
      for (ichar* p = out; *p; p++) *p = ichar(icharToUpper(*p));
  }
  free(found);
  return out;
}

ichar* expandMissingChar(const ichar* text, ichar missing, const char* format) {
  if (!text || !format || !dvkFormatHasOneConversion(format, "diouxXc", false)) {
    DVKERR(DVK_ERR_INVALID_ARG, "expandMissingChar");
    return nullptr;
  }
  const size_t cap = std::max<size_t>(10, strlen(format));
  char formatted[DVK_REPLACE_MISSING_BYTES];
  snprintf(formatted, sizeof formatted, format, unsigned(missing));
  const size_t used = std::min(cap, strlen(formatted));
  size_t occurrences = 0, n = 0;
  for (; text[n]; n++)
    if (text[n] == missing) occurrences++;
  auto* out = static_cast<ichar*>(dvkMalloc((n + occurrences * cap + 1) * sizeof(ichar), "expandMissingChar"));
  if (!out) return nullptr;
  size_t k = 0;
  for (size_t i = 0; i < n; i++) {
    if (text[i] != missing) {
      out[k++] = text[i];
      continue;
    }
    for (size_t j = 0; j < used; j++) out[k++] = ichar(static_cast<unsigned char>(formatted[j]));
  }
  out[k] = 0;
  return out;
}

// ---- One match -------------------------------------------------------------------------------------

int dvkReplaceFoundText(DVKFind* find, ZPReplaceInfo* info, ZPTLSelect* match) {
  if (!find || !info) return 0;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!match || !zpTLSelectGetStart(match, &line, &index)) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Cannot find the text to replace");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // The find's start and stop characters must not vanish with the text they stand in: they move to
  // the replacement's first character, the one after the visible character before the match.
  bool moveStart = false, moveStop = false;
  ZPVisual* before = nullptr;
  ZPTLine* beforeLine = nullptr;
  if (info->text || info->getText) {
    moveStart = find->startChar && zpTLSelectContainsChar(match, find->startChar);
    moveStop = find->stopChar && zpTLSelectContainsChar(match, find->stopChar);
    ZPTLine* pl = line;
    int32_t pi = index;
    if (zpTLGotoPrevCharX(&pl, &pi)) {
      before = pl->chars[pi];
      beforeLine = pl;
    }
  }
  ZPDoc* doc = findZPDoc(find);
  if (!doc && line->page) doc = line->page->doc;
  int32_t fontCount = 0;
  zpDocGetFontList(doc, &fontCount);

  const ichar* ownText = info->text;
  ichar* madeText = nullptr;  // a text this call made in place of the info's
  ZPFont* const callerFont = info->font;
  int result = loadNamedFont(doc, info);
  // Without a font of its own the new text takes the font of the characters it replaces.
  ZPFont* checkFont = info->font;
  if (!checkFont && result == 0) {
    // The font at the match's start: its first character's, past a mark the font typing takes.
    ZPText* first = match->start;
    checkFont = first && !zpTLIsControlChar(line, index) ? first->font : zpTLGetFontAt(line, index + 1, nullptr, nullptr);
    // An installed font of the same tidied name judges what can be typed, and the new characters
    // take the font of the characters they follow. A font the system lacks (an embedded subset)
    // gives way to the document's replacement for it, which the new characters then take.
    char name[ZPFONTLIST_NAME_SIZE] = "", tidied[ZPFONTNAME_SIZE] = "";
    ZPFont* installed = nullptr;
    if (checkFont && zpFontGetName(checkFont, name, sizeof name)) {
      zpFontNameTidy(checkFont, tidied, name, nullptr, 1);
      if (tidied[0]) installed = zpFontListLoadFont(nullptr, 0, doc, tidied, 1);
    }
    dvkErrorClear();
    if (installed) {
      checkFont = installed;
    } else if (checkFont) {
      checkFont = documentReplacementFont(doc, checkFont);
      info->font = checkFont;
    }
  }
  bool replace = result == 0;

  if (replace && !info->text && info->getText) {
    int32_t flag = 0;
    if (info->getText(match, find->calloutName, info->userData, &flag)) {
      result = dvkErrorCodeOr(DVK_ERR_CANCEL);
      replace = false;
    }
  }
  if (replace && info->adaptCase && info->text) {
    madeText = dvkReplaceAdaptCase(match, info);
    if (!madeText) {
      result = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      replace = false;
    } else {
      info->text = madeText;
    }
  }
  if (replace && info->text) {
    ichar missing = 0;
    if (!zpTLCanTypeString(line, index, info->text, checkFont, &missing)) {
      info->missingChar = missing;
      if (!info->keepMissingChars) {
        if (!info->problem) {
          DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("Some of the characters are unavailable in the font"));
          result = DVK_ERR_CANCEL;
          replace = false;
        } else {
          const int answer = info->problem(ZPREPLACE_PROBLEM_MISSING_CHARS, match, checkFont, info->userData);
          if (answer == 0) {
            result = 0;
            replace = false;
          } else if (info->missingCharFormat) {
            ichar* expanded = expandMissingChar(info->text, missing, info->missingCharFormat);
            if (!expanded) {
              result = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
              replace = false;
            } else {
              free(madeText);
              madeText = expanded;
              info->text = expanded;
            }
          } else {
            result = answer;
            replace = false;
          }
        }
      }
    }
  }

  if (replace) {
    ZPSelect* select = zpDocGetSelect(doc);
    ZPPage* linesPage = line ? line->page : nullptr;
    const int linesCurrent = zpPageTLinesCurrent(linesPage);
    result = zpSelectUndoBegin(select, zpGStrTr("Replace Text"));
    if (!result) result = zpTLSelectSaveUndo(match);
    if (!result) result = zpTLSelectRecordSnapShots(match);
    const ZPReplaceInfo kept = *info;
    if (!result) {
      zpReplaceInfoReadFieldOptions(match, info);
      result = zpTLSelectReplace(match, info);
      if (result == 50 && info->problem)
        result = info->problem(ZPREPLACE_PROBLEM_MISSING_CHARS, match, nullptr, info->userData);
    }
    if (!result && zpTLSelectGetStart(match, &line, &index)) {
      if (info->beforeReflow && info->beforeReflow(match, info->userData)) {
        result = dvkErrorCodeOr(DVK_ERR_CANCEL);
      } else {
        zpTLMirrorAlignForRTL(line);
        info->refitting = 1;
        if (info->reflowMode == ZPREPLACE_REFLOW_PARA) {
          if (info->autofit && line->galley) {
            zpGalleySetVAlign(line->galley, 'F');
            zpGalleySetAutofit(info->autofit, line->galley);
          }
          result = zpTLReflow(line, 0, nullptr);
        } else if (info->reflowMode == ZPREPLACE_REFLOW_LINE) {
          ZPTLine *endLine = nullptr;
          int32_t endIndex = 0;
          if (!zpTLSelectGetEndChar(match, &endLine, &endIndex)) endLine = line;
          info->singleLineResult = zpTLReflowLine(line, endLine, info->align ? info->align : zpTLGetParaAlign(line));
          ZPDict* galleyDict = zpTLSelectGetGalleyDict(match);
          if (info->singleLineResult != 0 && info->problem && zpStyleGetIntDef(galleyDict, "postreplacefit", 0) == 0) {
            DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Replacement of single line failed"));
            result = info->problem(ZPREPLACE_PROBLEM_SINGLE_LINE, match, nullptr, info->userData);
          }
          dvkErrorClear();
        }
        if (info->changed) info->changed(info->userData);
        info->refitting = 0;
      }
    }
    zpTLSelectSaveLayoutUndo(match, info->reflowMode);
    zpSelectUndoEndMark(select);
    // The replacement went through the page's lines: they still show the page.
    zpPageTLinesKeepCurrent(linesPage, linesCurrent);
    // The field options read above and whatever else the replacement changed go; what it reports
    // stays.
    const uint8_t reflowNeeded = info->reflowNeeded;
    const int32_t singleLine = info->singleLineResult;
    const ichar missing = info->missingChar;
    *info = kept;
    info->reflowNeeded = reflowNeeded;
    info->singleLineResult = singleLine;
    info->missingChar = missing;
  }

  free(madeText);
  info->text = ownText;
  if (moveStart || moveStop) {
    ZPVisual* next = nullptr;
    if (before) {
      int32_t bi = 0;
      ZPTLine* bl = zpTLFindCharLine(beforeLine, before, &bi);
      if (bl && zpTLGotoNextChar(&bl, &bi)) next = bl->chars[bi];
    }
    if (moveStart) find->startChar = next;
    if (moveStop) find->stopChar = next;
  }
  // A font loaded from the name is loaded again for the next match; the caller's own stays.
  info->font = callerFont;
  return result;
}

int dvkReplaceOne(DVKFind* find, ZPReplaceInfo* info, ZPTLSelect* match) {
  int rc = dvkReplaceFoundText(find, info, match);
  if (!rc) zpReplaceInfoMarkChangedLines(info);
  return rc;
}

void zpReplaceInfoMarkChangedLines(ZPReplaceInfo* info) {
  const int32_t n = zpReplaceInfoChangeCount(info);
  for (int32_t i = 0; i < n; i++) {
    ZPReplaceChange* change = zpReplaceInfoGetChange(info, i);
    if (change->kind != ZPREPLACE_CHANGE_TEXT) continue;
    ZPTLine *first = nullptr, *last = nullptr;
    int32_t fi = 0, li = 0;
    if (!zpTLSelectGetStart(&change->select, &first, &fi)) break;
    if (!zpTLSelectGetEndChar(&change->select, &last, &li)) last = first;
    int32_t guard = 0;
    for (ZPTLine* l = first; l && guard < kMaxLines; l = l->next, guard++) {
      zpTLSetChanged(l);
      if (l == last) break;
    }
  }
}

// ---- Every match -----------------------------------------------------------------------------------

int dvkReplaceAll(DVKFind* find, ZPReplaceInfo* info) {
  const int32_t remedy = zpSetOversetRemedy(0);
  const int rc = dvkReplaceAllMatches(find, info);
  zpSetOversetRemedy(remedy);
  return rc;
}

int dvkReplaceAllMatches(DVKFind* find, ZPReplaceInfo* info) {
  if (!find || !info) return 0;
  ZPDoc* doc = findZPDoc(find);
  // A line-mode replacement keeps the spacing the original text was set with.
  if (info->reflowMode == ZPREPLACE_REFLOW_LINE && doc) zpDocSetKeepCharSpacing(doc, 1);
  find->matchCount = 0;
  zpReplaceInfoClearChanges(info);
  // The user's choice not to be asked again about missing characters lasts for one run.
  if (void (*reset)() = missingCharsReset.load()) reset();
  const bool perGroup = info->galleyReflowPolicy == 2 && info->reflowMode == ZPREPLACE_REFLOW_TEXT;
  ZPTextGalley* lastGroup = nullptr;
  ZPTLine* lastGroupLine = nullptr;
  auto reflowGroup = [&]() -> int {
    if (!lastGroupLine || !info->reflowNeeded) return 0;
    if (int rc = zpTLReflow(lastGroupLine, 0, nullptr)) return rc;
    if (zpGalleyGetFitState(lastGroupLine, nullptr) == 1) info->oversetResult = 1;
    return 0;
  };

  // In redact mode the whole run is one undo step: the search text recorded for the save, then every
  // match blanked under its box.
  ZPSelect* select = info->redactMode ? zpDocGetSelect(doc) : nullptr;
  if (info->redactMode) {
    if (!select) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "dvkReplaceAllMatches: no document to redact in");
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    if (int rc = zpSelectUndoBegin(select, zpGStrTr("Redact"))) return rc;
    if (int rc = zpSelectUndoSaveRedaction(select, find->text, find->wholeWords, find->wildcards)) {
      zpSelectUndoDiscardOpenGroup(select);
      return rc;
    }
  }
  // What was redacted before a failure stays undoable with the rest of the group.
  struct GroupCloser {
    ZPSelect* select;
    ~GroupCloser() {
      if (select) zpSelectUndoEndMark(select);
    }
  } closer{select};

  int findError = 0;  // the search itself failed: what was replaced before stays, as after a cancel
  std::string findMessage;
  for (int32_t guard = 0; guard < kMaxMatches; guard++) {
    // The find gives NULL with an error of its own when it fails; what the thread held before (an
    // earlier call, a match skipped on a callback's answer) is not the run's.
    dvkErrorClear();
    ZPTLSelect* match = dvkFindNext(find);
    if (!match) {
      findError = find->cancelled ? 0 : dvkErrorGetCode();
      if (findError) findMessage = dvkErrorGetMessage();
      break;
    }
    info->adaptCase = find->matchCase ? 0 : 1;
    const ichar* previous = nullptr;
    if (int rc = dvkReplaceAlterText(find, info, &previous)) {
      free(match);
      return rc;
    }
    int rc = 0;
    if (!info->redactMode) {
      rc = dvkReplaceFoundText(find, info, match);
    } else {
      rc = zpTLSelectRedact(select, match);
      if (!rc) rc = zpReplaceInfoAddTextChange(info, match);
      if (!rc && info->changed) info->changed(info->userData);
    }
    ZPTLine* line = nullptr;
    int32_t index = 0;
    const bool located = zpTLSelectGetStart(match, &line, &index) != 0;
    if (perGroup && located && line->galley != lastGroup) {
      if (int err = reflowGroup()) {
        if (previous) {
          free(const_cast<ichar*>(info->text));
          info->text = previous;
        }
        free(match);
        return err;
      }
      lastGroup = line->galley;
      lastGroupLine = line;
    }
    if (previous) {
      free(const_cast<ichar*>(info->text));
      info->text = previous;
    }
    if (rc) {
      free(match);
      return dvkErrorCodeOr(rc);
    }
    if (located) {
      zpTLHideInvisibles(line);
      if (!perGroup) forChain(line, [](ZPTLine* l) { zpTLTakeChanged(l); });
    }
    free(match);
  }
  if (perGroup && lastGroup) {
    if (int rc = reflowGroup()) return rc;
    lastGroup->fontChanged = 0;
  }
  for (int32_t i = 0; !info->oversetResult && i < zpReplaceInfoChangeCount(info); i++)
    if (zpReplaceChangeIsOverset(zpReplaceInfoGetChange(info, i))) info->oversetResult = 1;
  zpReplaceInfoMarkChangedLines(info);
  if (find->cancelled) {
    DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("User cancelled operation"));
    return DVK_ERR_CANCEL;
  }
  if (findError) {
    // The refit and marking after the search may have recorded over its error.
    if (dvkErrorGetCode() != findError) DVKERR(findError, "%s", findMessage.c_str());
    return findError;
  }
  return 0;
}
