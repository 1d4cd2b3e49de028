// One-line text of a value for messages and traces.
#include "pdf/zpfobject.h"
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpoptable.h"
#include "pdf/zpstring.h"
#include "runtime/dvktypes.h"

namespace {

// Turns a value into one short line of text in a caller's buffer of ZP_SPRINT_SIZE bytes.
// zpObjSprint wraps the buffer in a SprintOut and switches on the kind; the pieces of text go
// through add, which appends after what is there and cuts what does not fit, so no case has to
// check for room. Nested values are not followed: an array shows its count, a dictionary its
// packed id or its address.
class SprintOut {
 public:
  explicit SprintOut(char* buffer) : buffer_(buffer) { buffer_[0] = 0; }
  void add(const char* format, ...) DVK_PRINTF(2, 3) {
    if (used_ + 1 >= ZP_SPRINT_SIZE) return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer_ + used_, ZP_SPRINT_SIZE - used_, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, not what it wrote, so the sum is
    // held at 319. With used_ at 310, a text of 20 characters stores 9 and the NUL, used_ becomes
    // 319, and later calls return at once.
    if (n > 0) used_ = std::min<size_t>(used_ + static_cast<size_t>(n), ZP_SPRINT_SIZE - 1);
  }
  void address(const void* pointer) { add("0x%" PRIxPTR, reinterpret_cast<uintptr_t>(pointer)); }
  size_t used() const { return used_; }

 private:
  char* buffer_;
  size_t used_ = 0;
};

void sprintString(SprintOut& out, const ZPString* string) {
  const auto* bytes = string ? reinterpret_cast<const unsigned char*>(string->bytes) : nullptr;
  uint64_t length = string && bytes ? string->length : 0;
  if (string && string->hex) {
    out.add("HexEnc %" PRIu64 " (", length);
    for (uint64_t i = 0; i < length && i < 16; i++) out.add("%02x", bytes[i]);
    if (length > 16) out.add("...");
    out.add(")");
  } else {
    out.add("(");
    // The bound is on the line so far, not on the bytes read: an unprintable byte takes four
    // characters (10 becomes /012), so such strings stop after fewer bytes. The bracket and the
    // address still fit behind it.
    for (uint64_t i = 0; i < length && out.used() <= 93; i++) {
      if (bytes[i] >= 32 && bytes[i] <= 126) out.add("%c", bytes[i]);
      else out.add("/%03o", bytes[i]);
    }
    out.add(")");
  }
  out.add(" ");
  out.address(string);
}

thread_local char sprintBuffer[ZP_SPRINT_SIZE];

}  // namespace

char* zpObjSprint(const ZPObj* value, char* buffer) {
  if (!buffer) return nullptr;
  SprintOut out(buffer);
  // A missing record prints differently from a record of the null kind, which gives "null".
  if (!value) {
    out.add("[NULL]");
    return buffer;
  }
  switch (value->kind) {
    case ZPOBJ_NULL:
      out.add("null");
      break;
    case ZPOBJ_DICT: {
      const ZPDict* dict = value->payload.dict;
      if (!dict) {
        out.add("<<null dict!>>");
      } else if (dict->id) {
        out.add("<<dict>> %u %u R", zpRefNumber(dict->id), zpRefGen(dict->id));
      } else {
        out.add("<<dict>> ");
        out.address(dict);
      }
      break;
    }
    case ZPOBJ_NAME:
      out.add("/%s", zpNameGetStr(value->payload.name));
      break;
    case ZPOBJ_STRING:
      sprintString(out, value->payload.str);
      break;
    case ZPOBJ_BOOL:
      out.add(value->payload.i ? "true" : "false");
      break;
    case ZPOBJ_INT:
      out.add("%lld", static_cast<long long>(value->payload.i));
      break;
    case ZPOBJ_REAL: {
      char number[64];
      // to_chars ignores the locale, so the decimal separator stays a point. It writes no NUL,
      // hence the byte kept back; the largest float needs 39 digits, a sign, the point and two
      // decimals, well inside 63.
      auto result = std::to_chars(number, number + sizeof number - 1, value->payload.f, std::chars_format::fixed, 2);
      *result.ptr = 0;
      out.add("%s", number);
      break;
    }
    case ZPOBJ_ARRAY:
    case ZPOBJ_PROC: {
      const ZPArray* array = value->payload.array;
      out.add("array %s [%d]", value->kind == ZPOBJ_PROC ? "exec" : "", array ? array->count : 0);
      break;
    }
    case ZPOBJ_REF:
      out.add("%u %u R", zpRefNumber(value->payload.ref), zpRefGen(value->payload.ref));
      break;
    case ZPOBJ_ARRAYMARK:
      out.add("array mark");
      break;
    case ZPOBJ_DICTMARK:
      out.add("dict mark");
      break;
    case ZPOBJ_MARK:
      out.add("mark");
      break;
    case ZPOBJ_SIGPOS:
      out.add("digsigpos");
      break;
    case ZPOBJ_STREAM: {
      uint32_t id = zpObjGetID(value);
      out.add("stream %u %u R", zpRefNumber(id), zpRefGen(id));
      break;
    }
    case ZPOBJ_OPERATOR: {
      const char* name = zpOperatorName(value->payload.op);
      if (name) {
        out.add("< %s >", name);
      } else {
        out.add("<UNKNOWN FUNCTION ");
        out.address(reinterpret_cast<const void*>(value->payload.op));
        out.add(">");
      }
      break;
    }
    case ZPOBJ_STOP:
      out.add("stop");
      break;
    case ZPOBJ_LOOPMARK:
      out.add("loop mark");
      break;
    default:
      out.add("** Unknown object type %d **", value->kind);
      break;
  }
  return buffer;
}

// Two calls in one argument list would show the same text twice; use zpObjSprint with separate
// buffers there.
char* zpObjSprintStatic(const ZPObj* value) { return zpObjSprint(value, sprintBuffer); }
