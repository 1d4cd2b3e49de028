// Editable-text pages: Helvetica is one of the standard fonts every PDF reader has, so it is named
// and not embedded. Its widths come from the metric-compatible face fontconfig gives for the name
// (the face a reader draws it with), so a word stretched to its box in these widths fills the box.
// Characters of the Windows Latin encoding keep their codes in the first font; any other character
// gets a code of a further Helvetica font through a Differences encoding naming the face's glyph.
// Every font carries a ToUnicode map, so that the text reads back as the engine recognised it.
#include "platform/ocrlib/tvocrtext.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Helvetica's proportions (thousandths of the em): the height of capitals and ascenders, and of
// the small letters.
constexpr double kAscenderHeight = 718;
constexpr double kXHeight = 523;
// A glyph's width when no face for Helvetica is installed: the width of its figures.
constexpr int kDefaultWidth = 556;
constexpr int kSpaceWidth = 278;

// Windows Latin codes 0x80..0x9F and the characters they stand for (0 for the unused ones).
const uint16_t kWinAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows Latin code of a character, 0 when it has none.
int winAnsiCode(uint32_t c) {
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return (int)c;
  for (int i = 0; i < 32; ++i)
    if (kWinAnsiHigh[i] && kWinAnsiHigh[i] == c) return 0x80 + i;
  return 0;
}

uint32_t winAnsiChar(int code) {
  if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF)) return (uint32_t)code;
  if (code >= 0x80 && code < 0xA0) return kWinAnsiHigh[code - 0x80];
  return 0;
}

// A glyph name that can stand in a PDF name as it is (a face may name its glyphs with anything).
bool plainName(const char* name) {
  for (const char* p = name; *p; ++p)
    if (!isalnum((unsigned char)*p) && *p != '.' && *p != '_' && *p != '-') return false;
  return true;
}

// Helvetica's face: the file fontconfig gives for the name, when it is a face of the same
// metrics; its widths and glyph names by character.
class Metrics {
 public:
  static Metrics& get() {
    static Metrics m;
    return m;
  }
  struct Glyph {
    int width;
    std::string name;  // empty when the face has no glyph for the character
  };
  Glyph glyph(uint32_t c) {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(c);
    if (it != cache_.end()) return it->second;
    Glyph g{c == 0x20 || c == 0xA0 ? kSpaceWidth : kDefaultWidth, ""};
    if (face_) {
      FT_UInt index = FT_Get_Char_Index(face_, c);
      if (index && FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE) == 0 && face_->units_per_EM > 0) {
        g.width = (int)std::lround(face_->glyph->advance.x * 1000.0 / face_->units_per_EM);
        char name[64] = {};
        if (FT_HAS_GLYPH_NAMES(face_) && FT_Get_Glyph_Name(face_, index, name, sizeof name) == 0 && name[0] &&
            strcmp(name, ".notdef") != 0 && plainName(name))
          g.name = name;
      }
    }
    cache_[c] = g;
    return g;
  }
  ~Metrics() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }

 private:
  Metrics() {
    std::string file = matchFile();
    if (file.empty() || FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) face_ = nullptr;
    else FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
  }
  // A configuration of its own, so that the program's use of fontconfig is not touched.
  static std::string matchFile() {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return file;
    FcPattern* pattern = FcNameParse((const FcChar8*)"Helvetica:style=Regular");
    if (pattern) {
      FcConfigSubstitute(config, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result;
      if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* family = nullptr;
        FcChar8* path = nullptr;
        // Only a face made to Helvetica's metrics gives its widths.
        static const char* const kSameMetrics[] = {"Helvetica", "Nimbus Sans", "Nimbus Sans L", "Liberation Sans",
                                                   "Arial", "TeX Gyre Heros"};
        bool same = false;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
          for (const char* name : kSameMetrics) same = same || strcmp((const char*)family, name) == 0;
        if (same && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = (const char*)path;
        FcPatternDestroy(match);
      }
      FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return file;
  }
  std::mutex mutex_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::map<uint32_t, Glyph> cache_;
};

// The characters of UTF-8 text; a malformed sequence gives U+FFFD.
std::vector<uint32_t> characters(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = (unsigned char)text[i];
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= text.size();
    uint32_t c = ok ? (n == 1 ? b : b & (0x7F >> n)) : 0xFFFD;
    for (size_t k = 1; ok && k < n; ++k) {
      unsigned char t = (unsigned char)text[i + k];
      ok = (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    if (!ok) {
      c = 0xFFFD;
      n = 1;
    }
    i += n;
    out.push_back(c);
  }
  return out;
}

std::string utf16Hex(uint32_t c) {
  char buffer[16];
  if (c >= 0x10000) {
    c -= 0x10000;
    snprintf(buffer, sizeof buffer, "%04X%04X", 0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF));
  } else {
    snprintf(buffer, sizeof buffer, "%04X", c);
  }
  return buffer;
}

std::string number(double v) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%.2f", v);
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// The fonts of one page: font 0 has the Windows Latin codes, each further font up to 223 more
// characters at codes 33..255 (32 is the space in every font).
struct PageFonts {
  struct Font {
    std::map<int, uint32_t> codes;  // code → character
  };
  std::vector<Font> fonts{Font{}};
  std::map<uint32_t, std::pair<int, int>> placed;  // character → (font, code)

  std::pair<int, int> place(uint32_t c) {
    if (c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D) {
      fonts[0].codes[32] = 0x20;
      return {0, 32};
    }
    auto it = placed.find(c);
    if (it != placed.end()) return it->second;
    std::pair<int, int> at;
    if (int code = winAnsiCode(c)) {
      at = {0, code};
    } else {
      if (fonts.size() == 1 || fonts.back().codes.size() >= 223) fonts.push_back(Font{});
      at = {(int)fonts.size() - 1, 33 + (int)fonts.back().codes.size()};
    }
    fonts[at.first].codes[at.second] = c;
    placed[c] = at;
    return at;
  }
};

class PdfFile {
 public:
  int reserve() {
    offsets_.push_back(0);
    return (int)offsets_.size();
  }
  void object(int n, const std::string& body) {
    offsets_[n - 1] = out_.size();
    out_ += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  void stream(int n, const std::string& dict, const std::string& data) {
    object(n, "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }
  std::string finish(int root) {
    size_t xref = out_.size();
    out_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets_) {
      char line[24];
      snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out_ += line;
    }
    out_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(root) +
            " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out_;
  }

 private:
  std::string out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets_;
};

std::string toUnicodeMap(const std::map<int, uint32_t>& codes) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  std::vector<std::pair<int, uint32_t>> entries(codes.begin(), codes.end());
  for (size_t i = 0; i < entries.size(); i += 100) {
    size_t n = std::min<size_t>(100, entries.size() - i);
    cmap += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) {
      char code[8];
      snprintf(code, sizeof code, "<%02X> <", entries[k].first);
      cmap += code + utf16Hex(entries[k].second) + ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

// The font dictionary of font i of the page (its ToUnicode stream is object toUnicode).
std::string fontDict(const PageFonts::Font& font, bool latin, int toUnicode) {
  Metrics& metrics = Metrics::get();
  std::string widths;
  for (int code = 32; code <= 255; ++code) {
    uint32_t c = code == 32 ? 0x20 : latin ? winAnsiChar(code) : 0;
    if (!latin && font.codes.count(code)) c = font.codes.at(code);
    widths += std::to_string(c ? metrics.glyph(c).width : 0) + (code % 16 == 15 ? "\n" : " ");
  }
  std::string encoding = "/WinAnsiEncoding";
  if (!latin) {
    encoding = "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [";
    for (const auto& [code, c] : font.codes) {
      std::string name = metrics.glyph(c).name;
      if (name.empty()) {
        // The standard names of characters the face has no glyph for.
        char fallback[16];
        snprintf(fallback, sizeof fallback, c >= 0x10000 ? "u%X" : "uni%04X", c);
        name = fallback;
      }
      encoding += " " + std::to_string(code) + " /" + name;
    }
    encoding += " ] >>";
  }
  return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 255 /Widths [\n" + widths +
         "] /Encoding " + encoding + " /ToUnicode " + std::to_string(toUnicode) + " 0 R >>";
}

// The content of the words: each word in one text object, from its box's left edge on its line's
// baseline, horizontally scaled so that its glyphs end at the box's right edge.
std::string pageContent(const TvOcrTextPage& page, PageFonts& fonts) {
  Metrics& metrics = Metrics::get();
  std::string content = "0 g\n0 Tr\n";
  for (const TvOcrWord& word : page.words) {
    std::vector<uint32_t> chars = characters(word.text);
    std::vector<std::pair<int, int>> codes;
    double width = 0;
    for (uint32_t c : chars) {
      if (c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF) continue;
      codes.push_back(fonts.place(c));
      width += metrics.glyph(c).width;
    }
    if (codes.empty() || word.size <= 0) continue;
    const double boxWidth = word.right - word.left;
    double scale = width > 0 && boxWidth > 0 ? 100.0 * boxWidth * 1000.0 / (word.size * width) : 100.0;
    scale = std::clamp(scale, 20.0, 500.0);
    if (word.spaceAfter) codes.push_back({codes.back().first, 32});
    content += "BT\n" + number(scale) + " Tz\n1 0 0 1 " + number(word.left) + " " +
               number(page.height - word.baseline) + " Tm\n";
    int current = -1;
    for (size_t i = 0; i < codes.size();) {
      int font = codes[i].first;
      if (font != current) {
        content += "/F" + std::to_string(font + 1) + " " + number(word.size) + " Tf\n";
        current = font;
      }
      content += "<";
      for (; i < codes.size() && codes[i].first == font; ++i) {
        char hex[4];
        snprintf(hex, sizeof hex, "%02X", codes[i].second);
        content += hex;
      }
      content += "> Tj\n";
    }
    content += "ET\n";
  }
  return content;
}

}  // namespace

double tvocrFontSize(double ascent, bool hasAscenders) {
  return ascent * 1000.0 / (hasAscenders ? kAscenderHeight : kXHeight);
}

std::string tvocrTextPdf(const std::vector<TvOcrTextPage>& pages) {
  PdfFile pdf;
  const int catalog = pdf.reserve();
  const int tree = pdf.reserve();
  std::string kids;
  for (const TvOcrTextPage& page : pages) {
    PageFonts fonts;
    const std::string content = pageContent(page, fonts);
    const int pageObject = pdf.reserve();
    const int contents = pdf.reserve();
    std::string resources = "<< /Font <<";
    for (size_t i = 0; i < fonts.fonts.size(); ++i) {
      if (fonts.fonts[i].codes.empty()) continue;  // no word uses it
      const int font = pdf.reserve();
      const int toUnicode = pdf.reserve();
      std::map<int, uint32_t> map = fonts.fonts[i].codes;
      map[32] = 0x20;
      pdf.object(font, fontDict(fonts.fonts[i], i == 0, toUnicode));
      const std::string cmap = toUnicodeMap(map);
      pdf.stream(toUnicode, "", cmap);
      resources += " /F" + std::to_string(i + 1) + " " + std::to_string(font) + " 0 R";
    }
    resources += " >> >>";
    pdf.stream(contents, "", content);
    pdf.object(pageObject, "<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 " +
                               number(page.width) + " " + number(page.height) + "] /Resources " + resources +
                               " /Contents " + std::to_string(contents) + " 0 R >>");
    kids += " " + std::to_string(pageObject) + " 0 R";
  }
  pdf.object(tree, "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pages.size()) + " >>");
  pdf.object(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  return pdf.finish(catalog);
}
