// tvtool on hostile files keeps its promise: every command either succeeds (and then really did its
// work) or exits 1 with the engine's own "error N: MESSAGE" on standard error, never silently, never
// with a crash, and never without end. The files are the kinds that broke it: damaged content
// streams, large inline images, content arrays split mid-token or with a bad stream, decompression
// bombs and deterministically corrupted copies of small valid files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

// A run that takes longer than this is taken for a hang and killed (a guard, not a time limit).
constexpr int kHangSeconds = 120;

// Words of tvtool's own stand-in messages, printed when a command fails with no engine error
// recorded: they keep the promise but hide the cause, so the files here must never show them.
const char* const kStandIns[] = {"recorded no reason", "could not be read to its end"};

std::string pageDict(const std::string& contents, const std::string& resources = "<< >>") {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents " +
         contents + " >>";
}

std::string streamObj(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

const char kFont[] = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// One page whose content is the given stream data.
std::string onePage(const std::string& content, const std::string& streamExtra = "") {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  pageDict("4 0 R", kFont), streamObj(content, streamExtra)});
}

// One page whose /Contents is an array of the streams.
std::string arrayPage(const std::vector<std::string>& parts) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""};
  std::string refs;
  for (const std::string& part : parts) {
    refs += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(part);
  }
  objects[2] = pageDict("[" + refs + "]", kFont);
  return makePdf(objects);
}

std::string compress(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
  out.resize(size);
  return out;
}

// A zlib stream that inflates to `gib` GiB of zero bytes, made in a moment from one compressed
// megabyte repeated: a block flushed in full depends on nothing before it.
std::string zeroBomb(int gib) {
  const size_t chunk = 1 << 20;
  std::string zeros(chunk, '\0');
  z_stream z{};
  deflateInit(&z, 9);
  std::string head(chunk, '\0'), block(chunk, '\0');
  auto flush = [&](std::string* out) {
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(chunk);
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = static_cast<uInt>(out->size());
    deflate(&z, Z_FULL_FLUSH);
    out->resize(out->size() - z.avail_out);
  };
  flush(&head);   // the zlib header and the first megabyte
  flush(&block);  // every further megabyte
  deflateEnd(&z);
  uLong adler = adler32(1, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(chunk));
  uLong one = adler;
  int64_t count = static_cast<int64_t>(gib) * 1024;
  std::string out = head;
  for (int64_t i = 1; i < count; i++) {
    out += block;
    adler = adler32_combine(adler, one, static_cast<z_off_t>(chunk));
  }
  out += std::string("\x03\x00", 2);  // an empty final block with fixed codes
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xff);
  return out;
}

// The bytes with `flips` bytes replaced, at places and by values a seeded generator picks.
std::string corrupt(std::string bytes, uint32_t seed, int flips) {
  if (bytes.empty()) return bytes;
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  for (int i = 0; i < flips; i++) bytes[next() % bytes.size()] = static_cast<char>(next() & 0xff);
  return bytes;
}

// A small valid file with text, a path, an image, a form and a compressed content stream.
std::string smallValid() {
  std::string content = "q 1 0 0 rg 10 10 80 40 re f Q BT /F1 12 Tf 20 150 Td (Hello world) Tj ET "
                        "q 40 0 0 40 100 100 cm /Im1 Do Q /Fm1 Do";
  std::string pixels;
  for (int i = 0; i < 4 * 4 * 3; i++) pixels += static_cast<char>(i * 5);
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  pageDict("4 0 R", "<< /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R /Fm1 7 0 R >> >>"),
                  streamObj(compress(content), " /Filter /FlateDecode"),
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                  streamObj(pixels, " /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                                    "/BitsPerComponent 8"),
                  streamObj("0 0 1 RG 2 w 0 0 m 50 50 l S BT /F1 8 Tf 5 5 Td (in form) Tj ET",
                            " /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F1 5 0 R >> >>")});
}

std::string inlineImage(const std::string& dict, const std::string& data) {
  return "q 100 0 0 100 50 50 cm BI " + dict + " ID " + data + " EI Q BT /F1 10 Tf 5 5 Td (after) Tj ET";
}

// One page that draws the image XObject whose stream is given.
std::string imagePage(const std::string& image) {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  pageDict("4 0 R", "<< /XObject << /Im1 5 0 R >> >>"), streamObj("q 100 0 0 100 0 0 cm /Im1 Do Q"),
                  image});
}

// A one-page file Ghostscript writes with text in an embedded font, a path and compressed
// streams; made once per test folder.
std::string ghostscriptFile(const TempDir& dir) {
  std::string pdf = dir.file("gs.pdf");
  // A fixed date (and so a fixed ID), so that the corrupted copies damage the same bytes each run.
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  if (!exists(pdf))
    ghostscriptPdf(pdf, "/Helvetica findfont 14 scalefont setfont 20 700 moveto (Hello world) show "
                        "0 0 1 setrgbcolor 100 100 200 50 rectfill showpage");
  return readFile(pdf);
}

struct Hostile {
  const char* name;
  std::string (*make)(const TempDir& dir);
  // For files whose page cannot be read to its end: what text, trace, rewrite and render must
  // say about it (null: they may succeed).
  const char* pageError = nullptr;
};

const Hostile kFiles[] = {
    // Damaged content streams.
    {"GarbageBytes",
     [](const TempDir&) { return onePage(std::string("BT /F1 12 Tf 10 10 Td (a) Tj ET \x01\xff\x80\x9c}{)>] ", 30) + "0 0 m 5 5 l S"); }},
    {"UnknownOperators", [](const TempDir&) { return onePage("1 2 frob /X zzz BT /F1 12 Tf (b) Tj ET 3 4 5 6 re f"); }},
    {"ManyUnknownWords",
     [](const TempDir&) {
       std::string words;
       for (int i = 0; i < 12; i++) words += "junk" + std::to_string(i) + " ";
       return onePage("BT /F1 12 Tf 10 10 Td (x) Tj ET " + words + "0 0 m 9 9 l S");
     },
     "More than 10 unknown tokens, the last 'junk10'"},
    {"Unbalanced", [](const TempDir&) { return onePage("Q Q ET q q BT BT /F1 9 Tf (c) Tj q EMC EMC /P BDC BT"); }},
    {"WrongOperands",
     [](const TempDir&) { return onePage("(x) 1 re f /N Tf Tj TJ 1 2 3 cm Do /Nope Do /F9 12 Tf (d) Tj BT (e) 5 Tf Tj ET"); }},
    {"Unterminated", [](const TempDir&) { return onePage("BT /F1 12 Tf 10 10 Td (never closed Tj ET << /A [1 2"); }},
    {"DeepNesting",
     [](const TempDir&) {
       std::string s;
       for (int i = 0; i < 20000; i++) s += "q [ ";
       return onePage(s);
     }},
    {"BadFlate", [](const TempDir&) { return onePage("x\x9c not deflate data at all", " /Filter /FlateDecode"); }},
    {"TruncatedFlate",
     [](const TempDir&) {
       std::string z = compress("BT /F1 12 Tf 10 10 Td (cut short) Tj ET 0 0 m 100 100 l S");
       return onePage(z.substr(0, z.size() / 2), " /Filter /FlateDecode");
     }},
    {"UnknownFilter", [](const TempDir&) { return onePage("BT ET", " /Filter /NoSuchDecode"); }},
    // Large inline images, with too little data and with all of it.
    {"InlineHugeShort",
     [](const TempDir&) { return onePage(inlineImage("/W 100000 /H 100000 /CS /RGB /BPC 8", std::string(10, 'x'))); }},
    {"InlineOverflow",
     [](const TempDir&) { return onePage(inlineImage("/W 2147483647 /H 2147483647 /CS /RGB /BPC 16", std::string(10, 'x'))); }},
    {"InlineNegative", [](const TempDir&) { return onePage(inlineImage("/W -5 /H 0 /CS /G /BPC 8", "abcd")); }},
    {"InlineLargeFull",
     [](const TempDir&) { return onePage(inlineImage("/W 2000 /H 1500 /CS /G /BPC 8", std::string(2000 * 1500, 'x'))); }},
    // Decompression bombs: a few megabytes that inflate to gigabytes.
    {"ContentBomb", [](const TempDir&) { return onePage(zeroBomb(2), " /Filter /FlateDecode"); },
     "error 28: Decoded data exceeds the limit"},
    {"InlineBomb",
     [](const TempDir&) { return onePage(inlineImage("/W 32768 /H 32768 /CS /G /BPC 8 /F /Fl", zeroBomb(1))); }},
    {"ImageBomb",
     [](const TempDir&) {
       return imagePage(streamObj(zeroBomb(2), " /Type /XObject /Subtype /Image /Width 65536 /Height 32768 "
                                               "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode"));
     }},
    {"FontBomb",
     [](const TempDir&) {
       return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       pageDict("4 0 R", "<< /Font << /F1 5 0 R >> >>"), streamObj("BT /F1 12 Tf 10 10 Td (bomb) Tj ET"),
                       "<< /Type /Font /Subtype /TrueType /BaseFont /Bomb /FirstChar 32 /LastChar 126 /FontDescriptor 6 0 R >>",
                       "<< /Type /FontDescriptor /FontName /Bomb /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                       "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
                       streamObj(zeroBomb(1), " /Filter /FlateDecode")});
     }},
    // Content arrays split mid-token, or with a bad part.
    {"SplitMidToken",
     [](const TempDir&) {
       return arrayPage({streamObj("BT /F1 1"), streamObj("2 Tf 10 10 T"), streamObj("d (Hel"), streamObj("lo) Tj E"),
                         streamObj("T 0 0 m 9 9 l S")});
     }},
    {"SplitBadPart",
     [](const TempDir&) {
       return arrayPage({streamObj("BT /F1 12 Tf 10 10 Td (one) Tj ET"), streamObj("x\x9cjunk", " /Filter /FlateDecode"),
                         streamObj("BT /F1 12 Tf 10 30 Td (three) Tj ET")});
     }},
    {"SplitGarbagePart",
     [](const TempDir&) {
       return arrayPage({streamObj("BT /F1 12 Tf 10 10 Td (one) Tj"), streamObj("\x80\x81 ) ] >> frob Q Q"),
                         streamObj("(two) Tj ET")});
     }},
    {"SplitMissingPart",
     [](const TempDir&) {
       std::string pdf = arrayPage({streamObj("BT /F1 12 Tf (one) Tj ET"), streamObj("BT /F1 12 Tf (two) Tj ET")});
       size_t at = pdf.find("[4 0 R ");
       return pdf.replace(at, 7, "[4 0 R 99 0 R 5 0 R ");
     },
     "Content stream 99 0 R of the page cannot be read"},
    // Corrupted copies of a small valid file (hand-written) and of one Ghostscript writes (an
    // embedded font program, compressed streams).
#define CORRUPTED(seed)                                                                       \
  {"Corrupted" #seed, [](const TempDir&) { return corrupt(smallValid(), seed, 12); }},        \
  {"CorruptedGs" #seed, [](const TempDir& dir) { return corrupt(ghostscriptFile(dir), seed, 40); }}
    CORRUPTED(1), CORRUPTED(2), CORRUPTED(3), CORRUPTED(4), CORRUPTED(5), CORRUPTED(6), CORRUPTED(7), CORRUPTED(8),
#undef CORRUPTED
    {"Truncated", [](const TempDir&) { std::string s = smallValid(); return s.substr(0, s.size() * 2 / 3); }},
};

struct Command {
  const char* name;
  const char* args;   // FILE stands for the input, OUT for the output
  const char* out;    // the output's name, or null
};

const Command kCommands[] = {
    {"info", "info FILE", nullptr},
    {"save", "save FILE OUT", "out.pdf"},
    {"text", "text FILE", nullptr},
    {"trace", "trace FILE", nullptr},
    {"fonts", "fonts FILE", nullptr},
    {"rewrite", "rewrite FILE OUT", "out.pdf"},
    {"subset-fonts", "subset-fonts FILE OUT", "out.pdf"},
    {"render", "render FILE 1 OUT --dpi 36", "out.png"},
    {"stripes", "stripes FILE 1 OUT --dpi 36", "out.pnm"},
    // The colour catalogue, like the font list, takes what the pages' readable parts use.
    {"swatches", "swatches FILE", nullptr},
};

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs tvtool under the hang guard; standard output is dropped.
Outcome tv(const TempDir& dir, const std::string& args) {
  std::string errFile = dir.file("stderr.txt");
  ToolRun r = runStdout("timeout -k 5 " + std::to_string(kHangSeconds) + " " + taveloBinDir() +
                        "/tvtool " + args + " >/dev/null 2>" + q(errFile));
  return {r.status, readFile(errFile)};
}

// Whether a line of the text is tvtool's error line (after "page N: " or "font NAME: " where it
// names what failed).
bool hasErrorLine(const std::string& text) {
  static const std::regex line("(^|: )error [1-9][0-9]*: \\S.*");
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);)
    if (std::regex_search(l, line)) return true;
  return false;
}

struct TvtoolErrors : ::testing::TestWithParam<Hostile> {};

TEST_P(TvtoolErrors, EveryCommandSucceedsOrSaysWhy) {
  TempDir dir;
  std::string file = dir.file("in.pdf");
  std::string bytes = GetParam().make(dir);
  ASSERT_FALSE(bytes.empty());
  writeFile(file, bytes);
  for (const Command& c : kCommands) {
    const std::string name = c.name;
    SCOPED_TRACE(name);
    std::string out = c.out ? dir.file(c.out) : "";
    if (c.out) remove(out.c_str());
    std::string args = c.args;
    args.replace(args.find("FILE"), 4, q(file));
    if (c.out) args.replace(args.find("OUT"), 3, q(out));
    Outcome r = tv(dir, args);
    ASSERT_NE(r.status, 124) << name << " still ran after " << kHangSeconds << " s";
    ASSERT_TRUE(r.status == 0 || r.status == 1) << name << " ended with " << r.status << ": " << r.err;
    for (const char* standIn : kStandIns)
      EXPECT_EQ(r.err.find(standIn), std::string::npos) << name << " hid the engine's error: " << r.err;
    // A page that cannot be read to its end fails every command that reads it; the printing ones
    // say why in the engine's words. Render draws what was read, as other readers do, or fails
    // when nothing could be (either outcome is judged below); so do the stripes of printing.
    const char* pageError = GetParam().pageError;
    const bool draws = name == "render" || name == "stripes";
    if (pageError && name != "info" && name != "save" && name != "subset-fonts" && name != "fonts" &&
        name != "swatches" && !draws) {
      EXPECT_EQ(r.status, 1) << name << " took a page it could not read to its end for the whole page";
      EXPECT_NE(r.err.find(pageError), std::string::npos) << name << " did not give the page's error: " << r.err;
    }
    if (r.status == 1) {
      EXPECT_TRUE(hasErrorLine(r.err)) << name << " failed without an error line: '" << r.err << "'";
      if (name == "rewrite" || draws) {
        EXPECT_FALSE(exists(out)) << name << " failed but wrote its output";
      }
      continue;
    }
    // Success is honest: no error was printed, and what was to be written was written.
    EXPECT_FALSE(hasErrorLine(r.err)) << name << " printed an error and exited 0: " << r.err;
    if (name == "save" || name == "rewrite" || name == "subset-fonts") {
      EXPECT_GE(qpdfPages(out), 1) << name << " exited 0 without a readable output";
    } else if (draws) {
      const std::string magic = name == "render" ? "\x89PNG" : "P6";
      EXPECT_EQ(readFile(out).substr(0, magic.size()), magic) << name << " exited 0 without a picture";
      // A page drawn from what was read before its damage still names the damage.
      if (pageError) {
        EXPECT_NE(r.err.find("warning"), std::string::npos) << name << " hid the page's damage: " << r.err;
        EXPECT_NE(r.err.find(pageError), std::string::npos) << name << " did not give the page's error: " << r.err;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, TvtoolErrors, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace
