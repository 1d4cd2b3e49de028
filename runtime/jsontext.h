// JSON text: a UTF-8 string as one JSON string literal, for the reports tools and tests read.
#pragma once
#include <string>
#include <string_view>

// The text in double quotes with '"' and '\' escaped, newline and tab as \n and \t and the other
// control characters as \u00XX; bytes from 0x80 on (UTF-8) are kept as they are.
std::string dvkJsonQuote(std::string_view utf8);
