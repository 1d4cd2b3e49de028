// tvtool font-for-char CHAR
//
// The installed font that typing a character no font of its family has falls back on, as the
// engine looks it up: CHAR is the character itself or its code as U+XXXX. Prints
//   FAMILY<TAB>FILE<TAB>FACE
// and exits 1 with error 15 when no installed font has the character.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "fonts/zpfontsubst.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// The code CHAR names: "U+XXXX" (hex), else the UTF-8 of one character; false when it is neither.
bool codeOf(const char* text, uint32_t* code) {
  const size_t n = strlen(text);
  if (n > 2 && (text[0] == 'U' || text[0] == 'u') && text[1] == '+') {
    auto [end, ec] = std::from_chars(text + 2, text + n, *code, 16);
    return ec == std::errc() && end == text + n && *code <= 0x10FFFF;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  int length = s[0] < 0x80 ? 1 : (s[0] >> 5) == 6 ? 2 : (s[0] >> 4) == 14 ? 3 : (s[0] >> 3) == 30 ? 4 : 0;
  if (length == 0 || size_t(length) != n) return false;
  *code = length == 1 ? s[0] : s[0] & (0x7F >> length);
  for (int i = 1; i < length; i++) {
    if ((s[i] & 0xC0) != 0x80) return false;
    *code = (*code << 6) | (s[i] & 0x3F);
  }
  return *code <= 0x10FFFF;
}

int fontForChar(TvArgs& args) {
  uint32_t code = 0;
  if (!codeOf(args.positional[0], &code))
    return tvtoolUsageError(args.command, "CHAR '%s' is neither one character nor U+XXXX", args.positional[0]);
  EngineScope engine;
  if (engine.status) return tvtoolError();
  ZPFontSubstFile file{};
  const int rc = zpFontSubstFindFileForChar(code, &file);
  if (rc == DVK_ERR_DOES_NOT_EXIST && !dvkErrorGetCode())
    dvkErrorSet(__FILE__, __LINE__, rc, "no installed font has U+%04X", static_cast<unsigned>(code));
  if (rc) return tvtoolError();
  printf("%s\t%s\t%d\n", file.family, file.path, file.faceIndex);
  return 0;
}

const TvCommandRegistration kRegistration({"font-for-char", "CHAR",
                                          "the installed font a typed character falls back on",
                                          "CHAR is one character or its code as U+XXXX. Prints FAMILY<TAB>FILE<TAB>FACE of\n"
                                          "the installed font that typing falls back on for a character no font of its\n"
                                          "family has; error 15 when no installed font has it.",
                                          {"CHAR"}, 1, 1, {}, false, fontForChar});

}  // namespace
