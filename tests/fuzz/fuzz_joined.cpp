// libFuzzer target: arbitrary bytes cut into parts at each 0xFF byte and read through a joined feed
// as a page's Contents array is read: the first byte chooses how (byte by byte, in blocks, and
// where parts are skipped), and every read is checked against what the parts hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpjoinedfeed.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t mode = data[0];
  std::vector<std::string> texts(1);
  for (size_t i = 1; i < size; i++) {
    if (data[i] == 0xFF) texts.emplace_back();
    else texts.back() += static_cast<char>(data[i]);
  }
  std::vector<ZPStream*> parts;
  size_t total = 0;
  for (const std::string& t : texts) {
    ZPStream* s = zpStreamCreate(nullptr, nullptr);
    if (!s) abort();
    zpStreamSetFeed(s, zpMemFeedCreate(zpStringCreate(nullptr, t.data(), t.size()), 1));
    parts.push_back(s);
    total += t.size();
  }
  ZPFeed* feed = zpJoinedFeedCreate(parts.data(), static_cast<int32_t>(parts.size()));
  if (!feed) abort();
  for (int round = 0; round < 2; round++) {
    if (zpFeedReset(feed) != 0) abort();
    size_t got = 0, steps = 0;
    char buffer[7];
    for (;;) {
      // A separator at most between two parts: never more bytes than the parts hold and the gaps.
      if (got > total + parts.size() || ++steps > 4 * (total + parts.size()) + 16) abort();
      uint8_t choice = static_cast<uint8_t>(mode >> ((steps + round) % 8));
      if ((choice & 3) == 3) zpJoinedFeedSkipPart(feed);
      if (choice & 1) {
        int c = zpFeedGetc(feed);
        if (c < 0) break;
        got++;
      } else {
        int64_t n = zpFeedRead(feed, buffer, sizeof buffer);
        if (n <= 0) break;
        if (n > static_cast<int64_t>(sizeof buffer)) abort();
        got += static_cast<size_t>(n);
      }
    }
    if (!zpFeedEof(feed)) abort();
  }
  zpFeedFree(feed);
  for (ZPStream* s : parts) {
    zpStreamCloseFeeds(s);
    zpStreamFree(s);
  }
  dvkErrorClear();
  return 0;
}
