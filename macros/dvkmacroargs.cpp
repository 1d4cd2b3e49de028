/*
 * Shared helpers for macro families: registering a target, reading numbers from arguments and
 * writing text to the output. Number readers go through a bounded 8-bit copy of the argument.
 * Writers check the room first and move *pos only on success, so a failed call leaves the output
 * position as it was.
 */
#include "macros/dvkmacroargs.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The argument's first maxChars units in their 8-bit form (an escape that does not fit ends it).
std::vector<char> eightBit(const ichar* arg, size_t maxChars) {
  // The extra zero byte keeps the text terminated, and a null argument reads as empty text.
  std::vector<char> text(maxChars + 1, 0);
  if (arg && istrtoc(text.data(), text.size(), arg) != 0) dvkErrorClear();
  return text;
}

}  // namespace

int macroAddTarget(Srep* engine, DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn args, void* user,
                   int buffered) {
  DVKMacroTarget* target = CreatTarget(match, plain, args, user);
  if (!target) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  target->buffered = buffered;
  // The user data stays the caller's and must outlive the target.
  target->freeUserData = 0;
  if (int rc = srepAddTarget(engine, target)) {
    free(target);
    return rc;
  }
  return 0;
}

// Reads blanks, one sign and digits, and stops at the first other character: "12pt" gives 12, and
// text without digits gives 0.
int32_t macroArgInt(const ichar* arg, size_t maxChars) {
  std::vector<char> text = eightBit(arg, maxChars);
  const char* p = text.data();
  while (isBlank(*p)) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    value = value * 10 + (*p - '0');
    // Capping at 2147483648 after each digit keeps long input from overflowing. That value is
    // valid only when negated, so "-99999999999" gives -2147483648 and the positive form is
    // lowered to 2147483647.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

bool macroReadReal(const char* text, double* out) {
  *out = 0;
  if (!text) return false;
  const char* p = text;
  while (isBlank(*p)) p++;
  bool negative = false;
  // The sign is taken here because from_chars does not accept a leading '+'.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Digits, point and exponent only: from_chars alone would also take "inf" and "nan".
  if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(p, p + strlen(p), value, std::chars_format::general);
  // A value out of double's range fails and leaves *out at 0; trailing text such as in "1.5pt" is
  // ignored.
  if (ec != std::errc() || end == p) return false;
  *out = negative ? -value : value;
  return true;
}

bool macroArgReal(const ichar* arg, size_t maxChars, double* out) {
  std::vector<char> text = eightBit(arg, maxChars);
  return macroReadReal(text.data(), out);
}

int macroNoRoom(const char* message) {
  DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", message ? message : "");
  return DVK_ERR_BUFFER_TOO_SMALL;
}

int macroFail(int code, const char* message, bool translate) {
  DVKERR(code, "%s", translate ? zpGStrTr(message) : message);
  return code;
}

int macroWrite(ichar** pos, ichar* end, const ichar* text, size_t length, int64_t minRoom, const char* message) {
  const int64_t room = end - *pos;
  // Room must exceed both limits, so at least one unit stays free, though no terminator is
  // written. Three units with minRoom 0 need a room of 4; with minRoom 10 they need 11.
  if (room <= minRoom || room <= static_cast<int64_t>(length)) return macroNoRoom(message);
  if (length) memcpy(*pos, text, length * sizeof(ichar));
  *pos += length;
  return 0;
}

int macroWriteC(ichar** pos, ichar* end, const char* text, int64_t minRoom, const char* message) {
  const size_t length = strlen(text);
  const int64_t room = end - *pos;
  if (room <= minRoom || room <= static_cast<int64_t>(length)) return macroNoRoom(message);
  // The cast keeps bytes above 0x7F from being sign-extended: 0xE9 becomes unit 0x00E9.
  for (size_t i = 0; i < length; i++) (*pos)[i] = static_cast<unsigned char>(text[i]);
  *pos += length;
  return 0;
}

int macroWriteUTF8(ichar** pos, ichar* end, const char* text, int64_t minRoom, const char* message) {
  ichar* wide = utf8toistrAlloc(text ? text : "");
  if (!wide) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A null text is written as empty but must still pass the minRoom test.
  int rc = macroWrite(pos, end, wide, istrlen(wide), minRoom, message);
  free(wide);
  return rc;
}
