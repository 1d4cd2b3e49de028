// The writer on documents built in memory and small hand-written files: how values are written,
// the cross-reference table, the file identifier, encrypted streams, and saves that fail without
// touching what is on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "pdf/save/zpsave.h"
#include "security/zpsecurity_save.h"
#include "tool_testutil.h"

namespace {

// Files in a folder (temporary files of a failed save must not stay behind).
size_t filesIn(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    (void)e;
    n++;
  }
  return n;
}

// The hex strings of the trailer's ID array.
std::vector<std::string> fileId(const std::string& pdf) {
  std::vector<std::string> ids;
  size_t at = pdf.rfind("/ID");
  if (at == std::string::npos) return ids;
  size_t end = pdf.find(']', at);
  for (size_t open = pdf.find('<', at); open < end; open = pdf.find('<', open + 1)) {
    size_t close = pdf.find('>', open);
    ids.push_back(pdf.substr(open + 1, close - open - 1));
  }
  return ids;
}

class Writer : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    zpSetAppName("TaveloPDF");
    zpSetSavePDF14(0);
    zpSetOptimise(0);
  }
  std::string text(MemDoc& m, const ZPObj& v) {
    int64_t n = 0;
    char* t = zpObjSerialiseToMem(m.doc, &v, &n);
    EXPECT_NE(t, nullptr) << dvkErrorGetMessage();
    return t ? std::string(t, static_cast<size_t>(n)) : "";
  }
  int save(ZPDoc* doc, const std::string& path) { return zpSerialise(path.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0); }
  // Documents made in memory need the cross-reference table to report their first object in use.
};

TEST_F(Writer, ValuesAreWrittenAsPdfSyntax) {
  MemDoc m;
  m.define("inner", "<< /Kind /Inner >>");
  struct Case {
    const char* source;
    int kind;
    const char* expected;
  } cases[] = {
      {"/A#20B#23#28", ZPOBJ_NAME, "/A#20B#23#28"},
      {"(a\\nb\\)\\\\)", ZPOBJ_STRING, "(a\\012b\\)\\\\)"},
      {"<00ff7f>", ZPOBJ_STRING, "<00ff7f>"},
      {"[1 2.5 -0.001 true false null]", ZPOBJ_ARRAY, "[1 2.5 -0.001 true false null]"},
      // Reals read back as the same value: no digit lost, none made up.
      {"[0.0042 12.3456 -0.0003 595.276 0.1 3.0]", ZPOBJ_ARRAY, "[0.0042 12.3456 -0.0003 595.276 0.1 3]"},
      // Integers beyond 32 bits keep their value.
      {"<< /Count 9999999999 /At [9999999999 -9999999999 4294967297] >>", ZPOBJ_DICT,
       "<</At [9999999999 -9999999999 4294967297]/Count 9999999999>>"},
      // An indirect dictionary inside another value is written as its reference.
      {"<< /Child @inner /Direct << /N 1 >> >>", ZPOBJ_DICT, "<</Child 3 0 R/Direct <</N 1>>>>"},
  };
  // Numbers never follow the process locale (a comma would corrupt the file).
  const char* old = setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  bool german = setlocale(LC_NUMERIC, "de_DE.utf8") != nullptr;
  for (const Case& c : cases) {
    ZPObj v = m.value(c.source, c.kind);
    EXPECT_EQ(text(m, v), c.expected) << c.source << (german ? " (de_DE)" : "");
  }
  setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(Writer, ValuesThatCannotBeWrittenFailAndMarkersAreLeftOut) {
  MemDoc m;
  ZPObj nan;
  zpObjSetReal(std::nanf(""), &nan);
  int64_t n = 0;
  EXPECT_EQ(zpObjSerialiseToMem(m.doc, &nan, &n), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_DATA);

  // A private marker entry (operator kind) is not a value of the file.
  ZPObj d = m.value("<< /A 1 /B 2 >>", ZPOBJ_DICT);
  ASSERT_EQ(zpDictProtectUID(d.payload.dict), 0);
  EXPECT_EQ(text(m, d), "<</A 1/B 2>>");

  // PDF/A allows at most 4095 entries in a dictionary; other files any number.
  ZPDict* big = zpDictCreate(m.doc);
  ZPObj one;
  for (int i = 0; i < 4096; i++) zpDictPut(big, zpNameIntern(("K" + std::to_string(i)).c_str()), zpObjSetInt(1, &one));
  ZPSerialiser* ctx = zpSerialiserCreate(nullptr, m.doc);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(zpSerialiseDict(ctx, big), 0);
  ctx->pdfa = 1;
  EXPECT_EQ(zpSerialiseDict(ctx, big), ZPSER_ERR_STOP);
  zpSerialiserFree(ctx);
}

TEST_F(Writer, OutOfMemoryIsReportedWithItsTag) {
  MemDoc m;
  ZPObj v = m.value("<< /A [1 2 (three)] >>", ZPOBJ_DICT);
  for (int n = 1; n <= 6; n++) {
    dvkErrorClear();
    dvkMallocFailAfter(n);
    int64_t length = 0;
    char* t = zpObjSerialiseToMem(m.doc, &v, &length);
    dvkMallocFailAfter(0);
    if (!t) {
      EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY) << n;
    } else {
      EXPECT_EQ(std::string(t, static_cast<size_t>(length)), "<</A [1 2 (three)]>>") << n;
    }
  }
}

TEST_F(Writer, ClassicTableListsFreeNumbersAndReadsBack) {
  std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", "<< /N 3 >>",
                         "<< /N 4 >>", "<< /N 5 >>"}));
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  // Info (object 6) is made before 3 and 4 go, so that it does not take their numbers.
  ASSERT_NE(zpDocGetInfoDict(doc), nullptr);
  ASSERT_EQ(zpXRefGetInfoRef(doc), zpRefPack(6, 0));
  ASSERT_EQ(zpXRefDeleteObj(doc, zpRefPack(3, 0)), 0);
  ASSERT_EQ(zpXRefDeleteObj(doc, zpRefPack(4, 0)), 0);
  zpSetSavePDF14(1);
  std::string path = dir.file("table.pdf");
  ASSERT_EQ(save(doc, path), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  std::string pdf = readFile(path);
  EXPECT_EQ(pdf.compare(0, 9, "%PDF-1.6\n"), 0);
  size_t at = pdf.rfind("xref\n0 7\n");
  ASSERT_NE(at, std::string::npos) << pdf;
  std::vector<std::string> lines;
  for (size_t p = at + 9, i = 0; i < 7; i++, p += 20) lines.push_back(pdf.substr(p, 20));
  EXPECT_EQ(lines[0], "0000000003 65535 f \n");
  EXPECT_EQ(lines[3], "0000000004 00001 f \n");
  EXPECT_EQ(lines[4], "0000000000 00001 f \n");
  for (int i : {1, 2, 5, 6}) {
    ASSERT_EQ(lines[i].substr(10), " 00000 n \n");
    size_t offset = std::stoul(lines[i].substr(0, 10));
    EXPECT_EQ(pdf.compare(offset, std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0) << i;
  }
  // Lines stay short, so that tools that read lines cope.
  std::istringstream lineStream(pdf);
  for (std::string line; std::getline(lineStream, line);) EXPECT_LT(line.size(), 80u) << line;

  // Read back and saved again without the PDF 1.4 preference: a cross-reference stream.
  ZPDoc* again = zpDocOpen(path.c_str());
  ASSERT_NE(again, nullptr) << dvkErrorGetMessage();
  ZPObj* five = zpDocGetObj(again, zpRefPack(5, 0));
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(zpDictGet(five->payload.dict, "N", ZPOBJ_INT)->payload.i, 5);
  EXPECT_EQ(zpDocGetObj(again, zpRefPack(3, 0)), nullptr);
  zpSetSavePDF14(0);
  std::string path2 = dir.file("stream.pdf");
  ASSERT_EQ(save(again, path2), 0) << dvkErrorGetMessage();
  zpDocClose(again);
  std::string pdf2 = readFile(path2);
  EXPECT_NE(pdf2.find("/Type /XRef"), std::string::npos);
  EXPECT_NE(pdf2.find("/W [1 4 1]"), std::string::npos);
  EXPECT_EQ(pdf2.find("\nxref\n"), std::string::npos);
  ZPDoc* third = zpDocOpen(path2.c_str());
  ASSERT_NE(third, nullptr) << dvkErrorGetMessage();
  EXPECT_NE(zpDocGetObj(third, zpRefPack(5, 0)), nullptr);
  zpDocClose(third);
}

TEST_F(Writer, ObjectsReadForTheSaveAreNotKeptInMemory) {
  // A chain of objects the catalog reaches, none of them loaded before the save; one of them is
  // changed in memory and must be written from there.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Chain 3 0 R >>",
                                      "<< /Type /Pages /Kids [] /Count 0 >>"};
  const int chain = 200;
  for (int k = 0; k < chain; k++)
    objects.push_back("<< /N " + std::to_string(k) + (k + 1 < chain ? " /Next " + std::to_string(k + 4) + " 0 R" : "") +
                      " /S (" + std::string(100, 'x') + ") >>");
  std::string in = dir.file("chain.pdf");
  writeFile(in, makePdf(objects));
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPObj* changed = zpDocGetObj(doc, zpRefPack(50, 0));
  ASSERT_TRUE(changed && changed->kind == ZPOBJ_DICT);
  ZPObj mark;
  ASSERT_EQ(zpDictPut(changed->payload.dict, zpNameIntern("Changed"), zpObjSetBool(1, &mark)), 0);
  std::string out = dir.file("out.pdf");
  ASSERT_EQ(save(doc, out), 0) << dvkErrorGetMessage();
  int kept = 0;
  for (int n = 3; n < 3 + chain; n++) kept += zpDocFindObjIndex(doc, zpRefPack(static_cast<uint32_t>(n), 0)) >= 0;
  EXPECT_EQ(kept, 1);  // only the changed one
  // The document still reads them when asked.
  ZPObj* last = zpDocGetObj(doc, zpRefPack(2 + chain, 0));
  ASSERT_TRUE(last && last->kind == ZPOBJ_DICT);
  EXPECT_EQ(zpDictGet(last->payload.dict, "N", ZPOBJ_INT)->payload.i, chain - 1);
  zpDocClose(doc);
  std::string pdf = readFile(out);
  EXPECT_NE(pdf.find("/Changed true"), std::string::npos);
  ZPDoc* again = zpDocOpen(out.c_str());
  ASSERT_NE(again, nullptr) << dvkErrorGetMessage();
  for (int n : {3, 100, 2 + chain}) {
    ZPObj* v = zpDocGetObj(again, zpRefPack(static_cast<uint32_t>(n), 0));
    ASSERT_TRUE(v && v->kind == ZPOBJ_DICT) << n;
    EXPECT_EQ(zpDictGet(v->payload.dict, "N", ZPOBJ_INT)->payload.i, n - 3);
  }
  zpDocClose(again);
}

TEST_F(Writer, DocumentMadeInMemoryGetsAClassicTable) {
  MemDoc m;
  std::string path = dir.file("mem.pdf");
  ASSERT_EQ(save(m.doc, path), 0) << dvkErrorGetMessage();
  std::string pdf = readFile(path);
  EXPECT_NE(pdf.find("\nxref\n0 "), std::string::npos);
  ZPDoc* again = zpDocOpen(path.c_str());
  ASSERT_NE(again, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocGetPageCount(again), 0);
  zpDocClose(again);
}

TEST_F(Writer, SecondSaveKeepsTheFirstIdentifierAndInfoGetsTheApplication) {
  std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  std::string a = dir.file("a.pdf");
  std::string b = dir.file("b.pdf");
  ASSERT_EQ(save(doc, a), 0) << dvkErrorGetMessage();
  ASSERT_EQ(save(doc, b), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  std::string pa = readFile(a);
  std::string pb = readFile(b);
  std::vector<std::string> first = fileId(pa);
  std::vector<std::string> second = fileId(pb);
  ASSERT_EQ(first.size(), 2u) << pa;
  ASSERT_EQ(second.size(), 2u) << pb;
  EXPECT_EQ(first[0].size(), 32u);
  EXPECT_EQ(first[0], second[0]);
  EXPECT_NE(first[1], second[1]);
  EXPECT_NE(pb.find("/ModDate (D:"), std::string::npos);
  EXPECT_NE(pb.find("/DVKAppName (TaveloPDF)"), std::string::npos);
  // The application's name goes into Creator once.
  size_t creator = pb.find("/Creator (");
  ASSERT_NE(creator, std::string::npos);
  std::string value = pb.substr(creator, pb.find(')', creator + 12) - creator);
  EXPECT_EQ(value.find("TaveloPDF"), value.rfind("TaveloPDF")) << value;
}

TEST_F(Writer, Aes256StreamIsVectorDataAndPaddingAndReadsBack) {
  std::string data(32, 'x');
  std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R /Data 3 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                         "<< /Length 32 >>\nstream\n" + data + "\nendstream", "<< /Title (Secret title) >>"}));
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  // The hand-written trailer has no Info entry: object 4 stands in as Info.
  doc->file.xref->infoRef = zpRefPack(4, 0);
  zpDocSetEncryptVersion(doc, 5);
  const ichar user[] = u"user";
  const ichar owner[] = u"owner";
  zpDocSetUserPassword(doc, user, 4, 1);
  zpDocSetOwnerPassword(doc, owner, 5, 1);
  std::string path = dir.file("aes.pdf");
  ASSERT_EQ(save(doc, path), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  std::string pdf = readFile(path);
  EXPECT_NE(pdf.find("3 0 obj\n<</Length 64>>\nstream\n"), std::string::npos);
  EXPECT_EQ(pdf.find("Secret title"), std::string::npos);

  zpSetUserPassword(user, 4);
  ZPDoc* again = zpDocOpen(path.c_str());
  zpSetUserPassword(nullptr, 0);
  ASSERT_NE(again, nullptr) << dvkErrorGetMessage();
  ZPObj* v = zpDocGetObj(again, zpRefPack(3, 0));
  ASSERT_TRUE(v && v->kind == ZPOBJ_STREAM);
  ZPStream* back = zpObjGetStream(v);
  ASSERT_NE(back, nullptr);
  char buffer[64] = {};
  int64_t got = 0;
  for (int64_t r; got < 64 && (r = zpStreamRead(back, buffer + got, 64 - got)) > 0;) got += r;
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), data);
  zpDocClose(again);
  // Strings are judged by an outside reader.
  if (have("qpdf")) {
    std::string object = runStdout("qpdf --password=user --show-object=4 " + q(path)).out;
    EXPECT_NE(object.find("/Title (Secret title)"), std::string::npos) << object;
  }
}

TEST_F(Writer, DriverSettlesTheDocumentBeforeWriting) {
  // A PDF/A output intent and the pages' Group stay without PDF/A mode (readers take device colours
  // from the intent's profile); save-as-final drops the private dictionary.
  std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R /OutputIntents [<< /S /GTS_PDFA1 >>] /Pallex << /A 1 >> >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50 50] /Group << /S /Transparency >> >>"}));
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  uint8_t final = zpSetSaveFinal(1);
  std::string out = dir.file("out.pdf");
  int rc = save(doc, out);
  zpSetSaveFinal(final);
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  std::string pdf = readFile(out);
  for (const char* kept : {"/OutputIntents", "/GTS_PDFA1", "/Group"}) EXPECT_NE(pdf.find(kept), std::string::npos) << kept;
  EXPECT_EQ(pdf.find("/Pallex"), std::string::npos);

  // Large documents are saved without optimisation, and later saves keep it off.
  MemDoc m;
  zpSetOptimise(1);
  zpSetTidyResources(1);
  m.doc->pageCount = 500;
  zpSerialiseDisableOptimise(m.doc);
  EXPECT_EQ(zpGetOptimise(), 1);
  m.doc->pageCount = 501;
  zpSerialiseDisableOptimise(m.doc);
  m.doc->pageCount = 0;
  EXPECT_EQ(zpGetOptimise(), 0);
  EXPECT_EQ(zpGetTidyResources(), 0);

  // The source of an incremental update is copied unchanged.
  ZPDoc* source = zpDocOpen(in.c_str());
  ASSERT_NE(source, nullptr);
  ZPSerialiser* ctx = zpSerialiserCreate(nullptr, source);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(szCopy(ctx, source), 0);
  EXPECT_EQ(std::string(ctx->memory->data, static_cast<size_t>(ctx->memory->length)), readFile(in));
  zpSerialiserFree(ctx);
  zpDocClose(source);
}

// ---- Saves that fail ------------------------------------------------------------------------

class FailingSaves : public Writer {
 protected:
  // A hand-written file of three objects; the third is damaged when asked.
  std::string input(bool damaged) {
    std::string third = damaged ? "<< /Broken [ 1 2 >> >>" : "<< /Fine true >>";
    std::string path = dir.file(damaged ? "damaged.pdf" : "good.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R /Extra 3 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", third}));
    return path;
  }
};

TEST_F(FailingSaves, ObjectThatCannotBeLoadedIsLeftOutAndCounted) {
  std::string in = input(true);
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpSerialiseGetOmitted(doc), 0);
  std::string out = dir.file("out.pdf");
  writeFile(out, "previous contents");
  size_t before = filesIn(dir.path);
  ASSERT_EQ(save(doc, out), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpSerialiseGetOmitted(doc), 1);
  zpDocClose(doc);
  EXPECT_EQ(filesIn(dir.path), before);
  // Object 3 is a free entry of the written file and the catalog's reference to it is null.
  std::string pdf = readFile(out);
  EXPECT_NE(pdf.find("/Extra null"), std::string::npos) << pdf;
  EXPECT_EQ(pdf.find("3 0 obj"), std::string::npos) << pdf;
  ZPDoc* again = zpDocOpen(out.c_str());
  ASSERT_NE(again, nullptr) << dvkErrorGetMessage();
  EXPECT_FALSE(zpXRefIsUsed(again, zpRefPack(3, 0)));
  EXPECT_EQ(zpDocGetPageCount(again), 0);
  // A save with nothing left out counts 0 again.
  ASSERT_EQ(save(again, dir.file("again.pdf")), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpSerialiseGetOmitted(again), 0);
  zpDocClose(again);
}

TEST_F(FailingSaves, SaveWithoutTheSaveLayerReportsThatNothingWasSaved) {
  // The layers below the save reach it through the hooks the engine's set-up installs; without
  // them a save and the walk of what a save would write fail, and no file appears.
  std::string in = input(false);
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  const ZPSaveHooks* installed = zpGetSaveHooks();
  ASSERT_NE(installed, nullptr);
  struct Reinstall {
    const ZPSaveHooks* hooks;
    ~Reinstall() { zpSetSaveHooks(hooks); }
  } reinstall{installed};
  zpSetSaveHooks(nullptr);
  std::string out = dir.file("out.pdf");
  EXPECT_EQ(save(doc, out), DVK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(zpDocMarkReachable(doc), DVK_ERR_NOT_AVAILABLE);
  EXPECT_FALSE(std::filesystem::exists(out));
  zpSetSaveHooks(installed);
  EXPECT_EQ(save(doc, out), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
}

TEST_F(FailingSaves, UnwritableFolderReportsTheCode) {
  std::string in = input(false);
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  // A folder that is a file cannot hold the new file (whoever runs the test).
  EXPECT_EQ(save(doc, in + "/out.pdf"), DVK_ERR_OPEN_FAILED);
  // Nor can a folder that does not exist: it is not made, and the message names the path.
  std::string missing = dir.file("missing") + "/deeper/out.pdf";
  EXPECT_EQ(save(doc, missing), DVK_ERR_OPEN_FAILED);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find(missing), std::string::npos) << dvkErrorGetMessage();
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
  if (geteuid() != 0) {
    std::string locked = dir.file("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    std::string out = locked + "/out.pdf";
    writeFile(out, "previous contents");
    chmod(locked.c_str(), 0500);
    EXPECT_EQ(save(doc, out), DVK_ERR_OPEN_FAILED);
    chmod(locked.c_str(), 0700);
    EXPECT_EQ(readFile(out), "previous contents");
  }
  zpDocClose(doc);
}

TEST_F(FailingSaves, FullDiskReportsTheCodeAndLeavesTheTarget) {
  std::string in = input(false);
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  std::string out = dir.file("out.pdf");
  writeFile(out, "previous contents");
  size_t before = filesIn(dir.path);
  // A file size limit stands in for a full disk: writes beyond it fail.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int rc = save(doc, out);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, handler);
  EXPECT_EQ(rc, DVK_ERR_WRITE_FAILED) << dvkErrorGetMessage();
  zpDocClose(doc);
  EXPECT_EQ(readFile(out), "previous contents");
  EXPECT_EQ(filesIn(dir.path), before);
}

TEST_F(FailingSaves, CancelledSaveReturns31AndLeavesTheTarget) {
  std::string in = input(false);
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  std::string out = dir.file("out.pdf");
  writeFile(out, "previous contents");
  size_t before = filesIn(dir.path);
  int calls = 0;
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  dvkProgressSetCallbacks(progress, nullptr, nullptr, [](void* user) { return ++*static_cast<int*>(user) >= 3 ? 1 : 0; },
                          nullptr, &calls);
  zpSetTLocalProgress(progress);
  int rc = save(doc, out);
  zpSetTLocalProgress(nullptr);
  dvkProgressFree(progress);
  zpDocClose(doc);
  EXPECT_EQ(rc, DVK_ERR_CANCEL);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
  EXPECT_EQ(readFile(out), "previous contents");
  EXPECT_EQ(filesIn(dir.path), before);
}

TEST_F(FailingSaves, SavingOverTheInputReplacesItOnlyWhenComplete) {
  std::string in = input(false);
  std::string original = readFile(in);
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(save(doc, in), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  std::string saved = readFile(in);
  EXPECT_NE(saved, original);
  ZPDoc* again = zpDocOpen(in.c_str());
  ASSERT_NE(again, nullptr) << dvkErrorGetMessage();
  ZPObj* extra = zpDictGet(again->catalog, "Extra", ZPOBJ_DICT);
  ASSERT_NE(extra, nullptr);
  EXPECT_TRUE(zpDictGet(extra->payload.dict, "Fine", ZPOBJ_BOOL)->payload.i);
  zpDocClose(again);
  // A save over the input that is cancelled leaves the input as it was.
  std::string bytes = readFile(in);
  ZPDoc* third = zpDocOpen(in.c_str());
  ASSERT_NE(third, nullptr);
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  dvkProgressSetCallbacks(progress, nullptr, nullptr, [](void*) { return 1; }, nullptr, nullptr);
  zpSetTLocalProgress(progress);
  EXPECT_EQ(save(third, in), DVK_ERR_CANCEL);
  zpSetTLocalProgress(nullptr);
  dvkProgressFree(progress);
  zpDocClose(third);
  EXPECT_EQ(readFile(in), bytes);
}

}  // namespace
