// GS1-128: element strings with their Application Identifiers in brackets,
// checked against the AI table and encoded in the shortest form with FNC1
// after the start and separator FNC1s.
#include <array>
#include <string>
#include <vector>

#include "internal.h"
#include "tavimo/gs1.h"

namespace tavimo {

namespace {

constexpr Gs1AiInfo kTable[] = {
#include "gs1table.inc"
};

// The most data characters (AIs, data and separators) of one GS1-128 symbol.
constexpr std::size_t kMaxDataCharacters = 48;

enum class Kind : unsigned char { N, X, Y, Z };
enum class Check : unsigned char {
    None,
    Csum,
    Yymmd0,
    Yymmdd,
    Yymmddhh,
    Yyyymmdd,
    Hhmm,
    Zero,
    YesNo,
    Hyphen
};

struct Component {
    Kind kind = Kind::N;
    unsigned char min = 0;
    unsigned char max = 0;
    bool optional = false;
    Check check = Check::None;
};

// A table row made ready for checking.
struct Row {
    const Gs1AiInfo* info = nullptr;
    std::size_t aiLength = 0;
    std::array<Component, 6> parts{};
    std::size_t count = 0;
    std::size_t minLength = 0; // of the data after the AI
    std::size_t maxLength = 0;
    bool allDigits = true;
    bool optionalTail = false;    // ends in optional fixed components
    bool wholeCheckDigit = false; // one component ending in a check digit
};

// 2-digit AIs at 0 to 99, 3-digit at 100 to 1099, 4-digit at 1100 to 11099.
constexpr std::size_t kIndexSize = 11100;

struct Registry {
    std::vector<Row> rows;
    std::array<short, kIndexSize> index;
    bool valid = true;
};

bool IndexOf(std::string_view ai, std::size_t& slot) {
    if (ai.size() < 2 || ai.size() > 4)
        return false;
    std::size_t v = 0;
    for (char c : ai) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + std::size_t(c - '0');
    }
    slot = ai.size() == 2 ? v : ai.size() == 3 ? 100 + v : 1100 + v;
    return true;
}

bool ParseNumber(std::string_view text, std::size_t& value) {
    if (text.empty() || text.size() > 3)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + std::size_t(c - '0');
    }
    return true;
}

bool ParseCheck(std::string_view name, Check& check) {
    static constexpr std::pair<std::string_view, Check> kChecks[] = {
        {"csum", Check::Csum},         {"yymmd0", Check::Yymmd0},     {"yymmdd", Check::Yymmdd},
        {"yymmddhh", Check::Yymmddhh}, {"yyyymmdd", Check::Yyyymmdd}, {"hhmm", Check::Hhmm},
        {"zero", Check::Zero},         {"yesno", Check::YesNo},       {"hyphen", Check::Hyphen}};
    for (const auto& [text, value] : kChecks) {
        if (text == name) {
            check = value;
            return true;
        }
    }
    return false;
}

// "N14,csum", "X..20", "N6..12", "[N4,hhmm]".
bool ParseComponent(std::string_view text, Component& part) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        part.optional = true;
        text = text.substr(1, text.size() - 2);
    }
    const std::size_t comma = text.find(',');
    if (comma != std::string_view::npos) {
        if (!ParseCheck(text.substr(comma + 1), part.check))
            return false;
        text = text.substr(0, comma);
    }
    if (text.empty())
        return false;
    switch (text[0]) {
    case 'N':
        part.kind = Kind::N;
        break;
    case 'X':
        part.kind = Kind::X;
        break;
    case 'Y':
        part.kind = Kind::Y;
        break;
    case 'Z':
        part.kind = Kind::Z;
        break;
    default:
        return false;
    }
    text = text.substr(1);
    const std::size_t dots = text.find("..");
    std::size_t min = 0;
    std::size_t max = 0;
    if (dots == std::string_view::npos) {
        if (!ParseNumber(text, min))
            return false;
        max = min;
    } else {
        if (dots == 0)
            min = 1;
        else if (!ParseNumber(text.substr(0, dots), min))
            return false;
        if (!ParseNumber(text.substr(dots + 2), max))
            return false;
    }
    if (min == 0 || min > max || max > 99)
        return false;
    part.min = static_cast<unsigned char>(min);
    part.max = static_cast<unsigned char>(max);
    return true;
}

bool CompileRow(const Gs1AiInfo& info, Row& row) {
    row.info = &info;
    std::string_view format = info.format;
    std::vector<std::string_view> pieces;
    while (!format.empty()) {
        const std::size_t plus = format.find('+');
        pieces.push_back(format.substr(0, plus));
        format = plus == std::string_view::npos ? std::string_view() : format.substr(plus + 1);
    }
    if (pieces.size() < 2 || pieces.size() - 1 > row.parts.size())
        return false;
    Component ai;
    if (!ParseComponent(pieces[0], ai) || ai.kind != Kind::N || ai.min != ai.max || ai.optional ||
        ai.check != Check::None)
        return false;
    row.aiLength = ai.min;
    const std::size_t dash = info.ai.find('-');
    if (info.ai.substr(0, dash).size() != row.aiLength)
        return false;
    row.count = pieces.size() - 1;
    for (std::size_t k = 0; k < row.count; ++k) {
        Component& part = row.parts[k];
        if (!ParseComponent(pieces[k + 1], part))
            return false;
        const bool last = k + 1 == row.count;
        const bool variable = part.min != part.max;
        if (variable && (!last || row.optionalTail))
            return false; // a variable component comes last, after fixed ones
        if (part.optional && variable) {
            // Zero to max characters at the end: the length range says all.
        } else if (part.optional) {
            row.optionalTail = true;
        } else if (row.optionalTail) {
            return false; // nothing mandatory after an optional component
        }
        row.minLength += part.optional ? 0 : part.min;
        row.maxLength += part.max;
        row.allDigits = row.allDigits && part.kind == Kind::N;
        if (part.check == Check::Csum && (part.kind != Kind::N || variable || part.min < 2))
            return false;
    }
    row.wholeCheckDigit = row.count == 1 && row.parts[0].check == Check::Csum;
    return true;
}

const Registry& TheRegistry() {
    static const Registry registry = [] {
        Registry r;
        r.index.fill(-1);
        r.rows.resize(std::size(kTable));
        for (std::size_t i = 0; i < std::size(kTable); ++i) {
            const Gs1AiInfo& info = kTable[i];
            if (!CompileRow(info, r.rows[i])) {
                r.valid = false;
                continue;
            }
            const std::size_t dash = info.ai.find('-');
            const std::string_view first = info.ai.substr(0, dash);
            const std::string_view last =
                dash == std::string_view::npos ? first : info.ai.substr(dash + 1);
            std::size_t from = 0;
            std::size_t to = 0;
            if (last.size() != first.size() || !IndexOf(first, from) || !IndexOf(last, to) ||
                to < from) {
                r.valid = false;
                continue;
            }
            for (std::size_t slot = from; slot <= to; ++slot) {
                if (r.index[slot] >= 0)
                    r.valid = false; // two rows for one AI
                r.index[slot] = short(i);
            }
        }
        return r;
    }();
    return registry;
}

const Row* FindRow(std::u32string_view ai) {
    char text[4];
    if (ai.size() < 2 || ai.size() > 4)
        return nullptr;
    for (std::size_t k = 0; k < ai.size(); ++k) {
        if (ai[k] < U'0' || ai[k] > U'9')
            return nullptr;
        text[k] = char(ai[k]);
    }
    std::size_t slot;
    if (!IndexOf(std::string_view(text, ai.size()), slot))
        return nullptr;
    const Registry& r = TheRegistry();
    return r.index[slot] < 0 ? nullptr : &r.rows[std::size_t(r.index[slot])];
}

// The character sets of the X, Y and Z components.
constexpr std::array<bool, 128> MakeSet(std::string_view extra, bool lower, bool upper) {
    std::array<bool, 128> set{};
    for (char c = '0'; c <= '9'; ++c)
        set[std::size_t(c)] = true;
    for (char c = 'A'; c <= 'Z'; ++c)
        set[std::size_t(c)] = upper;
    for (char c = 'a'; c <= 'z'; ++c)
        set[std::size_t(c)] = lower;
    for (char c : extra)
        set[std::size_t(c)] = true;
    return set;
}
constexpr auto kSetX = MakeSet("!\"%&'()*+,-./:;<=>?_", true, true);
constexpr auto kSetY = MakeSet("#-/", false, true);
constexpr auto kSetZ = MakeSet("-_=", true, true);

bool InSet(Kind kind, char32_t c) {
    if (c > 127)
        return false;
    switch (kind) {
    case Kind::N:
        return c >= U'0' && c <= U'9';
    case Kind::X:
        return kSetX[c];
    case Kind::Y:
        return kSetY[c];
    case Kind::Z:
        return kSetZ[c];
    }
    return false;
}

int Number(std::u32string_view digits) {
    int v = 0;
    for (char32_t c : digits)
        v = v * 10 + int(c - U'0');
    return v;
}

bool LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A date of a four-digit year, month and day; day 0 when allowed.
bool ValidDate(int year, int month, int day, bool dayZero) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return false;
    if (day == 0)
        return dayZero;
    const int days = kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
    return day <= days;
}

// Two-digit years: the leap years are those of the current century window
// (YY divisible by 4), which holds for 2000 to 2099.
bool ValidShortDate(std::u32string_view d, bool dayZero) {
    return ValidDate(2000 + Number(d.substr(0, 2)), Number(d.substr(2, 2)), Number(d.substr(4, 2)),
                     dayZero);
}

bool ValidTime(std::u32string_view hhmm) {
    return Number(hhmm.substr(0, 2)) <= 23 && Number(hhmm.substr(2, 2)) <= 59;
}

void AppendAscii(std::string& out, std::u32string_view text) {
    AppendUtf8(text, out);
}

class Checker {
public:
    Checker(const Row& row, std::u32string_view ai, Encoding& out)
        : row_(row), ai_(ai), out_(out) {}

    // The start of every message: "Error, AI (01) GTIN".
    std::string& fail() {
        out_.ok = false;
        std::string& e = out_.error;
        e.assign("Error, AI (");
        AppendAscii(e, ai_);
        e.append(") ");
        e.append(row_.info->title);
        return e;
    }

    // Checks value; a field one digit short gets its check digit in extra
    // when complete is set.
    bool check(std::u32string_view value, bool complete, char32_t& extra) {
        extra = 0;
        if (value.size() < row_.minLength || value.size() > row_.maxLength ||
            (row_.optionalTail && !optionalLengthFits(value.size()))) {
            if (row_.wholeCheckDigit && value.size() + 1 == row_.maxLength && allDigits(value)) {
                const char32_t digit = Gs1CheckDigit(value);
                if (complete) {
                    extra = digit;
                    return true;
                }
                lengthError(value.size())
                    .append("; its check digit would be ")
                    .push_back(char(digit));
                return false;
            }
            lengthError(value.size());
            return false;
        }
        std::size_t at = 0;
        for (std::size_t k = 0; k < row_.count && at < value.size(); ++k) {
            const Component& part = row_.parts[k];
            const std::size_t length =
                k + 1 == row_.count ? value.size() - at : std::size_t(part.max);
            const std::u32string_view piece = value.substr(at, length);
            for (char32_t c : piece) {
                if (!InSet(part.kind, c)) {
                    characterError(part.kind, c);
                    return false;
                }
            }
            if (!checkPiece(part, piece))
                return false;
            at += length;
        }
        return true;
    }

private:
    static bool allDigits(std::u32string_view value) {
        for (char32_t c : value)
            if (c < U'0' || c > U'9')
                return false;
        return true;
    }

    bool optionalLengthFits(std::size_t length) const {
        std::size_t fixed = row_.minLength;
        for (std::size_t k = 0; k < row_.count; ++k) {
            if (row_.parts[k].optional) {
                if (length == fixed)
                    return true;
                fixed += row_.parts[k].max;
            }
        }
        return length == fixed;
    }

    std::string& lengthError(std::size_t given) {
        std::string& e = fail();
        const char* unit = row_.allDigits ? " digits" : " characters";
        e.append(" takes ");
        if (row_.optionalTail) {
            std::size_t fixed = row_.minLength;
            e.append(std::to_string(fixed));
            for (std::size_t k = 0; k < row_.count; ++k) {
                if (row_.parts[k].optional) {
                    fixed += row_.parts[k].max;
                    e.append(fixed == row_.maxLength ? " or " : ", ");
                    e.append(std::to_string(fixed));
                }
            }
        } else if (row_.minLength == row_.maxLength) {
            e.append(std::to_string(row_.maxLength));
        } else {
            e.append(std::to_string(row_.minLength));
            e.append(" to ");
            e.append(std::to_string(row_.maxLength));
        }
        e.append(unit);
        e.append(", not ");
        e.append(std::to_string(given));
        // GTIN-8, GTIN-12 and GTIN-13 are written with zeros in front.
        if (row_.aiLength == 2 && row_.maxLength == 14 && row_.wholeCheckDigit && given < 14)
            e.append(" (a GTIN-8, -12 or -13 takes zeros in front)");
        return e;
    }

    void characterError(Kind kind, char32_t c) {
        std::string& e = fail();
        e.append(": \"");
        AppendUtf8(std::u32string_view(&c, 1), e);
        switch (kind) {
        case Kind::N:
            e.append("\" is no digit");
            break;
        case Kind::X:
            e.append("\" is not in the GS1 character set (letters, digits and "
                     "!\"%&'()*+,-./:;<=>?_)");
            break;
        case Kind::Y:
            e.append("\" is not one of the characters 0-9, A-Z, #, - and /");
            break;
        case Kind::Z:
            e.append("\" is not a base64url character (letters, digits, -, _ and =)");
            break;
        }
    }

    bool checkPiece(const Component& part, std::u32string_view piece) {
        switch (part.check) {
        case Check::None:
            return true;
        case Check::Csum: {
            const char32_t right = Gs1CheckDigit(piece.substr(0, piece.size() - 1));
            if (right == piece.back())
                return true;
            std::string& e = fail();
            e.append(": wrong check digit ");
            e.push_back(char(piece.back()));
            e.append(", the right one is ");
            e.push_back(char(right));
            return false;
        }
        case Check::Yymmd0:
        case Check::Yymmdd:
            if (ValidShortDate(piece, part.check == Check::Yymmd0))
                return true;
            return pieceError(piece, " is no date (YYMMDD)");
        case Check::Yymmddhh:
            if (ValidShortDate(piece, false) && Number(piece.substr(6, 2)) <= 23)
                return true;
            return pieceError(piece, " is no date and hour (YYMMDDHH)");
        case Check::Yyyymmdd:
            if (ValidDate(Number(piece.substr(0, 4)), Number(piece.substr(4, 2)),
                          Number(piece.substr(6, 2)), false))
                return true;
            return pieceError(piece, " is no date (YYYYMMDD)");
        case Check::Hhmm:
            if (ValidTime(piece))
                return true;
            return pieceError(piece, " is no time of day (HHMM)");
        case Check::Zero:
            if (piece == U"0")
                return true;
            return pieceError(piece, " stands where only 0 may");
        case Check::YesNo:
            if (piece == U"0" || piece == U"1")
                return true;
            return pieceError(piece, " is neither 0 (no) nor 1 (yes)");
        case Check::Hyphen:
            if (piece == U"-")
                return true;
            return pieceError(piece, " stands where only a minus sign \"-\" may");
        }
        return true;
    }

    bool pieceError(std::u32string_view piece, std::string_view what) {
        std::string& e = fail();
        e.append(": ");
        AppendUtf8(piece, e);
        e.append(what);
        return false;
    }

    const Row& row_;
    std::u32string_view ai_;
    Encoding& out_;
};

void Fail(Encoding& out, std::string_view message) {
    out.ok = false;
    out.error.assign(message);
}

// Up to 20 characters of text from its start, for messages.
void AppendExcerpt(std::string& e, std::u32string_view text) {
    AppendUtf8(text.substr(0, 20), e);
    if (text.size() > 20)
        e.append("...");
}

} // namespace

char32_t Gs1CheckDigit(std::u32string_view digits) {
    int sum = 0;
    int weight = 3;
    for (std::size_t k = digits.size(); k-- > 0;) {
        sum += weight * int(digits[k] - U'0');
        weight = 4 - weight;
    }
    return char32_t(U'0' + (10 - sum % 10) % 10);
}

const Gs1AiInfo* FindGs1Ai(std::string_view ai) {
    std::u32string wide(ai.begin(), ai.end());
    const Row* row = FindRow(wide);
    return row ? row->info : nullptr;
}

std::size_t Gs1AiCount() {
    return std::size(kTable);
}

const Gs1AiInfo& Gs1AiAt(std::size_t index) {
    return kTable[index];
}

bool Gs1TableValid() {
    return TheRegistry().valid;
}

namespace detail {

bool EncodeGs1(std::u32string_view data, const Options& options, Encoding& out) {
    // FNC1, the AIs, the data and the separators.
    unsigned char symbols[1 + kMaxDataCharacters];
    std::size_t count = 0;
    std::size_t total = 0; // data characters, separators included
    symbols[count++] = kSymFnc1;
    out.elementString.clear();
    out.elements.clear();
    std::u32string& hr = out.humanReadableText;
    hr.clear();

    const char32_t open = data[0];
    if (open != U'(' && open != U'[') {
        Fail(out,
             "Error, GS1 data begins with an Application Identifier in brackets, such as (01)");
        return false;
    }
    const char32_t close = open == U'(' ? U')' : U']';
    bool separatorDue = false;
    for (std::size_t i = 0; i < data.size();) {
        // data[i] is an opening bracket.
        const std::size_t end = data.find(close, i + 1);
        if (end == std::u32string_view::npos) {
            std::string& e = out.error;
            e.assign("Error, \"");
            AppendExcerpt(e, data.substr(i));
            e.append("\" has no closing bracket");
            out.ok = false;
            return false;
        }
        const std::u32string_view ai = data.substr(i + 1, end - i - 1);
        const Row* row = FindRow(ai);
        if (row == nullptr) {
            std::string& e = out.error;
            bool digits = ai.size() >= 2 && ai.size() <= 4;
            for (char32_t c : ai)
                digits = digits && c >= U'0' && c <= U'9';
            e.assign(digits ? "Error, unknown Application Identifier " : "Error, \"");
            e.push_back(char(open));
            AppendExcerpt(e, ai);
            e.push_back(char(close));
            if (!digits)
                e.append("\" is no Application Identifier (2 to 4 digits in brackets)");
            out.ok = false;
            return false;
        }
        // The data runs to the next opening bracket; blanks next to the
        // brackets (as in the human-readable line) are no part of it.
        std::size_t from = end + 1;
        std::size_t next = data.find(open, from);
        if (next == std::u32string_view::npos)
            next = data.size();
        while (from < next && data[from] == U' ')
            ++from;
        std::size_t to = next;
        if (next < data.size())
            while (to > from && data[to - 1] == U' ')
                --to;
        const std::u32string_view value = data.substr(from, to - from);
        Checker checker(*row, ai, out);
        if (value.empty()) {
            checker.fail().append(" has no data");
            return false;
        }
        char32_t extra = 0;
        if (!checker.check(value, options.completeCheckDigit, extra))
            return false;

        Gs1Element element;
        element.title = row->info->title;
        element.aiBegin = std::uint32_t(out.elementString.size());
        element.aiLength = std::uint32_t(ai.size());
        out.elementString.append(ai);
        element.valueBegin = std::uint32_t(out.elementString.size());
        out.elementString.append(value);
        if (extra != 0)
            out.elementString.push_back(extra);
        element.valueLength = std::uint32_t(out.elementString.size() - element.valueBegin);
        out.elements.push_back(element);
        const std::size_t last = out.elements.size() - 1;
        for (std::size_t k = 0; k < last; ++k) {
            if (out.elementAi(k) == out.elementAi(last) &&
                out.elementValue(k) != out.elementValue(last)) {
                checker.fail().append(" stands twice, with different data");
                return false;
            }
        }

        const std::u32string_view both =
            std::u32string_view(out.elementString).substr(element.aiBegin);
        // Characters past what a bar code holds are counted, not kept.
        total += (separatorDue ? 1 : 0) + both.size();
        if (total <= kMaxDataCharacters) {
            if (separatorDue)
                symbols[count++] = kSymFnc1;
            for (char32_t c : both)
                symbols[count++] = static_cast<unsigned char>(c);
        }
        separatorDue = row->info->separator;

        if (!hr.empty())
            hr.push_back(U' ');
        hr.push_back(U'(');
        hr.append(ai);
        hr.append(U") ");
        hr.append(out.elementValue(last));
        i = next;
    }
    if (total > kMaxDataCharacters) {
        std::string& e = out.error;
        e.assign("Error, a GS1-128 bar code holds at most 48 characters of AIs, data and "
                 "separators, not ");
        e.append(std::to_string(total));
        out.ok = false;
        return false;
    }
    EncodeShortestSymbols(symbols, count, options.noQuotes, out);
    return true;
}

} // namespace detail

} // namespace tavimo
