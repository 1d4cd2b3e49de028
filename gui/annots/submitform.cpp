// The submit of a form: the data the engine makes for the action, sent by the address's scheme.
#include "gui/annots/submitform.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <wx/utils.h>

#include "annots/zpacroform.h"
#include "annots/zpformaction.h"
#include "document/zpdocapi.h"
#include "gui/controls/desktopopen.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/webaccess.h"
#include "platform/gui/dialog.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"

namespace {

// The two ways of sending fail with different codes: a query post that fails returns 32 and a file
// upload that fails returns 62, so a caller can tell them apart.
enum : int {
  kErrConnect = DVK_ERR_SYSTEM,  // 32
  kErrUpload = 62,
};

// Takes ownership: the text is copied and then freed, so pass only strings the engine allocated
// for the caller. Null becomes an empty string, which is why callers test only for empty.
std::string taken(char* text) {
  std::string out = text ? text : "";
  free(text);
  return out;
}

// Writes all of text to fd; whether it did.
bool writeAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    // write may accept fewer bytes than asked: with 10 bytes left and 6 taken, text moves on 6 and
    // length drops to 4 for the next round. An interrupted call is repeated, and a result of 0
    // counts as failure so the loop cannot spin.
    const ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    length -= size_t(n);
  }
  return true;
}

// Mails the file. The user completes the message in the mail program, so a message cancelled there
// still counts as submitted; a mail program that could not be started, or refused the message, is
// a failure, never a submit reported done.
int mail(ZPDoc* doc, const std::string& path, const char* queryText, int32_t format) {
  const std::string attachment = PrepareMailAttachment(doc, path, queryText, format);
  // An empty path means PrepareMailAttachment failed, so an error code goes back instead of
  // opening a message without its data.
  if (attachment.empty()) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  if (!SendMailWithAttachment(attachment, kSubmitMailSubject)) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "The desktop's mail program did not take the form data (xdg-email)");
    return DVK_ERR_NOT_AVAILABLE;
  }
  return 0;
}

}  // namespace

SubmitTransport SubmitTransportOf(const std::string& address) {
  if (IsMailAddress(address)) return SUBMIT_MAIL;
  if (!IsWebAddress(address)) return SUBMIT_REFUSED;
  return address.size() > 4 && (address[4] == 's' || address[4] == 'S') ? SUBMIT_HTTPS : SUBMIT_HTTP;
}

std::string ExportFormDataToFile(ZPDoc* doc, ZPAcroForm* field, int32_t format) {
  // taken frees the engine's path string and turns a null result into the empty path callers check
  // for.
  return taken(zpAcroFormExtractSubmitToTempFile(doc, field, format));
}

std::string PrepareMailAttachment(ZPDoc* doc, const std::string& path, const char* queryText, int32_t format) {
  // The document itself: attached as it is on disk, and never registered for deletion.
  if (format == ZPSUBMIT_PDF) return path;
  // Without query text the data file at path was already made by the caller and is attached as it
  // is.
  if (!queryText) return path;
  char name[4096];
  int fd = -1;
  // The call returns an errno value, 0 for success, and on success fills both name and the open
  // descriptor, which this function must close.
  if (int e = platTempFileCreate(".html", name, sizeof name, &fd)) {
    DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create a temporary file: %s", strerror(e));
    return {};
  }
  const bool written = writeAll(fd, queryText, strlen(queryText));
  close(fd);
  // The file is handed to the document for deletion only after every byte was written. If either
  // step fails, the file is removed here and dropped from the platform's list, because the
  // document will not clean it up.
  if (!written || zpDocAddTempFile(doc, name) != 0) {
    if (!written) DVKERR(DVK_ERR_WRITE_FAILED, "Cannot write the form data to %s", name);
    remove(name);
    platTempFileForget(name);
    return {};
  }
  return name;
}

bool SendMailWithAttachment(const std::string& path, const std::string& subject) {
  return !path.empty() && OpenMailWithAttachment(path, subject) == 0;
}

std::string SubmitUploadPreamble(const std::string& fileName) {
  std::string name = fileName;
  // A quote would end the quoted filename early, and a line end would start a new header line. For
  // example, a"b.pdf goes out as a_b.pdf.
  for (char& c : name)
    if (c == '"' || c == '\r' || c == '\n') c = '_';
  std::string out = "--";
  out.append(CWebAccess::kBoundary);
  out.append("\r\nContent-Disposition: form-data; name=\"filename\"; filename=\"");
  out.append(name);
  // The empty line closes the part's headers, so the file's bytes must follow this text directly.
  out.append("\"\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: binary\r\n\r\n");
  return out;
}

// Checks the arguments and the action, then settles format, address and transport before any data
// is made, so a refused address leaves no temporary file behind. HTML then goes out as query text,
// and the other formats as a file.
int SubmitFormAction(ZPDoc* doc, ZPAcroForm* field) {
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "Document invalid for Submit Action");
    return DVK_ERR_INVALID_ARG;
  }
  if (!field) {
    DVKERR(DVK_ERR_INVALID_ARG, "Form element invalid for Submit Action");
    return DVK_ERR_INVALID_ARG;
  }
  if (zpAcroFormGetActionType(field) != ZPFIELD_ACTION_SUBMIT) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "form Action incorrect, expected a Submit option");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  const int32_t format = zpAcroFormGetSubmitFormat(field);
  if (format == 0) return 0;
  const std::string address = taken(zpAcroFormGetSubmitURLChar(field));
  if (address.empty()) return 0;
  const SubmitTransport transport = SubmitTransportOf(address);
  // A file's address, a script or another program's scheme never leaves the program.
  if (transport == SUBMIT_REFUSED) {
    DVKERR(DVK_ERR_INVALID_ARG, "The form's address is no http, https or mailto address: %.200s", address.c_str());
    return DVK_ERR_INVALID_ARG;
  }
  // The optional keeps the busy cursor alive until the function returns by whichever path, and
  // leaves it out on other threads, where wx GUI objects must not be used.
  std::optional<wxBusyCursor> wait;
  if (OnGuiThread()) wait.emplace();
  CWebAccess web;

  if (format == ZPSUBMIT_HTML) {
    const std::string query = taken(zpAcroFormGetSubmitQuery(doc, field));
    if (query.empty()) {
      // An empty query is reported as success, so an error recorded while making it must not
      // remain for the caller to find.
      dvkErrorClear();
      return 0;
    }
    // The path is empty because no file exists yet; PrepareMailAttachment writes the query text to
    // a temporary file.
    if (transport == SUBMIT_MAIL) return mail(doc, std::string(), query.c_str(), format);
    std::string reply;
    if (web.PostRequest(wxString::FromUTF8(address), query.c_str(), &reply) != WEB_OK) {
      DVKERR(kErrConnect, "Unable to connect to server");
      return kErrConnect;
    }
    return 0;
  }

  std::string path;
  if (format == ZPSUBMIT_PDF) {
    const char* own = zpDocGetPath(doc);
    // This pointer is copied and not passed to taken, which would free it.
    path = own ? own : "";
    if (path.empty()) {
      DVKERR(DVK_ERR_BAD_FILENAME, "The document has no file to submit");
      return DVK_ERR_BAD_FILENAME;
    }
  } else {
    path = ExportFormDataToFile(doc, field, format);
    if (path.empty()) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  }
  if (transport == SUBMIT_MAIL) return mail(doc, path, nullptr, format);
  // Only the last part of the path goes into the upload's header, so the local folder names are
  // not sent.
  const std::string fileName = GetFileNamePart(wxString::FromUTF8(path)).utf8_string();
  std::string reply;
  // Both tests are needed: the transfer must complete and the server must answer exactly 200. A
  // completed upload answered with 204 still returns 62.
  if (web.sendFile(path, wxString::FromUTF8(address), SubmitUploadPreamble(fileName), &reply) != WEB_OK ||
      web.m_nStatus != 200) {
    DVKERR(kErrUpload, "Unable to upload form");
    return kErrUpload;
  }
  return 0;
}
