// The content checks of GS1 element strings, each as the GS1 General
// Specifications describe the data it checks. The code lists of countries
// and currencies are generated at build time from Debian's iso-codes, those
// of package and media types from GS1's lists in encoder/gs1/.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "gs1lint.h"

namespace tavimo {

namespace {

using detail::LintFailure;

#include "gs1codes.inc"

// In the order of Gs1Linter.
constexpr std::string_view kLinterNames[] = {"",
                                             "couponcode",
                                             "couponposoffer",
                                             "csum",
                                             "csumalpha",
                                             "gcppos1",
                                             "gcppos2",
                                             "hasnondigit",
                                             "hh",
                                             "hhmi",
                                             "hyphen",
                                             "iban",
                                             "importeridx",
                                             "iso3166",
                                             "iso3166999",
                                             "iso3166alpha2",
                                             "iso4217",
                                             "iso5218",
                                             "latitude",
                                             "longitude",
                                             "mediatype",
                                             "mi",
                                             "nonzero",
                                             "nozeroprefix",
                                             "packagetype",
                                             "pcenc",
                                             "pieceoftotal",
                                             "posinseqslash",
                                             "ss",
                                             "winding",
                                             "yesno",
                                             "yymmd0",
                                             "yymmdd",
                                             "yyyymmdd",
                                             "zero"};
// The table is indexed by the enum's value, so a new linter needs its name at the same place here.
// The assertion catches a missing or surplus name, but not two names swapped.
static_assert(std::size(kLinterNames) == std::size_t(Gs1Linter::Zero) + 1);

// Takes only the ASCII digits, so a character that passes can be narrowed to char or turned into
// its value by subtracting '0'.
bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// True for an empty string too, so callers that need at least one digit check the size themselves.
bool AllDigits(std::u32string_view s) {
    return std::all_of(s.begin(), s.end(), IsDigit);
}

// The value of a digit string (at most 18 digits).
std::int64_t Number(std::u32string_view digits) {
    // Nothing is checked here: callers make sure of digits and length first. 18 digits stay below
    // the limit of 64 bits (about 9.2e18); an empty string gives 0.
    std::int64_t v = 0;
    for (char32_t c : digits)
        v = v * 10 + std::int64_t(c - U'0');
    return v;
}

// The century rule matters for the eight-digit dates, which can name 1900 (no leap year) as well
// as 2000 (a leap year).
bool LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A date of a four-digit year, month and day; day 0 when allowed.
bool ValidDate(int year, int month, int day, bool dayZero) {
    // Indexed by month - 1, so the month must be checked before the table is read.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return false;
    // Day 0 is decided after the month, so with dayZero 250200 passes but 251300 still fails.
    if (day == 0)
        return dayZero;
    // For 240229 the limit is 28 + 1 = 29 and the date passes; for 250229 it stays 28 and the date
    // fails.
    return day <= kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
}

// YYMMDD: the two-digit year stands in a window of a century around the
// present, in which every year divisible by 4 is a leap year, as 2000 is.
bool ValidShortDate(std::u32string_view d, bool dayZero) {
    // Size and digits come first in the chain: the substr calls rely on six characters and Number
    // on digits.
    return d.size() == 6 && AllDigits(d) &&
           ValidDate(2000 + int(Number(d.substr(0, 2))), int(Number(d.substr(2, 2))),
                     int(Number(d.substr(4, 2))), dayZero);
}

// The year is taken as written, with no window, so the full leap year rule applies to it.
bool ValidLongDate(std::u32string_view d, bool dayZero) {
    return d.size() == 8 && AllDigits(d) &&
           ValidDate(int(Number(d.substr(0, 4))), int(Number(d.substr(4, 2))),
                     int(Number(d.substr(6, 2))), dayZero);
}

// The value of a character of CSET 82 (its place in ascending code order),
// or -1.
int Cset82Value(char32_t c) {
    // The position in this string is the value, so its order must not change: "!" is 0, "0" is 13,
    // "A" is 29, "_" is 55 and "z" is 81.
    static constexpr std::string_view kCset82 =
        "!\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    // Must come before the narrowing to char, which could otherwise turn a foreign character into
    // one of the set: U+0141 would be cut to 0x41, an "A".
    if (c > 127)
        return -1;
    const std::size_t at = kCset82.find(char(c));
    return at == std::string_view::npos ? -1 : int(at);
}

// The two check characters of an alphanumeric key: the CSET 82 values of the
// characters weighted by the primes from 2 on, from the right, summed modulo
// 1021, written as two characters of CSET 32.
bool AlphaCheckPair(std::u32string_view key, char pair[2]) {
    static constexpr std::string_view kCset32 = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    static constexpr int kPrimes[] = {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37,
                                      41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89};
    // There is one prime for each position, so a key of more than 24 characters (26 with its check
    // pair) has no weight for the rest and is refused.
    if (key.size() > std::size(kPrimes))
        return false;
    int sum = 0;
    for (std::size_t k = 0; k < key.size(); ++k) {
        // Counts from the right end, so the last character gets the weight 2. For the key "1A", A
        // gives 29 * 2 = 58 and 1 gives 14 * 3 = 42, together 100.
        const int value = Cset82Value(key[key.size() - 1 - k]);
        if (value < 0)
            return false;
        sum += value * kPrimes[k];
    }
    // The remainder is at most 1020, so the quotient by 32 below is at most 31 and both indexes
    // stay inside kCset32. The sum 100 gives 3 and 4, the pair "56".
    sum %= 1021;
    pair[0] = kCset32[std::size_t(sum / 32)];
    pair[1] = kCset32[std::size_t(sum % 32)];
    return true;
}

bool KnownCountry(std::u32string_view digits) {
    // The binary search needs the generated table in ascending order. Callers check for three
    // digits first, since a longer number could wrap around in 16 bits and match a wrong code.
    return std::binary_search(std::begin(kIso3166Numeric), std::end(kIso3166Numeric),
                              std::uint16_t(Number(digits)));
}

// The code lists hold their codes in arrays of their own (no pointers for
// the loader to relocate), compared as the texts they hold.
constexpr auto Lexically = [](std::string_view a, std::string_view b) { return a < b; };

bool KnownCountryLetters(std::u32string_view letters) {
    // Both characters must be ASCII before they are narrowed, or a foreign letter could turn into
    // a listed one.
    if (letters.size() != 2 || letters[0] > 127 || letters[1] > 127)
        return false;
    // The array has no terminating zero, so the view made of it is given its length.
    const char text[2] = {char(letters[0]), char(letters[1])};
    return std::binary_search(std::begin(kIso3166Alpha2), std::end(kIso3166Alpha2),
                              std::string_view(text, 2), Lexically);
}

bool KnownCurrency(std::u32string_view digits) {
    // Works as KnownCountry does, with the same need for a sorted table and for three digits
    // checked by the caller.
    return std::binary_search(std::begin(kIso4217Numeric), std::end(kIso4217Numeric),
                              std::uint16_t(Number(digits)));
}

bool KnownPackageType(std::u32string_view code) {
    if (code.empty() || code.size() > 3)
        return false;
    // Holds the longest code the size check above lets through; a higher limit there needs a
    // larger array here.
    char text[3];
    for (std::size_t k = 0; k < code.size(); ++k) {
        if (code[k] > 127)
            return false;
        text[k] = char(code[k]);
    }
    return std::binary_search(std::begin(kGs1PackageTypes), std::end(kGs1PackageTypes),
                              std::string_view(text, code.size()), Lexically);
}

// ISO 13616: two capitals of the country, two check digits, up to 30
// capitals or digits; moved four characters to the end and letters written
// as 10 to 35, the number is 1 modulo 97.
const char* IbanProblem(std::u32string_view iban) {
    // The shortest IBANs in use have 15 characters; GS1 refuses 10 and fewer.
    if (iban.size() <= 10)
        return "it is too short (more than 10 characters)";
    // Checks the form of the whole text first, so that the sum below meets only digits and
    // capitals and the country lookup only capitals.
    for (std::size_t k = 0; k < iban.size(); ++k) {
        const char32_t c = iban[k];
        const bool upper = c >= U'A' && c <= U'Z';
        if ((k < 2 && !upper) || (k >= 2 && k < 4 && !IsDigit(c)) ||
            (k >= 4 && !upper && !IsDigit(c)))
            return "it takes two capitals, two check digits, then capitals and digits";
    }
    // Kosovo's IBANs begin XK, a code ISO 3166 leaves to its users.
    if (!KnownCountryLetters(iban.substr(0, 2)) && iban.substr(0, 2) != U"XK")
        return "its first two letters are no ISO 3166 country code";
    // Only the remainder modulo 97 is kept, digit by digit, because the whole number would have
    // far more digits than 64 bits can hold.
    int rest = 0;
    auto add = [&rest](char32_t c) {
        if (IsDigit(c)) {
            rest = (rest * 10 + int(c - U'0')) % 97;
        } else {
            // A letter stands for two decimal digits, hence the factor 100. With a remainder of 5,
            // an A makes 5 * 100 + 10 = 510, which leaves 25.
            rest = (rest * 100 + int(c - U'A') + 10) % 97;
        }
    };
    // Reading from the fifth character on and then the first four gives the rearranged number
    // without building a new string.
    for (char32_t c : iban.substr(4))
        add(c);
    for (char32_t c : iban.substr(0, 4))
        add(c);
    if (rest != 1)
        return "its check digits do not match (modulo 97)";
    return nullptr;
}

// Reads the digit fields of a coupon code one after the other.
class CouponReader {
public:
    // Keeps only a view, so the text must outlive the reader. It must hold digits only, which the
    // callers check before they make one, because field() turns characters into numbers unchecked.
    explicit CouponReader(std::u32string_view data) : data_(data) {}

    bool done() const { return at_ == data_.size(); }
    // Null as long as every field read so far was good, then the text of the first failure.
    const char* problem() const { return problem_; }

    // n digits; their value in value.
    bool field(std::size_t n, std::int64_t& value, const char* what) {
        // A failure sticks: later reads take nothing and return false. Callers can therefore run
        // through several fields and ask problem() once at the end.
        if (problem_)
            return false;
        // at_ never passes the end, so the subtraction cannot wrap around, and n is compared with
        // what is really left.
        if (data_.size() - at_ < n)
            return fail(what);
        value = Number(data_.substr(at_, n));
        at_ += n;
        return true;
    }
    // One digit that must be one of allowed.
    bool digit(std::string_view allowed, std::int64_t& value, const char* what) {
        if (!field(1, value, what))
            return false;
        // The digit has been consumed by now even if it is refused, which does no harm because
        // nothing is read after a failure.
        if (allowed.find(char('0' + value)) == std::string_view::npos)
            return fail(what);
        return true;
    }
    // A length digit of allowed, then a field of its value plus extra digits.
    bool counted(std::string_view allowed, int extra, const char* what) {
        // With extra 6, as for a company prefix, the length digit 0 announces 6 digits and the
        // digit 6 announces 12. The field's value is dropped; only its presence counts.
        std::int64_t vli = 0;
        std::int64_t ignored = 0;
        if (!digit(allowed, vli, what))
            return false;
        return field(std::size_t(vli + extra), ignored, what);
    }
    // The value is the six digits as one number, YYMMDD, which lets CouponProblem compare two
    // dates as numbers.
    bool date(std::int64_t& value, const char* what) {
        if (!field(6, value, what))
            return false;
        // field() has already moved past the date, so its text lies in the six characters before
        // at_. Day 00 is refused.
        if (!ValidShortDate(data_.substr(at_ - 6, 6), false))
            return fail(what);
        return true;
    }
    // Keeps the first problem, the one nearest the real cause. Only the pointer is stored, so what
    // must stay valid, as the string literals passed here do. The result is false so that callers
    // can return it directly.
    bool fail(const char* what) {
        if (!problem_)
            problem_ = what;
        return false;
    }

private:
    std::u32string_view data_;
    std::size_t at_ = 0;
    const char* problem_ = nullptr;
};

// A purchase requirement: its length digit and value, its code and the
// family code.
void PurchaseRequirement(CouponReader& r, const char* what) {
    std::int64_t v = 0;
    // The chain stops at the first bad field, and its result can be dropped because the reader
    // remembers the problem. The digits 2150123 read as length 2, value 15, code 0 and family code
    // 123.
    r.counted("12345", 0, what) && r.digit("012349", v, what) && r.field(3, v, what);
}

// The North American coupon code of AI (8110), as the coupon guideline of
// GS1 US lays it out: the primary fields, then optional fields each led by
// its indicator digit, in ascending order.
const char* CouponProblem(std::u32string_view data) {
    // An empty text passes here and then fails at the first length digit.
    if (!AllDigits(data))
        return "it takes digits only";
    CouponReader r(data);
    std::int64_t v = 0;
    r.counted("0123456", 6, "the GS1 Company Prefix and its length digit (0 to 6)") &&
        r.field(6, v, "the offer code") &&
        r.counted("12345", 0, "the save value and its length digit (1 to 5)");
    // Can be called without looking at the chain above: if that failed, the reader takes nothing
    // more and keeps its first problem.
    PurchaseRequirement(r, "the primary purchase requirement, its code and family code");
    if (r.problem())
        return r.problem();
    // Starting at 0 makes an indicator 0 count as out of order, since the real ones begin at 1.
    int last = 0;
    // -1 marks a date that was not given; no date read can have that value.
    std::int64_t expiry = -1;
    std::int64_t start = -1;
    while (!r.done()) {
        std::int64_t indicator = 0;
        // Cannot fail, as the loop runs only with data left and no problem so far; the empty text
        // is thus never reported.
        r.field(1, indicator, "");
        // Equal counts as wrong too, which refuses a repeated field. The indicators 7 and 8 can
        // pass here and end in the default case.
        if (indicator <= last)
            return "an optional field stands out of order or twice";
        last = int(indicator);
        switch (indicator) {
        case 1:
            r.digit("0123", v, "the additional purchase rules code (0 to 3)");
            PurchaseRequirement(r, "the second purchase requirement");
            // The digit 9 means that no prefix follows; 0 to 6 mean 6 to 12 digits. The length is
            // passed by value, so v can receive the field although the length was computed from
            // it.
            r.digit("01234569", v, "the second purchase GS1 Company Prefix length digit") &&
                (v == 9 ||
                 r.field(std::size_t(v + 6), v, "the second purchase GS1 Company Prefix"));
            break;
        case 2:
            PurchaseRequirement(r, "the third purchase requirement");
            r.digit("01234569", v, "the third purchase GS1 Company Prefix length digit") &&
                (v == 9 || r.field(std::size_t(v + 6), v, "the third purchase GS1 Company Prefix"));
            break;
        case 3:
            r.date(expiry, "the expiration date (YYMMDD)");
            break;
        case 4:
            r.date(start, "the start date (YYMMDD)");
            break;
        case 5:
            r.counted("0123456789", 6, "the serial number and its length digit");
            break;
        case 6:
            r.counted("1234567", 6, "the retailer GS1 Company Prefix or GLN and its length digit");
            break;
        case 9:
            // Four single digits in a fixed order; the third may be any digit, so for it only its
            // presence is checked.
            r.digit("01256", v, "the save value code (0, 1, 2, 5 or 6)") &&
                r.digit("012", v, "the save value applies-to-item digit (0 to 2)") &&
                r.digit("0123456789", v, "the store coupon flag") &&
                r.digit("01", v, "the don't-multiply flag (0 or 1)");
            break;
        default:
            return "an optional field has an unknown indicator (1 to 6 or 9)";
        }
        // Has to be asked in each round. Otherwise the next round would read no indicator, find 0
        // and report a wrong order instead of the field that failed.
        if (r.problem())
            return r.problem();
    }
    // Compared only if both were given. Both years lie in the same century, so the numbers sort as
    // the dates do: a start of 250101 with an expiry of 241231 fails, while equal days pass.
    if (expiry >= 0 && start >= 0 && start > expiry)
        return "its start date is after its expiration date";
    return nullptr;
}

// The positive offer file coupon code of AI (8112): format, funder and its
// length digit, offer code, serial number and its length digit.
const char* PositiveOfferProblem(std::u32string_view data) {
    if (!AllDigits(data))
        return "it takes digits only";
    CouponReader r(data);
    std::int64_t v = 0;
    // The funder ID takes 6 to 12 digits and the serial number 6 to 15, each by its own length
    // digit.
    r.digit("01", v, "the coupon format (0 or 1)") &&
        r.counted("0123456", 6, "the coupon funder ID and its length digit (0 to 6)") &&
        r.field(6, v, "the offer code") &&
        r.counted("0123456789", 6, "the serial number and its length digit");
    if (r.problem())
        return r.problem();
    // No optional fields follow in this format, so every digit left over is an error.
    if (!r.done())
        return "there is data after the serial number";
    return nullptr;
}

// Returns false in every case, so that a check can be written as "condition || Fail(...)" and
// yield the linter's result. The message is the piece itself followed by what, which therefore
// begins with a space.
bool Fail(LintFailure& f, std::u32string_view piece, std::string_view what,
          ErrorKind kind = ErrorKind::Gs1Syntax) {
    f.kind = kind;
    f.text.clear();
    AppendUtf8(piece, f.text);
    f.text.append(what);
    return false;
}

bool FailWith(LintFailure& f, std::u32string_view piece, std::string_view what,
              const char* problem) {
    // Must come first, as Fail clears the text before writing. Of the problems appended, only
    // those that begin with "the " name a field and get the ending below; "there is data ..." does
    // not match, thanks to the space.
    Fail(f, piece, what);
    f.text.append(problem);
    // The coupon readers name the field that failed.
    if (std::string_view(problem).starts_with("the "))
        f.text.append(" is missing or wrong");
    return false;
}

// A GS1 Company Prefix from offset on: at least its shortest length, 4
// digits. (Which prefixes are allocated only GS1 knows.)
bool CompanyPrefixAt(std::u32string_view piece, std::size_t offset) {
    // The size is checked first because substr throws if the offset lies beyond the end.
    return piece.size() >= offset + 4 && AllDigits(piece.substr(offset, 4));
}

} // namespace

// A value outside the table gives an empty name, the same as Gs1Linter::None.
std::string_view Gs1LinterName(Gs1Linter linter) {
    const auto k = std::size_t(linter);
    return k < std::size(kLinterNames) ? kLinterNames[k] : std::string_view();
}

namespace detail {

// Returns true if the piece passes and then leaves f as it was; on failure f holds the kind of
// error and its message. A first switch guards the numeric checks, a second one runs the check
// itself.
bool Gs1Lint(Gs1Linter linter, std::u32string_view piece, LintFailure& f) {
    // The checks of numbers read the piece as digits: guard them against a
    // format that gives them other characters.
    switch (linter) {
    case Gs1Linter::Hh:
    case Gs1Linter::Mi:
    case Gs1Linter::Ss:
    case Gs1Linter::Hhmi:
    case Gs1Linter::Iso3166:
    case Gs1Linter::Iso3166999:
    case Gs1Linter::Iso4217:
    case Gs1Linter::Latitude:
    case Gs1Linter::Longitude:
    case Gs1Linter::Mediatype:
    case Gs1Linter::Nonzero:
    case Gs1Linter::Pieceoftotal:
        // 18 is the most digits Number can take. An empty piece must be stopped here as well,
        // since it would count as 0; the exact lengths are checked case by case below.
        if (piece.empty() || piece.size() > 18 || !AllDigits(piece))
            return Fail(f, piece, " is no number of the right length");
        break;
    default:
        break;
    }
    switch (linter) {
    case Gs1Linter::None:
        return true;
    case Gs1Linter::Csum: {
        // Needs one digit besides the check digit. The case has its own guard without an upper
        // length, because it never calls Number.
        if (piece.size() < 2 || !AllDigits(piece))
            return Fail(f, piece, " is no number with a check digit");
        const char32_t right = Gs1CheckDigit(piece.substr(0, piece.size() - 1));
        if (right == piece.back())
            return true;
        // A well-formed number with a wrong last digit gets its own kind of error, apart from the
        // syntax errors Fail reports by default.
        f.kind = ErrorKind::WrongCheckDigit;
        f.text = "wrong check digit ";
        f.text.push_back(char(piece.back()));
        f.text.append(", the right one is ");
        f.text.push_back(char(right));
        return false;
    }
    case Gs1Linter::Csumalpha: {
        char pair[2];
        // The size test must come first: for a piece of fewer than two characters, size() - 2
        // would wrap around.
        if (piece.size() < 3 || !AlphaCheckPair(piece.substr(0, piece.size() - 2), pair))
            return Fail(f, piece, " is too short for its two check characters");
        if (piece[piece.size() - 2] == char32_t(pair[0]) && piece.back() == char32_t(pair[1]))
            return true;
        f.kind = ErrorKind::WrongCheckDigit;
        f.text = "wrong check characters ";
        // The two characters found may lie outside ASCII and so are written as UTF-8, while the
        // computed pair is always ASCII.
        AppendUtf8(piece.substr(piece.size() - 2), f.text);
        f.text.append(", the right ones are ");
        f.text.append(pair, 2);
        return false;
    }
    case Gs1Linter::Gcppos1:
        return CompanyPrefixAt(piece, 0) ||
               Fail(f, piece, " does not begin with a GS1 Company Prefix (at least 4 digits)");
    // Starts one character later than Gcppos1, so the piece must have at least 5 characters.
    case Gs1Linter::Gcppos2:
        return CompanyPrefixAt(piece, 1) ||
               Fail(f, piece,
                    " has no GS1 Company Prefix (at least 4 digits) after its first digit");
    case Gs1Linter::Hasnondigit:
        // An empty piece counts as all digits and thus fails.
        return !AllDigits(piece) ||
               Fail(f, piece, " has digits only; it needs a character that is no digit");
    case Gs1Linter::Hh:
        // The length is checked along with the value, or "007" would pass as the hour 7.
        return (piece.size() == 2 && Number(piece) <= 23) ||
               Fail(f, piece, " is no hour (00 to 23)");
    case Gs1Linter::Mi:
        return (piece.size() == 2 && Number(piece) <= 59) ||
               Fail(f, piece, " is no minute (00 to 59)");
    case Gs1Linter::Ss:
        return (piece.size() == 2 && Number(piece) <= 59) ||
               Fail(f, piece, " is no second (00 to 59)");
    case Gs1Linter::Hhmi:
        // Hours and minutes are judged apart: 2359 passes, while 2400 fails on its hour and 1260
        // on its minutes.
        return (piece.size() == 4 && Number(piece.substr(0, 2)) <= 23 &&
                Number(piece.substr(2, 2)) <= 59) ||
               Fail(f, piece, " is no time of day (HHMM)");
    case Gs1Linter::Hyphen:
        return piece == U"-" || Fail(f, piece, " stands where only a minus sign \"-\" may");
    case Gs1Linter::Iban: {
        const char* problem = IbanProblem(piece);
        return !problem || FailWith(f, piece, " is no IBAN: ", problem);
    }
    case Gs1Linter::Importeridx:
        return (piece.size() == 1 &&
                (IsDigit(piece[0]) || (piece[0] >= U'A' && piece[0] <= U'Z') ||
                 (piece[0] >= U'a' && piece[0] <= U'z') || piece[0] == U'-' || piece[0] == U'_')) ||
               Fail(f, piece, " is no importer index (a digit, a letter, - or _)");
    case Gs1Linter::Iso3166:
        return (piece.size() == 3 && KnownCountry(piece)) ||
               Fail(f, piece, " is no ISO 3166 country code");
    case Gs1Linter::Iso3166999:
        // 999 is accepted before the lookup, so it need not stand in the country table.
        return piece == U"999" || (piece.size() == 3 && KnownCountry(piece)) ||
               Fail(f, piece, " is no ISO 3166 country code nor 999");
    case Gs1Linter::Iso3166alpha2:
        return KnownCountryLetters(piece) ||
               Fail(f, piece, " is no ISO 3166 two-letter country code");
    case Gs1Linter::Iso4217:
        return (piece.size() == 3 && KnownCurrency(piece)) ||
               Fail(f, piece, " is no ISO 4217 currency code");
    case Gs1Linter::Iso5218:
        return piece == U"0" || piece == U"1" || piece == U"2" || piece == U"9" ||
               Fail(f, piece, " is no sex code of ISO/IEC 5218 (0, 1, 2 or 9)");
    case Gs1Linter::Latitude:
        return (piece.size() == 10 && Number(piece) <= 1800000000) ||
               Fail(f, piece, " is no latitude (0000000000 to 1800000000)");
    case Gs1Linter::Longitude:
        // The limit does not fit in 32 bits; Number returns 64 bits, so the comparison is exact.
        return (piece.size() == 10 && Number(piece) <= 3600000000) ||
               Fail(f, piece, " is no longitude (0000000000 to 3600000000)");
    case Gs1Linter::Mediatype:
        return (piece.size() == 2 &&
                std::binary_search(std::begin(kGs1MediaTypes), std::end(kGs1MediaTypes),
                                   std::uint16_t(Number(piece)))) ||
               Fail(f, piece, " is no AIDC media type (01 to 10, or 80 to 99)");
    case Gs1Linter::Nonzero:
        // Any run of zeros, such as 000, has the value 0 and fails.
        return Number(piece) != 0 || Fail(f, piece, " is 0 where a number above 0 belongs");
    case Gs1Linter::Nozeroprefix:
        // A single character passes whatever it is, which lets "0" through while "07" fails.
        return piece.size() == 1 || piece[0] != U'0' ||
               Fail(f, piece, " begins with 0 (only the number 0 itself may)");
    case Gs1Linter::Packagetype:
        // GS1's PackageTypeCode list (UN/ECE Recommendation 21 as GS1 uses it).
        return KnownPackageType(piece) ||
               Fail(f, piece, " is no package type code of GS1's PackageTypeCode list");
    case Gs1Linter::Pcenc:
        for (std::size_t k = 0; k < piece.size(); ++k) {
            if (piece[k] != U'%')
                continue;
            auto hex = [&piece](std::size_t at) {
                // The bound is tested before the character is read, so a "%" among the last two
                // characters fails instead of reading past the end.
                return at < piece.size() &&
                       (IsDigit(piece[at]) || (piece[at] >= U'A' && piece[at] <= U'F') ||
                        (piece[at] >= U'a' && piece[at] <= U'f'));
            };
            if (!hex(k + 1) || !hex(k + 2))
                return Fail(f, piece,
                            " has a \"%\" without two hexadecimal digits after it "
                            "(percent-encoding)");
            // Skips the two hex digits; the loop's own step then moves on. In "a%20b" the "%" is
            // at 1, k becomes 3 and the loop goes on at 4, the "b".
            k += 2;
        }
        return true;
    case Gs1Linter::Pieceoftotal: {
        // The first half of the digits is the piece and the second half the total: 0203 is piece 2
        // of 3 and passes, 0302 fails because 3 is above 2.
        const std::int64_t piece_ = Number(piece.substr(0, piece.size() / 2));
        const std::int64_t total = Number(piece.substr(piece.size() / 2));
        return (piece_ >= 1 && total >= 1 && piece_ <= total) ||
               Fail(f, piece, " is no piece number and total (piece 1 to the total)");
    }
    case Gs1Linter::Posinseqslash:
        // Each side is one digit from 1 to 9, so comparing the characters compares the numbers:
        // 1/2 and 2/2 pass, 2/1 fails.
        return (piece.size() == 3 && piece[1] == U'/' && piece[0] >= U'1' && piece[0] <= U'9' &&
                piece[2] >= U'1' && piece[2] <= U'9' && piece[0] <= piece[2]) ||
               Fail(f, piece, " is no position in a sequence (such as 1/2)");
    case Gs1Linter::Winding:
        return piece == U"0" || piece == U"1" || piece == U"9" ||
               Fail(f, piece, " is no winding direction (0 face out, 1 face in, 9 undefined)");
    case Gs1Linter::Yesno:
        return piece == U"0" || piece == U"1" || Fail(f, piece, " is neither 0 (no) nor 1 (yes)");
    case Gs1Linter::Yymmd0:
    case Gs1Linter::Yymmdd:
        // The two linters differ only in day 00, which Yymmd0 allows: 250600 passes there and
        // fails under Yymmdd.
        return ValidShortDate(piece, linter == Gs1Linter::Yymmd0) ||
               Fail(f, piece, " is no date (YYMMDD)");
    case Gs1Linter::Yyyymmdd:
        return ValidLongDate(piece, false) || Fail(f, piece, " is no date (YYYYMMDD)");
    case Gs1Linter::Zero:
        return piece == U"0" || Fail(f, piece, " stands where only 0 may");
    case Gs1Linter::Couponcode: {
        // A null result means that the code is good; otherwise the text goes to FailWith, which
        // completes it.
        const char* problem = CouponProblem(piece);
        return !problem || FailWith(f, piece, " is no North American coupon code: ", problem);
    }
    case Gs1Linter::Couponposoffer: {
        const char* problem = PositiveOfferProblem(piece);
        return !problem || FailWith(f, piece, " is no positive offer coupon code: ", problem);
    }
    }
    // Reached only by a value that no case names, since each case returns; such a value passes.
    return true;
}

} // namespace detail

} // namespace tavimo
