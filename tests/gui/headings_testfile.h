// A hand-written file for the automatic bookmarks: two Letter pages of 10-point Helvetica body
// text under headings (24 points on each page, a 16-point one on the second), no outline.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "pdf_bytes_testutil.h"

// Builds a two-page PDF as a string: a lambda turns each page's headings into a content stream,
// and makePdf gets the objects in the order their references number them, catalog first, streams
// fifth and sixth.
inline std::string headingsWithoutOutline() {
  auto page = [](const std::vector<std::pair<int, std::string>>& headings) {
    std::string content = "BT /F1 10 Tf ";
    int y = 740;
    for (const auto& [size, text] : headings) {
      // Tm sets an absolute position, so y alone places each line. The heading goes unescaped into
      // a PDF string and must hold no backslash or unbalanced parenthesis.
      content += "/F1 " + std::to_string(size) + " Tf 1 0 0 1 72 " + std::to_string(y) + " Tm (" + text + ") Tj ";
      y -= 40;
      content += "/F1 10 Tf ";
      for (int line = 0; line < 10; line++, y -= 14)
        content += "1 0 0 1 72 " + std::to_string(y) +
                   " Tm (Body text of the page goes on in the body font for a whole line here.) Tj ";
      // With the first heading at 740, body lines run from 700 down to 574 and the next heading
      // lands at 540.
      y -= 20;
    }
    return content + "ET";
  };
  const std::string one = page({{24, "Gardens in Spring"}});
  const std::string two = page({{24, "Soil and Water"}, {16, "Testing the Soil"}});
  const std::string font = "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R " + font + " >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R " + font + " >>",
                  "<< /Length " + std::to_string(one.size()) + " >>\nstream\n" + one + "\nendstream",
                  "<< /Length " + std::to_string(two.size()) + " >>\nstream\n" + two + "\nendstream"});
}
