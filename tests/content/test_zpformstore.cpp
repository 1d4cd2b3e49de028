// The document's store of decoded forms: a form every page draws is read from it on later pages,
// never once its stream was changed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "tool_testutil.h"

namespace {

std::string deflated(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
  out.resize(size);
  return out;
}

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Squares of side 5 along the diagonal, n of them.
std::string squares(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += std::to_string(i) + " " + std::to_string(i) + " 5 5 re f\n";
  return s;
}

// PAGES pages whose content draws form F (object PAGES + 4), deflated.
std::string formOnEveryPage(int pages, const std::string& formData) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < pages; i++) kids += std::to_string(4 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  objects.push_back(streamObject("", "/F Do"));
  const std::string form = std::to_string(4 + pages);
  for (int i = 0; i < pages; i++)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 3 0 R"
                      " /Resources << /XObject << /F " + form + " 0 R >> >> >>");
  objects.push_back(streamObject("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Filter /FlateDecode", formData));
  return makePdf(objects);
}

class FormStoreTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;

  void open(const std::string& bytes) {
    ensureStopOperators();
    std::string path = dir.file("forms.pdf");
    writeFile(path, bytes);
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    if (doc) zpDocClose(doc);
  }

  // Reads page n afresh: its status and the filled paths in its forms.
  int readPage(int32_t n, int* status) {
    ZPPage* page = zpDocGetPage(doc, n);
    EXPECT_NE(page, nullptr) << dvkErrorGetMessage();
    if (!page) return -1;
    *status = 0;
    zpPageGetVisList(page, status);
    int count = 0;
    for (ZPVisual* v = zpPageGetFirstVisual(page); v; v = zpVisualWalkNext(v))
      if (v->type == ZPVISUAL_PATH && !zpVisualIsClipPath(v)) count++;
    zpPageRelease(page);
    return count;
  }
  ZPStream* form(int pages) {
    ZPObj* value = zpDocGetObj(doc, zpRefPack(static_cast<uint32_t>(4 + pages), 0));
    return value && value->kind == ZPOBJ_STREAM ? value->payload.stream : nullptr;
  }
};

}  // namespace

// Each edit changes what the form's data decodes to; the next page read after it draws that, not
// what an earlier page decoded.
TEST_F(FormStoreTest, EveryPageDrawsTheFormAndAChangedStreamIsReadAgain) {
  const std::string changed = squares(7);
  struct Case {
    const char* what;
    int expected;  // paths the page draws after the edit
    void (*edit)(ZPDoc* doc, ZPStream* form, const std::string& changed);
  };
  const Case cases[] = {
      {"other data in memory, as an edit gives it", 7,
       [](ZPDoc*, ZPStream* form, const std::string& data) {
         zpStreamCloseFeeds(form);
         zpDictRemove(form->dict, zpNameIntern("Filter"));
         zpStreamSetFeed(form, zpMemFeedCreate(zpStringCreate(nullptr, data.data(), data.size()), 1));
         zpStreamSetLength(form, static_cast<int64_t>(data.size()));
       }},
      // The same bytes of the file, no longer inflated: they are no content at all.
      {"the filter removed over the same file data", 0,
       [](ZPDoc* doc, ZPStream* form, const std::string&) {
         zpStreamCloseFeeds(form);
         zpDictRemove(form->dict, zpNameIntern("Filter"));
         ASSERT_EQ(zpStreamOpenFile(doc, form, nullptr), 0) << dvkErrorGetMessage();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(open(formOnEveryPage(3, deflated(squares(40)))));
    for (int32_t n = 0; n < 3; n++) {
      int status = -1;
      EXPECT_EQ(readPage(n, &status), 40) << n;
      EXPECT_EQ(status, 0) << n << ": " << dvkErrorGetMessage();
    }
    ZPStream* f = form(3);
    ASSERT_NE(f, nullptr);
    c.edit(doc, f, changed);
    ASSERT_NE(f->feed, nullptr);
    int status = -1;
    EXPECT_EQ(readPage(1, &status), c.expected);
    zpDocClose(doc);
    doc = nullptr;
  }
}
