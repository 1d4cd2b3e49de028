// Streams read from files: the stream keyword, the length check, the filter chain, and the decoded
// data of files made by qpdf (plain, with object streams, and encrypted) against qpdf's own.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "fuzz/interp_harness.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpoptable.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// ---- Encoders for the fixtures --------------------------------------------------------------

std::string flate(const std::string& data) {
  // compressBound gives the largest size the output can need. compress then stores the size it
  // really wrote in n, and the string is cut to that; without the cut the data would end in
  // leftover zero bytes.
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::string out(n, 0);
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(n);
  return out;
}

// Two digits for each byte, high half first, so byte 0x2F becomes "2F". The closing ">" marks the
// end of the data, so a decoder doesn't depend on the stream's length.
std::string asciiHex(const std::string& data) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : data) {
    out += digits[c >> 4];
    out += digits[c & 15];
    if (out.size() % 64 == 0) out += '\n';
  }
  return out + ">";
}

// Four bytes form one big-endian number, written as five base-85 digits counted from '!'. A last
// group of n bytes is filled up with zeros and only its first n + 1 digits are kept: "a" gives
// 0x61000000, whose first two digits are 31 and 14, so the output is "@/" and then "~>".
std::string ascii85(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 4) {
    size_t n = std::min<size_t>(4, data.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 4; k++) v = v << 8 | (k < n ? static_cast<uint8_t>(data[i + k]) : 0);
    // Only a full group of four zero bytes may shrink to 'z'. A shorter zero group is written
    // digit by digit, because the number of digits tells the decoder how many bytes to return.
    if (v == 0 && n == 4) {
      out += 'z';
      continue;
    }
    // The digits are filled from the last to the first, as each remainder by 85 is the lowest
    // digit left.
    char group[5];
    for (int k = 4; k >= 0; k--) {
      group[k] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    out.append(group, n + 1);
  }
  return out + "~>";
}

// Writes literal runs only: a length byte of n - 1, then n bytes. Runs stop at 128 bytes because a
// length byte of 128 means end of data. "abc" becomes 2, a, b, c, 128, and 300 bytes become runs
// with length bytes 127, 127 and 43.
std::string runLength(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 128) {
    size_t n = std::min<size_t>(128, data.size() - i);
    out += static_cast<char>(n - 1);
    out += data.substr(i, n);
  }
  return out + static_cast<char>(128);
}

// LZW of literal codes only (9-bit codes, fewer than 250 bytes): clear, the bytes, end of data.
std::string lzw(const std::string& data) {
  // The clear code 256 comes first and the end code 257 last. Keeping the data short matters: a
  // decoder adds a table entry for each literal and would move on to wider codes, while this
  // encoder stays at 9 bits.
  std::vector<int> codes{256};
  for (unsigned char c : data) codes.push_back(c);
  codes.push_back(257);
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (int code : codes) {
    // bits counts the low bits of acc that are not written yet. At most 7 are left over, so a new
    // code makes at most 16, and older bits may fall off the top of acc unharmed. Code 256 gives
    // byte 0x80 with one bit left; code 97 after it gives 0x18 with two bits left.
    acc = acc << 9 | static_cast<uint32_t>(code);
    bits += 9;
    while (bits >= 8) {
      out += static_cast<char>(acc >> (bits - 8));
      bits -= 8;
    }
  }
  // The last bits are moved to the top of their byte and the rest is filled with zeros.
  if (bits) out += static_cast<char>(acc << (8 - bits));
  return out;
}

// PNG Up predictor over rows of columns bytes.
std::string pngUp(const std::string& data, size_t columns) {
  // Each row starts with tag byte 2, which selects the Up predictor, and then holds the
  // differences from the row above; the first row is measured against zeros. With 3 columns, the
  // rows 5 5 5 and 6 7 8 become 2 5 5 5 and 2 1 2 3.
  std::string out;
  std::string previous(columns, 0);
  for (size_t i = 0; i < data.size(); i += columns) {
    std::string row = data.substr(i, columns);
    // A short last row is filled with zeros, and those zeros come back when it is decoded.
    // Expected data therefore has to be rounded up to whole rows as well.
    row.resize(columns, 0);
    out += '\2';
    for (size_t k = 0; k < columns; k++) out += static_cast<char>(row[k] - previous[k]);
    // The plain row is kept, not the differences, because the decoder adds to rows it has already
    // restored.
    previous = row;
  }
  return out;
}

std::string textOf(int lines) {
  std::string s;
  for (int i = 0; i < lines; i++) s += std::to_string(i % 97) + " " + std::to_string(i * 7 % 13) + " m " + std::to_string(i) + " 5 l S\n";
  return s;
}

// A PDF of the given objects (object 1 first) with a binary comment after its header line.
std::string pdfOf(const std::vector<std::string>& objects) {
  return makePdf(objects, "", "1 0 R", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
}

// /Length counts the data alone. The line break before endstream is not part of it, so these
// objects need no length repair.
std::string streamObject(const std::string& dictEntries, const std::string& data) {
  return "<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Decoded bytes of a stream, read in blocks (or byte by byte).
std::string decoded(ZPStream* stream, bool byBytes = false) {
  std::string out;
  // The reset puts the chain back at its start, so a stream can be decoded repeatedly. A failed
  // reset returns a text that shows up in the comparison.
  if (zpStreamReset(stream) != 0) return "<reset failed>";
  if (byBytes) {
    // c is an int so that byte 255 stays apart from the -1 that ends the data.
    for (int c; (c = zpFeedGetc(zpStreamGetFeed(stream))) != -1;) out += static_cast<char>(c);
    return out;
  }
  char buf[8192];
  // A negative result ends the loop just as the end of data does, so a read error shows as output
  // that is too short.
  for (int64_t r; (r = zpStreamRead(stream, buf, sizeof(buf))) > 0;) out.append(buf, static_cast<size_t>(r));
  return out;
}

// Follows the underlying links from the top feed, the one that is read from, down to the base. The
// kinds therefore come out in the reverse of the order in which the filters decode.
std::vector<int> chainKinds(ZPStream* stream) {
  std::vector<int> kinds;
  for (ZPFeed* f = zpStreamGetFeed(stream); f; f = f->underlying) kinds.push_back(f->kind);
  return kinds;
}


// Registers the stream keywords (and the trailer stops) when the operator table lacks them.
void ensureOperators() {
  // The lookup compares the function as well as the name, so a keyword bound to another function
  // is registered again. "startxref" answers for all four stop words. The table is sorted once
  // after the additions and left alone when nothing was added, which makes calling this before
  // each test harmless.
  bool changed = false;
  if (zpFindOperator("stream") != zpStreamOp) {
    zpRegisterOperator("stream", zpStreamOp);
    zpRegisterOperator("endstream", zpEndStreamOp);
    changed = true;
  }
  if (zpFindOperator("startxref") != zpStopOp) {
    for (const char* name : {"stop", "startxref", "startref", "xref"}) zpRegisterOperator(name, zpStopOp);
    changed = true;
  }
  if (changed) {
    int32_t count = 0;
    auto* table = const_cast<ZPOperator*>(zpGetOperatorTable(&count));
    zpOperatorTableSort(table, count);
  }
}

class StreamTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, after TearDown has run. The
  // documents are thus closed while the globals and the directory with their files still exist.
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::vector<ZPDoc*> docs;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureOperators();
  }
  void TearDown() override {
    for (ZPDoc* d : docs) zpDocClose(d);
  }
  // The fixture keeps each opened document and closes it in TearDown, so a test must not close it
  // itself. A failed open returns null and is not recorded.
  ZPDoc* open(const std::string& path) {
    ZPDoc* doc = zpDocOpen(path.c_str());
    if (doc) docs.push_back(doc);
    return doc;
  }
  // Calls without a name write the same path again, while documents opened from it earlier stay
  // open until TearDown.
  ZPDoc* openBytes(const std::string& bytes, const std::string& name = "t.pdf") {
    std::string path = dir.file(name);
    writeFile(path, bytes);
    return open(path);
  }
  // Looks the object up with generation 0. Null means either that the load failed or that the
  // object is no stream; tests that need to know which check the error code.
  static ZPStream* streamOf(ZPDoc* doc, uint32_t number) {
    ZPObj* v = zpDocGetObj(doc, zpRefPack(number, 0));
    return v && v->kind == ZPOBJ_STREAM ? v->payload.stream : nullptr;
  }
};

// These two are objects 1 and 2 of the small fixtures, which is why the stream under test is
// object 3 and anything it refers to is object 4. The page tree is empty, since no page is needed
// to load a stream by number.
const char* kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const char* kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

}  // namespace

// ---- The stream keyword and the length ------------------------------------------------------------

TEST_F(StreamTest, DataOffsetAndLengthAreFoundOrRepaired) {
  // The data is 20 bytes long, so a length of 20 is right. A length of 5 ends inside the data, and
  // one of 25 ends inside the keyword, after the line break and "ends".
  const std::string data = "0123456789abcdefghij";
  struct Case {
    const char* name;
    std::string object;  // object 3
    // Holds what "4 0 R" leads to: 20 as a good indirect length, or "(x)", a string where a number
    // is needed.
    std::string extra;   // object 4
    std::string expected;
  } cases[] = {
      {"right length", "<< /Length 20 >>\nstream\n" + data + "\nendstream", "null", data},
      {"spaces then CR LF", "<< /Length 20 >>\nstream  \r\n" + data + "\r\nendstream", "null", data},
      {"CR alone", "<< /Length 20 >>\nstream\r" + data + "endstream", "null", data},
      {"indirect length", "<< /Length 4 0 R >>\nstream\n" + data + "\nendstream", "20", data},
      {"length too short", "<< /Length 5 >>\nstream\n" + data + "\r\nendstream", "null", data},
      {"length too long", "<< /Length 25 >>\nstream\n" + data + "\nendstream", "null", data},
      {"no length", "<< >>\nstream\n" + data + "\nendstream", "null", data},
      {"negative length", "<< /Length -7 >>\nstream\n" + data + "\nendstream", "null", data},
      {"length beyond the file", "<< /Length 99999999 >>\nstream\n" + data + "\nendstream", "null", data},
      {"length refers to itself", "<< /Length 3 0 R >>\nstream\n" + data + "\nendstream", "null", data},
      {"length refers to nothing", "<< /Length 9 0 R >>\nstream\n" + data + "\nendstream", "null", data},
      {"length of the wrong kind", "<< /Length 4 0 R >>\nstream\n" + data + "\nendstream", "(x)", data},
      {"empty data", "<< /Length 0 >>\nstream\n\nendstream", "null", ""},
      {"Length1 stands in", "<< /Length1 20 >>\nstream\n" + data + "\nendstream", "null", data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPDoc* doc = openBytes(pdfOf({kCatalog, kPages, c.object, c.extra}));
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    ZPStream* stream = streamOf(doc, 3);
    ASSERT_NE(stream, nullptr) << dvkErrorGetMessage();
    // The stream's length field must hold the true size, not the number from the dictionary. The
    // line break before endstream is left out of it: with the wrong length 5 and CR LF after the
    // data, the result is still 20.
    EXPECT_EQ(stream->length, static_cast<int64_t>(c.expected.size()));
    EXPECT_EQ(decoded(stream), c.expected);
    // The stream carries the reference of the object it came from, also after a repair.
    EXPECT_EQ(zpStreamGetID(stream), zpRefPack(3, 0));
  }

  // Length 100 while the keyword starts 104 bytes on, after CR LF: the length becomes 102.
  std::string body(102, 'q');
  ZPDoc* doc = openBytes(pdfOf({kCatalog, kPages, "<< /Length 100 >>\nstream\n" + body + "\r\nendstream"}));
  ASSERT_NE(doc, nullptr);
  ZPStream* stream = streamOf(doc, 3);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->length, 102);
  EXPECT_EQ(decoded(stream), body);
  // The repaired length is what the chain delivers, and the raw data is the same.
  int64_t n = 0;
  // The buffer belongs to the caller, who releases it with free, and n receives its size in bytes.
  uint8_t* raw = zpStreamGetRawData(stream, &n);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), static_cast<size_t>(n)), body);
  free(raw);
}

TEST_F(StreamTest, StreamsThatCannotLoad) {
  // No endstream anywhere after the data.
  ZPDoc* doc = openBytes(pdfOf({kCatalog, kPages, "<< /Length 5000 >>\nstream\nabc"}));
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  // The file opens although object 3 is broken. The error is cleared so that the code checked
  // below comes from this lookup and not from the opening.
  dvkErrorClear();
  EXPECT_EQ(streamOf(doc, 3), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);

  // The keyword read from anything but the document's file has no data behind it; a stream
  // needs a dictionary.
  InterpHarness h;
  EXPECT_EQ(h.run("1 0 obj << /Length 3 >> stream\nabc\nendstream endobj", 0), DVK_ERR_SYNTAX);
  EXPECT_EQ(h.run("1 0 obj 42 stream\nabc\nendstream endobj", 0), DVK_ERR_SYNTAX);
  // Both runs end in the same code, so the message is what shows that the second one failed over
  // the missing dictionary.
  EXPECT_STREQ(dvkErrorGetMessage(), "Stream requires a dictionary object");
  EXPECT_EQ(zpStreamOp(nullptr, nullptr), 0);
  EXPECT_EQ(zpEndStreamOp(nullptr, nullptr), 0);
}

// ---- Filters ------------------------------------------------------------------------------------

TEST_F(StreamTest, FilterDispatchBuildsTheChain) {
  const std::string plain = textOf(40);
  // 26 bytes, short enough for the lzw helper; the 40 lines of plain would go past its limit of
  // 250.
  const std::string shortText = "Hello, filters! 0123456789";
  std::string predicted = flate(pngUp(plain, 5));
  // The predictor works on rows of 5 bytes, so the decoded text is filled with zeros to a multiple
  // of 5. A size of 12 needs (5 - 2) % 5 = 3 more; the outer % 5 turns the 5 of an exact fit into
  // 0.
  std::string rows = plain + std::string((5 - plain.size() % 5) % 5, '\0');  // whole rows come out
  struct Case {
    const char* name;
    std::string entries;
    std::string data;
    std::string expected;
    // Filters decode in array order, so the first one sits next to the file and the last one on
    // top; the fixture data is encoded in the opposite order, as in ascii85(flate(...)). LZW shows
    // up as two feeds, with a ZPFEED_FLATE above the ZPFEED_LZW.
    std::vector<int> kinds;  // top first
  } cases[] = {
      {"none", "", plain, plain, {ZPFEED_FILE}},
      {"FlateDecode", "/Filter /FlateDecode", flate(plain), plain, {ZPFEED_FLATE, ZPFEED_FILE}},
      {"Fl", "/Filter /Fl", flate(plain), plain, {ZPFEED_FLATE, ZPFEED_FILE}},
      {"AHx", "/Filter /AHx", asciiHex(plain), plain, {ZPFEED_ASCIIHEX, ZPFEED_FILE}},
      {"A85", "/Filter [/A85]", ascii85(plain), plain, {ZPFEED_ASCII85, ZPFEED_FILE}},
      {"RL", "/Filter /RL", runLength(plain), plain, {ZPFEED_RUNLENGTH, ZPFEED_FILE}},
      {"LZW", "/Filter /LZW", lzw(shortText), shortText, {ZPFEED_FLATE, ZPFEED_LZW, ZPFEED_FILE}},
      {"LZWDecode", "/Filter /LZWDecode /DecodeParms << /EarlyChange 1 >>", lzw(shortText), shortText,
       {ZPFEED_FLATE, ZPFEED_LZW, ZPFEED_FILE}},
      {"array with parameter array", "/Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 5 >>]",
       ascii85(predicted), rows, {ZPFEED_FLATE, ZPFEED_ASCII85, ZPFEED_FILE}},
      {"DP abbreviation", "/Filter [/AHx /Fl] /DP [null << /Predictor 12 /Columns 5 >>]", asciiHex(predicted), rows,
       {ZPFEED_FLATE, ZPFEED_ASCIIHEX, ZPFEED_FILE}},
      {"three filters", "/Filter [/AHx /A85 /RL]", asciiHex(ascii85(runLength(plain))), plain,
       {ZPFEED_RUNLENGTH, ZPFEED_ASCII85, ZPFEED_ASCIIHEX, ZPFEED_FILE}},
      {"filter by reference", "/Filter 4 0 R", flate(plain), plain, {ZPFEED_FLATE, ZPFEED_FILE}},
      {"longer names are unknown", "/Filter [/FlX /AHxDecode]", shortText, shortText, {ZPFEED_FILE}},
      {"Crypt decodes nothing", "/Filter [/Crypt /Fl] /DecodeParms [<< /Name /Identity >> null]", flate(plain), plain,
       {ZPFEED_FLATE, ZPFEED_FILE}},
      {"external data is not read", "/F (/etc/passwd) /Filter /FlateDecode", shortText, shortText, {ZPFEED_FILE}},
      {"Filter null", "/Filter null", shortText, shortText, {ZPFEED_FILE}},
  };
  // An unknown name adds no feed and the raw bytes come through. Crypt adds none either, yet it
  // keeps its place in the parameter array. With /F present the filter is left out too, so the
  // embedded bytes appear undecoded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Object 4 is the array that the case "filter by reference" points to; the other cases ignore
    // it.
    ZPDoc* doc = openBytes(pdfOf({kCatalog, kPages, streamObject(c.entries, c.data), "[/FlateDecode]"}));
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    ZPStream* stream = streamOf(doc, 3);
    ASSERT_NE(stream, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(chainKinds(stream), c.kinds);
    EXPECT_EQ(decoded(stream), c.expected);
    EXPECT_EQ(decoded(stream, true), c.expected);  // again, byte by byte, after a reset
    EXPECT_EQ(zpStreamGetBaseFeed(stream)->kind, ZPFEED_FILE);
    // In this table only the Crypt case names a crypt filter, so the others must report none.
    if (std::string(c.name) == "Crypt decodes nothing") {
      EXPECT_STREQ(zpNameGetStr(zpStreamGetCryptFilter(stream)), "Identity");
    } else {
      EXPECT_EQ(zpStreamGetCryptFilter(stream), nullptr);
    }
  }
}

TEST_F(StreamTest, ImageFiltersStackTheirDecoders) {
  // Only the chain is looked at: these decoders work at their first reset.
  struct Case {
    const char* entries;
    int kind;
  } cases[] = {
      {"/Filter /CCF /DecodeParms << /K -1 >>", ZPFEED_FAX2D},
      {"/Filter /CCITTFaxDecode /DecodeParms << /K 0 /Columns 8 >>", ZPFEED_FAX},
      {"/Filter /DCT", ZPFEED_DCT},
      {"/Filter /DCTDecode", ZPFEED_DCT},
      {"/Filter /JPXDecode", ZPFEED_JPX},
      {"/Filter [/Fl /JBIG2Decode] /DecodeParms [null << /JBIG2Globals 4 0 R >>]", ZPFEED_JBIG2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // Object 4 is an empty stream for the /JBIG2Globals reference to find. The bytes "abc" are no
    // valid image data, which doesn't matter as long as nothing is decoded.
    ZPDoc* doc = openBytes(pdfOf({kCatalog, kPages, streamObject(c.entries, "abc"), streamObject("", "")}));
    ASSERT_NE(doc, nullptr);
    ZPStream* stream = streamOf(doc, 3);
    ASSERT_NE(stream, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(zpStreamGetFeedKind(stream), c.kind);
    EXPECT_EQ(zpStreamGetBaseFeed(stream)->kind, ZPFEED_FILE);
  }
}

TEST_F(StreamTest, BadFiltersAndDecodeParms) {
  struct Case {
    const char* entries;
    int code;
    // Null means that only the error code is compared, as for the overlong filter list.
    const char* message;
  } cases[] = {
      {"/Filter 42", DVK_ERR_TYPE_CHECK, "stream:Filter must be name or array"},
      {"/Filter [/AHx 5]", DVK_ERR_TYPE_CHECK, "stream:Filter elements must be names"},
      {"/Filter [/AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx "
       "/AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx /AHx]",
       DVK_ERR_LIMIT_CHECK, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    ZPDoc* doc = openBytes(pdfOf({kCatalog, kPages, streamObject(c.entries, "abc")}));
    ASSERT_NE(doc, nullptr);
    dvkErrorClear();
    EXPECT_EQ(streamOf(doc, 3), nullptr);
    // The load failed with the filter's error (a rebuild of the table followed and failed alike).
    EXPECT_EQ(dvkErrorGetCode(), c.code) << dvkErrorGetMessage();
    if (c.message) {
      EXPECT_STREQ(dvkErrorGetMessage(), c.message);
    }
  }

  // DecodeParms items by index: null, a dictionary, a reference to one, past the end.
  ZPDoc* doc = openBytes(pdfOf({kCatalog, kPages,
                                  streamObject("/DecodeParms [null << /Predictor 12 >> 4 0 R 7]", "abc"),
                                  "<< /Columns 3 >>"}));
  ASSERT_NE(doc, nullptr);
  ZPStream* stream = streamOf(doc, 3);
  ASSERT_NE(stream, nullptr);
  // Items 0 and 3 are null and the number 7, neither of them a dictionary, and 4 and -1 lie
  // outside the array; all of these give null.
  EXPECT_EQ(zpStreamGetDecodeParms(stream, 0), nullptr);
  ASSERT_NE(zpStreamGetDecodeParms(stream, 1), nullptr);
  EXPECT_EQ(zpDictGetCount(zpStreamGetDecodeParms(stream, 1)), 1);
  ASSERT_NE(zpStreamGetDecodeParms(stream, 2), nullptr);
  // The dictionary's ID is that of object 4, which shows that the reference in the array was
  // followed.
  EXPECT_EQ(zpDictGetID(zpStreamGetDecodeParms(stream, 2)), zpRefPack(4, 0));
  EXPECT_EQ(zpStreamGetDecodeParms(stream, 3), nullptr);
  EXPECT_EQ(zpStreamGetDecodeParms(stream, 4), nullptr);
  EXPECT_EQ(zpStreamGetDecodeParms(stream, -1), nullptr);
  EXPECT_EQ(zpStreamGetDecodeParms(nullptr, 0), nullptr);
  EXPECT_EQ(zpStreamPushFilter(nullptr, stream, 3, 0), 0);
  EXPECT_EQ(zpStreamPushFilters(nullptr, nullptr), DVK_ERR_INVALID_ARG);
}

TEST_F(StreamTest, CopyReleaseAndEndstream) {
  const std::string plain = textOf(3000);  // more than one read buffer once encoded
  ZPDoc* doc = openBytes(pdfOf({kCatalog, kPages, streamObject("/Filter [/AHx /Fl]", asciiHex(flate(plain)))}));
  ASSERT_NE(doc, nullptr);
  ZPStream* stream = streamOf(doc, 3);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(decoded(stream), plain);

  // A copy reads the same data through its own chain.
  ZPStream* copy = zpStreamCreate(doc, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(zpStreamCopy(copy, stream), 0);
  EXPECT_EQ(chainKinds(copy), chainKinds(stream));
  // The two chains are separate objects over the same file, so reading or closing the copy leaves
  // the original stream's chain in place.
  EXPECT_NE(zpStreamGetFeed(copy), zpStreamGetFeed(stream));
  EXPECT_EQ(zpFeedSameFile(zpStreamGetBaseFeed(copy), zpStreamGetBaseFeed(stream)), 1);
  EXPECT_EQ(decoded(copy), plain);
  // Closing removes the chain from the stream, which then has no top feed. This is done before the
  // stream itself is freed.
  zpStreamCloseFeeds(copy);
  EXPECT_EQ(zpStreamGetFeed(copy), nullptr);
  zpStreamFree(copy);

  // Released feeds give their files back; a reset opens them again.
  zpStreamReleaseFeeds(stream);
  // Unlike closing, releasing keeps the chain attached: there is still a top feed, but it reports
  // the end of data until the next reset.
  EXPECT_EQ(zpFeedEof(zpStreamGetFeed(stream)), 1);
  EXPECT_EQ(decoded(stream), plain);

  // endstream closes the top feed of the innermost stream being run.
  InterpHarness h;
  // The numbers before the keyword are operands on the stack and those after it must not be
  // reached, so a count of 2 shows where the run stopped.
  ZPFeed* feed = InterpHarness::feedOf("1 2 endstream 3 4");
  ZPStream* s = zpStreamCreate(nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  zpStreamSetFeed(s, feed);
  EXPECT_EQ(zpStreamExec(h.ctx, s, 0), 0);
  EXPECT_EQ(zpParseContextCount(h.ctx), 2);  // 3 and 4 were never read
  zpStreamCloseFeeds(s);
  zpStreamFree(s);

  // A "<<" the stream never closes leaves no dictionary behind: it lives in the run's pool, which
  // a caller may free (a pattern's content) before the next run looks names up.
  const int dictDepth = h.ctx->dictTop;
  ZPStream* open = zpStreamCreate(nullptr, nullptr);
  ASSERT_NE(open, nullptr);
  // Two dictionaries are opened and none is closed. The result of the run is not checked; what
  // counts is that the dictionary stack is back at the depth noted before.
  zpStreamSetFeed(open, InterpHarness::feedOf("<< /Pages 2 << /A 1"));
  zpStreamExec(h.ctx, open, 1);
  EXPECT_EQ(h.ctx->dictTop, dictDepth);
  zpStreamCloseFeeds(open);
  zpStreamFree(open);

  // Accessors tolerate NULL.
  EXPECT_EQ(zpStreamGetID(nullptr), 0u);
  EXPECT_EQ(zpStreamGetCryptFilter(nullptr), nullptr);
  EXPECT_EQ(zpStreamCopy(nullptr, stream), 0);
  EXPECT_EQ(zpStreamMarkTempFile(nullptr), nullptr);
  EXPECT_EQ(zpStreamGetRawData(nullptr, nullptr), nullptr);
  EXPECT_EQ(zpStreamGetFilter(nullptr, nullptr), nullptr);
  // These two return nothing, so the check is simply that the calls come back.
  zpStreamMarkNew(nullptr);
  zpStreamMarkInline(nullptr);
}

// ---- Files made by qpdf ---------------------------------------------------------------------

namespace {

// The source file: every filter the dispatch knows that qpdf also decodes, arrays of filters and
// of parameters, a long content stream, an indirect length and a metadata stream.
std::string sourcePdf() {
  std::string plain = textOf(4000);  // about 60 KB
  // Fifteen lines, shared by three of the streams: the predicted one, the run-length one and the
  // one with the indirect length.
  std::string small = textOf(15);
  std::string xml = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='r'?>";
  // 64 by 48 pixels of one byte each. Each predictor row is one image row, hence /Columns 64.
  std::string image(64 * 48, 0);
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<char>(i * 5 % 251);
  // Encoded once and used twice: the bytes go into object 10 and their count into object 11, so
  // the two can't disagree.
  std::string lengthRefData = flate(small);
  return pdfOf({
      "<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 5 0 R 8 0 R 9 0 R 10 0 R] "
      "/Resources << /XObject << /Im1 7 0 R >> >> >>",
      streamObject("", plain),
      streamObject("/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 7 >>]",
                   asciiHex(flate(pngUp(small, 7)))),
      streamObject("/Type /Metadata /Subtype /XML", xml),
      streamObject("/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                   "/Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 64 >>]",
                   ascii85(flate(pngUp(image, 64)))),
      streamObject("/Filter /RunLengthDecode", runLength(small)),
      streamObject("/Filter /LZWDecode", lzw(textOf(3))),
      "<< /Length 11 0 R /Filter /FlateDecode >>\nstream\n" + lengthRefData + "\nendstream",
      std::to_string(lengthRefData.size()),
  });
}

}  // namespace

TEST_F(StreamTest, DecodedStreamsOfQpdfFilesEqualQpdfs) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  std::string source = dir.file("source.pdf");
  writeFile(source, sourcePdf());
  // The user password is empty in each encrypted variant, so the files open without asking for
  // one. The variants cover plain and object-stream files as well as RC4 and AES encryption.
  struct Variant {
    const char* name;
    const char* options;  // empty: the source itself
  } variants[] = {
      {"source", nullptr},
      {"preserved-objstm", "--stream-data=preserve --object-streams=generate"},
      {"recompressed", "--object-streams=disable"},
      {"rc4-40", "--allow-weak-crypto --stream-data=preserve --encrypt '' owner 40 --"},
      {"rc4-128", "--allow-weak-crypto --object-streams=generate --encrypt '' owner 128 --use-aes=n --"},
      {"aes-128", "--stream-data=preserve --encrypt '' owner 128 --use-aes=y --cleartext-metadata --"},
      {"aes-256", "--object-streams=generate --encrypt '' owner 256 --"},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    std::string path = source;
    if (v.options) {
      path = dir.file(std::string(v.name) + ".pdf");
      ToolRun made = run(std::string("qpdf ") + v.options + " " + q(source) + " " + q(path));
      // qpdf exits with 3 when it wrote the file but had warnings, so that counts as success.
      ASSERT_TRUE(made.status == 0 || made.status == 3) << "qpdf failed: " << made.out;
    }
    ZPDoc* doc = open(path);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    int compared = 0;
    // Starts at 1 because object 0 heads the list of free entries and is never a real object.
    for (int32_t number = 1; number < doc->file.xref->count; number++) {
      ZPStream* stream = streamOf(doc, static_cast<uint32_t>(number));
      if (!stream) continue;
      // Error output is dropped so that qpdf's messages can't mix with the bytes being compared.
      ToolRun theirs = runStdout("qpdf --show-object=" + std::to_string(number) + " --filtered-stream-data " +
                                 q(path) + " 2>/dev/null");
      if (theirs.status != 0) continue;  // qpdf does not decode it either
      EXPECT_EQ(decoded(stream), theirs.out) << "object " << number;
      compared++;
    }
    // The source has seven streams, objects 4 to 10. Without this count, a run in which each
    // stream was skipped would pass.
    EXPECT_GE(compared, 7);
  }
}

TEST_F(StreamTest, DocumentsReadFromMemoryCopyTheirStreamData) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  std::string source = dir.file("source.pdf");
  writeFile(source, sourcePdf());
  for (const char* options : {"--stream-data=preserve", "--encrypt '' owner 128 --use-aes=y --",
                              "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --",
                              "--encrypt '' owner 256 --"}) {
    SCOPED_TRACE(options);
    std::string path = dir.file("m.pdf");
    ToolRun made = run(std::string("qpdf ") + options + " " + q(source) + " " + q(path));
    ASSERT_EQ(made.status, 0) << made.out;
    // Two documents on the same bytes: one on the file, one whose feed is not a file feed.
    ZPDoc* onFile = open(path);
    ZPDoc* inMemory = open(path);
    ASSERT_NE(onFile, nullptr);
    ASSERT_NE(inMemory, nullptr);
    std::string bytes = readFile(path);
    // The old feed is fetched before the new one takes its place and freed after that, so the
    // document's stream never points at a freed feed.
    ZPFeed* old = zpStreamGetFeed(inMemory->file.stream);
    ZPFeed* feed = seekableFeed(bytes);
    zpStreamSetFeed(inMemory->file.stream, feed);
    zpFeedFree(old);
    int compared = 0;
    for (int32_t number = 1; number < onFile->file.xref->count; number++) {
      ZPStream* a = streamOf(onFile, static_cast<uint32_t>(number));
      ZPStream* b = streamOf(inMemory, static_cast<uint32_t>(number));
      // Both documents must agree on which numbers are streams; an object that loads from the file
      // but not from memory stops the test here.
      ASSERT_EQ(a != nullptr, b != nullptr) << number;
      if (!a) continue;
      EXPECT_EQ(decoded(b), decoded(a)) << number;
      // Streams loaded while the document opened are on the file; the others are copies.
      if (zpStreamGetBaseFeed(b)->kind == ZPFEED_MEMORY) compared++;
    }
    // All seven content streams have to arrive as memory copies. If they were still read from the
    // file, the comparison above would pass without testing the copying.
    EXPECT_GE(compared, 7);
  }
}
