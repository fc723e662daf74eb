/* Tests of the C interface libtavimo128, written in C against the installed
 * header: worked examples, every status code, small buffers, invalid UTF-8,
 * control characters in messages, the length limit, the batch call, the
 * special characters and many threads encoding at once. */
#include <tavimo128.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tavimo/version.h>

/* The header's version macros serve checks at compile time. */
#if !defined(TAVIMO128_VERSION_NUMBER) || TAVIMO128_VERSION_NUMBER < 10000
#error "tavimo128.h lacks its version number"
#endif

/* Runs the C library through tables of cases and counts in this variable the checks that did not
   hold; main turns the count into the exit status. A failed check prints and goes on, so one run
   reports as many faults as it finds. The tables are static and constant, which lets the thread
   test reuse the worked examples at the same time as other threads. The batch test takes the
   single call as its reference, so a fault shared by both shows only in the example and failure
   tables. The counter has no lock: only the main thread may run CHECK. */
static int failures = 0;

/* The condition is evaluated once and before the message arguments, so a check may call the
   library in its condition and print r.message, which that call filled. The arguments are
   evaluated only on failure. A format string is required even without values to print. The
   do-while makes the macro a single statement, which the unbraced if and else branches below rely
   on. */
#define CHECK(cond, ...)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ++failures;                                                                            \
            fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__, __LINE__, #cond);               \
            fprintf(stderr, __VA_ARGS__);                                                          \
            fputc('\n', stderr);                                                                   \
        }                                                                                          \
    } while (0)

/* Worked examples: data, mode, options, font string, human-readable text,
 * sum, checksum value, checksum character, check digit. */
struct example {
    const char* data;
    tavimo128_mode mode;
    unsigned options;
    /* Expected bytes in UTF-8, or NULL to leave the font string uncompared; its reported length is
       checked either way. */
    const char* font_string;
    const char* human_readable;
    /* 0 means that sum, checksum value and checksum character are not compared. No real sum can be
       0, because the start character alone adds 103, 104 or 105. */
    int sum;
    int checksum_value;
    /* A code point, not a byte of the font string: 0xC8 here appears there as the two bytes C3 88. */
    unsigned long checksum_char;
    /* The digit as a character, or the number 0 when the mode works none out. The SSCC-18 rows
       expect '0', which is a real check digit and differs from 0. */
    char mod10_digit;
};

/* The sums can be worked out by hand. "Bar Code" in subset B is 104 + 34*1 + 65*2 + 82*3 + 0*4 +
   35*5 + 79*6 + 68*7 + 69*8 = 2191, and 2191 mod 103 = 28, written as '<' (28 + 32). In subset C
   the offset is 33: "12345678" gives 105 + 12 + 68 + 168 + 312 = 665, remainder 47, written as
   'P'. Literals are split after an escape such as \xa4 where a hex digit follows, since C would
   otherwise read the "C" of "Code" as part of the escape. */
static const struct example examples[] = {
    {"Bar Code", TAVIMO128_MODE_B, 0,
     "|Bar\xc3\xa4"
     "Code<~",
     "Bar Code", 2191, 28, '<', 0},
    {"Bar Code", TAVIMO128_MODE_A, 0,
     "{Bar\xc3\xa4"
     "Code;~",
     "Bar Code", 2190, 27, ';', 0},
    {"12", TAVIMO128_MODE_B, TAVIMO128_UCC_EAN,
     "|\xc3\x8d"
     "12x~",
     "12", 294, 88, 'x', 0},
    {"12345678", TAVIMO128_MODE_AUTO, 0, "}-CYoP~", "12345678", 665, 47, 'P', 0},
    {"1234567890123", TAVIMO128_MODE_SCC14, 0, "}\xc3\x8e\"-CYo\xc3\x82-@k~",
     " (01) 1 23 45678 90123 1", 2134, 74, 'k', '1'},
    {"1234567890123", TAVIMO128_MODE_SCC14, TAVIMO128_NO_QUOTES,
     "}\xc3\x8e\xc3\xa2-CYo\xc3\x82-@k~", " (01) 1 23 45678 90123 1", 2134, 74, 'k', '1'},
    {"01234567890123456", TAVIMO128_MODE_SSCC18, 0, "}\xc3\x8e!\"8Ndz\"8N]\xc3\x88~",
     " (00) 01234567890123456 0", 2877, 96, 0xC8, '0'},
    {"00000000000000000", TAVIMO128_MODE_SSCC18, 0, NULL, " (00) 00000000000000000 0", 207, 1, 0xE2,
     '0'},
    {"{FNC1}0112345678901231", TAVIMO128_MODE_C, TAVIMO128_ESCAPES, "}\xc3\x8e\"-CYo\xc3\x82-@k~",
     "{FNC1}0112345678901231", 2134, 74, 'k', 0},
    {"(01)09501101530003(10)AB1", TAVIMO128_MODE_GS1, 0,
     "}\xc3\x8e\"*S,\"V!$+\xc3\x8c"
     "BC2r~",
     "(01) 09501101530003 (10) AB1", 3171, 81, 'r', 0},
    {"Lot\t1234", TAVIMO128_MODE_SHORTEST, 0, NULL, "Lot\t1234", 0, 0, 0, 0},
    /* An AI newer than the table, unchecked. */
    {"(7777)AB", TAVIMO128_MODE_GS1, TAVIMO128_GS1_UNCHECKED, NULL, "(7777) AB", 0, 0, 0, 0},
};

static void test_examples(void) {
    for (size_t i = 0; i < sizeof examples / sizeof examples[0]; ++i) {
        const struct example* e = &examples[i];
        char font[128], hr[128];
        tavimo128_result r;
        /* Data goes in with an explicit length, so the library is not told to look for a NUL; the
           failure table uses this for data that holds one. */
        const tavimo128_status s = tavimo128_encode(e->data, strlen(e->data), e->mode, e->options,
                                                    font, sizeof font, hr, sizeof hr, &r);
        /* The status comes back twice, as return value and in the result, and the two must agree. */
        CHECK(s == TAVIMO128_OK && r.status == TAVIMO128_OK, "example %zu: status %d %s", i, s,
              r.message);
        CHECK(r.message[0] == '\0', "example %zu: message \"%s\" on success", i, r.message);
        if (e->font_string)
            CHECK(strcmp(font, e->font_string) == 0, "example %zu: font string \"%s\"", i, font);
        /* The reported length counts bytes without the NUL, so it equals strlen and not the number
           of characters: \xc3\xa4 counts as two. */
        CHECK(r.font_string_length == strlen(font), "example %zu: length %zu", i,
              r.font_string_length);
        CHECK(strcmp(hr, e->human_readable) == 0, "example %zu: human-readable \"%s\"", i, hr);
        CHECK(r.human_readable_length == strlen(hr), "example %zu", i);
        /* The two rows with a sum of 0 skip these three comparisons but still have their texts,
           lengths and check digit checked. */
        if (e->sum) {
            CHECK(r.sum == e->sum, "example %zu: sum %d", i, r.sum);
            CHECK(r.checksum_value == e->checksum_value, "example %zu: checksum %d", i,
                  r.checksum_value);
            CHECK(r.checksum_char == e->checksum_char, "example %zu: checksum char %lu", i,
                  r.checksum_char);
        }
        CHECK(r.mod10_digit == e->mod10_digit, "example %zu: check digit %d", i, r.mod10_digit);
    }
}

/* Every status that tavimo128_encode returns, with its message. */
struct failure {
    const char* data;
    /* An explicit length is needed where strlen would stop early ("a\0b" is 3 bytes) or could not
       be called at all, as with the NULL rows of length 0 and 3. */
    size_t length; /* (size_t)-1: strlen(data) */
    /* An int and not the enum type, so that the table can hold values outside the modes, 8 and -1. */
    int mode;
    unsigned options;
    tavimo128_status status;
    /* NULL when the wording is not compared; the message must still be non-empty and free of
       control characters. */
    const char* message;
};

/* Invalid UTF-8 is covered in four forms: a stray byte (ff), an overlong form (c0 af), an encoded
   surrogate (ed a0 80) and a sequence cut short (e2 82). NULL data with length 0 counts as no
   data, while NULL with length 3 is an argument error. */
static const struct failure failures_table[] = {
    {"", (size_t)-1, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_NO_DATA, "Error, no data to bar code"},
    {NULL, 0, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_NO_DATA, "Error, no data to bar code"},
    {"Bar\xe2\x82\xac", (size_t)-1, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_ILLEGAL_CHARACTER,
     "Error: input character \"\xe2\x82\xac\" not legal in bar code 128 subset B"},
    /* Control characters in a message are shown as tavimo-encode shows them. */
    {"Bar\x7f", (size_t)-1, TAVIMO128_MODE_A, 0, TAVIMO128_ERROR_ILLEGAL_CHARACTER,
     "Error: input character \"U+007F\" not legal in bar code 128 subset A"},
    {"Bar\x1b", (size_t)-1, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_ILLEGAL_CHARACTER,
     "Error: input character \"U+001B\" not legal in bar code 128 subset B"},
    {"a\0b", 3, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_ILLEGAL_CHARACTER,
     "Error: input character \"U+0000\" not legal in bar code 128 subset B"},
    {"a\xc2\x85", (size_t)-1, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_ILLEGAL_CHARACTER,
     "Error: input character \"U+0085\" not legal in bar code 128 subset B"},
    /* U+E001 to U+E004 are data the shortest mode cannot hold, never FNC1 to FNC4. */
    {"\xee\x80\x81"
     "0112345678901231",
     (size_t)-1, TAVIMO128_MODE_SHORTEST, 0, TAVIMO128_ERROR_ILLEGAL_CHARACTER,
     "Error: input character U+E001 not legal in bar code 128 subsets A and B (FNC1 is written "
     "as the escape {FNC1})"},
    {"X\xee\x80\x84"
     "A",
     (size_t)-1, TAVIMO128_MODE_SHORTEST, TAVIMO128_ESCAPES, TAVIMO128_ERROR_ILLEGAL_CHARACTER,
     "Error: input character U+E004 not legal in bar code 128 subsets A and B (FNC4 is written "
     "as the escape {FNC4})"},
    {"12a4", (size_t)-1, TAVIMO128_MODE_C, 0, TAVIMO128_ERROR_DIGITS_ONLY,
     "Error, you can only use numbers in bar code 128 Subset C"},
    {"123", (size_t)-1, TAVIMO128_MODE_C, 0, TAVIMO128_ERROR_ODD_DIGITS,
     "Error, you must encode an even number of digits"},
    {"1\xc3\x8e"
     "2",
     (size_t)-1, TAVIMO128_MODE_C, 0, TAVIMO128_ERROR_SPLIT_PAIR,
     "Error, a special character can't stand between the two digits of a pair in bar code 128 "
     "Subset C"},
    {"123456789012", (size_t)-1, TAVIMO128_MODE_SCC14, 0, TAVIMO128_ERROR_LENGTH,
     "Error, SCC-14 data is 13 digits long plus a checksum that we calculate"},
    {"0123456789012345", (size_t)-1, TAVIMO128_MODE_SSCC18, 0, TAVIMO128_ERROR_LENGTH,
     "Error, SSCC-18 data is 17 digits long plus a checksum that we calculate"},
    {"(01)09501101530004", (size_t)-1, TAVIMO128_MODE_GS1, 0, TAVIMO128_ERROR_WRONG_CHECK_DIGIT,
     NULL},
    {"(23)123", (size_t)-1, TAVIMO128_MODE_GS1, 0, TAVIMO128_ERROR_UNKNOWN_AI, NULL},
    {"0109501101530003", (size_t)-1, TAVIMO128_MODE_GS1, 0, TAVIMO128_ERROR_GS1, NULL},
    {"{Tab}", (size_t)-1, TAVIMO128_MODE_B, TAVIMO128_ESCAPES, TAVIMO128_ERROR_ESCAPE, NULL},
    {"{Nonsense}", (size_t)-1, TAVIMO128_MODE_A, TAVIMO128_ESCAPES, TAVIMO128_ERROR_ESCAPE, NULL},
    {"ab\xff", (size_t)-1, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_INVALID_UTF8,
     "Error, the data is not valid UTF-8"},
    {"\xc0\xaf", (size_t)-1, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_INVALID_UTF8, NULL},
    {"\xed\xa0\x80", (size_t)-1, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_INVALID_UTF8, NULL},
    {"\xe2\x82", (size_t)-1, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_INVALID_UTF8, NULL},
    {"ok", (size_t)-1, 8, 0, TAVIMO128_ERROR_ARGUMENT, "Error, invalid argument"},
    {"ok", (size_t)-1, -1, 0, TAVIMO128_ERROR_ARGUMENT, NULL},
    {"ok", (size_t)-1, TAVIMO128_MODE_B, 1u << 20, TAVIMO128_ERROR_ARGUMENT, NULL},
    {NULL, 3, TAVIMO128_MODE_B, 0, TAVIMO128_ERROR_ARGUMENT, NULL},
    {"(7777)AB", (size_t)-1, TAVIMO128_MODE_GS1, 0, TAVIMO128_ERROR_UNKNOWN_AI,
     "Error, unknown Application Identifier (7777)"},
    /* A valid GTIN-13 in the 14 digits of (01) is never completed. */
    {"(01)9501101530003", (size_t)-1, TAVIMO128_MODE_GS1, TAVIMO128_COMPLETE_CHECK_DIGIT,
     TAVIMO128_ERROR_LENGTH,
     "Error, AI (01) GTIN takes 14 digits, not 13: 9501101530003 is itself a valid GTIN-13: "
     "write it with zeros in front to 14 digits, (01)09501101530003, or give it without its "
     "check digit, (01)950110153000, to have the check digit completed"},
};

static void test_failures(void) {
    for (size_t i = 0; i < sizeof failures_table / sizeof failures_table[0]; ++i) {
        const struct failure* f = &failures_table[i];
        const size_t length = f->length == (size_t)-1 ? strlen(f->data) : f->length;
        /* Both buffers start with "x", so an empty string afterwards proves that the library wrote
           the NUL itself, even when it rejected an argument. */
        char font[64] = "x", hr[64] = "x";
        tavimo128_result r;
        const tavimo128_status s =
            tavimo128_encode(f->data, length, (tavimo128_mode)f->mode, f->options, font,
                             sizeof font, hr, sizeof hr, &r);
        CHECK(s == f->status && r.status == f->status, "failure %zu: status %d, want %d", i, s,
              f->status);
        CHECK(font[0] == '\0' && hr[0] == '\0', "failure %zu: buffers not emptied", i);
        CHECK(r.message[0] != '\0', "failure %zu: no message", i);
        /* The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be
           negative and fail the comparison. This loop cannot see a raw U+0085, whose bytes c2 85
           both pass; the exact message in that row covers it. */
        for (const char* c = r.message; *c; ++c)
            CHECK((unsigned char)*c >= 0x20 && *c != 0x7f, "failure %zu: control character", i);
        if (f->message)
            CHECK(strcmp(r.message, f->message) == 0, "failure %zu: message \"%s\"", i, r.message);
    }
    /* An escape error names the escape. */
    tavimo128_result r;
    /* Passing NULL with size 0 for both buffers is allowed, so the only outcome left to look at is
       the message. */
    tavimo128_encode("{Tab}", 5, TAVIMO128_MODE_B, TAVIMO128_ESCAPES, NULL, 0, NULL, 0, &r);
    CHECK(strstr(r.message, "{Tab}") != NULL, "escape message \"%s\"", r.message);
    /* Without a result there is nowhere to report: an argument error. */
    CHECK(tavimo128_encode("ok", 2, TAVIMO128_MODE_B, 0, NULL, 0, NULL, 0, NULL) ==
              TAVIMO128_ERROR_ARGUMENT,
          "NULL result");
    /* A buffer pointer without a size, and the reverse. */
    char font[8];
    /* A NULL buffer is accepted only with size 0; a size of 8 claims room that the pointer does
       not give. */
    CHECK(tavimo128_encode("ok", 2, TAVIMO128_MODE_B, 0, NULL, 8, NULL, 0, &r) ==
              TAVIMO128_ERROR_ARGUMENT,
          "NULL buffer with a size");
    /* A real buffer of size 0 is not a request for lengths only: it lacks room even for the NUL,
       so it counts as too small and not as a bad argument. */
    CHECK(tavimo128_encode("ok", 2, TAVIMO128_MODE_B, 0, font, 0, NULL, 0, &r) ==
              TAVIMO128_ERROR_BUFFER_TOO_SMALL,
          "buffer of size 0");
    /* Every status has a text of its own. */
    for (int s = TAVIMO128_OK; s <= TAVIMO128_STATUS_LAST; ++s) {
        /* Runs up to TAVIMO128_STATUS_LAST, so a status added before that limit is tested here
           without a change to this loop. Comparing with the lower statuses alone is enough to meet
           each pair once. */
        CHECK(tavimo128_status_text(s)[0] != '\0', "status %d without text", s);
        for (int t = TAVIMO128_OK; t < s; ++t)
            CHECK(strcmp(tavimo128_status_text(s), tavimo128_status_text(t)) != 0,
                  "statuses %d and %d share a text", s, t);
    }
    /* Callers compiled against the header hold these numbers, so inserting a status before them
       would change what an existing program understands. New statuses belong after the present
       ones. */
    CHECK(TAVIMO128_ERROR_INTERNAL == 12 && TAVIMO128_ERROR_TOO_LONG == 13, "stable values");
    /* A value outside the enumeration must still give a string, so callers can print the text
       without testing for NULL. */
    CHECK(tavimo128_status_text(99) != NULL, "unknown status");
}

static void test_buffer_sizes(void) {
    /* "|Bar\xc3\xa4" "Code<~" is 12 bytes: 13 with the NUL fit, 12 do not. */
    char font[13], hr[9];
    tavimo128_result r;
    CHECK(tavimo128_encode("Bar Code", 8, TAVIMO128_MODE_B, 0, font, 13, hr, 9, &r) == TAVIMO128_OK,
          "exact sizes: %s", r.message);
    CHECK(strcmp(font, "|Bar\xc3\xa4"
                       "Code<~") == 0 &&
              strcmp(hr, "Bar Code") == 0,
          "exact");
    /* Here only the font buffer is short; the human-readable one would fit. */
    CHECK(tavimo128_encode("Bar Code", 8, TAVIMO128_MODE_B, 0, font, 12, hr, 9, &r) ==
              TAVIMO128_ERROR_BUFFER_TOO_SMALL,
          "font buffer one short");
    /* The full lengths are reported despite the failure, so a caller can allocate length + 1 bytes
       and call again. */
    CHECK(r.font_string_length == 12 && r.human_readable_length == 8,
          "lengths reported when too small: %zu %zu", r.font_string_length,
          r.human_readable_length);
    /* One short buffer empties both, so a caller never sees half of a result. */
    CHECK(font[0] == '\0' && hr[0] == '\0', "buffers emptied when too small");
    CHECK(strcmp(r.message, "Error, a result does not fit its buffer") == 0, "%s", r.message);
    /* The same fault on the other side: the font string fits exactly and the human-readable text
       lacks room for its NUL. */
    CHECK(tavimo128_encode("Bar Code", 8, TAVIMO128_MODE_B, 0, font, 13, hr, 8, &r) ==
              TAVIMO128_ERROR_BUFFER_TOO_SMALL,
          "human-readable buffer one short");
    /* Lengths only. */
    CHECK(tavimo128_encode("Bar Code", 8, TAVIMO128_MODE_B, 0, NULL, 0, NULL, 0, &r) ==
                  TAVIMO128_OK &&
              r.font_string_length == 12 && r.checksum_value == 28,
          "lengths only");
}

/* The length limit: for each mode, the longest data that encodes is found by
 * bisection; it must encode with the right checksum (worked out here from the
 * symbol values), and one repetition more must give TAVIMO128_ERROR_TOO_LONG
 * with empty buffers, never a bar code. */
struct long_case {
    /* The modes chosen write one symbol for each unit, which is what lets the test predict the
       checksum from one start value and one unit value. */
    tavimo128_mode mode;
    const char* unit; /* the data is unit repeated */
    int start_value;  /* value of the start character */
    int unit_value;   /* value of the symbol each unit writes */
};

/* Encodes the unit repeated so many times. The data buffer must hold repeats * strlen(unit) bytes
   and gets no NUL, since the length is passed along. The font buffer needs at least 2 bytes for
   the marks set below. */
static int long_encode(const struct long_case* c, size_t repeats, char* data, char* font,
                       size_t font_size, tavimo128_result* r) {
    const size_t unit = strlen(c->unit);
    for (size_t i = 0; i < repeats; ++i)
        memcpy(data + i * unit, c->unit, unit);
    /* Overwrites what the previous call left, so an empty font string after a failure comes from
       this call and not from an earlier one. */
    memset(font, 'x', 2);
    return tavimo128_encode(data, repeats * unit, c->mode, 0, font, font_size, NULL, 0, r);
}

/* Nothing here states the limit itself; the test finds it, so the library may move it. What must
   hold is that it lies between 1000 and kMaxRepeats repetitions, that the checksum is right just
   below it and that the failure is clear just above it. */
static void test_length_limit(void) {
    static const struct long_case cases[] = {
        {TAVIMO128_MODE_B, "x", 104, 'x' - 32},
        {TAVIMO128_MODE_C, "12", 105, 12},
        {TAVIMO128_MODE_AUTO, "12", 105, 12},
    };
    enum { kMaxRepeats = 1 << 17 };
    /* Two bytes for each repetition, the length of the longest unit in the table. */
    char* data = malloc(2 * (size_t)kMaxRepeats);
    /* Far larger than the one symbol for each unit needs, so a long input fails for its length and
       not with TAVIMO128_ERROR_BUFFER_TOO_SMALL, which would hide the limit. */
    const size_t font_size = 4 * (size_t)kMaxRepeats + 64;
    char* font = malloc(font_size);
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        const struct long_case* c = &cases[k];
        tavimo128_result r;
        /* Well above any bar code: too long. */
        CHECK(long_encode(c, kMaxRepeats, data, font, font_size, &r) == TAVIMO128_ERROR_TOO_LONG,
              "case %zu: %d repeats: status %d %s", k, (int)kMaxRepeats, r.status, r.message);
        CHECK(font[0] == '\0', "case %zu: font string written for too long data", k);
        /* The upper bound was just shown to fail. The lower one is taken on trust here and
           confirmed by the encoding after the search. */
        size_t good = 1, bad = kMaxRepeats; /* good encodes, bad does not */
        /* Halves the gap until the two are neighbours, about 17 calls for 131072 repetitions. This
           finds the real boundary only if longer data never encodes once shorter data has failed. */
        while (bad - good > 1) {
            const size_t mid = good + (bad - good) / 2;
            if (long_encode(c, mid, data, font, font_size, &r) == TAVIMO128_OK)
                good = mid;
            else
                bad = mid;
        }
        /* If bad had stayed at kMaxRepeats, no length inside the range would have failed and the
           boundary would be unproven. The lower limit of 1000 catches a library that refuses data
           of ordinary length. */
        CHECK(bad < kMaxRepeats && good >= 1000, "case %zu: limit at %zu repeats", k, good);
        /* Below the boundary: the right checksum. */
        CHECK(long_encode(c, good, data, font, font_size, &r) == TAVIMO128_OK, "case %zu: %s", k,
              r.message);
        /* Starts with the start character and adds each symbol times its position, counted from 1.
           Two repetitions of "12" give 105 + 12*1 + 12*2 = 141, remainder 38. The sum grows with
           the square of the length: 131072 symbols of value 88 come to about 7.6 * 10^11, which 32
           bits cannot hold. */
        unsigned long long sum = (unsigned long long)c->start_value;
        for (size_t i = 1; i <= good; ++i)
            sum += (unsigned long long)i * (unsigned long long)c->unit_value;
        CHECK(r.checksum_value == (int)(sum % 103), "case %zu: %zu repeats: checksum %d, want %d",
              k, good, r.checksum_value, (int)(sum % 103));
        /* Above it: too long, with its message and no font string. */
        CHECK(long_encode(c, good + 1, data, font, font_size, &r) == TAVIMO128_ERROR_TOO_LONG,
              "case %zu: %zu repeats: status %d %s", k, good + 1, r.status, r.message);
        CHECK(font[0] == '\0' && r.message[0] != '\0', "case %zu: too long", k);
    }
    free(data);
    free(font);
}

/* The batch call: every item as tavimo128_encode gives it, failures as the
 * items' own statuses, a text buffer that fills up, bad arguments. */
static const char* const batch_items[] = {
    "Bar Code", "123", "", "Bar\x1b", "12345678", "ab\xff", "Z", "\xc3\x84x",
};
/* Taken from the array, so an item added above enlarges the buffers for offsets, results and
   statuses with it. The shared data buffer in test_batch has a fixed 256 bytes. */
enum { kBatchItems = sizeof batch_items / sizeof batch_items[0] };

/* Encodes the same item alone and requires the batch to agree. The text argument must be the
   buffer that this item's call wrote to, because the result stores offsets into it and not
   pointers. */
static void check_batch_item(size_t i, const tavimo128_batch_result* b, const char* text,
                             tavimo128_mode mode, int with_hr) {
    char font[128], hr[128];
    tavimo128_result r;
    const tavimo128_status s = tavimo128_encode(batch_items[i], strlen(batch_items[i]), mode, 0,
                                                font, sizeof font, hr, sizeof hr, &r);
    CHECK(b->status == s, "batch item %zu: status %d, single %d", i, b->status, s);
    /* One text slot serves both outcomes: the font string on success, the error message on
       failure. */
    const char* first = s == TAVIMO128_OK ? font : r.message;
    CHECK(b->text_length == strlen(first) && strcmp(text + b->text, first) == 0,
          "batch item %zu: \"%s\", single \"%s\"", i, text + b->text, first);
    /* The checksum fields are compared only for items that encoded. */
    if (s == TAVIMO128_OK) {
        CHECK(b->sum == r.sum && b->checksum_value == r.checksum_value &&
                  b->checksum_char == r.checksum_char && b->mod10_digit == r.mod10_digit,
              "batch item %zu: checksum fields", i);
    }
    if (with_hr) {
        /* A failed item still has a human-readable entry, an empty string of length 0, so its
           offset must be usable too. */
        const char* want = s == TAVIMO128_OK ? hr : "";
        CHECK(b->human_readable_length == strlen(want) &&
                  strcmp(text + b->human_readable, want) == 0,
              "batch item %zu: human-readable \"%s\"", i, text + b->human_readable);
    }
}

static void test_batch(void) {
    char data[256];
    /* One entry more than there are items: item i runs from offsets[i] up to offsets[i + 1], and
       the last entry ends the last item. */
    size_t offsets[kBatchItems + 1];
    offsets[0] = 0;
    for (size_t i = 0; i < kBatchItems; ++i) {
        /* The items are joined without separators or NULs. The offsets come to 0, 8, 11, 11, 15,
           23, 26, 27, 30; the repeated 11 is the empty third item. */
        memcpy(data + offsets[i], batch_items[i], strlen(batch_items[i]));
        offsets[i + 1] = offsets[i] + strlen(batch_items[i]);
    }
    static const tavimo128_mode modes[] = {TAVIMO128_MODE_B, TAVIMO128_MODE_AUTO};
    for (size_t m = 0; m < 2; ++m) {
        for (int with_hr = 0; with_hr < 2; ++with_hr) {
            char text[1024];
            tavimo128_batch_result results[kBatchItems];
            unsigned char statuses[kBatchItems];
            /* The 99s are marks that a call which forgot to write its counts would leave behind. */
            size_t done = 99, failed = 99, used = 0;
            /* Items that fail do not make the call fail: it returns TAVIMO128_OK although at least
               three items here have errors. */
            CHECK(tavimo128_encode_batch(data, offsets, kBatchItems, modes[m], 0, with_hr, text,
                                         sizeof text, results, statuses, &done, &failed,
                                         &used) == TAVIMO128_OK,
                  "batch mode %d", (int)modes[m]);
            /* Items with errors count as done, as their result and message were written. */
            CHECK(done == kBatchItems, "batch: %zu done", done);
            size_t want_failed = 0;
            for (size_t i = 0; i < kBatchItems; ++i) {
                check_batch_item(i, &results[i], text, modes[m], with_hr);
                want_failed += results[i].status != TAVIMO128_OK;
                /* The status array repeats the status in one byte for each item, for callers that
                   do not want to walk the results. */
                CHECK(statuses[i] == results[i].status, "batch item %zu: status byte", i);
            }
            CHECK(failed == want_failed && failed >= 3, "batch: %zu failed", failed);
            /* The count of used bytes includes the NUL of the last text, so the byte just before
               it must be that NUL. */
            CHECK(used > 0 && text[used - 1] == '\0', "batch: %zu bytes used", used);
        }
    }
    /* A text buffer that fills up: the items done are complete, and a second
     * call from there finishes the batch. */
    char small[24];
    tavimo128_batch_result results[kBatchItems];
    size_t done = 0, failed = 0, used = 0;
    CHECK(tavimo128_encode_batch(data, offsets, kBatchItems, TAVIMO128_MODE_B, 0, 0, small,
                                 sizeof small, results, NULL, &done, &failed,
                                 &used) == TAVIMO128_ERROR_BUFFER_TOO_SMALL,
          "small batch buffer");
    /* Progress of at least one item matters: a caller that continues from the count would
       otherwise repeat the same call forever. */
    CHECK(done >= 1 && done < kBatchItems && used <= sizeof small, "small: %zu done", done);
    for (size_t i = 0; i < done; ++i)
        check_batch_item(i, &results[i], small, TAVIMO128_MODE_B, 0);
    /* A second buffer, since the results of the first part hold offsets into the first one. */
    char rest[1024];
    /* Saved because the next call overwrites the count with its own, which starts again from 0. */
    const size_t first = done;
    /* Only the offsets and results move on. The data pointer stays, because offsets count from the
       start of the data and the first one need not be 0. */
    CHECK(tavimo128_encode_batch(data, offsets + first, kBatchItems - first, TAVIMO128_MODE_B, 0, 0,
                                 rest, sizeof rest, results + first, NULL, &done, &failed,
                                 &used) == TAVIMO128_OK &&
              done == kBatchItems - first,
          "rest of the batch");
    for (size_t i = first; i < kBatchItems; ++i)
        check_batch_item(i, &results[i], rest, TAVIMO128_MODE_B, 0);
    /* Bad arguments; an empty batch is fine. */
    size_t falling[3] = {0, 5, 2};
    CHECK(tavimo128_encode_batch(data, falling, 2, TAVIMO128_MODE_B, 0, 0, rest, sizeof rest,
                                 results, NULL, NULL, NULL, NULL) == TAVIMO128_ERROR_ARGUMENT,
          "falling offsets");
    CHECK(tavimo128_encode_batch(data, offsets, 1, (tavimo128_mode)42, 0, 0, rest, sizeof rest,
                                 results, NULL, NULL, NULL, NULL) == TAVIMO128_ERROR_ARGUMENT,
          "unknown mode");
    CHECK(tavimo128_encode_batch(data, offsets, 1, TAVIMO128_MODE_B, 1u << 20, 0, rest, sizeof rest,
                                 results, NULL, NULL, NULL, NULL) == TAVIMO128_ERROR_ARGUMENT,
          "unknown option");
    /* With no items even the data, offsets and text pointers may be NULL. */
    CHECK(tavimo128_encode_batch(NULL, NULL, 0, TAVIMO128_MODE_B, 0, 0, NULL, 0, NULL, NULL, &done,
                                 &failed, &used) == TAVIMO128_OK &&
              done == 0 && used == 0,
          "empty batch");
    /* Texts alone, without results or statuses: in order, one a item. */
    CHECK(tavimo128_encode_batch(data, offsets, 2, TAVIMO128_MODE_B, 0, 0, rest, sizeof rest, NULL,
                                 NULL, &done, &failed, &used) == TAVIMO128_OK &&
              done == 2 && failed == 0 &&
              strcmp(rest, "|Bar\xc3\xa4"
                           "Code<~") == 0,
          "texts alone");
}

struct face_case {
    tavimo128_mode mode;
    unsigned options;
    char height;
    const char* name;
};

/* Modes A and B share one face family, and the human-readable option adds "hr" for B and C but
   leaves the name unchanged for SCC14 and AUTO. Height letters are taken in either case and
   written in lower case. */
static void test_faces_modes_options(void) {
    static const struct face_case faces[] = {
        {TAVIMO128_MODE_B, TAVIMO128_HUMAN_READABLE, 'D', "StrivaneABhr d"},
        {TAVIMO128_MODE_A, 0, 'b', "StrivaneAB b"},
        {TAVIMO128_MODE_C, TAVIMO128_HUMAN_READABLE, 'A', "StrivaneChr a"},
        {TAVIMO128_MODE_SCC14, TAVIMO128_HUMAN_READABLE, 'F', "StrivaneC f"},
        {TAVIMO128_MODE_SSCC18, 0, 'd', "StrivaneC d"},
        {TAVIMO128_MODE_AUTO, TAVIMO128_HUMAN_READABLE, 'e', "StrivaneC e"},
    };
    for (size_t i = 0; i < sizeof faces / sizeof faces[0]; ++i) {
        /* The longest name, "StrivaneABhr d", has 14 characters and needs 15 bytes. The 14-byte
           buffer further down is therefore exactly one short. */
        char name[16];
        CHECK(tavimo128_face_name(faces[i].mode, faces[i].options, faces[i].height, name,
                                  sizeof name) == TAVIMO128_OK &&
                  strcmp(name, faces[i].name) == 0,
              "face %zu: \"%s\"", i, name);
    }
    char small[14];
    CHECK(tavimo128_face_name(TAVIMO128_MODE_B, TAVIMO128_HUMAN_READABLE, 'd', small, 14) ==
              TAVIMO128_ERROR_BUFFER_TOO_SMALL,
          "face buffer too small");
    /* "StrivaneAB g" would fit the buffer, so the size cannot be the reason for this refusal. */
    CHECK(tavimo128_face_name(TAVIMO128_MODE_B, 0, 'g', small, 14) == TAVIMO128_ERROR_ARGUMENT,
          "height g");
    CHECK(tavimo128_face_name((tavimo128_mode)42, 0, 'd', small, 14) == TAVIMO128_ERROR_ARGUMENT,
          "mode 42");

    /* The position is the mode's number, so reordering the enumeration fails here even if names
       and modes still match each other. */
    static const char* const names[] = {"A",      "B",    "C",        "SCC14",
                                        "SSCC18", "AUTO", "SHORTEST", "GS1"};
    for (int m = 0; m < 8; ++m) {
        CHECK(tavimo128_mode_from_name(names[m]) == m, "mode %s", names[m]);
        CHECK(strcmp(tavimo128_mode_name(m), names[m]) == 0, "mode name %d", m);
    }
    /* Names are matched without regard to case or this hyphen. */
    CHECK(tavimo128_mode_from_name("sscc-18") == TAVIMO128_MODE_SSCC18, "sscc-18");
    CHECK(tavimo128_mode_from_name("auto") == TAVIMO128_MODE_AUTO, "auto");
    /* Unknown modes give -1, because 0 is mode A. Options can use 0 for unknown, as a flag has at
       least one bit set. */
    CHECK(tavimo128_mode_from_name("D") == -1 && tavimo128_mode_from_name(NULL) == -1, "unknown");
    CHECK(tavimo128_mode_name(8) == NULL, "mode name 8");

    CHECK(tavimo128_option_from_name("ucc-ean") == TAVIMO128_UCC_EAN, "ucc-ean");
    CHECK(tavimo128_option_from_name("UCC/EAN") == TAVIMO128_UCC_EAN, "UCC/EAN");
    CHECK(tavimo128_option_from_name("No-Quotes") == TAVIMO128_NO_QUOTES, "no-quotes");
    CHECK(tavimo128_option_from_name("HUMAN-READABLE") == TAVIMO128_HUMAN_READABLE, "hr");
    CHECK(tavimo128_option_from_name("escapes") == TAVIMO128_ESCAPES, "escapes");
    CHECK(tavimo128_option_from_name("complete-check-digit") == TAVIMO128_COMPLETE_CHECK_DIGIT,
          "complete-check-digit");
    CHECK(tavimo128_option_from_name("bold") == 0, "unknown option");
    /* The option names list every flag once, each read back by its name. */
    unsigned all = 0;
    size_t n = 0;
    /* The list ends at the first NULL name, so a caller needs no separate count. */
    for (const char* name; (name = tavimo128_option_name(n)) != NULL; ++n) {
        const unsigned flag = tavimo128_option_from_name(name);
        CHECK(flag != 0 && (all & flag) == 0, "option %s", name);
        all |= flag;
    }
    CHECK(n == 6 && all == 0x3f, "%zu options", n);

    /* The library that is linked and the header it was compiled with are compared separately with
       the project's version, which tells a stale library from a stale header. */
    CHECK(strcmp(tavimo128_version(), TAVIMO_VERSION) == 0, "version %s", tavimo128_version());
    CHECK(strcmp(TAVIMO128_VERSION, TAVIMO_VERSION) == 0, "header version %s", TAVIMO128_VERSION);
    char number[16];
    /* The number holds major * 10000 + minor * 100 and two lower digits that are dropped here:
       10203 would give "1.2". */
    snprintf(number, sizeof number, "%d.%d", TAVIMO128_VERSION_NUMBER / 10000,
             TAVIMO128_VERSION_NUMBER / 100 % 100);
    CHECK(strcmp(number, TAVIMO_VERSION) == 0, "version number %d", TAVIMO128_VERSION_NUMBER);
}

struct special_case {
    tavimo128_mode mode;
    const char* name;
    tavimo128_status status;
    const char* text; /* the character, or the message */
};

static void test_special_characters(void) {
    /* The count, three positions and the NULL after the last name pin the order of the list, which
       callers reach by index. */
    CHECK(tavimo128_special_count() == 34, "count %zu", tavimo128_special_count());
    CHECK(strcmp(tavimo128_special_name(0), "FNC1") == 0, "first");
    CHECK(strcmp(tavimo128_special_name(12), "Carriage Return") == 0, "13th");
    CHECK(strcmp(tavimo128_special_name(33), "Ctrl-Z") == 0, "last");
    CHECK(tavimo128_special_name(34) == NULL, "past the end");

    /* In subset A a control character is written as its code + 64 + 32: Carriage Return, 13,
       becomes 109, 'm', and Escape, 27, becomes 123, '{'. Names are case-sensitive, unlike those
       of modes and options: "fnc1" is an argument error, while a known name that the subset lacks
       is an illegal character. */
    static const struct special_case cases[] = {
        {TAVIMO128_MODE_B, "FNC1", TAVIMO128_OK, "\xc3\x8d"},
        {TAVIMO128_MODE_C, "FNC1", TAVIMO128_OK, "\xc3\x8e"},
        {TAVIMO128_MODE_A, "Carriage Return", TAVIMO128_OK, "m"},
        {TAVIMO128_MODE_A, "Escape", TAVIMO128_OK, "{"},
        {TAVIMO128_MODE_AUTO, "CodeB", TAVIMO128_OK, "\xc3\x8e"},
        {TAVIMO128_MODE_B, "CodeB", TAVIMO128_ERROR_ILLEGAL_CHARACTER,
         "Error, not a legal character in subset B"},
        {TAVIMO128_MODE_C, "Tab", TAVIMO128_ERROR_ILLEGAL_CHARACTER,
         "Error, not a legal character in subset C"},
        {TAVIMO128_MODE_B, "fnc1", TAVIMO128_ERROR_ARGUMENT, NULL},
        {TAVIMO128_MODE_SCC14, "FNC1", TAVIMO128_ERROR_ARGUMENT, NULL},
        /* The shortest mode's FNC1 to FNC4 are no characters of the data. */
        {TAVIMO128_MODE_SHORTEST, "FNC1", TAVIMO128_ERROR_ILLEGAL_CHARACTER,
         "Error, FNC1 is no character of the data in the shortest mode: write the escape {FNC1} "
         "with TAVIMO128_ESCAPES"},
        {TAVIMO128_MODE_SHORTEST, "FNC4", TAVIMO128_ERROR_ILLEGAL_CHARACTER,
         "Error, FNC4 is no character of the data in the shortest mode: write the escape {FNC4} "
         "with TAVIMO128_ESCAPES"},
        {TAVIMO128_MODE_SHORTEST, "Tab", TAVIMO128_OK, "\t"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        /* Four bytes for the longest UTF-8 character and one for the NUL. */
        char ch[5] = "x";
        tavimo128_result r;
        const tavimo128_status s =
            tavimo128_special_character(cases[i].mode, cases[i].name, ch, sizeof ch, &r);
        CHECK(s == cases[i].status, "special %zu: status %d", i, s);
        if (s == TAVIMO128_OK)
            CHECK(strcmp(ch, cases[i].text) == 0, "special %zu: \"%s\"", i, ch);
        else
            CHECK(ch[0] == '\0' && (!cases[i].text || strcmp(r.message, cases[i].text) == 0),
                  "special %zu: \"%s\"", i, r.message);
    }
    /* U+00CD takes two bytes and the NUL a third. The result may be NULL in this call: the answer
       is about the buffer and not an argument error, as tavimo128_encode would give. */
    char one[2];
    CHECK(tavimo128_special_character(TAVIMO128_MODE_B, "FNC1", one, sizeof one, NULL) ==
              TAVIMO128_ERROR_BUFFER_TOO_SMALL,
          "two-byte character in a two-byte buffer");
}

/* The warnings of tavimo128_warnings: GS1 pairing rules, none elsewhere,
 * the encoding's failure, a buffer too small. */
struct warning_case {
    const char* data;
    tavimo128_mode mode;
    tavimo128_status status;
    /* Several warnings come as one text with a line break between them and none at the end. Data
       that fails to encode gives no warnings, only its error status. */
    size_t count;
    const char* text;
};

/* Warnings do not change the status: data that breaks a pairing rule still returns TAVIMO128_OK,
   so a caller has to look at the count. */
static void test_warnings(void) {
    static const struct warning_case cases[] = {
        {"(10)ABC", TAVIMO128_MODE_GS1, TAVIMO128_OK, 1,
         "AI (10) BATCH/LOT needs (01), (02), (03), (8006) or (8026) on the same item"},
        {"(10)ABC(21)X", TAVIMO128_MODE_GS1, TAVIMO128_OK, 2,
         "AI (10) BATCH/LOT needs (01), (02), (03), (8006) or (8026) on the same item\n"
         "AI (21) SERIAL needs (01), (03) or (8006) on the same item"},
        {"(01)09501101530003(10)ABC", TAVIMO128_MODE_GS1, TAVIMO128_OK, 0, ""},
        {"Bar Code", TAVIMO128_MODE_B, TAVIMO128_OK, 0, ""},
        {"(01)09501101530004", TAVIMO128_MODE_GS1, TAVIMO128_ERROR_WRONG_CHECK_DIGIT, 0, ""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct warning_case* c = &cases[i];
        char text[512] = "x";
        /* Marks that must be replaced even when there is nothing to warn of, or when the encoding
           fails; both must then be 0. */
        size_t length = 99, count = 99;
        tavimo128_result r;
        const tavimo128_status s = tavimo128_warnings(c->data, strlen(c->data), c->mode, 0, text,
                                                      sizeof text, &length, &count, &r);
        CHECK(s == c->status && r.status == c->status, "warnings %zu: status %d %s", i, s,
              r.message);
        CHECK(count == c->count, "warnings %zu: count %zu", i, count);
        CHECK(strcmp(text, c->text) == 0, "warnings %zu: \"%s\"", i, text);
        CHECK(length == strlen(c->text), "warnings %zu: length %zu", i, length);
        if (s == TAVIMO128_OK) {
            /* The encoding's fields as tavimo128_encode gives them. */
            tavimo128_result e;
            tavimo128_encode(c->data, strlen(c->data), c->mode, 0, NULL, 0, NULL, 0, &e);
            CHECK(r.sum == e.sum && r.font_string_length == e.font_string_length &&
                      r.human_readable_length == e.human_readable_length,
                  "warnings %zu: fields", i);
        }
    }
    /* The count alone, then a buffer too small. */
    tavimo128_result r;
    size_t length = 0, count = 0;
    /* With a NULL text of size 0 the call still works out the length, so a caller can ask first
       and allocate afterwards. */
    CHECK(tavimo128_warnings("(10)ABC", 7, TAVIMO128_MODE_GS1, 0, NULL, 0, &length, &count, &r) ==
              TAVIMO128_OK,
          "count only: %s", r.message);
    CHECK(count == 1 && length > 20, "count only: %zu %zu", count, length);
    char small[8] = "x";
    CHECK(tavimo128_warnings("(10)ABC", 7, TAVIMO128_MODE_GS1, 0, small, sizeof small, &length,
                             NULL, &r) == TAVIMO128_ERROR_BUFFER_TOO_SMALL,
          "small buffer");
    CHECK(small[0] == '\0', "small buffer holds \"%s\"", small);
    /* The result is the one output that may not be left out, as with tavimo128_encode. */
    CHECK(tavimo128_warnings("x", 1, TAVIMO128_MODE_B, 0, NULL, 0, NULL, NULL, NULL) ==
              TAVIMO128_ERROR_ARGUMENT,
          "no result");
}

/* Many threads encode different data at once; each checks its own results. */
enum { kThreads = 8, kRounds = 2000 };

/* Runs in its own thread with its own buffers and result; only the constant table is shared. A
   difference that shows here but not in test_examples points to state shared inside the library. */
static void* encode_many(void* arg) {
    const size_t first = (size_t)arg;
    /* Counted locally and handed back through the thread's return value, since adding to the
       shared failure counter from several threads would be a data race. */
    long wrong = 0;
    for (int round = 0; round < kRounds; ++round) {
        /* Each thread starts at a different example, so neighbours work on different data. With 12
           examples, thread 7 begins at index 7 and reaches index 0 in its sixth round. */
        const struct example* e =
            &examples[(first + (size_t)round) % (sizeof examples / sizeof examples[0])];
        char font[128], hr[128];
        tavimo128_result r;
        if (tavimo128_encode(e->data, strlen(e->data), e->mode, e->options, font, sizeof font, hr,
                             sizeof hr, &r) != TAVIMO128_OK ||
            strcmp(hr, e->human_readable) != 0 ||
            (e->font_string && strcmp(font, e->font_string) != 0))
            ++wrong;
        /* A failure in between must not disturb the others. */
        if (tavimo128_encode("123", 3, TAVIMO128_MODE_C, 0, font, sizeof font, hr, sizeof hr, &r) !=
                TAVIMO128_ERROR_ODD_DIGITS ||
            strcmp(r.message, "Error, you must encode an even number of digits") != 0)
            ++wrong;
    }
    return (void*)wrong;
}

static void test_threads(void) {
    pthread_t threads[kThreads];
    /* The index itself travels in the pointer. Passing the address of i would let a thread read it
       after the loop had moved on. */
    for (size_t i = 0; i < kThreads; ++i)
        CHECK(pthread_create(&threads[i], NULL, encode_many, (void*)i) == 0, "thread %zu", i);
    for (size_t i = 0; i < kThreads; ++i) {
        void* wrong = NULL;
        /* The join makes the thread's count available and must come before the check that reads
           it. */
        pthread_join(threads[i], &wrong);
        CHECK(wrong == NULL, "thread %zu: %ld wrong results", i, (long)wrong);
    }
}

/* The tests do not depend on each other's results, so their order is free. */
int main(void) {
    test_examples();
    test_failures();
    test_buffer_sizes();
    test_length_limit();
    test_batch();
    test_faces_modes_options();
    test_special_characters();
    test_warnings();
    test_threads();
    /* A non-zero exit status is what tells a test runner of the failure; the count goes to stderr
       with the messages. */
    if (failures) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    puts("all checks passed");
    return 0;
}
