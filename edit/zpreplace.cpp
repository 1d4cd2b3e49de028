// Replacement in text lines (see zpreplace.h).
#include "edit/zpreplace.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "edit/zpcharedit_clip.h"
#include "edit/zpselectundo.h"
#include "content/zptextvisual.h"
#include "edit/zptlcopy.h"
#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_set.h"
#include "text/zptyping.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "text/zpbidi.h"
#include "text/zpstyle.h"
#include "text/zptldecorate.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"
#include "text/zptltab.h"
#include "edit/zpcharedit_type.h"
#include "fonts/zpdocfonts.h"

namespace {

// Characters of the chain walked at most when a position is looked for.
constexpr int32_t kMaxSteps = 10000000;

// Degrees in one radian: angles from atan2 are multiplied by it, and angles going into cos and sin
// are divided by it.
const float kDegrees = 180.0f / 3.14159265358979f;

// The galley of the line keeps the mark that its fonts changed since its chain was last refitted.
void markFontChanged(ZPTLine* line) {
  if (line && line->galley) line->galley->fontChanged = 1;
}

// When the engine leaves the finishing of new lines to its caller, a galley that is about to change
// is finished first, as beginning the edit would have done.
int finishDeferredLines(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first) return 0;
  // The finishing steps work on the galley turned upright, and each runs only if the one before it
  // succeeded.
  zpTLGalleyUnrotate(first);
  int rc = zpTLFinishNewLines(first);
  if (!rc) rc = zpTLCreateTabsX(first, 0);
  if (!rc) rc = zpTLDetectLists(first);
  // Runs after a failed step too, so that an error never leaves the galley unrotated. The page is
  // reflowed afterwards, and only on success.
  zpTLGalleyRerotate(first);
  if (!rc && first->page) rc = zpPageReflowGalleys(first->page);
  return rc;
}

// The pen after the character: where the next one would be placed.
ZPPoint penAfter(ZPText* t) {
  // The call gets a copy of the matrix, so the character itself stays where it is.
  ZPMatrix m = t->matrix;
  return zpTextComputeGlyphBoxes(t, &m);
}

// Turns the point anticlockwise about the origin: (1, 0) by 90 degrees gives (0, 1).
ZPPoint rotate(ZPPoint p, float degrees) {
  const float r = degrees / kDegrees, c = std::cos(r), s = std::sin(r);
  return ZPPoint{p.x * c - p.y * s, p.x * s + p.y * c};
}

// The one-line replacement of reflow mode Text stands where the old text stood by the alignment:
// its end where the old end was (End, Justify), its middle where the old middle was (Center,
// Auto), or its start kept (Start).
void alignSingleLine(ZPTLine* line, int32_t index, int32_t count, int align, ZPPoint oldEnd, ZPPoint newEnd) {
  // With 'L' the start is kept, which is where the characters already stand, so there is nothing
  // to move.
  if (align == 'L' || count <= 0 || index < 0 || index + count > line->count) return;
  ZPText* first = zpVisualAsText(line->chars[index]);
  if (!first) return;
  // The direction of the baseline, read from the first character's matrix. Turning both ends back
  // by it makes x run along the line, so rotated text is aligned like horizontal text.
  const float angle = std::atan2(first->matrix.b, first->matrix.a) * kDegrees;
  ZPPoint a = rotate(oldEnd, -angle), b = rotate(newEnd, -angle);
  ZPPoint d{a.x - b.x, a.y - b.y};
  // On a horizontal line with the old end at x = 200 and the new end at 180, d.x is 20: centred
  // text moves right by 10, text aligned to its end by 20. Only the part along the line is halved.
  if (align == 'C' || align == 0) d.x /= 2;
  d = rotate(d, angle);
  ZPPoint pen{first->matrix.e + d.x, first->matrix.f + d.y};
  zpTLPlaceChars(line, index, index + count, &pen);
}

// The alignment the replacement is placed by: the info's, else that of the line's paragraph.
int replaceAlign(const ZPReplaceInfo* info, ZPTLine* line) {
  // An align of 0 in the info means "not set" and falls through to the paragraph's.
  return info->align ? info->align : zpTLGetParaAlign(line);
}

}  // namespace

// ---- The record ------------------------------------------------------------------------------------

ZPReplaceInfo* zpReplaceInfoCreate() {
  auto* info = static_cast<ZPReplaceInfo*>(dvkCalloc(sizeof(ZPReplaceInfo), "zpReplaceInfoCreate"));
  if (!info) return nullptr;
  info->changes = dvkBufferCreateX();
  if (!info->changes) {
    free(info);
    return nullptr;
  }
  // Zero is a real weight (Normal), so "leave the weight alone" needs -1; the other fields can
  // start from the zeroed allocation.
  info->weight = -1;
  return info;
}

// Frees the change list and the autofit data along with the record. The text, characters, fonts,
// names and colours it points to are not freed here and stay with whoever set them.
void zpReplaceInfoFree(ZPReplaceInfo* info) {
  if (!info) return;
  dvkBufferFree(info->changes);
  free(info->autofit);
  free(info);
}

namespace {
// Appends the bytes of the caller's local record to the list, so the list never refers to the
// caller's stack.
int addChange(ZPReplaceInfo* info, const ZPReplaceChange& change) {
  if (!info || !info->changes) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpReplaceInfo without a change list");
    return DVK_ERR_INVALID_ARG;
  }
  return dvkBufferAppend(info->changes, &change, sizeof change);
}
}  // namespace

// Stores the selection by value: the caller may go on changing or free its own, but the lines and
// characters it points to are shared. The index of -1 tells that there is no link, and a page
// index of -1 that the line is unknown.
int zpReplaceInfoAddTextChange(ZPReplaceInfo* info, const ZPTLSelect* selection) {
  ZPReplaceChange change{};
  change.kind = ZPREPLACE_CHANGE_TEXT;
  change.index = -1;
  change.pageIndex = selection && selection->line ? zpTLGetPageNum(selection->line) : -1;
  if (selection) change.select = *selection;
  return addChange(info, change);
}

// Keeps the two pointers as given, without copying what they point to, so both must outlive the
// list's use.
int zpReplaceInfoAddLinkChange(ZPReplaceInfo* info, ZPDict* annotDict, DVKAnnot* link, int32_t pageIndex,
                               int32_t index) {
  ZPReplaceChange change{};
  change.kind = ZPREPLACE_CHANGE_LINK;
  change.pageIndex = pageIndex;
  change.index = index;
  change.annotDict = annotDict;
  change.link = link;
  return addChange(info, change);
}

// The buffer knows only its length in bytes, so the count is that length divided by the size of
// one record.
int32_t zpReplaceInfoChangeCount(const ZPReplaceInfo* info) {
  return info && info->changes ? int32_t(dvkBufferGetLength(info->changes) / int64_t(sizeof(ZPReplaceChange))) : 0;
}

// Returns a pointer into the buffer itself, not a copy: writing through it changes the listed
// record.
ZPReplaceChange* zpReplaceInfoGetChange(ZPReplaceInfo* info, int32_t i) {
  if (i < 0 || i >= zpReplaceInfoChangeCount(info)) return nullptr;
  return reinterpret_cast<ZPReplaceChange*>(dvkBufferGetData(info->changes)) + i;
}

// Finds the line afresh from the stored selection, so the answer describes the galley as it is
// laid out now, not as it was when the change was recorded.
int zpReplaceChangeIsOverset(ZPReplaceChange* change) {
  if (!change || change->kind != ZPREPLACE_CHANGE_TEXT) return 0;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(&change->select, &line, &index) || !line) return 0;
  return zpGalleyGetFitState(line, nullptr) == 1 ? 1 : 0;
}

// Empties the list but keeps its buffer, so the same record can collect the changes of another
// run.
void zpReplaceInfoClearChanges(ZPReplaceInfo* info) {
  if (info && info->changes) dvkBufferClear(info->changes);
}

void zpReplaceInfoReadFieldOptions(ZPTLSelect* selection, ZPReplaceInfo* info) {
  if (!selection || !info) return;
  // Only characters with a private dictionary can carry these options; the first one decides
  // whether they are looked up at all.
  ZPText* first = zpVisualAsText(&selection->start->header);
  if (!first || !first->privateDict) return;
  // A missing or non-name value leaves the info's mode alone, while a name other than "Line" or
  // "Text" selects the paragraph mode.
  if (ZPObj* mode = zpTLSelectGetCharKey(selection, "ReflowMode"))
    if (mode->kind == ZPOBJ_NAME) info->reflowMode = zpReplaceReflowModeFromName(mode->payload.name);
  if (ZPObj* align = zpTLSelectGetCharKey(selection, "Align"))
    if (align->kind == ZPOBJ_NAME) info->align = zpStyleAlignFromName(align->payload.name);
  // The look-ups leave "mixed" in the error slot; the options simply stay as they were.
  dvkErrorClear();
}

// ---- Replacing -------------------------------------------------------------------------------------

int zpTLSelectReplace(ZPTLSelect* selection, ZPReplaceInfo* info) {
  // Inserts the new text after the old, then cuts the old and points the selection at the new
  // characters; without new text it only reformats the selection. Either way the change is listed
  // in the info, and the paragraph reflow is left to the caller through reflowNeeded.
  if (!selection || !info) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSelectReplace");
    return DVK_ERR_INVALID_ARG;
  }
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (zpGetDeferLineFinish() && zpTLSelectGetStart(selection, &sl, &si))
    if (int rc = finishDeferredLines(sl)) return rc;
  // The start is looked up again because finishing the lines above may have moved characters to
  // other lines. The end is the position after the last selected character.
  if (!zpTLSelectGetStart(selection, &sl, &si) || !zpTLSelectGetEnd(selection, &el, &ei)) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Cannot find the text to replace");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  const bool singleLine = sl == el;
  ZPText* endChar = zpVisualAsText(&selection->end->header);
  ZPPoint oldEnd{0, 0};
  // Measured before anything changes: once the old characters are cut, alignSingleLine has no
  // other way to know where they ended.
  if (singleLine && endChar) oldEnd = penAfter(endChar);
  ZPDoc* doc = sl->page ? sl->page->doc : nullptr;

  bool formatting = false;
  if (info->text || info->chars) {
    // A colour record marked "no colour" removes the fill (stroke) of the new characters.
    ZPColour none{};
    const ZPColour* fill = info->fillNone ? &none : info->fillColour;
    const ZPColour* stroke = info->strokeNone ? &none : info->strokeColour;
    // The new characters take the look of the last old one, inserted after it; a strongly
    // negative character spacing would make them overlap.
    const float keptSpacing = endChar ? endChar->charSpacing : 0;
    if (endChar && endChar->charSpacing < -0.06f) endChar->charSpacing = -0.06f;
    // At the start of the chain, where no character stands before, a space is assumed.
    ichar before = u' ';
    {
      ZPTLine* pl = sl;
      int32_t pi = si;
      if (zpTLGotoPrevChar(&pl, &pi)) before = zpTLGetUnichar(pl, pi);
    }
    // The session under way learns what stands before the text, for a quote typed first.
    ZPTypingSession* session = zpTypingSession();
    const ichar prevQuoteChar = session ? session->quotePrev : 0;
    if (session) session->quotePrev = before;
    // The position after the selection is its end character itself when that ends the chain: the
    // new text then goes before it and that mark stays.
    const bool endsChain = endChar && ei < el->count && el->chars[ei] == &endChar->header;
    // Formatted characters take precedence over a plain string when the info holds both.
    const int32_t count = info->chars ? zpTLInsertFormattedChars(el, ei, info->chars)
                                      : zpTLInsertString(el, ei, info->text, info->font, info->fontSize, fill, stroke);
    // The session and the old character get their values back before the count is tested, so a
    // failed insertion leaves neither altered.
    if (session) session->quotePrev = prevQuoteChar;
    if (endChar) endChar->charSpacing = keptSpacing;
    if (count < 0) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
    // Both neighbours are kept as pointers because the cut below shifts the indices. With ei = 5
    // and count = 3, firstNew is chars[5] and after is chars[8], or NULL when the line ends there.
    ZPVisual* firstNew = count > 0 ? el->chars[ei] : nullptr;
    ZPVisual* after = ei + count < el->count ? el->chars[ei + count] : nullptr;

    // The old characters go, without a reflow: how the text is laid out again is the caller's.
    ZPVisual* lastOld = &selection->end->header;
    bool deleteOld = true;
    if (endsChain) {
      // The new text went in at ei, ahead of the closing mark, so one step back from ei is the
      // last old character. With "abc" and its mark selected and "xy" inserted, the line reads a b
      // c x y mark, ei is 3 and the step finds c. If the mark alone was selected, nothing is
      // deleted.
      ZPTLine* pl = el;
      int32_t pi = ei;
      deleteOld = selection->start != selection->end && zpTLGotoPrevChar(&pl, &pi);
      if (deleteOld) lastOld = pl->chars[pi];
    }
    if (deleteOld) {
      ZPTLSelect* old = zpTLCreateSelection(sl, &selection->start->header, lastOld);
      if (!old) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      // The cut is used only to remove the characters; the copy it returns is not needed.
      ZPTLCopy* cut = zpTLSelectCut(old);
      free(old);
      if (!cut) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
      free(cut);
    }

    int32_t index = 0;
    ZPTLine* nl = nullptr;
    // The cut may have changed the line and index of the new text, so it is found again by its
    // first character.
    if (firstNew && (nl = zpTLFindCharLine(el, firstNew, &index)) != nullptr) {
      zpTLSelectSetByCount(selection, nl, index, count);
      zpDocNoteReplacementFont(doc, zpVisualAsText(firstNew)->font, info->fontName);
      formatting = true;
    } else {
      // Nothing new: the selection shrinks to the place where the text was.
      ZPVisual* at = after ? after : lastOld;
      selection->start = zpVisualAsText(at);
      selection->end = selection->start;
      // A length of 0 marks the empty selection, and the spacing and repositioning steps below
      // test for it.
      selection->length = 0;
      nl = zpTLFindCharLine(el, at, &index);
      if (nl) selection->line = nl;
    }
  } else {
    int changed = 0;
    if (int rc = zpTLSelectApplyReplaceFormat(selection, info, &changed)) return rc;
    // Stays false when only colours were applied, which skips the repositioning and the reflow
    // request.
    formatting = changed != 0;
  }

  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (formatting && selection->length > 0) {
    // Spacing of the info's own; without it the new characters keep the spacing of the character
    // they were made like.
    if (info->letterSpacingSet)
      if (int rc = zpTLSelectSetCharSpaceX(selection, info->letterSpacing, info->reflowMode)) return rc;
    if (info->horizScaleSet)
      if (int rc = zpTLSelectSetHorizScale(selection, info->horizScale)) return rc;
    if (info->wordSpacingSet)
      if (int rc = zpTLSelectSetWordSpace(selection, info->wordSpacing, info->reflowMode)) return rc;
    ZPPoint pen{0, 0};
    // Closes up the new characters from the one before them; the pen comes back at their end and
    // serves as the new end for the alignment.
    zpTLSelectReposition(selection, &pen);
    if (singleLine && info->reflowMode == ZPREPLACE_REFLOW_TEXT && zpTLSelectGetStart(selection, &line, &index) &&
        zpTLSelectIsOneLine(selection)) {
      alignSingleLine(line, index, selection->length, replaceAlign(info, line), oldEnd, pen);
      zpTLComputeSpacing(line);
    }
  } else if (singleLine && info->reflowMode == ZPREPLACE_REFLOW_TEXT && zpTLSelectGetStart(selection, &line, &index)) {
    zpTLComputeSpacing(line);
  }
  // Reached on every successful path, also when the text was only removed or recoloured.
  if (int rc = zpReplaceInfoAddTextChange(info, selection)) return rc;
  // New text in a clipped galley must not stay hidden by the clip that cut the old text.
  if (zpGetRemoveTextClips() && zpTLSelectGetStart(selection, &line, &index) && zpTLHasClippedText(line))
    if (int rc = zpTLRemoveTextClips(line)) return rc;
  if (formatting) info->reflowNeeded = 1;
  return 0;
}

// Applies size, then family or font, then weight, then colours. The first error returns at once
// with the earlier steps already applied. *changed is set only by steps that alter the layout, so
// colours leave it at 0.
int zpTLSelectApplyReplaceFormat(ZPTLSelect* selection, ZPReplaceInfo* info, int* changed) {
  if (changed) *changed = 0;
  if (!selection || !info) return 0;
  if (info->fontSize != 0) {
    if (int rc = zpTLSelectSetFontSize(selection, info->fontSize)) return rc;
    if (changed) *changed = 1;
  }
  ZPTLine* line = nullptr;
  int32_t index = 0;
  ZPDoc* doc = zpTLSelectGetStart(selection, &line, &index) && line->page ? line->page->doc : nullptr;
  if (info->familyName && *info->familyName) {
    int any = 0;
    if (int rc = zpTLSelectSetFontFamily(selection, info->familyName, nullptr, &any)) {
      // Missing characters are reported as error 50 with a message for the user; other errors pass
      // through unchanged.
      if (rc != DVK_ERR_DOES_NOT_EXIST) return rc;
      DVKERR(50, "%s", zpGStrTr("Some of the characters are unavailable in the target font family"));
      return 50;
    }
    if (any) {
      if (changed) *changed = 1;
      markFontChanged(line);
    }
  } else if (info->font) {
    // Asked of the whole selection beforehand, so a font that lacks a character is refused before
    // any character has changed font.
    if (!zpTLSelectCanSetFont(selection, info->font)) {
      DVKERR(50, "%s", zpGStrTr("Some of the characters are unavailable in the target font"));
      return 50;
    }
    int any = 0;
    // The slot is read after the call, so an older error left in it would be taken for a failure
    // of this one.
    dvkErrorClear();
    if (int rc = zpTLSelectSetFont(selection, info->font, 0, 0, &any)) return rc;
    // The setter leaves a failing record's code in the error slot and still answers 0.
    if (int rc = dvkErrorGetCode()) return rc;
    if (any) {
      if (changed) *changed = 1;
      markFontChanged(line);
      zpDocNoteReplacementFont(doc, info->font, info->fontName);
    }
  }
  if (info->weight != -1) {
    int success = 1;
    // The weight is a pair of bits under the mask 3: 1 for bold and 2 for italic, so 3 is bold
    // italic, matching the order of the names below.
    if (int rc = zpTLSelectApplyStyle(doc, selection, 3, info->weight, &success)) return rc;
    if (!success) {
      static const char* const kWeights[] = {"Normal", "Bold", "Italic", "Bold Italic"};
      const char* name = info->weight >= 0 && info->weight <= 3 ? kWeights[info->weight] : "Unknown";
      DVKERR(DVK_ERR_DOES_NOT_EXIST, zpGStrTr("Some of the characters are unavailable in the target font weight: %s"),
             name);
      return DVK_ERR_DOES_NOT_EXIST;
    }
    if (changed) *changed = 1;
    markFontChanged(line);
  }
  // Colours repaint in place: no new layout is needed for them.
  if (info->fillNone) {
    if (int rc = zpTLSelectRemoveFill(selection)) return rc;
  } else if (info->fillColour && info->fillColour->kind) {
    if (int rc = zpTLSelectSetFillColour(selection, info->fillColour, 0)) return rc;
  }
  if (info->strokeNone) {
    if (int rc = zpTLSelectRemoveStroke(selection)) return rc;
  } else if (info->strokeColour && info->strokeColour->kind) {
    if (int rc = zpTLSelectSetStrokeColour(selection, info->strokeColour, 0)) return rc;
  }
  return 0;
}

// Inserts a list ended by a code of 0 and returns how many places the line grew by, which the
// caller uses to find the end of the new text. -1 means that the line has no page.
int32_t zpTLInsertFormattedChars(ZPTLine* line, int32_t index, const ZPReplaceChar* chars) {
  if (!line || !line->page) return -1;
  if (!chars) return 0;
  ZPPage* page = line->page;
  ZPTypingSession* session = zpTypingSession();
  if (session) session->altFontUsed = 0;
  // Taken before the first insertion, while the chain still holds its old state.
  zpTLSaveChainSnapShots(line);
  // Quotes in right-to-left text stay straight.
  const uint8_t wasSmart = session ? session->options.smartQuotes : 0;
  if (session && zpReplaceCharsAreRTL(chars)) session->options.smartQuotes = 0;
  int32_t inserted = 0;
  for (const ZPReplaceChar* c = chars; c->code != 0; c++) {
    const bool mark = c->code == ZPTL_PARA_MARK;
    const int32_t before = line->count;
    // A paragraph mark is inserted without font, size or colours of its own; its format entry
    // carries only the alignment.
    int rc = zpTLInsertChar(line, index, c->code, mark ? nullptr : c->font, mark ? 0 : c->size,
                            mark ? nullptr : &c->fill, !mark && c->stroke.kind ? &c->stroke : nullptr);
    if (rc) break;
    // One code may add several characters: a count going from 10 to 12 gives n = 2. At least 1 is
    // assumed, so the index always moves on.
    const int32_t n = line->count - before > 0 ? line->count - before : 1;
    zpTLStampCharEdit(line, index);
    zpTLApplyReplaceCharFormat(line, index, c);
    index += n;
    inserted += n;
  }
  zpPageSetEdited(page);
  // The smart quotes setting belongs to the typing session, so it is put back after the loop,
  // including when an insertion ended it early.
  if (session) session->options.smartQuotes = wasSmart;
  return inserted;
}

int zpTLApplyReplaceCharFormat(ZPTLine* line, int32_t index, const ZPReplaceChar* format) {
  if (!line || !format || index < 0 || index >= line->count) return 0;
  ZPVisual* character = line->chars[index];
  if (format->code == ZPTL_PARA_MARK) {
    // The first flag found wins, and a mark without an alignment flag is set to the left.
    int align = 'L';
    if (format->flags & ZPREPLACE_ALIGN_START) align = 'L';
    else if (format->flags & ZPREPLACE_ALIGN_CENTER) align = 'C';
    else if (format->flags & ZPREPLACE_ALIGN_END) align = 'R';
    else if (format->flags & ZPREPLACE_ALIGN_JUSTIFY) align = 'F';
    return zpTLSetParaAlign(line, align);
  }
  const bool underline = format->flags & ZPREPLACE_UNDERLINE, strike = format->flags & ZPREPLACE_STRIKE;
  // Set to 0 as well as to 1: the new character was made like its neighbour and may have inherited
  // a decoration that the format does not ask for.
  if (int rc = zpTextSetDecoration(line->page, character, 0, underline ? 1 : 0)) return rc;
  if (int rc = zpTextSetDecoration(line->page, character, 1, strike ? 1 : 0)) return rc;
  const int bold = format->flags & ZPREPLACE_BOLD ? 1 : 0, italic = format->flags & ZPREPLACE_ITALIC ? 1 : 0;
  int32_t script = 0;
  // The raised test comes first: a rise of -2 alone gives -1, but together with the superscript
  // flag it gives 1.
  if (format->rise > 0 || (format->flags & ZPREPLACE_SUPERSCRIPT)) script = 1;
  else if (format->rise < 0 || (format->flags & ZPREPLACE_SUBSCRIPT)) script = -1;
  // Compared with what the character already has, so one that matches needs no selection and no
  // further change.
  const bool restyle = bold != zpTextIsBold(character) || italic != zpTextIsItalic(character);
  const bool rescript = script != zpTLCharGetScript(zpVisualAsText(character));
  if (!restyle && !rescript) return 0;
  // The style and script setters work on selections, hence one that covers just this character; it
  // is freed whether or not they succeed.
  ZPTLSelect* one = zpTLCreateSelection(line, character, character);
  if (!one) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  if (restyle) {
    ZPDoc* doc = line->page ? line->page->doc : nullptr;
    rc = zpTLSelectApplyStyle(doc, one, 3, (bold ? 1 : 0) | (italic ? 2 : 0), nullptr);
  }
  if (!rc && rescript) rc = zpTLSelectSetSuperScript(one, script);
  free(one);
  return rc;
}

int32_t zpReplaceCharsLength(const ZPReplaceChar* chars) {
  int32_t n = 0;
  // The cap ends the walk should the closing code of 0 not turn up.
  if (chars)
    while (chars[n].code != 0 && n < kMaxSteps) n++;
  return n;
}

int zpReplaceCharsAreRTL(const ZPReplaceChar* chars) {
  const int32_t n = zpReplaceCharsLength(chars);
  // The direction test takes a plain string, so the codes are copied out; the extra element holds
  // the terminating zero.
  std::vector<ichar> text(size_t(n) + 1, 0);
  for (int32_t i = 0; i < n; i++) text[size_t(i)] = chars[i].code;
  return zpBidiIsLeftToRight(text.data()) ? 0 : 1;
}

// Places the selected characters again one after another, line by line, without moving text
// between lines. If either end cannot be found, *penOut is left untouched.
void zpTLSelectReposition(ZPTLSelect* selection, ZPPoint* penOut) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelectGetStart(selection, &sl, &si) || !zpTLSelectGetEndChar(selection, &el, &ei)) return;
  ZPPoint pen{0, 0};
  int32_t guard = 0;
  for (ZPTLine* l = sl; l && guard < kMaxSteps; l = l->next, guard++) {
    // For a selection from index 4 of one line to index 2 of the next, the first pass covers 4 up
    // to the line's count and the second 0 up to 3, the upper bound being exclusive.
    const int32_t from = l == sl ? si : 0;
    const int32_t to = l == el ? ei + 1 : l->count;
    ZPText* prev = from > 0 ? zpVisualAsText(l->chars[from - 1]) : nullptr;
    // The pen starts behind the character before the range, or at the line's own start when the
    // range begins the line.
    pen = prev ? penAfter(prev) : l->start;
    zpTLPlaceChars(l, from, to, &pen);
    zpTLSetChanged(l);
    if (l == el) break;
  }
  if (penOut) *penOut = pen;
}

// Adds the name of a font whose dictionary has "OffDisc" to the document's recently added fonts,
// unless its font list already has that name. Nothing is reported: the error slot is cleared at
// the end, so a failure here cannot fail the replacement.
void zpDocNoteReplacementFont(ZPDoc* doc, ZPFont* font, const char* name) {
  if (!doc || !font || !font->dict || !zpDictProbe(font->dict, "OffDisc")) return;
  char own[256] = "";
  zpFontGetName(font, own, sizeof own);
  // The name given by the caller goes before the font's own name, both for the comparison and for
  // the entry.
  const char* wanted = name && *name ? name : own;
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  for (int32_t i = 0; list && i < count; i++)
    if (strcmp(list[i].name, wanted) == 0) return;
  if (ichar* text = utf8toistrAlloc(wanted)) {
    zpDocAddRecentlyAddedFontName(doc, text);
    free(text);
  }
  dvkErrorClear();
}

// ---- Option names ----------------------------------------------------------------------------------

ZPName* zpReplaceReflowModeName(int32_t mode) {
  // An unknown mode is written as "Text", whereas zpReplaceReflowModeFromName reads an unknown
  // name as the paragraph mode.
  return zpNameIntern(mode == ZPREPLACE_REFLOW_LINE ? "Line" : mode == ZPREPLACE_REFLOW_PARA ? "Para" : "Text");
}

int32_t zpReplaceReflowModeFromName(const ZPName* name) {
  // Interned names are unique, so comparing pointers is enough here and in the functions below.
  if (name == zpNameIntern("Line")) return ZPREPLACE_REFLOW_LINE;
  if (name == zpNameIntern("Text")) return ZPREPLACE_REFLOW_TEXT;
  return ZPREPLACE_REFLOW_PARA;
}

ZPName* zpReplaceCaseName(int32_t value) { return zpNameIntern(value == 1 ? "Upper" : value == 2 ? "Lower" : "None"); }

int32_t zpReplaceCaseFromName(const ZPName* name) {
  if (name == zpNameIntern("Lower")) return 2;
  if (name == zpNameIntern("Upper")) return 1;
  return 0;
}

// An unknown name gives the caller's default, unlike the case option above, which falls back to 0.
int32_t zpReplaceEditTypeFromName(const ZPName* name, int32_t def) {
  if (name == zpNameIntern("Single")) return 0;
  if (name == zpNameIntern("Multiple")) return 1;
  return def;
}

ZPName* zpReplaceEditTypeName(int32_t value) { return zpNameIntern(value == 0 ? "Single" : "Multiple"); }
