// JBIG2 decoder feed: the stream data and its global segments go to temporary files, the outside
// decoder program writes the page as a binary PBM file, and the feed delivers its rows inverted.
#include "pdf/zpjbig2.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/appfolders.h"
#include "platform/process.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"

namespace {

constexpr size_t kPathSize = 512;
constexpr int kHeaderLine = 100;

// Lives from creation to jbig2Free; each reset closes and reopens the output. h has to stay the
// first member, because the callbacks receive a ZPFeed pointer and cast it to JBIG2Feed.
struct JBIG2Feed {
  ZPFeed h;
  // Read when the decoder program is run and shared with reopened copies, so it has to outlive
  // them all.
  ZPFeed* globals;        // not owned
  int32_t dictWidth;
  int32_t dictHeight;
  char program[kPathSize];
  char outPath[kPathSize];
  uint8_t blank;          // no decoder program: bytes of 255 stand in
  uint8_t decoded;        // the output file exists
  FILE* out;
  int64_t dataStart;      // offset of the rows in the output file
  int64_t dataSize;       // bytes of rows in the output file
  int64_t blankLeft;
  // Output limit in bytes, taken when the feed is created; a later change of the global setting
  // does not reach this feed.
  int64_t limit;
};

void removeTemp(const char* path) {
  if (!path[0]) return;
  dvkUnlink(path);
  platTempFileForget(path);
}

void closeOutput(JBIG2Feed* f) {
  if (f->out) std::fclose(f->out);
  f->out = nullptr;
}

// Reads one header line of the output (at most kHeaderLine bytes); false at the end of the file.
bool headerLine(FILE* in, char* line) {
  int n = 0;
  for (;;) {
    int c = std::fgetc(in);
    if (c == EOF) return false;
    if (c == '\n') break;
    // A longer line is cut at 99 characters but still read to its newline, so the file position
    // ends up at the start of the next line.
    if (n < kHeaderLine - 1) line[n++] = static_cast<char>(c);
  }
  line[n] = 0;
  return true;
}

int64_t jbig2Read(ZPFeed* feed, void* buffer, int64_t n) {
  auto* f = reinterpret_cast<JBIG2Feed*>(feed);
  if (!buffer || n <= 0) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  if (f->blank) {
    got = n < f->blankLeft ? n : f->blankLeft;
    // These bytes are already in the PDF sense (1 is white), so they skip the inversion below.
    std::memset(bytes, 0xFF, static_cast<size_t>(got));
    f->blankLeft -= got;
  } else if (f->out) {
    int64_t left = f->dataSize - f->h.position;
    // Stops at the size computed from the header, so trailing bytes in the output file are never
    // delivered.
    int64_t want = n < left ? n : left;
    if (want > 0) got = static_cast<int64_t>(std::fread(bytes, 1, static_cast<size_t>(want), f->out));
    // The program writes black as 1; PDF images have black 0.
    for (int64_t i = 0; i < got; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
  }
  f->h.position += got;
  // Only a short read sets the flag. A read that ends exactly on the last byte leaves it clear,
  // and jbig2Eof then finds the end by position or blankLeft.
  if (got < n) f->h.ended = 1;
  return got;
}

int jbig2Getc(ZPFeed* feed) {
  uint8_t c;
  return jbig2Read(feed, &c, 1) == 1 ? c : -1;
}

int jbig2Eof(ZPFeed* feed) {
  auto* f = reinterpret_cast<JBIG2Feed*>(feed);
  if (f->h.ended) return 1;
  if (f->blank) return f->blankLeft == 0;
  return !f->out || f->h.position >= f->dataSize;
}

void jbig2Seek(ZPFeed* feed, int64_t offset, int whence) {
  auto* f = reinterpret_cast<JBIG2Feed*>(feed);
  if (!f->out) return;
  // Offsets count row bytes, not file bytes: the header is added only in the fseek call. With 1000
  // bytes of rows, SEEK_END and -10 give 990; targets outside 0 to 1000 are clamped.
  int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->h.position + offset : f->dataSize + offset;
  if (target < 0) target = 0;
  if (target > f->dataSize) target = f->dataSize;
  if (std::fseek(f->out, static_cast<long>(f->dataStart + target), SEEK_SET) == 0) {
    f->h.position = target;
    f->h.ended = 0;
  }
}

int64_t jbig2Tell(ZPFeed* feed) { return feed->position; }

void jbig2Close(ZPFeed* feed) {
  closeOutput(reinterpret_cast<JBIG2Feed*>(feed));
  feed->ended = 1;
}

void jbig2Free(ZPFeed* feed) {
  if (!feed) return;
  auto* f = reinterpret_cast<JBIG2Feed*>(feed);
  closeOutput(f);
  // The output file is kept between resets and goes only here, after it has been closed.
  if (f->decoded) removeTemp(f->outPath);
  std::free(f);
}

// The copy shares nothing with this feed but globals: it has its own underlying feed and runs the
// decoder again on its first reset. If it cannot be made, the reopened underlying feed has no
// owner yet and is freed here.
ZPFeed* jbig2Reopen(ZPFeed* feed, ZPStream* stream) {
  auto* f = reinterpret_cast<JBIG2Feed*>(feed);
  ZPFeed* under = zpFeedReopen(f->h.underlying, stream);
  if (!under) return nullptr;
  ZPFeed* copy = zpJBIG2FeedCreateParams(under, f->h.size, f->globals, f->dictWidth, f->dictHeight);
  if (!copy) zpFeedFree(under);
  return copy;
}

// Runs the decoder program over the stream data and the global segments.
int runDecoder(JBIG2Feed* f) {
  char dataPath[kPathSize] = "", globalsPath[kPathSize] = "";
  int code = dvkTmpName(dataPath, sizeof dataPath);
  if (!code) code = dumpDataFeed(f->h.underlying, dataPath);
  if (!code) code = dvkTmpName(globalsPath, sizeof globalsPath);
  if (!code && f->globals) {
    code = zpFeedReset(f->globals);
    if (!code) code = dumpDataFeed(f->globals, globalsPath);
  }
  if (!code) code = dvkTmpName(f->outPath, sizeof f->outPath);
  if (!code) {
    const char* argv[] = {f->program, "-o", f->outPath, globalsPath, dataPath, nullptr};
    int exitStatus = 0, sysError = 0;
    PlatformProcessResult result = platformRunProcess(argv, ZPJBIG2_TIMEOUT_MS, nullptr, &exitStatus, &sysError);
    // Set whatever the result, so that jbig2Free removes a partly written output and a later reset
    // does not start the program again.
    f->decoded = 1;
    if (result == PLATFORM_PROCESS_TIMEOUT) {
      DVKERR(DVK_ERR_TIMEOUT, "JBIG2 decoder did not finish within %d seconds", ZPJBIG2_TIMEOUT_MS / 1000);
      code = DVK_ERR_TIMEOUT;
    } else if (result == PLATFORM_PROCESS_SPAWN_FAILED) {
      DVKERR(DVK_ERR_SYSTEM, "'%s': %s", f->program, std::strerror(sysError));
      code = DVK_ERR_SYSTEM;
    } else if (result != PLATFORM_PROCESS_EXITED || exitStatus != 0) {
      DVKERR(DVK_ERR_SYSTEM, "JBIG2 decoder failed (%s %d)", result == PLATFORM_PROCESS_EXITED ? "exit" : "signal",
             exitStatus);
      code = DVK_ERR_SYSTEM;
    }
  }
  // Reached on failure too. The input files are needed only during the run, while the output file
  // stays for later resets.
  removeTemp(dataPath);
  removeTemp(globalsPath);
  return code;
}

// Opens the program's output and checks its header against the bounds.
int openOutput(JBIG2Feed* f) {
  f->out = dvkFOpen(f->outPath, "rb");
  if (!f->out) {
    DVKERR(DVK_ERR_OPEN_FAILED, "'%s': %s", f->outPath, std::strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  char magic[kHeaderLine], size[kHeaderLine];
  long width = 0, height = 0;
  char extra = 0;
  // The %c catches text after the height: "1700 2200" converts 2 items and passes, "1700 2200x"
  // converts 3 and is refused.
  if (!headerLine(f->out, magic) || !headerLine(f->out, size) || std::strcmp(magic, "P4") != 0 ||
      std::sscanf(size, "%ld %ld%c", &width, &height, &extra) != 2 || width <= 0 || height <= 0) {
    closeOutput(f);
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "JBIG2 decoder output is damaged");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  // Rows are padded to whole bytes: a width of 1700 takes 213 bytes, so 2200 rows take 468,600.
  int64_t rows = (int64_t(width) + 7) / 8 * height;
  int64_t declared = int64_t(f->dictWidth) * f->dictHeight;
  // Besides the byte limit, an image is refused when it has both over 4 times the declared pixels
  // and over 8,388,608 pixels. With 1000 x 1000 declared, 2500 x 2000 passes and 3000 x 3000 does
  // not. Without declared dimensions only the byte limit applies.
  if (rows > f->limit || (f->dictWidth > 0 && f->dictHeight > 0 && int64_t(width) * height > 4 * declared &&
                          int64_t(width) * height > (int64_t(1) << 23))) {
    closeOutput(f);
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "JBIG2 image of %ld x %ld is too large", width, height);
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  // Both header lines are consumed, so this is the first row byte: 13 after "P4" and "1700 2200".
  f->dataStart = std::ftell(f->out);
  f->dataSize = rows;
  return 0;
}

}  // namespace

// Copies the feed from its current position to its end. On an error the partial file is left for
// the caller to remove.
int dumpDataFeed(ZPFeed* feed, const char* path) {
  if (!path) return DVK_ERR_INVALID_ARG;
  FILE* out = dvkFOpen(path, "wb");
  if (!out) {
    DVKERR(DVK_ERR_OPEN_FAILED, "'%s': %s", path, std::strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  auto* block = static_cast<uint8_t*>(dvkMalloc(65536, "dumpDataFeed"));
  if (!block) {
    std::fclose(out);
    return DVK_ERR_NO_MEMORY;
  }
  int code = 0;
  int64_t total = 0, limit = zpDecoderGetOutputLimit();
  for (;;) {
    int64_t n = zpFeedRead(feed, block, 65536);
    if (n <= 0) break;
    total += n;
    // Checked before writing, so the file never grows past the limit; exactly the limit is
    // accepted.
    if (total > limit) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "Decoded data exceeds the limit of %lld bytes", static_cast<long long>(limit));
      code = DVK_ERR_LIMIT_CHECK;
      break;
    }
    if (std::fwrite(block, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
      DVKERR(DVK_ERR_WRITE_FAILED, "'%s', '%s'", path, std::strerror(errno));
      code = DVK_ERR_WRITE_FAILED;
      break;
    }
  }
  std::free(block);
  // Closing flushes buffered data, so a full disk may show only here. An earlier error code is
  // kept.
  if (std::fclose(out) != 0 && !code) {
    DVKERR(DVK_ERR_WRITE_FAILED, "'%s', '%s'", path, std::strerror(errno));
    code = DVK_ERR_WRITE_FAILED;
  }
  return code;
}

// Has to run before the first read, as a new feed starts out ended. The first call runs the
// decoder; later ones just reopen its output and read from the top.
int zpJBIG2FeedReset(ZPFeed* feed) {
  if (!feed || feed->kind != ZPFEED_JBIG2) return 0;
  auto* f = reinterpret_cast<JBIG2Feed*>(feed);
  closeOutput(f);
  f->h.position = 0;
  if (f->blank) {
    // A 10 x 4 image gives 2 bytes a row, 8 in all; without both dimensions the feed is empty.
    int64_t rows = f->dictWidth > 0 && f->dictHeight > 0 ? (int64_t(f->dictWidth) + 7) / 8 * f->dictHeight : 0;
    f->blankLeft = rows < f->limit ? rows : f->limit;
    f->h.ended = f->blankLeft == 0;
    return 0;
  }
  // Stays set if decoding or opening fails, so the feed then reads as empty.
  f->h.ended = 1;
  if (!f->decoded) {
    int code = runDecoder(f);
    if (code) return code;
  }
  int code = openOutput(f);
  if (code) return code;
  f->h.ended = 0;
  return 0;
}

// Only sets the feed up; no decoding happens until reset. Returns null when memory runs out, and
// the underlying feed is then still the caller's.
ZPFeed* zpJBIG2FeedCreateParams(ZPFeed* underlying, int64_t size, ZPFeed* globals, int32_t width, int32_t height) {
  auto* f = static_cast<JBIG2Feed*>(dvkCalloc(sizeof(JBIG2Feed), "JBig2 Feed"));
  if (!f) return nullptr;
  zpFeedInit(&f->h, ZPFEED_JBIG2);
  f->h.free = jbig2Free;
  f->h.reopen = jbig2Reopen;
  f->h.eof = jbig2Eof;
  f->h.getc = jbig2Getc;
  f->h.read = jbig2Read;
  f->h.seek = jbig2Seek;
  f->h.tell = jbig2Tell;
  f->h.reset = zpJBIG2FeedReset;
  f->h.close = jbig2Close;
  f->h.size = size;
  f->h.underlying = underlying;
  f->h.start = zpFeedTell(underlying);
  f->h.ended = 1;
  f->globals = globals;
  f->dictWidth = width;
  f->dictHeight = height;
  f->limit = zpDecoderGetOutputLimit();
  // Without the decoder program the image reads as white.
  if (!GetAppFile(APP_FILE_JBIG2, f->program)[0] || !dvkFileExists(f->program)) f->blank = 1;
  return &f->h;
}
