// Changing the character attributes of a text selection, with text-line undo records.
#include "edit/zptlselect_set.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "analysis/dvkstats.h"
#include "fonts/zptextunicode.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "content/zptextvisual.h"
#include "edit/zptlselect_attribs.h"
#include "text/zptlselect_internal.h"
#include "edit/zptlselect_para.h"
#include "text/zptyping.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpstyledfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"
#include "fonts/zptypedcode.h"
#include "edit/zptlselect_edit.h"
#include "document/zpdoc_state.h"

namespace {

// A raised or lowered character's size against the size it had.
constexpr float kSuperScale = 0.625f;

// Gives null for a null line or a line that is on no page. selectOf and recording build on this:
// with no document there is no selection to record into, and recording answers false.
ZPDoc* docOf(ZPTLine* line) {
  ZPPage* page = line ? zpTLGetPage(line) : nullptr;
  return page ? page->doc : nullptr;
}

ZPSelect* selectOf(ZPTLine* line) {
  ZPDoc* doc = docOf(line);
  return doc ? zpDocGetSelect(doc) : nullptr;
}

bool recording(ZPTLine* line) {
  ZPDoc* doc = docOf(line);
  return doc && zpDocNotReflowing(doc);
}

// One text-line record of the character; nothing while the document reflows.
int save(ZPTLine* line, ZPVisual* character, const void* data, int32_t count, int32_t type) {
  // Answers 0, the code for success, so that a caller goes on with its change when no record is
  // due. A new caller cannot tell from the result whether a record was made.
  if (!recording(line)) return 0;
  return zpSelectUndoStatus(zpTLUndoSave(selectOf(line), character, data, count, type, zpTLGetPageNum(line)));
}

bool isMark(const ZPText* t) { return zpTextIsSpecialFontChar(&t->header) != 0; }
bool isListLabel(const ZPText* t) { return (t->flags & ZPTEXT_LIST_LABEL) != 0; }
bool inControlFont(const ZPText* t) { return t->font && (t->font->kind & ZPFONT_KIND_CONTROL); }

// Walks the selection's text characters and calls fn(text, line, index) on them; other visuals are
// skipped. The enumerator takes a plain function and a data pointer, so a lambda without captures
// is passed and fn travels by address. It is a parameter here and so outlives the walk. A non-zero
// result from fn ends the walk and comes back as the error.
template <typename Fn>
int eachChar(ZPTLSelect* s, Fn fn) {
  return zpTLSelectEnumChars(
      s,
      [](ZPVisual* character, ZPTLine* line, int32_t index, void* data) {
        ZPText* t = zpVisualAsText(character);
        if (!t) return 0;
        return (*static_cast<Fn*>(data))(t, line, index);
      },
      &fn);
}

// Records every character that the edit changes (wants), then changes them: a record that cannot
// be made fails the edit before any character changed. What wants looks at must be the
// character's own, which the changes of the others leave as it was.
template <typename Wants, typename Record, typename Change>
int recordThenChange(ZPTLSelect* s, Wants wants, Record record, Change change) {
  // wants is asked twice about a character, once in each walk, and must give the same answer both
  // times, or a character would be changed without a record. When a record fails, its code is
  // returned and the second walk does not start.
  if (int rc = eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t) { return wants(t) ? record(t, l) : 0; })) return rc;
  return eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t) { return wants(t) ? change(t, l) : 0; });
}

void touched(ZPTLine* line) {
  zpTLSetChanged(line);
  if (ZPPage* page = zpTLGetPage(line)) zpPageSetEdited(page);
}

// Unicode values mapped into the font's codes: the blank marker stays, a value the font types takes
// its code, other values from 0x20 on stay, control values the font cannot type are dropped.
std::vector<uint16_t> remap(const ZPCharArray* unicode, ZPFont* font) {
  // The result can be shorter than the input, since dropped values leave no gap: a letter followed
  // by a control value the font cannot type comes back as one code. A null array gives an empty
  // result, which zpTextSetFont takes to mean that nothing can be typed.
  std::vector<uint16_t> out;
  for (uint64_t i = 0; unicode && i < unicode->count; i++) {
    uint16_t u = unicode->chars[i].unicode;
    if (u == ZPTEXT_BLANK) {
      out.push_back(u);
      continue;
    }
    int32_t code = zpFontGetEditCharCode(font, u);
    if (code >= 0) {
      out.push_back(uint16_t(code));
    } else if (u >= 0x20) {
      // The failed lookup is an expected answer here, so its error is cleared before it can be
      // mistaken for a failure of the whole edit.
      dvkErrorClear();
      out.push_back(u);
    } else {
      dvkErrorClear();
      dvkTrace(__FILE__, __LINE__, "Ignoring unmappable char %d in dst font\n", int(u));
    }
  }
  return out;
}

// A new code array in the page's pool; positions of the old entries are kept where they exist.
int putCodes(ZPPage* page, ZPText* t, const std::vector<uint16_t>& codes) {
  if (codes.empty()) return 0;
  size_t n = codes.size();
  // The header and its entries share one block, with the entries right behind the header. The
  // block belongs to the page's pool, so it must not be passed to free.
  auto* chars = static_cast<ZPCharArray*>(dvkChainAlloc(page->visPool, sizeof(ZPCharArray) + n * sizeof(ZPChar)));
  if (!chars) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memset(chars, 0, sizeof(ZPCharArray) + n * sizeof(ZPChar));
  chars->chars = reinterpret_cast<ZPChar*>(chars + 1);
  chars->count = chars->capacity = n;
  for (size_t i = 0; i < n; i++) {
    // The old entry is copied whole before its code is replaced, so the other fields of that
    // position survive. Positions past the old count start from zeroes: going from one code to
    // two, the first keeps its fields and the second starts blank.
    if (t->chars && i < t->chars->count) chars->chars[i] = t->chars->chars[i];
    chars->chars[i].code = codes[i];
    chars->chars[i].unicode = codes[i];
  }
  t->chars = chars;
  return 0;
}

int saveFont(ZPTLine* line, ZPText* t) {
  // Must run before the font, flags, codes or sizes are touched, as it reads them from the
  // character as it stands. Size and matrix belong to the record because leaving a Type 3 font in
  // zpTextSetFont changes the size too.
  ZPUndoFontState state{};
  state.code = t->chars && t->chars->count ? t->chars->chars[0].code : 0;
  state.flags = t->flags;
  state.font = t->font;
  state.matrix = t->matrix;
  state.size = t->fontSize;
  state.size2 = t->effectiveFontSize;
  state.fakeBold = t->fakeBold;
  return save(line, &t->header, &state, int32_t(sizeof state), ZPUNDO_TL_FONT);
}

// Whether the font shows the character with a width; the font's program is read first when it has
// not been yet.
bool shows(ZPFont* font, ichar u) {
  zpFontGetRawFont(font, nullptr);
  // Starts at 1, so a check that succeeds without writing a width still counts as showing the
  // character; a width of 0 that is written counts as not showing it.
  int width = 1;
  bool ok = zpFontCheckChar(font, u, nullptr, &width, 0) == 0 && width;
  dvkErrorClear();
  return ok;
}


}  // namespace

// The formatting functions call this before their first change, because the snapshots have to hold
// the old layout. A selection without a start records nothing and gives 0. The mode is handed on
// to the layout record at the end.
int zpTLSelectSaveSnapshots(ZPTLSelect* s, int mode) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index)) return 0;
  if (int rc = zpTLSelectSaveUndo(s)) return rc;
  // Forced: a box whose typing took a snapshot already would otherwise be left to a reflow after
  // the undo, and a format change moves every character after it.
  if (int rc = zpTLSaveChainSnapShotsForced(line)) return rc;
  return zpTLSelectSaveLayoutUndo(s, mode);
}

// ---- Sizes, rise and decorations ---------------------------------------------------------------

int zpTLSelectSetFontSize(ZPTLSelect* s, float size) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return 0;
  if (int rc = zpTLSelectSaveSnapshots(s, 2)) return rc;
  int rc = zpTLSelForRangeLines(sl, si, el, ei, [size](ZPTLine* l, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; i++) {
      // The size asked for is the one shown; the character stores it without its matrix's scale.
      ZPText* t = zpVisualAsText(l->chars[i]);
      float shown = zpTextGetShownSize(t), nominal = zpTextGetNominalSize(t);
      // With a nominal size of 10 shown at 20, asking for 30 stores 30 * 10 / 20 = 15, which the
      // same scale shows at 30. If either size is not positive there is no ratio to use, and the
      // size is stored as given.
      float stored = shown > 0 && nominal > 0 ? size * nominal / shown : size;
      if (int err = zpCharSetSizeUndoable(t, l, stored)) return err;
    }
    return 0;
  });
  // Runs after a failure as well: characters before the failing one already have their new size,
  // and their lines have to be laid out to match.
  zpTLSelectRelayout(s);
  return rc;
}

int zpTLSelectSetTextRise(ZPTLSelect* s, float rise) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index)) return 0;
  ZPText* start = zpVisualAsText(line->chars[index]);
  // Read before the walk as the common reference for the rise. A start that is not text gives 0,
  // and then the rise is stored unscaled.
  float startSize = start ? start->fontSize : 0;
  if (int rc = zpTLSelectSaveSnapshots(s, 2)) return rc;
  // List labels keep their rise. The test for a positive size also protects the division in the
  // change step, which divides by the character's own size.
  int rc = recordThenChange(
      s, [](ZPText* t) { return !isListLabel(t) && t->fontSize > 0; },
      [](ZPText* t, ZPTLine* l) { return save(l, &t->header, &t->rise, int32_t(sizeof t->rise), ZPUNDO_TL_RISE); },
      [&](ZPText* t, ZPTLine* l) {
        // The rise is relative to the character's size, so it is scaled to lift mixed sizes by the
        // same distance. With a start size of 12 and a rise of 0.5, a character of size 6 gets 12
        // / 6 * 0.5 = 1; rise times size is 6 for both.
        t->rise = startSize > 0 ? startSize / t->fontSize * rise : rise;
        touched(l);
        return 0;
      });
  if (rc) return rc;
  zpTLSelectRelayout(s);
  return zpTLSelectMarkChanged(s, 1);
}

// Writes just the "SuperScript" style value on the characters. Rise and size are not handled here;
// zpTLSelectSetSuperScript is the function that changes those.
int zpTLSelectSetSuperScriptKey(ZPTLSelect* s, int32_t value) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index)) return 0;
  ZPDoc* doc = docOf(line);
  ZPObj v;
  zpObjSetInt(value, &v);
  return eachChar(s, [&](ZPText* t, ZPTLine*, int32_t) { return zpTextSetStyleObj(doc, &t->header, "SuperScript", &v); });
}

int zpTLSelectSetDecorationSlot(ZPTLSelect* s, int slot, int on) {
  if (slot != 0 && slot != 1) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSelectSetDecorationSlot: slot %d", slot);
    return DVK_ERR_INVALID_ARG;
  }
  if (int rc = zpTLSelectSaveUndo(s)) return rc;
  // Callers may pass any non-zero value for on; it is reduced to 0 or 1 because it is compared
  // with the slot's state below.
  int want = on ? 1 : 0;
  auto wants = [&](ZPText* t) {
    if (isListLabel(t)) return false;
    // Marks are left out, except one whose first code is the blank marker: that one is decorated
    // like ordinary text. A mark with no codes is left out too.
    if (isMark(t) && !(t->chars && t->chars->count && t->chars->chars[0].code == ZPTEXT_BLANK)) return false;
    const ZPTextDecoration* d = zpTextGetDecoration(&t->header);
    // No decoration counts as off. Characters already in the wanted state get neither a record nor
    // a change, so switching off an undecorated stretch touches no line.
    return (d ? zpTDIsOn(d, slot) : 0) != want;
  };
  int rc = recordThenChange(
      s, wants, [](ZPText* t, ZPTLine* l) { return zpTDSaveUndo(zpTLGetPage(l), &t->header, zpTLGetPageNum(l)); },
      [&](ZPText* t, ZPTLine* l) {
        touched(l);
        return zpTextSetDecoration(zpTLGetPage(l), &t->header, slot, want);
      });
  if (rc) return rc;
  zpTLSelectRelayout(s);
  return 0;
}

// ---- Superscript and subscript -----------------------------------------------------------------

namespace {

// The small threshold keeps rounding remains from counting as a shift: a rise of 0.0003 is neither
// raised nor lowered.
bool isRaised(const ZPText* t) { return t->rise > 0.0005f; }
bool isLowered(const ZPText* t) { return t->rise < -0.0005f; }
bool isShifted(const ZPText* t, int direction) { return direction > 0 ? isRaised(t) : isLowered(t); }

// Rise and size of one character, each with its undo record; the nominal size stays.
int setRiseAndSize(ZPText* t, ZPTLine* line, float rise, float size) {
  // Both records are made before either value changes, so a failing record leaves this character
  // as it was. The content size is saved along with the font size, ahead of the call that sets the
  // new size.
  if (int rc = save(line, &t->header, &t->rise, int32_t(sizeof t->rise), ZPUNDO_TL_RISE)) return rc;
  float saved[2] = {t->fontSize, t->contentSize};
  if (int rc = save(line, &t->header, saved, int32_t(sizeof saved), ZPUNDO_TL_FONT_SIZE)) return rc;
  t->rise = rise;
  zpCharSetFontSize(t, size);
  touched(line);
  return 0;
}

}  // namespace

// Finds a character already shifted the same way, whose rise and size a new script character can
// copy. The one directly before index wins whatever its size. Otherwise the closest size is
// sought, first earlier in the line and then onward through the chain. A direction of 0 or a null
// line gives null.
ZPText* zpTLFindScriptNeighbour(ZPTLine* line, int direction, float size, int32_t index) {
  if (!line || direction == 0) return nullptr;
  // index may equal the count, the position behind the last character, since only the entry before
  // it is read.
  if (index > 0 && index <= line->count) {
    ZPText* before = zpVisualAsText(line->chars[index - 1]);
    if (before && isShifted(before, direction)) return before;
  }
  ZPText* best = nullptr;
  float bestDiff = 0;
  auto consider = [&](ZPText* t) {
    if (!t || !isShifted(t, direction)) return false;
    float diff = std::fabs(t->fontSize - size);
    // The strict comparison lets the first of equally close characters win, so characters met
    // again by the forward walk below, which starts at the line's beginning, do not displace an
    // earlier find.
    if (!best || diff < bestDiff) {
      best = t;
      bestDiff = diff;
    }
    // A practically equal size cannot be bettered, so true ends the search at once. Any other
    // candidate is just remembered.
    return diff < 0.0005f;
  };
  for (int32_t i = 0; i < index && i < line->count; i++)
    if (consider(zpVisualAsText(line->chars[i]))) return best;
  ZPTLine* l = line;
  int32_t i = 0;
  // The guard bounds the walk, so that a chain that never ends cannot hang the edit.
  for (int32_t guard = 0; guard < 10000000 && zpTLGotoNextChar(&l, &i); guard++)
    if (consider(zpVisualAsText(l->chars[i]))) return best;
  // An inexact match is used only when it is less than 1.4 away. For a wanted size of 7.5, a
  // script character of 8 is taken, while one of 9 is refused and the caller works out its own
  // rise and size.
  return best && bestDiff < 1.4f ? best : nullptr;
}

int zpTLSelectSetSuperScript(ZPTLSelect* s, int32_t value) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index)) return 0;
  if (int rc = zpTLSelectSaveSnapshots(s, 2)) return rc;
  // Every raised or lowered character first goes back to its neighbour's size and rise, so that
  // a second superscript does not shrink the text again.
  int rc = eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t i) {
    // Only characters that carry the script attribute are put back; text that was merely given a
    // rise keeps it in this pass.
    if (zpTLCharGetScript(t) == 0 || !(t->fontSize > 0)) return 0;
    ZPTLine* pl = l;
    int32_t pi = i;
    ZPText* neighbour = nullptr;
    // Goes backwards to the nearest character that has no script attribute and no noticeable rise,
    // so other script characters in between do not serve as the model for the normal size.
    for (int32_t guard = 0; !neighbour && guard < 10000000 && zpTLGotoPrevChar(&pl, &pi); guard++) {
      ZPText* c = zpVisualAsText(pl->chars[pi]);
      if (c && zpTLCharGetScript(c) == 0 && !isRaised(c) && !isLowered(c)) neighbour = c;
    }
    if (int err = zpTLSetCharAttrib(l, &t->header, 0)) return err;
    if (neighbour && neighbour->fontSize > 0)
      return setRiseAndSize(t, l, neighbour->fontSize / t->fontSize * neighbour->rise, neighbour->fontSize);
    // Without a neighbour the shrinking is reversed by calculation: 7.5 / 0.625 = 12, with the
    // rise set to 0.
    return setRiseAndSize(t, l, 0, t->fontSize / kSuperScale);
  });
  // Any other value, 0 included, stops after the restoring pass and so removes the script.
  if (!rc && (value == 1 || value == -1)) {
    // The start is read again because the first pass may have changed its size, and the rise below
    // must be worked out from the restored size.
    zpTLSelectGetStart(s, &line, &index);
    ZPText* start = zpVisualAsText(line->chars[index]);
    float startSize = start ? start->fontSize : 0;
    rc = eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t i) {
      if (isListLabel(t) || !(t->fontSize > 0)) return 0;
      float size = kSuperScale * t->fontSize;
      // The neighbour is looked up with the reduced size, for example 0.625 * 12 = 7.5. Once one
      // character is raised, the next in the line finds it directly before itself and copies its
      // values, so a run takes the rise and size of its first character.
      ZPText* neighbour = zpTLFindScriptNeighbour(l, value, size, i);
      // With no neighbour, a start size of 12 gives a character of 12 the rise 0.5 and size 7.5,
      // and one of 24 the rise 0.25 and size 15. Rise times size is 3.75 in both cases. A value of
      // -1 turns the sign and lowers the text.
      int err = neighbour ? setRiseAndSize(t, l, neighbour->rise, neighbour->fontSize)
                          : setRiseAndSize(t, l, (startSize > 0 ? startSize / t->fontSize : 1) * 0.5f * float(value), size);
      return err ? err : zpTLSetCharAttrib(l, &t->header, value);
    });
  }
  if (!rc) rc = zpTLSelectMarkChanged(s, 1);
  zpTLSelectRelayout(s);
  return rc;
}

// ---- Spacing and scale -------------------------------------------------------------------------

int zpTLSelectSetCharSpace(ZPTLSelect* s, float value, int mode, float increment) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index)) return 0;
  // The length sizes the table below, with two spare entries; a negative length counts as 0. Both
  // walks are held to what the table can take.
  int32_t length = zpTLSelectGetLength(s);
  auto* table = static_cast<ZPUndoSpacingEntry*>(
      dvkMalloc(sizeof(ZPUndoSpacingEntry) * size_t(std::max(length, 0) + 2), "zpTLSelectSetCharSpace"));
  if (!table) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpTLSelectSaveSnapshots(s, mode);
  int32_t n = 0;
  // The old spacings are recorded before any changes: an edit whose record fails changes nothing.
  if (!rc)
    rc = eachChar(s, [&](ZPText* t, ZPTLine*, int32_t) {
      // Returning 0 skips the character without ending the walk in an error. As it gets no entry,
      // the second walk leaves it unchanged as well.
      if (n >= length + 2) return 0;  // more characters than when the selection was measured
      table[n++] = ZPUndoSpacingEntry{t->charSpacing, t->ownCharSpacing, &t->header};
      return 0;
    });
  if (!rc && n) rc = zpSelectUndoStatus(zpTLUndoSaveCharSpacing(selectOf(line), table, n));
  // Freed on success and failure alike, before any spacing changes. The second walk needs just the
  // count n, as it meets the characters in the same order.
  free(table);
  if (rc) return rc;
  int32_t done = 0;
  rc = eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t) {
    // Stops changing after n characters, so that no spacing is altered without an entry in the
    // table.
    if (done++ >= n) return 0;
    // Both amounts are thousandths of the font size. At size 12 a value of 50 gives 0.6, and an
    // increment of 50 on a spacing of 0.6 gives 1.2. A non-zero increment takes precedence and
    // value is then ignored.
    float spacing = increment != 0 ? increment * t->fontSize / 1000 + t->charSpacing : t->fontSize * value / 1000;
    t->charSpacing = t->ownCharSpacing = spacing;
    touched(l);
    return 0;
  });
  zpTLSelectRelayout(s);
  return rc;
}

// The increment of 0 selects the absolute setting, so the old spacing does not enter the result.
int zpTLSelectSetCharSpaceX(ZPTLSelect* s, float value, int mode) { return zpTLSelectSetCharSpace(s, value, mode, 0); }

int zpTLSelectSetWordSpace(ZPTLSelect* s, float value, int mode) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index)) return 0;
  if (int rc = zpTLSelectSaveSnapshots(s, mode)) return rc;
  int rc = recordThenChange(
      s, [](ZPText*) { return true; },
      [](ZPText* t, ZPTLine* l) {
        float pair[2] = {t->wordSpacing, t->ownWordSpacing};
        return save(l, &t->header, pair, int32_t(sizeof pair), ZPUNDO_TL_WORD_SPACING);
      },
      [&](ZPText* t, ZPTLine* l) {
        // Thousandths of the character's own size, as for character spacing: 100 at size 10 gives
        // 1. Both fields are set together, which is why the record holds the pair.
        t->wordSpacing = t->ownWordSpacing = value * t->fontSize / 1000;
        touched(l);
        return 0;
      });
  if (rc) return rc;
  zpTLSelectRelayout(s);
  return 0;
}

int zpTLSelectSetHorizScale(ZPTLSelect* s, float percent) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index) || !selectOf(line)) return 0;
  // The negated comparison also catches a NaN, which is not greater than 0; the second test
  // catches infinity. Either is refused before anything is recorded.
  if (!(percent > 0) || !std::isfinite(percent)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLSelectSetHorizScale: scale %g", double(percent));
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Works like the character spacing: the first walk fills a table of old scales, one undo record
  // takes the table, and the second walk changes no more characters than were entered.
  int32_t length = zpTLSelectGetLength(s);
  auto* table = static_cast<ZPUndoScaleEntry*>(
      dvkMalloc(sizeof(ZPUndoScaleEntry) * size_t(std::max(length, 0) + 2), "zpTLSelectSetHorizScale"));
  if (!table) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpTLSelectSaveSnapshots(s, 2);
  int32_t n = 0;
  if (!rc)
    rc = eachChar(s, [&](ZPText* t, ZPTLine*, int32_t) {
      if (n >= length + 2) return 0;
      table[n++] = ZPUndoScaleEntry{t->horizontalScale, &t->header};
      return 0;
    });
  if (!rc && n) rc = zpSelectUndoStatus(zpTLUndoSaveHorizScale(selectOf(line), table, n));
  free(table);
  if (rc) return rc;
  int32_t done = 0;
  rc = eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t) {
    if (done++ >= n) return 0;
    zpTextSetHorizScale(&t->header, percent);
    touched(l);
    return 0;
  });
  zpTLSelectRelayout(s);
  return rc;
}

// ---- Fonts -------------------------------------------------------------------------------------

int zpTextSetFont(ZPTLine* line, ZPVisual* character, ZPFont* font, int unicodeOnly, int preview, int* changed) {
  ZPText* t = zpVisualAsText(character);
  ZPPage* page = line ? zpTLGetPage(line) : nullptr;
  // Characters without a font, those in a control font and lines without a usable page are passed
  // over with 0, so a walk over mixed text goes on.
  if (!t || !font || !t->font || inControlFont(t) || !page || !page->visPool) return 0;
  if (unicodeOnly && !(t->flags & ZPTEXT_UNICODE)) {
    dvkErrorClear();
    return 0;
  }
  // This array is owned here and has to be freed on every way out that follows, including the
  // early return for a preview.
  ZPCharArray* unicode = zpTextGetUnicode(character);
  if (!unicode) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::vector<uint16_t> codes;
  // With this typing option on, a character flagged as Unicode keeps its codes as they are;
  // otherwise they are mapped into the new font.
  if (zpTypingOptions().unicodeChars && (t->flags & ZPTEXT_UNICODE)) {
    for (uint64_t i = 0; t->chars && i < t->chars->count; i++) codes.push_back(t->chars->chars[i].code);
  } else {
    codes = remap(unicode, font);
  }
  // The first value alone decides whether the font can show the character. An empty array gives 0
  // and skips the search for a substitute.
  ichar first = unicode->count ? unicode->chars[0].unicode : 0;
  ZPFont* target = font;
  if (first && !shows(font, first)) {
    // The order of fallbacks matters: a substitute font comes first, then a preview gives up, and
    // last a ligature is spelled out in the requested font. The codes must be mapped again for a
    // substitute, since they were made for the other font.
    ZPFont* substitute = zpFontFindSubstitute(page->doc, font, first);
    dvkErrorClear();
    if (substitute) {
      target = substitute;
      codes = remap(unicode, substitute);
    } else if (preview) {
      // The preview shows the text as it is rather than boxes of a font that cannot show it.
      if (!shows(t->font, first)) t->flags |= ZPTEXT_UNICODE;
      free(unicode);
      return 0;
    } else if (const char* letters = icharLigatureText(first)) {
      std::vector<uint16_t> spelled;
      bool all = true;
      for (const char* p = letters; *p && all; p++) {
        int32_t code = zpFontGetEditCharCode(font, ichar(static_cast<unsigned char>(*p)));
        // It is all or nothing: if one letter of the ligature cannot be typed, the codes mapped
        // earlier stay. An fi ligature spelled this way leaves one character holding two codes,
        // which the selection functions then separate with zpTLSelectSplitChars.
        if (code < 0) all = false;
        else spelled.push_back(uint16_t(code));
      }
      dvkErrorClear();
      if (all && !spelled.empty()) codes = spelled;
    }
  }
  free(unicode);
  // Compared after the fallbacks, because the substitute may turn out to be the font the character
  // already has.
  if (target == t->font) return 0;
  if (codes.empty()) return 0;  // nothing of the character can be typed in the font
  if (int rc = saveFont(line, t)) return rc;
  if (int rc = putCodes(page, t, codes)) return rc;
  // The codes now belong to the new font, so the flag has to go with the old ones.
  t->flags = uint16_t(t->flags & ~ZPTEXT_UNICODE);
  // Worked out before the font is replaced, as it needs the old font's kind.
  bool fromType3 = (t->font->kind & ZPFONT_KIND_TYPE3) && !(target->kind & ZPFONT_KIND_TYPE3);
  t->font = target;
  if (fromType3) {
    // A Type 3 size lives in its font matrix; the text matrix holds the real one.
    float sx = 0, sy = 0;
    zpMatrixGetScale(&sx, &sy, &t->matrix);
    if (sy > 0) zpTextSetFontSize(t, sy);
  }
  touched(line);
  // Set but never cleared here, so a walk can pass the same variable for all its characters and
  // learn whether any changed. The caller has to start it at 0.
  if (changed) *changed = 1;
  return 0;
}

int zpTLSelectSetFontX(ZPTLSelect* s, ZPFont* font, int keepCodes, int unicodeOnly, int* changed, int preview) {
  if (changed) *changed = 0;
  if (!font) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSelectSetFontX: no font");
    return DVK_ERR_INVALID_ARG;
  }
  if (zpTLSelectSaveSnapshots(s, 2) != 0) return 0;
  int any = 0;
  int rc = eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t) {
    // Swaps the font alone and leaves the codes untouched, so the new font must use the same codes
    // as the old. No character gains codes this way, which is why the split below is skipped.
    if (keepCodes) {
      if (!t->font || inControlFont(t) || t->font == font) return 0;
      if (int err = saveFont(l, t)) return err;
      t->font = font;
      t->flags = uint16_t(t->flags & ~ZPTEXT_UNICODE);
      touched(l);
      any = 1;
      return 0;
    }
    return zpTextSetFont(l, &t->header, font, unicodeOnly, preview, &any);
  });
  if (!keepCodes && !rc) rc = zpTLSelectSplitChars(s);
  zpTLSelectRelayout(s);
  if (changed) *changed = any;
  // Passes 0 for the layout because the selection has just been laid out.
  if (!rc) zpTLSelectMarkChanged(s, 0);
  // A failure leaves its code in the thread's error slot; what changed stays changed.
  return 0;
}

int zpTLSelectSetFont(ZPTLSelect* s, ZPFont* font, int keepCodes, int unicodeOnly, int* changed) {
  return zpTLSelectSetFontX(s, font, keepCodes, unicodeOnly, changed, 0);
}

int zpTLSelectSetFontFamily(ZPTLSelect* s, const char* family, ZPFont** lastFound, int* changed) {
  if (changed) *changed = 0;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!family || !*family || !zpTLSelectGetStart(s, &line, &index)) return 0;
  ZPDoc* doc = docOf(line);
  if (!doc) return 0;
  if (int rc = zpTLSelectSaveSnapshots(s, 2)) return rc;
  // A font handed in through lastFound is reused for as long as its style matches, without a look
  // at its family. The caller must therefore start with null, or with a font of this same family.
  ZPFont* last = lastFound ? *lastFound : nullptr;
  int any = 0;
  int rc = eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t) {
    if (!t->font || inControlFont(t)) return 0;
    // Each character keeps its style within the new family.
    int32_t style = zpFontNameGetStyleCode(nullptr, t->font) & 3;
    // A new lookup is needed just when the style differs from the last character's, so a long run
    // in one style costs one lookup. System fonts are tried first, then the document's own.
    if (!last || (zpFontNameGetStyleCode(nullptr, last) & 3) != style) {
      last = zpSystemFontLoadByFamilyStyle(nullptr, 0, doc, family, style);
      if (!last) last = zpDocFindEditorFont(doc, family, style, 0);
      dvkErrorClear();
      if (!last) {
        DVKERR(DVK_ERR_DOES_NOT_EXIST, zpGStrTr("Font Family '%s' not available"), family);
        // The cast makes this return an int like the others; a lambda with a deduced result type
        // must return the same type everywhere.
        return int(DVK_ERR_DOES_NOT_EXIST);
      }
    }
    return zpTextSetFont(l, &t->header, last, 0, 0, &any);
  });
  if (!rc) rc = zpTLSelectSplitChars(s);
  zpTLSelectRelayout(s);
  if (lastFound) *lastFound = last;
  if (changed) *changed = any;
  return rc;
}

int zpTLSelectApplyStyle(ZPDoc* doc, ZPTLSelect* s, int32_t mask, int32_t values, int* success) {
  if (success) *success = 1;
  // mask names the style bits to change and values gives their new state; bits beyond the lowest
  // two are ignored. Bit 1 is bold, as the simulated bold below shows.
  mask &= 3;
  if (!doc || !mask) return 0;
  if (int rc = zpTLSelectSaveSnapshots(s, 2)) return rc;
  int ok = 1, any = 0;
  int rc = eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t index) {
    if (isMark(t) || isListLabel(t) || !t->font) return 0;
    if ((mask & 1) && !(values & 1) && t->fakeBold) {
      // Bold that was only simulated goes with the simulation.
      if (int err = saveFont(l, t)) return err;
      t->fakeBold = 0;
      touched(l);
      // If bold was all that was asked, dropping the simulation is enough. Otherwise the other
      // style bit still has to be settled through a font.
      if (!(mask & 2)) return 0;
    }
    int32_t present = zpFontNameGetStyleCode(nullptr, t->font) & 3;
    // Bits outside the mask keep their state: present 1 with mask 2 and values 2 gives 3, and
    // present 3 with mask 1 and values 0 gives 2.
    int32_t wanted = (present & ~mask) | (values & mask);
    if (wanted == present) return 0;
    ZPFont* member = zpDocFindStyledFont(doc, t->font, wanted);
    if (!member) {
      // When bold is wanted but no such font exists, the same style without bold is looked for and
      // bold is simulated on it: wanted 3 falls back to a font of style 2. The simulation gets its
      // own record before the font is changed.
      ZPFont* plain = (wanted & 1) ? zpDocFindStyledFont(doc, t->font, wanted & ~1) : nullptr;
      if (plain) {
        if (int err = saveFont(l, t)) return err;
        t->fakeBold = 1;
        touched(l);
        if (plain != t->font) return zpTextSetFont(l, &t->header, plain, 0, 0, &any);
      } else {
        // A missing style is reported through success and is no error: the walk goes on, and the
        // other characters still get their style.
        ok = 0;
      }
      return 0;
    }
    ichar first = zpTLGetUnichar(l, index);
    // Steps through further matching fonts until one shows the character, at most 64 times, so a
    // circular list cannot hold the walk.
    for (int guard = 0; member && first && !shows(member, first) && guard < 64; guard++)
      member = zpDocFindNextSameFont(doc, member);
    dvkErrorClear();
    if (!member) {
      ok = 0;
      return 0;
    }
    return zpTextSetFont(l, &t->header, member, 0, 0, &any);
  });
  if (!rc) rc = zpTLSelectSplitChars(s);
  zpTLSelectRelayout(s);
  if (success) *success = ok;
  return rc;
}

// ---- Case --------------------------------------------------------------------------------------

int zpTLSelectChangeCase(ZPTLSelect* s, int mode) {
  if (mode < 0 || mode > 2) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSelectChangeCase: mode %d", mode);
    return DVK_ERR_INVALID_ARG;
  }
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index)) return 0;
  if (int rc = zpTLSelectSaveSnapshots(s, 2)) return rc;
  // Title case raises a letter after a space; the selection's first letter counts as after one.
  ichar previous = ZPTEXT_BLANK;
  int rc = eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t i) {
    ichar u = zpTLGetUnichar(l, i);
    // Skipped characters still set previous, so that a space held in one of them starts a new word
    // in title case. Characters with several codes are left out because the undo record keeps only
    // the first code.
    if (isMark(t) || isListLabel(t) || inControlFont(t) || !t->chars || t->chars->count != 1) {
      previous = u;
      return 0;
    }
    ichar mapped[2] = {u, 0};
    // Mode 0 is upper case, 1 lower case and 2 title case. In mode 2, "heLLO wORLD" becomes "Hello
    // World": a letter after a space is raised and the others are lowered.
    if (mode == 0 || (mode == 2 && icharIsSpace(previous))) istrToUpper(mapped);
    else istrToLower(mapped);
    previous = mapped[0];
    if (mapped[0] == u) return 0;
    // The character keeps its place, font and attributes and takes the code of the other case; a
    // font that cannot type that case leaves the character as it is.
    int32_t code = (t->flags & ZPTEXT_UNICODE) ? int32_t(mapped[0]) : zpFontGetEditCharCode(t->font, mapped[0]);
    if (code < 0) {
      dvkErrorClear();
      return 0;
    }
    if (int err = saveFont(l, t)) return err;
    t->chars->chars[0].code = uint16_t(code);
    t->chars->chars[0].unicode = uint16_t(code);
    touched(l);
    return 0;
  });
  zpTLSelectRelayout(s);
  return rc;
}

// ---- Colours -----------------------------------------------------------------------------------

namespace {

// The colour to store: as given, or as DeviceRGB when asked to convert.
ZPColour colourToSet(const ZPColour* colour, int convert) {
  ZPColour c = *colour;
  if (convert && c.kind != ZP_CS_DEVICE_RGB) zpColourToRGB(&c, colour);
  return c;
}

int inGroup(ZPTLSelect* s, const char* label, int (*walk)(ZPTLSelect*, const void*), const void* data) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index)) return 0;
  ZPSelect* select = selectOf(line);
  // The start is checked first, so an empty selection opens no group. From here on, success must
  // reach the end mark.
  if (int rc = zpSelectUndoStatus(zpSelectUndoBegin(select, zpGStrTr(label)))) return rc;
  int rc = walk(s, data);
  if (rc) return rc;  // the group stays open for the caller to discard
  zpSelectUndoEndMark(select);
  return 0;
}

// Carries the arguments of setColourWalk through inGroup's untyped pointer. It lives in the
// calling function for the length of the walk.
struct ColourJob {
  ZPColour colour;
  bool fill;
};

int setColourWalk(ZPTLSelect* s, const void* data) {
  const auto* job = static_cast<const ColourJob*>(data);
  if (int rc = zpTLSelectSaveUndo(s)) return rc;
  // Remembers the line marked last, so that neighbouring characters on one line mark it once.
  ZPTLine* lastLine = nullptr;
  return recordThenChange(
      s, [&](ZPText* t) { return !(job->fill ? inControlFont(t) : isMark(t)); },
      [](ZPText* t, ZPTLine* l) { return save(l, &t->header, nullptr, 0, ZPUNDO_TL_COLOURS); },
      [&](ZPText* t, ZPTLine* l) {
        if (l != lastLine) {
          zpTLSetChanged(l);
          lastLine = l;
        }
        ZPPage* page = zpTLGetPage(l);
        if (job->fill) {
          // A useMark of -1 stands for no colour, so the fill or stroke is removed instead of set.
          if (job->colour.useMark == -1) zpVisualRemoveFill(&t->header);
          else if (int err = zpVisualSetFillColour(page, &t->header, &job->colour)) return err;
        } else {
          if (job->colour.useMark == -1) zpVisualRemoveStroke(&t->header);
          else zpVisualSetStrokeColour(&t->header, &job->colour);
        }
        if (page) zpPageSetEdited(page);
        return 0;
      });
}

int removeWalk(ZPTLSelect* s, const void* data) {
  bool fill = *static_cast<const bool*>(data);
  // Characters without the fill or stroke get no record. The test reads just what the character
  // itself has, so removing it from others does not alter the answer in the second walk.
  return recordThenChange(
      s,
      [&](ZPText* t) {
        return !isMark(t) && (fill ? zpVisualIsFilled(&t->header) : zpVisualIsStroked(&t->header));
      },
      [](ZPText* t, ZPTLine* l) { return save(l, &t->header, nullptr, 0, ZPUNDO_TL_COLOURS); },
      [&](ZPText* t, ZPTLine* l) {
        if (fill) zpVisualRemoveFill(&t->header);
        else zpVisualRemoveStroke(&t->header);
        touched(l);
        return 0;
      });
}

}  // namespace

int zpTLSelectSetFillColour(ZPTLSelect* s, const ZPColour* colour, int convert) {
  if (!colour) return 0;
  ColourJob job{colourToSet(colour, convert), true};
  return inGroup(s, "change colour", setColourWalk, &job);
}

int zpTLSelectSetStrokeColour(ZPTLSelect* s, const ZPColour* colour, int convert) {
  if (!colour) return 0;
  ColourJob job{colourToSet(colour, convert), false};
  return inGroup(s, "stroke colour", setColourWalk, &job);
}

int zpTLSelectRemoveFill(ZPTLSelect* s) {
  // removeWalk reads the pointer as a bool, so the variable it points to has to be exactly that
  // type.
  static const bool kFill = true;
  return inGroup(s, "change colour", removeWalk, &kFill);
}

int zpTLSelectRemoveStroke(ZPTLSelect* s) {
  static const bool kStroke = false;
  return inGroup(s, "remove stroke colour", removeWalk, &kStroke);
}

int zpTLSelectSetLineWidth(ZPTLSelect* s, float width) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index)) return 0;
  // All lines of the galley are marked as changed, including those outside the selection; the walk
  // ends where the next line belongs to another galley.
  if (ZPTextGalley* galley = line->galley) {
    int32_t guard = 0;
    for (ZPTLine* l = zpGalleyGetFirstLine(galley); l && l->galley == galley && guard < 1000000; l = l->next, guard++)
      zpTLSetChanged(l);
  }
  return eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t) {
    t->lineWidth = width;
    uint8_t keep = uint8_t(t->renderMode & 0x10);
    // In PDF text rendering 1 strokes the outline and 2 fills and strokes, so a filled character
    // keeps its fill. The 0x10 bit is carried over: 0x10 on a filled character becomes 0x12.
    t->renderMode = uint8_t(keep | (zpVisualIsFilled(&t->header) ? 2 : 1));
    zpTLSetChanged(l);
    return 0;
  });
}

// ---- Change stamps -----------------------------------------------------------------------------

int zpTLSelectMarkChanged(ZPTLSelect* s, int relayout) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(s, &line, &index)) return 0;
  ZPDoc* doc = docOf(line);
  if (doc) {
    ZPObj ci;
    // The paragraphs get the document's current change number under "CI", then the characters are
    // stamped. A paragraph that already holds this number is left alone, so passing relayout does
    // not by itself force a new layout.
    zpObjSetInt(zpDocChanges(doc)->changeNumber, &ci);
    if (int rc = zpTLSelectSetParaAttr(s, "CI", &ci, relayout)) return rc;
  }
  return eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t) {
    zpTextStampChangeId(doc, &t->header);
    touched(l);
    return 0;
  });
}

// ---- Not in this version -----------------------------------------------------------------------


// ---- Private keys ------------------------------------------------------------------------------

namespace {

// Null, the empty name or string, false and zero: values that mean "no key".
bool isEmptyValue(const ZPObj* v) {
  switch (v->kind) {
    case ZPOBJ_NULL: return true;
    case ZPOBJ_NAME: {
      const char* text = zpNameGetStr(v->payload.name);
      return !text || !*text;
    }
    case ZPOBJ_STRING: return !v->payload.str || v->payload.str->length == 0;
    case ZPOBJ_BOOL:
    // Booleans share the integer's payload, so one test serves both. Kinds not listed, such as
    // arrays and dictionaries, are never taken as empty.
    case ZPOBJ_INT: return v->payload.i == 0;
    case ZPOBJ_REAL: return v->payload.f == 0;
    default: return false;
  }
}

}  // namespace

int zpTLSelectSetCharKey(ZPTLSelect* s, const char* key, const ZPObj* value) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!key || !*key || !zpTLSelectGetStart(s, &line, &index)) return 0;
  ZPDoc* doc = docOf(line);
  if (!doc) return 0;
  if (ZPPage* page = zpTLGetPage(line)) zpPageSetEdited(page);
  const ZPName* name = zpNameIntern(key);
  if (!name) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // An empty value removes the key. The dictionary itself stays with the character, even if
  // nothing is left in it, and a line is marked only if the key was there.
  if (!value || isEmptyValue(value)) {
    return eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t) {
      if (t->privateDict && zpDictFind(t->privateDict, name)) {
        zpDictRemove(t->privateDict, name);
        zpTLSetChanged(l);
      }
      return 0;
    });
  }
  bool isFid = std::strcmp(key, "FID") == 0;
  return eachChar(s, [&](ZPText* t, ZPTLine* l, int32_t) {
    if (!t->privateDict) {
      t->privateDict = zpDictCreate(doc);
      if (!t->privateDict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    } else if (isFid) {
      // Field ids belong to one field: characters that share the dictionary keep theirs.
      ZPObj* present = zpDictProbe(t->privateDict, "FID");
      // If two characters share a dictionary with field id 4 and the first is given 5, it gets a
      // copy and the second keeps 4. An equal id needs no copy.
      if (present && !zpObjEqual(present, value)) {
        ZPDict* own = zpDictCopy(t->privateDict);
        if (!own) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        t->privateDict = own;
      }
    }
    zpTLSetChanged(l);
    // Except for a differing field id, the value goes into the present dictionary in place, so all
    // characters holding that same dictionary see it.
    return zpDictPut(t->privateDict, name, value);
  });
}

namespace {
// After a change that an export page's statistics were gathered before: at the first character
// whose font and size the statistics do not know, they are forgotten (to be gathered again).
void checkStats(ZPTLSelect* selection, void* stats) {
  if (!stats) return;
  zpTLSelectEnumChars(
      selection,
      [](ZPVisual* v, ZPTLine*, int32_t, void* data) {
        ZPText* t = zpVisualAsText(v);
        // Special fonts are passed over, so they cannot cause the statistics to be dropped.
        if (!t || !t->font || zpFontIsSpecial(t->font)) return 0;
        char name[DVK_STATS_FONT_BYTES], scratch[DVK_STATS_FONT_BYTES];
        fontNameWithoutSubset(t->font, name, scratch);
        auto* doc = static_cast<DVKDoc*>(data);
        // A result of 0 or more means that this pairing of size and font is known. The name is
        // compared without its subset part, as prepared above.
        if (statsFindFont(doc, zpTextGetFontSize(v), name) >= 0) return 0;
        statsReset(doc);
        return 1;  // the walk stops
      },
      stats);
  dvkErrorClear();
}
}  // namespace

// Differs from the other function of this name by its parameters: this one takes the statistics
// and no preview setting. The statistics are examined after the change, since it is the new fonts
// and sizes that must be known to them.
int zpTLSelectSetFontX(ZPTLSelect* selection, ZPFont* font, int keepCodes, int unicodeOnly, void* stats) {
  int changed = 0;
  if (int rc = zpTLSelectSetFont(selection, font, keepCodes, unicodeOnly, &changed)) return rc;
  checkStats(selection, stats);
  return 0;
}

int zpTLSelectSetFontSizeX(ZPTLSelect* selection, float size, void* stats) {
  if (int rc = zpTLSelectSetFontSize(selection, size)) return rc;
  checkStats(selection, stats);
  return 0;
}

int zpTLSelectSetScriptX(ZPTLSelect* selection, int script, void* stats) {
  // Putting text into script changes its size, so the statistics may lack the new pairing even
  // though the font is the same. After an error they are left as they were.
  if (int rc = zpTLSelectSetSuperScript(selection, script)) return rc;
  checkStats(selection, stats);
  return 0;
}
