// Simple fonts with an embedded Type 1 or CFF program and no Encoding read their codes through the
// program's own encoding, as other readers do: tvtool text equals pdftotext -raw on pages whose
// codes mean one thing in the program and another in StandardEncoding or WinAnsiEncoding. An
// Encoding in the dictionary still wins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pdf_testutil.h"
#include "reader_text_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

const char kType1[] = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";

using readertext::collapse;

// The Type 1 program as a FontFile stream, its Encoding line replaced by encoding (none: as it is,
// StandardEncoding). The lengths of the clear part, the encrypted part and the trailer of zeros.
std::string type1Stream(const std::string& encoding) {
  std::string program = readFile(kType1);
  if (!encoding.empty()) {
    const std::string standard = "/Encoding StandardEncoding def";
    size_t at = program.find(standard);
    if (at == std::string::npos) return "";
    program.replace(at, standard.size(), encoding);
  }
  size_t clear = program.find("eexec") + 5;
  while (program[clear] == '\r' || program[clear] == '\n') clear++;
  size_t trailer = program.rfind("cleartomark");
  while (trailer > clear && memchr("0\r\n", program[trailer - 1], 3)) trailer--;
  return "<< /Length " + std::to_string(program.size()) + " /Length1 " + std::to_string(clear) + " /Length2 " +
         std::to_string(trailer - clear) + " /Length3 " + std::to_string(program.size() - trailer) + " >>\nstream\n" +
         program + "\nendstream";
}

// A custom encoding array that puts the period at 0x3A and the bullet at 0xE8 (the colon and
// Lslash in StandardEncoding); digits, space and A where ASCII has them.
const char kCustomEncoding[] =
    "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for\n"
    "dup 32 /space put dup 48 /zero put dup 49 /one put dup 58 /period put dup 65 /A put dup 66 /B put\n"
    "dup 232 /bullet put readonly def";

// One page showing text (a PDF string body) in a simple font of the given dictionary entries
// (Encoding or none) whose descriptor holds the program under key (FontFile, FontFile3).
std::string page(const std::string& text, const std::string& fontEntries, const std::string& key,
                 const std::string& program) {
  std::string content = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                  " /Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Test " + fontEntries +
                      " /FontDescriptor 6 0 R >>",
                  "<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 32 /FontBBox [-168 -281 1000 924]"
                  " /ItalicAngle 0 /Ascent 683 /Descent -217 /CapHeight 662 /StemV 84 /" + key + " 7 0 R >>",
                  program, "<< /Producer (Microsoft Word for Windows) >>"},
                 "", "1 0 R", "%PDF-1.6\n", "/Info 8 0 R");
}

std::string cffStream(const TempDir& dir) {
  std::string path = dir.file("builtin.cff");
  ToolRun r = run("/usr/bin/python3 " + q(testFile("fonts/make_cff_builtin.py")) + " " + q(path));
  if (r.status != 0) return "";
  std::string cff = readFile(path);
  return "<< /Length " + std::to_string(cff.size()) + " /Subtype /Type1C >>\nstream\n" + cff + "\nendstream";
}

TEST(BuiltinEncoding, TextReadsAsOtherReadersReadIt) {
  if (!exists(kType1) || !have("pdftotext")) GTEST_SKIP() << "fonts-urw-base35 or pdftotext is missing";
  TempDir dir;
  std::string custom = type1Stream(kCustomEncoding), standard = type1Stream(""), cff = cffStream(dir);
  ASSERT_FALSE(custom.empty() || standard.empty());
  ASSERT_FALSE(cff.empty()) << "make_cff_builtin.py failed (python3-fonttools)";
  struct Case {
    const char* name;
    std::string pdf;
    std::string text;
  } cases[] = {
      {"Type 1, custom encoding", page("0:1 \\350 A", "", "FontFile", custom), "0.1 \u2022 A"},
      // A program on StandardEncoding, whatever the Producer suggests: 0xAA, 0xBA, 0x60, 0x27 and
      // 0xB7 are curly quotes and the bullet (not WinAnsi's ª, º, `, ' and ·).
      {"Type 1, StandardEncoding", page("\\252A\\272 \\140B\\047 \\267", "", "FontFile", standard),
       "\u201cA\u201d \u2018B\u2019 \u2022"},
      {"bare CFF, custom encoding", page("0:1 \\350 A", "", "FontFile3", cff), "0.1 \u2022 A"},
      // The dictionary's encoding is the one read, whatever the program's.
      {"Encoding in the dictionary", page("0:1 A", "/Encoding /WinAnsiEncoding", "FontFile", custom), "0:1 A"},
      // Differences without a BaseEncoding apply over the program's encoding.
      {"Differences over the built-in", page("0:1 A", "/Encoding << /Differences [65 /B] >>", "FontFile", custom),
       "0.1 B"},
  };
  for (const Case& c : cases) {
    std::string file = dir.file("builtin.pdf");
    writeFile(file, c.pdf);
    ToolRun ours = runStdout(taveloBinDir() + "/tvtool text " + q(file) + " 2>/dev/null");
    ToolRun theirs = runStdout("pdftotext -q -raw -enc UTF-8 " + q(file) + " - 2>/dev/null");
    EXPECT_EQ(ours.status, 0) << c.name;
    EXPECT_EQ(collapse(theirs.out), c.text) << c.name << " (pdftotext)";
    EXPECT_EQ(collapse(ours.out), c.text) << c.name;
  }
}

}  // namespace
