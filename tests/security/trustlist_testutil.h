// Trust lists made at test time: the text a trust-list server serves, from certificates that
// makeTestCert made.
#pragma once
#include <string>
#include <vector>

#include "tool_testutil.h"

// The base64 of a file (a DER certificate); empty when it cannot be read.
inline std::string base64Of(const std::string& path) {
  const ToolRun encoded = run("base64 -w0 " + q(path));
  return encoded.status == 0 ? encoded.out : std::string();
}

// A list of the base64 certificates, one identity each.
inline std::string trustListOf(const std::vector<std::string>& certificates) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SecuritySettings>\n<TrustedIdentities>\n";
  for (const std::string& cert : certificates) text += "<Identity><Certificate>" + cert + "</Certificate></Identity>\n";
  return text + "</TrustedIdentities>\n</SecuritySettings>\n";
}
