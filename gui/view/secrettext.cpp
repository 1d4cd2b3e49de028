/*
 * Wipes a string's bytes before freeing or refilling it.
 */
#include "gui/view/secrettext.h"

#include "runtime/ichar.h"
#include "runtime/zpcrypto.h"

void WipeSecret(std::string& secret) {
  // Wiped before clear(), because the wipe covers only size() bytes.
  if (!secret.empty()) zpSecWipe(secret.data(), secret.size());
  secret.clear();
  secret.shrink_to_fit();
}

void AssignSecretUtf8(std::string& out, const ichar* text) {
  WipeSecret(out);
  const size_t size = istrUTF8Size(text);
  if (size <= 1) return;
  out.resize(size);
  out.resize(istrtoUTF8(out.data(), size, text));
}
