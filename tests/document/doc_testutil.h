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
#include "document/zpdoc_internal.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "testutil.h"

struct ScopedZpd {
  int status;
  ScopedZpd() : status(zpdInit()) {}
  ~ScopedZpd() { zpdTerm(); }
};

// A seekable feed over bytes in memory, standing in for a document's file.
struct SeekableBytes {
  ZPFeed header;
  std::string bytes;
  int64_t pos;
};

inline ZPFeed* seekableFeed(const std::string& bytes) {
  auto* f = new SeekableBytes{};
  zpFeedInit(&f->header, ZPFEED_FILE);
  f->bytes = bytes;
  f->header.size = static_cast<int64_t>(bytes.size());
  f->header.getc = [](ZPFeed* feed) {
    auto* m = reinterpret_cast<SeekableBytes*>(feed);
    return m->pos < static_cast<int64_t>(m->bytes.size()) ? static_cast<unsigned char>(m->bytes[m->pos++]) : -1;
  };
  f->header.read = [](ZPFeed* feed, void* buffer, int64_t n) -> int64_t {
    auto* m = reinterpret_cast<SeekableBytes*>(feed);
    int64_t left = static_cast<int64_t>(m->bytes.size()) - m->pos;
    if (left <= 0) return -1;
    n = std::min(n, left);
    memcpy(buffer, m->bytes.data() + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
  };
  f->header.eof = [](ZPFeed* feed) {
    auto* m = reinterpret_cast<SeekableBytes*>(feed);
    return m->pos >= static_cast<int64_t>(m->bytes.size()) ? 1 : 0;
  };
  f->header.seek = [](ZPFeed* feed, int64_t offset, int whence) {
    auto* m = reinterpret_cast<SeekableBytes*>(feed);
    int64_t size = static_cast<int64_t>(m->bytes.size());
    int64_t base = whence == SEEK_END ? size : whence == SEEK_CUR ? m->pos : 0;
    m->pos = std::clamp<int64_t>(base + offset, 0, size);
  };
  f->header.tell = [](ZPFeed* feed) { return reinterpret_cast<SeekableBytes*>(feed)->pos; };
  f->header.reset = [](ZPFeed* feed) {
    reinterpret_cast<SeekableBytes*>(feed)->pos = 0;
    return 0;
  };
  f->header.free = [](ZPFeed* feed) { delete reinterpret_cast<SeekableBytes*>(feed); };
  return &f->header;
}

// The operators that end the interpreter at a trailer, until the context registers them itself.
inline void ensureStopOperators() {
  if (zpFindOperator("startxref") == zpStopOp) return;
  for (const char* name : {"stop", "startxref", "startref", "xref"}) zpRegisterOperator(name, zpStopOp);
  int32_t count = 0;
  auto* table = const_cast<ZPOperator*>(zpGetOperatorTable(&count));
  zpOperatorTableSort(table, count);
}

// A PDF file of the given objects (object 1 first) with a correct classic table; junk goes before
// the header and root names the catalog.
inline std::string makePdf(const std::vector<std::string>& objects, const std::string& junk = "",
                           const std::string& root = "1 0 R") {
  std::string pdf = junk + "%PDF-1.6\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); i++) {
    offsets.push_back(pdf.size() - junk.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size() - junk.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    snprintf(line, sizeof(line), "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + root + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

class MemDoc {
 public:
  ZPDoc* doc = zpDocCreate();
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
    EXPECT_EQ(zpDocEvalString(doc, doc->parseContext, &out, expanded.c_str(), kind), 0) << expanded << ": "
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
    ZPStream* s = zpStreamCreate(doc, doc->pool);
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
