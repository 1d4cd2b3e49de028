// TrueType subsetting: the new program from the bytes of an old one.
#include "fonts/zpttsubset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kMaxCmapSubtables = 100;
// Spent by every code tried, also by codes that give no pair, so it bounds the work as well as the
// size of the map. 0x40000 is 262144, four times the two-byte code range.
constexpr size_t kMaxCodesPerSubtable = 0x40000;
// A format 4 subtable is at most 65535 bytes: 16 bytes of header and 8 bytes a segment.
constexpr size_t kMaxFormat4Segments = (65535 - 16) / 8;

// Values are written big-endian, high byte first, and bits above the low 16 are dropped, so
// callers may pass wider arithmetic as long as the result is meant modulo 65536.
void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
// Overwrites two bytes already in the buffer. It does not grow the buffer, so at + 1 must lie
// below b.size().
void set16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void set32(Bytes& b, size_t at, uint32_t v) {
  set16(b, at, v >> 16);
  set16(b, at + 2, v & 0xFFFF);
}
void padTo4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// Records the message and hands the code back, so that a check can report and leave in one return
// statement.
int fail(int code, const char* message) {
  DVKERR(code, "%s", zpGStrGet(nullptr, 0, message));
  return code;
}

// One cmap subtable of the old program as (code, glyph) pairs, codes ascending.
struct SourceCmap {
  uint16_t platform;
  uint16_t encoding;
  std::vector<std::pair<uint32_t, uint16_t>> map;
};

// Sorts the pairs by code; the first pair of a code holds.
void finish(SourceCmap& out) {
  // The sort must be stable: equal codes keep the order in which the subtable gave them, and
  // unique then keeps the first. The ascending order is also what the binary search in makeSubset
  // and the segment building in format4 rely on.
  std::stable_sort(out.map.begin(), out.map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.map.erase(std::unique(out.map.begin(), out.map.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                out.map.end());
}

// Reads the mappings of one subtable (formats 0, 4, 6 and 12; codes up to 0xFFFE). Malformed or
// other formats give no pairs.
void readSubtable(const uint8_t* t, size_t length, int32_t numGlyphs, SourceCmap& out) {
  // The caller guarantees only that the subtable starts inside the cmap table. Four bytes cover
  // the format and the 16-bit length field read below.
  if (length < 4) return;
  // Segments and groups may overlap without end: a subtable yields at most this many codes.
  size_t budget = kMaxCodesPerSubtable;
  // Returns false only when the budget is used up. A pair that is filtered out still returns true,
  // so the caller goes on with the next code. Glyph 0 is never stored, hence a code that is absent
  // from the map and one mapped to .notdef look the same later.
  auto add = [&](uint32_t code, uint32_t glyph) {
    if (budget == 0) return false;
    --budget;
    if (code < 0xFFFF && glyph > 0 && glyph < static_cast<uint32_t>(numGlyphs))
      out.map.emplace_back(code, static_cast<uint16_t>(glyph));
    return true;
  };
  uint16_t format = zpTTGetUShort(t);
  if (format == 0) {
    if (length < 6 + 256) return;
    // The result of add can be ignored here, since 256 codes cannot use up the budget.
    for (uint32_t c = 0; c < 256; ++c) add(c, t[6 + c]);
  } else if (format == 4) {
    if (length < 14) return;
    // The stated length is cut to the bytes really present, and every later bound in this branch
    // uses the smaller of the two.
    size_t subLength = std::min<size_t>(zpTTGetUShort(t + 2), length);
    uint32_t segCount = zpTTGetUShort(t + 6) / 2u;
    // Four parallel arrays follow the 14-byte header, with a 2-byte pad after the end codes. For 2
    // segments: ends at 14, starts at 20, deltas at 24, range offsets at 28, and the arrays stop
    // at 32.
    size_t ends = 14, starts = ends + 2 * segCount + 2, deltas = starts + 2 * segCount,
           ranges = deltas + 2 * segCount;
    if (ranges + 2 * segCount > subLength) return;
    for (uint32_t s = 0; s < segCount; ++s) {
      uint32_t end = zpTTGetUShort(t + ends + 2 * s), start = zpTTGetUShort(t + starts + 2 * s);
      uint16_t delta = zpTTGetUShort(t + deltas + 2 * s);
      uint32_t rangeOffset = zpTTGetUShort(t + ranges + 2 * s);
      // The counter is 32 bits wide, so an end of 0xFFFF cannot wrap it round. A segment whose
      // start lies above its end gives nothing.
      for (uint32_t c = start; c <= end && c < 0xFFFF; ++c) {
        uint32_t glyph;
        if (rangeOffset == 0) {
          // The sum is taken modulo 65536, which lets a delta act as a negative step: code 0x41
          // with delta 0xFFC4 gives 0x10005, so glyph 5.
          glyph = (c + delta) & 0xFFFF;
        } else {
          // The range offset counts from its own position in the array, not from the start of the
          // subtable. With ranges at 28, segment 0, offset 4 and the fourth code of the segment,
          // the glyph is read at 28 + 0 + 4 + 6 = 38.
          size_t at = ranges + 2 * s + rangeOffset + 2 * static_cast<size_t>(c - start);
          // Later codes of this segment would lie still further out, so only this segment ends;
          // the next ones are still read.
          if (at + 2 > subLength) break;
          glyph = zpTTGetUShort(t + at);
          // A stored 0 means no glyph and must stay 0. Adding the delta would turn it into some
          // other glyph.
          if (glyph) glyph = (glyph + delta) & 0xFFFF;
        }
        if (!add(c, glyph)) return finish(out);
      }
    }
  } else if (format == 6) {
    if (length < 10) return;
    uint32_t first = zpTTGetUShort(t + 6), count = zpTTGetUShort(t + 8);
    // The count is not trusted against the data: reading stops at the last whole entry. Codes that
    // run past 0xFFFE are dropped by add.
    for (uint32_t i = 0; i < count && 10 + 2 * static_cast<size_t>(i) + 2 <= length; ++i)
      if (!add(first + i, zpTTGetUShort(t + 10 + 2 * i))) break;
  } else if (format == 12) {
    if (length < 16) return;
    uint32_t groups = zpTTGetULong(t + 12);
    // Each group takes 12 bytes after the 16-byte header. The sum is done in size_t so that a huge
    // group count cannot wrap the bound.
    for (uint32_t i = 0; i < groups && 16 + 12 * static_cast<size_t>(i) + 12 <= length; ++i) {
      const uint8_t* g = t + 16 + 12 * static_cast<size_t>(i);
      uint32_t start = zpTTGetULong(g), end = zpTTGetULong(g + 4), glyph = zpTTGetULong(g + 8);
      // Only the two-byte codes a PDF font can reach; the pairs are bounded by the glyph count.
      for (uint32_t c = start; c <= end && c < 0xFFFF; ++c, ++glyph) {
        // Glyph numbers rise together with the codes, so once one is out of range the rest of the
        // group is too.
        if (glyph >= static_cast<uint32_t>(numGlyphs)) break;
        if (!add(c, glyph)) return finish(out);
      }
    }
  }
  finish(out);
}

std::vector<SourceCmap> readCmaps(const uint8_t* cmap, size_t length, int32_t numGlyphs) {
  std::vector<SourceCmap> cmaps;
  if (!cmap || length < 4) return cmaps;
  // The count comes from the font and is capped, because each record is compared with all
  // subtables gathered so far.
  uint32_t count = std::min<uint32_t>(zpTTGetUShort(cmap + 2), kMaxCmapSubtables);
  for (uint32_t i = 0; i < count && 4 + 8 * static_cast<size_t>(i) + 8 <= length; ++i) {
    const uint8_t* record = cmap + 4 + 8 * static_cast<size_t>(i);
    uint16_t platform = zpTTGetUShort(record), encoding = zpTTGetUShort(record + 2);
    uint32_t offset = zpTTGetULong(record + 4);
    // Besides skipping a record that points outside the table, this keeps length - offset below
    // from wrapping to a huge value.
    if (offset >= length) continue;
    // The first record of a platform and encoding pair wins, even when its subtable gave no pairs.
    // This keeps the pairs unique in the new directory.
    bool dup = false;
    for (const SourceCmap& c : cmaps) dup |= c.platform == platform && c.encoding == encoding;
    if (dup) continue;
    SourceCmap c{platform, encoding, {}};
    readSubtable(cmap + offset, length - offset, numGlyphs, c);
    cmaps.push_back(std::move(c));
  }
  // Full-repertoire subtables become their two-byte kin ((3,10) as (3,1), (0,4) as (0,3)), as the
  // subset's codes are two-byte; a program that has that kin already keeps its own.
  auto narrow = [&cmaps](uint16_t platform, uint16_t wide, uint16_t narrowEncoding) {
    // Set when the two-byte subtable exists from the start, or once a wide one has been renamed to
    // it. From then on wide subtables are erased, so no pair appears twice.
    bool has = false;
    for (const SourceCmap& c : cmaps) has |= c.platform == platform && c.encoding == narrowEncoding;
    for (auto it = cmaps.begin(); it != cmaps.end();) {
      if (it->platform == platform && it->encoding == wide) {
        if (has) {
          it = cmaps.erase(it);
          // erase already returned the next element, so the increment at the end of the loop must
          // be skipped.
          continue;
        }
        it->encoding = narrowEncoding;
        has = true;
      }
      ++it;
    }
  };
  narrow(3, 10, 1);
  narrow(0, 4, 3);
  return cmaps;
}

// A format 4 subtable of (code, glyph) pairs, codes ascending and below 0xFFFF.
Bytes format4(const std::vector<std::pair<uint32_t, uint16_t>>& pairs) {
  // A run of consecutive codes whose glyphs also rise by one, so one delta (glyph minus code,
  // modulo 65536) serves the whole run.
  struct Segment {
    uint32_t start, end, delta;
  };
  std::vector<Segment> segments;
  for (const auto& [code, glyph] : pairs) {
    if (!segments.empty()) {
      Segment& last = segments.back();
      // Codes 0x41 and 0x42 with glyphs 5 and 6 share delta 0xFFC4 and become one segment. If 0x42
      // had glyph 9, it would open a new segment with delta 0xFFC7.
      if (code == last.end + 1 && ((code + last.delta) & 0xFFFF) == glyph) {
        last.end = code;
        continue;
      }
    }
    // The extra 1 keeps room for the closing segment. The limit works out as 8189 segments, that
    // is 65528 bytes, which still fits the 16-bit length field.
    if (segments.size() + 1 >= kMaxFormat4Segments) {
      dvkTrace(__FILE__, __LINE__, "cmap format 4 full: codes from %u left out\n", code);
      break;
    }
    segments.push_back({code, code, (glyph - code) & 0xFFFF});
  }
  // The closing segment maps 0xFFFF to glyph 0.
  segments.push_back({0xFFFF, 0xFFFF, 1});
  uint32_t segCount = static_cast<uint32_t>(segments.size());
  // The largest power of two not above the segment count, for the binary search fields of the
  // header. For 5 segments it is 4, which gives a search range of 8, an entry selector of 2 and a
  // range shift of 2.
  uint32_t power = 1;
  while (power * 2 <= segCount) power *= 2;
  uint32_t entrySelector = 0;
  while ((1u << (entrySelector + 1)) <= power) ++entrySelector;
  Bytes b;
  put16(b, 4);
  put16(b, 16 + 8 * segCount);
  put16(b, 0);
  put16(b, 2 * segCount);
  put16(b, 2 * power);
  put16(b, entrySelector);
  put16(b, 2 * segCount - 2 * power);
  for (const Segment& s : segments) put16(b, s.end);
  put16(b, 0);
  for (const Segment& s : segments) put16(b, s.start);
  for (const Segment& s : segments) put16(b, s.delta);
  // All range offsets are 0: every segment is resolved through its delta, so no glyph array
  // follows.
  for (size_t i = 0; i < segments.size(); ++i) put16(b, 0);
  return b;
}

// Codes must be below 256, since they index the fixed 262-byte buffer directly, and glyphs must
// fit a byte, since the cast would cut them. Both callers check this first. Codes without a pair
// keep glyph 0.
Bytes format0(const std::vector<std::pair<uint32_t, uint16_t>>& pairs) {
  Bytes b;
  put16(b, 0);
  put16(b, 262);
  put16(b, 0);
  b.resize(262, 0);
  for (const auto& [code, glyph] : pairs) b[6 + code] = static_cast<uint8_t>(glyph);
  return b;
}

// The new cmap: every subtable of the old program with the codes whose glyphs are kept; a program
// without one gets an empty (3,1) subtable.
Bytes writeCmap(const std::vector<SourceCmap>& source, const std::vector<int32_t>& newIndex) {
  // The subtables are built in full before the directory is written, because each record needs the
  // sizes of the subtables ahead of it.
  struct Sub {
    uint16_t platform, encoding;
    Bytes data;
  };
  std::vector<Sub> subs;
  for (const SourceCmap& c : source) {
    // Rebuilt in the order of the source map, so the codes stay ascending as format4 needs. Glyphs
    // left out of the subset have index -1 and drop out here.
    std::vector<std::pair<uint32_t, uint16_t>> pairs;
    for (const auto& [code, glyph] : c.map)
      if (newIndex[glyph] > 0) pairs.emplace_back(code, static_cast<uint16_t>(newIndex[glyph]));
    // Only (1,0) may become a byte table, and only if every code and every new glyph number is
    // below 256. One larger value sends the whole subtable to format 4. With no pairs the test
    // holds and the table is all zeros.
    bool byteTable = c.platform == 1 && c.encoding == 0 &&
                     std::all_of(pairs.begin(), pairs.end(), [](const auto& p) { return p.first < 256 && p.second < 256; });
    subs.push_back({c.platform, c.encoding, byteTable ? format0(pairs) : format4(pairs)});
  }
  if (subs.empty()) subs.push_back({3, 1, format4({})});
  std::sort(subs.begin(), subs.end(),
            [](const Sub& a, const Sub& b) { return a.platform != b.platform ? a.platform < b.platform : a.encoding < b.encoding; });
  Bytes b;
  put16(b, 0);
  put16(b, static_cast<uint32_t>(subs.size()));
  // Subtable data starts right after the 4-byte header and the 8-byte records: with 2 subtables
  // the first lies at 20.
  uint32_t offset = 4 + 8 * static_cast<uint32_t>(subs.size());
  for (const Sub& s : subs) {
    put16(b, s.platform);
    put16(b, s.encoding);
    put32(b, offset);
    offset += static_cast<uint32_t>(s.data.size());
  }
  for (const Sub& s : subs) b.insert(b.end(), s.data.begin(), s.data.end());
  return b;
}

// The glyphs of the old program: where each one's data lies, checked against glyf.
struct GlyphSource {
  // Both this pointer and the length must be set before read is called, as read checks each range
  // against the length.
  const uint8_t* glyf = nullptr;
  uint32_t glyfLength = 0;
  std::vector<uint32_t> start, end;  // per glyph; start == end for an empty glyph

  void read(const uint8_t* loca, uint32_t locaLength, bool longOffsets, int32_t numGlyphs) {
    // Every glyph starts out empty, so glyphs skipped or never reached by the loop below have size
    // 0.
    start.assign(static_cast<size_t>(numGlyphs), 0);
    end.assign(static_cast<size_t>(numGlyphs), 0);
    auto offsetAt = [&](int32_t i, uint32_t* out) {
      // Short entries hold half the byte offset, so a stored 50 means byte 100. Long entries hold
      // the offset itself.
      size_t at = longOffsets ? 4 * static_cast<size_t>(i) : 2 * static_cast<size_t>(i);
      if (at + (longOffsets ? 4 : 2) > locaLength) return false;
      *out = longOffsets ? zpTTGetULong(loca + at) : 2u * zpTTGetUShort(loca + at);
      return true;
    };
    // Glyph g spans entries g and g + 1, so the table needs one entry more than there are glyphs.
    // A range that runs backwards or past glyf is traced and leaves the glyph empty, while a plain
    // empty range passes silently.
    for (int32_t g = 0; g < numGlyphs; ++g) {
      uint32_t a = 0, b = 0;
      if (!offsetAt(g, &a) || !offsetAt(g + 1, &b)) break;  // a short loca: the rest are empty
      if (a >= b || b > glyfLength) {
        if (a > b || b > glyfLength) dvkTrace(__FILE__, __LINE__, "glyph %d: loca %u to %u outside glyf\n", g, a, b);
        continue;
      }
      start[static_cast<size_t>(g)] = a;
      end[static_cast<size_t>(g)] = b;
    }
  }
  uint32_t size(int32_t g) const { return end[static_cast<size_t>(g)] - start[static_cast<size_t>(g)]; }
  const uint8_t* data(int32_t g) const { return glyf + start[static_cast<size_t>(g)]; }
};

// The components of a composite glyph: (glyph index, offset of its glyphIndex field). False for
// data that ends inside an entry.
bool readComponents(const uint8_t* data, uint32_t size, std::vector<std::pair<int32_t, uint32_t>>& out) {
  // Entries start after the 10-byte glyph header. The caller must have checked that the glyph has
  // at least that many bytes and is a composite.
  uint32_t at = 10;
  for (;;) {
    if (at + 4 > size) return false;
    uint16_t flags = zpTTGetUShort(data + at);
    // The field's offset is kept along with the index so that makeSubset can write the new glyph
    // number over the old one in the copied data.
    out.emplace_back(zpTTGetUShort(data + at + 2), at + 2);
    // The flags decide the entry's length: words for arguments plus a single scale give 4 + 4 + 2
    // = 10 bytes, so an entry at 10 has its glyph index at 12 and the next entry starts at 20.
    at += 4 + ((flags & ZPTT_ARG_1_AND_2_ARE_WORDS) ? 4 : 2);
    if (flags & ZPTT_WE_HAVE_A_SCALE) at += 2;
    else if (flags & ZPTT_WE_HAVE_AN_X_AND_Y_SCALE) at += 4;
    else if (flags & ZPTT_WE_HAVE_A_TWO_BY_TWO) at += 8;
    if (at > size) return false;
    if (!(flags & ZPTT_MORE_COMPONENTS)) return true;
  }
}

// Collects glyphs with their components; composites that nest too deep, form a cycle or are cut
// off are marked broken (written empty).
struct Collector {
  // Held by reference, so the source must outlive the collector and must be filled before the
  // first add.
  const GlyphSource& source;
  int32_t numGlyphs;
  std::vector<uint8_t> state;  // 0 unseen, 1 being followed, 2 kept, 3 kept but broken

  Collector(const GlyphSource& s, int32_t n) : source(s), numGlyphs(n), state(static_cast<size_t>(n), 0) {}

  void add(int32_t g, int depth) {
    uint8_t& st = state[static_cast<size_t>(g)];
    // A glyph is followed once. This also covers a component shared by many composites, which
    // would otherwise be walked again for each of them.
    if (st != 0) return;
    // Marked before its components are followed, so that a component leading back here finds state
    // 1 and the cycle is seen.
    st = 1;
    uint32_t size = source.size(g);
    bool broken = false;
    // Too short for the glyph header. A size of 0 is a different case: a valid glyph without an
    // outline, such as a space.
    if (size > 0 && size < 10) {
      broken = true;
    } else if (size >= 10 && static_cast<int16_t>(zpTTGetUShort(source.data(g))) < 0) {
      std::vector<std::pair<int32_t, uint32_t>> parts;
      // A requested glyph has depth 0, so composites are followed at depths 0 to 15 and one first
      // met at depth 16 is marked broken. Simple glyphs do not come this way and may lie at any
      // depth reached.
      if (!readComponents(source.data(g), size, parts) || depth >= ZPTT_MAX_COMPOUND_DEPTH) {
        broken = true;
      } else {
        for (const auto& [component, offset] : parts) {
          (void)offset;
          if (component >= numGlyphs || state[static_cast<size_t>(component)] == 1) {
            broken = true;
            break;
          }
          // A broken component does not break its parent: it is kept with state 3 and written
          // empty, and the parent still refers to it. Components collected before a break also
          // stay kept.
          add(component, depth + 1);
        }
      }
    }
    state[static_cast<size_t>(g)] = broken ? 3 : 2;
  }
};

// The tag has a fifth byte for the terminating null, but only the first four are compared and
// written.
struct Table {
  char tag[5];
  Bytes data;
};

// Offset table, directory and tables (tags ascending, each padded to 4 bytes), with every
// checksum and head's checkSumAdjustment.
Bytes assemble(std::vector<Table>& tables) {
  // The comparison is by byte value, so capitals come first: OS/2 stands before cmap.
  std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return memcmp(a.tag, b.tag, 4) < 0; });
  uint32_t numTables = static_cast<uint32_t>(tables.size());
  uint32_t power = 1, selector = 0;
  while (power * 2 <= numTables) {
    power *= 2;
    ++selector;
  }
  Bytes file;
  put32(file, 0x00010000);
  put16(file, numTables);
  put16(file, 16 * power);
  put16(file, selector);
  put16(file, 16 * numTables - 16 * power);
  // The directory takes 12 bytes plus 16 a table, so with 10 tables the first one starts at 172.
  // This is always a multiple of 4, which lets padTo4 work on the whole file below and still match
  // these offsets.
  uint32_t offset = 12 + 16 * numTables;
  size_t headAt = 0;
  bool haveHead = false;
  for (const Table& t : tables) {
    file.insert(file.end(), t.tag, t.tag + 4);
    // Taken over the unpadded data. The checksum counts missing bytes of the last word as zero, so
    // it equals that of the padded table.
    put32(file, zpFontFileTableChecksum(t.data.data(), t.data.size()));
    put32(file, offset);
    put32(file, static_cast<uint32_t>(t.data.size()));
    if (memcmp(t.tag, "head", 4) == 0) {
      headAt = offset;
      haveHead = true;
    }
    // Must advance exactly as the padding loop does later: a 54-byte head moves the offset by 56,
    // while the directory states the length as 54.
    offset += static_cast<uint32_t>((t.data.size() + 3) & ~size_t{3});
  }
  for (const Table& t : tables) {
    file.insert(file.end(), t.data.begin(), t.data.end());
    padTo4(file);
  }
  // Must come last, when every byte is in place. The sum is taken with the adjustment field still
  // 0, as makeSubset left it, and head's own directory checksum also counts it as 0.
  if (haveHead) set32(file, headAt + 8, 0xB1B0AFBAu - zpFontFileTableChecksum(file.data(), file.size()));
  return file;
}

}  // namespace

uint32_t zpFontFileTableChecksum(const uint8_t* bytes, size_t length) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4) sum += zpTTGetULong(bytes + i);
  if (i < length) {
    // The tail is copied into a zeroed word so that nothing past length is read: a tail of 01 02
    // adds 0x01020000.
    uint8_t last[4] = {0, 0, 0, 0};
    memcpy(last, bytes + i, length - i);
    sum += zpTTGetULong(last);
  }
  return sum;
}

// Frees the two buffers, not the structure itself, and clears it, so a second call does nothing
// harmful.
void zpTTSubsetFree(ZPTTSubset* subset) {
  if (!subset) return;
  free(subset->data);
  free(subset->newIndex);
  *subset = ZPTTSubset{};
}

namespace {

// The subset of glyphs, keys and their components. With byteCodeGlyphs (256 entries: the glyph of
// each one-byte code, 0 for none) the glyphs the codes reach are numbered first and the cmap is one
// (1,0) format 0 subtable of those codes, whose glyph numbers must fit a byte.
int makeSubset(const uint8_t* program, size_t length, int32_t faceIndex, const int32_t* glyphs, int32_t glyphCount,
               const uint32_t* keys, int32_t keyCount, const int32_t* byteCodeGlyphs, ZPTTSubset* out) {
  // Checked before out is cleared below. From then on an early return leaves an empty subset,
  // which zpTTSubsetFree accepts.
  if (!out) return DVK_ERR_INVALID_ARG;
  *out = ZPTTSubset{};
  if (!program) return fail(DVK_ERR_INVALID_DATA, "NULL raw font pointer");
  ZPTTProgram* p = zpTTProgramOpen(program, length, faceIndex, ZPTT_DATA_BORROW);
  if (!p) return dvkErrorCodeOr(DVK_ERR_PARSING);
  // Frees the program on every way out, also after the early failures below. The table pointers
  // are used until the new file is assembled, so this must not happen sooner.
  struct Closer {
    ZPTTProgram* p;
    ~Closer() { zpTTProgramFree(p); }
  } closer{p};

  uint32_t headLength = 0, hheaLength = 0, maxpLength = 0, locaLength = 0, glyfLength = 0, hmtxLength = 0,
           cmapLength = 0, postLength = 0;
  const uint8_t* head = zpTTProgramTable(p, "head", &headLength);
  const uint8_t* hhea = zpTTProgramTable(p, "hhea", &hheaLength);
  const uint8_t* maxp = zpTTProgramTable(p, "maxp", &maxpLength);
  const uint8_t* loca = zpTTProgramTable(p, "loca", &locaLength);
  const uint8_t* glyf = zpTTProgramTable(p, "glyf", &glyfLength);
  const uint8_t* hmtx = zpTTProgramTable(p, "hmtx", &hmtxLength);
  const uint8_t* cmap = zpTTProgramTable(p, "cmap", &cmapLength);
  const uint8_t* post = zpTTProgramTable(p, "post", &postLength);
  // The minimum lengths cover the fixed-size copies and the fields patched later, so those steps
  // need no checks of their own: 54 bytes of head, 36 of hhea, and maxp up to its glyph count.
  if (!head || headLength < 54) return fail(DVK_ERR_TYPE_CHECK, "head table buffer not allocated");
  if (!hhea || hheaLength < 36) return fail(DVK_ERR_PARSING, "Font has no hhea table");
  if (!maxp || maxpLength < 6) return fail(DVK_ERR_PARSING, "Font has no maxp table");
  if (!loca) return fail(DVK_ERR_INVALID_DATA, "Font has no loca table");
  if (!glyf) return fail(DVK_ERR_INVALID_DATA, "Font has no glyf table");
  int32_t numGlyphs = zpTTGetUShort(maxp + 4);
  if (numGlyphs <= 0) return fail(DVK_ERR_INVALID_DATA, "Font has no glyphs");
  uint32_t numberOfHMetrics = zpTTGetUShort(hhea + 34);

  GlyphSource source;
  source.glyf = glyf;
  source.glyfLength = glyfLength;
  source.read(loca, locaLength, zpTTGetUShort(head + 50) != 0, numGlyphs);

  std::vector<SourceCmap> cmaps = readCmaps(cmap, cmapLength, numGlyphs);
  Collector collector(source, numGlyphs);
  // Glyph 0 is kept whatever was asked for, and as the lowest old index it also gets new index 0.
  collector.add(0, 0);
  for (int32_t i = 0; glyphs && i < glyphCount; ++i)
    if (glyphs[i] >= 0 && glyphs[i] < numGlyphs) collector.add(glyphs[i], 0);
  // Each key is looked up in every subtable, so one key can bring in several glyphs when the
  // subtables disagree. Keys found nowhere are skipped silently.
  for (int32_t i = 0; keys && i < keyCount; ++i) {
    for (const SourceCmap& c : cmaps) {
      // Pairs compare by code, then glyph. Stored glyphs are above 0, so searching with glyph 0
      // lands on the pair of the key itself if there is one.
      auto it = std::lower_bound(c.map.begin(), c.map.end(), std::make_pair(keys[i], uint16_t{0}));
      if (it != c.map.end() && it->first == keys[i]) collector.add(it->second, 0);
    }
  }

  // Marks the glyphs that codes reach directly, as opposed to those that come in only as
  // components.
  std::vector<uint8_t> first(static_cast<size_t>(numGlyphs), 0);
  for (int32_t c = 0; byteCodeGlyphs && c < 256; ++c) {
    int32_t g = byteCodeGlyphs[c];
    if (g > 0 && g < numGlyphs) {
      collector.add(g, 0);
      first[static_cast<size_t>(g)] = 1;
    }
  }

  // New numbers in the old order, so .notdef stays glyph 0 (with byte codes: the glyphs the codes
  // reach first, then the components they bring).
  std::vector<int32_t> newIndex(static_cast<size_t>(numGlyphs), -1);
  // Old glyph indices in their new order, the inverse of newIndex. If codes reach glyphs 3 and 7,
  // and 7 uses component 2, the order is 0, 3, 7, 2; without byte codes it would be 0, 2, 3, 7.
  std::vector<int32_t> kept;
  for (int pass = byteCodeGlyphs ? 0 : 1; pass < 2; ++pass)
    for (int32_t g = 0; g < numGlyphs; ++g)
      if (collector.state[static_cast<size_t>(g)] >= 2 && newIndex[static_cast<size_t>(g)] < 0 &&
          (pass == 1 || g == 0 || first[static_cast<size_t>(g)])) {
        newIndex[static_cast<size_t>(g)] = static_cast<int32_t>(kept.size());
        kept.push_back(g);
      }
  int32_t newCount = static_cast<int32_t>(kept.size());

  // glyf and loca: each glyph padded to an even length so that either loca format can hold it.
  Bytes glyfOut;
  std::vector<uint32_t> offsets;
  int32_t emptied = 0;
  for (int32_t g : kept) {
    // Stored before any data is added, so a glyph skipped by continue has the same start as the
    // next one and reads as empty.
    offsets.push_back(static_cast<uint32_t>(glyfOut.size()));
    if (collector.state[static_cast<size_t>(g)] == 3) {
      dvkTrace(__FILE__, __LINE__, "glyph %d is malformed and left empty\n", g);
      ++emptied;
      continue;
    }
    uint32_t size = source.size(g);
    if (size == 0) continue;
    size_t at = glyfOut.size();
    glyfOut.insert(glyfOut.end(), source.data(g), source.data(g) + size);
    // Reading the header is within bounds here: nonempty glyphs below 10 bytes were marked broken
    // and skipped above.
    if (static_cast<int16_t>(zpTTGetUShort(source.data(g))) < 0) {
      std::vector<std::pair<int32_t, uint32_t>> parts;
      // The result needs no check, as the collector has already read the same bytes with success.
      // It also kept every component, so each has a new index of 0 or more.
      readComponents(source.data(g), size, parts);
      for (const auto& [component, offset] : parts)
        set16(glyfOut, at + offset, static_cast<uint32_t>(newIndex[static_cast<size_t>(component)]));
    }
    // An 11-byte glyph takes 12 bytes. Without this, the halved offsets of the short loca format
    // would lose the odd byte.
    if (glyfOut.size() % 2) glyfOut.push_back(0);
  }
  // One offset beyond the last glyph, which marks where that glyph ends.
  offsets.push_back(static_cast<uint32_t>(glyfOut.size()));
  // The largest offset a short entry can hold is 2 * 65535 = 131070, or 0x1FFFE.
  bool shortLoca = glyfOut.size() <= 0x1FFFE;
  Bytes locaOut;
  for (uint32_t o : offsets) {
    if (shortLoca) put16(locaOut, o / 2);
    else put32(locaOut, o);
  }

  // hmtx: the metrics in font units as the old program stores them.
  Bytes hmtxOut;
  // Every kept glyph gets a full advance and bearing pair, even where the old table shared one
  // advance, which is why hhea is given the new glyph count as its number of metrics.
  for (int32_t g : kept) {
    uint32_t advance = 0, lsb = 0;
    uint32_t ug = static_cast<uint32_t>(g);
    if (hmtx && numberOfHMetrics > 0) {
      // Glyphs past the full pairs share the last advance and have only a bearing. With 3 pairs,
      // glyph 5 takes its advance at 8 and its bearing at 12 + 2 * 2 = 16. Values outside the
      // table stay 0.
      uint32_t longIndex = std::min(ug, numberOfHMetrics - 1);
      if (4 * static_cast<size_t>(longIndex) + 4 <= hmtxLength) advance = zpTTGetUShort(hmtx + 4 * longIndex);
      size_t lsbAt = ug < numberOfHMetrics ? 4 * static_cast<size_t>(ug) + 2
                                           : 4 * static_cast<size_t>(numberOfHMetrics) + 2 * static_cast<size_t>(ug - numberOfHMetrics);
      if (lsbAt + 2 <= hmtxLength) lsb = zpTTGetUShort(hmtx + lsbAt);
    }
    put16(hmtxOut, advance);
    put16(hmtxOut, lsb);
  }

  std::vector<Table> tables;
  auto addTable = [&](const char* tag, Bytes data) {
    Table t{};
    memcpy(t.tag, tag, 5);
    t.data = std::move(data);
    tables.push_back(std::move(t));
  };
  Bytes headOut(head, head + 54);
  // Zeroed now because the checksums in assemble must be taken with this field at 0.
  set32(headOut, 8, 0);
  // Must agree with the width of the entries written to loca above.
  set16(headOut, 50, shortLoca ? 0 : 1);
  Bytes hheaOut(hhea, hhea + 36);
  set16(hheaOut, 34, static_cast<uint32_t>(newCount));
  Bytes maxpOut(maxp, maxp + maxpLength);
  set16(maxpOut, 4, static_cast<uint32_t>(newCount));
  if (byteCodeGlyphs) {
    std::vector<std::pair<uint32_t, uint16_t>> pairs;
    for (uint32_t c = 0; c < 256; ++c) {
      int32_t g = byteCodeGlyphs[c];
      int32_t n = g > 0 && g < numGlyphs ? newIndex[static_cast<size_t>(g)] : -1;
      // Index 0 would say the same as no entry. With .notdef at 0, 256 different glyphs would take
      // 1 to 256, so the last one cannot be stored and its code is left out.
      if (n > 0 && n < 256) pairs.emplace_back(c, static_cast<uint16_t>(n));
      else if (n >= 256) dvkTrace(__FILE__, __LINE__, "code %u: glyph %d does not fit a byte\n", c, n);
    }
    Bytes table;
    put16(table, 0);
    put16(table, 1);
    put16(table, 1);
    put16(table, 0);
    // The subtable follows the 4-byte header and its single 8-byte record.
    put32(table, 12);
    Bytes sub = format0(pairs);
    table.insert(table.end(), sub.begin(), sub.end());
    addTable("cmap", std::move(table));
  } else {
    addTable("cmap", writeCmap(cmaps, newIndex));
  }
  addTable("glyf", std::move(glyfOut));
  addTable("head", std::move(headOut));
  addTable("hhea", std::move(hheaOut));
  addTable("hmtx", std::move(hmtxOut));
  addTable("loca", std::move(locaOut));
  addTable("maxp", std::move(maxpOut));
  if (post) {
    // The header, then the kept glyphs' names (version 2.0) when the program names its glyphs,
    // since readers may find a glyph by its name; else version 3.0, no names.
    Bytes postOut(post, post + std::min<uint32_t>(postLength, 32));
    // A shorter old header is filled up with zeros, so the version can be set and the name data
    // starts at byte 32.
    postOut.resize(32, 0);
    set32(postOut, 0, p->glyphNames ? 0x00020000 : 0x00030000);
    if (p->glyphNames) {
      put16(postOut, static_cast<uint32_t>(newCount));
      Bytes strings;
      uint32_t custom = 0;
      for (int32_t g : kept) {
        // The names are indexed by old glyph number, and the program's own glyph count bounds that
        // array.
        const char* name = g < p->numGlyphs ? p->glyphNames[g] : nullptr;
        size_t n = name ? std::min<size_t>(strlen(name), 255) : 0;
        if (n == 0 || strcmp(name, ".notdef") == 0) {
          put16(postOut, 0);  // .notdef, the first standard name
          continue;
        }
        // Numbers below 258 stand for the standard names, so the font's own strings count from
        // there, in the order in which they are appended.
        put16(postOut, 258 + custom++);
        // Each string is preceded by its length in one byte, which is why names are cut at 255.
        strings.push_back(static_cast<uint8_t>(n));
        strings.insert(strings.end(), name, name + n);
      }
      postOut.insert(postOut.end(), strings.begin(), strings.end());
    }
    addTable("post", std::move(postOut));
  }
  // gasp too: it decides how the glyphs are smoothed and hinted at each size.
  for (const char* tag : {"cvt ", "fpgm", "prep", "OS/2", "name", "gasp"}) {
    // These tables do not depend on glyph numbers and are copied whole. One that the program lacks
    // is left out.
    uint32_t n = 0;
    if (const uint8_t* t = zpTTProgramTable(p, tag, &n)) addTable(tag, Bytes(t, t + n));
  }
  Bytes file = assemble(tables);

  out->data = static_cast<uint8_t*>(dvkMalloc(file.size(), "zpFontFileWrite"));
  // One entry for each old glyph, not for each kept one: callers look up an old index and find the
  // new one, or -1 for a glyph left out.
  out->newIndex = static_cast<int32_t*>(dvkMalloc(sizeof(int32_t) * static_cast<size_t>(numGlyphs), "GlyphSubsetData ptr array"));
  if (!out->data || !out->newIndex) {
    // Either buffer may have been allocated, so both are released and out is empty again on
    // failure.
    zpTTSubsetFree(out);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  memcpy(out->data, file.data(), file.size());
  memcpy(out->newIndex, newIndex.data(), sizeof(int32_t) * newIndex.size());
  out->length = file.size();
  out->oldGlyphCount = numGlyphs;
  out->newGlyphCount = newCount;
  out->emptied = emptied;
  return 0;
}

}  // namespace

int zpTTSubsetMake(const uint8_t* program, size_t length, int32_t faceIndex, const int32_t* glyphs,
                   int32_t glyphCount, const uint32_t* keys, int32_t keyCount, ZPTTSubset* out) {
  // The null in place of the byte codes selects numbering in the old order and a cmap derived from
  // the program's own subtables.
  return makeSubset(program, length, faceIndex, glyphs, glyphCount, keys, keyCount, nullptr, out);
}

int zpTTSubsetMakeByteCodes(const uint8_t* program, size_t length, int32_t faceIndex, const int32_t* codeGlyphs,
                            ZPTTSubset* out) {
  // Must be refused here: makeSubset takes a null pointer to mean the other mode and would return
  // a subset with little more than .notdef. The array must hold 256 entries.
  if (!codeGlyphs) return DVK_ERR_INVALID_ARG;
  return makeSubset(program, length, faceIndex, nullptr, 0, nullptr, 0, codeGlyphs, out);
}
