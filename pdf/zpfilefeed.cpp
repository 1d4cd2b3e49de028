// Generic feed operations, the memory feed and the file feed.
#include "pdf/zpfilefeed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/utils.h"
#include "runtime/zpcrypto.h"

namespace {

// Feed numbers only tell feeds apart in traces; atomic so that threads creating feeds do not race.
std::atomic<uint8_t> g_feedCounter{0};

}  // namespace

void zpFeedInit(ZPFeed* feed, uint8_t kind) {
  if (!feed) return;
  std::memset(feed, 0, sizeof(*feed));
  feed->kind = kind;
  feed->feedNumber = static_cast<uint8_t>(g_feedCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

int zpFeedGetc(ZPFeed* feed) {
  if (!feed) return -1;
  if (feed->pushedBack) {
    feed->pushedBack = 0;
    return feed->pushedByte;
  }
  if (feed->ended) return -1;
  if (!feed->getc) return -1;
  return feed->getc(feed);
}

int64_t zpFeedScan(ZPFeed* feed, const uint8_t* set, char* out, int64_t max) {
  if (!feed || max <= 0) return 0;
  int64_t count = 0;
  if (feed->pushedBack) {
    if (!set[feed->pushedByte]) return 0;
    feed->pushedBack = 0;
    if (out) out[0] = static_cast<char>(feed->pushedByte);
    count = 1;
  }
  if (feed->ended || !feed->getc) return count;
  if (feed->scan) return count + feed->scan(feed, set, out ? out + count : nullptr, max - count);
  while (count < max) {
    int c = feed->getc(feed);
    if (c < 0) break;
    if (!set[c]) {
      zpFeedUngetc(feed, c);
      break;
    }
    if (out) out[count] = static_cast<char>(c);
    count++;
    if (feed->ended) break;
  }
  return count;
}

const uint8_t* zpFeedScanRun(const uint8_t* from, const uint8_t* end, const uint8_t* set, char* out) {
  const uint8_t* p = from;
  if (out) {
    while (p < end && set[*p]) *out++ = static_cast<char>(*p++);
  } else {
    while (p < end && set[*p]) ++p;
  }
  return p;
}

const uint8_t* zpFeedWindow(ZPFeed* feed, int64_t* available) {
  *available = 0;
  if (!feed || feed->pushedBack || feed->ended || !feed->window || !feed->getc) return nullptr;
  const uint8_t* bytes = feed->window(feed, available);
  if (!bytes || *available <= 0) {
    *available = 0;
    return nullptr;
  }
  return bytes;
}

void zpFeedPass(ZPFeed* feed, int64_t n) {
  if (feed && n > 0 && feed->pass) feed->pass(feed, n);
}

int zpFeedGetcSkipping(ZPFeed* feed, const uint8_t* skipped) {
  zpFeedScan(feed, skipped, nullptr, INT64_MAX);
  return zpFeedGetc(feed);
}

int64_t zpFeedRead(ZPFeed* feed, void* buffer, int64_t n) {
  if (!feed || (feed->ended && !feed->pushedBack)) return -1;
  if (!feed->read) return -1;
  if (feed->pushedBack && n > 0 && buffer) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    bytes[0] = feed->pushedByte;
    feed->pushedBack = 0;
    if (n == 1 || feed->ended) return 1;
    int64_t got = feed->read(feed, bytes + 1, n - 1);
    return got < 0 ? 1 : got + 1;
  }
  if (feed->ended) return -1;
  return feed->read(feed, buffer, n);
}

void zpFeedSeek(ZPFeed* feed, int64_t offset, int whence) {
  if (!feed) return;
  feed->pushedBack = 0;
  if (feed->seek) feed->seek(feed, offset, whence);
}

int64_t zpFeedTell(ZPFeed* feed) {
  if (!feed || !feed->tell) return 0;
  int64_t pos = feed->tell(feed);
  return feed->pushedBack ? pos - 1 : pos;
}

int zpFeedEof(ZPFeed* feed) {
  if (!feed) return 1;
  if (feed->pushedBack) return 0;
  if (feed->ended) return 1;
  if (!feed->eof) return 1;
  return feed->eof(feed) ? 1 : 0;
}

void zpFeedUngetc(ZPFeed* feed, int byte) {
  if (!feed) return;
  feed->pushedByte = static_cast<uint8_t>(byte);
  feed->pushedBack = 1;
}

int zpFeedGetFailure(ZPFeed* feed) {
  int guard = 0;
  for (ZPFeed* f = feed; f && guard < 64; f = f->underlying, guard++) {
    if (!f->failure) continue;
    // Errors met while the data was used may have replaced the decoder's own record.
    if (dvkErrorGetCode() != f->failure)
      DVKERR(f->failure, "Stream data ends early: %s", dvkErrorCodeText(f->failure));
    return f->failure;
  }
  return 0;
}

int zpFeedReset(ZPFeed* feed) { return zpFeedResetTo(feed, nullptr); }

int zpFeedResetTo(ZPFeed* feed, ZPFeed* stop) {
  if (!feed || feed == stop) return 0;
  // The chain is rewound from its raw source upwards; walk it without recursion, so that a long
  // chain cannot exhaust the stack.
  ZPFeed* chain[64];
  int count = 0;
  for (ZPFeed* f = feed; f && f != stop; f = f->underlying) {
    if (count == 64) break;  // longer chains than any filter array makes: rewind the top 64
    chain[count++] = f;
  }
  for (int i = count - 1; i >= 0; --i) {
    ZPFeed* f = chain[i];
    f->pushedBack = 0;
    f->failure = 0;
    f->ended = 0;
    f->position = 0;
    if (f->reset) {
      int rc = f->reset(f);
      if (rc) return rc;
    }
  }
  return 0;
}

char* zpFeedReadLine(ZPFeed* feed) {
  if (!feed || zpFeedEof(feed)) return nullptr;
  for (;;) {
    int len = 0;
    for (;;) {
      if (len >= ZPFEED_LINE_SIZE - 1) break;
      int c = zpFeedGetc(feed);
      if (c == -1 || c == '\n' || c == '\r' || c == 0) break;
      feed->line[len++] = static_cast<char>(c);
    }
    feed->line[len] = 0;
    char* p = feed->line;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p) return p;
    if (zpFeedEof(feed)) return p;
  }
}

void zpFeedSetSize(ZPFeed* feed, int64_t n) {
  if (feed) feed->size = n;
}

int64_t zpFeedGetSize(ZPFeed* feed) { return feed ? feed->size : 0; }

void zpFeedFree(ZPFeed* feed) {
  if (feed && feed->free) feed->free(feed);
}

void zpFeedClose(ZPFeed* feed) {
  if (feed && feed->close) feed->close(feed);
}

ZPFeed* zpFeedReopen(ZPFeed* feed, ZPStream* stream) {
  if (!feed || !feed->reopen) return nullptr;
  return feed->reopen(feed, stream);
}

void zpFeedSetInline(ZPFeed* feed, int flag) {
  if (feed) feed->inlineData = flag ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Memory feed

namespace {

int64_t memLength(ZPMemFeed* m) { return m->string ? static_cast<int64_t>(m->string->length) : 0; }

void memEnd(ZPMemFeed* m) {
  m->header.ended = 1;
  m->readPos = 0;
}

int memGetc(ZPFeed* feed) {
  auto* m = reinterpret_cast<ZPMemFeed*>(feed);
  int64_t len = memLength(m);
  if (m->readPos >= len) return -1;
  int c = static_cast<uint8_t>(m->string->bytes[m->readPos++]);
  feed->position = m->readPos;
  if (m->readPos >= len) memEnd(m);
  return c;
}

const uint8_t* memWindow(ZPFeed* feed, int64_t* available) {
  auto* m = reinterpret_cast<ZPMemFeed*>(feed);
  int64_t left = memLength(m) - m->readPos;
  if (left <= 0) return nullptr;
  *available = left;
  return reinterpret_cast<const uint8_t*>(m->string->bytes) + m->readPos;
}

void memPass(ZPFeed* feed, int64_t n) {
  auto* m = reinterpret_cast<ZPMemFeed*>(feed);
  m->readPos += n;
  feed->position = m->readPos;
  if (m->readPos >= memLength(m)) memEnd(m);
}

int64_t memRead(ZPFeed* feed, void* buffer, int64_t n) {
  auto* m = reinterpret_cast<ZPMemFeed*>(feed);
  int64_t len = memLength(m);
  if (n <= 0 || !buffer) return 0;
  int64_t count = len - m->readPos;
  if (count > n) count = n;
  if (count < 0) count = 0;
  if (count) std::memcpy(buffer, m->string->bytes + m->readPos, static_cast<size_t>(count));
  m->readPos += count;
  feed->position = m->readPos;
  if (m->readPos >= len) memEnd(m);
  return count;
}

int memEof(ZPFeed* feed) {
  auto* m = reinterpret_cast<ZPMemFeed*>(feed);
  return m->readPos >= memLength(m);
}

int64_t memTell(ZPFeed* feed) { return reinterpret_cast<ZPMemFeed*>(feed)->readPos; }

void memSeek(ZPFeed*, int64_t, int) {}

int memReset(ZPFeed* feed) {
  reinterpret_cast<ZPMemFeed*>(feed)->readPos = 0;
  return 0;
}

void memClose(ZPFeed* feed) { memEnd(reinterpret_cast<ZPMemFeed*>(feed)); }

void memFree(ZPFeed* feed) {
  auto* m = reinterpret_cast<ZPMemFeed*>(feed);
  if (m->ownsString) std::free(m->string);  // a heap string is one block
  std::free(m);
}

}  // namespace

ZPFeed* zpMemFeedCreate(ZPString* string, int owns) {
  if (!string) return nullptr;
  auto* m = static_cast<ZPMemFeed*>(dvkMalloc(sizeof(ZPMemFeed), "File feed"));
  if (!m) return nullptr;
  zpFeedInit(&m->header, ZPFEED_MEMORY);
  m->header.free = memFree;
  m->header.reopen = nullptr;
  m->header.eof = memEof;
  m->header.getc = memGetc;
  m->header.read = memRead;
  m->header.seek = memSeek;
  m->header.tell = memTell;
  m->header.reset = memReset;
  m->header.close = memClose;
  m->header.window = memWindow;
  m->header.pass = memPass;
  m->string = string;
  m->readPos = 0;
  m->ownsString = owns ? 1 : 0;
  m->header.size = memLength(m);
  return &m->header;
}

// ---------------------------------------------------------------------------------------------
// File feed
//
// Reads go through a buffer filled with pread, so that the tokenizer's byte-at-a-time reading and
// the many short seeks of the cross-reference reader cost no system call while they stay inside
// the buffered window. The buffer exists only while the feed is open: a document holds one file
// feed per stream, and a closed feed holds no memory. The feeds made beside a document's feed (its
// streams) and their copies share one descriptor of the file with it, opened when the first of them
// opens and closed with the last of them: a document keeps one descriptor however many streams it
// reads, and reading a stream costs no open.
//
// A group whose file is small enough is read whole once, when the group's descriptor is first
// shared or opened, and its feeds read that copy instead of filling buffers of their own: a
// document's pages open hundreds of streams, each of which would otherwise read (and allocate) a
// window of its own. The copy is the file as it was then, as the shared descriptor sees it (a save
// writes a new file and renames it, so the descriptor's file never changes under the document);
// positions past its end read as the end of the file.

namespace {

constexpr int64_t kFileBufferMax = 65536;
constexpr int64_t kFileBufferMin = 1024;
// Files up to this size are read whole for their group (one copy per open document).
constexpr int64_t kWholeFileMax = int64_t{8} << 20;

// The descriptor a document's file feeds share (pread reads at a given offset, so feeds never move
// each other); fd -1 until one of them opens. fileSize and whole are written under opening before
// fd is published and never change afterwards, so feeds on other threads read them freely once
// they have seen fd.
std::atomic<uint64_t> g_groupCounter{0};

struct SharedFile {
  const uint64_t group = g_groupCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  std::atomic<int32_t> refs{1};
  std::mutex opening;
  std::atomic<int> fd{-1};
  int64_t fileSize = 0;      // when fd was opened
  uint8_t* whole = nullptr;  // the file's bytes when it is small enough (and memory allowed)
  int64_t wholeLength = 0;
  ~SharedFile() { std::free(whole); }
};

struct ZPFileFeed {
  ZPFeed header;
  char* path;
  int fd;                  // -1 while closed
  SharedFile* shared;      // NULL: the feed opens and closes a descriptor of its own
  uint8_t deleteOnFree;
  uint8_t decrypt;
  uint8_t aes;
  uint8_t atFileEnd;       // a read met the end of the file
  uint8_t aesDone;         // no further whole block of AES data
  uint8_t borrowed;        // buffer is the group's copy of the whole file (not owned)
  int64_t filePos;         // absolute position of the next byte
  int64_t fileSize;        // size of the file when it was opened
  uint8_t* buffer;
  int64_t bufferCapacity;
  int64_t bufferStart;     // file position of buffer[0]
  int64_t bufferLength;
  // The window read before the current one, kept once reading has jumped: a document's reader goes
  // back and forth between the objects of its pages and the heads of their streams.
  uint8_t* spare;
  int64_t spareStart;
  int64_t spareLength;
  ZPRC4State* rc4;         // RC4 only: [0] the reading state, [1] the state at the start of the data
  uint8_t decryptFailed;   // the decryption could not be set up: resets fail
  CRijndael* cipher;
  uint8_t aesKey[32];
  int32_t aesKeyLength;
  int32_t blockCount;      // decrypted bytes in block (padding removed)
  int32_t blockIndex;      // next byte of block to deliver
  uint8_t block[16];
};

void fileFree(ZPFeed* feed);

ZPFileFeed* asFile(ZPFeed* feed) {
  return feed && feed->kind == ZPFEED_FILE && feed->free == fileFree ? reinterpret_cast<ZPFileFeed*>(feed)
                                                                       : nullptr;
}

const char* reasonText(int code) {
  const char* text = strerrordesc_np(code);
  return text ? text : "Unknown error";
}

void fileClose(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  if (f->fd >= 0 && !f->shared) close(f->fd);
  f->fd = -1;
  if (!f->borrowed) std::free(f->buffer);
  f->borrowed = 0;
  f->buffer = nullptr;
  f->bufferLength = 0;
  std::free(f->spare);
  f->spare = nullptr;
  f->spareLength = 0;
  f->blockCount = f->blockIndex = 0;
  feed->ended = 1;
}

void updatePosition(ZPFileFeed* f) { f->header.position = f->filePos - f->header.start; }

// Bytes available in the buffer at filePos, refilling it when filePos lies outside it; 0 at the end
// of the file (or on a read error).
int64_t bufferedAt(ZPFileFeed* f) {
  if (f->filePos >= f->bufferStart && f->filePos < f->bufferStart + f->bufferLength)
    return f->bufferStart + f->bufferLength - f->filePos;
  if (f->borrowed) {
    f->atFileEnd = 1;  // the copy is the whole file
    return 0;
  }
  int64_t left = -1;  // where the window the reading jumped out of began
  if (f->bufferLength > 0 && f->filePos != f->bufferStart + f->bufferLength) {
    left = f->bufferStart;
    // A jump: the current window becomes the spare one, and the spare one serves when it holds
    // the position.
    if (!f->spare) {
      f->spare = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(f->bufferCapacity), "File feed"));
      f->spareLength = 0;
      if (!f->spare) return 0;
    }
    std::swap(f->buffer, f->spare);
    std::swap(f->bufferStart, f->spareStart);
    std::swap(f->bufferLength, f->spareLength);
    if (f->filePos >= f->bufferStart && f->filePos < f->bufferStart + f->bufferLength)
      return f->bufferStart + f->bufferLength - f->filePos;
  }
  // A jump back to just before that window (objects read in falling order, as a page tree
  // numbered downwards has them) reads the stretch that ends where it began, so that the next
  // such jumps land inside it.
  int64_t start = f->filePos;
  if (left > f->filePos && left - f->filePos < f->bufferCapacity)
    start = left > f->bufferCapacity ? left - f->bufferCapacity : 0;
  f->bufferStart = start;
  f->bufferLength = 0;
  ssize_t r;
  do r = pread(f->fd, f->buffer, static_cast<size_t>(f->bufferCapacity), start);
  while (r < 0 && errno == EINTR);
  if (r <= f->filePos - start) {
    f->atFileEnd = 1;
    return 0;
  }
  f->bufferLength = r;
  return start + r - f->filePos;
}

// Up to n bytes of the file from filePos, advancing it; fewer only at the end of the file.
int64_t rawRead(ZPFileFeed* f, uint8_t* out, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    int64_t want = n - got;
    if (want >= f->bufferCapacity && !f->borrowed &&
        !(f->filePos >= f->bufferStart && f->filePos < f->bufferStart + f->bufferLength)) {
      // A large read goes straight into the caller's memory.
      ssize_t r;
      do r = pread(f->fd, out + got, static_cast<size_t>(want), f->filePos);
      while (r < 0 && errno == EINTR);
      if (r <= 0) {
        f->atFileEnd = 1;
        break;
      }
      got += r;
      f->filePos += r;
      continue;
    }
    int64_t avail = bufferedAt(f);
    if (avail <= 0) break;
    int64_t take = avail < want ? avail : want;
    std::memcpy(out + got, f->buffer + (f->filePos - f->bufferStart), static_cast<size_t>(take));
    got += take;
    f->filePos += take;
  }
  return got;
}

// A descriptor of the file and the file's size then: the shared one (opened by the first feed that
// needs it), else a new one. -1 with errno set when the file cannot be opened.
// Reads the whole file of descriptor fd, size bytes long, into the group's copy when it is small
// enough; a file that cannot be read whole (or memory running out) leaves the group without a copy,
// its feeds then read through buffers of their own.
void readWhole(SharedFile* shared, int fd, int64_t size) {
  if (size <= 0 || size > kWholeFileMax) return;
  auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  if (!bytes) return;
  int64_t got = 0;
  while (got < size) {
    ssize_t r = pread(fd, bytes + got, static_cast<size_t>(size - got), got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += r;
  }
  if (got <= 0) {
    std::free(bytes);
    return;
  }
  shared->whole = bytes;
  shared->wholeLength = got;  // a file that shrank since fstat ends where it ends now
}

// A descriptor of the file and the file's size then: the shared one (opened by the first feed that
// needs it), else a new one. -1 with errno set when the file cannot be opened.
int openDescriptor(ZPFileFeed* f, int64_t* size) {
  SharedFile* shared = f->shared;
  if (shared) {
    int fd = shared->fd.load(std::memory_order_acquire);
    if (fd < 0) {
      std::lock_guard<std::mutex> lock(shared->opening);
      fd = shared->fd.load(std::memory_order_relaxed);
      if (fd < 0) {
        fd = dvkOpen(f->path);
        if (fd < 0) return -1;
        struct stat st;
        shared->fileSize = fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
        readWhole(shared, fd, shared->fileSize);
        shared->fd.store(fd, std::memory_order_release);
      }
    }
    *size = shared->fileSize;
    return fd;
  }
  int fd = dvkOpen(f->path);
  if (fd < 0) return -1;
  struct stat st;
  *size = fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  return fd;
}

void releaseShared(SharedFile* shared) {
  if (!shared || shared->refs.fetch_sub(1) != 1) return;
  int fd = shared->fd.load();
  if (fd >= 0) close(fd);
  delete shared;
}

// Makes file's feeds share their descriptor from now on (its own open one becomes the shared one,
// and the file is read whole then when it is small); false when memory runs out.
bool shareDescriptor(ZPFileFeed* file) {
  if (file->shared) return true;
  file->shared = new (std::nothrow) SharedFile();
  if (!file->shared) return false;
  if (file->fd >= 0) {
    struct stat st;
    file->shared->fileSize = fstat(file->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : file->fileSize;
    readWhole(file->shared, file->fd, file->shared->fileSize);
    file->shared->fd.store(file->fd, std::memory_order_release);
  }
  return true;
}

int fileOpen(ZPFileFeed* f) {
  if (f->fd >= 0) return 0;
  int64_t size = 0;
  int fd = openDescriptor(f, &size);
  if (fd < 0) {
    int code = errno;
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("'%s' : %s"), f->path, reasonText(code));
    return DVK_ERR_OPEN_FAILED;
  }
  f->fileSize = size;
  if (f->shared && f->shared->whole) {
    f->fd = fd;
    f->buffer = f->shared->whole;
    f->borrowed = 1;
    f->bufferCapacity = f->bufferLength = f->shared->wholeLength;
    f->bufferStart = 0;
    return 0;
  }
  int64_t capacity = f->header.size < kFileBufferMin   ? kFileBufferMin
                     : f->header.size > kFileBufferMax ? kFileBufferMax
                                                       : f->header.size;
  f->buffer = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(capacity), "File feed"));
  if (!f->buffer) {
    if (!f->shared) close(fd);
    return DVK_ERR_NO_MEMORY;
  }
  f->fd = fd;
  f->bufferCapacity = capacity;
  f->bufferStart = 0;
  f->bufferLength = 0;
  return 0;
}

// ---- AES ----------------------------------------------------------------------------------------

// Drops the padding of the last block: its last byte p (1..16) counts the bytes to drop; any other
// value drops none. count is 16 here, so p never reaches before the block.
int32_t unpaddedCount(const uint8_t* block, int32_t count) {
  uint8_t p = block[count - 1];
  return p >= 1 && p <= 16 && p <= count ? count - p : count;
}

// Raw bytes left of the data: its size, or less when the file is shorter than the size claims
// (the last block of the file is then the last block of the data).
int64_t rawLeft(ZPFileFeed* f) {
  int64_t left = f->header.size - f->header.position;
  int64_t inFile = f->fileSize - f->filePos;
  return inFile < left ? inFile : left;
}

bool wholeBlockLeft(ZPFileFeed* f) { return rawLeft(f) >= 16; }

int64_t aesRead(ZPFeed* feed, void* buffer, int64_t n) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  if (n <= 0 || !buffer) return 0;
  if (f->fd < 0) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t delivered = 0;
  while (delivered < n) {
    if (f->blockIndex < f->blockCount) {
      int64_t take = f->blockCount - f->blockIndex;
      if (take > n - delivered) take = n - delivered;
      std::memcpy(out + delivered, f->block + f->blockIndex, static_cast<size_t>(take));
      f->blockIndex += static_cast<int32_t>(take);
      delivered += take;
      continue;
    }
    if (f->aesDone || !f->cipher || !wholeBlockLeft(f)) {
      f->aesDone = 1;
      break;
    }
    int64_t want = n - delivered;
    if (want >= 16) {
      // Whole blocks straight into the caller's buffer.
      int64_t blocks = rawLeft(f) / 16;
      if (blocks > want / 16) blocks = want / 16;
      int64_t got = rawRead(f, out + delivered, blocks * 16);
      updatePosition(f);
      int64_t whole = got / 16 * 16;
      bool last = got < blocks * 16 || !wholeBlockLeft(f);
      if (whole > 0) {
        f->cipher->decrypt(out + delivered, out + delivered, static_cast<size_t>(whole), ZPAES_MODE_CBC);
        if (last) whole = whole - 16 + unpaddedCount(out + delivered + whole - 16, 16);
      }
      delivered += whole;
      if (last) f->aesDone = 1;
    } else {
      int64_t got = rawRead(f, f->block, 16);
      updatePosition(f);
      if (got < 16) {
        f->aesDone = 1;
        break;
      }
      zpAESDecryptBlock(f->cipher, f->block);
      bool last = !wholeBlockLeft(f);
      f->blockIndex = 0;
      f->blockCount = last ? unpaddedCount(f->block, 16) : 16;
      if (last) f->aesDone = 1;
    }
  }
  if (f->aesDone && f->blockIndex >= f->blockCount) fileClose(feed);
  return delivered > 0 ? delivered : -1;
}

// ---- Callbacks ----------------------------------------------------------------------------------

int fileGetc(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  if (f->fd < 0) return -1;
  if (f->aes) {
    uint8_t byte;
    return aesRead(feed, &byte, 1) == 1 ? byte : -1;
  }
  if (feed->position >= feed->size || bufferedAt(f) <= 0) {
    fileClose(feed);
    return -1;
  }
  uint8_t byte = f->buffer[f->filePos - f->bufferStart];
  f->filePos++;
  if (f->decrypt && f->rc4) zpRC4Crypt(&f->rc4[0], &byte, 1);
  updatePosition(f);
  if (feed->position >= feed->size) fileClose(feed);
  return byte;
}

int64_t fileScan(ZPFeed* feed, const uint8_t* set, char* out, int64_t max) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  int64_t count = 0;
  while (count < max) {
    if (f->fd < 0) return count;
    if (f->aes || (f->decrypt && f->rc4)) {
      // Decrypted a byte at a time, as fileGetc does.
      int c = fileGetc(feed);
      if (c < 0) return count;
      if (!set[c]) {
        zpFeedUngetc(feed, c);
        return count;
      }
      if (out) out[count] = static_cast<char>(c);
      count++;
      continue;
    }
    int64_t avail = feed->position < feed->size ? bufferedAt(f) : 0;
    if (avail <= 0) {
      fileClose(feed);
      return count;
    }
    if (avail > feed->size - feed->position) avail = feed->size - feed->position;
    if (avail > max - count) avail = max - count;
    const uint8_t* from = f->buffer + (f->filePos - f->bufferStart);
    const uint8_t* end = from + avail;
    const uint8_t* p = zpFeedScanRun(from, end, set, out ? out + count : nullptr);
    count += p - from;
    f->filePos += p - from;
    updatePosition(f);
    if (feed->position >= feed->size) {
      fileClose(feed);
      return count;
    }
    if (p < end) return count;
  }
  return count;
}

// The buffered bytes at the position, as fileScan takes them; none while bytes are decrypted one at
// a time.
const uint8_t* fileWindow(ZPFeed* feed, int64_t* available) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  if (f->fd < 0 || f->aes || (f->decrypt && f->rc4)) return nullptr;
  int64_t avail = feed->position < feed->size ? bufferedAt(f) : 0;
  if (avail <= 0) return nullptr;
  if (avail > feed->size - feed->position) avail = feed->size - feed->position;
  *available = avail;
  return f->buffer + (f->filePos - f->bufferStart);
}

void filePass(ZPFeed* feed, int64_t n) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  f->filePos += n;
  updatePosition(f);
  if (feed->position >= feed->size) fileClose(feed);
}

int64_t fileRead(ZPFeed* feed, void* buffer, int64_t n) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  if (n <= 0 || !buffer) return 0;
  if (f->fd < 0) return -1;
  int64_t left = feed->size - feed->position;
  if (n > left) n = left;
  if (n <= 0) {
    fileClose(feed);
    return -1;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = rawRead(f, out, n);
  if (f->decrypt && f->rc4 && got > 0) zpRC4Crypt(&f->rc4[0], out, static_cast<size_t>(got));
  updatePosition(f);
  if (got < n || feed->position >= feed->size) fileClose(feed);
  return got > 0 ? got : -1;
}

void fileSeek(ZPFeed* feed, int64_t offset, int whence) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  if (f->fd < 0) return;
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = f->filePos;
  } else if (whence == SEEK_END) {
    struct stat st;
    if (fstat(f->fd, &st) == 0) f->fileSize = static_cast<int64_t>(st.st_size);
    base = f->fileSize;
  } else if (whence != SEEK_SET) {
    return;
  }
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return;  // as fseek refuses it
  f->filePos = target;
  f->atFileEnd = 0;
  f->blockCount = f->blockIndex = 0;
  updatePosition(f);
}

int64_t fileTell(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  return f->fd >= 0 ? f->filePos : feed->start;
}

int fileEof(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  if (f->fd < 0) return 1;
  if (f->aes) return f->aesDone && f->blockIndex >= f->blockCount;
  return f->atFileEnd;
}

int fileReset(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  if (feed->size <= 0) {
    fileClose(feed);
    return 0;
  }
  if (f->decryptFailed) {
    fileClose(feed);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "File feed");
    return DVK_ERR_NO_MEMORY;
  }
  int rc = fileOpen(f);
  if (rc) return rc;
  feed->ended = 0;
  if (f->rc4) f->rc4[0] = f->rc4[1];
  f->filePos = feed->start;
  f->atFileEnd = 0;
  f->aesDone = 0;
  f->blockCount = f->blockIndex = 0;
  updatePosition(f);
  if (f->decrypt && f->aes) {
    zpAESFree(f->cipher);
    f->cipher = zpAESCreate();
    if (!f->cipher) return DVK_ERR_NO_MEMORY;
    uint8_t iv[16];
    int64_t got = rawRead(f, iv, 16);
    updatePosition(f);
    if (got < 16) {
      // Not even a vector: the data is empty.
      f->aesDone = 1;
      fileClose(feed);
      return 0;
    }
    rc = zpAESInitDecrypt(f->cipher, f->aesKey, f->aesKeyLength, iv);
    if (rc) return rc;
  }
  return 0;
}

void wipeKeys(ZPFileFeed* f) {
  if (f->rc4) {
    zpRC4Clear(&f->rc4[0]);
    zpRC4Clear(&f->rc4[1]);
    std::free(f->rc4);
    f->rc4 = nullptr;
  }
  f->decryptFailed = 0;
  zpSecWipe(f->aesKey, sizeof(f->aesKey));
  f->aesKeyLength = 0;
}

void fileFree(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  fileClose(feed);
  releaseShared(f->shared);
  if (f->deleteOnFree && f->path) dvkUnlink(f->path);
  zpAESFree(f->cipher);
  wipeKeys(f);
  zpSecWipe(f->block, sizeof(f->block));
  std::free(f->path);
  std::free(f);
}

void setDecrypt(ZPFileFeed* f, bool aes) {
  f->decrypt = 1;
  f->aes = aes ? 1 : 0;
  f->header.read = aes ? aesRead : fileRead;
}

ZPFeed* fileReopen(ZPFeed* feed, ZPStream* /*stream*/) {
  auto* f = reinterpret_cast<ZPFileFeed*>(feed);
  // A feed of a group makes its copy in the group: the shared descriptor reads the same file.
  ZPFeed* copy = f->shared ? zpFileFeedCreateBeside(feed, feed->start, feed->size)
                           : zpFileFeedCreate(f->path, feed->start, feed->size);
  ZPFileFeed* c = asFile(copy);
  if (!c) return nullptr;
  if (f->decrypt) {
    if (f->aes) {
      std::memcpy(c->aesKey, f->aesKey, sizeof(c->aesKey));
      c->aesKeyLength = f->aesKeyLength;
      setDecrypt(c, true);
    } else if (f->rc4) {
      zpFileFeedSetRC4(copy, &f->rc4[1]);
    }
    c->decryptFailed = f->decryptFailed;
  }
  return copy;
}

// A closed file feed on [start, start + size) of the file at path, fileSize bytes long.
ZPFeed* newFileFeed(const char* path, int64_t start, int64_t size, int64_t fileSize);

}  // namespace

ZPFeed* zpFileFeedCreate(const char* path, int64_t start, int64_t size) {
  if (!path || start < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFileFeedCreate");
    return nullptr;
  }
  // Open once to prove that the file can be read.
  int fd = dvkOpen(path);
  struct stat st;
  int code = 0;
  if (fd < 0)
    code = errno;
  else if (fstat(fd, &st) != 0)
    code = errno;
  else if (S_ISDIR(st.st_mode))
    code = EISDIR;
  if (code) {
    if (fd >= 0) close(fd);
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("'%s': %s"), path, reasonText(code));
    return nullptr;
  }
  close(fd);
  return newFileFeed(path, start, size, static_cast<int64_t>(st.st_size));
}

ZPFeed* zpFileFeedCreateBeside(ZPFeed* file, int64_t start, int64_t size) {
  ZPFileFeed* other = asFile(file);
  if (!other || start < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFileFeedCreateBeside");
    return nullptr;
  }
  if (!shareDescriptor(other)) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "File feed");
    return nullptr;
  }
  ZPFeed* feed = newFileFeed(other->path, start, size, other->fileSize);
  if (ZPFileFeed* f = asFile(feed)) {
    f->shared = other->shared;
    f->shared->refs.fetch_add(1);
  }
  return feed;
}

namespace {

ZPFeed* newFileFeed(const char* path, int64_t start, int64_t size, int64_t fileSize) {
  if (size < 0) size = fileSize > start ? fileSize - start : 0;
  auto* f = static_cast<ZPFileFeed*>(dvkMalloc(sizeof(ZPFileFeed), "File feed"));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof(*f));
  zpFeedInit(&f->header, ZPFEED_FILE);
  f->path = dvkStrdup(path);
  if (!f->path) {
    std::free(f);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "File feed");
    return nullptr;
  }
  f->fd = -1;
  f->header.free = fileFree;
  f->header.reopen = fileReopen;
  f->header.eof = fileEof;
  f->header.getc = fileGetc;
  f->header.scan = fileScan;
  f->header.window = fileWindow;
  f->header.pass = filePass;
  f->header.read = fileRead;
  f->header.seek = fileSeek;
  f->header.tell = fileTell;
  f->header.reset = fileReset;
  f->header.close = fileClose;
  f->header.size = size;
  f->header.start = start;
  f->header.ended = 1;  // closed until the first reset
  f->fileSize = fileSize;
  return &f->header;
}

}  // namespace

const char* zpFileFeedGetPath(ZPFeed* feed) {
  ZPFileFeed* f = asFile(feed);
  return f ? f->path : nullptr;
}

uint64_t zpFileFeedGroup(ZPFeed* feed) {
  ZPFileFeed* f = asFile(feed);
  return f && f->shared ? f->shared->group : 0;
}

void zpFileFeedSetDeleteOnFree(ZPFeed* feed, int flag) {
  if (ZPFileFeed* f = asFile(feed)) f->deleteOnFree = flag ? 1 : 0;
}

void zpFileFeedSetRC4(ZPFeed* feed, const ZPRC4State* state) {
  ZPFileFeed* f = asFile(feed);
  if (!f || !state) return;
  wipeKeys(f);
  setDecrypt(f, false);
  // The states are allocated only for RC4: a document holds a file feed for every stream it loads.
  f->rc4 = static_cast<ZPRC4State*>(dvkMalloc(2 * sizeof(ZPRC4State), "File feed"));
  if (!f->rc4) {
    f->decryptFailed = 1;
    return;
  }
  f->rc4[0] = *state;
  f->rc4[1] = *state;
}

static void setAES(ZPFeed* feed, const uint8_t* key, int32_t length) {
  ZPFileFeed* f = asFile(feed);
  if (!f || !key) return;
  wipeKeys(f);
  std::memcpy(f->aesKey, key, static_cast<size_t>(length));
  f->aesKeyLength = length;
  setDecrypt(f, true);
}

void zpFileFeedSetAES128(ZPFeed* feed, const uint8_t* key16) { setAES(feed, key16, 16); }

void zpFileFeedSetAES256(ZPFeed* feed, const uint8_t* key32) { setAES(feed, key32, 32); }

void zpFileFeedClearDecrypt(ZPFeed* feed) {
  ZPFileFeed* f = asFile(feed);
  if (!f) return;
  f->decrypt = 0;
  f->aes = 0;
  f->header.read = fileRead;
  wipeKeys(f);
}

int zpFileFeedIsDecrypting(ZPFeed* feed) {
  ZPFileFeed* f = asFile(feed);
  return f ? f->decrypt : 0;
}

int zpFeedIsFileFeed(ZPFeed* feed) { return asFile(feed) ? 1 : 0; }

int zpFeedSameFile(ZPFeed* a, ZPFeed* b) {
  if (a && a == b) return 1;
  ZPFileFeed* fa = asFile(a);
  ZPFileFeed* fb = asFile(b);
  return fa && fb && std::strcmp(fa->path, fb->path) == 0 ? 1 : 0;
}

ZPFeed* zpFeedCreateForKind(int kind, const char* path, int64_t start, int64_t size) {
  return kind == ZPFEED_FILE ? zpFileFeedCreate(path, start, size) : nullptr;
}
