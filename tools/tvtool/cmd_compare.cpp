// tvtool compare A B OUT [--text [--text-only]] [--ignore-images] [--ignore-text] [--resolution DPI]
//                       [--password PW]
//
// Compares the pages of A and B. By pictures (the default): every page both files have is drawn
// at DPI (150) and compared pixel by pixel; prints per page its mean absolute difference in percent
// and how many pixels differ, then the average over the pages compared, and writes OUT, the
// comparison document of difference pictures (differing pixels red), when anything differs. With
// --text the paragraphs of the pages' text boxes are compared character by character (where
// their lines break plays no part); every difference is printed and written to OUT, one a line:
// page, rectangle, kind (changed, length, whole), runs of differing positions, the text. With
// --text-only characters differ by their text alone, not by their size, font or colours. The
// pictures leave out images with --ignore-images and text with --ignore-text.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/dvkcompare.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

std::string utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 63));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 63));
      out += static_cast<char>(0x80 | (c & 63));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 63));
      out += static_cast<char>(0x80 | ((c >> 6) & 63));
      out += static_cast<char>(0x80 | (c & 63));
    }
  }
  return out;
}

int run(TvArgs& args) {
  DVKCompareJob job;
  job.path1 = args.positional[0];
  job.path2 = args.positional[1];
  const char* out = args.positional[2];
  job.mode = args.has("text") ? DVK_COMPARE_TEXT : DVK_COMPARE_PIXELS;
  if (args.has("text-only") && job.mode != DVK_COMPARE_TEXT)
    return tvtoolUsageError(args.command, "--text-only belongs to the text comparison (--text)");
  if ((args.has("ignore-images") || args.has("ignore-text")) && job.mode != DVK_COMPARE_PIXELS)
    return tvtoolUsageError(args.command, "--ignore-images and --ignore-text belong to the comparison of pictures");
  job.textOnly = args.has("text-only") ? 1 : 0;
  job.ignoreImages = args.has("ignore-images") ? 1 : 0;
  job.ignoreText = args.has("ignore-text") ? 1 : 0;
  if (const char* dpi = args.value("resolution")) {
    float value = 0;
    auto [end, ec] = std::from_chars(dpi, dpi + strlen(dpi), value);
    if (ec != std::errc() || *end || !(value >= 10 && value <= 600))
      return tvtoolUsageError(args.command, "--resolution takes dots per inch from 10 to 600, not '%s'", dpi);
    job.resolution = value;
  }
  if (job.mode == DVK_COMPARE_PIXELS) job.outputPath = out;
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  if (dvkCompareRun(&job) != 0) return tvtoolError();
  if (job.mode == DVK_COMPARE_PIXELS) {
    for (int32_t i = 0; i < job.compared; i++)
      printf("page %d: %.4f%% (%lld of %lld pixels differ)\n", i + 1, job.percentages[i],
             static_cast<long long>(job.differingPixels[i]), static_cast<long long>(job.pixels[i]));
    printf("average: %.4f%% over %d page%s\n", job.average, job.compared, job.compared == 1 ? "" : "s");
    printf(job.written ? "written: %s\n" : "no differences: %s not written\n", out);
    return 0;
  }
  FILE* file = fopen(out, "w");
  if (!file) {
    fprintf(stderr, "error %d: cannot write %s\n", DVK_ERR_CREATE_FAILED, out);
    return 1;
  }
  for (const ZPDifference& d : job.differences) {
    std::string ranges;
    for (const auto& [start, count] : d.ranges) ranges += (ranges.empty() ? "" : ",") + std::to_string(start) + "+" + std::to_string(count);
    char line[256];
    snprintf(line, sizeof line, "page %d [%.1f %.1f %.1f %.1f] %s ranges %s: ", d.pageIndex + 1, d.rect.left,
             d.rect.bottom, d.rect.right, d.rect.top,
             d.wholeParagraph ? "whole" : d.lengthDiffers ? "length" : "changed", ranges.empty() ? "-" : ranges.c_str());
    const std::string text = line + utf8(d.text) + "\n";
    fputs(text.c_str(), stdout);
    fputs(text.c_str(), file);
  }
  const bool written = fclose(file) == 0;
  printf("differences: %zu over %d page%s\n", job.differences.size(), job.compared, job.compared == 1 ? "" : "s");
  if (!written) {
    fprintf(stderr, "error %d: cannot write %s\n", DVK_ERR_WRITE_FAILED, out);
    return 1;
  }
  return 0;
}

TvCommandRegistration registration({"compare",
                                    "A B OUT [--text [--text-only]] [--ignore-images] [--ignore-text] "
                                    "[--resolution DPI] [--password PW]",
                                    "compare two documents page by page",
                                    "By pictures: per page the mean absolute difference in percent and the pixels that\n"
                                    "differ, the average over the pages compared, and OUT, a document of difference\n"
                                    "pictures, written when anything differs. With --text: the differing paragraphs,\n"
                                    "printed and written to OUT.\n"
                                    "  --text              compare the text of the paragraphs\n"
                                    "  --text-only         characters differ by their text alone (with --text)\n"
                                    "  --ignore-images     draw the pictures without images\n"
                                    "  --ignore-text       draw the pictures without text\n"
                                    "  --resolution DPI    dots per inch of the pictures (150)\n",
                                    {"A", "B", "OUT"}, 3, 3, {{"text", 0, nullptr},
                                     {"text-only", 0, nullptr},
                                     {"ignore-images", 0, nullptr},
                                     {"ignore-text", 0, nullptr},
                                     {"resolution", 1, nullptr}}, true,
                                    run});

}  // namespace
