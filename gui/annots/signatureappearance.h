// The look of a new signature field drawn from an appearance template of the program's sigtemp
// folder: the template's bracketed fields are filled with the signer's details and the signing
// time, its picture placeholder with the user's current hand-written signature; the filled copy is
// a temporary file of the document, gone when it closes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct DVKDoc;
struct zpDigitalSig;

// What the placeholders are filled from, gathered once before the fill.
struct SignatureAppearanceFacts {
  bool hasSigner = false;
  std::string details;    // the certificate's e-mail address, else its common name
  std::string name;       // the certificate's subject name, else as details
  std::string date;       // the signing time as a local date
  std::string time;       // the signing time as a local time
  std::string imagePath;  // the cropped copy of the current signature image (a PDF), or empty
};

// The text of a placeholder (names compared without case): kind 0 is a field's text, kind 1 a
// picture's file; "SignatureImage" gives a picture only, "Details", "Name", "Date" and "Time" text
// only. Nothing without a signer or for any other name.
std::optional<std::string> SignatureAppearanceText(const std::string& name, int32_t kind,
                                                   const SignatureAppearanceFacts& facts);

// The signer's facts (image left empty); no signer gives none.
SignatureAppearanceFacts SignatureAppearanceFactsOf(const zpDigitalSig* signer);

// The first page of a signature image PDF with its crop box on the bounds of what the page draws,
// saved to a temporary file of document; the path, or empty with the error recorded.
std::string CroppedSignatureImage(DVKDoc* document, const std::string& imagePdf);

// Fills the template into a temporary file of document. 0 and the path in *filled, or the error
// code with its text recorded (no file is left).
int FillSignatureAppearance(DVKDoc* document, const std::string& templatePath, const SignatureAppearanceFacts& facts,
                            std::string* filled);
