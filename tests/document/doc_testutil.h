// Documents built in memory for the document tests: objects are written in PDF syntax, with
// @label standing for a reference to the object of that label.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpedithooks.h"
#include "document/zpdoc_internal.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpoptable.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "testutil.h"


// The operators that end the interpreter at a trailer, until the context registers them itself.
inline void ensureStopOperators() {
  if (zpFindOperator("startxref") == zpStopOp) return;
  for (const char* name : {"stop", "startxref", "startref", "xref"}) zpRegisterOperator(name, zpStopOp);
  int32_t count = 0;
  auto* table = const_cast<ZPOperator*>(zpGetOperatorTable(&count));
  zpOperatorTableSort(table, count);
}


class MemDoc {
 public:
  // A document takes its selection object and undo stack through the editing layer's hooks, which
  // the engine's set-up installs: a test that makes one without the set-up installs them first.
  ZPDoc* doc = (zpEditInstallHooks(), zpDocCreate());
  std::map<std::string, uint32_t> refs;
  std::vector<ZPStream*> streams;

  ~MemDoc() {
    for (ZPStream* s : streams) zpStreamCloseFeeds(s);
    zpDocClose(doc);
  }

  uint32_t ref(const std::string& label) {
    auto it = refs.find(label);
    if (it != refs.end()) return it->second;
    uint32_t r = zpXRefNewRef(doc);
    refs[label] = r;
    return r;
  }

  // The text with every @label replaced by "N G R".
  std::string expand(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
      if (text[i] != '@') {
        out += text[i];
        continue;
      }
      size_t j = i + 1;
      while (j < text.size() && (isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) j++;
      uint32_t r = ref(text.substr(i + 1, j - i - 1));
      out += std::to_string(zpRefNumber(r)) + " " + std::to_string(zpRefGen(r)) + " R";
      i = j - 1;
    }
    return out;
  }

  ZPObj value(const std::string& text, int kind) {
    ZPObj out{};
    std::string expanded = expand(text);
    EXPECT_EQ(zpDocEvalString(doc, doc->file.parseContext, &out, expanded.c_str(), kind), 0) << expanded << ": "
                                                                                     << dvkErrorGetMessage();
    return out;
  }

  // Defines the labelled object from PDF text (a dictionary unless said).
  ZPObj* define(const std::string& label, const std::string& text, int kind = ZPOBJ_DICT) {
    uint32_t r = ref(label);
    ZPObj v = value(text, kind);
    EXPECT_EQ(zpDocSetObj(doc, zpRefNumber(r), zpRefGen(r), &v), 0);
    return zpDocGetObj(doc, r);
  }

  ZPDict* dict(const std::string& label) {
    ZPObj* v = zpDocGetObj(doc, ref(label));
    return v && v->kind == ZPOBJ_DICT ? v->payload.dict : nullptr;
  }

  // A content stream over the bytes, defined under the label.
  ZPStream* stream(const std::string& label, const std::string& bytes) {
    ZPStream* s = zpStreamCreate(doc, doc->file.pool);
    s->dict = zpDictCreate(doc);
    s->feed = zpMemFeedCreate(zpStringCreate(nullptr, bytes.data(), bytes.size()), 1);
    streams.push_back(s);
    ZPObj v{};
    v.kind = ZPOBJ_STREAM;
    v.payload.stream = s;
    uint32_t r = ref(label);
    zpDocSetObj(doc, zpRefNumber(r), zpRefGen(r), &v);
    return s;
  }

  // Makes the labelled node the catalog's Pages and builds the page map afresh.
  int loadPages(const std::string& label) {
    ZPObj link;
    zpDictPut(doc->catalog, zpNameIntern("Pages"), zpObjSetRef(ref(label), &link));
    return reload();
  }

  // A flat tree "root" of n pages p0, p1, ... holding the entries, loaded as the document's pages.
  int definePages(int n, const std::string& entries = "") {
    std::string kids;
    for (int i = 0; i < n; i++) {
      kids += "@p" + std::to_string(i) + " ";
      define("p" + std::to_string(i), "<< /Type /Page /Parent @root " + entries + " >>");
    }
    define("root", "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    return loadPages("root");
  }

  // The labels of the mapped pages in order ("?" for a page without one).
  std::vector<std::string> mapped() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < doc->pageCount; i++) {
      std::string label = "?";
      for (auto& [name, r] : refs)
        if (r == static_cast<uint32_t>(doc->pageRefs[i])) label = name;
      out.push_back(label);
    }
    return out;
  }

  int reload() {
    doc->pageCount = 0;
    doc->pageRefs = nullptr;
    doc->pages = nullptr;
    doc->hasPageNodes = 0;
    doc->pageTreeChanged = 0;
    return zpDocLoadPageMap(doc);
  }

  int pageIndexOf(const std::string& label) {
    for (int32_t i = 0; i < doc->pageCount; i++)
      if (static_cast<uint32_t>(doc->pageRefs[i]) == ref(label)) return i;
    return -1;
  }
};

// A test with the engine's contexts and a memory document, the reader's operators registered.
class MemDocTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
  }
};
