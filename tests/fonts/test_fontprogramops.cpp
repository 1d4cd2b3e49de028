// The interpreter operators of font programs: eexec over a hand-encrypted section (plain and PFB
// forms, short data), closefile, StandardEncoding and WMode.
#include <gtest/gtest.h>
#include <string>
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "fonts/zpfontprogramops.h"
#include "pdf/zpoptable.h"
#include "pdf_testutil.h"

namespace {

// The published eexec encryption (key 55665) of four random bytes and the clear text.
std::string eexecEncrypt(const std::string& clear) {
  // Decryption discards the first four bytes, so fixed ones serve as well as random ones.
  std::string plain = "abcd" + clear;
  std::string out;
  uint16_t r = 55665;
  for (unsigned char p : plain) {
    unsigned char c = static_cast<unsigned char>(p ^ (r >> 8));
    // The key follows the cipher byte. It starts at 0xD971, so 'a' gives 0x61 ^ 0xD9 = 0xB8, and
    // the next key is (184 + 55665) * 52845 + 22719 modulo 65536 = 14900. The product can pass the
    // range of a signed int, hence the unsigned 32-bit arithmetic.
    r = static_cast<uint16_t>((static_cast<uint32_t>(c) + r) * 52845u + 22719u);
    out += static_cast<char>(c);
  }
  return out;
}

class FontProgramOps : public DocTest {
 protected:
  // Runs text as a program stream whose dictionary holds Length2 (when length2 >= 0), tolerant as a
  // font program runs.
  int runProgram(const std::string& text, int64_t length2) {
    ZPStream* stream = zpStreamCreate(doc, nullptr);
    ZPDict* dict = zpDictCreate(doc);
    // A negative length leaves the key out altogether, which is how the missing Length2 case is
    // made.
    if (length2 >= 0) zpDictPutInt64(dict, "Length2", length2);
    zpStreamSetDict(stream, dict);
    zpStreamSetFeed(stream, zpMemFeedCreate(zpStringCreate(nullptr, text.data(), text.size()), 1));
    // The mark is taken before the run so that the release afterwards covers the eexec feeds this
    // run added, also when it fails. They go before the stream's own feeds are closed.
    size_t mark = zpEexecFeedsMark();
    int rc = zpStreamExec(ctx, stream, 0);
    zpEexecFeedsRelease(mark);
    zpStreamCloseFeeds(stream);
    zpStreamFree(stream);
    return rc;
  }
  // The -1 covers an unknown name, an undefined one and a value that is no integer; the programs
  // here define only positive numbers.
  int64_t definedInt(const char* key) {
    ZPName* name = zpNameFind(key);
    ZPObj* value = name ? zpParseContextLookup(ctx, name) : nullptr;
    return value && value->kind == ZPOBJ_INT ? value->payload.i : -1;
  }
  void SetUp() override {
    DocTest::SetUp();
    // Definitions made by the programs land in this dictionary, where definedInt finds them.
    ASSERT_EQ(zpParseContextDictPush(ctx, zpDictCreate(doc)), 0);
  }
};

TEST_F(FontProgramOps, EexecRunsTheDecryptedSectionAndClosefileReturns) {
  std::string secret = "/x 42 def currentfile closefile ";
  std::string cipher = eexecEncrypt(secret);
  // A PFB segment header is six bytes: 0x80, the type and a four-byte length. The length is zero
  // here, so the section can be read only if that field is not relied on.
  std::string pfb = std::string("\x80\x02", 2) + std::string(4, '\0');
  struct Case {
    const char* what;
    std::string program;
  } cases[] = {
      {"plain", "currentfile eexec\n" + cipher + "\n/y 7 def"},
      {"spaces before", "currentfile eexec \r\n\t" + cipher},
      {"pfb header", "currentfile eexec\n" + pfb + cipher},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that an x from the case before cannot pass for this one's.
    zpDictEmpty(zpParseContextDictPeek(ctx, 0));
    // Length2 counts the encrypted bytes alone, without the blanks or the header before them.
    EXPECT_EQ(runProgram(c.program, int64_t(cipher.size())), 0) << dvkErrorGetMessage();
    EXPECT_EQ(definedInt("x"), 42);
  }
}

TEST_F(FontProgramOps, EexecFailsOnMissingLength2AndShortData) {
  std::string cipher = eexecEncrypt("/x 1 def ");
  EXPECT_NE(runProgram("currentfile eexec\n" + cipher, -1), 0);
  EXPECT_EQ(definedInt("x"), -1);
  // Two bytes are fewer than the four that lead every encrypted section.
  EXPECT_NE(runProgram("currentfile eexec\nab", 100), 0);
  EXPECT_NE(runProgram("currentfile eexec", 100), 0);
  // A Length2 that overstates the data ends with the data, not past it.
  EXPECT_EQ(runProgram("currentfile eexec\n" + cipher, 1 << 30), 0);
  EXPECT_EQ(definedInt("x"), 1);
}

TEST_F(FontProgramOps, ClosefileWantsAStream) {
  // A wrong operand and a missing one give different errors.
  EXPECT_EQ(exec("(abc) closefile"), DVK_ERR_TYPE_CHECK);
  EXPECT_EQ(exec("closefile"), DVK_ERR_STACK_UNDERFLOW);
}

TEST_F(FontProgramOps, StandardEncodingAndWMode) {
  ASSERT_EQ(exec("StandardEncoding WMode"), 0);
  // Index 0 is the top of the stack. WMode pushes its own name, and the encoding array lies
  // beneath it.
  ZPObj* mode = zpParseContextPeek(ctx, 0);
  ASSERT_TRUE(mode && mode->kind == ZPOBJ_NAME);
  EXPECT_STREQ(zpNameGetStr(mode->payload.name), "WMode");
  ZPObj* enc = zpParseContextPeek(ctx, 1);
  ASSERT_TRUE(enc && enc->kind == ZPOBJ_ARRAY);
  ASSERT_EQ(zpArrayGetCount(enc->payload.array), 256);
  // Codes 39 and 96 tell this encoding from ASCII, since they are curly quotes here; 0 and 255 are
  // unassigned.
  struct {
    int code;
    const char* name;
  } cases[] = {{0, ".notdef"}, {32, "space"}, {65, "A"}, {39, "quoteright"}, {96, "quoteleft"}, {225, "AE"}, {255, ".notdef"}};
  for (auto& c : cases) {
    ZPObj* item = zpArrayGet(enc->payload.array, c.code);
    ASSERT_TRUE(item && item->kind == ZPOBJ_NAME) << c.code;
    EXPECT_STREQ(zpNameGetStr(item->payload.name), c.name) << c.code;
  }
  EXPECT_EQ(zpFindOperator("eexec"), zpEexecOp);
  EXPECT_EQ(zpFindOperator("closefile"), zpCloseFileOp);
}

}  // namespace
