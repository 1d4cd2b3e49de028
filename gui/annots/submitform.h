// Sending a form's data for a push button's SubmitForm action: posted over HTTP or HTTPS, or
// attached to a message of the desktop's mail program for a mailto address.
//
// The address comes from the PDF, so its scheme alone decides where the data goes: http and https
// are posted, mailto is mailed, and anything else is refused; the recipient of a mailto address
// is never taken (the user fills it in). Mailed data is the data file made for this submit (the
// FDF, XFDF or query text in a temporary file of its own, deleted when the document closes), or
// the document's own file for the PDF format.
#pragma once
#include <cstdint>
#include <string>

struct ZPAcroForm;
struct ZPDoc;

// Where a submit address sends the data.
enum SubmitTransport : int {
  SUBMIT_REFUSED = 0,  // no http, https or mailto address
  SUBMIT_HTTP = 1,
  SUBMIT_HTTPS = 2,
  SUBMIT_MAIL = 3,
};
SubmitTransport SubmitTransportOf(const std::string& address);

// The subject of a mailed submit.
inline constexpr const char* kSubmitMailSubject = "Exported Form Data";

// Sends the data of the widget's SubmitForm action. 0 on success or when there is nothing to send
// (no format, no address, no query text), else the error code it records: 24 without a document or
// a field record or for an address of another scheme, 14 for another action, 32 "Unable to connect
// to server" when a query post is not answered with 200, 62 "Unable to upload form" when a file
// upload is not, 26 when the desktop's mail program could not be started or refused the message
// (one the user cancels there still counts as sent), or the engine's error for a data file that
// cannot be made.
int SubmitFormAction(ZPDoc* doc, ZPAcroForm* field);

// The action's fields written in FDF (1) or XFDF (2) to a new temporary file deleted when the
// document closes: its path, or empty with the engine's error recorded.
std::string ExportFormDataToFile(ZPDoc* doc, ZPAcroForm* field, int32_t format);
// The file to attach for format: the document's path for PDF (4); with query text, a new
// temporary file (deleted when the document closes) holding it; else the data file at path
// itself. Empty when there is none or the text cannot be written.
std::string PrepareMailAttachment(ZPDoc* doc, const std::string& path, const char* queryText, int32_t format);
// One new message of the desktop's mail program with the file attached and the subject; whether
// the program took it. Nothing is sent for an empty path.
bool SendMailWithAttachment(const std::string& path, const std::string& subject);

// The upload's opening lines (boundary line, the file part's headers, the empty line) for the file
// name, which is kept from breaking them: quotes and line ends become '_'.
std::string SubmitUploadPreamble(const std::string& fileName);
