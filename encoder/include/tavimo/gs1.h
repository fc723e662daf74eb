// The GS1 Application Identifiers that the GS1-128 mode knows: the table
// generated from the GS1 Barcode Syntax Dictionary (encoder/gs1/).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tavimo {

// The character set of a component: N digits, X the 82 characters of GS1's
// CSET 82, Y the 39 of CSET 39 (digits, capitals, # - /), Z base64url.
enum class Gs1Charset : unsigned char { N, X, Y, Z };

// The named content checks of the dictionary ("linters"), each by its name
// with a capital first letter.
enum class Gs1Linter : unsigned char {
    None,
    Couponcode,     // North American coupon code (8110)
    Couponposoffer, // positive offer file coupon code (8112)
    Csum,           // GS1 modulo-10 check digit last
    Csumalpha,      // the two check characters of an alphanumeric key (GMN)
    Gcppos1,        // a GS1 Company Prefix at the start
    Gcppos2,        // a GS1 Company Prefix from the second character
    Hasnondigit,    // at least one character that is no digit
    Hh,             // an hour, 00 to 23
    Hhmi,           // hour and minute, 0000 to 2359
    Hyphen,         // only "-"
    Iban,           // an International Bank Account Number (ISO 13616)
    Importeridx,    // an importer index: one base64url character but "="
    Iso3166,        // an ISO 3166-1 numeric country code
    Iso3166999,     // the same, or 999
    Iso3166alpha2,  // an ISO 3166-1 alpha-2 country code
    Iso4217,        // an ISO 4217 numeric currency code
    Iso5218,        // a sex code of ISO/IEC 5218: 0, 1, 2 or 9
    Latitude,       // ten digits, 0 to 1800000000
    Longitude,      // ten digits, 0 to 3600000000
    Mediatype,      // an AIDC media type code
    Mi,             // a minute, 00 to 59
    Nonzero,        // a number that is not 0
    Nozeroprefix,   // no leading zero (unless the number is 0)
    Packagetype,    // a package type code
    Pcenc,          // percent-encoding: "%" and two hexadecimal digits
    Pieceoftotal,   // piece number and total, piece not above total
    Posinseqslash,  // position in a sequence, "1/2"
    Ss,             // a second, 00 to 59
    Winding,        // winding direction: 0, 1 or 9
    Yesno,          // 0 or 1
    Yymmd0,         // a date YYMMDD; day 00 for a whole month
    Yymmdd,         // a date YYMMDD
    Yyyymmdd,       // a date YYYYMMDD
    Zero,           // only "0"
};

// The name of a check as the dictionary writes it ("csum"), "" for None.
std::string_view Gs1LinterName(Gs1Linter linter);

// One component of an AI's data: "N14,csum", "[N3],iso3166", "X..20".
struct Gs1Component {
    Gs1Charset charset = Gs1Charset::N;
    unsigned char min = 0; // characters
    unsigned char max = 0;
    bool optional = false; // may be left out at the end
    std::array<Gs1Linter, 4> linters{};
};

// One Application Identifier as its dictionary entry gives it. The texts are
// held in arrays of their own, read with the functions below: the table is
// then constant data without pointers, which the loader need not relocate
// (and so copy) in every process that starts. A dictionary with a longer text
// stops the build at that entry.
struct Gs1AiInfo {
    char aiText[10];
    char titleText[40];
    char formatText[80];
    bool separator; // a separator FNC1 follows unless the element is last
    char reqText[80];
    char exText[48];
    unsigned char componentCount;
    std::array<Gs1Component, 5> components;

    // "01", or a range of AIs sharing the entry: "3100-3105".
    constexpr std::string_view ai() const { return aiText; }
    // The data title, "GTIN".
    constexpr std::string_view title() const { return titleText; }
    // The components as the dictionary writes them, "N14,csum,gcppos2".
    constexpr std::string_view format() const { return formatText; }
    // Pairings: each req= attribute, blank-separated, lists groups of AIs of
    // which one must stand on the item ("01+21,02": (01) with (21), or (02));
    // ex= lists AIs that must not ("310n": any AI 3100 to 3109). "n" is any
    // digit.
    constexpr std::string_view req() const { return reqText; }
    constexpr std::string_view ex() const { return exText; }
};

// The entry of an AI given as its digits, or nullptr when the AI is unknown.
const Gs1AiInfo* FindGs1Ai(std::string_view ai);

// The entries of the table, in the lexical order of their AIs.
std::size_t Gs1AiCount();
const Gs1AiInfo& Gs1AiAt(std::size_t index);
// Whether the table's entries index without overlap (checked by tests).
bool Gs1TableValid();

} // namespace tavimo
