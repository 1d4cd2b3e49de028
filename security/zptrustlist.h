// The downloaded trust lists: where they are fetched from and how a fetched list is read.
//
// A list is an XML text whose root element holds
//   <TrustedIdentities>
//     <Identity><Certificate>BASE64 OF THE DER CERTIFICATE</Certificate> ...</Identity>
//     ...
//   </TrustedIdentities>
// It comes from outside and is read as hostile input: any damage refuses the whole list.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>

struct ZPCertStore;

// The paths of the two lists on the trust-list server.
inline constexpr const char* kZPTrustListAdobePath = "/tl12.acrobatsecuritysettings";
inline constexpr const char* kZPTrustListEuropeanPath = "/eutl12.acrobatsecuritysettings";

// A fetched list beyond this is refused: the public lists are a few megabytes at most.
inline constexpr size_t kZPTrustListMaxBytes = size_t(16) << 20;

// Whether a trust-list server address may be used: https, or http to this machine only (the lists
// are trust anchors, so they never travel unprotected over a network).
bool zpTrustListAddressAllowed(const std::string& server);

// Reads the list text (length bytes; source names it in messages) and adds each certificate to
// out stamped trust. 0, or DVK_ERR_INVALID_DATA with the reason recorded, and out as it was. A
// list published as a signed PDF is read from the document's first embedded file when every
// signature of the document is valid, covers the whole file and chains up to verifier (without
// one it is refused): DVK_ERR_SYSTEM "Signature problem with %s!" otherwise. Reading a signed list
// needs the engine's context on the calling thread.
struct ZPSigVerifyTrust;
int zpTrustListRead(const char* data, size_t length, int trust, const char* source, ZPCertStore* out,
                    const ZPSigVerifyTrust* verifier = nullptr);

// GET of url into *data, at most kZPTrustListMaxBytes; the transfer stops within about a second
// of *cancel (may be null) being set. 0; DVK_ERR_CANCEL; DVK_ERR_LIMIT_CHECK for a list too large;
// DVK_ERR_HTTP for a failed transfer or an error status (a transfer cut short is a failure);
// DVK_ERR_NOT_AVAILABLE when libcurl cannot be loaded. Each with its reason recorded.
int zpTrustListFetch(const std::string& url, std::string* data, const std::atomic<bool>* cancel);
