// Self-signed certificates made at test time by the openssl program: a DER certificate (.cer),
// the same as PEM (.pem) and as a PEM PKCS#7 bundle (.p7c).
#pragma once
#include <string>

#include "tool_testutil.h"

// Writes BASE.cer, BASE.pem and BASE.p7c for the subject ("/CN=Ann/emailAddress=a@b.c/O=Org");
// false when openssl failed.
inline bool makeTestCert(const std::string& base, const std::string& subject) {
  const std::string pem = base + ".pem";
  return run("openssl req -x509 -newkey ed25519 -nodes -days 365 -subj " + q(subject) + " -keyout " + q(base + ".key") +
             " -out " + q(pem)).status == 0 &&
         run("openssl x509 -in " + q(pem) + " -outform DER -out " + q(base + ".cer")).status == 0 &&
         run("openssl crl2pkcs7 -nocrl -certfile " + q(pem) + " -out " + q(base + ".p7c")).status == 0;
}
