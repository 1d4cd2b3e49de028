/*
 * Builds the literal in one pass over the bytes.
 */
#include "runtime/jsontext.h"

#include <cstdio>

std::string dvkJsonQuote(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  // The unsigned type keeps UTF-8 bytes above 0x20; as negative chars they would be escaped as
  // control characters.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
  return out;
}
