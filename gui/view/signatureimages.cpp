/*
 * Lists, reads and writes pairs of files that share a stem: a PDF, and a text file with a label
 * line and four numbers. LoadSignatureImages walks the folder and has ReadSignatureImageText fill
 * each image; NewSignatureImageText and SignaturePlacementText make the text that
 * WriteSignatureImageFile stores. The path functions only join their arguments, so a new name has
 * to pass IsAcceptableSignatureImageName before a path is built from it.
 */
#include "gui/view/signatureimages.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "runtime/file.h"

std::string SignatureImagePdfPath(const std::string& folder, const std::string& name) {
  return folder + "/" + name + ".pdf";
}

std::string SignatureImageTextPath(const std::string& folder, const std::string& name) {
  return folder + "/" + name + ".txt";
}

void ReadSignatureImageText(const std::string& text, SignatureImage* image) {
  std::istringstream lines(text);
  std::string line;
  if (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    image->label = line.substr(0, 99);
  }
  for (int i = 0; i < 4; i++) {
    // A number the file lacks reads as 0, as a damaged file would give it; read for any locale
    // (the window's may write "0,5" and stop at "0.5").
    float value = 0;
    if (std::getline(lines, line)) {
      const char* begin = line.c_str();
      const char* end = begin + line.size();
      while (begin < end && (*begin == ' ' || *begin == '\t')) begin++;
      // from_chars accepts neither leading blanks nor a plus sign, so both are skipped first. What
      // follows the number is ignored: "0.5\r" gives 0.5.
      if (begin < end && *begin == '+') begin++;
      if (std::from_chars(begin, end, value).ec != std::errc()) value = 0;
    }
    image->matrix[i] = value;
  }
}

std::vector<SignatureImage> LoadSignatureImages(const std::string& folder) {
  std::vector<SignatureImage> images;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != ".pdf" || !entry.is_regular_file(error)) continue;
    SignatureImage image;
    image.name = path.stem().string();
    std::string text;
    // An image whose text cannot be read is still listed, with the struct's defaults: no label and
    // the identity matrix. A text that is there but empty is parsed and gives four zeros.
    if (dvkReadWholeFile(SignatureImageTextPath(folder, image.name).c_str(), &text)) ReadSignatureImageText(text, &image);
    images.push_back(std::move(image));
  }
  std::sort(images.begin(), images.end(),
            [](const SignatureImage& a, const SignatureImage& b) { return a.name < b.name; });
  return images;
}

bool IsAcceptableSignatureImageName(const std::string& name) {
  if (name.empty() || name.size() > 511) return false;
  if (name.find("..") != std::string::npos) return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  return true;
}

int CountSignatureImagesNamed(const std::vector<SignatureImage>& images, const std::string& name) {
  return int(std::count_if(images.begin(), images.end(), [&](const SignatureImage& i) { return i.name == name; }));
}

std::string ProposedSignatureImageName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = file.find_last_of('.');
  // A leading dot is part of the name, not an extension.
  if (dot != std::string::npos && dot > 0) file.erase(dot);
  return file;
}

std::string NewSignatureImageText(const std::string& modDate) {
  if (modDate.empty()) return std::string();
  // The date takes the label line, so reading this text back gives it as the label.
  return modDate + "\n1\n0\n0\n1\n";
}

std::string SignaturePlacementText(const std::string& label, const float matrix[4]) {
  std::string text = label + "\n";
  for (int i = 0; i < 4; i++) {
    // Written for any locale: "1,5" would read back as 1.
    char number[64];
    const auto end = std::to_chars(number, number + sizeof number, double(matrix[i]), std::chars_format::fixed, 2);
    std::string value(number, end.ptr);
    // -0.004 rounds to "-0.00"; the sign is dropped so that zero has one spelling.
    if (value == "-0.00") value = "0.00";
    text += value + "\n";
  }
  return text;
}

void ComposeSignaturePlacement(const float stored[6], const float transform[6], float out[6]) {
  // Computed into locals first, so out may be the same array as stored or transform. With stored e
  // = 10 and a transform that doubles and then shifts by 5, e becomes 10 * 2 + 5 = 25.
  const float a = stored[0] * transform[0] + stored[1] * transform[2];
  const float b = stored[0] * transform[1] + stored[1] * transform[3];
  const float c = stored[2] * transform[0] + stored[3] * transform[2];
  const float d = stored[2] * transform[1] + stored[3] * transform[3];
  const float e = stored[4] * transform[0] + stored[5] * transform[2] + transform[4];
  const float f = stored[4] * transform[1] + stored[5] * transform[3] + transform[5];
  out[0] = a, out[1] = b, out[2] = c, out[3] = d, out[4] = e, out[5] = f;
}

bool WriteSignatureImageFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the condition so that the file is closed even after a short write; its
  // result counts because buffered bytes may fail only then.
  return std::fclose(file) == 0 && written;
}
