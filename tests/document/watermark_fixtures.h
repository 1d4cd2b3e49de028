// Small hand-written pages that watermark tests place a watermark on and take it off again: pages
// with content of their own, the watermark's source page, and content that stops the reader.
#pragma once
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"

namespace watermarktest {

inline std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Pages of 300 x 200 points, one a content stream, with Helvetica as /F1.
inline std::string pages(const std::vector<std::string>& contents,
                         const std::string& mediaBox = "[0 0 300 200]") {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const std::string& content : contents) {
    size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Contents " + std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                      ">> >>");
    objects.push_back(stream(content));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  return makePdf(objects);
}

inline constexpr char kOwnContent[] = "1 0 0 rg 20 20 100 60 re f 0 0 1 RG 4 w 150 30 m 280 170 l S "
                                      "BT /F1 18 Tf 30 150 Td (Own text) Tj ET";
inline constexpr char kSecondContent[] = "0 0.6 0 rg 50 50 200 100 re f BT /F1 14 Tf 60 160 Td (Second page) Tj ET";
// Damage that stops the reader, with content after it that other readers still draw.
inline constexpr char kBrokenContent[] = "0 0 1 rg 10 10 50 50 re f foo foo foo foo foo foo foo foo foo foo foo foo "
                                         "0 1 0 rg 100 100 50 50 re f";

// The watermark: a grey bar and the word DRAFT on a 200 x 100 page.
inline std::string markPage() {
  return pages({"0.5 g 10 40 180 20 re f BT /F1 30 Tf 40 60 Td (DRAFT) Tj ET"}, "[0 0 200 100]");
}

}  // namespace watermarktest
