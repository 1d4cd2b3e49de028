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

// Every "*.pdf" of folder as an image, sorted by name; a missing or unreadable text file gives an
// empty label and missing numbers read as 0 (a new image's file holds the identity). An absent
// folder gives no images.
std::vector<SignatureImage> LoadSignatureImages(const std::string& folder);
