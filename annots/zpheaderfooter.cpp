/*
 * Computes where a header or footer box lies on a page, and turns an item's text with bracketed
 * macros into the text one page shows. zpHeaderFooterExpandText drives the text side: it cuts the
 * text into runs, classifies each run, has the macro runs replaced by field texts and joins the
 * pieces. Numbers and formats come from the first item, so its current number, page count and
 * Bates number must be set for the page before the call. Nothing is kept between calls, and the
 * texts returned are malloc blocks the caller frees.
 */
#include "annots/zpheaderfooter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "document/dvkheaderitem.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"

// Page coordinates grow upward, so a top box hangs down from the page's top edge. With 36 point
// margins on a 612 x 792 page, position 3 gives top 756, bottom 556, right 576 and left 176.
ZPRect* zpHeaderFooterBox(const DVKHeaderItem* s, const ZPRect* page, ZPRect* out) {
  if (!out || !s || !page) return nullptr;
  // Only 5, 6 and 7 are bottom positions; a value outside the known ones falls to the top here and
  // to the left in the switch.
  const bool top = s->position < 5 || s->position > 7;
  out->top = top ? page->top - s->marginTop : page->bottom + s->marginBottom + ZP_HEADER_BOX_HEIGHT;
  out->bottom = out->top - ZP_HEADER_BOX_HEIGHT;
  switch (s->position) {
    case 3:
    case 6:
      out->right = page->right - s->marginRight;
      out->left = out->right - ZP_HEADER_BOX_WIDTH;
      break;
    case 4:
    case 7:
      // Centred text is centred on the whole page width: the side margins do not apply.
      out->left = page->left;
      out->right = page->right;
      break;
    default:
      out->left = page->left + s->marginLeft;
      out->right = out->left + ZP_HEADER_BOX_WIDTH;
      break;
  }
  return out;
}

// The grouping must stay the same as in the switch of zpHeaderFooterBox: the drawing code picks
// the box edge to align to by this letter.
char zpHeaderFooterAlignLetter(int position) {
  switch (position) {
    case 3:
    case 6: return 'R';
    case 4:
    case 7: return 'C';
    default: return 'L';
  }
}

// The item's colours are not released here.
void zpHeaderFooterSettingsFree(DVKHeaderItem* s) {
  if (!s) return;
  dvkBufferFree(s->textBuffer);
  dvkBufferFree(s->savedTextBuffer);
  free(s->text);
  s->textBuffer = nullptr;
  s->savedTextBuffer = nullptr;
  s->text = nullptr;
}

// ---- Field macros ---------------------------------------------------------------------------------

namespace {

// An empty text still gives a block holding just the terminator, so NULL means out of memory and
// nothing else.
ichar* heapCopy(const std::u16string& text) {
  auto* out = static_cast<ichar*>(malloc((text.size() + 1) * sizeof(ichar)));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpHeaderFooter");
    return nullptr;
  }
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return out;
}

// The bound is tested before the unit is read, so an array filled to its end without a terminator
// is not overrun.
size_t istrnlen16(const ichar* text, size_t most) {
  size_t n = 0;
  while (n < most && text[n]) n++;
  return n;
}

std::u16string fromAscii(const char* text) {
  std::u16string out;
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a wrong code
  // unit.
  for (; *text; text++) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return out;
}

// The order is that of ZP_HEADER_FIELD_PAGENUM to ZP_HEADER_FIELD_DOCNUM: a name's index plus one
// is its kind.
const char* const kMacroNames[] = {"[PAGENUM]", "[BATES]", "[DATE]", "[PAGECOUNT]", "[DOCCOUNT]", "[DOCNUM]"};

}  // namespace

// "Page [PAGENUM] of [PAGECOUNT]" becomes "Page ", "[PAGENUM]", " of " and "[PAGECOUNT]". No
// character is dropped, so the runs joined again give the text; whether a bracketed run is a known
// macro is decided later.
ichar** zpHeaderSplitTextIntoMacros(const ichar* text, int32_t* count) {
  if (count) *count = 0;
  if (!text || !*text) {
    DVKERR(1, "%s", "zpHeaderSplitTextIntoMacros");
    return nullptr;
  }
  std::vector<std::u16string> runs;
  std::u16string pending;
  bool inMacro = false;
  for (const ichar* p = text; *p; p++) {
    if (*p == u'[') {
      // Outside a macro '[' ends the plain run; inside one, what was gathered since the last '['
      // was plain text after all.
      if (!pending.empty()) runs.push_back(pending);
      pending.assign(1, u'[');
      inMacro = true;
    } else if (*p == u']' && inMacro) {
      pending += u']';
      runs.push_back(pending);
      pending.clear();
      inMacro = false;
    } else {
      // A ']' with no open '[' also lands here and stays plain text.
      pending += *p;
    }
  }
  // The rest may be an unclosed '[' with what follows it, kept as text.
  if (!pending.empty()) runs.push_back(pending);
  // The text has at least one character, so there is at least one run and the size asked for is
  // not zero.
  auto* out = static_cast<ichar**>(calloc(runs.size(), sizeof(ichar*)));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpHeaderSplitTextIntoMacros");
    return nullptr;
  }
  for (size_t i = 0; i < runs.size(); i++) {
    if (!(out[i] = heapCopy(runs[i]))) {
      // Only the i runs copied so far are released.
      zpHeaderRunsFree(out, static_cast<int32_t>(i));
      return nullptr;
    }
  }
  if (count) *count = static_cast<int32_t>(runs.size());
  return out;
}

void zpHeaderRunsFree(ichar** runs, int32_t count) {
  if (!runs) return;
  for (int32_t i = 0; i < count; i++) free(runs[i]);
  free(runs);
}

// The match is case-sensitive and takes the brackets in, so "[pagenum]" or an unknown name is
// printed as typed.
int zpHeaderFooterFieldKind(const ichar* run) {
  if (!run) return ZP_HEADER_FIELD_TEXT;
  char utf8[100];
  if (istrtoUTF8Short(run, utf8) < 0) return ZP_HEADER_FIELD_TEXT;
  for (int i = 0; i < 6; i++)
    if (strcmp(utf8, kMacroNames[i]) == 0) return i + 1;
  return ZP_HEADER_FIELD_TEXT;
}

// With number 7 and count 12, "%03d of %d" gives "007 of 12".
int zpHeaderFooterFormatNumber(const ichar* format, int32_t number, int32_t count, ichar* out, size_t outSize) {
  if (!out || outSize == 0) return 1;
  std::u16string text;
  int used = 0;
  const ichar* p = format ? format : u"%d";
  while (*p) {
    if (*p != u'%') {
      text += *p++;
      continue;
    }
    if (p[1] == u'%') {
      text += u'%';
      p += 2;
      continue;
    }
    // %[flags][width]d, read by hand: the format comes from the user or a settings file.
    const ichar* q = p + 1;
    bool left = false, zero = false, plus = false;
    for (;; q++) {
      if (*q == u'-') left = true;
      else if (*q == u'0') zero = true;
      else if (*q == u'+') plus = true;
      else break;
    }
    int width = 0;
    while (*q >= u'0' && *q <= u'9' && width <= 20) width = width * 10 + (*q++ - u'0');
    // The width loop stops once the value passes 20, so a long row of digits cannot overflow it. A
    // third %d is refused here as well, there being only two values.
    if (*q != u'd' || width > 20 || used >= 2) {
      text += *p++;  // not a conversion of ours: the '%' stays as text
      continue;
    }
    // 64 bits, so that negating the lowest int32_t does not overflow.
    int64_t value = used++ == 0 ? number : count;
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string sign = value < 0 ? "-" : plus ? "+" : "";
    std::string field;
    // The sign counts towards the width: -5 under "%04d" becomes "-005".
    size_t length = sign.size() + digits.size();
    size_t pad = static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
    // '-' wins over '0', as in printf.
    if (left) field = sign + digits + std::string(pad, ' ');
    else if (zero) field = sign + std::string(pad, '0') + digits;
    else field = std::string(pad, ' ') + sign + digits;
    text += fromAscii(field.c_str());
    p = q + 1;
  }
  size_t n = std::min(text.size(), outSize - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
  out[n] = 0;
  return n < text.size() ? 1 : 0;
}

// Prefix "AB", number 42, 6 digits and suffix "X" give "AB000042X"; a number longer than its
// digits is written whole.
ichar* dvkFieldMacroGenBatesNumber(const DVKHeaderItem* first) {
  if (!first) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkFieldMacroGenBatesNumber");
    return nullptr;
  }
  std::u16string text(first->batesPrefix, istrnlen16(first->batesPrefix, DVK_HEADER_TEXT_SIZE));
  int64_t n = first->batesNumber;
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Padding is bounded by the field's own size: digits read from a settings file may be anything.
  int32_t width = std::min<int32_t>(first->batesDigits, 64);
  if (n < 0) text += u'-';
  // The sign takes one of the digits, so -42 with 6 digits is "-00042". Testing width first keeps
  // a negative one from turning huge in the cast.
  if (width > 0 && static_cast<size_t>(width) > digits.size() + (n < 0 ? 1 : 0))
    text.append(static_cast<size_t>(width) - digits.size() - (n < 0 ? 1 : 0), u'0');
  text += fromAscii(digits.c_str());
  text.append(first->batesSuffix, istrnlen16(first->batesSuffix, DVK_HEADER_TEXT_SIZE));
  return heapCopy(text);
}

// Without a run the document counts as number 1 of 1.
ichar* zpHeaderFooterFieldText(const DVKHeaderItem* first, int kind, const ZPHeaderFooterRun* run) {
  if (!first) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpHeaderFooterFieldText");
    return nullptr;
  }
  ichar buffer[DVK_HEADER_TEXT_SIZE];
  const ichar* format = first->pageNumberFormat[0] ? first->pageNumberFormat : u"%d";
  switch (kind) {
    case ZP_HEADER_FIELD_PAGENUM:
      zpHeaderFooterFormatNumber(format, first->currentNumber, first->pageCount, buffer, DVK_HEADER_TEXT_SIZE);
      return heapCopy(buffer);
    case ZP_HEADER_FIELD_BATES: return dvkFieldMacroGenBatesNumber(first);
    case ZP_HEADER_FIELD_DATE: {
      char text[DVK_HEADER_TEXT_SIZE] = "";
      char pattern[DVK_HEADER_TEXT_SIZE + 1];
      // The precision bounds how much of the date format is read; an empty format falls back to
      // the locale's own date.
      snprintf(pattern, sizeof pattern, "%.*s", DVK_HEADER_TEXT_SIZE - 1, first->dateFormat[0] ? first->dateFormat : "%x");
      time_t now = time(nullptr);
      struct tm local{};
      localtime_r(&now, &local);
      // strftime returns 0 when the result does not fit and leaves the buffer undefined, so the
      // date becomes an empty text.
      if (strftime(text, sizeof text, pattern, &local) == 0) text[0] = 0;
      ichar* out = utf8toistrAlloc(text);
      if (!out) DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpHeaderFooterFieldText");
      return out;
    }
    case ZP_HEADER_FIELD_PAGECOUNT:
    case ZP_HEADER_FIELD_DOCCOUNT:
    case ZP_HEADER_FIELD_DOCNUM: {
      int32_t n = kind == ZP_HEADER_FIELD_PAGECOUNT ? first->pageCount
                  : kind == ZP_HEADER_FIELD_DOCCOUNT ? (run ? run->documentCount : 1)
                                                     : (run ? run->documentNumber : 1);
      // The same value fills both conversions: a format "%d/%d" shows 12 pages as "12/12".
      zpHeaderFooterFormatNumber(format, n, n, buffer, DVK_HEADER_TEXT_SIZE);
      return heapCopy(buffer);
    }
    default: return nullptr;
  }
}

// Only a negative index is refused; the caller keeps it below the number of items. Replaced text
// is not scanned again, so a macro name inside a Bates prefix is printed as it stands.
ichar* zpHeaderFooterExpandText(const DVKHeaderItem* items, int32_t index, const ZPHeaderFooterRun* run) {
  if (!items || index < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpHeaderFooterExpandText");
    return nullptr;
  }
  int32_t count = 0;
  ichar** runs = zpHeaderSplitTextIntoMacros(items[index].text, &count);
  if (!runs) return nullptr;
  std::u16string text;
  bool ok = true;
  for (int32_t i = 0; i < count && ok; i++) {
    int kind = zpHeaderFooterFieldKind(runs[i]);
    if (kind == ZP_HEADER_FIELD_TEXT) {
      text += runs[i];
      continue;
    }
    ichar* field = zpHeaderFooterFieldText(&items[0], kind, run);
    // One failed field ends the loop, and the text gathered so far is dropped rather than returned
    // with a gap.
    if (!field) ok = false;
    else text += field;
    free(field);
  }
  zpHeaderRunsFree(runs, count);
  return ok ? heapCopy(text) : nullptr;
}
