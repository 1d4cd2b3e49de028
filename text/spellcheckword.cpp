/*
 * Keeps one process-wide answer function in an atomic, loaded once per test so the null check and
 * call agree.
 */
#include "text/spellcheckword.h"

#include <atomic>

namespace {
std::atomic<SpellCheckWordAnswer> g_answer{nullptr};
}

void SpellCheckWordSetAnswer(SpellCheckWordAnswer answer) { g_answer.store(answer); }

int SpellCheckWordTest(const ichar* word, void* /*user*/) {
  const SpellCheckWordAnswer answer = g_answer.load();
  return answer && word ? answer(word) : 0;
}
