/* tavimo128.h: the C interface of the Tavimo Code 128 encoder.
 *
 * Turns data into the font string of the Strivane bar code faces: the start
 * character, the data characters, the modulo-103 checksum character and the
 * stop character, as the Make command of the Tavimo window writes it.
 *
 * Text in and out is UTF-8. Results go into buffers the caller owns; the
 * library allocates nothing that the caller must free and keeps no state
 * between calls, so every function may be called from any number of threads
 * at once. No function throws or aborts on any input.
 *
 * Link with -ltavimo128 (pkg-config --cflags --libs tavimo128).
 */
#ifndef TAVIMO128_H
#define TAVIMO128_H

#include <stddef.h>

#include "tavimo128_version.h" /* TAVIMO128_VERSION, _MAJOR, _MINOR, _NUMBER */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TAVIMO128_BUILDING) && defined(__GNUC__)
#define TAVIMO128_API __attribute__((visibility("default")))
#else
#define TAVIMO128_API
#endif

/* No function throws: to C++ callers they are declared noexcept. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define TAVIMO128_NOEXCEPT noexcept
#else
#define TAVIMO128_NOEXCEPT
#endif

/* Encoding modes. The values are stable; new modes are added at the end. */
typedef enum tavimo128_mode {
    TAVIMO128_MODE_A = 0,        /* subset A: upper case, digits, control characters */
    TAVIMO128_MODE_B = 1,        /* subset B: upper and lower case, digits */
    TAVIMO128_MODE_C = 2,        /* subset C: pairs of digits */
    TAVIMO128_MODE_SCC14 = 3,    /* SCC-14: 13 digits, AI (01) and check digit added */
    TAVIMO128_MODE_SSCC18 = 4,   /* SSCC-18: 17 digits, AI (00) and check digit added */
    TAVIMO128_MODE_AUTO = 5,     /* AutoSense: subsets B and C as the data needs */
    TAVIMO128_MODE_SHORTEST = 6, /* the shortest font string over subsets A, B and C */
    TAVIMO128_MODE_GS1 = 7       /* GS1-128 from an element string: (01)09501101530003(10)AB1 */
} tavimo128_mode;

/* Option flags, or-ed together. */
enum {
    TAVIMO128_UCC_EAN = 1u << 0,        /* FNC1 after the start character */
    TAVIMO128_NO_QUOTES = 1u << 1,      /* a double quote is written as U+00E2 */
    TAVIMO128_HUMAN_READABLE = 1u << 2, /* the face that prints the text under the bars */
    TAVIMO128_ESCAPES = 1u << 3,        /* {FNC1}, {Tab}, ... in the data, {{ a brace */
    TAVIMO128_COMPLETE_CHECK_DIGIT = 1u
                                     << 4, /* GS1: a field one digit short gets its check digit */
    TAVIMO128_GS1_UNCHECKED = 1u << 5      /* GS1: the syntax only, for AIs newer than the table */
};

/* Result codes. The values are stable; new codes are added at the end. */
typedef enum tavimo128_status {
    TAVIMO128_OK = 0,
    TAVIMO128_ERROR_NO_DATA = 1,            /* the data is empty */
    TAVIMO128_ERROR_ILLEGAL_CHARACTER = 2,  /* a character the mode cannot encode */
    TAVIMO128_ERROR_DIGITS_ONLY = 3,        /* subset C, SCC-14, SSCC-18 take digits only */
    TAVIMO128_ERROR_ODD_DIGITS = 4,         /* subset C needs an even number of digits */
    TAVIMO128_ERROR_SPLIT_PAIR = 5,         /* a special character inside a digit pair */
    TAVIMO128_ERROR_LENGTH = 6,             /* SCC-14 needs 13 digits, SSCC-18 17 */
    TAVIMO128_ERROR_ESCAPE = 7,             /* an unknown or illegal {NAME} escape */
    TAVIMO128_ERROR_DATA = 8,               /* another reason the data cannot be encoded */
    TAVIMO128_ERROR_INVALID_UTF8 = 9,       /* the data is not valid UTF-8 */
    TAVIMO128_ERROR_BUFFER_TOO_SMALL = 10,  /* a result does not fit its buffer */
    TAVIMO128_ERROR_ARGUMENT = 11,          /* a null pointer, unknown mode, option or name */
    TAVIMO128_ERROR_INTERNAL = 12,          /* out of memory */
    TAVIMO128_ERROR_TOO_LONG = 13,          /* more symbol characters than a bar code may hold */
    TAVIMO128_ERROR_WRONG_CHECK_DIGIT = 14, /* GS1: a check digit that does not match its data */
    TAVIMO128_ERROR_UNKNOWN_AI = 15,        /* GS1: an Application Identifier that does not exist */
    TAVIMO128_ERROR_GS1 = 16                /* GS1: another rule of the element string broken */
} tavimo128_status;

/* The highest status code this header knows. */
#define TAVIMO128_STATUS_LAST TAVIMO128_ERROR_GS1

/* The longest message, with its terminating NUL. */
#define TAVIMO128_MESSAGE_SIZE 256

typedef struct tavimo128_result {
    tavimo128_status status;
    /* The message of status in English, "" for TAVIMO128_OK; for the data
     * errors it is the message the Tavimo window shows, for example
     * "Error, no data to bar code". Control characters of the data that a
     * message quotes are written as U+0000 ... U+001F, U+007F and U+0080 ...
     * U+009F, as tavimo-encode shows them, so a message is always one line of
     * printable UTF-8 without NUL bytes inside. */
    char message[TAVIMO128_MESSAGE_SIZE];
    /* Bytes the font string and the human-readable text take in UTF-8,
     * without the terminating NUL; set when the data encoded, also when a
     * buffer was too small. */
    size_t font_string_length;
    size_t human_readable_length;
    int sum;                     /* weighted sum, start value included */
    int checksum_value;          /* sum modulo 103, 0 to 102 */
    unsigned long checksum_char; /* code point of the checksum character as written */
    char mod10_digit;            /* SCC-14 and SSCC-18: the check digit '0'-'9'; else 0 */
} tavimo128_result;

/* Encodes data (data_length bytes of UTF-8; no NUL needed) in mode with the
 * option flags.
 *
 * font_string receives the font string and human_readable the human-readable
 * text, each NUL-terminated: for SCC-14 and SSCC-18 the line printed under the
 * bars, such as " (01) 1 23 45678 90123 1"; for the other modes the data itself.
 * Either buffer may be NULL with size 0 when that text is not wanted; its length
 * is still reported. A buffer too small gives TAVIMO128_ERROR_BUFFER_TOO_SMALL
 * with the lengths set and the buffers holding "".
 *
 * result (required) receives the status and its message and, on success, the
 * lengths and the checksum fields. Returns result->status. */
TAVIMO128_API tavimo128_status tavimo128_encode(const char* data, size_t data_length,
                                                tavimo128_mode mode, unsigned options,
                                                char* font_string, size_t font_string_size,
                                                char* human_readable, size_t human_readable_size,
                                                tavimo128_result* result) TAVIMO128_NOEXCEPT;

/* The face to set a font string in: "StrivaneABhr d" and the like. height is
 * the bar height letter 'A' to 'F' (or 'a' to 'f'); TAVIMO128_HUMAN_READABLE in
 * options picks the face with the text under the bars in modes A, B and C.
 * Writes the NUL-terminated name into buffer (16 bytes are always enough).
 * Returns TAVIMO128_OK, TAVIMO128_ERROR_ARGUMENT for an unknown mode or height,
 * or TAVIMO128_ERROR_BUFFER_TOO_SMALL. */
TAVIMO128_API tavimo128_status tavimo128_face_name(tavimo128_mode mode, unsigned options,
                                                   char height, char* buffer,
                                                   size_t size) TAVIMO128_NOEXCEPT;

/* The mode of a name, in any case: "A", "B", "C", "SCC14", "SSCC18", "AUTO",
 * "SHORTEST", "GS1" (the names of tavimo-encode --mode). Returns -1 for an
 * unknown name. */
TAVIMO128_API int tavimo128_mode_from_name(const char* name) TAVIMO128_NOEXCEPT;
/* The name of a mode, or NULL for an unknown one. The text is static. The
 * modes are 0, 1, 2, ... up to the first that gives NULL, so a program can
 * list them all. */
TAVIMO128_API const char* tavimo128_mode_name(int mode) TAVIMO128_NOEXCEPT;

/* The option flag of a name, in any case: "UCC-EAN", "NO-QUOTES",
 * "HUMAN-READABLE", "ESCAPES", "COMPLETE-CHECK-DIGIT", "GS1-UNCHECKED" (the
 * long options of tavimo-encode, the dashes optional). Returns 0 for an unknown name. */
TAVIMO128_API unsigned tavimo128_option_from_name(const char* name) TAVIMO128_NOEXCEPT;
/* The name of the index-th option ("ucc-ean", "no-quotes", ...), in the
 * spelling tavimo128_option_from_name takes, or NULL past the last. The
 * text is static. */
TAVIMO128_API const char* tavimo128_option_name(size_t index) TAVIMO128_NOEXCEPT;

/* The items of the Insert list in their order: "FNC1", "FNC2", ..., "Ctrl-Z".
 * tavimo128_special_name returns NULL past the end. The texts are static. */
TAVIMO128_API size_t tavimo128_special_count(void) TAVIMO128_NOEXCEPT;
TAVIMO128_API const char* tavimo128_special_name(size_t index) TAVIMO128_NOEXCEPT;

/* The character the Insert command adds to the data for the item name (one
 * of the Insert list, case-sensitive) in mode, as NUL-terminated UTF-8 in
 * buffer (5 bytes are always enough). An item illegal in the mode gives
 * TAVIMO128_ERROR_ILLEGAL_CHARACTER with the window's message ("Error, not a
 * legal character in subset B"); a name not in the list, and the modes
 * without special characters (SCC-14, SSCC-18), give TAVIMO128_ERROR_ARGUMENT.
 * FNC1 to FNC4 of the shortest mode are no characters that data can hold
 * (they come only from the escapes {FNC1} ... {FNC4}, and the private-use
 * characters U+E001 ... U+E004 are refused as data like any other character
 * the mode cannot encode): they give TAVIMO128_ERROR_ILLEGAL_CHARACTER with a
 * message that names the escape.
 * result is optional; when given it receives the status and message. */
TAVIMO128_API tavimo128_status
tavimo128_special_character(tavimo128_mode mode, const char* name, char* buffer, size_t size,
                            tavimo128_result* result) TAVIMO128_NOEXCEPT;

/* One item's outcome in tavimo128_encode_batch. Offsets and lengths are in
 * bytes of the text buffer; every text there is followed by a NUL. */
typedef struct tavimo128_batch_result {
    tavimo128_status status;
    /* The font string when status is TAVIMO128_OK, else the message (as in
     * tavimo128_result). */
    size_t text;
    size_t text_length;
    /* The human-readable text (as tavimo128_encode writes it) when the batch
     * asked for it and the item encoded; else an empty text. */
    size_t human_readable;
    size_t human_readable_length;
    int sum;
    int checksum_value;
    unsigned long checksum_char;
    char mod10_digit;
} tavimo128_batch_result;

/* Encodes count items in one call, each as tavimo128_encode would with the
 * same mode and options.
 *
 * The items lie one after the other in data: item i is the bytes from
 * offsets[i] to offsets[i + 1] (offsets holds count + 1 values, rising).
 * For every item, text receives its font string (or, when it failed, its
 * message) and, when with_human_readable is not 0, then its human-readable
 * text, each followed by a NUL, in item order. results[i], when results is
 * not NULL, tells where they are and holds the item's status and checksum
 * fields; statuses[i], when statuses is not NULL, receives the item's status
 * alone (every status fits in a byte), which is all a caller that reads the
 * texts in order needs. One item's failure is its own status, never the
 * call's.
 *
 * Returns TAVIMO128_OK when every item is done, TAVIMO128_ERROR_BUFFER_TOO_SMALL
 * when text filled up first (call again for the rest, from item *done), and
 * TAVIMO128_ERROR_ARGUMENT for null pointers, an unknown mode or option, or
 * offsets that fall. *done receives the number of items done, *failed how
 * many of those failed, *text_length the bytes of text used; each of the three
 * may be NULL. */
TAVIMO128_API tavimo128_status tavimo128_encode_batch(
    const char* data, const size_t* offsets, size_t count, tavimo128_mode mode, unsigned options,
    int with_human_readable, char* text, size_t text_size, tavimo128_batch_result* results,
    unsigned char* statuses, size_t* done, size_t* failed, size_t* text_length) TAVIMO128_NOEXCEPT;

/* The warnings of data as tavimo128_encode encodes it with the same mode and
 * options: for GS1-128 the pairing rules of the AIs that the element string
 * breaks ("AI (10) BATCH/LOT needs (01), (02), (03), (8006) or (8026) on the
 * same item"), which hold for all the bar codes on an item and so warn
 * without failing the encoding; the other modes have none.
 *
 * warnings receives them NUL-terminated, separated by a line feed (a warning
 * holds no control character), or "" when there are none or the data does
 * not encode. It may be NULL with size 0 when only the count or length is
 * wanted. *count, when count is not NULL, receives how many there are, and
 * *warnings_length, when not NULL, the bytes of their text without the NUL,
 * also when the buffer is too small.
 *
 * result (required) receives the encoding's status and message and, on
 * success, its lengths and checksum fields, as tavimo128_encode sets them.
 * Returns result->status, or TAVIMO128_ERROR_BUFFER_TOO_SMALL when the data
 * encodes but its warnings do not fit (warnings then holds ""). */
TAVIMO128_API tavimo128_status tavimo128_warnings(const char* data, size_t data_length,
                                                  tavimo128_mode mode, unsigned options,
                                                  char* warnings, size_t warnings_size,
                                                  size_t* warnings_length, size_t* count,
                                                  tavimo128_result* result) TAVIMO128_NOEXCEPT;

/* A fixed English text for a status code; never NULL. */
TAVIMO128_API const char* tavimo128_status_text(int status) TAVIMO128_NOEXCEPT;

/* The library's version, "7.3" for example: TAVIMO128_VERSION of the header
 * the library was built with. */
TAVIMO128_API const char* tavimo128_version(void) TAVIMO128_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* TAVIMO128_H */
