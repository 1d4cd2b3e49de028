// Form data text: FDF, XFDF and query text written from value entries (escaped, as qpdf and
// xmllint read them), and FDF and XFDF files parsed back into entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annots/zpformdata.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/utils.h"
#include "tool_testutil.h"

namespace {

// An entry as a test writes it: one value, or several.
struct Entry {
  std::string name;
  // Used for a single value. It is empty in entries that carry several, and read() also gives ""
  // for a NULL value, so a NULL and an empty text compare equal here.
  std::string value;
  int32_t kind = ZP_FORMVALUE_TEXT;
  // Left empty for an entry with one value; then Values leaves the record's values NULL and its
  // valueCount 0.
  std::vector<std::string> values;
  // Compares the kind and the order of values too, so one EXPECT_EQ on two lists checks everything
  // an Entry holds.
  bool operator==(const Entry&) const = default;
};

// Found by gtest through the argument's namespace, so a failed comparison of entries prints their
// contents instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  out << "{" << e.name << " = " << e.value << " kind " << e.kind;
  for (const std::string& v : e.values) out << " [" << v << "]";
  return out << "}";
}

// The entries as the engine's records hand them over (heap texts), freed with zpFormValuesFree.
struct Values {
  ZPFormValue* entries = nullptr;
  int32_t count = 0;
  explicit Values(const std::vector<Entry>& list) {
    count = static_cast<int32_t>(list.size());
    // The extra element keeps the size above zero for an empty list, since calloc may answer a
    // zero size with NULL. The zeroed memory also gives each field not set below its NULL or 0.
    entries = static_cast<ZPFormValue*>(calloc(list.size() + 1, sizeof(ZPFormValue)));
    for (size_t i = 0; i < list.size(); i++) {
      ZPFormValue& e = entries[i];
      // The name lies in a fixed array inside the record, so a longer one is cut here, while
      // values are heap copies of full length.
      snprintf(e.name, sizeof e.name, "%s", list[i].name.c_str());
      e.value = dvkStrdup(list[i].value.c_str());
      e.valueKind = list[i].kind;
      if (!list[i].values.empty()) {
        e.valueCount = static_cast<int32_t>(list[i].values.size());
        e.values = static_cast<char**>(calloc(list[i].values.size(), sizeof(char*)));
        for (size_t j = 0; j < list[i].values.size(); j++) e.values[j] = dvkStrdup(list[i].values[j].c_str());
      }
    }
  }
  // Frees with the count from the constructor, so a test must leave entries and count as they are.
  ~Values() { zpFormValuesFree(entries, count); }
};

// Runs the whole list through zpFormDataText in one call and returns a copy of the text. A failure
// is recorded with EXPECT, as ASSERT needs a void function, and the caller then gets an empty
// string.
std::string textOf(int32_t format, const std::vector<Entry>& list, const char* fileName = "form") {
  Values values(list);
  char* text = zpFormDataText(format, fileName, values.entries, values.count);
  EXPECT_NE(text, nullptr) << dvkErrorGetMessage();
  std::string out = text ? text : "";
  free(text);
  return out;
}

// Members are built in the order written and destroyed in reverse: the folder goes first, then
// zpd, then global. Keep that order when adding one that depends on another.
class FormData : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  // A fatal failure in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_EQ(zpd.status, 0); }

  // The entries read from a file (importValue checked against the value it gave), or the error.
  int read(const std::string& path, std::vector<Entry>& out) {
    // Tests reuse one vector for several reads; clearing it first means a failed read leaves it
    // empty instead of holding the last result.
    out.clear();
    ZPFormDataFile* file = nullptr;
    ZPFormValue* entries = nullptr;
    int32_t count = 0;
    int rc = zpFormImportReadFile(path.c_str(), &file, &entries, &count);
    if (rc) {
      // After an error both outputs must be NULL, so a caller has nothing to free.
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(entries, nullptr);
      return rc;
    }
    for (int32_t i = 0; i < count; i++) {
      const ZPFormValue& e = entries[i];
      Entry entry{e.name, e.value ? e.value : "", e.valueKind, {}};
      for (int32_t j = 0; j < e.valueCount; j++) entry.values.push_back(e.values[j]);
      EXPECT_NE(e.importValue, nullptr);
      if (e.importValue) {
        int kind = e.importValue->kind;
        // A button must come as a name, a text as a string and a choice as an array. For the
        // remaining kind the expression compares the object's kind with itself, so it accepts
        // whatever is there.
        EXPECT_EQ(kind, e.valueKind == ZP_FORMVALUE_BUTTON ? ZPOBJ_NAME
                        : e.valueKind == ZP_FORMVALUE_TEXT ? ZPOBJ_STRING
                        : e.valueKind == ZP_FORMVALUE_CHOICE ? ZPOBJ_ARRAY
                                                             : kind);
      }
      out.push_back(entry);
    }
    // By now out holds its own copies of the names and values, so the records and the file can
    // both go.
    zpFormValuesFree(entries, count);
    zpFormDataFileFree(file);
    return 0;
  }

  // Writes the bytes into the test's folder and reads them back through read(). A name used again
  // replaces the earlier file.
  int readText(const std::string& name, const std::string& bytes, std::vector<Entry>& out) {
    writeFile(dir.file(name), bytes);
    return read(dir.file(name), out);
  }
};

// Text, a button state and a list with markup, PDF delimiters, backslashes, non-ASCII letters and
// line ends in names and values: what the writers must escape.
const std::vector<Entry> kHard = {
    {"Grüße (x)", "Grüße (x) \\ & <y>", ZP_FORMVALUE_TEXT, {}},
    {"Check box", "On State#1/2", ZP_FORMVALUE_BUTTON, {}},
    {"List", "", ZP_FORMVALUE_CHOICE, {"one (1)", "two \"2\"\r\nend\t"}},
    {"Plain", "a)b(c\\", ZP_FORMVALUE_TEXT, {}},
    {"Entity", "&lt; &#38;", ZP_FORMVALUE_TEXT, {}},  // read once, never decoded twice
    {"One of a list", "", ZP_FORMVALUE_CHOICE, {"only"}},
};

}  // namespace

TEST_F(FormData, FdfIsReadByQpdfAndImportedBack) {
  const std::string fdf = textOf(ZP_FORMDATA_FDF, kHard, "Brief (draft)");
  // rfind with position 0 can match only at the start, so this is a test for the prefix.
  ASSERT_EQ(fdf.rfind("%FDF-1.2\n", 0), 0u) << fdf;
  writeFile(dir.file("values.fdf"), fdf);

  // Without the tool this part is skipped, but the round trip below still runs.
  if (have("qpdf")) {
    // qpdf warns of the missing PDF header and cross-reference table (exit 3) and reads the objects.
    ToolRun json = runStdout("qpdf --json=2 --json-key=qpdf " + q(dir.file("values.fdf")) + " 2>/dev/null");
    EXPECT_TRUE(json.status == 0 || json.status == 3) << json.status;
    // The raw strings show the text as it stands in the JSON: "u:" marks a text string, and a
    // doubled backslash is one backslash of the value. Names keep their leading slash, which tells
    // a button state from a text.
    for (const char* expected :
         {R"~("/F": "u:Brief (draft)")~", R"~("/UF": "u:Brief (draft)")~", R"~("/T": "u:Grüße (x)")~",
          R"~("/V": "u:Grüße (x) \\ & <y>")~", R"~("/T": "u:Check box")~", R"~("/V": "/On State#1/2")~",
          R"~("u:one (1)")~", R"~("u:two \"2\"\r\nend\t")~", R"~("/V": "u:a)b(c\\")~"})
      EXPECT_NE(json.out.find(expected), std::string::npos) << expected << "\n" << json.out;
  }

  // The file has no cross-reference table, so its objects are found by a scan: that is no repair of
  // any document, and the thread's saves keep their format.
  const uint8_t pdf14 = zpSetSavePDF14(0);
  std::vector<Entry> back;
  ASSERT_EQ(read(dir.file("values.fdf"), back), 0) << dvkErrorGetMessage();
  EXPECT_EQ(back, kHard);
  // The setter returns the setting it replaces. It was set to 0 before the read, so a 0 here shows
  // that the read left it alone, and the same call puts the earlier setting back.
  EXPECT_EQ(zpSetSavePDF14(pdf14), 0);
}

TEST_F(FormData, XfdfIsWellFormedAndImportedBack) {
  const std::string xfdf = textOf(ZP_FORMDATA_XFDF, kHard);
  writeFile(dir.file("values.xfdf"), xfdf);
  if (have("xmllint")) {
    ToolRun check = run("xmllint --noout " + q(dir.file("values.xfdf")));
    EXPECT_EQ(check.status, 0) << check.out << "\n" << xfdf;
    EXPECT_EQ(check.out, "");
    ToolRun value = runStdout("xmllint --xpath 'string(/fields/Plain)' " + q(dir.file("values.xfdf")));
    // Parentheses and the backslash have no special meaning in XML, so the value comes out without
    // the escapes FDF needs.
    EXPECT_EQ(value.out, "a)b(c\\\n");  // xmllint ends its answer with a line feed
  }

  // XFDF carries no kinds: a single value reads back as text, several as a choice.
  std::vector<Entry> expected = kHard;
  // The check box is the one entry whose kind changes. "One of a list" holds a single value but is
  // still expected back as a choice.
  expected[1].kind = ZP_FORMVALUE_TEXT;
  expected[2].value = "";
  std::vector<Entry> back;
  ASSERT_EQ(read(dir.file("values.xfdf"), back), 0) << dvkErrorGetMessage();
  EXPECT_EQ(back, expected);
}

TEST_F(FormData, DocumentTextOfEachFormat) {
  // (format, pages of entries, text) — an empty document gives exactly the format's frame.
  struct Case {
    int32_t format;
    // Each inner list goes to the writer in a call of its own, and an empty one is a call with no
    // entries.
    std::vector<std::vector<Entry>> pages;
    std::string text;
  };
  const std::vector<Entry> page1 = {{"Last Name", "Doe", ZP_FORMVALUE_TEXT, {}}};
  const std::vector<Entry> page3 = {{"Agree", "Yes", ZP_FORMVALUE_BUTTON, {}},
                                    {"Pick", "", ZP_FORMVALUE_CHOICE, {"a b", "c&d=e"}}};
  // With no entries, head and tail join directly and the text has no /Fields key at all; the
  // entries put it between the two.
  const std::string fdfHead = "%FDF-1.2\n1 0 obj\n<</FDF<</F(form)/UF(form)";
  const std::string fdfTail = ">>/Type/Catalog>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF";
  const std::string xmlHead =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fields xmlns:xfdf=\"http://ns.adobe.com/xfdf-transition/\">\n";
  // The query cases show why values are escaped: "c&d=e" becomes c%26d%3De, or it would read as
  // two pairs. In XFDF "Last Name" loses its space to become the element LastName, and
  // xfdf:original keeps the real name. Format 7 is expected to give the same text as
  // ZP_FORMDATA_QUERY.
  const Case cases[] = {
      {ZP_FORMDATA_FDF, {}, fdfHead + fdfTail},
      {ZP_FORMDATA_FDF, {{}, {}}, fdfHead + fdfTail},
      {ZP_FORMDATA_XFDF, {}, xmlHead + "</fields>"},
      {ZP_FORMDATA_QUERY, {}, ""},
      {7, {page1}, "Last%20Name=Doe"},
      {ZP_FORMDATA_FDF,
       {page1, {}, page3},
       fdfHead + "/Fields[<</T(Last Name)/V(Doe)>><</T(Agree)/V/Yes>><</T(Pick)/V[(a b)(c&d=e)]>>]" + fdfTail},
      {ZP_FORMDATA_QUERY, {page1, {}, page3}, "Last%20Name=Doe&Agree=Yes&Pick=a%20b&Pick=c%26d%3De"},
      {ZP_FORMDATA_XFDF,
       {page1, page3},
       xmlHead +
           "\t<LastName xfdf:original=\"Last Name\">Doe</LastName>\n\t<Agree>Yes</Agree>\n"
           "\t<Pick>\n\t\t<value>a b</value>\n\t\t<value>c&amp;d=e</value>\n</Pick>\n</fields>"},
      // Names that hold no character of an XML name, or start with one that cannot begin it.
      {ZP_FORMDATA_XFDF,
       {{{"1st <&>", "x", ZP_FORMVALUE_TEXT, {}}, {"ü", "y", ZP_FORMVALUE_TEXT, {}}}},
       xmlHead + "\t<_1st xfdf:original=\"1st &lt;&amp;&gt;\">x</_1st>\n\t<_ xfdf:original=\"ü\">y</_>\n</fields>"},
      {ZP_FORMDATA_QUERY, {{{"ä/ö", "100% ~ok", ZP_FORMVALUE_TEXT, {}}}}, "%C3%A4%2F%C3%B6=100%25%20~ok"},
  };
  for (const Case& c : cases) {
    ZPFormDataWriter* writer = zpFormDataBegin(c.format, "form");
    ASSERT_NE(writer, nullptr);
    for (const std::vector<Entry>& page : c.pages) {
      // Freed at the end of each round, before zpFormDataEnd, so the writer must not depend on a
      // page's records after zpFormDataAdd returns.
      Values values(page);
      EXPECT_EQ(zpFormDataAdd(writer, values.entries, values.count), 0);
    }
    char* text = zpFormDataEnd(writer);
    ASSERT_NE(text, nullptr);
    // One side is a std::string, so this compares the characters and not the pointers.
    EXPECT_EQ(text, c.text);
    free(text);
  }
}

TEST_F(FormData, ButtonStateTooLongForANameFailsTheText) {
  Values values({{"B", std::string(300, '#'), ZP_FORMVALUE_BUTTON, {}}});
  ZPFormDataWriter* writer = zpFormDataBegin(ZP_FORMDATA_FDF, "form");
  ASSERT_NE(writer, nullptr);
  // The error shows up when the entry is added, not only at the end.
  EXPECT_EQ(zpFormDataAdd(writer, values.entries, values.count), DVK_ERR_LIMIT_CHECK);
  // One failed entry spoils the whole text: the end gives NULL rather than a shorter form, and the
  // code of the failure is still the one recorded.
  EXPECT_EQ(zpFormDataEnd(writer), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
}

TEST_F(FormData, ImportReadsTheCatalogsFieldsAndPassesOverTheRest) {
  // Wraps objects in a header and a trailer without a cross-reference table. The trailer names 1 0
  // R as Root, so each case must define object 1.
  auto fdf = [](const std::string& objects) {
    return "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n" + objects + "trailer\n<</Root 1 0 R>>\n%%EOF\n";
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Entry> entries;
  };
  const std::string object = "1 0 obj\n<</FDF<</Fields[<</T(n)/V 12>>]>>>>\nendobj\n";
  const std::string body = "%FDF-1.2\n" + object;
  // The offsets must be right: "%FDF-1.2\n" is 9 bytes, so object 1 starts at 0000000009, and the
  // table starts where body ends, hence body.size() after startxref.
  const std::string withTable = body + "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n" +
                                "trailer\n<</Size 2/Root 1 0 R>>\nstartxref\n" + std::to_string(body.size()) +
                                "\n%%EOF\n";
  // A value of an unsupported type is not an error: /V 12 gives an entry of kind OTHER with no
  // text, and [(p)/q 7] keeps p and q but drops the 7. A null V counts as none, while the empty
  // name in /V/ still gives a button entry with an empty value.
  const Case cases[] = {
      {"kids are named by their full names",
       fdf("1 0 obj\n<</FDF<</Fields[<</T(parent)/Kids[<</T(kid)/V(x)>>]>><</T(a)/V(1)>>]>>>>\nendobj\n"),
       {{"parent.kid", "x", ZP_FORMVALUE_TEXT, {}}, {"a", "1", ZP_FORMVALUE_TEXT, {}}}},
      {"entries without T or V, or with a T of another kind",
       fdf("1 0 obj\n<</FDF<</Fields[<</V(x)>><</T(noV)>><</T 5/V(n)>>(str)<</T(b)/V/Yes>><</T/N/V null>>"
           "<</T(e)/V/>>]>>>>\nendobj\n"),
       {{"b", "Yes", ZP_FORMVALUE_BUTTON, {}}, {"e", "", ZP_FORMVALUE_BUTTON, {}}}},
      {"a Fields text in a string and an object before the real one",
       fdf("2 0 obj\n(/Fields[<</T(fake)/V(x)>>])\nendobj\n"
           "1 0 obj\n<</Note(/Fields [<</T(fake2)/V(y)>>])/FDF<</Fields 3 0 R>>>>\nendobj\n"
           "3 0 obj\n[4 0 R]\nendobj\n4 0 obj\n<</T<FEFF00FC>/V[(p)/q 7]>>\nendobj\n"),
       {{"ü", "", ZP_FORMVALUE_CHOICE, {"p", "q"}}}},
      {"a cross-reference table and other values", withTable, {{"n", "", ZP_FORMVALUE_OTHER, {}}}},
      {"an empty Fields array", fdf("1 0 obj\n<</FDF<</Fields[]>>>>\nendobj\n"), {}},
      {"XFDF of the published layout, nested fields by their full names",
       "<?xml version=\"1.0\"?>\n<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields>"
       "<field name=\"a\"><field name=\"b\"><value>1 &amp; 2</value></field></field>"
       "<field name=\"L\"><value>x</value><value>y</value></field></fields></xfdf>",
       {{"a.b", "1 & 2", ZP_FORMVALUE_TEXT, {}}, {"L", "", ZP_FORMVALUE_CHOICE, {"x", "y"}}}},
  };
  for (const Case& c : cases) {
    std::vector<Entry> got;
    // The XFDF case is written under the .fdf name as well, so the format has to be told from the
    // content.
    ASSERT_EQ(readText("case.fdf", c.bytes, got), 0) << c.what << ": " << dvkErrorGetMessage();
    EXPECT_EQ(got, c.entries) << c.what;
  }
}

TEST_F(FormData, ImportErrors) {
  struct Case {
    const char* what;
    const char* bytes;  // NULL: no file
    int code;
  };
  const Case cases[] = {
      {"a missing file", nullptr, DVK_ERR_OPEN_FAILED},
      {"a PDF file", "%PDF-1.4\n1 0 obj\n<</FDF<</Fields[<</T(a)/V(b)>>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n",
       DVK_ERR_UNEXPECTED_FORMAT},
      {"a text that names /Fields", "Name: /Fields [<</T(a)/V(b)>>]\n", DVK_ERR_UNEXPECTED_FORMAT},
      {"an empty file", "", DVK_ERR_UNEXPECTED_FORMAT},
      {"FDF without Fields", "%FDF-1.2\n1 0 obj\n<</FDF<<>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF",
       DVK_ERR_TYPE_CHECK},
      {"FDF whose Fields is no array", "%FDF-1.2\n1 0 obj\n<</FDF<</Fields(x)>>>>\nendobj\ntrailer\n<</Root 1 0 R>>",
       DVK_ERR_TYPE_CHECK},
      {"FDF with no objects", "%FDF-1.2\n/Fields[<</T(a)/V(b)>>]\n", DVK_ERR_SYNTAX},  // no Root
      {"XML that does not parse", "<fields><a>1</b></fields>", DVK_ERR_PARSING},
      {"XML of another kind", "<html><body/></html>", DVK_ERR_UNEXPECTED_FORMAT},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("bad.fdf");
    // Removes what the previous case left, so a case without bytes really has no file.
    std::remove(path.c_str());
    if (c.bytes) writeFile(path, c.bytes);
    std::vector<Entry> got;
    // Clears the last case's code, so the check after the read sees only what this read recorded.
    dvkErrorClear();
    EXPECT_EQ(read(path, got), c.code) << c.what << ": " << dvkErrorGetMessage();
    EXPECT_EQ(dvkErrorGetCode(), c.code) << c.what;
  }
  // The path is taken as given: a folder, or a name that is not there, is not looked for elsewhere.
  std::vector<Entry> got;
  EXPECT_EQ(read(dir.path, got), DVK_ERR_OPEN_FAILED);
  EXPECT_EQ(read("", got), DVK_ERR_BAD_FILENAME);
}

TEST_F(FormData, HostileFilesEndWithinTheBounds) {
  // Names cut to whole characters; too many fields or values refused; deep nesting and long
  // strings read without harm.
  std::string longName;
  // Each round adds two characters, four bytes in UTF-8, so the full name would take 1600 bytes.
  for (int i = 0; i < 400; i++) longName += "\\303\\274";  // Ã and ¼ in PDFDocEncoding, two bytes each in UTF-8
  std::vector<Entry> got;
  ASSERT_EQ(readText("long.fdf",
                     "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(" + longName + ")/V(" + std::string(200000, 'v') +
                         ")>>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n",
                     got),
            0)
      << dvkErrorGetMessage();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_LE(got[0].name.size(), 511u);
  // All characters of this name take two bytes, so an odd length would mean one was cut in half;
  // 510 is the longest whole result under the limit.
  EXPECT_EQ(got[0].name.size() % 2, 0u);
  EXPECT_EQ(got[0].value.size(), 200000u);

  std::string many = "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[";
  // The loop includes the limit itself, which makes one element too many. The dictionaries are
  // empty, so the elements count even when they would give no entry.
  for (int i = 0; i <= ZP_FORMDATA_MAX_FIELDS; i++) many += "<<>>";
  EXPECT_EQ(readText("many.fdf", many + "]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n", got), DVK_ERR_LIMIT_CHECK);

  std::string values = "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(a)/V[";
  for (int i = 0; i <= ZP_FORMDATA_MAX_VALUES; i++) values += "()";
  EXPECT_EQ(readText("values.fdf", values + "]>>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n", got),
            DVK_ERR_LIMIT_CHECK);

  std::string xml = "<fields>";
  for (int i = 0; i <= ZP_FORMDATA_MAX_FIELDS; i++) xml += "<a/>";
  EXPECT_EQ(readText("many.xfdf", xml + "</fields>", got), DVK_ERR_LIMIT_CHECK);

  // Nested fields whose full names would grow by long names at every level.
  std::string nested = "<xfdf><fields>";
  // Joined in full, the 500 names and their dots would take 4,000,499 bytes.
  for (int i = 0; i < 500; i++) nested += "<field name=\"" + std::string(8000, 'n') + "\">";
  nested += "<value>v</value>";
  for (int i = 0; i < 500; i++) nested += "</field>";
  ASSERT_EQ(readText("nested.xfdf", nested + "</fields></xfdf>", got), 0) << dvkErrorGetMessage();
  ASSERT_EQ(got.size(), 1u);
  // The first name alone is longer than the limit, so the result is its first 511 letters, with no
  // dot.
  EXPECT_EQ(got[0].name, std::string(511, 'n'));

  // 100,000 arrays are opened and only one bracket closes any of them.
  const std::string deep = "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(a)/V" + std::string(100000, '[') +
                           "]>>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n";
  dvkErrorClear();
  int rc = readText("deep.fdf", deep, got);
  // Either outcome is accepted, a value or an error, but the code returned and the code recorded
  // must agree; a read that returns 0 may leave no error behind.
  EXPECT_EQ(dvkErrorGetCode(), rc);
}
