// The C interface: a thin layer over the C++ encoder. Every entry point
// catches everything, so no exception crosses into C; results go only into
// the caller's buffers, so calls share no state.
#define TAVIMO128_BUILDING
#include "tavimo128.h"

#include <tavimo/encoder.h>

#include <tavimo/escapes.h>
#include <tavimo/modes.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include <tavimo/version.h>

namespace {

using tavimo::Mode;

// The C values of the modes; their names come from the encoder's mode table.
struct ModeEntry {
    tavimo128_mode mode;
    Mode encoderMode;
};
constexpr ModeEntry kModes[] = {
    {TAVIMO128_MODE_A, Mode::SubsetA},         {TAVIMO128_MODE_B, Mode::SubsetB},
    {TAVIMO128_MODE_C, Mode::SubsetC},         {TAVIMO128_MODE_SCC14, Mode::SCC14},
    {TAVIMO128_MODE_SSCC18, Mode::SSCC18},     {TAVIMO128_MODE_AUTO, Mode::AutoSense},
    {TAVIMO128_MODE_SHORTEST, Mode::Shortest}, {TAVIMO128_MODE_GS1, Mode::GS1},
};

const ModeEntry* FindMode(int mode) {
    for (const ModeEntry& e : kModes)
        if (e.mode == mode)
            return &e;
    return nullptr;
}

// The option flags by name; a name is compared without case and dashes.
struct OptionEntry {
    const char* name;
    unsigned flag;
};
constexpr OptionEntry kOptions[] = {
    {"UCCEAN", TAVIMO128_UCC_EAN},     {"COMPLETECHECKDIGIT", TAVIMO128_COMPLETE_CHECK_DIGIT},
    {"NOQUOTES", TAVIMO128_NO_QUOTES}, {"HUMANREADABLE", TAVIMO128_HUMAN_READABLE},
    {"ESCAPES", TAVIMO128_ESCAPES},    {"GS1UNCHECKED", TAVIMO128_GS1_UNCHECKED},
};
constexpr unsigned kAllOptions = TAVIMO128_UCC_EAN | TAVIMO128_NO_QUOTES |
                                 TAVIMO128_HUMAN_READABLE | TAVIMO128_ESCAPES |
                                 TAVIMO128_COMPLETE_CHECK_DIGIT | TAVIMO128_GS1_UNCHECKED;

// Upper case without dashes, slashes and underscores: "ucc/ean" is "UCCEAN".
std::string Folded(const char* text) {
    std::string out;
    for (; *text; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c == '-' || c == '_' || c == '/')
            continue;
        out.push_back(char(std::toupper(c)));
    }
    return out;
}

constexpr const char* kStatusTexts[] = {
    "OK",
    "Error, no data to bar code",
    "Error, a character cannot be encoded in this mode",
    "Error, only digits can be encoded in this mode",
    "Error, you must encode an even number of digits",
    "Error, a special character can't stand between the two digits of a pair",
    "Error, the data has the wrong number of digits",
    "Error, unknown special character name",
    "Error, the data cannot be encoded",
    "Error, the data is not valid UTF-8",
    "Error, a result does not fit its buffer",
    "Error, invalid argument",
    "Error, out of memory",
};

// Sets the status of result and its message: the given one, or the status text.
tavimo128_status Finish(tavimo128_result* result, tavimo128_status status,
                        std::string_view message = {}) {
    if (result) {
        result->status = status;
        if (message.empty() && status != TAVIMO128_OK)
            message = tavimo128_status_text(status);
        // Messages are short; cut at a character boundary if one ever is not.
        std::size_t n = std::min(message.size(), std::size_t(TAVIMO128_MESSAGE_SIZE - 1));
        while (n > 0 && n < message.size() && (message[n] & 0xC0) == 0x80)
            --n;
        std::memcpy(result->message, message.data(), n);
        result->message[n] = '\0';
    }
    return status;
}

// The status of an encoder failure, from its message.
tavimo128_status Classify(std::string_view message) {
    namespace msg = tavimo::msg;
    if (message == msg::NoData)
        return TAVIMO128_ERROR_NO_DATA;
    if (message == msg::OnlyNumbers)
        return TAVIMO128_ERROR_DIGITS_ONLY;
    if (message == msg::EvenDigits)
        return TAVIMO128_ERROR_ODD_DIGITS;
    if (message == msg::SplitPair)
        return TAVIMO128_ERROR_SPLIT_PAIR;
    if (message == msg::Scc14Length || message == msg::Sscc18Length)
        return TAVIMO128_ERROR_LENGTH;
    if (message.starts_with("Error: input character"))
        return TAVIMO128_ERROR_ILLEGAL_CHARACTER;
    return TAVIMO128_ERROR_DATA;
}

// Copies text with its NUL into buffer when it fits.
bool Put(std::string_view text, char* buffer, std::size_t size) {
    if (text.size() >= size)
        return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

void Clear(char* buffer, std::size_t size) {
    if (buffer && size > 0)
        buffer[0] = '\0';
}

} // namespace

extern "C" {

tavimo128_status tavimo128_encode(const char* data, size_t data_length, tavimo128_mode mode,
                                  unsigned options, char* font_string, size_t font_string_size,
                                  char* human_readable, size_t human_readable_size,
                                  tavimo128_result* result) try {
    if (!result)
        return TAVIMO128_ERROR_ARGUMENT;
    *result = tavimo128_result{};
    Clear(font_string, font_string_size);
    Clear(human_readable, human_readable_size);
    const ModeEntry* entry = FindMode(mode);
    if ((!data && data_length > 0) || !entry || (options & ~kAllOptions) != 0 ||
        (!font_string && font_string_size > 0) || (!human_readable && human_readable_size > 0))
        return Finish(result, TAVIMO128_ERROR_ARGUMENT);

    std::u32string decoded;
    if (!tavimo::DecodeUtf8(std::string_view(data ? data : "", data_length), decoded))
        return Finish(result, TAVIMO128_ERROR_INVALID_UTF8);
    std::u32string_view text = decoded;
    std::u32string translated;
    if (options & TAVIMO128_ESCAPES) {
        std::string error;
        if (!tavimo::TranslateEscapes(decoded, entry->encoderMode, translated, text, error))
            return Finish(result, TAVIMO128_ERROR_ESCAPE, "Error, " + error);
    }

    tavimo::Options encoderOptions;
    encoderOptions.mode = entry->encoderMode;
    encoderOptions.uccEan = options & TAVIMO128_UCC_EAN;
    encoderOptions.completeCheckDigit = options & TAVIMO128_COMPLETE_CHECK_DIGIT;
    encoderOptions.gs1Unchecked = options & TAVIMO128_GS1_UNCHECKED;
    encoderOptions.noQuotes = options & TAVIMO128_NO_QUOTES;
    tavimo::Encoding encoding;
    tavimo::Encode(text, encoderOptions, encoding);
    if (!encoding.ok)
        return Finish(result, Classify(encoding.error), encoding.error);

    const std::string fontString = tavimo::ToUtf8(encoding.fontString);
    // The line under the bars of the shipping codes and GS1-128; the other
    // modes print the data.
    const std::string humanReadable = encoding.shippingCode || entry->encoderMode == Mode::GS1
                                          ? tavimo::ToUtf8(encoding.humanReadableText)
                                          : std::string(data ? data : "", data_length);
    result->font_string_length = fontString.size();
    result->human_readable_length = humanReadable.size();
    result->sum = encoding.sum;
    result->checksum_value = encoding.checksumValue;
    result->checksum_char = encoding.checksumChar;
    result->mod10_digit = encoding.shippingCode ? char(encoding.mod10Digit) : '\0';
    if ((font_string && !Put(fontString, font_string, font_string_size)) ||
        (human_readable && !Put(humanReadable, human_readable, human_readable_size))) {
        Clear(font_string, font_string_size);
        Clear(human_readable, human_readable_size);
        return Finish(result, TAVIMO128_ERROR_BUFFER_TOO_SMALL);
    }
    return Finish(result, TAVIMO128_OK);
} catch (...) {
    Clear(font_string, font_string_size);
    Clear(human_readable, human_readable_size);
    return Finish(result, TAVIMO128_ERROR_INTERNAL);
}

tavimo128_status tavimo128_face_name(tavimo128_mode mode, unsigned options, char height,
                                     char* buffer, size_t size) try {
    Clear(buffer, size);
    const ModeEntry* entry = FindMode(mode);
    const char letter = char(std::tolower(static_cast<unsigned char>(height)));
    if (!entry || (!buffer && size > 0) || letter < 'a' || letter > 'f')
        return TAVIMO128_ERROR_ARGUMENT;
    const std::string name = tavimo::BarCodeFontName(
        entry->encoderMode, (options & TAVIMO128_HUMAN_READABLE) != 0, letter);
    if (!buffer || !Put(name, buffer, size))
        return TAVIMO128_ERROR_BUFFER_TOO_SMALL;
    return TAVIMO128_OK;
} catch (...) {
    return TAVIMO128_ERROR_INTERNAL;
}

int tavimo128_mode_from_name(const char* name) try {
    if (!name)
        return -1;
    const tavimo::ModeInfo* info = tavimo::FindMode(Folded(name));
    if (info)
        for (const ModeEntry& e : kModes)
            if (e.encoderMode == info->mode)
                return e.mode;
    return -1;
} catch (...) {
    return -1;
}

const char* tavimo128_mode_name(int mode) {
    const ModeEntry* entry = FindMode(mode);
    // The table's names are string literals, NUL-terminated.
    return entry ? tavimo::InfoOf(entry->encoderMode).name.data() : nullptr;
}

unsigned tavimo128_option_from_name(const char* name) try {
    if (!name)
        return 0;
    const std::string folded = Folded(name);
    for (const OptionEntry& e : kOptions)
        if (folded == e.name)
            return e.flag;
    return 0;
} catch (...) {
    return 0;
}

size_t tavimo128_special_count(void) {
    return std::size(tavimo::kSpecialItems);
}

const char* tavimo128_special_name(size_t index) {
    // The items are string literals, so their data is NUL-terminated.
    return index < std::size(tavimo::kSpecialItems) ? tavimo::kSpecialItems[index].data() : nullptr;
}

tavimo128_status tavimo128_special_character(tavimo128_mode mode, const char* name, char* buffer,
                                             size_t size, tavimo128_result* result) try {
    if (result)
        *result = tavimo128_result{};
    Clear(buffer, size);
    const ModeEntry* entry = FindMode(mode);
    if (!entry || !name || (!buffer && size > 0) ||
        std::find(std::begin(tavimo::kSpecialItems), std::end(tavimo::kSpecialItems),
                  std::string_view(name)) == std::end(tavimo::kSpecialItems))
        return Finish(result, TAVIMO128_ERROR_ARGUMENT);
    const tavimo::SpecialCharacter special =
        tavimo::InsertSpecialCharacter(entry->encoderMode, tavimo::FromUtf8(name));
    switch (special.outcome) {
    case tavimo::SpecialCharacter::Outcome::Append:
        if (!buffer || !Put(tavimo::ToUtf8(std::u32string_view(&special.ch, 1)), buffer, size))
            return Finish(result, TAVIMO128_ERROR_BUFFER_TOO_SMALL);
        return Finish(result, TAVIMO128_OK);
    case tavimo::SpecialCharacter::Outcome::Error:
        return Finish(result, TAVIMO128_ERROR_ILLEGAL_CHARACTER, special.message);
    case tavimo::SpecialCharacter::Outcome::Nothing:
        break;
    }
    return Finish(result, TAVIMO128_ERROR_ARGUMENT);
} catch (...) {
    Clear(buffer, size);
    return Finish(result, TAVIMO128_ERROR_INTERNAL);
}

const char* tavimo128_status_text(int status) {
    if (status < 0 || std::size_t(status) >= std::size(kStatusTexts))
        return "Error, unknown status";
    return kStatusTexts[status];
}

const char* tavimo128_version(void) {
    return TAVIMO_VERSION;
}

} // extern "C"
