// Typing sessions.
#include "text/zptyping.h"

namespace {
// Typing runs on the thread of the document it types into; each thread has its own session.
thread_local ZPTypingSession* current = nullptr;
}  // namespace

ZPTypingSession* zpTypingSession() { return current; }

const ZPEditOptions& zpTypingOptions() {
  static const ZPEditOptions defaults;
  return current ? current->options : defaults;
}

ZPTypingScope::ZPTypingScope(const ZPEditOptions* options) : outer_(current) {
  if (options) session.options = *options;
  else if (outer_) session.options = outer_->options;
  current = &session;
}

ZPTypingScope::~ZPTypingScope() { current = outer_; }
