// HarfBuzz, opened when text is first shaped.
//
// Only text of complex scripts is shaped, and most runs meet none, yet loading the library with
// every program (and GLib and Graphite with it) cost a few per cent of a short tvtool run. So the
// programs do not link it: the HarfBuzz functions the engine calls are defined here, and each
// looks its real function up in the library the first time it is called. Without the library no
// buffer or font can be made, and the calls answer as HarfBuzz does for its empty objects: no
// glyphs, an invalid direction and script, so the text is laid out unshaped.
#include <hb-ft.h>
#include <hb.h>

#include "platform/library.h"

namespace {

#ifndef TAVELO_HARFBUZZ_LIBRARY
#define TAVELO_HARFBUZZ_LIBRARY "libharfbuzz.so.0"
#endif

const PlatformLibrary& harfbuzzLibrary() {
  static const PlatformLibrary library = platformLibraryOpen(TAVELO_HARFBUZZ_LIBRARY);
  return library;
}

template <typename F>
F harfbuzzFunction(const char* name) {
  return reinterpret_cast<F>(platformLibrarySymbol(harfbuzzLibrary(), name));
}

}  // namespace

// Calls the real function with the arguments; without it runs the statements of failure.
#define TAVELO_HB_CALL(name, failure, ...)                                \
  static const auto real = harfbuzzFunction<decltype(&name)>(#name);     \
  if (real) return real(__VA_ARGS__);                                     \
  failure

extern "C" {

hb_buffer_t* hb_buffer_create(void) { TAVELO_HB_CALL(hb_buffer_create, return nullptr;); }
void hb_buffer_destroy(hb_buffer_t* buffer) { TAVELO_HB_CALL(hb_buffer_destroy, return;, buffer); }

hb_bool_t hb_buffer_allocation_successful(hb_buffer_t* buffer) {
  TAVELO_HB_CALL(hb_buffer_allocation_successful, return false;, buffer);
}

void hb_buffer_add_utf16(hb_buffer_t* buffer, const uint16_t* text, int textLength, unsigned int itemOffset,
                         int itemLength) {
  TAVELO_HB_CALL(hb_buffer_add_utf16, return;, buffer, text, textLength, itemOffset, itemLength);
}

void hb_buffer_guess_segment_properties(hb_buffer_t* buffer) {
  TAVELO_HB_CALL(hb_buffer_guess_segment_properties, return;, buffer);
}

hb_direction_t hb_buffer_get_direction(const hb_buffer_t* buffer) {
  TAVELO_HB_CALL(hb_buffer_get_direction, return HB_DIRECTION_INVALID;, buffer);
}

hb_script_t hb_buffer_get_script(const hb_buffer_t* buffer) {
  TAVELO_HB_CALL(hb_buffer_get_script, return HB_SCRIPT_INVALID;, buffer);
}

hb_glyph_info_t* hb_buffer_get_glyph_infos(hb_buffer_t* buffer, unsigned int* length) {
  TAVELO_HB_CALL(hb_buffer_get_glyph_infos, if (length) *length = 0; return nullptr;, buffer, length);
}

hb_glyph_position_t* hb_buffer_get_glyph_positions(hb_buffer_t* buffer, unsigned int* length) {
  TAVELO_HB_CALL(hb_buffer_get_glyph_positions, if (length) *length = 0; return nullptr;, buffer, length);
}

void hb_shape(hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features, unsigned int featureCount) {
  TAVELO_HB_CALL(hb_shape, return;, font, buffer, features, featureCount);
}

hb_font_t* hb_ft_font_create(FT_Face face, hb_destroy_func_t destroy) {
  TAVELO_HB_CALL(hb_ft_font_create, return nullptr;, face, destroy);
}

void hb_ft_font_set_load_flags(hb_font_t* font, int flags) {
  TAVELO_HB_CALL(hb_ft_font_set_load_flags, return;, font, flags);
}

void hb_font_destroy(hb_font_t* font) { TAVELO_HB_CALL(hb_font_destroy, return;, font); }

hb_unicode_funcs_t* hb_unicode_funcs_get_default(void) {
  TAVELO_HB_CALL(hb_unicode_funcs_get_default, return nullptr;);
}

hb_script_t hb_unicode_script(hb_unicode_funcs_t* funcs, hb_codepoint_t unicode) {
  TAVELO_HB_CALL(hb_unicode_script, return HB_SCRIPT_UNKNOWN;, funcs, unicode);
}

}  // extern "C"
