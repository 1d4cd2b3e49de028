// Helpers of the PDF layer's tests that need no document: running the interpreter over a text,
// a seekable feed over bytes, and PDF files made as text.
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "seekable_feed_testutil.h"

// A value of the kind with the payload pointer p, as no reader makes it (kinds without a reader,
// hostile payloads).
inline ZPObj ofKind(uint8_t kind, void* p = nullptr) {
  ZPObj v{};
  v.kind = kind;
  v.payload.p = p;
  return v;
}

// Runs the interpreter strictly over the text with ctx, on a stream of doc (a document or a file
// record's handle); its status.
inline int execForDoc(ZPDoc* doc, ZPParseContext* ctx, const std::string& text) {
  ZPStream* stream = zpStreamCreate(doc, nullptr);
  zpStreamSetFeed(stream, zpMemFeedCreate(zpStringCreate(nullptr, text.data(), text.size()), 1));
  int rc = zpStreamExec(ctx, stream, 0);
  zpStreamCloseFeeds(stream);
  zpStreamFree(stream);
  return rc;
}

// Runs the interpreter over a text with a context as it stands (target page, pool): flags 0 strict,
// 1 tolerant as page content runs; the status.
inline int execText(ZPParseContext* ctx, const std::string& text, int flags = 0) {
  ZPFeed* feed = zpMemFeedCreate(zpStringCreate(nullptr, text.data(), text.size()), 1);
  ZPStream* stream = zpStreamCreate(nullptr, zpParseContextGetPool(ctx));
  if (!feed || !stream) return -1;
  stream->feed = feed;
  int rc = zpStreamExec(ctx, stream, flags);
  stream->feed = nullptr;
  zpFeedFree(feed);
  return rc;
}

// A PDF file of the given objects (object 1 first) with a correct classic table; junk goes before
// the header line, root names the catalog and trailerExtras are more trailer entries ("/Info 8 0 R").
inline std::string makePdf(const std::vector<std::string>& objects, const std::string& junk = "",
                           const std::string& root = "1 0 R", const std::string& header = "%PDF-1.6\n",
                           const std::string& trailerExtras = "") {
  std::string pdf = junk + header;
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
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + root +
         (trailerExtras.empty() ? "" : " " + trailerExtras) + " >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return pdf;
}

// The file with the entry of object n in its last classic cross-reference table replaced by entry
// (20 bytes, line end included).
inline std::string withXRefEntry(std::string pdf, int n, const std::string& entry) {
  size_t table = pdf.rfind("\nxref\n") + 1;
  size_t first = pdf.find('\n', pdf.find('\n', table) + 1) + 1;
  pdf.replace(first + 20 * static_cast<size_t>(n), 20, entry);
  return pdf;
}

// The saved file with what every save makes afresh blanked (the trailer's ID, the dates of the
// info dictionary and of the metadata stream, the unique ids the writer gives fonts and streams),
// so that two saves of one document compare equal even a second apart. The metadata's dates are
// overwritten in place so that its stream keeps its length.
inline std::string withoutSaveStamps(std::string bytes) {
  auto blank = [&bytes](const std::string& key, char close) {
    for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) {
      size_t end = bytes.find(close, at + key.size());
      if (end == std::string::npos) break;
      bytes.erase(at + key.size(), end - at - key.size());
    }
  };
  blank("/DVUID (", ')');
  blank("/ModDate (", ')');
  blank("/CreationDate (", ')');
  // The file identifier's strings may be written as literal strings of any bytes, ']' included:
  // the array ends at the ']' outside its strings.
  auto blankId = [&bytes](const std::string& key) {
    for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) {
      size_t end = at + key.size();
      while (end < bytes.size() && bytes[end] != ']') {
        if (bytes[end] == '(') {
          int depth = 0;
          for (; end < bytes.size(); end++) {
            if (bytes[end] == '\\') {
              end++;
            } else if (bytes[end] == '(') {
              depth++;
            } else if (bytes[end] == ')' && --depth == 0) {
              break;
            }
          }
        } else if (bytes[end] == '<') {
          end = bytes.find('>', end);
          if (end == std::string::npos) return;
        }
        end++;
      }
      if (end >= bytes.size()) return;
      bytes.erase(at + key.size(), end - at - key.size());
    }
  };
  blankId("/ID [");
  blankId("/ID[");
  static const std::regex stamp("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)");
  return std::regex_replace(bytes, stamp, "YYYY-MM-DDThh:mm:ssZ");
}
