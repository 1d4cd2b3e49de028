// Typing sessions: the record of one operation that types into text lines (the window's text
// editor handling a key or a paste, a replacement, a tool's edit script) and the editor options it
// types with. The character functions (zpTLInsertChar and those built on it) read the session
// under way on their thread; typing outside one uses the default options and keeps no report.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

// The options of one text editor: the window's editor and a tool's script each hold a record and
// pass it to the sessions they open.
struct ZPEditOptions {
  uint8_t smartQuotes = 0;   // straight quotes typed become typographic ones
  uint8_t unicodeChars = 0;  // characters of 0x20 and above are stored as their Unicode values,
                             // not as font codes
};

// One typing operation: the options it types with and what it learns on the way.
struct ZPTypingSession {
  ZPEditOptions options;
  // The character a replacement places before a typed quote; 0 when the text before it decides.
  ichar quotePrev = 0;
  // Characters typing has put into lines (a ligature typed as its letters counts each letter).
  int32_t inserted = 0;
  // A character went into another font than the one asked (a substitute or an installed font):
  // the caller may tell its user. Each insertion of a text starts it afresh.
  uint8_t altFontUsed = 0;
};

// The session under way on the calling thread; NULL outside one.
ZPTypingSession* zpTypingSession();
// The options of that session, else the defaults.
const ZPEditOptions& zpTypingOptions();

// Opens a session with a copy of the options for its lifetime; the session it interrupts (a
// replacement within an editor's key) is under way again when it ends. With no options, it
// types with those of the session it interrupts, else with the defaults.
class ZPTypingScope {
 public:
  explicit ZPTypingScope(const ZPEditOptions* options = nullptr);
  ~ZPTypingScope();
  ZPTypingScope(const ZPTypingScope&) = delete;
  ZPTypingScope& operator=(const ZPTypingScope&) = delete;
  ZPTypingSession session;

 private:
  ZPTypingSession* outer_;
};
