// The cross-reference reader and repair over whole files: files made by qpdf at test time and
// damaged in the test, compared with what qpdf reads from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "security/zpsecurity.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// What qpdf prints on its standard output for the arguments, without the last line break.
std::string qpdf(const std::string& args) {
  std::string out = runStdout("qpdf " + args + " 2>/dev/null").out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A file of n pages with one content stream each and a classic table, before qpdf rewrites it.
std::string simplePdf(int pages) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < pages; i++) kids += std::to_string(3 + 2 * i) + " 0 R ";
  objs.push_back("<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; i++) {
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents " + std::to_string(4 + 2 * i) +
                   " 0 R /Resources << >> >>");
    std::string s = "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    objs.push_back("<< /Length " + std::to_string(s.size()) + " >>\nstream\n" + s + "\nendstream");
  }
  return makePdf(objs, "", "1 0 R", "%PDF-1.4\n");
}

// qpdf's text of a value: sorted keys, null entries left out, "[ ]" for an empty array.
std::string show(ZPDoc* doc, const ZPObj* v) {
  if (!v) return "<none>";
  switch (v->kind) {
    case ZPOBJ_NULL:
      return "null";
    case ZPOBJ_BOOL:
      return v->payload.i ? "true" : "false";
    case ZPOBJ_INT:
      return std::to_string(v->payload.i);
    case ZPOBJ_REAL: {
      char buffer[32];
      snprintf(buffer, sizeof buffer, "%g", v->payload.f);
      return buffer;
    }
    case ZPOBJ_NAME:
      return std::string("/") + zpNameGetStr(v->payload.name);
    case ZPOBJ_STRING: {
      const ZPString* str = v->payload.str;
      bool printable = true;
      for (uint64_t i = 0; i < str->length; i++) printable &= str->bytes[i] >= 32 && str->bytes[i] < 127;
      if (!printable) {
        std::string out = "<";
        char digits[3];
        for (uint64_t i = 0; i < str->length; i++) {
          snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(str->bytes[i]));
          out += digits;
        }
        return out + ">";
      }
      std::string out = "(";
      for (uint64_t i = 0; i < v->payload.str->length; i++) {
        char c = v->payload.str->bytes[i];
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
      }
      return out + ")";
    }
    case ZPOBJ_REF:
      return std::to_string(zpRefNumber(v->payload.ref)) + " " + std::to_string(zpRefGen(v->payload.ref)) + " R";
    case ZPOBJ_ARRAY: {
      std::string out = "[";
      for (int32_t i = 0; i < v->payload.array->count; i++) out += " " + show(doc, &v->payload.array->items[i]);
      return out + " ]";
    }
    case ZPOBJ_STREAM: {
      ZPObj d{};
      d.kind = ZPOBJ_DICT;
      d.payload.dict = v->payload.stream->dict;
      return show(doc, &d);
    }
    case ZPOBJ_DICT: {
      std::string out = "<<";
      for (ZPDictEntry* e = zpDictFirstEntry(v->payload.dict); e; e = zpDictNextEntry(e)) {
        if (e->value.kind == ZPOBJ_NULL || e->value.kind == ZPOBJ_OPERATOR) continue;
        out += std::string(" /") + e->key + " " + show(doc, &e->value);
      }
      return out + " >>";
    }
    default:
      return "?";
  }
}

std::string startXRefValue(const std::string& bytes);

class XRefReadTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::vector<ZPDoc*> docs;

  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  void TearDown() override {
    for (ZPDoc* d : docs) zpDocClose(d);
  }

  // A document over the bytes with nothing read yet (what opening does before the reader runs).
  ZPDoc* attach(const std::string& bytes) {
    ZPDoc* doc = zpDocCreate();
    EXPECT_NE(doc, nullptr);
    docs.push_back(doc);
    zpObjArrayFree(doc);
    doc->file.objects = zpObjArrayCreate();
    doc->file.xref = nullptr;
    doc->catalog = nullptr;
    std::string path = dir.file("doc" + std::to_string(docs.size()) + ".pdf");
    writeFile(path, bytes);
    snprintf(doc->file.path, sizeof doc->file.path, "%s", path.c_str());
    ZPFeed* feed = zpFileFeedCreate(path.c_str(), 0, -1);
    EXPECT_NE(feed, nullptr);
    EXPECT_EQ(zpFeedReset(feed), 0);
    doc->file.stream = zpStreamCreate(doc, doc->file.pool);
    zpStreamSetFeed(doc->file.stream, feed);
    size_t header = bytes.find("%PDF-");
    doc->file.junkOffset = header == std::string::npos ? 0 : static_cast<int64_t>(header);
    dvkErrorClear();
    return doc;
  }

  // qpdf turns the simple file into the form asked for; "{in}" in the options stands for the
  // input file, which otherwise comes after them.
  std::string make(int pages, std::string options) {
    std::string in = dir.file("in.pdf");
    std::string out = dir.file("out.pdf");
    writeFile(in, simplePdf(pages));
    size_t at = options.find("{in}");
    if (at == std::string::npos)
      options += " " + in;
    else
      options.replace(at, 4, in);
    qpdf(options + " " + out);
    return readFile(out);
  }

  void compareWithQpdf(ZPDoc* doc, const std::string& path);

  // Pages found among the objects of the table.
  int countPages(ZPDoc* doc) {
    int pages = 0;
    for (int32_t i = 0; i < zpXRefGetCount(doc); i++) {
      uint32_t ref = zpXRefGetRef(doc, i);
      ZPObj* v = ref ? zpDocGetObj(doc, ref) : nullptr;
      if (v && v->kind == ZPOBJ_DICT && show(doc, zpDictGet(v->payload.dict, "Type", ZPOBJ_NAME)) == "/Page") pages++;
    }
    dvkErrorClear();
    return pages;
  }
};

}  // namespace

// Every object of files qpdf writes reads as qpdf reads it, and the pages are all there.
void XRefReadTest::compareWithQpdf(ZPDoc* doc, const std::string& path) {
  int compared = 0;
  for (int32_t i = 0; i < zpXRefGetCount(doc); i++) {
    uint32_t ref = zpXRefGetRef(doc, i);
    if (!ref) continue;
    std::string expected = qpdf("--show-object=" + std::to_string(zpRefNumber(ref)) + " " + path);
    bool isStream = expected.rfind("Object is stream", 0) == 0;
    ZPObj* v = zpDocGetObj(doc, ref);
    ASSERT_NE(v, nullptr) << zpRefNumber(ref);
    EXPECT_EQ((isStream ? "Object is stream.  Dictionary:\n" : "") + show(doc, v), expected);
    EXPECT_EQ(zpDocGetObj(doc, ref), v);  // loaded once
    compared++;
  }
  EXPECT_GE(compared, 4);
  EXPECT_EQ(std::to_string(countPages(doc)), qpdf("--show-npages " + path));
  EXPECT_EQ(doc->file.xrefRebuilt, 0);
}

TEST_F(XRefReadTest, FilesQpdfWritesReadAsQpdfReadsThem) {
  const char* forms[] = {
      "--qdf",
      "--object-streams=disable --linearize",
      "--empty --pages {in} 1,3 --",
  };
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    std::string bytes = make(3, form);
    ZPDoc* doc = attach(bytes);
    ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
    EXPECT_EQ(doc->file.xrefRebuilt, 0);
    EXPECT_EQ(zpDocGetStartXRef(doc), std::stoll(startXRefValue(bytes)));
    EXPECT_FALSE(zpDocHasXRefStream(doc));
    compareWithQpdf(doc, dir.file("out.pdf"));
  }
}

namespace {

// Replaces the text from the first `from` on, up to (not including) the next `to`, with fill bytes.
std::string fillBetween(std::string bytes, const std::string& from, const std::string& to, char fill) {
  size_t a = bytes.find(from);
  size_t b = bytes.find(to, a);
  if (a != std::string::npos && b != std::string::npos) std::fill(bytes.begin() + a, bytes.begin() + b, fill);
  return bytes;
}

std::string setStartXRef(std::string bytes, const std::string& value) {
  size_t at = bytes.rfind("startxref") + 10;
  size_t end = bytes.find('\n', at);
  return bytes.replace(at, end - at, value);
}

std::string startXRefValue(const std::string& bytes) {
  size_t at = bytes.rfind("startxref") + 10;
  return bytes.substr(at, bytes.find('\n', at) - at);
}

std::string addToTrailer(std::string bytes, const std::string& entries) {
  size_t at = bytes.rfind(">>", bytes.rfind("startxref"));
  return bytes.insert(at, " " + entries + " ");
}

// Every entry line of the last classic table gets the offset text.
std::string setEntryOffsets(std::string bytes, const std::string& offset) {
  size_t at = bytes.rfind("\nxref");
  size_t end = bytes.find("trailer", at);
  for (size_t p = bytes.find(" 00000 n", at); p < end; p = bytes.find(" 00000 n", p + 1))
    bytes.replace(p - 10, 10, offset);
  return bytes;
}

}  // namespace

// Damaged forms of a file whose objects are all intact: each is read in full, by the fall-backs
// of the reader or by the rebuild.
TEST_F(XRefReadTest, DamagedStructureOfIntactObjects) {
  const std::string good = make(4, "--object-streams=disable");
  ASSERT_EQ(qpdf("--show-npages " + dir.file("out.pdf")), "4");
  const std::string start = startXRefValue(good);
  struct Case {
    const char* name;
    std::string bytes;
    bool rebuilt;
  };
  const Case cases[] = {
      {"intact", good, false},
      {"startxref off by three", setStartXRef(good, std::to_string(std::stoll(start) + 3)), false},
      {"startxref into an object", setStartXRef(good, "15"), false},
      {"startxref beyond the end", setStartXRef(good, "99999999"), false},
      {"no startxref", fillBetween(good, "startxref", "%%EOF", ' '), false},
      {"table zeroed", fillBetween(good, "\nxref", "trailer", '\0'), true},
      {"offsets zeroed", setEntryOffsets(good, "0000000000"), true},
      {"offsets beyond the file", setEntryOffsets(good, "9999999999"), true},
      {"offsets shifted", setEntryOffsets(good, "0000000100"), true},
      {"leading junk", std::string(100, 'J') + "\n" + good, false},
      {"Prev to nowhere", addToTrailer(good, "/Prev 999999"), true},
      {"Prev to itself", addToTrailer(good, "/Prev " + start), false},
      {"Prev not an integer", addToTrailer(good, "/Prev (x)"), true},
      {"Size missing", fillBetween(good, "/Size", " /", ' '), true},
      {"no trailer at all", fillBetween(good, "\nxref", "%%EOF", ' '), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPDoc* doc = attach(c.bytes);
    ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
    ZPObj* root = zpDocGetObj(doc, zpDocGetRootRef(doc));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(show(doc, zpDictGet(root->payload.dict, "Type", ZPOBJ_NAME)), "/Catalog");
    EXPECT_EQ(countPages(doc), 4);
    if (!c.rebuilt) {
      EXPECT_EQ(doc->file.xrefRebuilt, 0);
    }
  }
}

// Files that give no document give an error (from the reader, or no catalog to load), never a
// crash or a hang.
TEST_F(XRefReadTest, HopelessFilesGiveAnError) {
  const std::string good = make(2, "--object-streams=disable");
  const std::string cases[] = {
      "",
      "%PDF-1.4\n",
      "%PDF-1.4\nnothing here\ntrailer\n<< /Size 3 >>\nstartxref\n9\n%%EOF\n",
      "%PDF-1.4\ntrailer\n<< /Size 3 /Root 1 0 R /Prev 9 >>\nstartxref\n9\n%%EOF\n",
      "%PDF-1.4\nxref\n0 99999999\n0000000000 65535 f\ntrailer << /Size 2147483647 /Root 1 0 R >>\nstartxref\n9\n",
      good.substr(0, 12),
      std::string(3000, '\0'),
  };
  for (const std::string& bytes : cases) {
    ZPDoc* doc = attach(bytes);
    if (zpDocReadXRef(doc) == 0) {
      EXPECT_EQ(zpDocGetObj(doc, zpDocGetRootRef(doc)), nullptr);
    } else {
      EXPECT_NE(dvkErrorGetCode(), 0);
    }
  }
  EXPECT_EQ(zpDocReadXRef(nullptr), 0);
}

// A truncated file gives what is left of it.
TEST_F(XRefReadTest, TruncatedFilesKeepTheirFirstObjects) {
  const std::string good = make(6, "--object-streams=disable");
  for (double part : {0.95, 0.7, 0.5}) {
    SCOPED_TRACE(part);
    ZPDoc* doc = attach(good.substr(0, static_cast<size_t>(good.size() * part)));
    ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
    EXPECT_EQ(doc->file.xrefRebuilt, 1);
    int pages = countPages(doc);
    EXPECT_GT(pages, 0);
    EXPECT_LE(pages, 6);
  }
}

namespace {

// An incremental update of a simple file: the objects given replace those of the file, in a new
// section whose trailer names the old one with Prev (or with the text given).
std::string update(const std::string& base, const std::vector<std::pair<int, std::string>>& objects,
                   const std::string& prev = "") {
  std::string data = base;
  std::string xref = "xref\n";
  std::vector<size_t> offsets;
  for (const auto& [number, text] : objects) {
    offsets.push_back(data.size());
    data += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
  }
  size_t at = data.size();
  for (size_t i = 0; i < objects.size(); i++) {
    char line[64];
    snprintf(line, sizeof line, "%d 1\n%010zu 00000 n \n", objects[i].first, offsets[i]);
    xref += line;
  }
  std::string size = base.substr(base.rfind("/Size ") + 6);
  size = size.substr(0, size.find(' '));
  data += xref + "trailer\n<< /Size " + size + " /Root 1 0 R /Prev " + (prev.empty() ? startXRefValue(base) : prev) +
          " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
  return data;
}

}  // namespace

TEST_F(XRefReadTest, IncrementalUpdatesNewestSectionWins) {
  const std::string base = simplePdf(2);
  const std::string updated = update(base, {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 10 10 ] >>"}});
  ZPDoc* doc = attach(updated);
  ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
  EXPECT_EQ(doc->file.xrefRebuilt, 0);
  EXPECT_EQ(show(doc, zpDocGetObj(doc, zpRefPack(3, 0))),
            "<< /MediaBox [ 0 0 10 10 ] /Parent 2 0 R /Type /Page >>");
  EXPECT_EQ(countPages(doc), 2);
  for (int32_t i = 1; i < zpXRefGetCount(doc); i++)
    ASSERT_LT(doc->file.xref->entries[i - 1].number, doc->file.xref->entries[i].number);

  // Prev chains that loop end the reading.
  std::string loop = update(base, {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 10 10 ] >>"}},
                            std::to_string(updated.size()));
  loop = update(loop, {{4, "<< /Length 0 >>"}}, startXRefValue(loop));
  doc = attach(loop);
  ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
  EXPECT_EQ(countPages(doc), 2);
}

// An object whose offset in the table is wrong is found after the one rebuild; a second one is not
// rebuilt for again.
TEST_F(XRefReadTest, WrongOffsetsAreRepairedOnce) {
  ZPDoc* doc = attach(simplePdf(2));
  ASSERT_EQ(zpDocReadXRef(doc), 0);
  doc->file.xref->entries[zpXRefFind(doc->file.xref, zpRefPack(3, 0))].offset = 1;
  ZPObj* page = zpDocGetObj(doc, zpRefPack(3, 0));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(show(doc, zpDictGet(page->payload.dict, "Type", ZPOBJ_NAME)), "/Page");
  EXPECT_EQ(doc->file.xrefRebuilt, 1);
  EXPECT_EQ(zpXRefGetOffset(doc, zpRefPack(3, 0)), static_cast<int64_t>(simplePdf(2).find("3 0 obj")));

  // The catalog itself, when its own loading starts the rebuild, stays the catalog.
  doc = attach(simplePdf(2));
  ASSERT_EQ(zpDocReadXRef(doc), 0);
  uint32_t root = zpDocGetRootRef(doc);
  doc->file.xref->entries[zpXRefFind(doc->file.xref, root)].offset = static_cast<int64_t>(simplePdf(2).find("2 0 obj"));
  ASSERT_NE(zpDocGetObj(doc, root), nullptr);
  EXPECT_EQ(zpDocGetRootRef(doc), root);
  EXPECT_EQ(doc->file.xrefRebuilt, 1);

  doc->file.xref->entries[zpXRefFind(doc->file.xref, zpRefPack(5, 0))].offset = 1;
  dvkErrorClear();
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(5, 0)), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
  // Free and unknown objects are absent without an error.
  dvkErrorClear();
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(0, 0)), nullptr);
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(999, 0)), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

// The rebuild: the last header of an object in the file is its definition, whatever its
// generation, and offsets become file positions.
TEST_F(XRefReadTest, RebuildRulesForHeaders) {
  const std::string file =
      "junk\n%PDF-1.4\n"
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [ ] /Count 0 /V 1 >> endobj\n"
      "7 0 obj (first) endobj\n"
      "2 0 obj << /Type /Pages /Kids [ ] /Count 0 /V 2 >> endobj\n"
      "7 1 obj (second) endobj\n"
      "trailer << /Size 8 /Root 1 0 R >>\n";
  ZPDoc* doc = attach(file);
  ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
  EXPECT_EQ(doc->file.xrefRebuilt, 1);
  EXPECT_EQ(doc->file.junkOffset, 0);
  EXPECT_EQ(zpXRefGetOffset(doc, zpRefPack(7, 1)), static_cast<int64_t>(file.find("7 1 obj")));
  EXPECT_EQ(show(doc, zpDocGetObj(doc, zpRefPack(7, 1))), "(second)");
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(7, 0)), nullptr);
  EXPECT_EQ(show(doc, zpDictGet(zpDocGetObj(doc, zpRefPack(2, 0))->payload.dict, "V", ZPOBJ_INT)), "2");
  EXPECT_EQ(zpGetSavePDF14(), 1);
  zpSetSavePDF14(0);
}

// An Encrypt entry in the trailer sets up the decryption: the file opens with the empty user
// password, and asks for a password (29) when it has another one.
TEST_F(XRefReadTest, EncryptedFilesSetUpDecryption) {
  ZPDoc* doc = attach(make(2, "--object-streams=disable --encrypt '' owner 128 --use-aes=y --"));
  ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocGetSecurity(doc, 0)->encrypted, 1);
  EXPECT_NE(doc->file.xref->encryptRef, 0u);
  EXPECT_EQ(countPages(doc), 2);

  // Object streams of an encrypted file are decrypted as streams; the objects inside them are not
  // decrypted again.
  doc = attach(make(2, "--object-streams=generate --encrypt '' owner 128 --use-aes=y --"));
  ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(zpDocHasXRefStream(doc));
  compareWithQpdf(doc, dir.file("out.pdf"));

  doc = attach(make(2, "--object-streams=disable --encrypt user owner 256 --"));
  EXPECT_EQ(zpDocReadXRef(doc), DVK_ERR_MISMATCH);
  EXPECT_EQ(zpDocGetSecurity(doc, 0)->encrypted, 1);
}

namespace {

// A file of the numbered objects (texts between "N 0 obj" and "endobj") with the given tail;
// "@N" in the tail (and in object texts) stands for the offset of object N.
std::string assemble(const std::vector<std::pair<int, std::string>>& objects, std::string tail) {
  std::string data = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
  std::vector<std::pair<int, size_t>> offsets;
  for (const auto& [number, text] : objects) {
    offsets.emplace_back(number, data.size());
    data += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
  }
  for (const auto& [number, offset] : offsets) {
    char digits[16];
    snprintf(digits, sizeof digits, "%010zu", offset);
    std::string key = "@" + std::to_string(number) + ";";
    for (size_t at; (at = tail.find(key)) != std::string::npos;) tail.replace(at, key.size(), digits);
  }
  size_t at = tail.find("@xref;");
  if (at != std::string::npos) tail.replace(at, 6, std::to_string(data.size() + tail.find("xref")));
  return data + tail;
}

std::string hex4(int a, int b, int c, int d) {
  return std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// An uncompressed object stream of the numbered values.
std::string objectStream(const std::vector<std::pair<int, std::string>>& objects) {
  std::string pairs;
  std::string values;
  for (const auto& [number, text] : objects) {
    pairs += std::to_string(number) + " " + std::to_string(values.size()) + " ";
    values += text + " ";
  }
  return streamObject("/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(pairs.size()),
                      pairs + values);
}

}  // namespace

// Cross-reference and object streams as qpdf writes them, damaged or not.
TEST_F(XRefReadTest, ObjectStreamsAndCrossReferenceStreams) {
  for (const char* form : {"--object-streams=generate", "--object-streams=generate --linearize"}) {
    SCOPED_TRACE(form);
    std::string bytes = make(3, form);
    ZPDoc* doc = attach(bytes);
    ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
    EXPECT_TRUE(zpDocHasXRefStream(doc));
    int compressed = 0;
    for (int32_t i = 0; i < zpXRefGetCount(doc); i++) compressed += doc->file.xref->entries[i].type == 2;
    EXPECT_GT(compressed, 0);
    compareWithQpdf(doc, dir.file("out.pdf"));
  }

  // The cross-reference stream lost: the rebuild indexes the object streams it finds. A wrong
  // startxref leads to the last cross-reference stream object of the file.
  std::string bytes = make(4, "--object-streams=generate");
  std::string zeroedRows = bytes;
  size_t rows = zeroedRows.find("stream\n", zeroedRows.rfind("/Type /XRef")) + 7;
  std::fill(zeroedRows.begin() + rows, zeroedRows.begin() + zeroedRows.find("endstream", rows), '\0');
  const std::pair<std::string, int> damaged[] = {
      {bytes.substr(0, bytes.rfind(" 0 obj") - 3), 1},
      {setStartXRef(bytes, "40"), 0},
      {fillBetween(bytes, "/Type /XRef", "endobj", ' '), 1},
      {zeroedRows, 1},
  };
  for (const auto& [d, rebuilt] : damaged) {
    ZPDoc* doc = attach(d);
    ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
    EXPECT_EQ(doc->file.xrefRebuilt, rebuilt);
    EXPECT_EQ(countPages(doc), 4);
  }
}

// A hybrid file: the classic table lists some objects, its XRefStm stream the others.
TEST_F(XRefReadTest, HybridFilesReadBothTables) {
  std::string rows = hex4(2, 0, 5, 0) + hex4(2, 0, 5, 1);
  std::string file = assemble(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 >>"},
       {5, objectStream({{3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 9 9 ] >>"},
                         {4, "<< /Type /Page /Parent 2 0 R >>"}})},
       {6, streamObject("/Type /XRef /Size 7 /W [ 1 2 1 ] /Index [ 3 2 ]", rows)}},
      "xref\n0 3\n0000000000 65535 f \n@1; 00000 n \n@2; 00000 n \n5 2\n@5; 00000 n \n@6; 00000 n \n"
      "trailer\n<< /Size 7 /Root 1 0 R /XRefStm @6; >>\nstartxref\n@xref;\n%%EOF\n");
  ZPDoc* doc = attach(file);
  ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
  EXPECT_EQ(doc->file.xrefRebuilt, 0);
  EXPECT_TRUE(zpXRefIsCompressed(doc, zpRefPack(3, 0)));
  EXPECT_EQ(countPages(doc), 2);
  EXPECT_EQ(zpDictFind(zpDocGetTrailer(doc), zpNameIntern("XRefStm")), nullptr);
  EXPECT_EQ(show(doc, zpDocGetObj(doc, zpRefPack(3, 0))), "<< /MediaBox [ 0 0 9 9 ] /Parent 2 0 R /Type /Page >>");
}

// Streams whose Length is themselves, and object streams listed inside themselves or each other:
// an error or a repaired document, never a hang.
TEST_F(XRefReadTest, ObjectsThatNeedThemselvesToLoad) {
  std::string selfLength = assemble(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [ ] /Count 0 >>"},
       {3, "<< /Length 3 0 R >>\nstream\nabc\nendstream"}},
      "xref\n0 4\n0000000000 65535 f \n@1; 00000 n \n@2; 00000 n \n@3; 00000 n \n"
      "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n@xref;\n%%EOF\n");
  ZPDoc* doc = attach(selfLength);
  ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
  // The length cannot come from the object itself: the data ends where "endstream" is found, or
  // the object is not there.
  ZPObj* stream = zpDocGetObj(doc, zpRefPack(3, 0));
  if (stream) {
    ASSERT_EQ(stream->kind, ZPOBJ_STREAM);
    EXPECT_EQ(stream->payload.stream->length, 3);
  } else {
    EXPECT_NE(dvkErrorGetCode(), 0);
  }
  EXPECT_EQ(doc->file.parseContext->objNum, 0);
  EXPECT_EQ(zpParseContextCount(doc->file.parseContext), 0);

  // Object stream 5 holds itself; 6 and 7 hold each other.
  auto build = [](int o1, int o2, int o8) {
    std::string rows = hex4(1, o1 >> 8, o1 & 255, 0) + hex4(1, o2 >> 8, o2 & 255, 0) + hex4(2, 0, 5, 0) +
                       hex4(2, 0, 7, 0) + hex4(2, 0, 6, 0) + hex4(1, o8 >> 8, o8 & 255, 0);
    return assemble({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [ ] /Count 0 >>"},
                     {5, objectStream({{5, "<< >>"}})},
                     {6, objectStream({{7, "<< >>"}})},
                     {7, objectStream({{6, "<< >>"}})},
                     {8, streamObject("/Type /XRef /Size 9 /W [ 1 2 1 ] /Index [ 1 2 5 4 ] /Root 1 0 R", rows)}},
                    "startxref\n@8;\n%%EOF\n");
  };
  std::string draft = build(0, 0, 0);
  std::string loops = build(static_cast<int>(draft.find("1 0 obj")), static_cast<int>(draft.find("2 0 obj")),
                            static_cast<int>(draft.find("8 0 obj")));
  doc = attach(loops);
  ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
  EXPECT_EQ(doc->file.xrefRebuilt, 0);
  ASSERT_NE(zpDocGetObj(doc, zpDocGetRootRef(doc)), nullptr);
  for (uint32_t n : {5u, 6u, 7u}) zpDocGetObj(doc, zpRefPack(n, 0));
  EXPECT_EQ(doc->file.parseContext->objNum, 0);
  EXPECT_EQ(zpParseContextCount(doc->file.parseContext), 0);
}
