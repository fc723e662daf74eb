// The C interface: a thin layer over the C++ encoder. Every entry point is
// noexcept and catches everything, and its error paths allocate nothing, so
// no exception crosses into C; results go only into the caller's buffers, so
// calls share no state.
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

// A mode from a C caller may hold any number (C allows it, while in C++
// reading an enum outside its values is undefined): its bytes are read as an
// int, never the enum (even a copy of the argument would read it).
const ModeEntry* FindMode(const tavimo128_mode& mode) {
    static_assert(sizeof mode == sizeof(int));
    int value = 0;
    std::memcpy(&value, &mode, sizeof value);
    return FindMode(value);
}

// The option flags by name, in the spelling of tavimo-encode's long options;
// a name is compared without case and dashes.
struct OptionEntry {
    const char* name;
    unsigned flag;
};
constexpr OptionEntry kOptions[] = {
    {"ucc-ean", TAVIMO128_UCC_EAN},
    {"no-quotes", TAVIMO128_NO_QUOTES},
    {"human-readable", TAVIMO128_HUMAN_READABLE},
    {"escapes", TAVIMO128_ESCAPES},
    {"complete-check-digit", TAVIMO128_COMPLETE_CHECK_DIGIT},
    {"gs1-unchecked", TAVIMO128_GS1_UNCHECKED},
};
constexpr unsigned kAllOptions = [] {
    unsigned all = 0;
    for (const OptionEntry& e : kOptions)
        all |= e.flag;
    return all;
}();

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
    "Error, the data is too long for one bar code",
    "Error, a check digit is wrong",
    "Error, unknown Application Identifier",
    "Error, the GS1 element string is not valid",
};
static_assert(std::size(kStatusTexts) == TAVIMO128_STATUS_LAST + 1);
static_assert(TAVIMO128_STATUS_LAST <= 255, "batch statuses are bytes");


// The message as result->message holds it: visible, and cut to fit at a
// character boundary. Writes into buffer alone, allocating nothing, so that
// the error paths cannot fail.
std::size_t PutMessage(std::string_view message, char* buffer, std::size_t size) noexcept {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t room = size - 1;
    std::size_t n = 0;
    int next = -1; // the first byte that did not fit
    const auto emit = [&](char c) {
        if (n < room)
            buffer[n++] = c;
        else if (next < 0)
            next = static_cast<unsigned char>(c);
    };
    const auto emitCode = [&](unsigned code) {
        for (char c : {'U', '+', '0', '0', kHex[code >> 4], kHex[code & 15]})
            emit(c);
    };
    // As tavimo::AppendVisible writes it: C0, DEL and C1 as "U+00XX".
    for (std::size_t i = 0; i < message.size() && next < 0; ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if (byte < 0x20 || byte == 0x7F) {
            emitCode(byte);
        } else if (byte == 0xC2 && i + 1 < message.size() &&
                   static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
            emitCode(static_cast<unsigned char>(message[++i]));
        } else {
            emit(message[i]);
        }
    }
    // Never cut inside a character: drop the lead bytes of one cut short.
    int at = next;
    while (n > 0 && at >= 0 && (at & 0xC0) == 0x80) {
        --n;
        at = static_cast<unsigned char>(buffer[n]);
    }
    buffer[n] = '\0';
    return n;
}

// Sets the status of result and its message: the given one, or the status text.
tavimo128_status Finish(tavimo128_result* result, tavimo128_status status,
                        std::string_view message = {}) noexcept {
    if (result) {
        result->status = status;
        if (message.empty() && status != TAVIMO128_OK)
            message = tavimo128_status_text(status);
        PutMessage(message, result->message, TAVIMO128_MESSAGE_SIZE);
    }
    return status;
}

bool DigitsOnlyMode(Mode mode) {
    return tavimo::InfoOf(mode).digitsOnly;
}

// The status of an encoder failure, from its kind (and the mode, which tells
// the kinds' cases apart as the older codes do).
tavimo128_status Classify(const tavimo::Encoding& encoding, Mode mode, std::u32string_view data) {
    using tavimo::ErrorKind;
    switch (encoding.errorKind) {
    case ErrorKind::NoData:
        return TAVIMO128_ERROR_NO_DATA;
    case ErrorKind::BadCharacter:
        if (mode == Mode::SubsetC) {
            // Digits with Code A, Code B or FNC1 (204-206) in the wrong place:
            // a special character splits a pair; anything else is no digit.
            const bool specialsOnly = std::all_of(data.begin(), data.end(), [](char32_t c) {
                return (c >= U'0' && c <= U'9') || (c >= 204 && c <= 206);
            });
            return specialsOnly ? TAVIMO128_ERROR_SPLIT_PAIR : TAVIMO128_ERROR_DIGITS_ONLY;
        }
        return DigitsOnlyMode(mode) ? TAVIMO128_ERROR_DIGITS_ONLY
                                    : TAVIMO128_ERROR_ILLEGAL_CHARACTER;
    case ErrorKind::BadLength:
        return mode == Mode::SubsetC ? TAVIMO128_ERROR_ODD_DIGITS : TAVIMO128_ERROR_LENGTH;
    case ErrorKind::WrongCheckDigit:
        return TAVIMO128_ERROR_WRONG_CHECK_DIGIT;
    case ErrorKind::UnknownAi:
        return TAVIMO128_ERROR_UNKNOWN_AI;
    case ErrorKind::Gs1Syntax:
        return TAVIMO128_ERROR_GS1;
    case ErrorKind::TooLong:
        return TAVIMO128_ERROR_TOO_LONG;
    case ErrorKind::None:
        break;
    }
    return TAVIMO128_ERROR_DATA;
}

// Copies text with its NUL into buffer when it fits.
bool Put(std::string_view text, char* buffer, std::size_t size) {
    if (text.size() >= size)
        return false;
    if (!text.empty())
        std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

void Clear(char* buffer, std::size_t size) {
    if (buffer && size > 0)
        buffer[0] = '\0';
}

// The messages of the shortest mode's FNC1 to FNC4 in
// tavimo128_special_character: no character of any data stands for them.
constexpr std::string_view kShortestFunctionMessages[] = {
    "Error, FNC1 is no character of the data in the shortest mode: write the escape {FNC1} "
    "with TAVIMO128_ESCAPES",
    "Error, FNC2 is no character of the data in the shortest mode: write the escape {FNC2} "
    "with TAVIMO128_ESCAPES",
    "Error, FNC3 is no character of the data in the shortest mode: write the escape {FNC3} "
    "with TAVIMO128_ESCAPES",
    "Error, FNC4 is no character of the data in the shortest mode: write the escape {FNC4} "
    "with TAVIMO128_ESCAPES",
};

// One item through the encoder, with the buffers reused from item to item,
// so that a batch allocates nothing once they have grown.
struct ItemEncoder {
    const ModeEntry* entry = nullptr;
    unsigned options = 0;
    tavimo::Options encoderOptions;
    std::u32string decoded;
    std::u32string translated;
    std::string escapeError;
    tavimo::Encoding encoding;
    std::string fontString;
    std::string humanReadable; // for the shipping codes and GS1 only
    std::string message;       // for a failure

    ItemEncoder(const ModeEntry* e, unsigned o) : entry(e), options(o) {
        encoderOptions.mode = e->encoderMode;
        encoderOptions.uccEan = o & TAVIMO128_UCC_EAN;
        encoderOptions.completeCheckDigit = o & TAVIMO128_COMPLETE_CHECK_DIGIT;
        encoderOptions.gs1Unchecked = o & TAVIMO128_GS1_UNCHECKED;
        encoderOptions.noQuotes = o & TAVIMO128_NO_QUOTES;
    }

    // The line under the bars of the shipping codes and GS1-128; the other
    // modes print the data.
    bool ownHumanReadable() const {
        return encoding.shippingCode || entry->encoderMode == Mode::GS1;
    }

    // Encodes the bytes of data; on success fontString (and humanReadable
    // where ownHumanReadable()) hold the texts, on failure message holds the
    // message (empty for the status text).
    tavimo128_status encode(std::string_view data) {
        message.clear();
        if (!tavimo::DecodeUtf8(data, decoded))
            return TAVIMO128_ERROR_INVALID_UTF8;
        std::u32string_view text = decoded;
        if (options & TAVIMO128_ESCAPES) {
            if (!tavimo::TranslateEscapes(decoded, entry->encoderMode, translated, text,
                                          escapeError)) {
                message = "Error, " + escapeError;
                return TAVIMO128_ERROR_ESCAPE;
            }
        }
        encoding.errorKind = tavimo::ErrorKind::None; // a kind from an earlier item never stays
        tavimo::Encode(text, encoderOptions, encoding);
        if (!encoding.ok) {
            message = encoding.error;
            return Classify(encoding, entry->encoderMode, text);
        }
        fontString.clear();
        tavimo::AppendUtf8(encoding.fontString, fontString);
        humanReadable.clear();
        if (ownHumanReadable())
            tavimo::AppendUtf8(encoding.humanReadableText, humanReadable);
        return TAVIMO128_OK;
    }
};

} // namespace

extern "C" {

tavimo128_status tavimo128_encode(const char* data, size_t data_length, tavimo128_mode mode,
                                  unsigned options, char* font_string, size_t font_string_size,
                                  char* human_readable, size_t human_readable_size,
                                  tavimo128_result* result) noexcept try {
    if (!result)
        return TAVIMO128_ERROR_ARGUMENT;
    *result = tavimo128_result{};
    Clear(font_string, font_string_size);
    Clear(human_readable, human_readable_size);
    const ModeEntry* entry = FindMode(mode);
    if ((!data && data_length > 0) || !entry || (options & ~kAllOptions) != 0 ||
        (!font_string && font_string_size > 0) || (!human_readable && human_readable_size > 0))
        return Finish(result, TAVIMO128_ERROR_ARGUMENT);

    ItemEncoder item(entry, options);
    const std::string_view bytes(data ? data : "", data_length);
    const tavimo128_status status = item.encode(bytes);
    if (status != TAVIMO128_OK)
        return Finish(result, status, item.message);
    const std::string_view fontString = item.fontString;
    const std::string_view humanReadable = item.ownHumanReadable() ? item.humanReadable : bytes;
    const tavimo::Encoding& encoding = item.encoding;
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
                                     char* buffer, size_t size) noexcept try {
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

int tavimo128_mode_from_name(const char* name) noexcept try {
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

const char* tavimo128_mode_name(int mode) noexcept {
    const ModeEntry* entry = FindMode(mode);
    // The table's names are string literals, NUL-terminated.
    return entry ? tavimo::InfoOf(entry->encoderMode).name.data() : nullptr;
}

unsigned tavimo128_option_from_name(const char* name) noexcept try {
    if (!name)
        return 0;
    const std::string folded = Folded(name);
    for (const OptionEntry& e : kOptions)
        if (folded == Folded(e.name))
            return e.flag;
    return 0;
} catch (...) {
    return 0;
}

const char* tavimo128_option_name(size_t index) noexcept {
    return index < std::size(kOptions) ? kOptions[index].name : nullptr;
}

size_t tavimo128_special_count(void) noexcept {
    return std::size(tavimo::kSpecialItems);
}

const char* tavimo128_special_name(size_t index) noexcept {
    // The items are string literals, so their data is NUL-terminated.
    return index < std::size(tavimo::kSpecialItems) ? tavimo::kSpecialItems[index].data() : nullptr;
}

tavimo128_status tavimo128_special_character(tavimo128_mode mode, const char* name, char* buffer,
                                             size_t size, tavimo128_result* result) noexcept try {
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
        // The shortest mode's function characters are no characters of any
        // text: the data names them as escapes.
        if (tavimo::IsShortestFunction(special.ch))
            return Finish(result, TAVIMO128_ERROR_ILLEGAL_CHARACTER,
                          kShortestFunctionMessages[special.ch - tavimo::kShortestFnc1]);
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

tavimo128_status tavimo128_encode_batch(const char* data, const size_t* offsets, size_t count,
                                        tavimo128_mode mode, unsigned options,
                                        int with_human_readable, char* text, size_t text_size,
                                        tavimo128_batch_result* results, unsigned char* statuses,
                                        size_t* done, size_t* failed,
                                        size_t* text_length) noexcept try {
    std::size_t doneCount = 0, failedCount = 0, used = 0;
    const auto report = [&](tavimo128_status status) {
        if (done)
            *done = doneCount;
        if (failed)
            *failed = failedCount;
        if (text_length)
            *text_length = used;
        return status;
    };
    const ModeEntry* entry = FindMode(mode);
    if (!entry || (options & ~kAllOptions) != 0 || (count > 0 && !offsets) ||
        (!text && text_size > 0))
        return report(TAVIMO128_ERROR_ARGUMENT);
    for (std::size_t i = 0; i < count; ++i)
        if (offsets[i + 1] < offsets[i] || (!data && offsets[i + 1] > offsets[i]))
            return report(TAVIMO128_ERROR_ARGUMENT);

    ItemEncoder item(entry, options);
    std::string scratch;
    // Appends a text and its NUL when both fit; the offset goes to *at.
    const auto append = [&](std::string_view piece, std::size_t* at) {
        if (text_size - used < piece.size() + 1)
            return false;
        if (!piece.empty())
            std::memcpy(text + used, piece.data(), piece.size());
        *at = used;
        used += piece.size();
        text[used++] = '\0';
        return true;
    };
    for (; doneCount < count; ++doneCount) {
        const std::string_view bytes(data ? data + offsets[doneCount] : "",
                                     offsets[doneCount + 1] - offsets[doneCount]);
        tavimo128_batch_result r{};
        r.status = item.encode(bytes);
        const std::size_t before = used;
        bool fits;
        if (r.status == TAVIMO128_OK) {
            const tavimo::Encoding& e = item.encoding;
            r.sum = e.sum;
            r.checksum_value = e.checksumValue;
            r.checksum_char = e.checksumChar;
            r.mod10_digit = e.shippingCode ? char(e.mod10Digit) : '\0';
            r.text_length = item.fontString.size();
            fits = append(item.fontString, &r.text);
            if (fits && with_human_readable) {
                const std::string_view hr = item.ownHumanReadable() ? item.humanReadable : bytes;
                r.human_readable_length = hr.size();
                fits = append(hr, &r.human_readable);
            }
        } else {
            if (item.message.empty())
                item.message = tavimo128_status_text(r.status);
            scratch.clear();
            tavimo::AppendVisible(scratch, item.message);
            r.text_length = scratch.size();
            fits = append(scratch, &r.text);
            if (fits && with_human_readable)
                fits = append({}, &r.human_readable);
        }
        if (!fits) {
            used = before;
            return report(TAVIMO128_ERROR_BUFFER_TOO_SMALL);
        }
        if (r.status != TAVIMO128_OK)
            ++failedCount;
        if (results)
            results[doneCount] = r;
        if (statuses)
            statuses[doneCount] = static_cast<unsigned char>(r.status);
    }
    return report(TAVIMO128_OK);
} catch (...) {
    return TAVIMO128_ERROR_INTERNAL;
}

tavimo128_status tavimo128_warnings(const char* data, size_t data_length, tavimo128_mode mode,
                                    unsigned options, char* warnings, size_t warnings_size,
                                    size_t* warnings_length, size_t* count,
                                    tavimo128_result* result) noexcept try {
    Clear(warnings, warnings_size);
    if (warnings_length)
        *warnings_length = 0;
    if (count)
        *count = 0;
    if (!result)
        return TAVIMO128_ERROR_ARGUMENT;
    *result = tavimo128_result{};
    const ModeEntry* entry = FindMode(mode);
    if ((!data && data_length > 0) || !entry || (options & ~kAllOptions) != 0 ||
        (!warnings && warnings_size > 0))
        return Finish(result, TAVIMO128_ERROR_ARGUMENT);

    ItemEncoder item(entry, options);
    const std::string_view bytes(data ? data : "", data_length);
    const tavimo128_status status = item.encode(bytes);
    if (status != TAVIMO128_OK)
        return Finish(result, status, item.message);
    const tavimo::Encoding& encoding = item.encoding;
    result->font_string_length = item.fontString.size();
    result->human_readable_length =
        item.ownHumanReadable() ? item.humanReadable.size() : bytes.size();
    result->sum = encoding.sum;
    result->checksum_value = encoding.checksumValue;
    result->checksum_char = encoding.checksumChar;
    result->mod10_digit = encoding.shippingCode ? char(encoding.mod10Digit) : '\0';
    std::string text;
    for (const std::string& warning : encoding.warnings) {
        if (!text.empty())
            text.push_back('\n');
        tavimo::AppendVisible(text, warning);
    }
    if (warnings_length)
        *warnings_length = text.size();
    if (count)
        *count = encoding.warnings.size();
    // Without a buffer the count and length are all the caller asked for.
    if (!warnings && warnings_size == 0)
        return Finish(result, TAVIMO128_OK);
    if (!Put(text, warnings, warnings_size)) {
        Clear(warnings, warnings_size);
        return Finish(result, TAVIMO128_ERROR_BUFFER_TOO_SMALL);
    }
    return Finish(result, TAVIMO128_OK);
} catch (...) {
    Clear(warnings, warnings_size);
    return Finish(result, TAVIMO128_ERROR_INTERNAL);
}

const char* tavimo128_status_text(int status) noexcept {
    if (status < 0 || std::size_t(status) >= std::size(kStatusTexts))
        return "Error, unknown status";
    return kStatusTexts[status];
}

const char* tavimo128_version(void) noexcept {
    return TAVIMO_VERSION;
}

} // extern "C"
