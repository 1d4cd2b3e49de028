// The user's hand-written signature images: in the per-user signatures folder, image N is the pair
// "N.pdf" (the picture placed on pages) and "N.txt" (its label on the first line, then the a, b,
// c and d of the matrix it had when last placed, one number a line). The label is how a placed
// signature is recognised on a page; the matrix lets the next placement look like the last one.
#pragma once
#include <string>
#include <vector>

struct SignatureImage {
  std::string name;                      // the PDF file's name without ".pdf"
  float matrix[6] = {1, 0, 0, 1, 0, 0};  // a b c d from the text file; e f kept in memory only
  std::string label;                     // the text file's first line (at most 99 bytes)
};

// The two files of image name in folder.
std::string SignatureImagePdfPath(const std::string& folder, const std::string& name);
std::string SignatureImageTextPath(const std::string& folder, const std::string& name);

// The text file's lines into image: its label (the first line, without its line end, at most 99
// bytes) and the four numbers after it; the numbers the text lacks read as 0.
void ReadSignatureImageText(const std::string& text, SignatureImage* image);

// Every "*.pdf" of folder as an image, sorted by name; a missing or unreadable text file gives an
// empty label and missing numbers read as 0 (a new image's file holds the identity). An absent
// folder gives no images.
std::vector<SignatureImage> LoadSignatureImages(const std::string& folder);

// Whether name may name an image: the files are made from it inside the folder, so a name that is
// empty, holds a path separator or "..", or a control character, is refused (it could name a file
// outside the folder or none at all), as is one longer than 511 bytes.
bool IsAcceptableSignatureImageName(const std::string& name);
// How many images of the list are called name (each asks before it is replaced).
int CountSignatureImagesNamed(const std::vector<SignatureImage>& images, const std::string& name);
// The name proposed for an image made from the file at path: its file name without the extension
// (a name without one is kept whole).
std::string ProposedSignatureImageName(const std::string& path);

// The text file of a new image: the PDF's ModDate (empty: the file stays empty) and the identity.
std::string NewSignatureImageText(const std::string& modDate);
// The text file after a placement: the label, then a b c d with two decimals, one a line.
std::string SignaturePlacementText(const std::string& label, const float matrix[4]);
// The placement after a transform of a placed image: the stored matrix followed by the transform
// (the PDF product stored × transform), e and f of the result kept.
void ComposeSignaturePlacement(const float stored[6], const float transform[6], float out[6]);
// Writes text as the file at path (replacing it); false when it cannot be written.
bool WriteSignatureImageFile(const std::string& path, const std::string& text);
