// CFF DICT decoding: operands, the value setters and the operators of top, font and Private DICTs.
#include <algorithm>
#include <cmath>
#include <charconv>
#include <cfloat>
#include <cstring>
#include "document/zpdocapi.h"
#include "fonts/zpcff.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// Real operands: at most this many characters of nibble text take part.
constexpr int kRealTextMax = 29;

// Unpacks a packed-decimal real, two nibbles per byte with the high one first, into text and
// converts that. *pos must already be past the 30 that introduces it. E2 A2 5F gives "-2.25".
// Gives -1 if the data ends before a nibble of 15 does.
int readReal(const uint8_t* bytes, int64_t length, int64_t* pos, float* out) {
  char text[kRealTextMax + 4];
  int used = 0;
  auto add = [&](const char* s) {
    for (; *s; ++s) {
      // Characters past the limit are dropped, but the nibbles are still scanned, so *pos ends
      // after the whole number however long it is. The buffer keeps room for the closing zero.
      if (used < kRealTextMax) text[used++] = *s;
    }
  };
  for (;;) {
    if (*pos >= length) return -1;
    uint8_t byte = bytes[(*pos)++];
    for (int half = 0; half < 2; ++half) {
      int nibble = half == 0 ? byte >> 4 : byte & 15;
      // When the terminator is the high nibble, the low one is padding and is skipped; *pos
      // already stands after this byte.
      if (nibble == 15) {
        text[used] = 0;
        float value = 0;
        // Locale-independent; an unreadable text reads as 0.
        if (std::from_chars(text, text + used, value).ec != std::errc()) value = 0;
        *out = value;
        return 1;
      }
      // Indexed by nibble. 15 has returned above, so 15 entries are enough; 12 adds two characters
      // and 13 none.
      static const char* const kNibbleText[15] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                  "8", "9", ".", "E", "E-", "", "-"};
      add(kNibbleText[nibble]);
    }
  }
}

// NULL for n of 0 or less as well as for a failed creation; putArray filters out the former first,
// so there NULL means failure.
ZPArray* newArray(ZPDoc* doc, int n) {
  return n > 0 ? zpArrayCreateInPool(doc, n, zpDocFile(doc)->pool) : nullptr;
}

// Records that an operand of key (or its running sum) is out of its range; the DICT is then refused.
int outOfRange(const char* key) {
  DVKERR(DVK_ERR_PARSING, "%s (DICT operand of %s out of range)", zpGStrTr("corrupt type1 font"), key);
  return DVK_ERR_PARSING;
}

// An operand that must be an integer: a real is truncated, and one outside the 32-bit integers
// gives false (its integer form would be undefined or a made-up value).
bool intOf(const ZPCffOperand& op, int32_t* out) {
  if (!op.isReal) {
    *out = op.i;
    return true;
  }
  double f = op.f;
  // The open bounds admit whatever truncates into range. They are compared as doubles because a
  // float cannot hold them exactly.
  if (!(f > -2147483649.0 && f < 2147483648.0)) return false;  // NaN too
  *out = static_cast<int32_t>(f);
  return true;
}

// Builds the array for the three array setters. With delta each operand is a difference from the
// element before, so -15 15 700 10 is stored as -15 0 700 710. The array enters dict only once
// complete, so a refused operand leaves the key as it was.
int putArray(ZPDoc* doc, ZPDict* dict, const char* key, const ZPCffOperand* operands, int n,
             int delta, int asInt) {
  // An operator without operands is no error; a default stored earlier stays.
  if (n <= 0) return 0;
  ZPArray* array = newArray(doc, n);
  if (!array) return dvkErrorCodeOr(4);
  double sum = 0;
  int64_t isum = 0;
  for (int i = 0; i < n; ++i) {
    ZPObj value;
    if (asInt) {
      int32_t v = 0;
      // Each operand is truncated before it is added: deltas 1.5 1.5 give 1 2, not 1 3.
      if (!intOf(operands[i], &v)) return outOfRange(key);
      isum = delta ? isum + v : v;
      // Checked at every step, so the 64-bit sum is at most one 32-bit operand beyond the range
      // and cannot overflow itself.
      if (isum < INT32_MIN || isum > INT32_MAX) return outOfRange(key);
      zpObjSetInt(static_cast<int32_t>(isum), &value);
    } else {
      // Integers are taken from i, since their float form is rounded above 2^24. The sum stays in
      // double and is narrowed only when stored, which keeps rounding from building up along the
      // array.
      double v = operands[i].isReal ? operands[i].f : operands[i].i;
      sum = delta ? sum + v : v;
      // Running sums of large reals can leave the floats.
      if (!(std::fabs(sum) <= FLT_MAX)) return outOfRange(key);
      zpObjSetReal(static_cast<float>(sum), &value);
    }
    zpArraySet(array, i, &value);
  }
  return zpDictPutArray(dict, key, array);
}

// SIDs below 391 of these operators are stored at once as the standard string.
int putStandardString(ZPDoc* doc, ZPDict* dict, const char* key, int32_t sid) {
  const char* text = zpCffStandardString(static_cast<uint32_t>(sid));
  // No standard string for this number: nothing is stored and the DICT goes on.
  if (!text) return 0;
  ZPString* string = zpStringCreate(zpDocFile(doc)->pool, text, strlen(text));
  if (!string) return dvkErrorCodeOr(4);
  return zpDictPutString(dict, key, string);
}

// Where the operators of one DICT put their results: finished values go into top or info, while
// offsets and string numbers that need other parts of the program wait in slots, the array of
// ZP_CFF_SLOT_COUNT entries owned by the caller of zpType1cParseDict.
struct DictTarget {
  ZPDoc* doc;
  ZPDict* top;
  ZPDict* info;  // NULL for a Private DICT
  int32_t* slots;
};

// A string operand: standard strings of keys that take them directly, else SID - 391 into a slot.
int stringOperand(DictTarget& t, const ZPCffOperand* ops, int n, int slot, ZPDict* direct,
                  const char* key) {
  if (n < 1) return 0;
  int32_t sid = 0;
  if (!intOf(ops[0], &sid)) return outOfRange(key);
  // SID 391 becomes slot value 0 and 395 becomes 4, indices into the program's own strings. That
  // is why -1, not 0, has to mean absent.
  if (sid >= ZP_CFF_STANDARD_STRINGS) {
    t.slots[slot] = sid - ZP_CFF_STANDARD_STRINGS;
  } else if (sid >= 0 && direct) {
    return putStandardString(t.doc, direct, key, sid);
  }
  return 0;
}

// Stores one operator's operands; 0, or the recorded error that refuses the DICT.
int dictOperator(DictTarget& t, int op, const ZPCffOperand* ops, int n, int isPrivate) {
  ZPDoc* doc = t.doc;
  ZPDict* d = t.top;
  ZPDict* info = t.info;
  // Offsets, sizes and counts into slots.
  auto slot = [&](int s, int index, const char* what) {
    if (n <= index) return 0;
    return intOf(ops[index], &t.slots[s]) ? 0 : outOfRange(what);
  };
  auto string = [&](int s, ZPDict* direct, const char* key) {
    return stringOperand(t, ops, n, s, direct, key);
  };
  if (!isPrivate) {
    switch (op) {
      case 0: return string(ZP_CFF_SLOT_VERSION, info, "version");
      case 1: return string(ZP_CFF_SLOT_NOTICE, nullptr, "Notice");
      case 2: return string(ZP_CFF_SLOT_FULLNAME, nullptr, "FullName");
      case 3: return string(ZP_CFF_SLOT_FAMILYNAME, nullptr, "FamilyName");
      case 4: return string(ZP_CFF_SLOT_WEIGHT, info, "Weight");
      case 120: return string(ZP_CFF_SLOT_COPYRIGHT, nullptr, "Copyright");
      case 121: return n ? zpType1cDictPutBool(info, ops, "isFixedPitch") : 0;
      case 122: return n ? zpType1cDictPutReal(info, ops, "ItalicAngle") : 0;
      case 123: return n ? zpType1cDictPutReal(info, ops, "UnderlinePosition") : 0;
      case 124: return n ? zpType1cDictPutReal(info, ops, "UnderlineThickness") : 0;
      case 125: return n ? zpType1cDictPutInt(d, ops, "PaintType") : 0;
      case 126: return n ? zpType1cDictPutInt(d, ops, "CharStringType") : 0;
      case 127: return zpType1cDictPutRealArray(doc, d, ops, n, "FontMatrix");
      case 5: return zpType1cDictPutRealArray(doc, d, ops, n, "FontBBox");
      case 128: return n ? zpType1cDictPutReal(d, ops, "StrokeWidth") : 0;
      case 13: return n ? zpType1cDictPutInt(d, ops, "UniqueID") : 0;
      case 14: return zpType1cDictPutRealArray(doc, d, ops, n, "XUID");
      case 141: return string(ZP_CFF_SLOT_POSTSCRIPT, d, "PostScript");
      case 142: return string(ZP_CFF_SLOT_BASEFONTNAME, d, "BaseFontName");
      case 150: {  // ROS
        if (int rc = string(ZP_CFF_SLOT_REGISTRY, nullptr, "Registry")) return rc;
        // Ordering is the second operand, so array and count both move by one. With a single
        // operand the count passed is 0 and stringOperand returns before reading anything.
        if (int rc = stringOperand(t, ops + 1, n - 1, ZP_CFF_SLOT_ORDERING, nullptr, "Ordering")) return rc;
        return n > 2 ? zpType1cDictPutInt(info, ops + 2, "Supplement") : 0;
      }
      case 151: return n ? zpType1cDictPutReal(info, ops, "CIDFontVersion") : 0;
      case 152: return n ? zpType1cDictPutReal(info, ops, "CIDFontRevision") : 0;
      case 153: return n ? zpType1cDictPutReal(info, ops, "CIDFontType") : 0;
      case 15: return slot(ZP_CFF_SLOT_CHARSET, 0, "charset");
      case 16: return slot(ZP_CFF_SLOT_ENCODING, 0, "Encoding");
      case 17: return slot(ZP_CFF_SLOT_CHARSTRINGS, 0, "CharStrings");
      case 18: {
        // Size comes before offset in the operands. If only the size is given, the offset slot
        // stays -1.
        if (int rc = slot(ZP_CFF_SLOT_PRIVATE_SIZE, 0, "Private")) return rc;
        return slot(ZP_CFF_SLOT_PRIVATE_OFFSET, 1, "Private");
      }
      case 154: return slot(ZP_CFF_SLOT_CIDCOUNT, 0, "CIDCount");
      case 155: return slot(ZP_CFF_SLOT_UIDBASE, 0, "UIDBase");
      case 156: return slot(ZP_CFF_SLOT_FDARRAY, 0, "FDArray");
      case 157: return slot(ZP_CFF_SLOT_FDSELECT, 0, "FDSelect");
      case 158: return string(ZP_CFF_SLOT_FONTNAME, nullptr, "FontName");
      // Unknown operators, and those that belong in a Private DICT, are skipped without refusing
      // the DICT.
      default: return 0;
    }
  }
  switch (op) {
    case 6: return zpType1cDictPutDeltaInts(doc, d, ops, n, "BlueValues");
    // The count is fixed at 1, so the value is a one-element array even if more operands were
    // given.
    case 10: return n ? zpType1cDictPutRealArray(doc, d, ops, 1, "StdHW") : 0;
    case 11: return n ? zpType1cDictPutRealArray(doc, d, ops, 1, "StdVW") : 0;
    case 129: return n ? zpType1cDictPutReal(d, ops, "BlueScale") : 0;
    case 130: return n ? zpType1cDictPutReal(d, ops, "BlueShift") : 0;
    case 131: return n ? zpType1cDictPutReal(d, ops, "BlueFuzz") : 0;
    case 132: return zpType1cDictPutDeltaReals(doc, d, ops, n, "StemSnapH");
    case 133: return zpType1cDictPutDeltaReals(doc, d, ops, n, "StemSnapV");
    case 134: return n ? zpType1cDictPutBool(d, ops, "ForceBold") : 0;
    case 135: return n ? zpType1cDictPutReal(d, ops, "ForceBoldThreshold") : 0;
    case 136: return n ? zpType1cDictPutReal(d, ops, "lenIV") : 0;
    case 137: return n ? zpType1cDictPutInt(d, ops, "LanguageGroup") : 0;
    case 138: return n ? zpType1cDictPutReal(d, ops, "ExpansionFactor") : 0;
    case 139: return n ? zpType1cDictPutReal(d, ops, "initialRandomSeed") : 0;
    case 19: return slot(ZP_CFF_SLOT_VERSION, 0, "Subrs");  // Subrs offset, from the Private DICT
    case 20: return n ? zpType1cDictPutReal(d, ops, "defaultWidthX") : 0;
    case 21: return n ? zpType1cDictPutReal(d, ops, "nominalWidthX") : 0;
    default: return 0;
  }
}

}  // namespace

// On 0, *pos is unchanged and the caller must consume the operator byte itself, or it would loop
// on it. Each length test covers the lead byte plus its payload before any of the payload is read.
int zpType1cReadOperand(const uint8_t* bytes, int64_t length, int64_t* pos, ZPCffOperand* out) {
  int64_t p = *pos;
  if (p >= length) return -1;
  uint8_t b = bytes[p];
  out->isReal = 0;
  out->f = 0;
  out->i = 0;
  if (b == 28) {
    if (p + 3 > length) return -1;
    // The cast to 16 bits supplies the sign: 28 FF FE gives -2.
    out->i = static_cast<int16_t>((bytes[p + 1] << 8) | bytes[p + 2]);
    *pos = p + 3;
  } else if (b == 29) {
    if (p + 5 > length) return -1;
    // Shifted as unsigned, since a high byte of 128 or more would not fit a signed int.
    out->i = static_cast<int32_t>((uint32_t(bytes[p + 1]) << 24) | (uint32_t(bytes[p + 2]) << 16) |
                                  (uint32_t(bytes[p + 3]) << 8) | bytes[p + 4]);
    *pos = p + 5;
  } else if (b == 30) {
    *pos = p + 1;
    out->isReal = 1;
    // readReal moves *pos itself, so this branch returns without passing through the common end.
    if (readReal(bytes, length, pos, &out->f) < 0) return -1;
    // A real far outside the integers (hostile or not) must not make its integer form undefined.
    double f = out->f;
    out->i = std::isfinite(f) ? static_cast<int32_t>(std::clamp(f, -2147483648.0, 2147483647.0)) : 0;
    return 1;
  } else if (b >= 32 && b <= 246) {
    // One byte covers -107 to 107; 139 is zero.
    out->i = b - 139;
    *pos = p + 1;
  } else if (b >= 247 && b <= 250) {
    if (p + 2 > length) return -1;
    // Two bytes cover 108 to 1131: 247 0 gives 108 and 250 255 gives 3 * 256 + 255 + 108 = 1131.
    out->i = (b - 247) * 256 + bytes[p + 1] + 108;
    *pos = p + 2;
  } else if (b >= 251 && b <= 254) {
    if (p + 2 > length) return -1;
    // Mirror image of the range above, from -108 down to -1131.
    out->i = -(b - 251) * 256 - bytes[p + 1] - 108;
    *pos = p + 2;
  } else {
    return 0;
  }
  out->f = static_cast<float>(out->i);
  return 1;
}

int zpType1cDictPutReal(ZPDict* dict, const ZPCffOperand* operand, const char* key) {
  // A NULL dictionary is accepted: nothing is stored and the result is success.
  if (!dict) return 0;
  return zpDictPutReal(dict, key, operand->isReal ? operand->f : static_cast<float>(operand->i));
}

int zpType1cDictPutInt(ZPDict* dict, const ZPCffOperand* operand, const char* key) {
  if (!dict) return 0;
  int32_t value = 0;
  if (!intOf(*operand, &value)) return outOfRange(key);
  return zpDictPutInt(dict, key, value);
}

int zpType1cDictPutBool(ZPDict* dict, const ZPCffOperand* operand, const char* key) {
  if (!dict) return 0;
  // Compared in its own form, not truncated: 0.5 is true, though its integer form would be 0. No
  // range check is needed.
  return zpDictPutBool(dict, key, operand->isReal ? operand->f != 0 : operand->i != 0);
}

int zpType1cDictPutRealArray(ZPDoc* doc, ZPDict* dict, const ZPCffOperand* operands, int n,
                             const char* key) {
  return putArray(doc, dict, key, operands, n, 0, 0);
}

int zpType1cDictPutDeltaReals(ZPDoc* doc, ZPDict* dict, const ZPCffOperand* operands, int n,
                              const char* key) {
  return putArray(doc, dict, key, operands, n, 1, 0);
}

int zpType1cDictPutDeltaInts(ZPDoc* doc, ZPDict* dict, const ZPCffOperand* operands, int n,
                             const char* key) {
  return putArray(doc, dict, key, operands, n, 1, 1);
}

// Must run before the operators are decoded, as zpType1cParseDict does; run afterwards it would
// put defaults over the values read.
ZPDict* zpType1cTopDictDefaults(ZPDoc* doc, ZPDict* topDict, ZPDict* fontInfo) {
  zpDictPutBool(fontInfo, "isFixedPitch", 0);
  zpDictPutReal(fontInfo, "ItalicAngle", 0);
  zpDictPutReal(fontInfo, "UnderlinePosition", -100);
  zpDictPutReal(fontInfo, "UnderlineThickness", 50);
  zpDictPutInt(topDict, "PaintType", 0);
  zpDictPutInt(topDict, "CharStringType", 2);
  // Zeroed operands are integer zeros, so only the two scale entries need setting: 0.001 maps 1000
  // glyph units to 1.
  ZPCffOperand matrix[6] = {};
  matrix[0].isReal = matrix[3].isReal = 1;
  matrix[0].f = matrix[3].f = 0.001f;
  zpType1cDictPutRealArray(doc, topDict, matrix, 6, "FontMatrix");
  ZPCffOperand box[4] = {};
  zpType1cDictPutRealArray(doc, topDict, box, 4, "FontBBox");
  zpDictPutReal(topDict, "StrokeWidth", 0);
  return topDict;
}

// Keys without a default here, such as BlueValues, StdHW or StemSnapH, are present only if the
// DICT supplied them.
ZPDict* zpType1cPrivateDictDefaults(ZPDict* dict) {
  zpDictPutReal(dict, "BlueScale", 0.039625f);
  zpDictPutReal(dict, "BlueShift", 7);
  zpDictPutReal(dict, "BlueFuzz", 1);
  zpDictPutBool(dict, "ForceBold", 0);
  zpDictPutReal(dict, "ForceBoldThreshold", 0);
  zpDictPutInt(dict, "LanguageGroup", 0);
  zpDictPutReal(dict, "ExpansionFactor", 0.06f);
  zpDictPutReal(dict, "initialRandomSeed", 0);
  zpDictPutReal(dict, "defaultWidthX", 0);
  zpDictPutReal(dict, "nominalWidthX", 0);
  return dict;
}

// Collects operands until an operator byte arrives, hands them to dictOperator and starts again.
// F7 00 11 reads 108, then operator 17 puts 108 into the CharStrings slot. slots needs room for
// ZP_CFF_SLOT_COUNT entries. An empty DICT gives just the defaults.
ZPDict* zpType1cParseDict(ZPDoc* doc, ZPDict* infoTarget, const uint8_t* bytes, int32_t* slots,
                          int64_t length, int isPrivate) {
  for (int i = 0; i < ZP_CFF_SLOT_COUNT; ++i) slots[i] = -1;
  DictTarget t{doc, zpDictCreate(doc), nullptr, slots};
  if (!t.top) return nullptr;
  if (!isPrivate) {
    t.info = zpDictCreate(doc);
    if (!t.info) return nullptr;
    zpDictPutDict(t.top, "FontInfo", t.info);
    if (infoTarget) {
      if (const char* base = zpFontDictProbeName(infoTarget, "BaseFont")) zpDictPutName(t.top, "FontName", base);
    }
    zpType1cTopDictDefaults(doc, t.top, t.info);
  } else {
    zpType1cPrivateDictDefaults(t.top);
  }
  ZPCffOperand operands[ZP_CFF_MAX_OPERANDS];
  int n = 0;
  int64_t pos = 0;
  while (pos < length) {
    ZPCffOperand operand;
    int got = zpType1cReadOperand(bytes, length, &pos, &operand);
    // What earlier operators stored is kept, and the dictionary is still returned.
    if (got < 0) break;  // an operand cut off by the end of the DICT ends it
    if (got > 0) {
      // 200 operands before one operator are accepted; the 201st refuses the DICT instead of
      // writing past the array.
      if (n >= ZP_CFF_MAX_OPERANDS) return nullptr;
      operands[n++] = operand;
      continue;
    }
    int op = bytes[pos++];
    // The operands gathered so far stay for the next operator.
    if (op == 255) continue;  // reserved: one byte ignored
    if (op == 12) {
      // An escape with no second byte ends the DICT like a cut-off operand.
      if (pos >= length) break;
      op = 120 + bytes[pos++];
    }
    if (dictOperator(t, op, operands, n, isPrivate) != 0) return nullptr;
    // Cleared after skipped operators too, or their operands would come first in the next
    // operator's list.
    n = 0;
  }
  // Operands left without an operator are dropped.
  return t.top;
}
