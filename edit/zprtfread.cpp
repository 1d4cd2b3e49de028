/*
 * Turns RTF bytes into UTF-16 text and runs of uniform format. zpRTFParseRuns clears the output
 * and drives one Reader, whose loop keeps a stack with one State per open group, so a format or
 * destination set inside a group ends with it. Font and colour table entries are gathered on the
 * way and looked up when emit builds a run, so the tables have to come before the text that uses
 * them. Bytes from 0x80 up wait in pending_ until flush decodes them in the current font's code
 * page, which has to happen before the state changes.
 */
#include "edit/zprtfread.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string_view>

#include "edit/zpstyledchar.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

constexpr const char* kTooDeep = "The clipboard's rich text nests its groups too deeply";
constexpr const char* kTooLong = "The clipboard's rich text is too long to paste with formatting";

// Where the text of a group goes.
enum class Dest : uint8_t { Text, FontTable, ColourTable, Skip };

// The state a group starts with and gives back when it closes.
struct State {
  Dest dest = Dest::Text;
  int uc = 1;  // units to skip after \uN
  bool hidden = false;
  // ZP_STYLED_* bits; emit adds the roman bit to the run from the font table, so it is not kept
  // here.
  uint16_t flags = 0;
  int32_t size = 24, rise = 0;
  int32_t font = -1;  // font number, -1 the default font
  // Index into colours_; 0 stands for the automatic colour.
  int32_t colour = 0;
  uint16_t alignment = ZP_STYLED_ALIGN_LEFT;
  // Indents in twips, 1440 to the inch.
  int32_t left = 0, right = 0, first = 0;
};

struct Font {
  std::string name;  // bytes as written, decoded when the entry ends
  bool roman = false;
  int codepage = 0;  // 0: the document's
};

// An entry of the colour table. It stays automatic until a \red, \green or \blue is read for it,
// so an entry that is just ";" gives its text no colour. The value is 0xRRGGBB.
struct Colour {
  bool automatic = true;
  uint32_t rgb = 0;
};

// Bytes 0x80-0x9F of code page 1252 (0 where the page has none: the byte stands for itself).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code page of a font's \fcharset; 0 for the document's.
int charsetCodepage(int32_t charset) {
  // A charset without a case gives 0, so the text falls back to the page named by \ansicpg, \mac,
  // \pc or \pca, or to 1252.
  switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

// Control words that start a destination holding no text of the body.
bool skippedDestination(std::string_view word) {
  // Matched exactly, case included. A word that is neither listed nor handled elsewhere leaves the
  // destination alone, so its group's text joins the body: a field loses its \fldinst instruction
  // but keeps the text of its \fldrslt.
  static constexpr std::string_view kSkipped[] = {
      "author",     "buptim",   "colorschememapping", "comment",   "creatim",  "datastore", "doccomm",
      "fldinst",    "filetbl",  "footer",             "footerf",   "footerl",  "footerr",   "footnote",
      "ftncn",      "ftnsep",   "ftnsepc",            "header",    "headerf",  "headerl",   "headerr",
      "info",       "keywords", "latentstyles",       "listoverridetable", "listtable", "nonshppict",
      "object",     "operator", "pgdsctbl",           "pict",      "printim",  "private",   "revtbl",
      "revtim",     "rsidtbl",  "stylesheet",         "subject",   "tc",       "themedata", "title",
      "txe",        "xe",       "xmlnstbl",           "aftncn",    "aftnsep",  "aftnsepc",  "annotation",
      "atnid",      "atnauthor", "generator",         "mmathPr",   "userprops", "bkmkstart", "bkmkend"};
  for (std::string_view skipped : kSkipped)
    if (word == skipped) return true;
  return false;
}

// Characters of control words and symbols.
char16_t symbolChar(std::string_view word) {
  static constexpr struct {
    std::string_view word;
    char16_t c;
  } kSymbols[] = {{"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003}, {"enspace", 0x2002},
                  {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},
                  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},     {"zwnj", 0x200C}};
  for (const auto& symbol : kSymbols)
    if (word == symbol.word) return symbol.c;
  // 0 means "no symbol" and lets controlWord go on to its other words, so no entry of the table
  // may map to 0.
  return 0;
}

class Reader {
 public:
  Reader(const char* data, size_t size, ZPRTFText* out) : p_(data), end_(data + size), out_(out) {}
  // The map can hold null for a code page that ICU could not open, hence the test before closing.
  ~Reader() {
    for (auto& [page, converter] : converters_)
      if (converter) ucnv_close(converter);
  }

  int run() {
    // The document is one group starting with \rtf (leading white space allowed).
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\r' || *p_ == '\n' || *p_ == '\t')) p_++;
    // The five bytes are only tested, not consumed: the loop reads the brace again to push the
    // first State, and \rtf then passes through controlWord without effect.
    if (end_ - p_ < 5 || memcmp(p_, "{\\rtf", 5) != 0) {
      DVKERR(DVK_ERR_SYNTAX, "The clipboard's rich text is not RTF");
      return DVK_ERR_SYNTAX;
    }
    while (p_ < end_) {
      const char c = *p_++;
      if (c == '{') {
        flush();
        skip_ = 0;
        if (stack_.size() >= size_t(kZPRTFMaxDepth)) return limit(kTooDeep);
        stack_.push_back(stack_.empty() ? State() : stack_.back());
        continue;
      }
      if (stack_.empty()) break;  // past the document's group
      if (c == '}') {
        // Before the pop, since the waiting bytes need the closing group's font to be decoded.
        flush();
        skip_ = 0;
        endGroupText();
        stack_.pop_back();
        if (stack_.empty()) break;
        continue;
      }
      if (c == '\\') {
        if (int rc = control()) return rc;
      } else if (c == '\r' || c == '\n' || c == '\0') {
        continue;
      } else if (skip_ > 0) {
        skip_--;
      } else {
        if (int rc = byte(uint8_t(c))) return rc;
      }
      // emit cannot return an error, so a full text shows up here after the byte or control that
      // hit the limit.
      if (!ok_) return limit(kTooLong);
    }
    // Input that ends without its closing brace is accepted, and bytes still waiting are decoded
    // here.
    flush();
    pairSurrogates();
    return ok_ ? 0 : limit(kTooLong);
  }

 private:
  const char* p_;
  const char* end_;
  ZPRTFText* out_;
  std::vector<State> stack_;
  std::map<int32_t, Font> fonts_;
  std::vector<Colour> colours_;
  // Its name and properties arrive in pieces, between the \f that opens the entry and the ";" or
  // closing group that ends it.
  Font building_;            // the font table's entry being read
  // -1 while no entry is open, which turns endFont into a no-op.
  int32_t buildingNumber_ = -1;
  Colour colour_;            // the colour table's entry being read
  int32_t defaultFont_ = 0;
  int codepage_ = 1252;
  int skip_ = 0;             // units still to skip after \uN
  bool ok_ = true;           // false once the text is full
  // Meaningful once the output has a run; emit compares against it to avoid building a run for
  // each character.
  State lastState_;          // the state of the last unit of text
  // Held back because a character may take two bytes: \'83\'41 in code page 932 is the one
  // character U+30A2, and decoding byte by byte would break it.
  std::string pending_;      // \'hh bytes of the text not yet decoded
  std::map<int, UConverter*> converters_;

  State& state() { return stack_.back(); }

  // Ends the parse with an error but leaves the text and runs read so far in the output, with
  // surrogates repaired, so the caller still finds consistent data there.
  int limit(const char* message) {
    flush();
    pairSurrogates();
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", message);
    return DVK_ERR_LIMIT_CHECK;
  }

  // A byte of text (not a control).
  int byte(uint8_t c) {
    State& s = state();
    switch (s.dest) {
      case Dest::Skip: return 0;
      case Dest::FontTable:
        // Name bytes beyond the limit are dropped, yet the ";" is still seen and closes the entry.
        if (c == ';') endFont();
        else if (building_.name.size() < kZPRTFMaxNameBytes) building_.name.push_back(char(c));
        return 0;
      case Dest::ColourTable:
        if (c == ';') endColour();
        return 0;
      case Dest::Text:
        if (c >= 0x80) {
          // Left undecoded, so that neighbouring high bytes and \'hh escapes reach the converter
          // together.
          pending_.push_back(char(c));
          return 0;
        }
        // Waiting bytes come earlier in the text, so they have to be emitted ahead of this
        // character.
        flush();
        if (c < 0x20 && c != '\t') return 0;
        emit(char16_t(c));
        return 0;
    }
    return 0;
  }

  // The numeric parameter after a control word: digits with an optional minus, clamped to 32 bits.
  bool number(int32_t* value) {
    const char* q = p_;
    bool negative = false;
    if (q < end_ && *q == '-' && q + 1 < end_ && q[1] >= '0' && q[1] <= '9') negative = true, q++;
    if (q >= end_ || *q < '0' || *q > '9') return false;
    int64_t n = 0;
    // Capping at 2^32 in every round keeps the 64-bit product from overflowing on endless digits:
    // \fs99999999999 stops at 4294967296, becomes INT32_MAX below and is finally cut to 2000 by
    // \fs.
    for (; q < end_ && *q >= '0' && *q <= '9'; q++) n = std::min<int64_t>(n * 10 + (*q - '0'), int64_t{1} << 32);
    p_ = q;
    n = negative ? -n : n;
    *value = int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    return true;
  }

  int control() {
    if (p_ >= end_) return 0;
    const char c = *p_;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      p_++;
      return symbol(c);
    }
    const char* from = p_;
    while (p_ < end_ && ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= 'A' && *p_ <= 'Z'))) p_++;
    // Longer words than any RTF defines are read and ignored.
    std::string_view word(from, size_t(p_ - from));
    int32_t value = 0;
    const bool has = number(&value);
    // One space after a control word is its delimiter, not text; a second space would be.
    if (p_ < end_ && *p_ == ' ') p_++;
    if (word == "bin") {
      // Binary data: its bytes are no RTF and may hold braces.
      flush();
      // The count is cut to the bytes left, so a length larger than the input moves the cursor to
      // the end and not beyond; a missing or negative count skips nothing.
      const size_t n = has && value > 0 ? std::min<size_t>(size_t(value), size_t(end_ - p_)) : 0;
      p_ += n;
      return 0;
    }
    // Inside the fallback a whole control word, parameter included, counts as one unit and has no
    // effect.
    if (skip_ > 0) {
      skip_--;
      return 0;
    }
    // The word may change font or destination, so the waiting bytes are decoded under the old
    // state first.
    flush();
    return word.size() > 32 ? 0 : controlWord(word, has, value);
  }

  int symbol(char c) {
    if (c == '\'') {
      int hi = p_ < end_ ? hexDigit(*p_) : -1;
      if (hi >= 0) p_++;
      int lo = hi >= 0 && p_ < end_ ? hexDigit(*p_) : -1;
      if (lo >= 0) p_++;
      // A broken escape stands for nothing; its digits are not text.
      if (hi < 0 || lo < 0) return 0;
      if (skip_ > 0) {
        skip_--;
        return 0;
      }
      const uint8_t b = uint8_t(hi * 16 + lo);
      State& s = state();
      if (s.dest == Dest::Text) {
        // Even a value below 0x80 waits here, as it can be the second byte of a two-byte
        // character.
        pending_.push_back(char(b));
        return 0;
      }
      return byte(b);
    }
    if (skip_ > 0) {
      skip_--;
      return 0;
    }
    flush();
    State& s = state();
    switch (c) {
      case '\\':
      case '{':
      // Passed as data, so an escaped brace neither opens nor closes a group; in the font table it
      // becomes part of the name.
      case '}': return byte(uint8_t(c));
      case '*':
        // An ignorable destination: none holds text this reader takes.
        s.dest = Dest::Skip;
        return 0;
      case '~': return text(0xA0);
      case '-': return text(0xAD);
      case '_': return text(0x2011);
      case '\r':
      // A backslash before a line end is a paragraph break, like \par.
      case '\n': return text(u'\n');
      case '\t': return text(u'\t');
      default: return 0;
    }
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // A character the RTF names (a symbol or a control word) into the text.
  int text(char16_t c) {
    if (state().dest == Dest::Text) emit(c);
    return 0;
  }

  // A toggle word without a parameter switches on and with 0 switches off: \b and \b1 start bold,
  // \b0 ends it.
  static bool on(bool has, int32_t value) { return !has || value != 0; }
  void setFlag(uint16_t bit, bool set) {
    State& s = state();
    s.flags = uint16_t(set ? s.flags | bit : s.flags & ~bit);
  }

  int controlWord(std::string_view w, bool has, int32_t v) {
    State& s = state();
    // Nothing in a skipped group counts, not even document settings or a nested \fonttbl.
    if (s.dest == Dest::Skip) return 0;
    if (w == "fonttbl") {
      s.dest = Dest::FontTable;
      return 0;
    }
    if (w == "colortbl") {
      s.dest = Dest::ColourTable;
      colour_ = Colour();
      return 0;
    }
    if (skippedDestination(w)) {
      s.dest = Dest::Skip;
      return 0;
    }
    if (s.dest == Dest::FontTable) {
      fontTableWord(w, has, v);
      return 0;
    }
    if (s.dest == Dest::ColourTable) {
      // Components are cut to a byte so that one cannot spill into its neighbour:
      // \red255\green128\blue0 gives 0xFF8000.
      const uint32_t part = uint32_t(std::clamp<int32_t>(has ? v : 0, 0, 255));
      if (w == "red") colour_.rgb = (colour_.rgb & 0x00FFFF) | part << 16, colour_.automatic = false;
      else if (w == "green") colour_.rgb = (colour_.rgb & 0xFF00FF) | part << 8, colour_.automatic = false;
      else if (w == "blue") colour_.rgb = (colour_.rgb & 0xFFFF00) | part, colour_.automatic = false;
      return 0;
    }
    // The document's settings.
    if (w == "ansicpg" && has) codepage_ = v > 0 && v < 100000 ? v : codepage_;
    else if (w == "mac") codepage_ = 10000;
    else if (w == "pc") codepage_ = 437;
    else if (w == "pca") codepage_ = 850;
    else if (w == "deff" && has) defaultFont_ = v;
    // Characters.
    else if (w == "par" || w == "row") return text(u'\n');
    else if (w == "line") return text(u'\r');
    else if (w == "tab" || w == "cell") return text(u'\t');
    else if (w == "u" && has) {
      const int32_t unit = std::clamp<int32_t>(v, -32768, 65535);
      if (unit != 0) text(char16_t(unit < 0 ? unit + 65536 : unit));
      skip_ = s.uc;
    } else if (w == "uc" && has) s.uc = std::clamp<int32_t>(v, 0, 16);
    else if (char16_t c = symbolChar(w)) return text(c);
    // Character format.
    else if (w == "plain") {
      s.flags = 0, s.size = 24, s.rise = 0, s.font = -1, s.colour = 0, s.hidden = false;
    } else if (w == "b") setFlag(ZP_STYLED_BOLD, on(has, v));
    else if (w == "i") setFlag(ZP_STYLED_ITALIC, on(has, v));
    else if (w == "strike" || w == "striked") setFlag(ZP_STYLED_STRIKE, on(has, v));
    else if (w == "ul" || w == "uld" || w == "uldash" || w == "uldashd" || w == "uldashdd" || w == "uldb" ||
             w == "ulth" || w == "ulw" || w == "ulwave" || w == "ulhwave" || w == "ulldash" || w == "ulthd" ||
             w == "ulthdash" || w == "ululdbwave")
      setFlag(ZP_STYLED_UNDERLINE, on(has, v));
    else if (w == "ulnone") setFlag(ZP_STYLED_UNDERLINE, false);
    else if (w == "sub") setFlag(ZP_STYLED_SUBSCRIPT, on(has, v)), setFlag(ZP_STYLED_SUPERSCRIPT, false);
    else if (w == "super") setFlag(ZP_STYLED_SUPERSCRIPT, on(has, v)), setFlag(ZP_STYLED_SUBSCRIPT, false);
    else if (w == "nosupersub") setFlag(ZP_STYLED_SUBSCRIPT | ZP_STYLED_SUPERSCRIPT, false);
    else if (w == "v") s.hidden = on(has, v);
    // Sizes within what the editor lays out: 1 to 1000 points.
    else if (w == "fs") s.size = std::clamp<int32_t>(has ? v : 24, 2, 2000);
    else if (w == "up") s.rise = std::clamp<int32_t>(has ? v : 6, -2000, 2000);
    else if (w == "dn") s.rise = -std::clamp<int32_t>(has ? v : 6, -2000, 2000);
    else if (w == "f" && has) s.font = v;
    else if (w == "cf") s.colour = has ? v : 0;
    // Paragraph format; indents within 22 inches either way.
    else if (w == "pard") s.alignment = ZP_STYLED_ALIGN_LEFT, s.left = s.right = s.first = 0;
    else if (w == "ql" || w == "qd") s.alignment = ZP_STYLED_ALIGN_LEFT;
    else if (w == "qc") s.alignment = ZP_STYLED_ALIGN_CENTRE;
    else if (w == "qr") s.alignment = ZP_STYLED_ALIGN_RIGHT;
    else if (w == "qj") s.alignment = ZP_STYLED_ALIGN_JUSTIFY;
    else if ((w == "li" || w == "lin") && has) s.left = std::clamp<int32_t>(v, -31680, 31680);
    else if ((w == "ri" || w == "rin") && has) s.right = std::clamp<int32_t>(v, -31680, 31680);
    else if (w == "fi" && has) s.first = std::clamp<int32_t>(v, -31680, 31680);
    // Words that match nothing, \rtf among them, are ignored without an error.
    return 0;
  }

  void fontTableWord(std::string_view w, bool has, int32_t v) {
    if (w == "f" && has) {
      // Closes an entry that lacked its ";" before the next one begins.
      if (buildingNumber_ >= 0) endFont();
      // Also drops stray bytes, such as spaces between entries, that were gathered since the last
      // ";".
      building_ = Font();
      buildingNumber_ = v;
    } else if (w == "froman") {
      building_.roman = true;
    } else if (w == "fcharset" && has) {
      building_.codepage = charsetCodepage(v);
    } else if (w == "cpg" && has && v > 0 && v < 100000) {
      building_.codepage = v;
    }
  }

  // The font table's entry being read is complete (at its ';' or the end of its group).
  void endFont() {
    // The usual entry ends twice, at its ";" and again when its group closes; the second call
    // stops here.
    if (buildingNumber_ < 0) return;
    // With the table full, new numbers are ignored while a known number can still be redefined.
    if (fonts_.size() < kZPRTFMaxTableEntries || fonts_.count(buildingNumber_)) {
      Font font = std::move(building_);
      // Decoded this late because \fcharset or \cpg sets the page for the entire name. An entry's
      // own page stays 0 when it names none, so textCodepage falls back in the same way.
      const std::u16string name = decode(font.name, font.codepage ? font.codepage : codepage_);
      char* converted = istrtoUTF8Alloc(name.c_str());
      std::string utf8 = converted ? converted : "";
      free(converted);
      const size_t from = utf8.find_first_not_of(' '), to = utf8.find_last_not_of(' ');
      font.name = from == std::string::npos ? std::string() : utf8.substr(from, to - from + 1);
      fonts_[buildingNumber_] = std::move(font);
    }
    building_ = Font();
    buildingNumber_ = -1;
  }

  void endColour() {
    // Entries are addressed by position, so automatic ones are stored too; once the table is full,
    // further entries are dropped, and text using their index gets no colour.
    if (colours_.size() < kZPRTFMaxTableEntries) colours_.push_back(colour_);
    colour_ = Colour();
  }

  // A group of the font table that closes ends the entry it read.
  void endGroupText() {
    if (state().dest == Dest::FontTable) endFont();
  }

  UConverter* converter(int codepage) {
    auto found = converters_.find(codepage);
    if (found != converters_.end()) return found->second;
    UConverter* made = nullptr;
    char name[32];
    // Tries the names ICU may know the page by, in this order; the Mac page has a name of its own
    // that replaces all three.
    for (const char* form : {"windows-%d", "cp%d", "ibm-%d"}) {
      UErrorCode status = U_ZERO_ERROR;
      snprintf(name, sizeof name, form, codepage);
      if (codepage == 10000) snprintf(name, sizeof name, "macintosh");
      made = ucnv_open(name, &status);
      if (U_SUCCESS(status) && made) break;
      if (made) ucnv_close(made);
      made = nullptr;
    }
    // A failure is stored as null as well, so a page that cannot be opened is not tried again for
    // each piece of text. The Reader owns the converters.
    converters_.emplace(codepage, made);
    return made;
  }

  // Bytes in a code page as 16-bit text; without a converter 1252, else each byte as itself.
  std::u16string decode(const std::string& bytes, int codepage) {
    std::u16string text;
    bool plain = true;
    for (char b : bytes) plain = plain && uint8_t(b) < 0x80;
    // ASCII bytes are widened directly, without opening a converter.
    if (plain) return std::u16string(bytes.begin(), bytes.end());
    UConverter* cnv = codepage == 1252 ? nullptr : converter(codepage);
    if (cnv) {
      text.resize(bytes.size() * 2 + 2);
      UErrorCode status = U_ZERO_ERROR;
      ucnv_resetToUnicode(cnv);
      const int32_t n = ucnv_toUChars(cnv, reinterpret_cast<UChar*>(text.data()), int32_t(text.size()), bytes.data(),
                                      int32_t(bytes.size()), &status);
      if (U_SUCCESS(status) && n >= 0 && size_t(n) <= text.size()) {
        text.resize(size_t(n));
        return text;
      }
      text.clear();
    }
    for (char b : bytes) {
      const uint8_t u = uint8_t(b);
      // The 1252 table serves page 1252 and pages without a converter: 0x93 becomes U+201C, while
      // 0xE9 is outside the table and stays U+00E9. When an existing converter fails on the bytes,
      // they are kept as they are.
      const char16_t high = u >= 0x80 && u < 0xA0 && (codepage == 1252 || !cnv) ? kCp1252High[u - 0x80] : 0;
      text.push_back(high ? high : char16_t(u));
    }
    return text;
  }

  // The code page of the text's current font.
  int textCodepage() {
    // Text that has chosen no font uses the one \deff names, for the code page here as for the
    // run's font in emit.
    const int32_t number = state().font >= 0 ? state().font : defaultFont_;
    auto found = fonts_.find(number);
    return found != fonts_.end() && found->second.codepage ? found->second.codepage : codepage_;
  }

  // Decodes the \'hh bytes read so far, in the state they were read in.
  void flush() {
    if (pending_.empty() || stack_.empty()) return;
    std::string bytes;
    bytes.swap(pending_);
    // Bytes are taken out of pending_ even when the destination is not text, so they cannot turn
    // up later in the body.
    if (state().dest != Dest::Text) return;
    for (char16_t c : decode(bytes, textCodepage()))
      if (c >= 0x20 || c == u'\t') emit(c);
  }

  // \uN writes UTF-16 units one by one: a surrogate without its pair stands for nothing.
  void pairSurrogates() {
    std::u16string& t = out_->text;
    for (size_t i = 0; i < t.size(); i++) {
      const bool high = t[i] >= 0xD800 && t[i] <= 0xDBFF, low = t[i] >= 0xDC00 && t[i] <= 0xDFFF;
      // A valid pair such as D83D DE00 is stepped over as a whole; a lone half becomes U+FFFD. One
      // unit replaces one unit, so the indices in the runs stay right.
      if (high && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) i++;
      else if (high || low) t[i] = 0xFFFD;
    }
  }

  static bool sameState(const State& a, const State& b) {
    return a.flags == b.flags && a.size == b.size && a.rise == b.rise && a.font == b.font && a.colour == b.colour &&
           a.alignment == b.alignment && a.left == b.left && a.right == b.right && a.first == b.first;
  }

  // A unit of text in the current format.
  void emit(char16_t c) {
    const State& s = state();
    if (s.hidden || !ok_) return;
    // The unit that would exceed the limit is not stored; ok_ then makes later calls return at
    // once until run ends the parse.
    if (out_->text.size() >= kZPRTFMaxChars) {
      ok_ = false;
      return;
    }
    // The tables are read before the text: the same state gives the same format.
    if (!out_->runs.empty() && sameState(s, lastState_)) {
      out_->text.push_back(c);
      // last is inclusive: a run over the first three units has first 0 and last 2.
      out_->runs.back().last = int32_t(out_->text.size() - 1);
      return;
    }
    lastState_ = s;
    ZPRTFRun run;
    run.flags = s.flags;
    run.sizeHalfPoints = s.size;
    run.riseHalfPoints = s.rise;
    const int32_t number = s.font >= 0 ? s.font : defaultFont_;
    if (auto font = fonts_.find(number); font != fonts_.end()) {
      run.font = font->second.name;
      if (font->second.roman) run.flags |= ZP_STYLED_ROMAN;
    }
    // Colour 0 of the table is the automatic colour, whatever it says.
    if (s.colour > 0 && size_t(s.colour) < colours_.size() && !colours_[size_t(s.colour)].automatic)
      run.hasColour = true, run.colour = colours_[size_t(s.colour)].rgb;
    run.alignment = s.alignment;
    run.leftIndentTwips = s.left, run.rightIndentTwips = s.right, run.firstIndentTwips = s.first;
    const int32_t at = int32_t(out_->text.size());
    out_->text.push_back(c);
    // Different states can give equal formats, for example no font against the default font named
    // outright, or colour 0 against an index past the table; such text extends the last run
    // instead of splitting it.
    if (!out_->runs.empty() && sameFormat(out_->runs.back(), run)) {
      out_->runs.back().last = at;
      return;
    }
    run.first = run.last = at;
    out_->runs.push_back(std::move(run));
  }

  static bool sameFormat(const ZPRTFRun& a, const ZPRTFRun& b) {
    return a.flags == b.flags && a.sizeHalfPoints == b.sizeHalfPoints && a.riseHalfPoints == b.riseHalfPoints &&
           a.hasColour == b.hasColour && a.colour == b.colour && a.font == b.font && a.alignment == b.alignment &&
           a.leftIndentTwips == b.leftIndentTwips && a.rightIndentTwips == b.rightIndentTwips &&
           a.firstIndentTwips == b.firstIndentTwips;
  }
};

}  // namespace

// Returns 0 or an error code after replacing what out held. Null data is accepted with size 0 and
// then fails as a syntax error, being no RTF. After a limit or memory error, out may hold part of
// the text, so callers must go by the return value and not by whether text is present. No
// std::bad_alloc leaves this function, and the Reader closes its converters as it unwinds.
int zpRTFParseRuns(const char* data, size_t size, ZPRTFText* out) {
  if (!out || (!data && size)) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpRTFParseRuns");
    return DVK_ERR_INVALID_ARG;
  }
  out->text.clear();
  out->runs.clear();
  try {
    Reader reader(data, size, out);
    return reader.run();
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpRTFParseRuns");
    return DVK_ERR_NO_MEMORY;
  }
}
