/*
 * Turns changes of character format into the start and end texts of an output style. The style
 * holds what is open at the moment; charFormatOfWord works out what a word wants, charFormatClose
 * ends what no longer fits, and charFormatOpen starts what is missing. Closing has to come first,
 * because opening skips whatever the state still shows as open. Nesting levels order the texts:
 * low levels are outer, so they start first and end last.
 */
#include "export/dvkcharmarkup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/dvkcharformat.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkstats.h"
#include "analysis/dvkwords.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkstyle.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptext.h"

namespace {

// Positions in the style's character markup list.
enum : int32_t {
  kBold = 0, kItalic = 1, kMono = 2, kSerif = 3, kSans = 4, kSuper = 5, kSub = 6, kHighlight = 7,
  kColour = 8, kColourId = 9,
};

// The markup entry of each style bit, in the order open bits are closed.
struct BitMarkup {
  uint32_t bit;
  int32_t entry;
};
constexpr BitMarkup kCloseOrder[] = {
    {DVK_STYLE_BOLD, kBold},       {DVK_STYLE_HIGHLIGHT, kHighlight}, {DVK_FORMAT_SUPERSCRIPT, kSuper},
    {DVK_FORMAT_SUBSCRIPT, kSub},  {DVK_STYLE_ITALIC, kItalic},       {DVK_STYLE_SERIF, kSerif},
    {DVK_STYLE_SANS_SERIF, kSans}, {DVK_STYLE_MONOSPACED, kMono},
};
constexpr BitMarkup kOpenOrder[] = {
    {DVK_FORMAT_SUPERSCRIPT, kSuper}, {DVK_FORMAT_SUBSCRIPT, kSub},    {DVK_STYLE_BOLD, kBold},
    {DVK_STYLE_HIGHLIGHT, kHighlight}, {DVK_STYLE_ITALIC, kItalic},    {DVK_STYLE_SERIF, kSerif},
    {DVK_STYLE_SANS_SERIF, kSans},     {DVK_STYLE_MONOSPACED, kMono},
};

// The level that means nothing has to close: markup nested at up to 100 stays open when it is
// still wanted.
constexpr int32_t kNoLevel = 100;

// The index is not checked against the list. A style without character markup gives null, which
// nestingOf reads as level 0.
const DVKMarkupEntry* charEntry(const DVKStyle* style, int32_t index) {
  return style && style->charMarkup ? &style->charMarkup[index] : nullptr;
}

int32_t nestingOf(const DVKMarkupEntry* entry) { return entry ? entry->nesting : 0; }

// Bands count from 1 and the last one is bands[bandCount], so slot 0 is never used here; band 0
// stands for no band markup and gives null.
const DVKMarkupEntry* bandEntry(const DVKStyle* style, int32_t band) {
  if (!style || !style->bands || band < 1 || band > style->bandCount) return nullptr;
  return &style->bands[band];
}

// One markup to write, with the level that orders it.
struct Pending {
  const ichar* text;
  int32_t nesting;
};

// The stable sort keeps equal levels in the order they were queued, and the reversal for closing
// turns those ties round too. Outside markup mode 1 nothing is written, yet the callers still
// update the style's state. The first failing write stops the rest.
int writeAll(DVKDoc* doc, DVKStyle* style, std::vector<Pending>& list, bool descending) {
  std::stable_sort(list.begin(), list.end(), [](const Pending& a, const Pending& b) { return a.nesting < b.nesting; });
  if (descending) std::reverse(list.begin(), list.end());
  if (style->markupMode != 1) return 0;
  for (const Pending& p : list) {
    if (!p.text || !*p.text) continue;
    if (int rc = outputMacroText(doc, style, p.text)) return rc;
  }
  return 0;
}

Runway* runwayOf(DVKDoc* doc) { return doc ? doc->runway : nullptr; }

}  // namespace

// Puts the state back to nothing open without writing any end text, so markup that is still open
// must be closed beforehand. The -1 values differ from real font indexes and class ids, which
// makes the next comparison see a change.
void dvkStyleResetFormatting(DVKStyle* style) {
  if (!style) return;
  style->openBits = 0;
  style->currentBand = 0;
  style->currentColour = 0;
  style->currentFontIndex = -1;
  style->currentFootnote = 0;
  style->currentEntity = DVK_ENTITY_NONE;
  style->currentClassSpan = -1;
  style->currentLink = nullptr;
}

// Finds the outermost level at which something must end; markup nested deeper has to end with it,
// even if still wanted. With colour at level 2 and bold at 3, a colour change under lasting bold
// gives 2, so charFormatClose ends bold as well and charFormatOpen starts it again inside the new
// colour.
int32_t charFormatCloseLevel(const DVKStyle* style, const DVKCharFormat* want, int32_t classId, int classMode) {
  if (!style || !want) return kNoLevel;
  int32_t level = kNoLevel;
  // A link that begins counts as a change just like one that ends, so deeper markup closes first
  // and can reopen inside the link. The colour test below works the same way.
  if (want->link != style->currentLink) level = std::min(kNoLevel, style->links[DVK_LINK_WEB].nesting);
  // In class mode bold, italic, font and colour are not compared; only the link, the class span
  // and raised or lowered text decide.
  if (classMode) {
    if (style->currentClassSpan != -1 && classId != style->currentClassSpan)
      level = std::min(level, nestingOf(charEntry(style, 11)));
    for (const BitMarkup& b : {BitMarkup{DVK_FORMAT_SUBSCRIPT, kSub}, BitMarkup{DVK_FORMAT_SUPERSCRIPT, kSuper}})
      if ((style->openBits & b.bit) && !(want->bits & b.bit)) level = std::min(level, nestingOf(charEntry(style, b.entry)));
    return level;
  }
  for (const BitMarkup& b : kCloseOrder)
    if ((style->openBits & b.bit) && !(want->bits & b.bit)) level = std::min(level, nestingOf(charEntry(style, b.entry)));
  if (want->fontIndex != style->currentFontIndex && style->currentBand > 0)
    level = std::min(level, nestingOf(bandEntry(style, style->currentBand)));
  if (want->colour != style->currentColour) level = std::min(level, nestingOf(charEntry(style, kColour)));
  return level;
}

int charFormatClose(DVKDoc* doc, DVKStyle* style, const DVKCharFormat* want) {
  if (!style || !want) return 0;
  const int32_t level = charFormatCloseLevel(style, want, -1, 0);
  std::vector<Pending> closing;
  Runway* runway = runwayOf(doc);
  bool entityClosed = false;
  // Queued first and at level 0, the entity's end comes after the other ends of level 0 or higher
  // once the list is reversed.
  if (style->currentEntity != DVK_ENTITY_NONE && want->entity != style->currentEntity) {
    const ichar* start = nullptr;
    const ichar* end = nullptr;
    if (entityGetMarkup(runway, style->currentEntity, &start, &end) == 0) closing.push_back({end, 0});
    entityClosed = true;
  }
  uint32_t keep = style->openBits;
  for (const BitMarkup& b : kCloseOrder) {
    if (!(style->openBits & b.bit)) continue;
    const DVKMarkupEntry* entry = charEntry(style, b.entry);
    // What stays wanted closes only when markup below it closes.
    if ((want->bits & b.bit) && level >= nestingOf(entry)) continue;
    closing.push_back({entry ? entry->end : nullptr, nestingOf(entry)});
    keep &= ~b.bit;
  }
  bool bandClosed = false;
  if (style->currentBand > 0) {
    const DVKMarkupEntry* entry = bandEntry(style, style->currentBand);
    // Size 0 forces the band shut even when the font index matches, which charFormatCloseAll
    // relies on.
    if (want->fontIndex != style->currentFontIndex || level < nestingOf(entry) || want->size == 0) {
      closing.push_back({entry ? entry->end : nullptr, nestingOf(entry)});
      bandClosed = true;
    }
  } else if (want->fontIndex != style->currentFontIndex || want->size == 0) {
    bandClosed = true;  // an open band 0 closes nothing
  }
  bool colourClosed = false;
  if (style->currentColour != 0 &&
      (want->colour != style->currentColour || level < nestingOf(charEntry(style, kColour)))) {
    const DVKMarkupEntry* id = charEntry(style, kColourId);
    const DVKMarkupEntry* colour = charEntry(style, kColour);
    closing.push_back({id ? id->end : nullptr, nestingOf(id)});
    closing.push_back({colour ? colour->end : nullptr, nestingOf(colour)});
    colourClosed = true;
  }
  bool linkClosed = false;
  if (style->currentLink && (want->link != style->currentLink || level < style->links[DVK_LINK_WEB].nesting)) {
    closing.push_back({style->links[DVK_LINK_WEB].end, style->links[DVK_LINK_WEB].nesting});
    linkClosed = true;
  }
  // The end texts are written while the state still names what they close: the colour and band
  // macros read it.
  int rc = writeAll(doc, style, closing, true);
  // The state moves on even after a failed write, so the same end texts are not tried again; the
  // error still goes back.
  style->openBits = keep;
  if (bandClosed) {
    style->currentBand = 0;
    // With no font index on record, charFormatOpen picks and opens a band afresh, even for the
    // same font.
    style->currentFontIndex = -1;
  }
  if (colourClosed) style->currentColour = 0;
  if (linkClosed) style->currentLink = nullptr;
  if (entityClosed) style->currentEntity = DVK_ENTITY_NONE;
  return rc;
}

// Here the state changes while the texts are being queued, so macros in the start texts already
// read the new link, band and colour. In charFormatClose the order is the opposite.
int charFormatOpen(DVKDoc* doc, DVKStyle* style, const DVKCharFormat* want) {
  if (!style || !want) return 0;
  std::vector<Pending> opening;
  Runway* runway = runwayOf(doc);
  if (want->entity != DVK_ENTITY_NONE && want->entity != style->currentEntity) {
    const ichar* start = nullptr;
    const ichar* end = nullptr;
    if (entityGetMarkup(runway, want->entity, &start, &end) == 0) opening.push_back({start, 0});
    style->currentEntity = want->entity;
  }
  if (want->link && want->link != style->currentLink) {
    opening.push_back({style->links[DVK_LINK_WEB].start, style->links[DVK_LINK_WEB].nesting});
    style->currentLink = want->link;
  }
  for (const BitMarkup& b : kOpenOrder) {
    if (!(want->bits & b.bit) || (style->openBits & b.bit)) continue;
    const DVKMarkupEntry* entry = charEntry(style, b.entry);
    opening.push_back({entry ? entry->start : nullptr, nestingOf(entry)});
    style->openBits |= b.bit;
  }
  if (want->fontIndex != style->currentFontIndex) {
    // A size of 0 gives band 0, which has no markup; the font index is stored all the same, so the
    // next word in that font skips this step.
    const int32_t band = want->size > 0 ? fontBandForSize(doc, style, want->size) : 0;
    style->currentFontIndex = want->fontIndex;
    style->currentBand = band;
    if (const DVKMarkupEntry* entry = bandEntry(style, band)) opening.push_back({entry->start, entry->nesting});
  }
  if (want->colour != style->currentColour) {
    style->currentColour = want->colour;
    // Colour 0 is recorded but has no markup of its own, which is why charFormatClose has nothing
    // to end for it.
    if (want->colour != 0) {
      const DVKMarkupEntry* id = charEntry(style, kColourId);
      const DVKMarkupEntry* colour = charEntry(style, kColour);
      opening.push_back({id ? id->start : nullptr, nestingOf(id)});
      opening.push_back({colour ? colour->start : nullptr, nestingOf(colour)});
    }
  }
  return writeAll(doc, style, opening, false);
}

int charFormatCloseAll(DVKDoc* doc, DVKStyle* style) {
  if (!style) return 0;
  DVKCharFormat none{0, -1, 0, 0, nullptr, DVK_ENTITY_NONE, 0};
  // Everything open is below level 100 only when asked to: close by wanting nothing.
  const int rc = charFormatClose(doc, style, &none);
  // Also clears the footnote and class span fields, which charFormatClose leaves alone.
  dvkStyleResetFormatting(style);
  return rc;
}

// Band 1 holds the largest sizes and bandCount the smallest, with body text in the normal band.
// Take 5 bands, normal 3, body 10, largest 22 and smallest 4. Size 18 is two steps of 4 above
// body, so band 1; size 7 is one whole step of 2 above the smallest, so band 4.
int32_t fontBandForSize(DVKDoc* doc, const DVKStyle* style, float size) {
  if (!style || style->bandCount <= 0) return 0;
  const int32_t count = style->bandCount;
  const int32_t normal = std::clamp(style->normalBand, 1, count);
  const DVKDocStats* stats = doc ? statsGet(doc) : nullptr;
  // Without a usable body size there is nothing to measure against, so any size is normal.
  if (!stats || !(stats->bodySize > 0)) return normal;
  const float body = stats->bodySize;
  const float largest = std::max(stats->largestSize, body);
  const float smallest = std::min(stats->smallestSize > 0 ? stats->smallestSize : body, body);
  const float x = std::min(size, largest);
  int32_t band = normal;
  // Sizes within half a unit of the body size stay in the normal band, so small differences cause
  // no markup.
  if (x > body + 0.5f) {
    const float step = (largest - body) / static_cast<float>(normal);
    band = step > 0 ? normal - static_cast<int32_t>((x - body) / step) : normal;
  } else if (x < body - 0.5f) {
    const float step = (body - smallest) / static_cast<float>(count - normal + 1);
    band = step > 0 ? count - static_cast<int32_t>((x - smallest) / step) : count;
  }
  // The largest size itself works out as band 0 (3 minus 3 steps in the example above) and is
  // brought back to 1.
  return std::clamp(band, 1, count);
}

// Fills in style bits, size, font index and colour; link and entity keep their empty values for
// the caller to set. A null word leaves the whole format empty.
void charFormatOfWord(DVKDoc* doc, const DVKStyle* style, const DVKWord* word, uint8_t runFlags, DVKCharFormat* out) {
  *out = DVKCharFormat{0, -1, 0, 0, nullptr, DVK_ENTITY_NONE, 0};
  if (!word) return;
  Runway* runway = runwayOf(doc);
  uint32_t bits = static_cast<uint32_t>(fontStyleBits(word->font, word->fontKey, runway));
  // Bold made by printing a word several times over itself reads as bold.
  if (word->fakeBold) bits |= DVK_STYLE_BOLD;
  bits |= (runFlags | word->flags) & (DVK_FORMAT_SUPERSCRIPT | DVK_FORMAT_SUBSCRIPT);
  if (word->visual && zpTextIsSkewed(word->visual)) bits |= DVK_STYLE_ITALIC;
  // HIGHLIGHT marks the words written while its count lasts (the galley writer counts it down).
  if (runway && runway->highlightCount > 0) bits |= DVK_STYLE_HIGHLIGHT;
  out->bits = bits;
  out->size = word->size;
  out->fontIndex = doc && word->fontKey ? statsFindFont(doc, word->size, word->fontKey) : -1;
  uint32_t colour = static_cast<uint32_t>(word->colour) & 0xFFFFFFu;
  // Near-white text is darkened to a light grey when all three channels exceed 0xBF: 0xFFFFE0
  // becomes 0xBFBFBF, while 0xFFFF80 stays because its last channel is low.
  if (doc && (doc->features & DVK_FEATURE_CROP_WHITE) && ((colour >> 16) & 0xFF) > 0xBF && ((colour >> 8) & 0xFF) > 0xBF &&
      (colour & 0xFF) > 0xBF)
    colour = 0xBFBFBF;
  out->colour = colour;
  (void)style;
}

// Captures the markup as text instead of sending it to the output, but the style's state advances
// as if it had been written, so the result must be used once and in order. An empty string means
// no markup; null means a failure.
ichar* charFormatMarkupForRun(DVKDoc* doc, DVKStyle* style, const DVKWord* word, uint8_t runFlags) {
  Runway* runway = runwayOf(doc);
  if (!style || !word || !word->fontKey || !runway) return istrdup(u"");
  DVKCharFormat want;
  charFormatOfWord(doc, style, word, runFlags, &want);
  if (want.fontIndex < 0) return istrdup(u"");
  DVKNozzle* memory = dvkMemNozzleCreate(runway);
  if (!memory) return nullptr;
  if (int rc = runwayPushNozzle(runway, memory)) {
    // The nozzle was not pushed, so it is closed directly here.
    memory->close(memory);
    (void)rc;
    return nullptr;
  }
  int rc = charFormatClose(doc, style, &want);
  if (!rc) rc = charFormatOpen(doc, style, &want);
  int64_t length = 0;
  // The text is fetched before the nozzle is popped, and the pop happens after a failure too, so
  // that later output goes where it went before.
  ichar* text = rc ? nullptr : dvkMemNozzleGetText(memory, &length);
  runwayPopNozzle(runway);
  if (!rc && !text) return istrdup(u"");
  return text;
}
