// GS1-128: element strings with their Application Identifiers in brackets,
// checked against the AI table generated from the GS1 Barcode Syntax
// Dictionary and encoded in the shortest form with FNC1 after the start and
// separator FNC1s.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "gs1lint.h"
#include "internal.h"
#include "tavimo/gs1.h"

namespace tavimo {

namespace {

constexpr Gs1AiInfo kTable[] = {
#include "gs1table.inc"
};

// The most data characters (AIs, data and separators) of one GS1-128 symbol.
constexpr std::size_t kMaxDataCharacters = 48;

// The lengths an AI's data may take: one or more ranges, ascending.
struct Lengths {
    std::array<std::pair<std::size_t, std::size_t>, 6> ranges{};
    std::size_t count = 0;

    // Adds lengths low to high: a range joins the one before where they meet;
    // two single lengths stay apart ("6 or 7").
    constexpr void add(std::size_t low, std::size_t high) {
        if (count > 0) {
            auto& last = ranges[count - 1];
            const bool points = low == high && last.first == last.second;
            if (low <= last.second || (low == last.second + 1 && !points)) {
                last.second = std::max(last.second, high);
                return;
            }
        }
        ranges[count++] = {low, high};
    }
    bool contains(std::size_t n) const {
        for (std::size_t k = 0; k < count; ++k)
            if (n >= ranges[k].first && n <= ranges[k].second)
                return true;
        return false;
    }
    std::size_t max() const { return count == 0 ? 0 : ranges[count - 1].second; }
    // "14", "13 to 30", "3, 6, 9, 12 or 15".
    void describe(std::string& e) const {
        for (std::size_t k = 0; k < count; ++k) {
            if (k > 0)
                e.append(k + 1 == count ? " or " : ", ");
            e.append(std::to_string(ranges[k].first));
            if (ranges[k].second != ranges[k].first) {
                e.append(" to ");
                e.append(std::to_string(ranges[k].second));
            }
        }
    }
};

// A table entry made ready for checking.
struct Row {
    short entry = 0; // in kTable
    Lengths lengths;
    bool allDigits = true;
    bool wholeCheckDigit = false; // one component ending in a check digit

    const Gs1AiInfo& info() const { return kTable[std::size_t(entry)]; }
};

// 2-digit AIs at 0 to 99, 3-digit at 100 to 1099, 4-digit at 1100 to 11099.
constexpr std::size_t kIndexSize = 11100;

// Made when the program is compiled, so that no run builds it: constant
// data without pointers, read from the program's file where it is used.
struct Registry {
    std::array<Row, std::size(kTable)> rows{};
    std::array<short, kIndexSize> index{};
    bool valid = true;
};

constexpr bool IndexOf(std::string_view ai, std::size_t& slot) {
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

// The slot of an AI given as code points, false when it is no AI.
bool IndexOf(std::u32string_view ai, std::size_t& slot) {
    char text[4];
    if (ai.size() < 2 || ai.size() > 4)
        return false;
    for (std::size_t k = 0; k < ai.size(); ++k) {
        if (ai[k] < U'0' || ai[k] > U'9')
            return false;
        text[k] = char(ai[k]);
    }
    return IndexOf(std::string_view(text, ai.size()), slot);
}

constexpr bool CompileRow(std::size_t entry, Row& row) {
    const Gs1AiInfo& info = kTable[entry];
    row.entry = short(entry);
    if (info.componentCount == 0 || info.componentCount > info.components.size())
        return false;
    std::size_t fixed = 0; // the length of the components before the current one
    bool optionalSeen = false;
    for (std::size_t k = 0; k < info.componentCount; ++k) {
        const Gs1Component& part = info.components[k];
        const bool last = k + 1 == info.componentCount;
        if (part.min == 0 || part.min > part.max || (part.min != part.max && !last) ||
            (optionalSeen && !part.optional))
            return false; // only the last is variable; none mandatory after an optional one
        if (part.optional) {
            if (!optionalSeen)
                row.lengths.add(fixed, fixed);
            optionalSeen = true;
            row.lengths.add(fixed + part.min, fixed + part.max);
        } else if (last) {
            row.lengths.add(fixed + part.min, fixed + part.max);
        }
        fixed += part.max;
        row.allDigits = row.allDigits && part.charset == Gs1Charset::N;
        for (Gs1Linter linter : part.linters)
            if (linter == Gs1Linter::Csum &&
                (part.charset != Gs1Charset::N || part.min != part.max))
                return false;
    }
    const auto& first = info.components[0].linters;
    row.wholeCheckDigit = info.componentCount == 1 &&
                          std::find(first.begin(), first.end(), Gs1Linter::Csum) != first.end();
    return true;
}

constexpr Registry MakeRegistry() {
    Registry r;
    r.index.fill(-1);
    for (std::size_t i = 0; i < std::size(kTable); ++i) {
        const Gs1AiInfo& info = kTable[i];
        if (!CompileRow(i, r.rows[i])) {
            r.valid = false;
            continue;
        }
        const std::size_t dash = info.ai().find('-');
        const std::string_view first = info.ai().substr(0, dash);
        const std::string_view last =
            dash == std::string_view::npos ? first : info.ai().substr(dash + 1);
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
}

constexpr Registry kRegistry = MakeRegistry();

const Row* RowAt(std::size_t slot) {
    return kRegistry.index[slot] < 0 ? nullptr
                                     : &kRegistry.rows[std::size_t(kRegistry.index[slot])];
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
// Unchecked data: CSET 82 and the # of CSET 39.
constexpr auto kSetAny = MakeSet("!\"%&'()*+,-./:;<=>?_#", true, true);

bool InSet(Gs1Charset charset, char32_t c) {
    if (c > 127)
        return false;
    switch (charset) {
    case Gs1Charset::N:
        return c >= U'0' && c <= U'9';
    case Gs1Charset::X:
        return kSetX[c];
    case Gs1Charset::Y:
        return kSetY[c];
    case Gs1Charset::Z:
        return kSetZ[c];
    }
    return false;
}

bool AllDigits(std::u32string_view value) {
    return std::all_of(value.begin(), value.end(),
                       [](char32_t c) { return c >= U'0' && c <= U'9'; });
}

using detail::Fail;

// Up to 20 characters of text from its start, for messages.
void AppendExcerpt(std::string& e, std::u32string_view text) {
    AppendUtf8(text.substr(0, 20), e);
    if (text.size() > 20)
        e.append("...");
}

// "AI (01) GTIN", or "AI (7777)" for an AI the table does not know.
void AppendAiName(std::string& e, std::u32string_view ai, const Gs1AiInfo* info) {
    e.append("AI (");
    AppendUtf8(ai, e);
    e.push_back(')');
    if (info && !info->title().empty()) {
        e.push_back(' ');
        e.append(info->title());
    }
}

// Checks one element's data against its AI's table entry.
class Checker {
public:
    Checker(const Row* row, std::u32string_view ai, Encoding& out)
        : row_(row), ai_(ai), out_(out) {}

    // The start of every message: "Error, AI (01) GTIN".
    std::string& fail(ErrorKind kind) {
        out_.ok = false;
        out_.errorKind = kind;
        std::string& e = out_.error;
        e.assign("Error, ");
        AppendAiName(e, ai_, row_ ? &row_->info() : nullptr);
        return e;
    }

    // Checks value; a field one digit short gets its check digit in extra
    // when complete is set and the digits given are no whole number of their own.
    bool check(std::u32string_view value, bool complete, char32_t& extra) {
        extra = 0;
        if (!row_->lengths.contains(value.size())) {
            if (row_->wholeCheckDigit && value.size() + 1 == row_->lengths.max() &&
                AllDigits(value))
                return shortByOne(value, complete, extra);
            lengthError(value.size());
            return false;
        }
        const Gs1AiInfo& info = row_->info();
        std::size_t at = 0;
        for (std::size_t k = 0; k < info.componentCount && at < value.size(); ++k) {
            const Gs1Component& part = info.components[k];
            const std::size_t length = part.min == part.max ? part.max : value.size() - at;
            const std::u32string_view piece = value.substr(at, length);
            for (char32_t c : piece) {
                if (!InSet(part.charset, c)) {
                    characterError(part.charset, c);
                    return false;
                }
            }
            for (Gs1Linter linter : part.linters) {
                if (linter == Gs1Linter::None)
                    break; // the checks stand first
                if (!detail::Gs1Lint(linter, piece, lint_)) {
                    fail(lint_.kind).append(": ").append(lint_.text);
                    return false;
                }
            }
            at += length;
        }
        return true;
    }

    // Unchecked data: the GS1 character sets, and the length of an AI of
    // predefined length (total: AI and data), whose end no separator marks.
    bool checkSyntax(std::u32string_view value, std::size_t total) {
        const bool digits = row_ ? row_->allDigits : total > 0;
        if (row_ && !row_->info().separator && !row_->lengths.contains(value.size())) {
            lengthError(value.size());
            return false;
        }
        if (!row_ && total > 0 && value.size() + ai_.size() != total) {
            std::string& e = fail(ErrorKind::BadLength);
            if (total <= ai_.size()) {
                e.append(": the AIs beginning ")
                    .append(ToUtf8(ai_.substr(0, 2)))
                    .append(" have a predefined length of ")
                    .append(std::to_string(total))
                    .append(" digits, AI and data");
                return false;
            }
            e.append(" takes ")
                .append(std::to_string(total - ai_.size()))
                .append(" digits (AIs beginning ")
                .append(ToUtf8(ai_.substr(0, 2)))
                .append(" have a predefined length), not ")
                .append(std::to_string(value.size()));
            return false;
        }
        for (char32_t c : value) {
            if (digits ? !InSet(Gs1Charset::N, c) : (c > 127 || !kSetAny[c])) {
                characterError(digits ? Gs1Charset::N : Gs1Charset::X, c);
                return false;
            }
        }
        return true;
    }

private:
    // A check-digit field one digit short: completed only when asked, and
    // never when the digits already end in their own check digit (a GTIN-13
    // in a GTIN field): then either reading could be meant.
    bool shortByOne(std::u32string_view value, bool complete, char32_t& extra) {
        const char32_t digit = Gs1CheckDigit(value);
        const bool whole =
            value.size() >= 2 && Gs1CheckDigit(value.substr(0, value.size() - 1)) == value.back();
        if (whole) {
            std::string& e = lengthError(value.size(), false);
            e.append(": ");
            AppendUtf8(value, e);
            if (row_->lengths.max() == 14)
                e.append(" is itself a valid GTIN-").append(std::to_string(value.size()));
            else
                e.append(" already ends in a valid check digit");
            e.append(": write it with zeros in front to ")
                .append(std::to_string(row_->lengths.max()))
                .append(" digits, (");
            AppendUtf8(ai_, e);
            e.append(")0");
            AppendUtf8(value, e);
            e.append(", or give it without its check digit, (");
            AppendUtf8(ai_, e);
            e.push_back(')');
            AppendUtf8(value.substr(0, value.size() - 1), e);
            e.append(", to have the check digit completed");
            return false;
        }
        if (complete) {
            extra = digit;
            return true;
        }
        lengthError(value.size()).append("; its check digit would be ").push_back(char(digit));
        return false;
    }

    std::string& lengthError(std::size_t given, bool gtinHint = true) {
        std::string& e = fail(ErrorKind::BadLength);
        e.append(" takes ");
        row_->lengths.describe(e);
        e.append(row_->allDigits ? " digits" : " characters");
        e.append(", not ");
        e.append(std::to_string(given));
        // GTIN-8, GTIN-12 and GTIN-13 are written with zeros in front.
        if (gtinHint && ai_.size() == 2 && row_->lengths.max() == 14 && row_->wholeCheckDigit &&
            given < 14)
            e.append(" (a GTIN-8, -12 or -13 takes zeros in front)");
        return e;
    }

    void characterError(Gs1Charset charset, char32_t c) {
        std::string& e = fail(ErrorKind::BadCharacter);
        e.append(": \"");
        AppendUtf8(std::u32string_view(&c, 1), e);
        switch (charset) {
        case Gs1Charset::N:
            e.append("\" is no digit");
            break;
        case Gs1Charset::X:
            e.append("\" is not in the GS1 character set (letters, digits and "
                     "!\"%&'()*+,-./:;<=>?_)");
            break;
        case Gs1Charset::Y:
            e.append("\" is not one of the characters 0-9, A-Z, #, - and /");
            break;
        case Gs1Charset::Z:
            e.append("\" is not a base64url character (letters, digits, -, _ and =)");
            break;
        }
    }

    const Row* row_;
    std::u32string_view ai_;
    Encoding& out_;
    detail::LintFailure lint_;
};

// The length (AI and data) of the element of an AI whose first two digits
// GS1 gives a predefined length, 0 for the others.
std::size_t PredefinedLength(std::u32string_view ai) {
    const int prefix = int(ai[0] - U'0') * 10 + int(ai[1] - U'0');
    std::size_t total = 0; // AI and data
    if (prefix == 0)
        total = 20;
    else if (prefix <= 3)
        total = 16;
    else if (prefix == 4)
        total = 18;
    else if (prefix >= 11 && prefix <= 19)
        total = 8;
    else if (prefix == 20)
        total = 4;
    else if (prefix >= 31 && prefix <= 36)
        total = 10;
    else if (prefix == 41)
        total = 16;
    return total;
}

// One element as read from the element string.
struct RawElement {
    std::u32string_view ai;
    std::u32string_view value;
    std::size_t slot = 0;     // of the AI
    const Row* row = nullptr; // nullptr: unknown (accepted only unchecked)
    std::size_t next = 0;     // where the next element's bracket stands
};

// Reads the element whose opening bracket stands at data[i].
bool ReadElement(std::u32string_view data, std::size_t i, char32_t open, char32_t close,
                 bool unchecked, RawElement& element, Encoding& out) {
    const std::size_t end = data.find(close, i + 1);
    if (end == std::u32string_view::npos) {
        std::string& e = out.error;
        e.assign("Error, \"");
        AppendExcerpt(e, data.substr(i));
        e.append("\" has no closing bracket");
        out.ok = false;
        out.errorKind = ErrorKind::Gs1Syntax;
        return false;
    }
    element.ai = data.substr(i + 1, end - i - 1);
    const bool isAi = IndexOf(element.ai, element.slot);
    element.row = isAi ? RowAt(element.slot) : nullptr;
    if (element.row == nullptr && !(isAi && unchecked)) {
        std::string& e = out.error;
        e.assign(isAi ? "Error, unknown Application Identifier " : "Error, \"");
        e.push_back(char(open));
        AppendExcerpt(e, element.ai);
        e.push_back(char(close));
        if (!isAi)
            e.append("\" is no Application Identifier (2 to 4 digits in brackets)");
        out.ok = false;
        out.errorKind = isAi ? ErrorKind::UnknownAi : ErrorKind::Gs1Syntax;
        return false;
    }
    // The data runs to the next opening bracket; blanks next to the brackets
    // (as in the human-readable line) are no part of it.
    std::size_t from = end + 1;
    std::size_t next = data.find(open, from);
    if (next == std::u32string_view::npos)
        next = data.size();
    while (from < next && data[from] == U' ')
        ++from;
    std::size_t to = next;
    while (to > from && data[to - 1] == U' ')
        --to;
    element.value = data.substr(from, to - from);
    element.next = next;
    return true;
}

// The elements read so far by the slots of their AIs, sorted, to find an AI
// that stands twice without comparing every pair.
class SeenAis {
public:
    // False when the AI stood before with other data.
    bool add(std::size_t slot, std::size_t element, const Encoding& out) {
        const auto at = std::lower_bound(seen_.begin(), seen_.begin() + count_,
                                         std::pair<std::size_t, std::size_t>(slot, 0));
        if (at != seen_.begin() + count_ && at->first == slot)
            return out.elementValue(at->second) == out.elementValue(element);
        if (count_ == seen_.size())
            return true; // never reached: the length limit ends reading first
        std::move_backward(at, seen_.begin() + count_, seen_.begin() + count_ + 1);
        *at = {slot, element};
        ++count_;
        return true;
    }

private:
    // Every element takes at least 3 characters, so reading stops after 17.
    std::array<std::pair<std::size_t, std::size_t>, 24> seen_{};
    std::size_t count_ = 0;
};

// Whether an AI matches a pattern of a pairing rule: "01", "31nn".
bool Matches(std::u32string_view ai, std::string_view pattern) {
    if (ai.size() != pattern.size())
        return false;
    for (std::size_t k = 0; k < ai.size(); ++k)
        if (pattern[k] != 'n' && ai[k] != char32_t(pattern[k]))
            return false;
    return true;
}

// Calls f on each part of text between separators.
template <typename F> void Split(std::string_view text, char separator, F f) {
    while (!text.empty()) {
        const std::size_t at = text.find(separator);
        f(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
}

// "(01) with (21)" for "01+21".
void AppendGroup(std::string& w, std::string_view group) {
    bool first = true;
    Split(group, '+', [&](std::string_view ai) {
        w.append(first ? "(" : " with (").append(ai).push_back(')');
        first = false;
    });
}

// Whether an element other than those of AI except has an AI matching pattern.
bool AnyMatches(const Encoding& out, std::string_view pattern, std::u32string_view except) {
    for (std::size_t k = 0; k < out.elements.size(); ++k)
        if (Matches(out.elementAi(k), pattern) && out.elementAi(k) != except)
            return true;
    return false;
}

// Whether the elements hold every AI of one of the groups of a req rule,
// "01+21,02" ((01) with (21), or (02)).
bool RuleMet(const Encoding& out, std::string_view rule) {
    bool group = true;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= rule.size(); ++i) {
        if (i < rule.size() && rule[i] != ',' && rule[i] != '+')
            continue;
        group = group && AnyMatches(out, rule.substr(from, i - from), std::u32string_view());
        from = i + 1;
        if (i == rule.size() || rule[i] == ',') {
            if (group)
                return true;
            group = true;
        }
    }
    return false;
}

void AddWarning(Encoding& out, std::string&& w) {
    if (std::find(out.warnings.begin(), out.warnings.end(), w) == out.warnings.end())
        out.warnings.push_back(std::move(w));
}

// "AI (10) BATCH/LOT needs (01), (02) or (01) with (21) on the same item".
void WarnRequired(Encoding& out, std::size_t element, const Gs1AiInfo& info,
                  std::string_view rule) {
    std::string w;
    AppendAiName(w, out.elementAi(element), &info);
    w.append(" needs ");
    const std::size_t groups = std::size_t(std::count(rule.begin(), rule.end(), ',')) + 1;
    std::size_t index = 0;
    Split(rule, ',', [&](std::string_view group) {
        if (index > 0)
            w.append(index + 1 == groups ? " or " : ", ");
        AppendGroup(w, group);
        ++index;
    });
    w.append(" on the same item");
    AddWarning(out, std::move(w));
}

// "AIs (4330) and (4331) must not stand together on an item", in the order
// of the elements, so that the rules of both AIs give one warning.
void WarnExcluded(Encoding& out, std::size_t a, std::size_t b) {
    std::string w = "AIs (";
    AppendUtf8(out.elementAi(std::min(a, b)), w);
    w.append(") and (");
    AppendUtf8(out.elementAi(std::max(a, b)), w);
    w.append(") must not stand together on an item");
    AddWarning(out, std::move(w));
}

// The pairing rules, which hold for all the bar codes on an item: each AI's
// mandatory companions (req) and the AIs it must not stand with (ex; an AI
// never excludes itself). A broken rule is a warning, for another bar code
// on the item may hold what this one lacks. rows: each element's table row.
void CheckPairings(Encoding& out, const Row* const* rows) {
    const std::size_t n = out.elements.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (rows[k] == nullptr)
            continue;
        const Gs1AiInfo& info = rows[k]->info();
        Split(info.req(), ' ', [&](std::string_view rule) {
            if (!RuleMet(out, rule))
                WarnRequired(out, k, info, rule);
        });
        Split(info.ex(), ',', [&](std::string_view pattern) {
            for (std::size_t j = 0; j < n; ++j)
                if (Matches(out.elementAi(j), pattern) && out.elementAi(j) != out.elementAi(k))
                    WarnExcluded(out, j, k);
        });
    }
}

// The limit of a symbol passed: total characters counted so far, more to come
// when the data goes on.
void LimitError(Encoding& out, std::size_t total, bool more) {
    std::string& e = out.error;
    e.assign("Error, a GS1-128 bar code holds at most 48 characters of AIs, data and "
             "separators, not ");
    e.append(std::to_string(total));
    if (more)
        e.append(" or more");
    out.ok = false;
    out.errorKind = ErrorKind::TooLong;
}

// A blank before the first bracket or after the last character.
bool CheckEdges(std::u32string_view data, Encoding& out) {
    if (data.front() == U' ') {
        Fail(out, ErrorKind::Gs1Syntax,
             "Error, GS1 data begins with a blank: remove it, so that the data begins with an "
             "Application Identifier in brackets, such as (01)");
        return false;
    }
    if (data.back() == U' ') {
        Fail(out, ErrorKind::Gs1Syntax,
             "Error, GS1 data ends with a blank: remove it (the data of an AI holds no blanks)");
        return false;
    }
    if (data.front() != U'(' && data.front() != U'[') {
        Fail(out, ErrorKind::Gs1Syntax,
             "Error, GS1 data begins with an Application Identifier in brackets, such as (01)");
        return false;
    }
    return true;
}

// The symbols of the bar code: FNC1, then each element with a separator FNC1
// before it when the one before needs one.
class SymbolWriter {
public:
    SymbolWriter() { symbols_[count_++] = detail::kSymFnc1; }
    // Adds an element; false when the symbol's limit is passed.
    bool add(std::u32string_view aiAndValue, bool separatorAfter) {
        total_ += (separatorDue_ ? 1 : 0) + aiAndValue.size();
        if (total_ > kMaxDataCharacters)
            return false;
        if (separatorDue_)
            symbols_[count_++] = detail::kSymFnc1;
        for (char32_t c : aiAndValue)
            symbols_[count_++] = static_cast<unsigned char>(c);
        separatorDue_ = separatorAfter;
        return true;
    }
    std::size_t total() const { return total_; }
    void encode(bool noQuotes, Encoding& out) const {
        detail::EncodeShortestSymbols(symbols_.data(), count_, noQuotes, out);
    }

private:
    std::array<unsigned char, 1 + kMaxDataCharacters> symbols_{};
    std::size_t count_ = 0;
    std::size_t total_ = 0; // data characters, separators included
    bool separatorDue_ = false;
};

// Adds a checked element (its value completed by extra, when not 0) to the
// element string and the elements; returns its index.
std::size_t AppendElement(const RawElement& raw, char32_t extra, Encoding& out) {
    Gs1Element element;
    element.title = raw.row ? raw.row->info().title() : std::string_view();
    element.aiBegin = std::uint32_t(out.elementString.size());
    element.aiLength = std::uint32_t(raw.ai.size());
    out.elementString.append(raw.ai);
    element.valueBegin = std::uint32_t(out.elementString.size());
    out.elementString.append(raw.value);
    if (extra != 0)
        out.elementString.push_back(extra);
    element.valueLength = std::uint32_t(out.elementString.size() - element.valueBegin);
    out.elements.push_back(element);
    return out.elements.size() - 1;
}

// The human-readable line as a label prints it: "(01) 09501101530003 (10) AB1".
void AppendHumanReadable(Encoding& out, std::size_t element) {
    std::u32string& hr = out.humanReadableText;
    if (!hr.empty())
        hr.push_back(U' ');
    hr.push_back(U'(');
    hr.append(out.elementAi(element));
    hr.append(U") ");
    hr.append(out.elementValue(element));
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
    std::size_t slot = 0;
    if (!IndexOf(ai, slot))
        return nullptr;
    const Row* row = RowAt(slot);
    return row ? &row->info() : nullptr;
}

std::size_t Gs1AiCount() {
    return std::size(kTable);
}

const Gs1AiInfo& Gs1AiAt(std::size_t index) {
    return kTable[index];
}

bool Gs1TableValid() {
    return kRegistry.valid;
}

namespace detail {

bool EncodeGs1(std::u32string_view data, const Options& options, Encoding& out) {
    out.elementString.clear();
    out.elements.clear();
    out.warnings.clear();
    out.humanReadableText.clear();
    if (!CheckEdges(data, out))
        return false;

    const char32_t open = data[0];
    const char32_t close = open == U'(' ? U')' : U']';
    SymbolWriter symbols;
    SeenAis seen;
    RawElement raw;
    // Every element takes at least 3 characters: reading stops after 17.
    std::array<const Row*, 1 + kMaxDataCharacters / 3> rows{};
    for (std::size_t i = 0; i < data.size(); i = raw.next) {
        // data[i] is an opening bracket.
        if (!ReadElement(data, i, open, close, options.gs1Unchecked, raw, out))
            return false;
        Checker checker(raw.row, raw.ai, out);
        if (raw.value.empty()) {
            checker.fail(ErrorKind::Gs1Syntax).append(" has no data");
            return false;
        }
        char32_t extra = 0;
        if (options.gs1Unchecked ? !checker.checkSyntax(raw.value, PredefinedLength(raw.ai))
                                 : !checker.check(raw.value, options.completeCheckDigit, extra))
            return false;

        const std::size_t last = AppendElement(raw, extra, out);
        if (last < rows.size())
            rows[last] = raw.row;
        if (!seen.add(raw.slot, last, out)) {
            checker.fail(ErrorKind::Gs1Syntax).append(" stands twice, with different data");
            return false;
        }
        // Reading stops once the symbol is full, so that a long line costs no
        // more than its first elements.
        const bool separator = raw.row ? raw.row->info().separator : PredefinedLength(raw.ai) == 0;
        if (!symbols.add(std::u32string_view(out.elementString).substr(out.elements[last].aiBegin),
                         separator)) {
            LimitError(out, symbols.total(), raw.next < data.size());
            return false;
        }
        AppendHumanReadable(out, last);
    }
    if (!options.gs1Unchecked)
        CheckPairings(out, rows.data());
    symbols.encode(options.noQuotes, out);
    return true;
}

} // namespace detail

} // namespace tavimo
