// The picture commands of the object selection on the page view: the properties of the first
// selected image, the selected images written to picture files, and the tag of an image.
#pragma once
#include <cstdint>

#include <wx/string.h>

class COrvaloUnekView;
struct ZPVisual;

// Filter indexes of the extract dialog (from 1) and the picture formats they write.
enum : int {
  EXTRACT_FILTER_PNG = 1,
  EXTRACT_FILTER_JPEG = 2,
  EXTRACT_FILTER_TIFF = 3,
  EXTRACT_FILTER_BMP = 4,
};
enum : int { EXTRACT_FORMAT_BMP = 3 };  // after the image writer's JPEG 0, TIFF 1, PNG 2

// Extract images (3421) and image attributes (4760): the Object mode with a selection of this
// view's document that holds an image (in Select, Clip and Form groups too; for extracting, also a
// path filled with an image pattern), while the document allows copying or filling forms.
bool ImageCommandState(const COrvaloUnekView& view, unsigned id);

// The filter the extract dialog starts with from the kept "Image Dialog"/"Image Format": "1" to
// "4", anything else (or nothing) the first.
int ExtractFilterFromProfile(const wxString& kept);
// The proposed name: "image from BASE-NAME" for one image, "image from BASE-PAGE" (PAGE from 1)
// for several.
wxString ExtractImagesProposal(const wxString& base, const wxString& imageName, int32_t count, int32_t page);
// The file of image index of count under the chosen name and filter: the name itself for one
// image, "NAME INDEX" for several, with the filter's extension unless it ends so (any case); the
// writer's format code to *format.
wxString ExtractImagePath(const wxString& chosen, int32_t index, int32_t count, int filter, int* format);

// The picture properties dialog for the first selected image of the current page (modal).
void ShowImageProps(COrvaloUnekView& view);
// The selected images (groups expanded) through ExtractImages.
void ExtractSelectedImages(COrvaloUnekView& view);
// Asks for a file name (a prefix for several images) and a picture type, writes each image, and
// says which failed; the chosen type is kept for the next time. The images written.
int ExtractImages(COrvaloUnekView& view, ZPVisual** images, int32_t count);
// The image attributes dialog for the first selected image.
void OpenImageAttributes(COrvaloUnekView& view);
