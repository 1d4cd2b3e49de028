// A page's /Contents array read as one stream: tokens split across its streams, and streams that
// are damaged, missing or not streams at all.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "reader_text_testutil.h"
#include "tool_testutil.h"

namespace {

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A one-page file whose Contents array lists objects 5 on, one stream per part (its data; a part
// "/Filter ...|data" gives the stream that filter). Font F0 is Helvetica.
std::string pageWithParts(const std::vector<std::string>& parts) {
  std::string refs;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  for (size_t i = 0; i < parts.size(); i++) {
    refs += std::to_string(5 + i) + " 0 R ";
    const std::string& part = parts[i];
    bool filtered = part.rfind("/Filter", 0) == 0;
    objects.push_back(filtered ? streamObject(part.substr(0, part.find('|')), part.substr(part.find('|') + 1))
                               : streamObject("", part));
  }
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F0 4 0 R >> >> "
               "/Contents [" + refs + "] >>";
  return makePdf(objects);
}

TEST(PageContentsArray, TokensSplitAcrossStreamsReadAsOne) {
  if (!have("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    const char* text;
  };
  const std::vector<Case> cases = {
      // A literal string goes on into the next stream.
      {"literal string", {"BT /F0 12 Tf 20 250 Td (Hel", "lo) Tj ET"}, "Hello"},
      {"string with parentheses", {"BT /F0 12 Tf 20 250 Td (He(l", "l)o) Tj ET"}, "He(ll)o"},
      {"one string over three streams", {"BT /F0 12 Tf 20 250 Td (He", "ll", "o) Tj ET"}, "Hello"},
      {"an empty stream between", {"BT /F0 12 Tf 20 250 Td (Hel", "", "lo) Tj ET"}, "Hello"},
      {"hex string", {"BT /F0 12 Tf 20 250 Td <48656c", "6c6f> Tj ET"}, "Hello"},
      // Streams divide only between tokens: an operator ends with its stream.
      {"operators at the ends", {"BT /F0 12 Tf 20 250 Td (Hello) Tj ET", "BT /F0 12 Tf 20 230 Td (World) Tj ET"},
       "Hello World"},
  };
  for (const Case& c : cases) {
    std::string file = dir.file("split.pdf");
    writeFile(file, pageWithParts(c.parts));
    int status = -1;
    std::string text = readertext::ours(file, &status);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(text, readertext::theirs(file)) << c.name;
  }
}

// The data deflated, less its last cut bytes (a stream whose end is lost).
std::string deflatedCut(const std::string& data, size_t cut) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size > cut ? size - cut : 0);
  return out;
}

TEST(PageContentsArray, DamagedStreamsDoNotStopTheOthers) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    std::string text;
  };
  const std::vector<Case> cases = {
      // Nothing can be decoded: the streams around it still draw.
      {"undecodable stream", {"BT /F0 12 Tf 20 250 Td (AB) Tj\n", "/Filter /FlateDecode|not deflated", "(CD) Tj ET"},
       "ABCD"},
      // What was decoded before the data broke off counts.
      {"stream cut short",
       {"BT /F0 12 Tf 20 250 Td (AB) Tj\n", "/Filter /FlateDecode|" + deflatedCut("(XY) Tj\n" + std::string(3000, ' '), 8),
        "(CD) Tj ET"},
       "ABXYCD"},
      // More than ten unknown tokens end the interpreter run inside the second stream; the third
      // still runs.
      {"stream the interpreter gives up on",
       {"BT /F0 12 Tf 20 250 Td (AB) Tj\n", "x x x x x x x x x x x x\n", "(CD) Tj ET"}, "ABCD"},
  };
  for (const Case& c : cases) {
    std::string file = dir.file("damaged.pdf");
    writeFile(file, pageWithParts(c.parts));
    ToolRun r = tvtool("text " + q(file));
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(readertext::collapse(r.out), c.text) << c.name;
  }
}

}  // namespace
