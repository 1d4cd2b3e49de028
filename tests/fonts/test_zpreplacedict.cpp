// The replacement dictionary: recording, look-ups (chained and reverse), the used-character arrays,
// and the dictionary as a saved file holds it (judged by qpdf).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "document/zpprivdict.h"
#include "fonts/zpreplacedict.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

class ReplaceDict : public DocTest {
 protected:
  // The replacement and uid a look-up gives ("<none>" for no replacement).
  std::pair<std::string, std::string> lookUp(const char* name, int reverse = 0) {
    char uid[ZPREPLACE_UID_SIZE] = "junk";
    const char* found = zpReplaceDictLookup(doc, name, uid, reverse);
    return {found ? found : "<none>", uid};
  }
  std::vector<int64_t> codes(ZPArray* array) {
    std::vector<int64_t> out;
    for (int32_t i = 0; array && i < array->count; i++) out.push_back(zpArrayGet(array, i)->payload.i);
    return out;
  }
};

TEST_F(ReplaceDict, SameNameIgnoredAndLatestUidKept) {
  EXPECT_EQ(zpReplaceDictAdd(doc, "Arial", "Arial", "123"), 0);
  EXPECT_EQ(zpReplaceDictExists(doc), 0) << "a replacement by the same name records nothing";
  EXPECT_EQ(lookUp("Arial").first, "<none>");

  ASSERT_EQ(zpReplaceDictAdd(doc, "Helvetica", "Arial", "1111111111"), 0);
  ASSERT_EQ(zpReplaceDictAdd(doc, "Helvetica", "Arial", "2222222222"), 0);
  EXPECT_EQ(zpReplaceDictExists(doc), 1);
  EXPECT_EQ(lookUp("Helvetica"), std::make_pair(std::string("Arial"), std::string("2222222222")));
  EXPECT_EQ(zpDictGetCount(zpReplaceDictGet(doc)), 1);

  // No uid is stored as "0", which a look-up gives as no uid; a long uid is cut to 19 characters.
  ASSERT_EQ(zpReplaceDictAdd(doc, "Courier", "Courier New", nullptr), 0);
  EXPECT_EQ(lookUp("Courier"), std::make_pair(std::string("Courier New"), std::string("")));
  ASSERT_EQ(zpReplaceDictAdd(doc, "Symbol", "Wingdings", "0123456789012345678901234"), 0);
  EXPECT_EQ(lookUp("Symbol").second, "0123456789012345678");

  EXPECT_EQ(zpReplaceDictAdd(doc, "", "Arial", "1"), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpReplaceDictAdd(nullptr, "Helvetica", "Arial", "1"), DVK_ERR_INVALID_ARG);
}

TEST_F(ReplaceDict, ChainedAndReverseLookUps) {
  ASSERT_EQ(zpReplaceDictAdd(doc, "Helvetica", "Arial", "HHHHHHHHHH"), 0);
  ASSERT_EQ(zpReplaceDictAdd(doc, "Arial", "Times", "AAAAAAAAAA"), 0);
  ASSERT_EQ(zpReplaceDictAdd(doc, "Geneva", "Times", "GGGGGGGGGG"), 0);
  // The replacement was replaced in turn: the first replacement, with its own record's uid.
  EXPECT_EQ(lookUp("Helvetica"), std::make_pair(std::string("Arial"), std::string("HHHHHHHHHH")));
  EXPECT_EQ(lookUp("Helvetica", 1), std::make_pair(std::string("Arial"), std::string("HHHHHHHHHH")));
  // Reverse: the uid of the first entry in key order whose replacement is the answer.
  EXPECT_EQ(lookUp("Arial"), std::make_pair(std::string("Times"), std::string("AAAAAAAAAA")));
  EXPECT_EQ(lookUp("Geneva", 1), std::make_pair(std::string("Times"), std::string("AAAAAAAAAA")));
  // A name without an entry: no replacement, but the uid of the font that replaced others by it.
  EXPECT_EQ(lookUp("Times", 1), std::make_pair(std::string("<none>"), std::string("AAAAAAAAAA")));
  EXPECT_EQ(lookUp("Times"), std::make_pair(std::string("<none>"), std::string("")));
  EXPECT_EQ(lookUp("Courier", 1), std::make_pair(std::string("<none>"), std::string("")));
  EXPECT_EQ(lookUp(""), std::make_pair(std::string("<none>"), std::string("")));
  EXPECT_EQ(dvkErrorGetCode(), 0) << "a look-up that finds nothing leaves no error";
  char uid[ZPREPLACE_UID_SIZE] = "junk";
  EXPECT_EQ(zpReplaceDictGetFontName(nullptr, "Helvetica", uid), nullptr);
  EXPECT_STREQ(uid, "");
  // Entries that are not records (SubstituteAllChars, a damaged one) are no replacement.
  EXPECT_EQ(zpReplaceDictSubstituteAll(doc), 0);
  ASSERT_EQ(zpDictPutBool(zpReplaceDictGet(doc), "SubstituteAllChars", 1), 0);
  ASSERT_EQ(zpDictPutInt(zpReplaceDictGet(doc), "Broken", 5), 0);
  EXPECT_EQ(zpReplaceDictSubstituteAll(doc), 1);
  EXPECT_EQ(lookUp("SubstituteAllChars").first, "<none>");
  EXPECT_EQ(lookUp("Broken", 1).first, "<none>");
}

TEST_F(ReplaceDict, UsedCharArrayMadeOnFirstUseWithoutRepeats) {
  ASSERT_EQ(zpReplaceDictAdd(doc, "Helvetica", "Arial", "1234567890"), 0);
  ZPArray* used = zpReplaceDictGetUsedCharArray(doc, "Helvetica");
  ASSERT_NE(used, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpArrayGetCount(used), 0);
  for (int32_t code : {65, 66, 65, 0x4E2D, 66}) ASSERT_EQ(zpArrayAddUniqueInt(used, code), 0);
  EXPECT_EQ(codes(zpReplaceDictGetUsedCharArray(doc, "Helvetica")), (std::vector<int64_t>{65, 66, 0x4E2D}));
  EXPECT_EQ(zpArrayAddUniqueInt(nullptr, 1), DVK_ERR_INVALID_ARG);
  // A new record for the name starts again without codes.
  ASSERT_EQ(zpReplaceDictAdd(doc, "Helvetica", "Arial", "1234567890"), 0);
  EXPECT_EQ(codes(zpReplaceDictGetUsedCharArray(doc, "Helvetica")), std::vector<int64_t>{});
}

TEST_F(ReplaceDict, UsedCharArrayAndUidUpdateErrors) {
  EXPECT_EQ(zpReplaceDictGetUsedCharArray(doc, ""), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpReplaceDictGetUsedCharArray");
  EXPECT_EQ(zpReplaceDictUpdateFontUID(doc, "", "1"), DVK_ERR_CANCEL);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpReplaceDictUpdateFontUID");
  // No dictionary, then no entry: the look-up's error.
  EXPECT_EQ(zpReplaceDictGetUsedCharArray(doc, "Helvetica"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_MISSING_KEY);
  ASSERT_EQ(zpReplaceDictAdd(doc, "Helvetica", "Arial", "1234567890"), 0);
  EXPECT_EQ(zpReplaceDictUpdateFontUID(doc, "Courier", "1"), DVK_ERR_MISSING_KEY);

  EXPECT_EQ(zpReplaceDictUpdateFontUID(doc, "Helvetica", "9876543210"), 0);
  EXPECT_EQ(lookUp("Helvetica").second, "9876543210");

  // A 3rd element that is not an array.
  ZPObj* entry = zpDictGet(zpReplaceDictGet(doc), "Helvetica", ZPOBJ_ARRAY);
  ASSERT_NE(entry, nullptr);
  ZPObj text;
  ASSERT_EQ(zpArrayAppend(entry->payload.array, zpObjSetString(zpStringCreate(doc->file.pool, "x", 1), &text)), 0);
  EXPECT_EQ(zpReplaceDictGetUsedCharArray(doc, "Helvetica"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Expected sub array as 3rd element of ReplaceDict entry");
  // An entry that is no record at all.
  ASSERT_EQ(zpDictPutInt(zpReplaceDictGet(doc), "Broken", 5), 0);
  EXPECT_EQ(zpReplaceDictGetUsedCharArray(doc, "Broken"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT);

  // Adding the characters of a text selection needs the editor's text selection.
  EXPECT_EQ(zpReplaceDictAddUsedChars(doc, "Helvetica", nullptr), DVK_ERR_NOT_IN_VERSION);
}

// The dictionary as the saved file holds it, read by qpdf; and listed again by tvtool.
TEST(ReplaceDictFile, SavedDictionaryReadByQpdf) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  TempDir dir;
  std::string in = dir.file("in.pdf"), mid = dir.file("mid.pdf"), out = dir.file("out.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
  ASSERT_EQ(tvtool("replace-font " + q(in) + " " + q(mid) + " Helvetica Arial 1234567890").status, 0);
  ToolRun second = tvtool("replace-font " + q(mid) + " " + q(out) + " \"Times New Roman\" \"Liberation Serif\"");
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("Times New Roman -> Liberation Serif uid -"), std::string::npos) << second.out;

  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  ToolRun trailer = runStdout("qpdf --show-object=trailer " + q(out));
  size_t at = trailer.out.find("/Root ");
  ASSERT_NE(at, std::string::npos) << trailer.out;
  int root = std::stoi(trailer.out.substr(at + 6));
  ToolRun catalog = runStdout("qpdf --show-object=" + std::to_string(root) + " " + q(out));
  EXPECT_NE(catalog.out.find("/ReplaceFonts << /Helvetica [ /Arial (1234567890) ] /Times#20New#20Roman "
                             "[ /Liberation#20Serif (0) ] >>"),
            std::string::npos)
      << catalog.out;

  ToolRun listed = tvtool("replace-font " + q(out) + " --list");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out,
            "Helvetica -> Arial uid 1234567890 codes []\n"
            "Times New Roman -> Liberation Serif uid - codes []\n"
            "replacements: 2\n");
  EXPECT_EQ(tvtool("replace-font " + q(out) + " --list extra").status, 2);
}

}  // namespace
