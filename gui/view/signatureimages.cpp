#include "gui/view/signatureimages.h"

#include <algorithm>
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

namespace {
void readText(const std::string& path, SignatureImage* image) {
  std::string text;
  if (!dvkReadWholeFile(path.c_str(), &text)) return;
  std::istringstream lines(text);
  std::string line;
  if (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    image->label = line.substr(0, 99);
  }
  for (int i = 0; i < 4; i++) {
    // A number the file lacks reads as 0, as a damaged file would give it.
    image->matrix[i] = std::getline(lines, line) ? std::strtof(line.c_str(), nullptr) : 0.0f;
  }
}
}  // namespace

std::vector<SignatureImage> LoadSignatureImages(const std::string& folder) {
  std::vector<SignatureImage> images;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != ".pdf" || !entry.is_regular_file(error)) continue;
    SignatureImage image;
    image.name = path.stem().string();
    readText(SignatureImageTextPath(folder, image.name), &image);
    images.push_back(std::move(image));
  }
  std::sort(images.begin(), images.end(),
            [](const SignatureImage& a, const SignatureImage& b) { return a.name < b.name; });
  return images;
}
