// Agreement of the Type 1 reader with two independent readers over the URW Type 1 fonts that stand
// for Times-Roman and Helvetica: the eexec feed and the charstring decryption give, for every glyph
// and subroutine, the charstrings t1disasm (t1utils) prints, and the interpreter's outline of
// every glyph has fontTools' advance and outline bounds within one unit.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/zppath.h"
#include "fonts/zpcharstring.h"
#include "fonts/zpfont.h"
#include "fonts/zptype1.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpstring.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

// The interpreter runs by absolute path, so a Python found earlier on PATH does not change which
// fontTools is used.
const char kPython[] = "/usr/bin/python3";
const char kFontFolder[] = "/usr/share/fonts/type1/urw-base35/";

// What the reference readers say of one font.
struct Reference {
  std::map<int, std::string> subrs;  // index -> tokens
  struct Glyph {
    // Kept as float because the test compares it with the outline's float advance for exact
    // equality.
    float width;
    // Set when the script writes "none" for the box; box then stays at zero and must not be
    // compared.
    bool blank;
    // Left, bottom, right, top, the order outlineBounds() fills.
    double box[4];
    // The charstring as t1disasm's words with single spaces between them, the form disassemble()
    // must reproduce exactly.
    std::string tokens;
  };
  std::map<std::string, Glyph> glyphs;
  std::string missing;  // why there is no reference (the test skips)
  // Why the script run broke; unlike missing, this fails the test.
  std::string failed;
};

// The reference file of a font, made once per font and script version in the build tree.
Reference reference(const std::string& font) {
  Reference ref;
  std::string script = readFile(testFile("fonts/type1_reference.py"));
  // The script's hash names the folder, so an edited script starts an empty cache and never reads
  // output in an older format.
  std::string folder = taveloBinDir() + "/../type1-reference/" +
                       std::to_string(std::hash<std::string>{}(script));
  std::filesystem::create_directories(folder);
  std::string out = folder + "/" + std::filesystem::path(font).stem().string() + ".txt";
  if (!exists(out)) {
    // Written under a name with the process id and then renamed, so tests running at once never
    // read a half-written reference.
    std::string part = out + ".part" + std::to_string(getpid());
    ToolRun r = run(std::string(kPython) + " " + q(testFile("fonts/type1_reference.py")) + " " + q(font) + " " + q(part));
    // The script's exit status 77 means that something it needs is absent, so the test skips. Any
    // other nonzero status is a failure.
    if (r.status == 77) {
      ref.missing = r.out;
      return ref;
    }
    if (r.status != 0 || std::rename(part.c_str(), out.c_str()) != 0) {
      ref.failed = "type1_reference.py failed: " + r.out;
      std::remove(part.c_str());
      return ref;
    }
  }
  std::istringstream in(readFile(out));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    std::string rest;
    if (kind == "subr") {
      int index;
      words >> index;
      std::getline(words, rest);
      // Reading the index leaves the separating space at the front of rest, and substr(1) drops
      // it: "subr 4 1 return" gives index 4 and tokens "1 return". An empty rest is kept as it is,
      // since substr(1) would throw on it.
      ref.subrs[index] = rest.empty() ? rest : rest.substr(1);
    } else if (kind == "glyph") {
      std::string name, box[4];
      Reference::Glyph g{};
      // Four box words are read for blank glyphs too, so the tokens begin after the fourth word in
      // both cases.
      words >> name >> g.width >> box[0] >> box[1] >> box[2] >> box[3];
      g.blank = box[0] == "none";
      for (int i = 0; i < 4 && !g.blank; ++i) g.box[i] = std::strtod(box[i].c_str(), nullptr);
      std::getline(words, rest);
      g.tokens = rest.empty() ? rest : rest.substr(1);
      ref.glyphs[name] = g;
    }
  }
  return ref;
}

// The operator names t1disasm prints.
std::string opName(int op) {
  // Two-byte operators, 12 followed by n, are keyed as 120 + n: 12 12 is 132, "div", and 12 33 is
  // 153, "setcurrentpoint". One-byte operators are below 32, so the two ranges cannot meet.
  static const std::map<int, std::string> names = {
      {1, "hstem"},       {3, "vstem"},        {4, "vmoveto"},     {5, "rlineto"},      {6, "hlineto"},
      {7, "vlineto"},     {8, "rrcurveto"},    {9, "closepath"},   {10, "callsubr"},    {11, "return"},
      {13, "hsbw"},       {14, "endchar"},     {21, "rmoveto"},    {22, "hmoveto"},     {30, "vhcurveto"},
      {31, "hvcurveto"},  {120, "dotsection"}, {121, "vstem3"},    {122, "hstem3"},     {126, "seac"},
      {127, "sbw"},       {132, "div"},        {136, "callothersubr"}, {137, "pop"},    {153, "setcurrentpoint"},
  };
  auto found = names.find(op);
  if (found != names.end()) return found->second;
  return op >= 120 ? "UNKNOWN_12_" + std::to_string(op - 120) : "UNKNOWN_" + std::to_string(op);
}

// A decrypted Type 1 charstring as the token text t1disasm prints.
std::string disassemble(const uint8_t* p, size_t n) {
  // In each multi-byte form below, bytes that run out end the loop without a token. The text then
  // comes out shorter than the reference, so a cut charstring shows up as a mismatch.
  std::string out;
  auto add = [&](const std::string& token) {
    if (!out.empty()) out += ' ';
    out += token;
  };
  for (size_t i = 0; i < n;) {
    int b = p[i++];
    if (b >= 32) {
      long v;
      if (b <= 246) {
        // One byte covers -107 to 107: 32 gives -107, 139 gives 0, 246 gives 107.
        v = b - 139;
      } else if (b <= 250) {
        if (i >= n) break;
        // Two bytes cover 108 to 1131: 247 0 gives 108, and 250 255 gives 3 * 256 + 255 + 108 =
        // 1131.
        v = (b - 247) * 256 + p[i++] + 108;
      } else if (b <= 254) {
        if (i >= n) break;
        // The negative mirror: 251 0 gives -108, and 254 255 gives -768 - 255 - 108 = -1131.
        v = -(b - 251) * 256 - p[i++] - 108;
      } else {
        if (i + 4 > n) break;
        // After 255 comes a big-endian 32-bit integer. It is assembled unsigned and then cast, so
        // FF FF FF FE becomes -2.
        v = static_cast<int32_t>((uint32_t(p[i]) << 24) | (uint32_t(p[i + 1]) << 16) | (uint32_t(p[i + 2]) << 8) | p[i + 3]);
        i += 4;
      }
      add(std::to_string(v));
    } else if (b == 12) {
      if (i >= n) break;
      add(opName(120 + p[i++]));
    } else {
      add(opName(b));
    }
  }
  return out;
}

// A Type 1 font file read as the engine's Type 1 reader sees it: the eexec section through the
// decrypting feed, the Subrs into a Private dictionary and the charstrings by name (encrypted).
struct Program {
  ZPDict* priv = nullptr;
  std::map<std::string, ZPString*> charStrings;
  std::string error;
};

Program readProgram(ZPDoc* doc, const std::string& file) {
  Program prog;
  // The first "eexec" in the file counts; the clear text before it is not parsed.
  size_t eexec = file.find("eexec");
  if (eexec == std::string::npos) {
    prog.error = "no eexec";
    return prog;
  }
  size_t begin = eexec + 5;
  while (begin < file.size() && (file[begin] == '\r' || file[begin] == '\n')) ++begin;
  // The encrypted section ends where the 512 zeros before cleartomark start.
  size_t end = file.rfind("cleartomark");
  while (end > begin && std::strchr("0\r\n\t ", file[end - 1])) --end;
  // At least the four leading encrypted bytes must be there, as they are split off next.
  if (end < begin + 4) {
    prog.error = "no encrypted section";
    return prog;
  }
  // The section's first four bytes go to the eexec feed through a pointer, and the program feed
  // holds only what follows them. The decrypted text must therefore be exactly as long as tail,
  // which is checked after reading.
  std::string tail = file.substr(begin + 4, end - begin - 4);
  ZPFeed* programFeed = zpMemFeedCreate(zpStringCreate(nullptr, tail.data(), tail.size()), 1);
  zpFeedReset(programFeed);
  ZPFeed* feed = zpEexecFeedCreate(programFeed, reinterpret_cast<const uint8_t*>(file.data() + begin),
                                   static_cast<int64_t>(tail.size()));
  std::string plain;
  char buffer[4096];
  for (int64_t got; (got = zpFeedRead(feed, buffer, sizeof buffer)) > 0;) plain.append(buffer, static_cast<size_t>(got));
  // The decrypting feed reads from programFeed, so it is freed first.
  zpFeedFree(feed);
  zpFeedFree(programFeed);
  if (plain.size() != tail.size()) {
    prog.error = "the eexec feed delivered " + std::to_string(plain.size()) + " of " + std::to_string(tail.size());
    return prog;
  }

  prog.priv = zpDictCreate(doc);
  size_t lenIV = plain.find("/lenIV");
  // The 6 is the length of "/lenIV"; atoi skips the space before the number. The entry is left out
  // when the font has none, and the dictionary is passed to every zpCharStringDecrypt call.
  if (lenIV != std::string::npos) zpDictPutInt(prog.priv, "lenIV", std::atoi(plain.c_str() + lenIV + 6));
  std::vector<ZPString*> subrs;
  // Each "n RD " or "n -| " is followed by n binary bytes; what comes before n names the entry.
  for (size_t pos = plain.find("/Subrs"); pos != std::string::npos && pos < plain.size();) {
    // npos is the largest size_t, so min() picks the nearer marker and gives npos only when
    // neither is left.
    size_t rd = plain.find(" RD ", pos), bar = plain.find(" -| ", pos);
    size_t at = std::min(rd, bar);
    if (at == std::string::npos) break;
    // Reads backwards from the marker. In "dup 5 9 RD " the length is 9 and the key is "5"; in "/A
    // 120 RD " the length is 120 and the key is "/A". A leading slash marks a glyph, anything else
    // is a subroutine number.
    size_t numberStart = plain.rfind(' ', at - 1) + 1;
    long length = std::atol(plain.c_str() + numberStart);
    size_t keyEnd = numberStart - 1;
    size_t keyStart = plain.find_last_of(" \r\n\t", keyEnd - 1) + 1;
    std::string key = plain.substr(keyStart, keyEnd - keyStart);
    // Both markers are four characters long with their spaces, so the binary data starts right
    // after them.
    size_t data = at + 4;
    if (length < 0 || data + static_cast<size_t>(length) > plain.size()) break;
    ZPString* s = zpStringCreate(doc->file.pool, plain.data() + data, static_cast<size_t>(length));
    if (!key.empty() && key[0] == '/') {
      prog.charStrings[key.substr(1)] = s;
    } else {
      size_t index = static_cast<size_t>(std::atol(key.c_str()));
      // Numbers that the font skips stay null here and are not set in the array below.
      if (index >= subrs.size()) subrs.resize(index + 1, nullptr);
      subrs[index] = s;
    }
    // Jumps over the binary bytes, which could contain " RD " or " -| " by chance and be taken for
    // another entry.
    pos = data + static_cast<size_t>(length);
  }
  ZPArray* array = zpArrayCreateInPool(doc, static_cast<int32_t>(subrs.size()), doc->file.pool);
  for (size_t i = 0; i < subrs.size(); ++i) {
    ZPObj v;
    if (subrs[i]) zpArraySet(array, static_cast<int32_t>(i), zpObjSetString(subrs[i], &v));
  }
  zpDictPutArray(prog.priv, "Subrs", array);
  return prog;
}

// The exact bounds of an outline of relative segments (curve extrema included); false when blank.
bool outlineBounds(const ZPFontPath* outline, double box[4]) {
  double x = 0, y = 0;
  // Until the first point is added, box holds nothing; callers may read it only when the function
  // returns true.
  bool any = false;
  auto addPoint = [&](double px, double py) {
    if (!any) {
      box[0] = box[2] = px;
      box[1] = box[3] = py;
      any = true;
    }
    box[0] = std::min(box[0], px);
    box[1] = std::min(box[1], py);
    box[2] = std::max(box[2], px);
    box[3] = std::max(box[3], py);
  };
  // Extrema of one coordinate of a cubic over 0 < t < 1.
  auto extrema = [&](double p0, double p1, double p2, double p3, std::vector<double>& ts) {
    // Coefficients of a third of the cubic's derivative, a*t*t + b*t + c, whose roots are the
    // turning points. For 0, 100, 100, 0 they are 0, -200 and 100, so t = 0.5 and the curve
    // reaches 75, not the 100 of its control points.
    double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    // Without a square term the quadratic formula would divide by zero, so the linear equation is
    // solved; if b vanishes too, there is no isolated turning point.
    if (std::fabs(a) < 1e-12) {
      if (std::fabs(b) > 1e-12) ts.push_back(-c / b);
      return;
    }
    double d = b * b - 4 * a * c;
    if (d < 0) return;
    ts.push_back((-b + std::sqrt(d)) / (2 * a));
    ts.push_back((-b - std::sqrt(d)) / (2 * a));
  };
  double startX = 0, startY = 0;
  bool open = false;
  for (const ZPPathSeg* s = outline->firstSegment; s; s = s->next) {
    const float* v = zpPathSegValues(s);
    switch (zpPathSegKind(s)) {
      case ZPSEG_MOVE:
        // A move adds no point: its position counts only once something is drawn from it, so a
        // move with no drawing after it leaves the bounds alone.
        x += v[0];
        y += v[1];
        startX = x;
        startY = y;
        open = false;
        break;
      case ZPSEG_LINE:
        if (!open) addPoint(x, y);
        open = true;
        x += v[0];
        y += v[1];
        addPoint(x, y);
        break;
      case ZPSEG_CURVE: {
        if (!open) addPoint(x, y);
        open = true;
        // Each pair is relative to the point before it, not to the curve's start, so the offsets
        // add up.
        double px[4] = {x, x + v[0], x + v[0] + v[2], x + v[0] + v[2] + v[4]};
        double py[4] = {y, y + v[1], y + v[1] + v[3], y + v[1] + v[3] + v[5]};
        std::vector<double> ts;
        extrema(px[0], px[1], px[2], px[3], ts);
        extrema(py[0], py[1], py[2], py[3], ts);
        // Roots for x and y share one list. Each gives a point that lies on the curve, so adding
        // both of its coordinates cannot widen the box wrongly. Roots outside 0 to 1 are off the
        // curve, and the end points are added separately.
        for (double t : ts) {
          if (t <= 0 || t >= 1) continue;
          double u = 1 - t;
          addPoint(u * u * u * px[0] + 3 * u * u * t * px[1] + 3 * u * t * t * px[2] + t * t * t * px[3],
                   u * u * u * py[0] + 3 * u * u * t * py[1] + 3 * u * t * t * py[2] + t * t * t * py[3]);
        }
        x = px[3];
        y = py[3];
        addPoint(x, y);
        break;
      }
      case ZPSEG_CLOSE:
        // The line back to the subpath's start; the point after it stays where the drawing was
        // (the next move is relative to the last drawn point, as Type 1 closepath leaves it).
        addPoint(startX, startY);
        open = false;
        break;
    }
  }
  return any;
}

// WithParamInterface adds only the parameter, because DocTest already brings the test base class
// and the doc used below.
class Type1ProgramAgreement : public DocTest, public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(Type1ProgramAgreement, CharstringsAndOutlinesAgreeWithT1disasmAndFontTools) {
  std::string font = std::string(kFontFolder) + GetParam();
  if (!exists(font)) GTEST_SKIP() << font << " is not installed (fonts-urw-base35)";
  Reference ref = reference(font);
  if (!ref.missing.empty()) GTEST_SKIP() << ref.missing;
  ASSERT_TRUE(ref.failed.empty()) << ref.failed;
  // Guards against an empty or cut reference file, with which the loops below would compare little
  // or nothing.
  ASSERT_GT(ref.glyphs.size(), 300u);

  Program prog = readProgram(doc, readFile(font));
  ASSERT_TRUE(prog.error.empty()) << prog.error;
  // With equal counts, finding every reference name in the loop below proves that both sides have
  // the same glyphs.
  ASSERT_EQ(prog.charStrings.size(), ref.glyphs.size());

  // Subroutines decrypt to what t1disasm prints.
  ZPArray* subrs = zpObjGetArray(zpDictProbe(prog.priv, "Subrs"));
  ASSERT_NE(subrs, nullptr);
  ASSERT_EQ(static_cast<size_t>(zpArrayGetCount(subrs)), ref.subrs.size());
  for (const auto& [index, tokens] : ref.subrs) {
    size_t n = 0;
    // The buffer belongs to the caller and is released with std::free.
    uint8_t* bytes = zpCharStringDecrypt(zpArrayGet(subrs, index)->payload.str, prog.priv, &n);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(disassemble(bytes, n), tokens) << "Subrs " << index;
    std::free(bytes);
  }

  // Every mismatch is counted, but only the first five of each kind are printed; the checks after
  // the loop give the totals.
  int tokenMismatches = 0, boxMismatches = 0, widthMismatches = 0;
  for (const auto& [name, want] : ref.glyphs) {
    auto found = prog.charStrings.find(name);
    ASSERT_NE(found, prog.charStrings.end()) << name;
    size_t n = 0;
    uint8_t* bytes = zpCharStringDecrypt(found->second, prog.priv, &n);
    ASSERT_NE(bytes, nullptr) << name;
    std::string got = disassemble(bytes, n);
    if (got != want.tokens && ++tokenMismatches <= 5) ADD_FAILURE() << name << ": " << got << "\nwant " << want.tokens;

    ZPFontPath* outline = zpFontPathCreate(doc, doc->file.pool);
    ZPCharStringExtent extent;
    ZPCharStringHints hints;
    ZPCharStringState state;
    // Runs before the fields below are assigned, so the initialisation cannot overwrite them.
    zpCharStringStateInit(&state, &extent, &hints);
    state.doc = doc;
    state.outline = outline;
    state.kind = ZPCS_KIND_TYPE1;
    // Gives the interpreter the Subrs that callsubr needs. They are still encrypted there, while
    // the glyph's own bytes are passed already decrypted.
    state.privateDict = prog.priv;
    int firstMove = 1;
    ZPVisual* path = zpCharStringRun(&state, bytes, n, 1, &firstMove);
    std::free(bytes);
    EXPECT_FALSE(state.limitHit) << name;
    // The advance must be equal; only the box has a tolerance.
    if (outline->advanceX != want.width && ++widthMismatches <= 5)
      ADD_FAILURE() << name << ": advance " << outline->advanceX << ", fontTools " << want.width;
    double box[4];
    bool inked = outlineBounds(outline, box);
    // The boxes are compared only when both sides have an outline, since otherwise one of them
    // holds no bounds.
    if (inked != !want.blank) {
      if (++boxMismatches <= 5) ADD_FAILURE() << name << (inked ? " has an outline" : " has none");
    } else if (inked) {
      EXPECT_NE(path, nullptr) << name;
      bool near = true;
      // One unit of slack for each side of the box.
      for (int i = 0; i < 4; ++i) near = near && std::fabs(box[i] - want.box[i]) <= 1.0;
      if (!near && ++boxMismatches <= 5)
        ADD_FAILURE() << name << ": box " << box[0] << " " << box[1] << " " << box[2] << " " << box[3] << ", fontTools "
                      << want.box[0] << " " << want.box[1] << " " << want.box[2] << " " << want.box[3];
    }
    std::free(outline);
  }
  EXPECT_EQ(tokenMismatches, 0);
  EXPECT_EQ(widthMismatches, 0);
  EXPECT_EQ(boxMismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(UrwFonts, Type1ProgramAgreement,
                         ::testing::Values("NimbusRoman-Regular.t1", "NimbusSans-Regular.t1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // hyphen and the extension go: "NimbusRoman-Regular.t1" has its hyphen
                           // at 11 and its dot at 19, which gives "NimbusRoman" + "Regular". A new
                           // font file name needs a hyphen before its first dot for this to work.
                           return std::string(info.param).substr(0, std::string(info.param).find('-')) +
                                  std::string(info.param).substr(std::string(info.param).find('-') + 1,
                                                                 std::string(info.param).find('.') -
                                                                     std::string(info.param).find('-') - 1);
                         });
