// The libraries of the picture module that not every run needs, loaded when
// first called instead of at program start: libpng (PNG files; it brings zlib),
// FreeType and HarfBuzz (text), fontconfig (finding the human-readable line's
// font), libjpeg and giflib (JPEG and GIF files), Cairo (PDF, SVG and EPS
// files). A program that sets its TAVIMO_LOAD_ON_USE property links these
// definitions in place of the libraries, so an SVG file loads none of them and
// a PNG with its line libpng and FreeType alone; a short run's start-up is
// mostly the loading and relocation of libraries (tavimo-encode).
//
// Each function below has the name and type the library's header declares (a
// different type would not compile) and calls the library's own function,
// found with dlsym in the library opened by its soname on first use. A
// library that cannot be opened is a PictureError naming it.
#include <tavimo/picture/picture.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include <gif_lib.h>
#include <hb.h>
#include <jpeglib.h>
#include <png.h>

namespace {

// A shared library as the forwarding functions see it: the name to open it by and, once open, its
// handle. The functions of one library share one object and reach it through symbol(), so
// whichever is called first opens the library and the others only look up their names. Nothing
// here calls dlclose: the forwarding functions keep the addresses they found in static variables,
// and unloading the library would leave those pointing at code that is no longer mapped.
struct Library {
    // Just the pointer is kept, so the text has to last as long as the program, as a string
    // literal does. It must not be null, since symbol() builds its error messages from it. dlopen
    // gets it unchanged: a name without a slash is searched for in the loader's library
    // directories, while one with a slash would be taken as a path.
    const char* soname;
    // Null means that the library has not been opened yet or that the last attempt failed. The
    // default lets the objects below be written with the soname alone. symbol() is the one place
    // that sets it, and after a success it keeps its value until the process ends.
    void* handle = nullptr;
};

// The sonames of the libraries the program was built with.
Library libpng{TAVIMO_SONAME_PNG};
// Several FreeType functions below have a parameter called library, the same word as the macro's
// first parameter. They do not collide, because macro arguments are not searched again for
// parameter names: the body becomes symbol(freetype, ...) whatever the function's own parameters
// are called. What would collide is a function parameter named like one of these objects, as it
// would hide the object inside the body. An object called png, for example, would be hidden in
// png_write_row, whose first parameter has that name.
Library freetype{TAVIMO_SONAME_FREETYPE};
// Shared by the buffer, font, face, blob, drawing and Unicode functions of HarfBuzz below. Objects
// made by one of them are handed to others, such as a buffer from hb_buffer_create that goes to
// hb_shape and then to hb_buffer_destroy, so they must all be found through the same handle and
// thus in the same copy of the library.
Library harfbuzz{TAVIMO_SONAME_HARFBUZZ};
// Fontconfig itself depends on FreeType, so opening it can bring FreeType into the process while
// freetype.handle is still null. That does no harm: the first FT_ call still goes through dlopen,
// and for a soname that is already loaded the loader returns the existing copy instead of mapping
// a second one.
Library fontconfig{TAVIMO_SONAME_FONTCONFIG};
// The macro turns the function's name into the string that dlsym looks for, so an entry must give
// the name the library exports and not a convenience macro of its header. That is why
// jpeg_CreateCompress is listed: jpeg_create_compress is a macro in jpeglib.h that calls it with
// the header's version and structure size. The library compares both with its own values, so the
// soname has to belong to the same binary interface as the header compiled here.
Library jpeg{TAVIMO_SONAME_JPEG};
// What giflib allocates has to go back to giflib: the GifFileType from EGifOpenFileHandle ends in
// EGifCloseFile, and a map from GifMakeMapObject in GifFreeMapObject. With one handle for them
// all, allocation and release take place in the same library.
Library gif{TAVIMO_SONAME_GIF};
// One soname serves the drawing functions, the PDF, SVG and PostScript surfaces and the FreeType
// font faces. cairo_ft_font_face_create_for_ft_face takes an FT_Face that the caller got through
// the freetype object above, and Cairo then works on that structure with the FreeType it is linked
// to. The two fit together because the loader keeps one copy for a soname, whichever of the two
// libraries is opened first.
Library cairo{TAVIMO_SONAME_CAIRO};

// Returns the address of the named function, opening the library first if need be, or throws a
// PictureError; it never returns null. The macro calls it from the initializer of a static local
// variable, so it runs once for a forwarding function that succeeds. If it throws, that variable
// stays uninitialized and the next call of the same function tries again. The result is untyped:
// the macro casts it to the type of the forwarding definition, and nothing at run time checks that
// type against the library.
void* symbol(Library& library, const char* name) {
    // This makes the cost fall in steps. The first png_create_write_struct_2 runs both dlopen and
    // dlsym; a png_create_info_struct after it finds the handle set and runs dlsym alone; a second
    // png_write_row does not come here at all, since its static variable already holds the
    // address.
    if (!library.handle) {
        // RTLD_NOW resolves the library's undefined functions before dlopen returns. A dependency
        // that lacks one is therefore reported here as an ordinary failure, whereas with lazy
        // binding the process would end at the first call that needs it. RTLD_LOCAL keeps the
        // library's names out of the global scope, so libraries opened later do not bind to them
        // by accident. The library's own dependencies are loaded along with it, as zlib is for
        // libpng.
        library.handle = ::dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
        // A failure leaves the handle null, so it is not remembered: a later call into the same
        // library tries dlopen again and can succeed if the library has become available by then.
        // The other libraries are not affected, since each has its own object.
        if (!library.handle) {
            // dlerror describes the latest failure of the dl functions and clears it when read, so
            // it is read once, directly after the dlopen, and kept in a variable. A second call
            // inside the message below would return null.
            const char* why = ::dlerror();
            // The loader's text usually says which file was missing, and that may be a dependency
            // and not the library itself, so it is worth keeping beside the soname. The fallback
            // is needed because dlerror may return null, which must not be appended to a
            // std::string. The text is copied into the exception, so it does not matter that a
            // later dl call may overwrite the loader's buffer.
            throw tavimo::PictureError("The library " + std::string(library.soname) +
                                       " cannot be loaded: " + (why ? why : "not found"));
        }
    }
    // Searching through the handle is essential. dlsym then looks in this library and its
    // dependencies and not in the program, which has a forwarding function of the very same name.
    // A search of the global scope, as with RTLD_DEFAULT, could find that forwarding function,
    // which would then call itself without end. The name must be spelled exactly as exported;
    // extern "C" functions such as these have no C++ name mangling.
    void* function = ::dlsym(library.handle, name);
    // Null is taken to mean that the name is missing, which is right for functions, as they have
    // no null address. This happens when the installed library has the expected soname but lacks a
    // function that the header declares. The program still starts, and the error comes with the
    // first call of that function. The handle stays set, so the library's other functions remain
    // usable.
    if (!function)
        throw tavimo::PictureError("The library " + std::string(library.soname) + " has no " +
                                   name + ".");
    // POSIX lets a function's address travel as a void pointer, which the macro's reinterpret_cast
    // relies on. The address stays valid for the rest of the run because the library is never
    // closed, so the caller may keep it.
    return function;
}

} // namespace

// One forwarding definition: library, return type, name, parameters, arguments.
#define TAVIMO_ON_USE(library, result, name, parameters, arguments)                                \
    extern "C" result name parameters {                                                            \
        using Function = result(*) parameters;                                                     \
        static const auto function = reinterpret_cast<Function>(symbol(library, #name));           \
        return function arguments;                                                                 \
    }

// libpng
TAVIMO_ON_USE(libpng, png_structp, png_create_write_struct_2,
              (png_const_charp version, png_voidp errorData, png_error_ptr error,
               png_error_ptr warning, png_voidp memoryData, png_malloc_ptr allocate,
               png_free_ptr release),
              (version, errorData, error, warning, memoryData, allocate, release))
TAVIMO_ON_USE(libpng, png_infop, png_create_info_struct, (png_const_structrp png), (png))
TAVIMO_ON_USE(libpng, void, png_destroy_write_struct, (png_structpp png, png_infopp info),
              (png, info))
TAVIMO_ON_USE(libpng, png_voidp, png_get_error_ptr, (png_const_structrp png), (png))
TAVIMO_ON_USE(libpng, void, png_init_io, (png_structrp png, png_FILE_p file), (png, file))
TAVIMO_ON_USE(libpng, void, png_set_IHDR,
              (png_const_structrp png, png_inforp info, png_uint_32 width, png_uint_32 height,
               int depth, int colour, int interlace, int compression, int filter),
              (png, info, width, height, depth, colour, interlace, compression, filter))
TAVIMO_ON_USE(libpng, void, png_set_compression_level, (png_structrp png, int level), (png, level))
TAVIMO_ON_USE(libpng, void, png_set_compression_strategy, (png_structrp png, int strategy),
              (png, strategy))
TAVIMO_ON_USE(libpng, void, png_set_compression_window_bits, (png_structrp png, int bits),
              (png, bits))
TAVIMO_ON_USE(libpng, void, png_set_compression_mem_level, (png_structrp png, int level),
              (png, level))
TAVIMO_ON_USE(libpng, void, png_set_filter, (png_structrp png, int method, int filters),
              (png, method, filters))
TAVIMO_ON_USE(libpng, void, png_write_info, (png_structrp png, png_const_inforp info), (png, info))
TAVIMO_ON_USE(libpng, void, png_write_row, (png_structrp png, png_const_bytep row), (png, row))
TAVIMO_ON_USE(libpng, void, png_write_end, (png_structrp png, png_inforp info), (png, info))

// FreeType
TAVIMO_ON_USE(freetype, FT_Error, FT_Init_FreeType, (FT_Library * library), (library))
TAVIMO_ON_USE(freetype, FT_Error, FT_Done_FreeType, (FT_Library library), (library))
TAVIMO_ON_USE(freetype, FT_Error, FT_New_Face,
              (FT_Library library, const char* path, FT_Long index, FT_Face* face),
              (library, path, index, face))
TAVIMO_ON_USE(freetype, FT_Error, FT_New_Memory_Face,
              (FT_Library library, const FT_Byte* base, FT_Long size, FT_Long index, FT_Face* face),
              (library, base, size, index, face))
TAVIMO_ON_USE(freetype, FT_Error, FT_Done_Face, (FT_Face face), (face))
TAVIMO_ON_USE(freetype, FT_Error, FT_Set_Char_Size,
              (FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height, FT_UInt x, FT_UInt y),
              (face, width, height, x, y))
TAVIMO_ON_USE(freetype, FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt glyph, FT_Int32 flags),
              (face, glyph, flags))
TAVIMO_ON_USE(freetype, void, FT_Outline_Translate, (const FT_Outline* outline, FT_Pos x, FT_Pos y),
              (outline, x, y))
TAVIMO_ON_USE(freetype, void, FT_Bitmap_Init, (FT_Bitmap * bitmap), (bitmap))
TAVIMO_ON_USE(freetype, FT_Error, FT_Outline_Get_Bitmap,
              (FT_Library library, FT_Outline* outline, const FT_Bitmap* bitmap),
              (library, outline, bitmap))
TAVIMO_ON_USE(freetype, void, FT_Set_Transform, (FT_Face face, FT_Matrix* matrix, FT_Vector* delta),
              (face, matrix, delta))

// HarfBuzz
TAVIMO_ON_USE(harfbuzz, hb_buffer_t*, hb_buffer_create, (void), ())
TAVIMO_ON_USE(harfbuzz, void, hb_buffer_destroy, (hb_buffer_t * buffer), (buffer))
TAVIMO_ON_USE(harfbuzz, void, hb_buffer_clear_contents, (hb_buffer_t * buffer), (buffer))
TAVIMO_ON_USE(harfbuzz, void, hb_buffer_add_utf32,
              (hb_buffer_t * buffer, const uint32_t* text, int length, unsigned int offset,
               int itemLength),
              (buffer, text, length, offset, itemLength))
TAVIMO_ON_USE(harfbuzz, void, hb_buffer_set_direction,
              (hb_buffer_t * buffer, hb_direction_t direction), (buffer, direction))
TAVIMO_ON_USE(harfbuzz, void, hb_buffer_set_script, (hb_buffer_t * buffer, hb_script_t script),
              (buffer, script))
TAVIMO_ON_USE(harfbuzz, void, hb_buffer_set_language,
              (hb_buffer_t * buffer, hb_language_t language), (buffer, language))
TAVIMO_ON_USE(harfbuzz, hb_language_t, hb_language_from_string, (const char* text, int length),
              (text, length))
TAVIMO_ON_USE(harfbuzz, void, hb_shape,
              (hb_font_t * font, hb_buffer_t* buffer, const hb_feature_t* features,
               unsigned int count),
              (font, buffer, features, count))
TAVIMO_ON_USE(harfbuzz, unsigned int, hb_buffer_get_length, (const hb_buffer_t* buffer), (buffer))
TAVIMO_ON_USE(harfbuzz, hb_glyph_info_t*, hb_buffer_get_glyph_infos,
              (hb_buffer_t * buffer, unsigned int* length), (buffer, length))
TAVIMO_ON_USE(harfbuzz, hb_glyph_position_t*, hb_buffer_get_glyph_positions,
              (hb_buffer_t * buffer, unsigned int* length), (buffer, length))
TAVIMO_ON_USE(harfbuzz, void, hb_font_destroy, (hb_font_t * font), (font))
TAVIMO_ON_USE(harfbuzz, hb_blob_t*, hb_blob_create_from_file, (const char* path), (path))
TAVIMO_ON_USE(harfbuzz, void, hb_blob_destroy, (hb_blob_t * blob), (blob))
TAVIMO_ON_USE(harfbuzz, hb_face_t*, hb_face_create, (hb_blob_t * blob, unsigned int index),
              (blob, index))
TAVIMO_ON_USE(harfbuzz, void, hb_face_destroy, (hb_face_t * face), (face))
TAVIMO_ON_USE(harfbuzz, hb_font_t*, hb_font_create, (hb_face_t * face), (face))
TAVIMO_ON_USE(harfbuzz, hb_blob_t*, hb_blob_create,
              (const char* data, unsigned int length, hb_memory_mode_t mode, void* user_data,
               hb_destroy_func_t destroy),
              (data, length, mode, user_data, destroy))
TAVIMO_ON_USE(harfbuzz, const char*, hb_blob_get_data, (hb_blob_t * blob, unsigned int* length),
              (blob, length))
TAVIMO_ON_USE(harfbuzz, hb_blob_t*, hb_face_reference_table, (const hb_face_t* face, hb_tag_t tag),
              (face, tag))
TAVIMO_ON_USE(harfbuzz, unsigned int, hb_face_get_upem, (const hb_face_t* face), (face))
TAVIMO_ON_USE(harfbuzz, hb_bool_t, hb_font_get_nominal_glyph,
              (hb_font_t * font, hb_codepoint_t unicode, hb_codepoint_t* glyph),
              (font, unicode, glyph))
TAVIMO_ON_USE(harfbuzz, hb_bool_t, hb_font_get_glyph_name,
              (hb_font_t * font, hb_codepoint_t glyph, char* name, unsigned int size),
              (font, glyph, name, size))
TAVIMO_ON_USE(harfbuzz, hb_position_t, hb_font_get_glyph_h_advance,
              (hb_font_t * font, hb_codepoint_t glyph), (font, glyph))
TAVIMO_ON_USE(harfbuzz, hb_bool_t, hb_font_get_glyph_extents,
              (hb_font_t * font, hb_codepoint_t glyph, hb_glyph_extents_t* extents),
              (font, glyph, extents))
TAVIMO_ON_USE(harfbuzz, void, hb_font_get_glyph_shape,
              (hb_font_t * font, hb_codepoint_t glyph, hb_draw_funcs_t* funcs, void* data),
              (font, glyph, funcs, data))
TAVIMO_ON_USE(harfbuzz, hb_draw_funcs_t*, hb_draw_funcs_create, (void), ())
TAVIMO_ON_USE(harfbuzz, void, hb_draw_funcs_set_move_to_func,
              (hb_draw_funcs_t * funcs, hb_draw_move_to_func_t func, void* data,
               hb_destroy_func_t destroy),
              (funcs, func, data, destroy))
TAVIMO_ON_USE(harfbuzz, void, hb_draw_funcs_set_line_to_func,
              (hb_draw_funcs_t * funcs, hb_draw_line_to_func_t func, void* data,
               hb_destroy_func_t destroy),
              (funcs, func, data, destroy))
TAVIMO_ON_USE(harfbuzz, void, hb_draw_funcs_set_quadratic_to_func,
              (hb_draw_funcs_t * funcs, hb_draw_quadratic_to_func_t func, void* data,
               hb_destroy_func_t destroy),
              (funcs, func, data, destroy))
TAVIMO_ON_USE(harfbuzz, void, hb_draw_funcs_set_cubic_to_func,
              (hb_draw_funcs_t * funcs, hb_draw_cubic_to_func_t func, void* data,
               hb_destroy_func_t destroy),
              (funcs, func, data, destroy))
TAVIMO_ON_USE(harfbuzz, void, hb_draw_funcs_set_close_path_func,
              (hb_draw_funcs_t * funcs, hb_draw_close_path_func_t func, void* data,
               hb_destroy_func_t destroy),
              (funcs, func, data, destroy))
// The text shaper (text.h): faces, directions and scripts.
TAVIMO_ON_USE(harfbuzz, void, hb_buffer_guess_segment_properties, (hb_buffer_t * buffer), (buffer))
TAVIMO_ON_USE(harfbuzz, hb_bool_t, hb_font_get_h_extents,
              (hb_font_t * font, hb_font_extents_t* extents), (font, extents))
TAVIMO_ON_USE(harfbuzz, unsigned, hb_face_get_glyph_count, (const hb_face_t* face), (face))
TAVIMO_ON_USE(harfbuzz, hb_face_t*, hb_font_get_face, (hb_font_t * font), (font))
TAVIMO_ON_USE(harfbuzz, void, hb_font_set_scale, (hb_font_t * font, int x_scale, int y_scale),
              (font, x_scale, y_scale))
TAVIMO_ON_USE(harfbuzz, hb_direction_t, hb_script_get_horizontal_direction, (hb_script_t script),
              (script))
TAVIMO_ON_USE(harfbuzz, hb_unicode_funcs_t*, hb_unicode_funcs_get_default, (void), ())
TAVIMO_ON_USE(harfbuzz, hb_unicode_general_category_t, hb_unicode_general_category,
              (hb_unicode_funcs_t * funcs, hb_codepoint_t c), (funcs, c))
TAVIMO_ON_USE(harfbuzz, hb_script_t, hb_unicode_script,
              (hb_unicode_funcs_t * funcs, hb_codepoint_t c), (funcs, c))

// fontconfig
TAVIMO_ON_USE(fontconfig, FcPattern*, FcPatternCreate, (void), ())
TAVIMO_ON_USE(fontconfig, void, FcPatternDestroy, (FcPattern * pattern), (pattern))
TAVIMO_ON_USE(fontconfig, FcBool, FcPatternAddString,
              (FcPattern * pattern, const char* object, const FcChar8* text),
              (pattern, object, text))
TAVIMO_ON_USE(fontconfig, FcBool, FcPatternAddInteger,
              (FcPattern * pattern, const char* object, int value), (pattern, object, value))
TAVIMO_ON_USE(fontconfig, FcResult, FcPatternGetString,
              (const FcPattern* pattern, const char* object, int n, FcChar8** text),
              (pattern, object, n, text))
TAVIMO_ON_USE(fontconfig, FcResult, FcPatternGetInteger,
              (const FcPattern* pattern, const char* object, int n, int* value),
              (pattern, object, n, value))
TAVIMO_ON_USE(fontconfig, FcBool, FcConfigSubstitute,
              (FcConfig * config, FcPattern* pattern, FcMatchKind kind), (config, pattern, kind))
TAVIMO_ON_USE(fontconfig, void, FcDefaultSubstitute, (FcPattern * pattern), (pattern))
TAVIMO_ON_USE(fontconfig, FcBool, FcInit, (void), ())
TAVIMO_ON_USE(fontconfig, FcBool, FcPatternAddBool,
              (FcPattern * pattern, const char* object, FcBool value), (pattern, object, value))
TAVIMO_ON_USE(fontconfig, FcResult, FcPatternGetCharSet,
              (const FcPattern* pattern, const char* object, int n, FcCharSet** set),
              (pattern, object, n, set))
TAVIMO_ON_USE(fontconfig, FcBool, FcCharSetHasChar, (const FcCharSet* set, FcChar32 c), (set, c))
TAVIMO_ON_USE(fontconfig, FcFontSet*, FcFontSort,
              (FcConfig * config, FcPattern* pattern, FcBool trim, FcCharSet** csp,
               FcResult* result),
              (config, pattern, trim, csp, result))

// libjpeg
TAVIMO_ON_USE(jpeg, struct jpeg_error_mgr*, jpeg_std_error, (struct jpeg_error_mgr * error),
              (error))
TAVIMO_ON_USE(jpeg, void, jpeg_CreateCompress, (j_compress_ptr cinfo, int version, size_t size),
              (cinfo, version, size))
TAVIMO_ON_USE(jpeg, void, jpeg_destroy_compress, (j_compress_ptr cinfo), (cinfo))
TAVIMO_ON_USE(jpeg, void, jpeg_stdio_dest, (j_compress_ptr cinfo, FILE* file), (cinfo, file))
TAVIMO_ON_USE(jpeg, void, jpeg_set_defaults, (j_compress_ptr cinfo), (cinfo))
TAVIMO_ON_USE(jpeg, void, jpeg_set_quality, (j_compress_ptr cinfo, int quality, boolean baseline),
              (cinfo, quality, baseline))
TAVIMO_ON_USE(jpeg, void, jpeg_start_compress, (j_compress_ptr cinfo, boolean tables),
              (cinfo, tables))
TAVIMO_ON_USE(jpeg, JDIMENSION, jpeg_write_scanlines,
              (j_compress_ptr cinfo, JSAMPARRAY rows, JDIMENSION count), (cinfo, rows, count))
TAVIMO_ON_USE(jpeg, void, jpeg_finish_compress, (j_compress_ptr cinfo), (cinfo))

// giflib
TAVIMO_ON_USE(gif, GifFileType*, EGifOpenFileHandle, (const int fd, int* error), (fd, error))
TAVIMO_ON_USE(gif, int, EGifPutScreenDesc,
              (GifFileType * file, const int width, const int height, const int colorRes,
               const int background, const ColorMapObject* map),
              (file, width, height, colorRes, background, map))
TAVIMO_ON_USE(gif, int, EGifPutImageDesc,
              (GifFileType * file, const int left, const int top, const int width, const int height,
               const bool interlace, const ColorMapObject* map),
              (file, left, top, width, height, interlace, map))
TAVIMO_ON_USE(gif, int, EGifPutLine, (GifFileType * file, GifPixelType* line, int length),
              (file, line, length))
TAVIMO_ON_USE(gif, int, EGifCloseFile, (GifFileType * file, int* error), (file, error))
TAVIMO_ON_USE(gif, const char*, GifErrorString, (int error), (error))
TAVIMO_ON_USE(gif, ColorMapObject*, GifMakeMapObject, (int count, const GifColorType* colours),
              (count, colours))
TAVIMO_ON_USE(gif, void, GifFreeMapObject, (ColorMapObject * map), (map))

// Cairo
TAVIMO_ON_USE(cairo, cairo_t*, cairo_create, (cairo_surface_t * target), (target))
TAVIMO_ON_USE(cairo, void, cairo_destroy, (cairo_t * cr), (cr))
TAVIMO_ON_USE(cairo, void, cairo_save, (cairo_t * cr), (cr))
TAVIMO_ON_USE(cairo, void, cairo_restore, (cairo_t * cr), (cr))
TAVIMO_ON_USE(cairo, void, cairo_clip, (cairo_t * cr), (cr))
TAVIMO_ON_USE(cairo, void, cairo_fill, (cairo_t * cr), (cr))
TAVIMO_ON_USE(cairo, void, cairo_new_path, (cairo_t * cr), (cr))
TAVIMO_ON_USE(cairo, void, cairo_show_page, (cairo_t * cr), (cr))
TAVIMO_ON_USE(cairo, void, cairo_rectangle,
              (cairo_t * cr, double x, double y, double width, double height),
              (cr, x, y, width, height))
TAVIMO_ON_USE(cairo, void, cairo_set_source_rgb,
              (cairo_t * cr, double red, double green, double blue), (cr, red, green, blue))
TAVIMO_ON_USE(cairo, void, cairo_set_font_face, (cairo_t * cr, cairo_font_face_t* face), (cr, face))
TAVIMO_ON_USE(cairo, void, cairo_show_glyphs,
              (cairo_t * cr, const cairo_glyph_t* glyphs, int count), (cr, glyphs, count))
TAVIMO_ON_USE(cairo, void, cairo_set_font_options,
              (cairo_t * cr, const cairo_font_options_t* options), (cr, options))
TAVIMO_ON_USE(cairo, void, cairo_set_font_size, (cairo_t * cr, double size), (cr, size))
TAVIMO_ON_USE(cairo, void, cairo_show_text_glyphs,
              (cairo_t * cr, const char* utf8, int utf8Length, const cairo_glyph_t* glyphs,
               int glyphCount, const cairo_text_cluster_t* clusters, int clusterCount,
               cairo_text_cluster_flags_t flags),
              (cr, utf8, utf8Length, glyphs, glyphCount, clusters, clusterCount, flags))
TAVIMO_ON_USE(cairo, cairo_font_options_t*, cairo_font_options_create, (void), ())
TAVIMO_ON_USE(cairo, void, cairo_font_options_destroy, (cairo_font_options_t * options), (options))
TAVIMO_ON_USE(cairo, void, cairo_font_options_set_hint_metrics,
              (cairo_font_options_t * options, cairo_hint_metrics_t metrics), (options, metrics))
TAVIMO_ON_USE(cairo, void, cairo_font_options_set_hint_style,
              (cairo_font_options_t * options, cairo_hint_style_t style), (options, style))
TAVIMO_ON_USE(cairo, cairo_status_t, cairo_font_face_set_user_data,
              (cairo_font_face_t * face, const cairo_user_data_key_t* key, void* data,
               cairo_destroy_func_t destroy),
              (face, key, data, destroy))
TAVIMO_ON_USE(cairo, void*, cairo_font_face_get_user_data,
              (cairo_font_face_t * face, const cairo_user_data_key_t* key), (face, key))
TAVIMO_ON_USE(cairo, cairo_font_face_t*, cairo_scaled_font_get_font_face,
              (cairo_scaled_font_t * font), (font))
TAVIMO_ON_USE(cairo, cairo_font_face_t*, cairo_user_font_face_create, (void), ())
TAVIMO_ON_USE(cairo, void, cairo_user_font_face_set_render_glyph_func,
              (cairo_font_face_t * face, cairo_user_scaled_font_render_glyph_func_t render),
              (face, render))
TAVIMO_ON_USE(cairo, void, cairo_set_font_matrix, (cairo_t * cr, const cairo_matrix_t* matrix),
              (cr, matrix))
TAVIMO_ON_USE(cairo, void, cairo_get_matrix, (cairo_t * cr, cairo_matrix_t* matrix), (cr, matrix))
TAVIMO_ON_USE(cairo, void, cairo_matrix_init_scale, (cairo_matrix_t * matrix, double sx, double sy),
              (matrix, sx, sy))
TAVIMO_ON_USE(cairo, cairo_surface_t*, cairo_get_target, (cairo_t * cr), (cr))
TAVIMO_ON_USE(cairo, void, cairo_identity_matrix, (cairo_t * cr), (cr))
TAVIMO_ON_USE(cairo, void, cairo_user_to_device, (cairo_t * cr, double* x, double* y), (cr, x, y))
TAVIMO_ON_USE(cairo, cairo_surface_type_t, cairo_surface_get_type, (cairo_surface_t * surface),
              (surface))
TAVIMO_ON_USE(cairo, cairo_font_face_t*, cairo_ft_font_face_create_for_ft_face,
              (FT_Face face, int flags), (face, flags))
TAVIMO_ON_USE(cairo, const char*, cairo_status_to_string, (cairo_status_t status), (status))
TAVIMO_ON_USE(cairo, void, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
TAVIMO_ON_USE(cairo, void, cairo_surface_finish, (cairo_surface_t * surface), (surface))
TAVIMO_ON_USE(cairo, cairo_status_t, cairo_surface_status, (cairo_surface_t * surface), (surface))
TAVIMO_ON_USE(cairo, cairo_surface_t*, cairo_pdf_surface_create_for_stream,
              (cairo_write_func_t write, void* closure, double width, double height),
              (write, closure, width, height))
TAVIMO_ON_USE(cairo, void, cairo_pdf_surface_set_metadata,
              (cairo_surface_t * surface, cairo_pdf_metadata_t metadata, const char* utf8),
              (surface, metadata, utf8))
TAVIMO_ON_USE(cairo, cairo_surface_t*, cairo_svg_surface_create_for_stream,
              (cairo_write_func_t write, void* closure, double width, double height),
              (write, closure, width, height))
TAVIMO_ON_USE(cairo, cairo_surface_t*, cairo_ps_surface_create_for_stream,
              (cairo_write_func_t write, void* closure, double width, double height),
              (write, closure, width, height))
TAVIMO_ON_USE(cairo, void, cairo_ps_surface_dsc_comment,
              (cairo_surface_t * surface, const char* comment), (surface, comment))
TAVIMO_ON_USE(cairo, void, cairo_ps_surface_set_eps, (cairo_surface_t * surface, cairo_bool_t eps),
              (surface, eps))
