// The joined feed: several streams' decoded data read as one.
#include "pdf/zpjoinedfeed.h"

#include <cstdlib>
#include <cstring>

#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

struct ZPJoinedFeed {
  ZPFeed h;
  ZPStream** parts;   // owned array; the streams are borrowed
  int32_t count;
  int32_t current;    // part being read; -1 before the first, count after the last
  int32_t damage;     // first error that cut a part short
  int32_t opened;     // parts opened since the reset
  // Where the bytes delivered so far leave the reader: inside a literal string (its open
  // parentheses, and a backslash waiting for the byte it escapes) or a comment.
  int64_t stringDepth;
  uint8_t escape;
  uint8_t comment;
  uint8_t separator;  // a line end is due before the next part's first byte
};

void joinedFree(ZPFeed* feed);

ZPJoinedFeed* asJoined(ZPFeed* feed) {
  return feed && feed->kind == ZPFEED_JOINED && feed->free == joinedFree ? reinterpret_cast<ZPJoinedFeed*>(feed)
                                                                         : nullptr;
}

ZPFeed* currentFeed(ZPJoinedFeed* f) {
  return f->current >= 0 && f->current < f->count ? zpStreamGetFeed(f->parts[f->current]) : nullptr;
}

// Follows the lexical state over one delivered byte.
void track(ZPJoinedFeed* f, uint8_t c) {
  if (f->stringDepth > 0) {
    if (f->escape) f->escape = 0;
    else if (c == '\\') f->escape = 1;
    else if (c == '(') f->stringDepth++;
    else if (c == ')') f->stringDepth--;
  } else if (f->comment) {
    if (c == '\r' || c == '\n') f->comment = 0;
  } else if (c == '(') {
    f->stringDepth = 1;
  } else if (c == '%') {
    f->comment = 1;
  }
}

void forgetState(ZPJoinedFeed* f) {
  f->stringDepth = 0;
  f->escape = 0;
  f->comment = 0;
}

void finish(ZPJoinedFeed* f, int failure) {
  if (currentFeed(f)) zpStreamReleaseFeeds(f->parts[f->current]);
  f->current = f->count;
  f->h.ended = 1;
  if (failure && !f->h.failure) f->h.failure = failure;
}

// Leaves the part being read (noting why its data ended) and opens the next one. False when no
// part is left or the feed ended with a failure.
bool advance(ZPJoinedFeed* f) {
  if (f->current >= f->count) {
    f->h.ended = 1;
    return false;
  }
  if (ZPFeed* part = currentFeed(f)) {
    int failure = zpFeedGetFailure(part);
    zpStreamReleaseFeeds(f->parts[f->current]);
    // A spent work bound stops everything, as it would inside one stream.
    if (failure == DVK_ERR_LIMIT_CHECK) {
      finish(f, failure);
      return false;
    }
    if (failure && !f->damage) f->damage = failure;
  }
  while (++f->current < f->count) {
    ZPStream* next = f->parts[f->current];
    if (!zpStreamGetFeed(next)) {
      // A stream without data (its chain could not be opened) adds nothing.
      continue;
    }
    int rc = zpStreamReset(next);
    if (rc) {
      finish(f, rc);
      return false;
    }
    // A part ends the name, number or operator it ends in (streams divide only between tokens,
    // and real files end parts without white space before a part that starts with an operator); a
    // literal string or a comment goes on into the next part byte for byte, as other readers read it.
    if (f->opened++ > 0 && f->stringDepth == 0 && !f->comment) f->separator = 1;
    return true;
  }
  finish(f, 0);
  return false;
}

int joinedGetc(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPJoinedFeed*>(feed);
  for (;;) {
    int c = '\n';
    if (f->separator) f->separator = 0;
    else c = zpFeedGetc(currentFeed(f));
    if (c >= 0) {
      feed->position++;
      track(f, static_cast<uint8_t>(c));
      return c;
    }
    if (!advance(f)) return -1;
  }
}

int64_t joinedRead(ZPFeed* feed, void* buffer, int64_t n) {
  auto* f = reinterpret_cast<ZPJoinedFeed*>(feed);
  if (n <= 0 || !buffer) return 0;
  for (;;) {
    if (f->separator) {
      *static_cast<uint8_t*>(buffer) = static_cast<uint8_t>(joinedGetc(feed));
      return 1;
    }
    int64_t got = currentFeed(f) ? zpFeedRead(currentFeed(f), buffer, n) : -1;
    if (got > 0) {
      feed->position += got;
      for (int64_t i = 0; i < got; i++) track(f, static_cast<uint8_t*>(buffer)[i]);
      return got;
    }
    if (!advance(f)) return -1;
  }
}

// The end shows once the last part has been read to its end (a part's own end flag is not known
// for every decoder before it is read).
int joinedEof(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPJoinedFeed*>(feed);
  return feed->ended || f->current >= f->count;
}

int64_t joinedTell(ZPFeed* feed) { return feed->position; }

void joinedSeek(ZPFeed*, int64_t, int) {}

int joinedReset(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPJoinedFeed*>(feed);
  if (currentFeed(f)) zpStreamReleaseFeeds(f->parts[f->current]);
  f->current = -1;
  f->damage = 0;
  f->opened = 0;
  f->separator = 0;
  forgetState(f);
  advance(f);
  return f->h.failure;
}

void joinedClose(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPJoinedFeed*>(feed);
  if (currentFeed(f)) zpStreamReleaseFeeds(f->parts[f->current]);
  f->current = f->count;
  feed->ended = 1;
}

void joinedFree(ZPFeed* feed) {
  auto* f = reinterpret_cast<ZPJoinedFeed*>(feed);
  joinedClose(feed);
  std::free(f->parts);
  std::free(f);
}

}  // namespace

ZPFeed* zpJoinedFeedCreate(ZPStream* const* streams, int32_t count) {
  if (count < 0 || (count > 0 && !streams)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpJoinedFeedCreate");
    return nullptr;
  }
  auto* f = static_cast<ZPJoinedFeed*>(dvkMalloc(sizeof(ZPJoinedFeed), "Joined feed"));
  if (!f) return nullptr;
  zpFeedInit(&f->h, ZPFEED_JOINED);
  size_t bytes = sizeof(ZPStream*) * static_cast<size_t>(count > 0 ? count : 1);
  f->parts = static_cast<ZPStream**>(dvkMalloc(bytes, "Joined feed"));
  if (!f->parts) {
    std::free(f);
    return nullptr;
  }
  if (count > 0) std::memcpy(f->parts, streams, sizeof(ZPStream*) * static_cast<size_t>(count));
  f->count = count;
  f->current = count;
  f->damage = 0;
  f->opened = 0;
  forgetState(f);
  f->separator = 0;
  f->h.free = joinedFree;
  f->h.getc = joinedGetc;
  f->h.read = joinedRead;
  f->h.eof = joinedEof;
  f->h.tell = joinedTell;
  f->h.seek = joinedSeek;
  f->h.reset = joinedReset;
  f->h.close = joinedClose;
  f->h.size = -1;
  f->h.ended = 1;
  return &f->h;
}

void zpJoinedFeedSkipPart(ZPFeed* feed) {
  ZPJoinedFeed* f = asJoined(feed);
  if (!f || f->h.ended) return;
  feed->pushedBack = 0;
  // What is left of the part is not read, so where its bytes would leave the reader is unknown.
  forgetState(f);
  advance(f);
}

int zpJoinedFeedGetDamage(ZPFeed* feed) {
  ZPJoinedFeed* f = asJoined(feed);
  return f ? f->damage : 0;
}
