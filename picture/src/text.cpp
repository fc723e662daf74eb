/*
 * Turns a string and a font specification into placed glyphs and draws them through Cairo. Text
 * that a built-in face's table covers is laid out from that table; other text gets a face for each
 * character, resolved directions, runs put in visual order, and HarfBuzz shaping run by run. Both
 * ways fill the same line of runs, whose glyphs are in visual order and whose clusters are in
 * logical order. Drawing and the mapping of glyphs back to characters rely on that contract.
 * HarfBuzz fonts, Cairo faces and fontconfig's lists are made on first use and then kept.
 */
#include <tavimo/picture/text.h>

#include "facefiles.h"
#include "facetables.h"
#include "textface.h"

#include <tavimo/encoder.h>
#include <tavimo/picture/picture.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace tavimo::text {

namespace {

// Guards the program's own faces and the Cairo faces made on demand. Taken
// after the shaper's own lock, never before it.
std::mutex& faceMutex() {
    // Not recursive: code that holds it must not call hbFont, cairoFace, builtInLineFace or
    // letteringFace, since each of them takes it.
    static std::mutex mutex;
    return mutex;
}

// HarfBuzz's font of the face at index in a blob of bytes, or null when the
// bytes are no face.
hb_font_t* fontOn(hb_blob_t* blob, int index) {
    // HarfBuzz answers unreadable bytes with an empty face, not null, so the glyph count is the
    // test. The font keeps its own reference to the face, which is why the face can be let go
    // here.
    hb_face_t* hbFace = hb_face_create(blob, unsigned(index));
    hb_font_t* font = hb_face_get_glyph_count(hbFace) == 0 ? nullptr : hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    return font;
}

// A face read by HarfBuzz from a blob of its bytes, or null when the bytes
// are no face.
Face* faceOn(hb_blob_t* blob, int index) {
    // The blob stays the caller's to destroy; the face made from it holds its own reference.
    hb_font_t* font = fontOn(blob, index);
    if (!font)
        return nullptr;
    auto* face = new Face;
    face->shaper = font;
    face->unitsPerEm = hb_face_get_upem(hb_font_get_face(font));
    hb_font_extents_t extents{};
    if (hb_font_get_h_extents(face->shaper, &extents)) {
        face->ascender = extents.ascender;
        // HarfBuzz counts the descender downwards as negative, while a Face keeps it as a positive
        // distance: -200 is stored as 200.
        face->descender = -extents.descender;
    } else {
        // Without horizontal metrics the em is split 80 to 20, so 1000 units per em give 800 above
        // the baseline and 200 below.
        face->ascender = 0.8 * face->unitsPerEm;
        face->descender = 0.2 * face->unitsPerEm;
    }
    face->index = index;
    return face;
}

// A face of the program's own, from its table; its bytes in memory are read
// by HarfBuzz only when shaping needs them.
Face* builtInFace(const faces::FaceFile& file) {
    // The bytes are pointed to, not copied, so they must outlive the face. Metrics come from the
    // table; hbFont and cairoFace open the bytes later.
    auto* face = new Face;
    face->table = file.table;
    face->unitsPerEm = file.table->unitsPerEm;
    face->ascender = file.table->ascender;
    face->descender = file.table->descender;
    face->bytes = file.begin;
    face->length = std::size_t(file.end - file.begin);
    face->name = std::string(file.fileName);
    return face;
}

// Heights 'a' to 'f' give 0 to 5; any other character counts as 'd', which is 3.
int heightIndex(char height) {
    return height >= 'a' && height <= 'f' ? height - 'a' : 3;
}

} // namespace

// The program's faces are never released: Cairo surfaces may hold on to
// them until the process ends.
const Face& builtInLineFace() {
    std::lock_guard lock(faceMutex());
    static Face* face = builtInFace(faces::lineFaceFile());
    return *face;
}

// Slots 0 to 5 are Family::AB by height, 6 to 11 the other family, so height 'c' of the latter is
// 6 + 2 = 8. hrFaceFiles must list its files in this same order.
const Face& letteringFace(Family family, char height) {
    std::lock_guard lock(faceMutex());
    static std::array<Face*, 12> loaded{};
    const std::size_t index = (family == Family::AB ? 0 : 6) + std::size_t(heightIndex(height));
    if (!loaded[index])
        loaded[index] = builtInFace(faces::hrFaceFiles()[index]);
    return *loaded[index];
}

// The font is made once and stored in the face, even through a const reference, hence the lock.
// The read-only blob uses the bytes in place, and destroying it drops only this function's
// reference. After a failure the field is still null, so the next call tries again and throws
// again.
hb_font_t* hbFont(const Face& face) {
    std::lock_guard lock(faceMutex());
    if (!face.shaper) {
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face.bytes),
                                         unsigned(face.length), HB_MEMORY_MODE_READONLY, nullptr,
                                         nullptr);
        face.shaper = fontOn(blob, face.index);
        hb_blob_destroy(blob);
        if (!face.shaper)
            throw PictureError("The face " + face.name + " cannot be read.");
    }
    return face.shaper;
}

// The language has a bearing on the route taken: shapeFromTable declines a font whose language
// differs from its table's.
FontSpec humanReadableLineFont(double size) {
    FontSpec font;
    font.face = &builtInLineFace();
    font.size = size;
    font.language = "en";
    return font;
}

// Returns 0, the missing-character glyph, when the face lacks the character. A face with a table
// is looked up without HarfBuzz; one without a table must already have its shaper font, as those
// from faceOn do.
unsigned glyphOf(const Face& face, char32_t c) {
    if (face.table) {
        const faces::MappedCharacter* entry = faces::findCharacter(*face.table, c);
        return entry ? entry->glyph : 0;
    }
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(face.shaper, hb_codepoint_t(c), &glyph) ? unsigned(glyph) : 0;
}

// FreeType reads a memory face in place, so its bytes must stay valid as long as the returned
// face. The caller owns the result.
FT_Face openFreeTypeFace(FT_Library library, const Face& face) {
    FT_Face ft = nullptr;
    const FT_Error error =
        face.bytes ? FT_New_Memory_Face(library, face.bytes, FT_Long(face.length), face.index, &ft)
                   : FT_New_Face(library, face.file.c_str(), face.index, &ft);
    if (error != 0)
        throw PictureError("The face " + face.name + " cannot be read.");
    return ft;
}

// Cairo does not take over the FreeType face, which must live as long as the Cairo face; both are
// kept here until the process ends. One FreeType library serves all faces, and its use here is
// serialised by the lock.
cairo_font_face_t* cairoFace(const Face& face) {
    std::lock_guard lock(faceMutex());
    if (!face.cairo) {
        static FT_Library library = nullptr;
        if (!library && FT_Init_FreeType(&library) != 0)
            throw PictureError("The font library cannot be started.");
        face.cairo = cairo_ft_font_face_create_for_ft_face(openFreeTypeFace(library, face),
                                                           FT_LOAD_NO_HINTING);
    }
    return face.cairo;
}

// The result runs parallel to run.glyphs. A cluster's whole text goes to one of its glyphs and the
// others stay empty; a cluster without glyphs leaves its text out.
std::vector<std::u32string> glyphTexts(const ShapedRun& run) {
    std::vector<std::u32string> texts(run.glyphs.size());
    const std::u32string text = FromUtf8(run.text);
    // Clusters in logical order; a backward run's glyphs from the end.
    std::size_t at = 0; // characters of text
    std::size_t glyph = 0;
    std::string one;
    for (const auto& [bytes, glyphs] : run.clusters) {
        std::u32string characters;
        // Clusters count UTF-8 bytes but the text is now in whole characters, so each is encoded
        // again to learn its length: an "é" uses up 2 bytes.
        for (int b = 0; b < bytes && at < text.size(); ++at) {
            one.clear();
            AppendUtf8(text[at], one);
            b += int(one.size());
            characters += text[at];
        }
        if (glyphs > 0) {
            // Glyphs are counted in logical order here and turned into visual positions. In a
            // backward run of 5 glyphs whose first cluster has 2, last is 1 and the visual
            // position is 5 - 1 - 1 = 3, the leftmost of that cluster's glyphs 3 and 4.
            const std::size_t last = glyph + std::size_t(glyphs) - 1;
            const std::size_t visual = run.backward ? run.glyphs.size() - 1 - last : last;
            if (visual < texts.size())
                texts[visual] = std::move(characters);
        }
        glyph += std::size_t(glyphs);
    }
    return texts;
}

namespace {

// The faces fontconfig offers for one pattern, best first, and which of them
// draws each character asked for so far (-1: none); or one face of the
// program's own, which draws every character (alone: its missing-character
// glyph for those it lacks).
struct Candidates {
    // Kept as long as the entry, because faceFor and faceAt go on reading its patterns.
    FcFontSet* fonts = nullptr;
    std::vector<int> loaded; // face index of each font, -1 not yet, -2 not loadable
    std::unordered_map<char32_t, int> faceOf;
    // An index into Impl::faces, or -1. It also sets the ascent and descent of the whole line.
    int primary = -1;
    int pinned = -1; // the face file asked for, first
    bool alone = false;
};

// The joiners U+200C and U+200D and the variation selectors count as marks too, so that they can
// stay in the face and direction of the character before them.
bool isMark(hb_unicode_funcs_t* funcs, char32_t c) {
    switch (hb_unicode_general_category(funcs, c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return c == 0x200D || c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F);
    }
}

// Strong direction of a character: 1 right to left, 0 left to right, -1 none.
int strongDirection(hb_unicode_funcs_t* funcs, char32_t c) {
    // Spaces, punctuation and ASCII digits belong to no single script and so have no direction of
    // their own. Decimal digits of a right-to-left script still run left to right.
    const hb_script_t script = hb_unicode_script(funcs, c);
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN)
        return -1;
    const auto category = hb_unicode_general_category(funcs, c);
    if (category == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER)
        return 0;
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL ? 1 : 0;
}

} // namespace

struct TextShaper::Impl {
    // Guards all the members below, the shared HarfBuzz buffer among them, so one text at a time
    // is shaped through HarfBuzz.
    std::mutex mutex;
    hb_buffer_t* buffer = nullptr;
    // A face's id is its index here. Faces are only appended, so the ids held by the maps and by
    // Candidates stay valid.
    std::vector<const Face*> faces;
    // Failed files are kept too, as -1, so they are not opened again.
    std::map<std::pair<std::string, int>, int> faceByFile;
    std::map<const Face*, int> idOfFace;
    std::map<std::tuple<std::string, bool, bool>, Candidates> patterns;
    std::map<const Face*, Candidates> own;
    std::map<std::pair<const Face*, long>, hb_font_t*> scaledFonts;
    bool fontconfigStarted = false;

    // fontconfig and the shaping buffer are started when first needed: text
    // in a face of the program's own loads no fontconfig.
    Impl() = default;
    // Faces are never released: Cairo surfaces and fonts may outlive a run.

    int idOf(const Face* face) {
        const auto found = idOfFace.find(face);
        if (found != idOfFace.end())
            return found->second;
        const int id = int(faces.size());
        faces.push_back(face);
        idOfFace.emplace(face, id);
        return id;
    }

    // A face's font at a scale of its own (units per em: the face's own).
    hb_font_t* scaledFont(const Face* face, long scale) {
        // HarfBuzz rounds positions to whole units of the font's scale, so a scale of size times
        // subdivisions puts them on that grid: size 8 with 100 subdivisions gives a scale of 800
        // and steps of 1/100.
        if (scale <= 0 || scale == long(face->unitsPerEm))
            return hbFont(*face);
        hb_font_t*& font = scaledFonts[{face, scale}];
        if (!font) {
            font = hb_font_create(hb_font_get_face(hbFont(*face)));
            hb_font_set_scale(font, int(scale), int(scale));
        }
        return font;
    }

    int loadFace(const char* file, int index) {
        const auto key = std::make_pair(std::string(file), index);
        const auto found = faceByFile.find(key);
        if (found != faceByFile.end())
            return found->second;
        int id = -1;
        // A file that cannot be read yields an empty blob, in which faceOn finds no glyphs; the id
        // then stays -1.
        hb_blob_t* blob = hb_blob_create_from_file(file);
        if (Face* face = faceOn(blob, index)) {
            face->file = file;
            const char* slash = std::strrchr(file, '/');
            face->name = slash ? slash + 1 : file;
            id = idOf(face);
        }
        hb_blob_destroy(blob);
        faceByFile.emplace(key, id);
        return id;
    }

    // Size and language are not part of the key, as they do not affect which faces are offered.
    // The returned reference stays valid when entries are added, because a std::map does not move
    // its elements.
    Candidates& candidates(const FontSpec& font) {
        if (font.face) {
            Candidates& c = own[font.face];
            if (!c.alone) {
                c.alone = true;
                c.primary = c.pinned = idOf(font.face);
            }
            return c;
        }
        if (!fontconfigStarted) {
            FcInit();
            fontconfigStarted = true;
        }
        // The line break keeps family and file apart: "A" with "Bc" and "AB" with "c" would
        // otherwise share a key.
        const auto key = std::make_tuple(font.family + '\n' + font.file, font.bold, font.italic);
        auto found = patterns.find(key);
        if (found != patterns.end())
            return found->second;
        Candidates& c = patterns[key];
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(font.family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // FcFontSort expects a pattern that has been through both substitutions, the
        // configuration's first and then the defaults.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Untrimmed (FcFalse), so fonts that add no new characters stay in the list as fallbacks,
        // for instance when an earlier file cannot be loaded.
        c.fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        if (c.fonts)
            c.loaded.assign(std::size_t(c.fonts->nfont), -1);
        // The best match leads unless a named file loads, which then takes its place. If that file
        // fails, pinned is -1 and the fontconfig list serves alone.
        c.primary = faceAt(c, 0);
        if (!font.file.empty()) {
            c.pinned = loadFace(font.file.c_str(), 0);
            if (c.pinned >= 0)
                c.primary = c.pinned;
        }
        return c;
    }

    // Turns a position in the fontconfig list into a face id, loading the file on first request.
    // The stored -2 marks a failure so that it is not retried; callers see just -1.
    int faceAt(Candidates& c, int i) {
        if (!c.fonts || i >= c.fonts->nfont)
            return -1;
        if (c.loaded[std::size_t(i)] == -1) {
            FcChar8* file = nullptr;
            int index = 0;
            FcPatternGetInteger(c.fonts->fonts[i], FC_INDEX, 0, &index);
            int id = -2;
            if (FcPatternGetString(c.fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                const int loaded = loadFace(reinterpret_cast<const char*>(file), index);
                if (loaded >= 0)
                    id = loaded;
            }
            c.loaded[std::size_t(i)] = id;
        }
        return c.loaded[std::size_t(i)] >= 0 ? c.loaded[std::size_t(i)] : -1;
    }

    // The first face of the pattern's list that has c, or -1.
    int faceFor(Candidates& c, char32_t ch) {
        // Answers are cached with their failures, so a character no font has searches the list
        // once. The pinned face is asked before the list.
        const auto found = c.faceOf.find(ch);
        if (found != c.faceOf.end())
            return found->second;
        int id = -1;
        if (hasChar(c.pinned, ch))
            id = c.pinned;
        if (id < 0 && c.fonts) {
            for (int i = 0; i < c.fonts->nfont; ++i) {
                FcCharSet* set = nullptr;
                // fontconfig's own character set is checked first, so a font file is opened only
                // when it is said to have the character. If loading fails, the search goes on to
                // the next font.
                if (FcPatternGetCharSet(c.fonts->fonts[i], FC_CHARSET, 0, &set) != FcResultMatch ||
                    !FcCharSetHasChar(set, FcChar32(ch)))
                    continue;
                id = faceAt(c, i);
                if (id >= 0)
                    break;
            }
        }
        c.faceOf.emplace(ch, id);
        return id;
    }

    bool hasChar(int face, char32_t ch) const {
        return face >= 0 && glyphOf(*faces[std::size_t(face)], ch) != 0;
    }

    // The face of every character (-1: none has it; -3: skipped, a control).
    void assignFaces(std::u32string_view text, Candidates& c, std::vector<int>& faceOf,
                     std::u32string& missing) {
        hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
        faceOf.assign(text.size(), -1);
        if (c.alone) {
            // A face of the program's own has no fallback: each character, controls included, is
            // assigned to it, and those it lacks are drawn as glyph 0 and reported once.
            for (std::size_t i = 0; i < text.size(); ++i) {
                faceOf[i] = c.primary;
                if (!hasChar(c.primary, text[i]) && missing.find(text[i]) == std::u32string::npos)
                    missing.push_back(text[i]);
            }
            return;
        }
        // The last face that was found. Marks and spaces prefer it, so a space does not break a
        // run; a character without a face leaves it unchanged.
        int previous = -1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char32_t ch = text[i];
            // Controls, line breaks and tabs among them, are dropped without being reported as
            // missing.
            if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) {
                faceOf[i] = -3;
                continue;
            }
            int id = -1;
            if (isMark(funcs, ch) && hasChar(previous, ch))
                id = previous; // a mark stays with its base
            else if (ch == U' ' && previous >= 0 && hasChar(previous, ch))
                id = previous;
            else
                id = faceFor(c, ch);
            if (id < 0 && missing.find(ch) == std::u32string::npos)
                missing.push_back(ch);
            faceOf[i] = id;
            if (id >= 0)
                previous = id;
        }
    }
};

TextShaper::TextShaper() : impl_(std::make_unique<Impl>()) {}
TextShaper::~TextShaper() {
    // Left to the process's end: see Impl.
    (void)impl_.release();
}

// Made on first use and not deleted, so it is still there for code that runs while the process
// shuts down.
TextShaper& TextShaper::shared() {
    static TextShaper* shaper = new TextShaper;
    return *shaper;
}

// Only the choice of faces runs here, no shaping. Each missing character comes once, in order of
// first appearance.
std::u32string TextShaper::missingCharacters(std::string_view utf8, const FontSpec& font) {
    const std::u32string text = FromUtf8(utf8);
    std::lock_guard lock(impl_->mutex);
    std::vector<int> faceOf;
    std::u32string missing;
    impl_->assignFaces(text, impl_->candidates(font), faceOf, missing);
    return missing;
}

ShapedLine TextShaper::shape(std::string_view utf8, const FontSpec& font) {
    return shape(FromUtf8(utf8), font);
}

namespace {

// HarfBuzz's scaling of a value in font units to a font of scale units per
// em: 16.16 fixed point, rounded half up.
long scaledUnits(int value, std::int64_t multiplier) {
    // With 1000 units per em scaled to 800 the multiplier is 52428, and 500 becomes (26214000 +
    // 32768) >> 16 = 400. The 64-bit product leaves room for large scales.
    return long((value * multiplier + 32768) >> 16);
}

// Text wholly of a face's simple characters, in the language its pairs were
// measured in, laid out from its table (facetables.h) as HarfBuzz lays it
// out, without HarfBuzz: each character its glyph at its advance plus the
// pair's adjustment, at the font's size or on its grid of subdivisions.
bool shapeFromTable(std::u32string_view text, const FontSpec& font, ShapedLine& line) {
    // Needs font.face to be set. Each refusal comes before the line is first written to, so the
    // caller can go on with the same line through HarfBuzz.
    const Face& face = *font.face;
    const faces::FaceTable* table = face.table;
    if (!table || table->language.empty() || table->language != font.language)
        return false;
    std::vector<unsigned> glyphs(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const faces::MappedCharacter* entry = faces::findCharacter(*table, text[i]);
        // A single character that is unmapped or not simple sends the whole text to HarfBuzz.
        if (!entry || !entry->simple)
            return false;
        glyphs[i] = entry->glyph;
    }
    line.ascent = face.ascender * font.size / face.unitsPerEm;
    line.descent = face.descender * font.size / face.unitsPerEm;
    // An empty text still has its ascent and descent, but no run.
    if (text.empty())
        return true;
    // Without subdivisions, an advance of 500 in a 1000-unit em at size 8 is 500 * 0.008 = 4. With
    // 100 subdivisions it is first scaled to 400 grid units and then multiplied by 1/100, giving 4
    // as well but rounded to the grid.
    double scale = font.size / face.unitsPerEm;
    std::int64_t multiplier = 0;
    if (font.subdivisions > 0) {
        // As the shaper's scaled fonts: none below one unit or at the em.
        const long units = std::lround(font.size * font.subdivisions);
        if (units > 0 && units != long(face.unitsPerEm))
            multiplier = (std::int64_t(units) << 16) / table->unitsPerEm;
        scale = 1.0 / font.subdivisions;
    }
    const auto points = [&font](double value) {
        return font.wholePointAdvances ? std::round(value) : value;
    };
    ShapedRun run;
    run.face = &face;
    double pen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned glyph = glyphs[i];
        const int advance = table->glyphs[glyph].advance;
        const int adjustment =
            i + 1 < text.size() ? faces::pairAdjustment(*table, glyph, glyphs[i + 1]) : 0;
        // Advance and adjustment are rounded separately: scaled values of 10.4 and 0.4 give 10 + 0
        // = 10, where rounding their sum would give 11.
        const long xAdvance = multiplier ? scaledUnits(advance, multiplier) +
                                               (adjustment ? scaledUnits(adjustment, multiplier) : 0)
                                         : long(advance + adjustment);
        run.glyphs.push_back({glyph, pen + points(0 * scale), -points(0 * scale)});
        // Whole-point rounding applies to each advance, not to the total: two advances of 4.4 move
        // the pen by 8, not 9.
        pen += points(double(xAdvance) * scale);
        const std::size_t before = run.text.size();
        AppendUtf8(text[i], run.text);
        // One character to one glyph, with the byte count taken from how much the run's text grew,
        // so the clusters cover that text exactly.
        run.clusters.push_back({int(run.text.size() - before), 1});
    }
    line.runs.push_back(std::move(run));
    line.width = pen;
    return true;
}

} // namespace

ShapedLine TextShaper::shape(std::u32string_view text, const FontSpec& font) {
    ShapedLine line;
    line.size = font.size;
    // This route takes no lock, as it only reads the face's table. The other one needs the lock
    // for the shared buffer and the caches.
    if (font.face && shapeFromTable(text, font, line))
        return line;
    std::lock_guard lock(impl_->mutex);
    if (!impl_->buffer)
        impl_->buffer = hb_buffer_create();
    Candidates& c = impl_->candidates(font);
    // The primary face alone decides the line's height, even where fallback faces draw some
    // characters. With no face at all the size is split 80 to 20.
    if (c.primary >= 0) {
        const Face* primary = impl_->faces[std::size_t(c.primary)];
        line.ascent = primary->ascender * font.size / primary->unitsPerEm;
        line.descent = primary->descender * font.size / primary->unitsPerEm;
    } else {
        line.ascent = 0.8 * font.size;
        line.descent = 0.2 * font.size;
    }
    std::vector<int> faceOf;
    impl_->assignFaces(text, c, faceOf, line.missing);
    const hb_language_t language = font.language.empty()
                                       ? HB_LANGUAGE_INVALID
                                       : hb_language_from_string(font.language.c_str(), -1);

    // Directions: strong characters their own, the others those of the
    // strong characters around them when both agree, else the paragraph's.
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    std::vector<int> direction(text.size(), -1);
    int paragraph = -1;
    // The first strong character sets the paragraph's direction; a text without any, such as a row
    // of digits, runs left to right.
    for (std::size_t i = 0; i < text.size(); ++i) {
        direction[i] = strongDirection(funcs, text[i]);
        if (paragraph < 0 && direction[i] >= 0)
            paragraph = direction[i];
    }
    if (paragraph < 0)
        paragraph = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (direction[i] >= 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && direction[end] < 0)
            ++end;
        // In a left-to-right paragraph, a space between two Hebrew letters becomes right to left,
        // while one between a Hebrew and a Latin letter falls back to left to right. The ends of
        // the text count as the paragraph's direction.
        const int before = i > 0 ? direction[i - 1] : paragraph;
        const int after = end < text.size() ? direction[end] : paragraph;
        const int resolved = before == after ? before : paragraph;
        for (std::size_t k = i; k < end; ++k)
            direction[k] = resolved;
        i = end;
    }
    // Combining marks take their base's direction.
    for (std::size_t i = 1; i < text.size(); ++i)
        if (isMark(funcs, text[i]))
            direction[i] = direction[i - 1];

    // Runs of one face and direction (and script), in logical order.
    struct Item {
        // A half-open range of character indices into the whole text.
        std::size_t start, end;
        int face;
        int direction;
        hb_script_t script;
    };
    std::vector<Item> items;
    hb_script_t lastScript = HB_SCRIPT_COMMON;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character without a face gets no glyph. The gap it leaves also ends the current item,
        // because the next character no longer follows on from its end.
        if (faceOf[i] < 0)
            continue;
        // Neutral characters take the script last seen, so punctuation does not split a run.
        // Leading ones stay COMMON until a real script arrives and the item adopts it: "(ab"
        // becomes one Latin item.
        hb_script_t script = hb_unicode_script(funcs, text[i]);
        if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
            script == HB_SCRIPT_UNKNOWN)
            script = lastScript;
        else
            lastScript = script;
        if (!items.empty() && items.back().end == i && items.back().face == faceOf[i] &&
            items.back().direction == direction[i] &&
            (items.back().script == script || items.back().script == HB_SCRIPT_COMMON)) {
            items.back().end = i + 1;
            if (items.back().script == HB_SCRIPT_COMMON)
                items.back().script = script;
        } else {
            items.push_back({i, i + 1, faceOf[i], direction[i], script});
        }
    }

    // Visual order: runs of a level above the paragraph's reversed, levels
    // being the paragraph's direction and, in a right-to-left paragraph,
    // left-to-right runs one higher.
    std::vector<int> level(items.size());
    for (std::size_t k = 0; k < items.size(); ++k)
        level[k] = paragraph == 0 ? items[k].direction : (items[k].direction == 1 ? 1 : 2);
    std::vector<std::size_t> order(items.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // In a right-to-left paragraph with items R0 L1 L2 the levels are 1, 2, 2. Level 2 gives R0 L2
    // L1, then level 1 reverses all to L1 L2 R0, so the left-to-right items keep their reading
    // order. The higher level must go first.
    for (int l = 2; l >= 1; --l) {
        for (std::size_t k = 0; k < order.size();) {
            if (level[order[k]] < l) {
                ++k;
                continue;
            }
            std::size_t end = k;
            while (end < order.size() && level[order[end]] >= l)
                ++end;
            std::reverse(order.begin() + std::ptrdiff_t(k), order.begin() + std::ptrdiff_t(end));
            k = end;
        }
    }

    hb_buffer_t* buffer = impl_->buffer;
    double pen = 0;
    for (const std::size_t k : order) {
        const Item& item = items[k];
        const Face* face = impl_->faces[std::size_t(item.face)];
        hb_buffer_clear_contents(buffer);
        // The whole text is passed with the item's range, so HarfBuzz sees the neighbouring
        // characters as context, which joining scripts need, and cluster values are indices into
        // the whole text. The grouping below depends on that.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                            int(text.size()), unsigned(item.start), int(item.end - item.start));
        hb_buffer_set_direction(buffer, item.direction == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer,
                             item.script == HB_SCRIPT_COMMON ? HB_SCRIPT_LATIN : item.script);
        if (language != HB_LANGUAGE_INVALID)
            hb_buffer_set_language(buffer, language);
        // Fills in only what is still unset, which here is the language when the font names none.
        hb_buffer_guess_segment_properties(buffer);
        hb_font_t* shaper = hbFont(*face);
        double scale = font.size / face->unitsPerEm;
        if (font.subdivisions > 0) {
            shaper = impl_->scaledFont(face, std::lround(font.size * font.subdivisions));
            scale = 1.0 / font.subdivisions;
        }
        hb_shape(shaper, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);

        ShapedRun run;
        run.face = face;
        run.backward = item.direction == 1;
        for (std::size_t i = item.start; i < item.end; ++i)
            AppendUtf8(text[i], run.text);
        const auto points = [&font](double value) {
            return font.wholePointAdvances ? std::round(value) : value;
        };
        for (unsigned g = 0; g < count; ++g) {
            // HarfBuzz measures y upwards and Cairo downwards, hence the minus sign.
            run.glyphs.push_back({infos[g].codepoint, pen + points(positions[g].x_offset * scale),
                                  -points(positions[g].y_offset * scale)});
            pen += points(positions[g].x_advance * scale);
        }
        // Clusters in logical order: glyphs of one cluster value together,
        // the text from that value to the next cluster's.
        std::vector<std::pair<unsigned, int>> groups; // cluster value, glyphs
        // HarfBuzz returns a right-to-left run in visual order, so walking it from the end makes
        // the cluster values rise, as the ranges below require.
        for (unsigned n = 0; n < count; ++n) {
            const unsigned g = run.backward ? count - 1 - n : n;
            if (!groups.empty() && groups.back().first == infos[g].cluster)
                ++groups.back().second;
            else
                groups.push_back({infos[g].cluster, 1});
        }
        for (std::size_t q = 0; q < groups.size(); ++q) {
            const std::size_t from = groups[q].first;
            // A ligature of the first two characters has cluster 0 and the next one cluster 2, so
            // it covers characters 0 and 1 with one glyph. The last cluster reaches to the item's
            // end.
            const std::size_t to = q + 1 < groups.size() ? groups[q + 1].first : item.end;
            int bytes = 0;
            for (std::size_t i = from; i < to && i < text.size(); ++i) {
                std::string one;
                AppendUtf8(text[i], one);
                bytes += int(one.size());
            }
            run.clusters.push_back({bytes, groups[q].second});
        }
        line.runs.push_back(std::move(run));
    }
    line.width = pen;
    return line;
}

// The point (x, y) is the line's start on the baseline, since the ascent is not added. The scale
// applies to the glyph positions and the font size alike, so the layout is enlarged without
// shaping again.
void TextShaper::draw(cairo_t* cr, const ShapedLine& line, double x, double y, double scale) const {
    if (line.runs.empty())
        return;
    cairo_save(cr);
    // With hinting off, glyph shapes and metrics stay proportional at any scale and agree with the
    // unhinted positions from shaping.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    // cairoFace takes the face lock inside this one, which is the order the two locks must keep.
    std::lock_guard lock(impl_->mutex);
    for (const ShapedRun& run : line.runs) {
        glyphs.clear();
        clusters.clear();
        for (const PlacedGlyph& g : run.glyphs)
            glyphs.push_back({g.index, x + g.x * scale, y + g.y * scale});
        int bytes = 0;
        int count = 0;
        for (const auto& [b, n] : run.clusters) {
            clusters.push_back({b, n});
            bytes += b;
            count += n;
        }
        cairo_set_font_face(cr, cairoFace(*run.face));
        cairo_set_font_size(cr, line.size * scale);
        // Cairo puts the context into an error state when clusters do not cover all the bytes and
        // glyphs, so the sums are checked first. With clusters, surfaces that can store text, such
        // as PDF, keep it with the glyphs; otherwise the glyphs are drawn alone.
        if (bytes == int(run.text.size()) && count == int(glyphs.size()))
            cairo_show_text_glyphs(cr, run.text.data(), int(run.text.size()), glyphs.data(),
                                   int(glyphs.size()), clusters.data(), int(clusters.size()),
                                   run.backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD
                                                : cairo_text_cluster_flags_t(0));
        else
            cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    }
    cairo_restore(cr);
}

std::string describeCharacters(std::u32string_view characters) {
    std::string out;
    for (const char32_t c : characters) {
        if (!out.empty())
            out += ", ";
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
        out += code;
        // Controls are listed by code alone, as printing them could upset the message: a tab gives
        // "U+0009", an é gives "U+00E9 (é)".
        if (c >= 0x20 && !(c >= 0x7F && c < 0xA0)) {
            out += " (";
            AppendUtf8(c, out);
            out += ")";
        }
    }
    return out;
}

} // namespace tavimo::text
