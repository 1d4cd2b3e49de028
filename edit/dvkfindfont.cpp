/*
 * Builds a find that matches by format alone and runs a document-wide replacement with it.
 * dvkReplaceFontAttributes takes its find from dvkFindCreateByFont, puts the new size and font in
 * a replace info and hands both to dvkReplaceAll inside one undo mark. The change count is read
 * from the info before that is freed.
 */
#include "edit/dvkfindfont.h"

#include <string>

#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "runtime/diag.h"

DVKFind* dvkFindCreateByFont(DVKDoc* doc, ZPDoc* zpdoc, char* fontName, float size) {
  if (!doc) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "No document to search");
    return nullptr;
  }
  DVKFind* find = dvkFindCreate(doc, nullptr, 0, 0);
  if (!find) return nullptr;
  if (zpdoc) dvkFindSetZPDoc(find, zpdoc);
  dvkFindSetWildcards(find, 0);
  // An empty name becomes NULL and a negative or NaN size becomes 0, so both match anything.
  dvkFindSetFormat(nullptr, find, fontName && *fontName ? fontName : nullptr, nullptr, 0, nullptr, 0, size > 0 ? size : 0);
  dvkFindSetStart(find, 0, nullptr, 0);
  return find;
}

int dvkReplaceFontAttributes(DVKDoc* doc, const char* fromFont, float fromSize, const char* toFont, float toSize,
                             int32_t* changes) {
  if (changes) *changes = 0;
  const bool newFont = toFont && *toFont;
  // Written as a negated test so that a NaN size counts as no size.
  if (!(toSize > 0) && !newFont) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "A new size above 0 or a new font is needed");
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPDoc* zpdoc = doc ? dvkDocGetZPDoc(doc) : nullptr;
  // The find keeps the name it matches: its buffer lives as long as the run.
  std::string name = fromFont ? fromFont : "";
  // Tidying writes into the buffer, so it gets a copy and not fromFont itself. A NULL doc is
  // reported in here.
  DVKFind* find = dvkFindCreateByFont(doc, zpdoc, name.data(), fromSize);
  if (!find) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPReplaceInfo* info = zpReplaceInfoCreate();
  if (!info) {
    dvkFindFree(find);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  info->fontSize = toSize > 0 ? toSize : 0;
  info->fontName = newFont ? toFont : nullptr;
  info->reflowMode = ZPREPLACE_REFLOW_PARA;
  info->keepMissingChars = 1;
  ZPSelect* select = zpdoc ? zpDocGetSelect(zpdoc) : nullptr;
  // The mark is ended below only if it was begun.
  const bool grouped = select && zpSelectUndoBeginMarkIChar(select, u"Replace All", 0) == 0;
  int rc = dvkReplaceAll(find, info);
  const int32_t count = zpReplaceInfoChangeCount(info);
  // What was changed before a failure stays, and undoes as one step.
  if (grouped) zpSelectUndoEndMark(select);
  if (changes) *changes = count;
  // The name belongs to the caller, so the info drops it before being freed.
  info->fontName = nullptr;
  zpReplaceInfoFree(info);
  dvkFindFree(find);
  return rc;
}
