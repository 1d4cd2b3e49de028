// Small TrueType programs made in the tests: tables as bytes, a directory around them, and glyf
// data for simple and compound glyphs.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fonts/zptruetype.h"

namespace tttest {

inline std::string be16(int v) {
  return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
inline std::string be32(uint32_t v) { return be16(static_cast<int>(v >> 16)) + be16(static_cast<int>(v & 0xFFFF)); }

// The program of the tables (tag -> bytes), in tag order, each 4-byte aligned.
inline std::string sfnt(const std::map<std::string, std::string>& tables) {
  std::string dir = be32(0x00010000) + be16(static_cast<int>(tables.size())) + be16(0) + be16(0) + be16(0);
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
  std::string body;
  for (const auto& [tag, bytes] : tables) {
    dir += tag + be32(0) + be32(offset + static_cast<uint32_t>(body.size())) + be32(static_cast<uint32_t>(bytes.size()));
    body += bytes;
    while (body.size() % 4) body += '\0';
  }
  return dir + body;
}

inline std::string head(int unitsPerEm = 1000, int longLoca = 0) {
  std::string h = be32(0x00010000) + be32(0x00010000) + be32(0) + be32(0x5F0F3CF5) + be16(0) + be16(unitsPerEm);
  h += std::string(16, '\0');                            // created, modified
  h += be16(0) + be16(0) + be16(1000) + be16(1000);      // box
  h += be16(0) + be16(8) + be16(2) + be16(longLoca) + be16(0);
  return h;
}
inline std::string maxp(int glyphs) { return be32(0x00005000) + be16(glyphs); }
inline std::string hhea(int metrics) { return std::string(34, '\0') + be16(metrics); }

// A cmap of subtables (platform, encoding, subtable bytes).
struct Subtable {
  int platform, encoding;
  std::string bytes;
};
inline std::string cmap(const std::vector<Subtable>& subtables) {
  std::string out = be16(0) + be16(static_cast<int>(subtables.size()));
  uint32_t offset = 4 + 8 * static_cast<uint32_t>(subtables.size());
  std::string body;
  for (const Subtable& s : subtables) {
    out += be16(s.platform) + be16(s.encoding) + be32(offset + static_cast<uint32_t>(body.size()));
    body += s.bytes;
  }
  return out + body;
}
inline std::string format0(const std::vector<uint8_t>& glyphs) {
  std::string s = be16(0) + be16(262) + be16(0);
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i < static_cast<int>(glyphs.size()) ? glyphs[static_cast<size_t>(i)] : 0);
  return s;
}
inline std::string format6(int first, const std::vector<int>& glyphs) {
  std::string s = be16(6) + be16(10 + 2 * static_cast<int>(glyphs.size())) + be16(0) + be16(first) +
                  be16(static_cast<int>(glyphs.size()));
  for (int g : glyphs) s += be16(g);
  return s;
}
// Format 4 segments (start, end, delta, rangeOffset) and the glyph id array; the 0xFFFF segment is
// added.
struct Segment {
  int start, end, delta, rangeOffset;
};
inline std::string format4(std::vector<Segment> segs, const std::vector<int>& glyphIds = {}) {
  segs.push_back({0xFFFF, 0xFFFF, 1, 0});
  int n = static_cast<int>(segs.size());
  std::string body;
  for (auto& s : segs) body += be16(s.end);
  body += be16(0);
  for (auto& s : segs) body += be16(s.start);
  for (auto& s : segs) body += be16(s.delta);
  for (auto& s : segs) body += be16(s.rangeOffset);
  for (int g : glyphIds) body += be16(g);
  return be16(4) + be16(14 + static_cast<int>(body.size())) + be16(0) + be16(2 * n) + be16(0) + be16(0) + be16(0) + body;
}

// A simple glyph: contours of (x, y, on-curve) points, coordinates as words.
struct Pt {
  int x, y;
  bool on;
};
inline std::string simpleGlyph(const std::vector<std::vector<Pt>>& contours) {
  std::string s = be16(static_cast<int>(contours.size())) + be16(0) + be16(0) + be16(0) + be16(0);
  int end = -1;
  std::vector<Pt> all;
  for (auto& c : contours) {
    end += static_cast<int>(c.size());
    s += be16(end);
    all.insert(all.end(), c.begin(), c.end());
  }
  s += be16(0);  // no instructions
  for (auto& p : all) s += static_cast<char>(p.on ? 1 : 0);
  int last = 0;
  for (auto& p : all) s += be16(p.x - last), last = p.x;
  last = 0;
  for (auto& p : all) s += be16(p.y - last), last = p.y;
  return s;
}
// A component: glyph, flags (MORE_COMPONENTS added by compoundGlyph), arguments as words and
// transform words already encoded.
struct Component {
  int glyph;
  int flags;  // ARGS_ARE_XY_VALUES etc.; ARG_1_AND_2_ARE_WORDS is always set here
  int arg1, arg2;
  std::string transform;
};
inline std::string compoundGlyph(const std::vector<Component>& parts) {
  std::string s = be16(-1) + be16(0) + be16(0) + be16(0) + be16(0);
  for (size_t i = 0; i < parts.size(); ++i) {
    int flags = parts[i].flags | 0x1 | (i + 1 < parts.size() ? 0x20 : 0);
    s += be16(flags) + be16(parts[i].glyph) + be16(parts[i].arg1) + be16(parts[i].arg2) + parts[i].transform;
  }
  return s;
}

// A font of these glyphs (glyph 0 first) with long loca, hmtx advances 500 + 10 * glyph, and the
// cmap given.
inline std::string fontOf(const std::vector<std::string>& glyphs, const std::string& cmapTable) {
  std::string glyf, loca;
  for (const std::string& g : glyphs) {
    loca += be32(static_cast<uint32_t>(glyf.size()));
    glyf += g;
    while (glyf.size() % 4) glyf += '\0';
  }
  loca += be32(static_cast<uint32_t>(glyf.size()));
  std::string hmtx;
  for (size_t i = 0; i < glyphs.size(); ++i) hmtx += be16(500 + 10 * static_cast<int>(i)) + be16(0);
  int n = static_cast<int>(glyphs.size());
  return sfnt({{"head", head(1000, 1)},
               {"maxp", maxp(n)},
               {"hhea", hhea(n)},
               {"hmtx", hmtx},
               {"loca", loca},
               {"glyf", glyf},
               {"cmap", cmapTable}});
}

struct ProgramDeleter {
  void operator()(ZPTTProgram* p) const { zpTTProgramFree(p); }
};
using Program = std::unique_ptr<ZPTTProgram, ProgramDeleter>;

inline Program open(const std::string& bytes, int face = 0) {
  return Program(zpTTProgramOpen(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), face, ZPTT_DATA_COPY));
}

}  // namespace tttest
