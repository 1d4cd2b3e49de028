// Signing: the update of the signature field, its placeholder, the CMS signature and the
// replacement of the target.
#include "security/zpsignature_sign.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/pictures/zpinsertimage.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpfstream.h"
#include "render/dvkimagestream.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "security/zpsigidentity.h"
#include "security/zpsigtrust.h"

namespace {

// "[0 G H F]" padded with blanks, then "\n/Contents ": room for three numbers of 20 digits.
constexpr size_t kRangeText = 74;

// A value within 1e-9 of a whole number is written without a fraction, 12.0 as "12". Others go
// through float, so that 0.1f is written "0.1" and not with the digits it gains as a double.
// to_chars ignores the locale, so the decimal sign is a point, as PDF demands.
std::string number(double value) {
  char text[32];
  if (std::fabs(value - std::round(value)) < 1e-9) {
    auto end = std::to_chars(text, text + sizeof text, static_cast<long long>(std::llround(value))).ptr;
    return std::string(text, end);
  }
  auto end = std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr;
  return std::string(text, end);
}

// Unpacks a reference into the form PDF text uses: object 12 of generation 0 becomes "12 0 R".
std::string refText(uint32_t ref) {
  return std::to_string(zpRefNumber(ref)) + " " + std::to_string(zpRefGen(ref)) + " R";
}

// A PDF literal string of printable ASCII (other characters become '?').
std::string literal(const std::string& text) {
  std::string out = "(";
  for (unsigned char c : text) {
    // An unescaped parenthesis or backslash could end the string early or change the character
    // after it.
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return out + ")";
}

// The offset after the file's last "startxref", or -1.
int64_t lastStartXref(const std::string& data) {
  // Each update appends a startxref of its own, so the last one is in force.
  const size_t at = data.rfind("startxref");
  if (at == std::string::npos) return -1;
  // 9 is the length of the word "startxref".
  size_t p = at + 9;
  while (p < data.size() && (data[p] == ' ' || data[p] == '\r' || data[p] == '\n' || data[p] == '\t')) ++p;
  int64_t value = -1;
  auto result = std::from_chars(data.data() + p, data.data() + data.size(), value);
  // An offset outside the file cannot be followed, so it counts as missing, like a text that is
  // not a number.
  if (result.ec != std::errc() || value < 0 || value >= static_cast<int64_t>(data.size())) return -1;
  return value;
}

// One value of the document written as PDF text; empty with the error recorded.
std::string valueText(ZPDoc* doc, const ZPObj* value) {
  int64_t length = 0;
  char* text = zpObjSerialiseToMem(doc, value, &length);
  return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// The dictionary written without the keys named, with extra entries put first.
std::string dictText(ZPDoc* doc, ZPDict* dict, std::initializer_list<const char*> without, const std::string& extra) {
  std::string body;
  if (dict) {
    // The keys are taken out of a copy: the open document keeps its own dictionary whole.
    ZPDict* copy = zpDictCopy(dict);
    if (!copy) return std::string();
    for (const char* key : without) zpDictRemove(copy, zpNameIntern(key));
    ZPObj value{};
    value.kind = ZPOBJ_DICT;
    value.payload.dict = copy;
    body = valueText(doc, &value);
    // The shortest dictionary is "<<>>", four characters; anything else here is a failed write.
    // The empty result tells the caller, since a good one starts with "<<".
    if (body.size() < 4 || body.compare(0, 2, "<<") != 0) return std::string();
    // The opening brackets are cut off so that extra can go in front: "<< /Type /Page >>" with "
    // /Annots [5 0 R]" becomes "<< /Annots [5 0 R]  /Type /Page >>". Keys named in extra should
    // also be in without, or they would stand twice.
    body = body.substr(2);
  } else {
    // Without a dictionary the result is a new one that holds only the extra entries, as for a
    // document that has no form yet.
    body = ">>";
  }
  return "<<" + extra + " " + body;
}

// The items of an array value written as PDF text without the brackets ("" for none).
std::string arrayItems(ZPDoc* doc, const ZPObj* array) {
  if (!array || array->kind != ZPOBJ_ARRAY) return std::string();
  std::string text = valueText(doc, array);
  // The first opening and the last closing bracket are those of the array itself, so arrays nested
  // in it stay whole: "[5 0 R 6 0 R]" gives "5 0 R 6 0 R".
  const size_t open = text.find('['), close = text.rfind(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::string();
  return text.substr(open + 1, close - open - 1);
}

// The packed reference the key holds when its value is an indirect object; 0 otherwise.
uint32_t indirectRef(ZPDict* dict, const char* key) {
  ZPDictEntry* entry = dict ? zpDictFind(dict, zpNameIntern(key)) : nullptr;
  ZPObj* value = entry ? zpDictEntryGetObj(entry) : nullptr;
  if (!value) return 0;
  if (value->kind == ZPOBJ_REF) return value->payload.ref;
  // The value may be at hand as the dictionary itself instead of a reference; its ID then tells
  // which object it is, and 0 that it is written inside its parent.
  if (value->kind == ZPOBJ_DICT && value->payload.dict) return zpDictGetID(value->payload.dict);
  return 0;
}

// The names of the form's top-level fields.
std::set<std::string> fieldNames(ZPDoc* doc, const ZPObj* fields) {
  std::set<std::string> names;
  const int32_t count = zpObjGetArrayCount(fields);
  for (int32_t i = 0; i < count; ++i) {
    ZPDict* field = zpDocGetDict(doc, zpArrayObjGet(fields, i));
    char name[ZPDICT_CSTRING_SIZE];
    if (field && zpDictGetCString(field, "T", name) >= 0) names.insert(name);
  }
  // Fields without a name are normal here, so an error recorded while looking is dropped. The
  // other look-ups of this code do the same.
  dvkErrorClear();
  return names;
}

// The appearance of a visible field without a picture: a frame and who signed when.
std::string textAppearance(const std::string& who, int64_t when, float width, float height) {
  char date[32];
  const time_t t = static_cast<time_t>(when);
  struct tm parts;
  gmtime_r(&t, &parts);
  strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &parts);
  // Two lines of text have to fit: a height of 32 gives size 10, while 10 would give 3.1 and is
  // raised to 4, and 60 would give 18.75 and is cut to 12.
  const float size = std::clamp(height / 3.2f, 4.0f, 12.0f);
  // The frame is inset by half its line width, so that the whole line lies inside the box: with a
  // width of 100 it runs from 0.25 to 99.75 and its outer edges touch 0 and 100.
  std::string s = "q 0.5 w 0 0 1 RG 0.25 0.25 " + number(width - 0.5) + " " + number(height - 0.5) + " re S Q\n";
  // Td moves relative to the start of the line before. With a height of 32 and size 10 the first
  // baseline is at 20 and the second, 12 lower, at 8.
  s += "BT /F1 " + number(size) + " Tf 0 0 0.5 rg " + number(size * 0.4) + " " + number(height - size * 1.2) + " Td ";
  s += literal("Digitally signed by " + who) + " Tj 0 " + number(-size * 1.2) + " Td " + literal(date) + " Tj ET\n";
  return s;
}

// Records the error and returns its code, so that a caller can do both in one return. The text
// goes through "%s", so a percent sign in it is harmless.
int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// Whether an array value lists the object.
bool listsRef(const ZPObj* array, uint32_t ref) {
  const int32_t count = zpObjGetArrayCount(array);
  for (int32_t i = 0; i < count; ++i) {
    const ZPObj* item = zpArrayObjGet(array, i);
    if (!item) continue;
    // Packed references are compared whole, so the generation has to match as well as the number.
    // An item already loaded as a dictionary is compared by its ID below.
    if (item->kind == ZPOBJ_REF && item->payload.ref == ref) return true;
    if (item->kind == ZPOBJ_DICT && item->payload.dict && zpDictGetID(item->payload.dict) == ref) return true;
  }
  dvkErrorClear();
  return false;
}

// The top-level field of that name when it is an unsigned signature field of the page (its own
// object, merged with its widget): *field and its rectangle. 0, or the error code.
int findUnsignedField(ZPDoc* doc, const ZPObj* fields, const char* name, uint32_t pageRef, ZPDict** field,
                      float rect[4]) {
  *field = nullptr;
  const int32_t count = zpObjGetArrayCount(fields);
  // Stops at the first field of that name; if that one is unsuitable, later ones are not tried.
  for (int32_t i = 0; i < count && !*field; ++i) {
    ZPDict* candidate = zpDocGetDict(doc, zpArrayObjGet(fields, i));
    char text[ZPDICT_CSTRING_SIZE];
    if (candidate && zpDictGetCString(candidate, "T", text) >= 0 && std::strcmp(text, name) == 0) *field = candidate;
  }
  dvkErrorClear();
  ZPDict* f = *field;
  const ZPObj* type = f ? zpDictProbe(f, "FT") : nullptr;
  const bool isSig = type && type->kind == ZPOBJ_NAME && type->payload.name == zpNameIntern("Sig");
  dvkErrorClear();
  // The update replaces whole objects by number, so a field written inside another object could
  // not be replaced on its own.
  if (!isSig || !zpDictGetID(f)) {
    *field = nullptr;
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "The document has no signature field %s", name);
    return DVK_ERR_DOES_NOT_EXIST;
  }
  // A new V would take the place of the signature that is there.
  if (zpDictProbe(f, "V")) {
    *field = nullptr;
    DVKERR(DVK_ERR_INVALID_ARG, "The signature field %s is signed already", name);
    return DVK_ERR_INVALID_ARG;
  }
  if (zpDictProbe(f, "Kids")) {
    // Its widgets are objects of their own, which the update would have to find on their pages.
    *field = nullptr;
    return dvkErrorNotInVersion("signing a signature field whose widgets are separate from it");
  }
  dvkErrorClear();
  // P is optional in a widget: a field without it is accepted, and only a P that names another
  // page is refused.
  const uint32_t onPage = indirectRef(f, "P");
  if (onPage && onPage != pageRef) {
    *field = nullptr;
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "The signature field %s is on another page", name);
    return DVK_ERR_DOES_NOT_EXIST;
  }
  ZPObj* r = zpDictProbe(f, "Rect");
  // The numbers are gathered here first, so rect is changed only once all four are found to be
  // finite numbers.
  float values[4];
  bool ok = r && zpObjGetArrayCount(r) == 4;
  for (int i = 0; ok && i < 4; ++i) {
    const ZPObj* item = zpArrayObjGet(r, i);
    ok = item && (item->kind == ZPOBJ_INT || item->kind == ZPOBJ_REAL);
    if (ok) values[i] = zpObjGetReal(item);
    if (ok) ok = std::isfinite(values[i]);
  }
  dvkErrorClear();
  if (!ok) {
    *field = nullptr;
    DVKERR(DVK_ERR_SYNTAX, "The signature field %s has no rectangle", name);
    return DVK_ERR_SYNTAX;
  }
  std::copy(values, values + 4, rect);
  return 0;
}

// Writes bytes to a new file beside path and renames it over path: the target is either what it
// was or the whole new file.
int replaceFile(const char* path, const std::string& bytes) {
  // The new file lies in the same directory, so that the rename stays within one file system and
  // replaces the target in one step. mkstemp puts its own characters in place of the six X and
  // needs a writable, zero-terminated buffer, hence the vector.
  std::string temp = std::string(path) + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back(0);
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "'%s', reason: %s", path, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  struct stat old;
  mode_t mode = 0644;
  // mkstemp makes the file readable by its owner alone. The target's permissions are kept when it
  // exists; otherwise they are those of any new file, 0644 under a umask of 022.
  if (stat(path, &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // The data has to reach the disk before the rename, or a crash could leave the target's name on
  // an incomplete file.
  ok = ok && fsync(fd) == 0;
  // close stands first so that it also runs after a failed write; its own error counts as one too.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(name.data(), path) != 0) {
    // unlink can change errno, so the reason is saved before it.
    const int saved = errno;
    unlink(name.data());
    DVKERR(DVK_ERR_WRITE_FAILED, "'%s', reason: %s", path, strerror(saved));
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// One object of the update. ref is a new number, or that of an object of the file, whose earlier
// definition this one then replaces.
struct NewObject {
  uint32_t ref;
  std::string text;  // "<<...>>" or a whole stream "<<...>>stream...endstream"
};

// dict has to end in ">>", which is cut off to add the length, and must not hold a Length already.
// The line break before "endstream" is not part of the data and is not counted.
std::string streamObject(const std::string& dict, const std::string& data) {
  return dict.substr(0, dict.size() - 2) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// The picture as an image object of the update (with its transparency as a soft mask), made by
// the engine's picture insertion; 0, or the error code. *width and *height get its pixels.
int pictureObjects(ZPDoc* doc, int32_t pageIndex, const char* path, uint32_t imageRef, uint32_t maskRef,
                   std::vector<NewObject>* objects, int32_t* width, int32_t* height) {
  ZPPage* page = zpDocGetPage(doc, pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  // The picture is put into the open document only to get its dictionary and bytes. zpSignFile
  // does not save that document; it copies the result into the update under numbers of its own.
  DVKImageStream* image = zpImageFileOpen(doc, path);
  int rc = 0;
  ZPDict* dict = nullptr;
  ZPStream* stream = image ? zpImageCreateXObjectFromFile(page, image, path, &dict) : nullptr;
  ZPObj* colours = dict ? zpDictProbe(dict, "ColorSpace") : nullptr;
  if (!stream || !dict) {
    rc = dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE);
  } else if (!colours || colours->kind != ZPOBJ_NAME) {
    // A colour space of its own (a picture's ICC profile) would be an object outside the update.
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "The picture %s has a colour profile: use a PNG or JPEG without one", path);
    rc = DVK_ERR_UNEXPECTED_FORMAT;
  } else {
    *width = image->width;
    *height = image->height;
    int64_t n = 0;
    uint8_t* raw = zpStreamGetRawData(stream, &n);
    const bool masked = image->alpha != nullptr;
    // streamObject writes Length itself. The SMask of the open document names an object that the
    // update does not hold, so maskRef takes its place. The Filter stays, because the raw data is
    // still encoded.
    std::string text = raw ? dictText(doc, dict, {"Length", "SMask"}, masked ? " /SMask " + refText(maskRef) : "") : "";
    if (text.empty()) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    } else {
      // The image goes in before its mask: zpSignFile looks at the last object to see whether
      // there is a mask.
      objects->push_back({imageRef, streamObject(text, std::string(reinterpret_cast<char*>(raw), static_cast<size_t>(n)))});
    }
    free(raw);
    if (!rc && masked) {
      uint32_t ref = 0;
      // The transparency has one byte for each pixel, which is why the mask is written with 8 bits
      // per component.
      const size_t pixels = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
      ZPStream* mask = zpStreamCreateDeflated(doc, image->alpha, pixels, &ref);
      uint8_t* bytes = mask ? zpStreamGetRawData(mask, &n) : nullptr;
      if (!bytes) {
        rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      } else {
        objects->push_back({maskRef, streamObject("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image->width) +
                                                      " /Height " + std::to_string(image->height) +
                                                      " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
                                                  std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(n)))});
      }
      free(bytes);
    }
  }
  zpImageStreamRelease(image);
  zpPageRelease(page);
  return rc;
}

}  // namespace

const EVP_MD* zpSignDigest(const char* name) {
  const std::string n = name ? name : "";
  std::string upper;
  // Case and hyphens do not matter: "sha-256" becomes "SHA256". A NULL name ends as an unknown
  // digest.
  for (char c : n) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  upper.erase(std::remove(upper.begin(), upper.end(), '-'), upper.end());
  if (upper == "SHA256") return EVP_sha256();
  if (upper == "SHA384") return EVP_sha384();
  if (upper == "SHA512") return EVP_sha512();
  if (upper == "MD5" || upper == "SHA1") {
    DVKERR(DVK_ERR_INVALID_ARG, "%s cannot be used for a new signature: its digests can be forged", n.c_str());
  } else {
    DVKERR(DVK_ERR_INVALID_ARG, "Unknown digest %s (SHA256, SHA384 or SHA512)", n.c_str());
  }
  return nullptr;
}

// Makes a detached CMS signature over data, which stays the caller's. With NULL data it signs
// empty content, as zpDigitalSigDummySize does to measure. The caller frees the result; NULL means
// that the error is recorded.
CMS_ContentInfo* zpDigitalSigSignCMS(zpDigitalSig* signer, BIO* data, const EVP_MD* digest) {
  if (!signer || signer->status != 0 || !signer->key || !signer->cert || !digest) {
    DVKERR(DVK_ERR_NOT_READY, "%s", "Digital Signature not supplied!");
    return nullptr;
  }
  ERR_clear_error();
  // CMS_PARTIAL puts off the signing until CMS_final, so that certificates and attributes can
  // still be added. CMS_DETACHED leaves the content out of the result, and CMS_BINARY keeps its
  // line ends from being changed, which would alter the digest.
  const unsigned int flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
  CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
  // This also adds the signer's own certificate to the message, so the loop below adds just the
  // further ones of the chain.
  CMS_SignerInfo* info = cms ? CMS_add1_signer(cms, signer->cert, signer->key, digest, CMS_BINARY | CMS_PARTIAL) : nullptr;
  bool ok = info != nullptr;
  for (int i = 0; ok && signer->chain && i < sk_X509_num(signer->chain); ++i)
    ok = CMS_add1_cert(cms, sk_X509_value(signer->chain, i)) == 1;
  ASN1_TIME* when = ok ? ASN1_TIME_adj(nullptr, static_cast<time_t>(signer->signingTime), 0, 0) : nullptr;
  // The -1 says that the value is an ASN.1 structure, and its own type is passed because
  // ASN1_TIME_adj chose it by the year. The attribute has to be in place before CMS_final, because
  // the signature covers it.
  ok = when && CMS_signed_add1_attr_by_NID(info, NID_pkcs9_signingTime, when->type, when, -1) == 1;
  // The attribute holds a copy, so the time can go.
  ASN1_TIME_free(when);
  BIO* empty = nullptr;
  if (ok && !data) data = empty = BIO_new_mem_buf("", 0);
  ok = ok && data && CMS_final(cms, data, nullptr, CMS_DETACHED | CMS_BINARY) == 1;
  // Frees only the BIO made here for the empty content.
  BIO_free(empty);
  if (!ok) {
    char reason[256];
    // The reason is fetched before the queue is cleared and before other calls can add to it.
    ERR_error_string_n(ERR_peek_last_error(), reason, sizeof reason);
    ERR_clear_error();
    CMS_ContentInfo_free(cms);
    DVKERR(DVK_ERR_CREATE_FAILED, "The signature could not be made: %s", reason);
    return nullptr;
  }
  return cms;
}

// Works out how many characters the Contents value needs, by making a trial signature. Each byte
// takes two hexadecimal digits, and the brackets two more characters: a trial of 1500 bytes with a
// key whose signatures take up to 256 gives 2 * (1500 + 256 + 16) + 2 = 3546.
int zpDigitalSigDummySize(int32_t* out, zpDigitalSig* signer, const EVP_MD* digest) {
  *out = 0;
  CMS_ContentInfo* cms = zpDigitalSigSignCMS(signer, nullptr, digest);
  const int length = cms ? i2d_CMS_ContentInfo(cms, nullptr) : -1;
  CMS_ContentInfo_free(cms);
  if (length <= 0) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", "Could dummy sign the pdf");
    return DVK_ERR_CREATE_FAILED;
  }
  // An elliptic-curve signature (and one a token makes) varies in length from one signature to
  // the next: the room is that of the longest signature the key can make, beyond the sizing one,
  // and of the longer length fields it may need.
  const int most = std::max(EVP_PKEY_get_size(signer->key), 0);
  *out = 2 * (length + most + 16) + 2;
  return 0;
}

// Signs by appending an update to the unchanged bytes of the input, so that signatures already in
// the file still cover what they covered. The new objects are first collected as text, then
// written out with their cross-reference table; last, the byte ranges are filled in and the
// signature goes into the room kept for it.
int zpSignFile(const ZPSignRequest* request) {
  if (!request || !request->input || !request->output) return fail(DVK_ERR_INVALID_ARG, "zpSignFile");
  zpDigitalSig* signer = request->signer;
  if (!signer || signer->status != 0) return fail(DVK_ERR_NOT_READY, "Digital Signature not supplied!");
  const EVP_MD* digest = zpSignDigest(request->digest);
  if (!digest) return DVK_ERR_INVALID_ARG;
  int32_t reserved = 0;
  if (int rc = zpDigitalSigDummySize(&reserved, signer, digest)) return rc;

  std::string file;
  if (!dvkReadWholeFile(request->input, &file)) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Could not open %s", request->input);
    return DVK_ERR_OPEN_FAILED;
  }
  // Becomes the Prev entry of the new trailer, through which a reader finds the objects that the
  // update does not replace.
  const int64_t prev = lastStartXref(file);
  if (prev < 0) return fail(DVK_ERR_SYNTAX, "The file has no startxref to append an update to");
  ZPDoc* doc = zpDocOpen(request->input);
  if (!doc) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  // Closes the document on each of the returns below.
  struct Closer {
    ZPDoc* doc;
    ~Closer() { zpDocClose(doc); }
  } closer{doc};
  if (zpDocGetEncryptDict(doc)) {
    dvkErrorClear();
    return dvkErrorNotInVersion("signing an encrypted document");
  }
  dvkErrorClear();
  // The repaired cross-reference data exists only in memory, while the update would point back to
  // the damaged data in the file.
  if (zpDocWasRepaired(doc)) return fail(DVK_ERR_SYNTAX, "The file is damaged: repair it by saving it before signing");
  ZPDict* trailer = zpDocGetTrailer(doc);
  int32_t size = 0;
  uint32_t root = 0, info = 0;
  if (!trailer || zpTrailerRead(trailer, &size, &root, &info, nullptr, nullptr) != 0) return dvkErrorCodeOr(DVK_ERR_SYNTAX);
  // The trailer was read for the size and the Info reference; the root is the one the open
  // document uses.
  root = zpDocGetRootRef(doc);
  ZPDict* catalog = zpDocGetCatalog(doc);
  const int32_t pages = zpDocGetPageCount(doc);
  if (!catalog || !root) return fail(DVK_ERR_SYNTAX, "The document has no catalog");
  if (request->page < 0 || request->page >= pages) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "There is no page %d", request->page + 1);
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPDict* page = zpDocGetPageDict(doc, request->page);
  // The page may have to be written again under its own number, so it needs one.
  const uint32_t pageRef = page ? zpDictGetID(page) : 0;
  if (!pageRef) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  dvkErrorClear();

  // Size is one more than the highest number in use: with a Size of 20 the first new object gets
  // 20.
  uint32_t next = static_cast<uint32_t>(std::max<int32_t>(size, 1));
  auto newRef = [&next] { return zpRefPack(next++, 0); };
  ZPDict* form = zpDictProbeDict(catalog, "AcroForm");
  uint32_t formRef = indirectRef(catalog, "AcroForm");
  // A form that is missing, or is written inside the catalog, becomes an object of its own, and
  // the catalog has to be rewritten to refer to it.
  const bool catalogChanges = formRef == 0;
  if (!formRef) formRef = newRef();
  ZPObj* fields = form ? zpDictProbe(form, "Fields") : nullptr;
  ZPObj* annots = zpDictProbe(page, "Annots");
  dvkErrorClear();
  // The rectangle asked for, unless findUnsignedField replaces it by that of the existing field.
  float rect[4] = {request->rect[0], request->rect[1], request->rect[2], request->rect[3]};
  ZPDict* existing = nullptr;
  if (request->field) {
    if (int rc = findUnsignedField(doc, fields, request->field, pageRef, &existing, rect)) return rc;
  }
  const uint32_t fieldRef = existing ? zpDictGetID(existing) : newRef();
  const uint32_t sigRef = newRef(), appearanceRef = newRef();

  std::string name;
  if (!existing) {
    const std::set<std::string> taken = fieldNames(doc, fields);
    // Takes the first free name: "Signature1", or "Signature2" when that is taken.
    for (int i = 1; name.empty() || taken.count(name); ++i) name = "Signature" + std::to_string(i);
  }

  // The corners may come in either order: 200 50 100 80 gives x from 100 to 200 and y from 50 to
  // 80.
  const float x0 = std::min(rect[0], rect[2]), x1 = std::max(rect[0], rect[2]);
  const float y0 = std::min(rect[1], rect[3]), y1 = std::max(rect[1], rect[3]);
  const float width = x1 - x0, height = y1 - y0;
  // An empty rectangle is allowed and makes an invisible signature; only a picture needs an area.
  const bool visible = width > 0 && height > 0;
  if (request->imagePath && !visible) return fail(DVK_ERR_INVALID_ARG, "A signature picture needs a field rectangle");

  char* who = zpCertGetEmail(signer->cert);
  const std::string signerName = who ? who : "";
  free(who);

  std::vector<NewObject> objects;
  // The appearance.
  std::string bbox = "[0 0 " + number(visible ? width : 0) + " " + number(visible ? height : 0) + "]";
  std::string apDict = "<< /Type /XObject /Subtype /Form /BBox " + bbox;
  std::string apData;
  if (request->imagePath) {
    // The picture keeps its proportions, centred in the field.
    const uint32_t imageRef = newRef(), maskRef = newRef();
    int32_t w = 0, h = 0;
    // maskRef has to be the newest number given out at this point, because the step after the
    // checks can take back just the last one.
    if (int rc = pictureObjects(doc, request->page, request->imagePath, imageRef, maskRef, &objects, &w, &h)) return rc;
    if (w <= 0 || h <= 0) return fail(DVK_ERR_INVALID_IMAGE, "The picture has no pixels");
    // A picture without transparency needs no mask: its number is not used.
    if (objects.back().ref != maskRef) --next;
    // The smaller ratio makes both sides fit: a picture of 400 by 100 in a field of 100 by 50 is
    // scaled by 0.25 to 100 by 25 and moved up by 12.5.
    const float scale = std::min(width / static_cast<float>(w), height / static_cast<float>(h));
    const float dw = static_cast<float>(w) * scale, dh = static_cast<float>(h) * scale;
    apDict += " /Resources << /XObject << /Im0 " + refText(imageRef) + " >> >>";
    apData = "q " + number(dw) + " 0 0 " + number(dh) + " " + number((width - dw) / 2) + " " + number((height - dh) / 2) +
             " cm /Im0 Do Q\n";
  } else if (visible) {
    // /F1 is the name textAppearance uses. Helvetica is one of the standard fonts, so no font file
    // is added.
    apDict += " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>";
    apData = textAppearance(signerName, signer->signingTime, width, height);
  }
  apDict += " >>";
  // An invisible field gets an appearance too, an empty one, since the field refers to it in
  // either case.
  objects.push_back({appearanceRef, streamObject(apDict, apData)});

  // The field with its widget.
  if (existing) {
    // V and AP are taken out of the old text because new ones are put in; the rest of the field,
    // such as its name and rectangle, stays as it was.
    std::string text = dictText(doc, existing, {"V", "AP"},
                                " /V " + refText(sigRef) + " /AP << /N " + refText(appearanceRef) + " >>");
    if (text.empty()) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    objects.push_back({fieldRef, text});
  } else {
    // The flags 132 are 128 + 4: the widget is locked against being moved or deleted, and it is
    // printed.
    objects.push_back({fieldRef, "<< /Type /Annot /Subtype /Widget /FT /Sig /T " + literal(name) + " /F 132 /Rect [" +
                                     number(x0) + " " + number(y0) + " " + number(x1) + " " + number(y1) + "] /P " +
                                     refText(pageRef) + " /V " + refText(sigRef) + " /AP << /N " +
                                     refText(appearanceRef) + " >> >>"});
  }

  // The signature dictionary; the range text and the Contents are filled in when the file is
  // complete.
  char when[32];
  {
    const time_t t = static_cast<time_t>(signer->signingTime);
    struct tm parts;
    gmtime_r(&t, &parts);
    strftime(when, sizeof when, "D:%Y%m%d%H%M%SZ", &parts);
  }
  // The text has to end right before the range, because its length is used below to find where the
  // range starts in the file.
  const std::string sigHead = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /M (" +
                              std::string(when) + ") /ByteRange ";
  // The blanks take exactly the space of the range text, "/Contents " and the signature. Filling
  // them in later moves nothing, so the offsets in the cross-reference table stay right.
  objects.push_back({sigRef, sigHead + std::string(kRangeText + static_cast<size_t>(reserved), ' ') + " >>"});

  // The page with the widget among its annotations.
  if (!existing || !listsRef(annots, fieldRef)) {
    // The old annotations are kept and the widget goes last. A page that lists an existing field
    // already is not rewritten at all.
    std::string items = arrayItems(doc, annots);
    std::string text = dictText(doc, page, {"Annots"}, " /Annots [" + items + " " + refText(fieldRef) + "]");
    if (text.empty()) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    objects.push_back({pageRef, text});
  }
  // The form, with the field and the flags that say it holds signatures and must be appended to.
  {
    std::string items = arrayItems(doc, fields);
    // An existing field is among the items already.
    if (!existing) items += " " + refText(fieldRef);
    std::string text = dictText(doc, form, {"Fields", "SigFlags"}, " /Fields [" + items + "] /SigFlags 3");
    if (text.empty()) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    objects.push_back({formRef, text});
  }
  if (catalogChanges) {
    std::string text = dictText(doc, catalog, {"AcroForm"}, " /AcroForm " + refText(formRef));
    if (text.empty()) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    objects.push_back({root, text});
  }
  std::string id;
  // The file's identifier is carried into the new trailer as it stands.
  if (ZPObj* idValue = zpDictProbe(trailer, "ID"); idValue && idValue->kind == ZPOBJ_ARRAY) id = valueText(doc, idValue);
  dvkErrorClear();

  // The update.
  std::string out = file;
  // The first new object has to start on a line of its own. The file cannot be empty here, since a
  // startxref was found in it.
  if (out.back() != '\n' && out.back() != '\r') out += '\n';
  // Sorted by number, as the grouping into sections below needs.
  std::map<uint32_t, std::pair<uint32_t, int64_t>> offsets;  // number -> generation, offset
  int64_t sigOffset = -1;
  for (const NewObject& object : objects) {
    const int64_t at = static_cast<int64_t>(out.size());
    offsets[zpRefNumber(object.ref)] = {zpRefGen(object.ref), at};
    std::string head = std::to_string(zpRefNumber(object.ref)) + " " + std::to_string(zpRefGen(object.ref)) + " obj\n";
    // The place of the range text: the start of the object, its "n g obj" line, then the fixed
    // head of the dictionary.
    if (object.ref == sigRef) sigOffset = at + static_cast<int64_t>(head.size() + sigHead.size());
    out += head + object.text + "\nendobj\n";
  }
  const int64_t xrefAt = static_cast<int64_t>(out.size());
  out += "xref\n";
  for (auto it = offsets.begin(); it != offsets.end();) {
    auto end = it;
    uint32_t count = 0;
    // Numbers that follow one another share a section: objects 3, 20, 21 and 22 give the headings
    // "3 1" and "20 3".
    while (end != offsets.end() && end->first == it->first + count) {
      ++end;
      ++count;
    }
    out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
    for (; it != end; ++it) {
      char line[24];
      // An entry must be exactly 20 bytes long, because readers work out its position: 10 digits,
      // a blank, 5 digits, a blank, the n, a blank and the line break.
      snprintf(line, sizeof line, "%010lld %05u n \n", static_cast<long long>(it->second.second), it->second.first);
      out += line;
    }
  }
  // next is one above the highest number given out, which is what Size has to be.
  out += "trailer\n<< /Size " + std::to_string(next) + " /Root " + refText(root);
  if (info) out += " /Info " + refText(info);
  if (!id.empty()) out += " /ID " + id;
  out += " /Prev " + std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";

  // The ranges: everything but the Contents value, its brackets included.
  const int64_t total = static_cast<int64_t>(out.size());
  // With the range text at 10000 and 3546 characters reserved, the gap runs from 10074 to 13620;
  // in a file of 15000 bytes the range is then "[0 10074 13620 1380]".
  const int64_t gapStart = sigOffset + static_cast<int64_t>(kRangeText), gapEnd = gapStart + reserved;
  char range[kRangeText + 1];
  int n = snprintf(range, sizeof range, "[0 %lld %lld %lld]", static_cast<long long>(gapStart),
                   static_cast<long long>(gapEnd), static_cast<long long>(total - gapEnd));
  // 11 is the length of the line break and "/Contents ", which leaves 63 characters for the range.
  if (n < 0 || static_cast<size_t>(n) > kRangeText - 11) return fail(DVK_ERR_LIMIT_CHECK, "The file is too large to sign");
  std::string rangeText(range, static_cast<size_t>(n));
  rangeText.resize(kRangeText - 11, ' ');
  rangeText += "\n/Contents ";
  // The range is part of what is signed, so it has to be in place before the bytes are gathered
  // below.
  out.replace(static_cast<size_t>(sigOffset), kRangeText, rangeText);

  std::string signedBytes = out.substr(0, static_cast<size_t>(gapStart));
  signedBytes.append(out, static_cast<size_t>(gapEnd), std::string::npos);
  // BIO_new_mem_buf takes the length as an int.
  if (signedBytes.size() > static_cast<size_t>(INT32_MAX)) return fail(DVK_ERR_LIMIT_CHECK, "The file is too large to sign");
  BIO* data = BIO_new_mem_buf(signedBytes.data(), static_cast<int>(signedBytes.size()));
  CMS_ContentInfo* cms = data ? zpDigitalSigSignCMS(signer, data, digest) : nullptr;
  // The BIO only reads from signedBytes, so that string has to live until here.
  BIO_free(data);
  if (!cms) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  unsigned char* der = nullptr;
  const int length = i2d_CMS_ContentInfo(cms, &der);
  CMS_ContentInfo_free(cms);
  if (length <= 0 || !der) return fail(DVK_ERR_CREATE_FAILED, "The signature could not be encoded");
  // The real signature can differ in length from the trial. One that does not fit is refused,
  // because making room would move the bytes already signed.
  if (2 * static_cast<int64_t>(length) + 2 > reserved) {
    OPENSSL_free(der);
    return fail(DVK_ERR_LIMIT_CHECK, "The signature is longer than the room reserved for it");
  }
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex = "<";
  for (int i = 0; i < length; ++i) {
    // The high half of the byte comes first: 0xA7 is written "A7".
    hex += kDigits[der[i] >> 4];
    hex += kDigits[der[i] & 15];
  }
  OPENSSL_free(der);
  // A shorter signature is padded inside the brackets: the reserved stretch is filled exactly.
  hex.resize(static_cast<size_t>(reserved) - 1, '0');
  // For 1500 bytes and 3546 reserved, the bracket and 3000 digits are filled up with zeros to
  // 3545, and this bracket completes the room. The zeros do not disturb a reader, since the DER
  // data states its own length.
  hex += '>';
  // The gap lies outside both ranges, so filling it does not change what was signed.
  out.replace(static_cast<size_t>(gapStart), static_cast<size_t>(reserved), hex);
  // The output is touched only now, so an earlier failure leaves it as it was. As the input was
  // read whole, both paths may name the same file.
  return replaceFile(request->output, out);
}
