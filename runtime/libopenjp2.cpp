// OpenJPEG, opened when the engine first decodes (or, in tests, encodes) a JPEG 2000 image.
//
// Few documents hold JPEG 2000 images, yet loading the library with every program cost a few per
// cent of a short tvtool run. So the programs do not link it: the OpenJPEG functions the engine
// calls are defined here, and each looks its real function up in the library the first time it is
// called. Without the library no codec, stream or image can be made, the version is empty (which
// the decoder's version check refuses) and every other call fails.
#include <openjpeg.h>

#include "platform/library.h"

namespace {

#ifndef TAVELO_OPENJP2_LIBRARY
// A build may name another library by defining the macro. The number in the file name matters,
// because the function types come from openjpeg.h and nothing compares them with the library at
// run time.
#define TAVELO_OPENJP2_LIBRARY "libopenjp2.so.7"
#endif

// Opens the library on the first call and keeps the result for the rest of the run. C++
// initialises a local static once even when several threads arrive together. A failed open is kept
// as well, so a library installed later is noticed only after a restart.
const PlatformLibrary& openjp2Library() {
  static const PlatformLibrary library = platformLibraryOpen(TAVELO_OPENJP2_LIBRARY);
  return library;
}

// F is the pointer type taken from the header, and the cast to it is unchecked. A null symbol
// stays null, which is what TAVELO_OPJ_CALL tests before it calls.
template <typename F>
F openjp2Function(const char* name) {
  // The symbol has to come from the opened library. The program defines the same names itself, and
  // a lookup that found one of those would make the function call itself without end.
  return reinterpret_cast<F>(platformLibrarySymbol(openjp2Library(), name));
}

}  // namespace

// Calls the real function with the arguments; without it runs the statements of failure.
#define TAVELO_OPJ_CALL(name, failure, ...)                         \
  static const auto real = openjp2Function<decltype(&name)>(#name); \
  if (real) return real(__VA_ARGS__);                               \
  failure

extern "C" {

// Here and below, the signature must agree with openjpeg.h, since C functions cannot be overloaded
// and a differing parameter list does not compile. The static pointer in the macro belongs to the
// function it expands in, so each function looks up its own name once and remembers a null result
// too.
opj_codec_t* OPJ_CALLCONV opj_create_compress(OPJ_CODEC_FORMAT format) {
  // The failure argument brings its own semicolon, as it is a whole statement pasted in after the
  // call.
  TAVELO_OPJ_CALL(opj_create_compress, return nullptr;, format);
}

opj_codec_t* OPJ_CALLCONV opj_create_decompress(OPJ_CODEC_FORMAT format) {
  TAVELO_OPJ_CALL(opj_create_decompress, return nullptr;, format);
}

OPJ_BOOL OPJ_CALLCONV opj_decode(opj_codec_t* p_decompressor, opj_stream_t* p_stream, opj_image_t* p_image) {
  TAVELO_OPJ_CALL(opj_decode, return OPJ_FALSE;, p_decompressor, p_stream, p_image);
}

// In the void functions the macro's return of a void call is valid C++, so they need no macro of
// their own.
void OPJ_CALLCONV opj_destroy_codec(opj_codec_t* p_codec) { TAVELO_OPJ_CALL(opj_destroy_codec, return;, p_codec); }

// Without the library the caller's pointer is not cleared.
void OPJ_CALLCONV opj_destroy_cstr_info(opj_codestream_info_v2_t** cstr_info) {
  TAVELO_OPJ_CALL(opj_destroy_cstr_info, return;, cstr_info);
}

OPJ_BOOL OPJ_CALLCONV opj_encode(opj_codec_t* p_codec, opj_stream_t* p_stream) {
  TAVELO_OPJ_CALL(opj_encode, return OPJ_FALSE;, p_codec, p_stream);
}

OPJ_BOOL OPJ_CALLCONV opj_end_compress(opj_codec_t* p_codec, opj_stream_t* p_stream) {
  TAVELO_OPJ_CALL(opj_end_compress, return OPJ_FALSE;, p_codec, p_stream);
}

OPJ_BOOL OPJ_CALLCONV opj_end_decompress(opj_codec_t* p_codec, opj_stream_t* p_stream) {
  TAVELO_OPJ_CALL(opj_end_decompress, return OPJ_FALSE;, p_codec, p_stream);
}

opj_codestream_info_v2_t* OPJ_CALLCONV opj_get_cstr_info(opj_codec_t* p_codec) {
  TAVELO_OPJ_CALL(opj_get_cstr_info, return nullptr;, p_codec);
}

opj_image_t* OPJ_CALLCONV opj_image_create(OPJ_UINT32 numcmpts, opj_image_cmptparm_t* cmptparms,
                                           OPJ_COLOR_SPACE clrspc) {
  TAVELO_OPJ_CALL(opj_image_create, return nullptr;, numcmpts, cmptparms, clrspc);
}

void OPJ_CALLCONV opj_image_destroy(opj_image_t* image) { TAVELO_OPJ_CALL(opj_image_destroy, return;, image); }

// The stream comes before the codec here, the reverse of opj_decode. Both handle types are void
// pointers in openjpeg.h, so the compiler does not notice swapped arguments.
OPJ_BOOL OPJ_CALLCONV opj_read_header(opj_stream_t* p_stream, opj_codec_t* p_codec, opj_image_t** p_image) {
  TAVELO_OPJ_CALL(opj_read_header, return OPJ_FALSE;, p_stream, p_codec, p_image);
}

OPJ_BOOL OPJ_CALLCONV opj_set_decode_area(opj_codec_t* p_codec, opj_image_t* p_image, OPJ_INT32 p_start_x,
                                          OPJ_INT32 p_start_y, OPJ_INT32 p_end_x, OPJ_INT32 p_end_y) {
  TAVELO_OPJ_CALL(opj_set_decode_area, return OPJ_FALSE;, p_codec, p_image, p_start_x, p_start_y, p_end_x, p_end_y);
}

// Without the library the structure is left unwritten and the call cannot report it, so its fields
// hold only what the caller put there.
void OPJ_CALLCONV opj_set_default_decoder_parameters(opj_dparameters_t* parameters) {
  TAVELO_OPJ_CALL(opj_set_default_decoder_parameters, return;, parameters);
}

void OPJ_CALLCONV opj_set_default_encoder_parameters(opj_cparameters_t* parameters) {
  TAVELO_OPJ_CALL(opj_set_default_encoder_parameters, return;, parameters);
}

OPJ_BOOL OPJ_CALLCONV opj_set_error_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data) {
  TAVELO_OPJ_CALL(opj_set_error_handler, return OPJ_FALSE;, p_codec, p_callback, p_user_data);
}

OPJ_BOOL OPJ_CALLCONV opj_set_info_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data) {
  TAVELO_OPJ_CALL(opj_set_info_handler, return OPJ_FALSE;, p_codec, p_callback, p_user_data);
}

OPJ_BOOL OPJ_CALLCONV opj_set_warning_handler(opj_codec_t* p_codec, opj_msg_callback p_callback, void* p_user_data) {
  TAVELO_OPJ_CALL(opj_set_warning_handler, return OPJ_FALSE;, p_codec, p_callback, p_user_data);
}

OPJ_BOOL OPJ_CALLCONV opj_setup_decoder(opj_codec_t* p_codec, opj_dparameters_t* parameters) {
  TAVELO_OPJ_CALL(opj_setup_decoder, return OPJ_FALSE;, p_codec, parameters);
}

OPJ_BOOL OPJ_CALLCONV opj_setup_encoder(opj_codec_t* p_codec, opj_cparameters_t* parameters, opj_image_t* image) {
  TAVELO_OPJ_CALL(opj_setup_encoder, return OPJ_FALSE;, p_codec, parameters, image);
}

// The image stands between codec and stream here, while opj_encode and opj_end_compress take only
// the two handles.
OPJ_BOOL OPJ_CALLCONV opj_start_compress(opj_codec_t* p_codec, opj_image_t* p_image, opj_stream_t* p_stream) {
  TAVELO_OPJ_CALL(opj_start_compress, return OPJ_FALSE;, p_codec, p_image, p_stream);
}

opj_stream_t* OPJ_CALLCONV opj_stream_create(OPJ_SIZE_T p_buffer_size, OPJ_BOOL p_is_input) {
  TAVELO_OPJ_CALL(opj_stream_create, return nullptr;, p_buffer_size, p_is_input);
}

opj_stream_t* OPJ_CALLCONV opj_stream_create_default_file_stream(const char* fname, OPJ_BOOL p_is_read_stream) {
  TAVELO_OPJ_CALL(opj_stream_create_default_file_stream, return nullptr;, fname, p_is_read_stream);
}

void OPJ_CALLCONV opj_stream_destroy(opj_stream_t* p_stream) { TAVELO_OPJ_CALL(opj_stream_destroy, return;, p_stream); }

void OPJ_CALLCONV opj_stream_set_read_function(opj_stream_t* p_stream, opj_stream_read_fn p_function) {
  TAVELO_OPJ_CALL(opj_stream_set_read_function, return;, p_stream, p_function);
}

void OPJ_CALLCONV opj_stream_set_seek_function(opj_stream_t* p_stream, opj_stream_seek_fn p_function) {
  TAVELO_OPJ_CALL(opj_stream_set_seek_function, return;, p_stream, p_function);
}

void OPJ_CALLCONV opj_stream_set_skip_function(opj_stream_t* p_stream, opj_stream_skip_fn p_function) {
  TAVELO_OPJ_CALL(opj_stream_set_skip_function, return;, p_stream, p_function);
}

// The library calls p_function to release p_data when the stream is destroyed. Without the library
// neither is stored, and p_data stays with the caller.
void OPJ_CALLCONV opj_stream_set_user_data(opj_stream_t* p_stream, void* p_data,
                                           opj_stream_free_user_data_fn p_function) {
  TAVELO_OPJ_CALL(opj_stream_set_user_data, return;, p_stream, p_data, p_function);
}

void OPJ_CALLCONV opj_stream_set_user_data_length(opj_stream_t* p_stream, OPJ_UINT64 data_length) {
  TAVELO_OPJ_CALL(opj_stream_set_user_data_length, return;, p_stream, data_length);
}

// The macro gets no arguments for the call here, so it expands to real(). The fallback is a
// literal, not null, so text functions can take it.
const char* OPJ_CALLCONV opj_version(void) { TAVELO_OPJ_CALL(opj_version, return "";); }

}  // extern "C"
