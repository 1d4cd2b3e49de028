// Redacted texts on their way into a file: strings and XMP packets with every occurrence replaced
// by XXXX, and a save that writes them so (or fails rather than write the text).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/doc_testutil.h"
#include "pdf_testutil.h"
#include "edit/zpredact.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "pdf/zpfdict.h"
#include "pdf/zpredactstring.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

struct Freer {
  void operator()(void* p) const { free(p); }
};

class RedactStringTest : public DocTest {
 protected:
  ZPRedaction invoice{const_cast<ichar*>(u"invoice"), 1, 0};
  ZPRedaction pattern{const_cast<ichar*>(u"acc?unt"), 0, 1};
  ZPRedaction* both[2] = {&invoice, &pattern};

  // The string's text after redaction; "(none)" when nothing was replaced.
  std::string redact(const ZPString* s, ZPRedaction* const* entries = nullptr, int32_t n = 2) {
    std::unique_ptr<ZPString, Freer> out(zpRedactString(s, entries ? entries : both, n));
    if (!out) return dvkErrorGetCode() ? "(error)" : "(none)";
    std::unique_ptr<ichar, Freer> text(zpString2ichar(out.get()));
    std::unique_ptr<char, Freer> utf8(istrtoUTF8Alloc(text.get()));
    return utf8.get();
  }
  std::string redact(const std::string& bytes) {
    std::unique_ptr<ZPString, Freer> s(zpStringCreate(nullptr, bytes.data(), bytes.size()));
    return redact(s.get());
  }
};

TEST_F(RedactStringTest, ReplacesEveryOccurrenceIgnoringCase) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Invoice and INVOICE", "XXXX and XXXX"},
      {"invoices and reinvoice", "(none)"},          // whole words only
      {"Old accounts, account", "Old XXXXs, XXXX"},  // a wildcard pattern, inside words too
      {"nothing here", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(redact(c.text), c.expected) << c.text;
  // A UTF-16 text string (bookmark titles) comes back as text too.
  std::unique_ptr<ZPString, Freer> wide(zpStringCreateFromIChar(nullptr, u"\u00e9 Invoice", 9));
  EXPECT_EQ(redact(wide.get()), "\xc3\xa9 XXXX");
}

TEST_F(RedactStringTest, StringsPassUnchangedWhileTheSwitchIsOff) {
  int was = zpSetRedactSwitch(0);
  EXPECT_EQ(redact("an invoice"), "(none)");
  EXPECT_EQ(zpSetRedactSwitch(was), 0);
  EXPECT_EQ(redact("an invoice"), "an XXXX");
}

// Markup stays as it is: only character data, comments and attribute values change.
TEST_F(RedactStringTest, XmpKeepsItsMarkup) {
  ZPRedaction title{const_cast<ichar*>(u"title"), 1, 0};
  ZPRedaction* entries[] = {&title};
  std::string xml =
      "<?xpacket begin='title'?><dc:title a=\"Title page\" b='x'>The title</dc:title><!-- title -->"
      "<![CDATA[title]]>";
  char* out = nullptr;
  size_t n = 0;
  ASSERT_EQ(zpRedactXML(xml.data(), xml.size(), entries, 1, &out, &n), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out, n),
            "<?xpacket begin='title'?><dc:title a=\"XXXX page\" b='x'>The XXXX</dc:title><!-- XXXX -->"
            "<![CDATA[XXXX]]>");
  free(out);
  std::string plain = "<a>nothing</a>";
  ASSERT_EQ(zpRedactXML(plain.data(), plain.size(), entries, 1, &out, &n), 0);
  EXPECT_EQ(out, nullptr);
}

// ---- The save ----------------------------------------------------------------------------------

class RedactSaveTest : public MemDocTest {
 protected:
  TempDir dir;

  // A page with an annotation whose texts hold the word (one hex string), a font dictionary with
  // a string that holds it, and an XMP packet.
  void makeDocument() {
    m.define("font", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Comment (invoice) >>");
    m.define("annot", "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (Invoice 7 and invoices)"
                      " /T <494E564F494345> >>");
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 100 100] /Annots [@annot] /Resources << /Font << /F1 @font >> >>"), 0);
    ZPStream* meta = m.stream("meta", "<x:xmpmeta><dc:title x='Invoice'>An invoice</dc:title></x:xmpmeta>");
    ASSERT_EQ(zpDictPutName(meta->dict, "Type", "Metadata"), 0);
    ASSERT_EQ(zpDictPutName(meta->dict, "Subtype", "XML"), 0);
    ZPObj link;
    zpDictPut(m.doc->catalog, zpNameIntern("Metadata"), zpObjSetRef(m.ref("meta"), &link));
  }

  std::string save(int* status) {
    std::string out = dir.file("out.pdf");
    *status = zpSerialise(out.c_str(), m.doc, 0, 0, 1, 0, 0, nullptr, 0);
    return exists(out) ? readFile(out) : "";
  }
};

TEST_F(RedactSaveTest, WritesXXXXWhereTheRedactedTextWas) {
  ASSERT_NO_FATAL_FAILURE(makeDocument());
  ZPSelect* select = zpDocGetSelect(m.doc);
  ASSERT_EQ(zpSelectUndoSaveRedaction(select, u"invoice", 1, 0), 0);
  int status = -1;
  std::string pdf = save(&status);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  EXPECT_NE(pdf.find("/Contents (XXXX 7 and invoices)"), std::string::npos);
  EXPECT_NE(pdf.find("/T <58585858>"), std::string::npos);
  EXPECT_NE(pdf.find("<dc:title x='XXXX'>An XXXX</dc:title>"), std::string::npos);
  // Font dictionaries are written as they are.
  EXPECT_NE(pdf.find("/Comment (invoice)"), std::string::npos);

  // Undoing the redaction's record: the next save no longer replaces the text.
  ZPUndoInfo* info = zpSelectUndo(select);
  zpUndoInfoFree(info);
  EXPECT_FALSE(zpDocHasRedactions(m.doc));
  pdf = save(&status);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  EXPECT_NE(pdf.find("/Contents (Invoice 7 and invoices)"), std::string::npos);
}

// Values written into page content one at a time (marked-content properties) are redacted too:
// an ActualText would otherwise give the blanked word back to every reader.
TEST_F(RedactSaveTest, ActualTextOfPageContentIsRedacted) {
  ASSERT_EQ(zpSelectUndoSaveRedaction(zpDocGetSelect(m.doc), u"invoice", 1, 0), 0);
  ZPObj props = m.value("<< /ActualText (Invoice) >>", ZPOBJ_DICT);
  int64_t n = 0;
  char* text = zpObjSerialiseToMem(m.doc, &props, &n);
  ASSERT_NE(text, nullptr) << dvkErrorGetMessage();
  EXPECT_NE(std::string(text, size_t(n)).find("(XXXX)"), std::string::npos) << text;
}

// A redaction that could not be kept after its record left the stack: the save fails and writes
// nothing, rather than write the text it was to remove.
TEST_F(RedactSaveTest, ALostRedactionFailsTheSave) {
  ASSERT_NO_FATAL_FAILURE(makeDocument());
  ZPSelect* select = zpDocGetSelect(m.doc);
  select->redactionLost = 1;
  EXPECT_TRUE(zpDocHasRedactions(m.doc));
  int status = 0;
  std::string pdf = save(&status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(pdf, "");
}

}  // namespace
