// tvtool stamp IN... OUT [--header TEXT] [--footer TEXT] [--bates PREFIX:DIGITS:START:SUFFIX]
//                        [--opacity N]
//
// Headers, footers and Bates numbers stamped as the header and footer dialog stamps them: one run
// over every IN, numbers going on from file to file, each file saved to OUT (a file ending in
// ".pdf" for one IN, else a folder).
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annots/zpheaderfooter.h"
#include "document/dvkheaderitem.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

// An item at position with the text (UTF-8), 10-point Helvetica, half an inch from the edges,
// numbered from 1.
DVKHeaderItem makeItem(int position, const char* text) {
  DVKHeaderItem item{};
  item.position = static_cast<uint8_t>(position);
  // The converted text is an allocation that the item keeps; run releases it through
  // zpHeaderFooterSettingsFree and refuses an item whose text came back null.
  item.text = utf8toistrAlloc(text);
  // Margins are in points, 72 to the inch, so 36 is half an inch.
  item.marginTop = item.marginLeft = item.marginBottom = item.marginRight = 36;
  item.fontSize = 10;
  item.lastPage = -1;
  item.startNumber = 1;
  return item;
}

// Accepts the text only when all of it is one decimal number from low to high, both included.
// Empty text, trailing characters and overflow give false, and *out is then left as it was.
bool wholeNumber(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  // strtol signals overflow through errno and never clears it, so an old value would make a good
  // number look bad.
  errno = 0;
  long value = strtol(text, &end, 10);
  if (end == text || *end || errno || value < low || value > high) return false;
  *out = value;
  return true;
}

// PREFIX:DIGITS:START:SUFFIX into the first item; false after the usage error.
bool parseBates(const TvArgs& args, const char* text, DVKHeaderItem* first) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = text; *p; p++) {
    // Only the first three colons separate parts, so the suffix may hold colons itself:
    // "A:6:1:B:C" gives "A", "6", "1" and "B:C".
    if (*p == ':' && parts.size() < 3) {
      parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  // The last part has no colon after it and is added here, even when empty. "A:6:1:" therefore has
  // four parts and an empty suffix, while "A:6:1" has three and is refused.
  parts.push_back(part);
  long digits = 0, start = 0;
  // The count is tested first because parts[1] and parts[2] exist only when enough colons were
  // given. The upper limit of START leaves a million numbers before a 32-bit count would overflow.
  if (parts.size() != 4 || !wholeNumber(parts[1].c_str(), 0, 20, &digits) ||
      !wholeNumber(parts[2].c_str(), 0, INT_MAX - 1000000, &start)) {
    tvtoolUsageError(args.command, "--bates '%s' is not PREFIX:DIGITS:START:SUFFIX (DIGITS 0 to 20)", text);
    return false;
  }
  ichar buffer[DVK_HEADER_TEXT_SIZE * 3];
  for (int which = 0; which < 2; which++) {
    const std::string& value = which == 0 ? parts[0] : parts[3];
    // utf8toistr is not told the size of the buffer, so the length has to be limited before the
    // conversion.
    if (utf8CharCount(value.c_str()) > DVK_HEADER_TEXT_SIZE) {
      tvtoolUsageError(args.command, "--bates: '%s' is longer than %d characters", value.c_str(), DVK_HEADER_TEXT_SIZE - 1);
      return false;
    }
    utf8toistr(buffer, value.c_str());
    ichar* into = which == 0 ? first->batesPrefix : first->batesSuffix;
    size_t n = istrlen(buffer);
    // The converted length must leave room for the terminator, which the copy below takes along as
    // the extra element.
    if (n >= DVK_HEADER_TEXT_SIZE) {
      tvtoolUsageError(args.command, "--bates: '%s' is longer than %d characters", value.c_str(), DVK_HEADER_TEXT_SIZE - 1);
      return false;
    }
    memcpy(into, buffer, (n + 1) * sizeof(ichar));
  }
  // Reached only when both texts fit. After a false return the item may already hold a new prefix,
  // so the caller has to discard it.
  first->batesDigits = static_cast<int32_t>(digits);
  first->batesNumber = static_cast<int32_t>(start);
  return true;
}

int run(TvArgs& args) {
  if (args.positional.size() < 2) return tvtoolUsageError(args.command, "give IN and OUT");
  std::vector<DVKHeaderItem> items;
  // The position numbers match the help text: 4 is top centre, 7 bottom centre and 6 bottom right.
  if (const char* header = args.value("header")) items.push_back(makeItem(4, header));
  if (const char* footer = args.value("footer")) items.push_back(makeItem(7, footer));
  const char* bates = args.value("bates");
  // This item holds only the macro. With --header or --footer also given it is not items[0], and
  // the prefix, digits, start and suffix go into that other item.
  if (bates) items.push_back(makeItem(6, "[BATES]"));
  // The vector does not free the texts, so each return after an item has been made must call this
  // first.
  auto freeItems = [&] {
    for (DVKHeaderItem& item : items) zpHeaderFooterSettingsFree(&item);
  };
  if (items.empty()) return tvtoolUsageError(args.command, "give --header, --footer or --bates");
  for (DVKHeaderItem& item : items) {
    // Catches a failed conversion (null) as well as an option given as an empty string.
    if (!item.text || !item.text[0]) {
      freeItems();
      return tvtoolUsageError(args.command, "a header or footer text is empty");
    }
  }
  // The Bates settings are always the first item's.
  if (bates && !parseBates(args, bates, &items[0])) {
    freeItems();
    // parseBates has already printed the usage error, so only the exit status is left to give.
    return 2;
  }
  float opacity = 1;
  if (const char* text = args.value("opacity")) {
    char* end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    // isfinite is needed because NaN would pass both range comparisons.
    if (end == text || *end || errno || !std::isfinite(value) || value < 1 || value > 100) {
      freeItems();
      return tvtoolUsageError(args.command, "--opacity '%s' is not a percentage from 1 to 100", text);
    }
    // A percentage becomes a fraction: 25 gives 0.25.
    opacity = static_cast<float>(value / 100);
  }
  // All positionals but the last are inputs: "a.pdf b.pdf out" gives two inputs and the output
  // "out". The size check at the top keeps this range valid.
  std::vector<const char*> inputs(args.positional.begin(), args.positional.end() - 1);
  const char* output = args.positional.back();
  EngineScope engine(args.password());
  ZPHeaderFooterReport report{};
  int rc = dvkHeaderFooterAddToFiles(items.data(), static_cast<int32_t>(items.size()), inputs.data(),
                                     static_cast<int32_t>(inputs.size()), output, opacity, &report);
  // Printed whatever rc is, since some files may have been stamped before or after one that
  // failed.
  printf("stamped: %d\n", report.stamped);
  for (int32_t i = 0; i < report.failureCount; i++)
    fprintf(stderr, "%s: error %d: %s\n", report.failures[i].path, report.failures[i].code, report.failures[i].message);
  // Failures of single files were listed above, so they only set the status; a cancelled run is
  // reported through tvtoolError instead.
  int status = rc == 0 ? 0 : 1;
  if (rc == DVK_ERR_CANCEL) status = tvtoolError();
  // The paths and messages printed above belong to the report, so it is freed only after the last
  // use of them.
  zpHeaderFooterReportFree(&report);
  freeItems();
  return status;
}

TvCommandRegistration registration({
    "stamp", "IN... OUT [--header TEXT] [--footer TEXT] [--bates PREFIX:DIGITS:START:SUFFIX] [--opacity N]",
    "stamp headers, footers and Bates numbers on the pages of every IN",
    "One run over the files in order: document numbers and the Bates number go on from file to file.\n"
    "With one IN, OUT is the file to write when it ends in .pdf; otherwise OUT is a folder that gets\n"
    "each IN under its own name. Stamping a stamped file replaces its old stamp. A file that fails\n"
    "is named on standard error (\"PATH: error N: MESSAGE\"), the others are still stamped, and the\n"
    "exit status is 1. Texts may hold the macros [PAGENUM], [PAGECOUNT], [BATES], [DATE],\n"
    "[DOCNUM] and [DOCCOUNT]; pages are numbered from 1.\n"
    "  --header TEXT       centred at the top, half an inch from the edge\n"
    "  --footer TEXT       centred at the bottom\n"
    "  --bates P:D:S:X     a Bates number at the bottom right: prefix P, at least D digits (0 to 20),\n"
    "                      starting at S, suffix X\n"
    "  --opacity N         how opaque the stamp is drawn, 1 to 100 (100 unless given)\n",
    {"IN", "OUT"}, 2, -1,
    {{"header", 1, nullptr}, {"footer", 1, nullptr}, {"bates", 1, nullptr}, {"opacity", 1, nullptr}},
    true, run});

}  // namespace
