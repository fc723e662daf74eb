// GS1-128: element strings checked against the AI table, refused with a
// message naming the AI, or encoded with FNC1 after the start and separator
// FNC1s, read back from the font string as a scanner reads the bar code.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <tavimo/encoder.h>
#include <tavimo/gs1.h>
#include <tavimo/madebarcode.h>

#include "../support/code128read.h"

namespace {

using tavimo::Encoding;
using tavimo::Mode;
using tavimo::Options;

// With complete set, a check digit left off the end of a field is added; with unchecked set, AIs
// outside the table are accepted and contents are not checked. By default the data is checked in
// full and nothing is added to it.
Encoding EncodeGs1(std::u32string_view data, bool complete = false, bool unchecked = false) {
    Options o;
    o.mode = Mode::GS1;
    o.completeCheckDigit = complete;
    o.gs1Unchecked = unchecked;
    return tavimo::Encode(data, o);
}

TEST(Gs1Table, ReadsAndAnswers) {
    EXPECT_TRUE(tavimo::Gs1TableValid());
    struct Case {
        const char* ai;
        const char* format;
        const char* title;
        // Whether an FNC1 has to follow the field when another field comes after it. The last
        // field of a bar code gets none in either case.
        bool separator;
    };
    // The dictionary's own titles: "USE BY or EXPIRY", "PROCESSOR # 5".
    const Case cases[] = {
        {"00", "N18,csum,gcppos2", "SSCC", false},
        {"01", "N14,csum,gcppos2", "GTIN", false},
        {"10", "X..20", "BATCH/LOT", true},
        {"17", "N6,yymmd0", "USE BY or EXPIRY", false},
        {"3103", "N6", "NET WEIGHT (kg)", false},
        {"3955", "N6", "PRICE/UoM", true},
        {"414", "N13,csum,gcppos1", "LOC No.", false},
        {"423", "N3,iso3166 [N3],iso3166 [N3],iso3166 [N3],iso3166 [N3],iso3166",
         "COUNTRY - INITIAL PROCESS", true},
        {"7035", "N3,iso3166999 X..27", "PROCESSOR # 5", true},
        {"717", "X..20", "NHRN SRN", true},
        {"8006", "N14,csum,gcppos2 N4,pieceoftotal", "ITIP", true},
        {"8040", "N15", "IMEI", true},
        {"8041", "N15", "IMEI2", true},
        {"8042", "N32", "ESIM", true},
        {"8043", "N18 [N..2]", "PSIM", true},
        {"99", "X..90", "INTERNAL", true},
    };
    for (const Case& c : cases) {
        const tavimo::Gs1AiInfo* info = tavimo::FindGs1Ai(c.ai);
        // The lookup answers an unknown AI with a null pointer, so the assertion has to come
        // before the fields are read.
        ASSERT_NE(info, nullptr) << c.ai;
        EXPECT_EQ(info->format(), c.format) << c.ai;
        EXPECT_EQ(info->title(), c.title) << c.ai;
        EXPECT_EQ(info->separator, c.separator) << c.ai;
    }
    // 04 lies among the prefixes of predefined length and yet is no AI, and 718 stands right after
    // the known 717. The others include texts of one and five digits, a letter and the empty text.
    for (const char* unknown : {"04", "23", "3106", "3944", "4", "12345", "1A", "", "718"})
        EXPECT_EQ(tavimo::FindGs1Ai(unknown), nullptr) << unknown;
    // Every AI with predefined length (first two digits 00-04, 11-20, 31-36,
    // 41) goes without a separator, every other one with.
    for (std::size_t i = 0; i < tavimo::Gs1AiCount(); ++i) {
        const tavimo::Gs1AiInfo& info = tavimo::Gs1AiAt(i);
        // The AI is text, so its first two digits are turned into a number: 3103 gives 31. This
        // also works for an entry that covers a range, since its text begins with the first AI of
        // the range.
        const int prefix = (info.ai()[0] - '0') * 10 + (info.ai()[1] - '0');
        const bool predefined = prefix <= 4 || (prefix >= 11 && prefix <= 20) ||
                                (prefix >= 31 && prefix <= 36) || prefix == 41;
        // Predefined is narrower than fixed: 3955 takes exactly six digits, but 39 is not among
        // the prefixes, so its data needs a separator.
        EXPECT_EQ(info.separator, !predefined) << info.ai();
        if (i > 0) {
            // Strictly less, so an entry listed twice fails as well as one out of order.
            EXPECT_LT(tavimo::Gs1AiAt(i - 1).ai(), info.ai());
        }
    }
}

TEST(Gs1CheckDigit, KnownKeys) {
    // From the right the digits weigh 3 and 1 in turn: 3*(0+0+5+0+1+5+0) + (0+3+1+1+0+9) = 33 + 14
    // = 47, and 3 brings it to 50.
    EXPECT_EQ(tavimo::Gs1CheckDigit(U"0950110153000"), U'3');
    // Because the weights start at the right, the same rule serves the 17 digits of an SSCC. The
    // total here is 3*39 + 23 = 140, a multiple of ten, so the digit is 0 and not 10.
    EXPECT_EQ(tavimo::Gs1CheckDigit(U"00614141123456789"), U'0');
    EXPECT_EQ(tavimo::Gs1CheckDigit(U"1234567890123"), U'1');
    EXPECT_EQ(tavimo::Gs1CheckDigit(U"0000000000000"), U'0');
}

struct Valid {
    const char* name;
    std::u32string input;
    std::string read; // as the scanner reads it, FNC1 separators as GS
    // The AIs stand in round brackets with blanks between the parts, whichever brackets and blanks
    // the input had.
    std::u32string humanReadable;
    std::size_t elements;
};

// Kept as a string of its own and joined with +, because a hexadecimal escape takes in all the
// hexadecimal digits that follow: "\x1d17" would be read as one escape and not as GS and 17.
const std::string GS = "\x1d";

TEST(Gs1, ValidElementStrings) {
    // The kind of bracket that opens the data marks the AIs, so in [10]A(1)[21]7 the text A(1) is
    // data. The row of 48 characters stands exactly at the limit and shows that separators count:
    // 400 and its 30 characters make 33, GS 1, 20 with 12 makes 4, and 37 with eight digits makes
    // 10.
    const Valid cases[] = {
        {"GTIN, expiry, batch", U"(01)09501101530003(17)250101(10)ABC123",
         "01095011015300031725010110ABC123", U"(01) 09501101530003 (17) 250101 (10) ABC123", 3},
        {"square brackets", U"[01]09501101530003[17]250101[10]ABC123",
         "01095011015300031725010110ABC123", U"(01) 09501101530003 (17) 250101 (10) ABC123", 3},
        {"the human-readable line itself", U"(01) 09501101530003 (17) 250101 (10) ABC123",
         "01095011015300031725010110ABC123", U"(01) 09501101530003 (17) 250101 (10) ABC123", 3},
        {"SSCC", U"(00)006141411234567890", "00006141411234567890", U"(00) 006141411234567890", 1},
        {"GTIN and net weight", U"(01)00614141123452(3103)000123", "01006141411234523103000123",
         U"(01) 00614141123452 (3103) 000123", 2},
        {"separator after a variable field in the middle", U"(10)ABC123(17)250101(21)X-1/2",
         "10ABC123" + GS + "1725010121X-1/2", U"(10) ABC123 (17) 250101 (21) X-1/2", 3},
        {"no separator after the last field", U"(02)10614141000415(37)20",
         "021061414100041537"
         "20",
         U"(02) 10614141000415 (37) 20", 2},
        {"separator after a fixed field of no predefined length", U"(8005)000365(10)Z",
         "8005000365" + GS + "10Z", U"(8005) 000365 (10) Z", 2},
        {"GDTI with its check digit and serial", U"(253)4012345000009ABC", "2534012345000009ABC",
         U"(253) 4012345000009ABC", 1},
        {"GLN", U"(414)0614141000012(254)A1", "4140614141000012254A1",
         U"(414) 0614141000012 (254) A1", 2},
        {"GRAI", U"(8003)00614141000012X9", "800300614141000012X9", U"(8003) 00614141000012X9", 1},
        {"ITIP", U"(8006)061414100001200102", "8006061414100001200102",
         U"(8006) 061414100001200102", 1},
        {"GSRN", U"(8017)012345678901234560", "8017012345678901234560",
         U"(8017) 012345678901234560", 1},
        {"day 00", U"(17)250200", "17250200", U"(17) 250200", 1},
        {"leap day", U"(11)240229", "11240229", U"(11) 240229", 1},
        {"harvest date range", U"(7007)250101250131", "7007250101250131", U"(7007) 250101250131",
         1},
        {"temperature with minus sign", U"(4330)001250-", "4330001250-", U"(4330) 001250-", 1},
        {"brackets in the data", U"[10]A(1)[21]7", "10A(1)" + GS + "217", U"(10) A(1) (21) 7", 2},
        {"all GS1 punctuation", U"[240]!\"%&'()*+,-./:;<=>?_z", "240!\"%&'()*+,-./:;<=>?_z",
         U"(240) !\"%&'()*+,-./:;<=>?_z", 1},
        {"same AI twice with the same data", U"(10)A(10)A", "10A" + GS + "10A", U"(10) A (10) A",
         2},
        {"48 characters", U"(400)123456789012345678901234567890(20)12(37)12345678",
         "400123456789012345678901234567890" + GS +
             "2012"
             "3712345678",
         U"(400) 123456789012345678901234567890 (20) 12 (37) 12345678", 3},
        {"GDTI without serial", U"(253)4012345000009", "2534012345000009", U"(253) 4012345000009",
         1},
    };
    for (const Valid& c : cases) {
        // The input goes in with default options, so the check digits, dates and other contents of
        // these rows must be valid, not only their brackets.
        const Encoding e = EncodeGs1(c.input);
        ASSERT_TRUE(e.ok) << c.name << ": " << e.error;
        EXPECT_EQ(e.family, tavimo::Family::C) << c.name;
        // Decodes the font string and does not compare codes, so the encoder may choose its
        // subsets freely as long as the same text is read.
        const tavimo_test::Reading r = tavimo_test::ReadFontString(e.fontString, e.family);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.problem;
        // The FNC1 right behind the start symbol marks the bar code as GS1-128. It is not part of
        // the text compared next, where GS stands only between fields.
        EXPECT_TRUE(r.leadingFnc1) << c.name;
        EXPECT_EQ(tavimo_test::Gs1Text(r), c.read) << c.name;
        EXPECT_EQ(e.humanReadableText, c.humanReadable) << c.name;
        // Counts the fields, not their distinct AIs: (10)A(10)A gives two.
        EXPECT_EQ(e.elements.size(), c.elements) << c.name;
    }
}

TEST(Gs1, ElementsNameAiTitleAndValue) {
    Encoding e;
    Options o;
    o.mode = Mode::GS1;
    // The four-digit AI in the middle shows that the length of an AI is taken from its brackets:
    // 3103 with 000123, not 31 with more data.
    tavimo::Encode(U"(01)09501101530003(3103)000123(10)ABC123", o, e);
    ASSERT_TRUE(e.ok) << e.error;
    ASSERT_EQ(e.elements.size(), 3u);
    EXPECT_EQ(e.elementAi(1), U"3103");
    // The title comes from the table entry that covers the AI; the input holds only the number.
    EXPECT_EQ(e.elements[1].title, "NET WEIGHT (kg)");
    EXPECT_EQ(e.elementValue(1), U"000123");
    EXPECT_EQ(e.elementAi(2), U"10");
    EXPECT_EQ(e.elementValue(2), U"ABC123");
    // The data as one string without brackets. Both 01 and 3103 have a predefined length, so no
    // separator stands in it.
    EXPECT_EQ(e.elementString, U"01095011015300033103000123"
                               U"10ABC123");

    // A failure leaves nothing of the elements behind in a reused result.
    tavimo::Encode(U"(01)09501101530003(10)ABC(99)\u00e9", o, e);
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.fontString.empty());
    EXPECT_TRUE(e.elements.empty());
    EXPECT_TRUE(e.elementString.empty());
    EXPECT_TRUE(e.humanReadableText.empty());
}

TEST(Gs1, TheShortestEncoding) {
    // All digits: Start C, FNC1 and the 16 digits as 8 pairs, checksum, stop.
    EXPECT_EQ(EncodeGs1(U"(01)09501101530003").fontString.size(), 12u);
    // A serial of letters after the digits: Code B once, no switch back.
    const Encoding e = EncodeGs1(U"(01)09501101530003(21)ABCDEF");
    ASSERT_TRUE(e.ok);
    // Start C, FNC1, 8 pairs, 21, Code B, 6 letters, checksum, stop.
    EXPECT_EQ(e.fontString.size(), 2u + 8 + 1 + 1 + 6 + 2);
}

struct Refused {
    const char* name;
    std::u32string input;
    // The whole message, with AI, title and the offending part of the data, so a changed title in
    // the table shows up here too.
    std::string message;
    // Coarser than the message: a bad date, a field without data and an unclosed bracket all give
    // Gs1Syntax.
    tavimo::ErrorKind kind;
};

TEST(Gs1, Refusals) {
    // A field that is one digit short at its final check digit is told the digit: 0950110153000
    // lacks the 3. With two digits missing only the lengths are named. For the limit, 400 with 30
    // characters, a separator and 21 with 13 digits make 33 + 1 + 15 = 49; when more fields
    // follow, the message says "49 or more". The literal with \x1d is split in two, because the C
    // after it would otherwise be taken into the escape.
    const Refused cases[] = {
        {"empty", U"", "Error, no data to bar code", tavimo::ErrorKind::NoData},
        {"no bracket", U"0109501101530003",
         "Error, GS1 data begins with an Application Identifier in brackets, such as (01)",
         tavimo::ErrorKind::Gs1Syntax},
        {"unknown AI", U"(23)12", "Error, unknown Application Identifier (23)",
         tavimo::ErrorKind::UnknownAi},
        {"unknown 4-digit AI", U"(3106)000123", "Error, unknown Application Identifier (3106)",
         tavimo::ErrorKind::UnknownAi},
        {"no AI in the brackets", U"(1A)12",
         "Error, \"(1A)\" is no Application Identifier (2 to 4 digits in brackets)",
         tavimo::ErrorKind::Gs1Syntax},
        {"five digits", U"[12345]1",
         "Error, \"[12345]\" is no Application Identifier (2 to 4 digits in brackets)",
         tavimo::ErrorKind::Gs1Syntax},
        {"unclosed bracket", U"(01)09501101530003(17", "Error, \"(17\" has no closing bracket",
         tavimo::ErrorKind::Gs1Syntax},
        {"too short", U"(01)095011015300",
         "Error, AI (01) GTIN takes 14 digits, not 12 (a GTIN-8, -12 or -13 takes zeros in front)",
         tavimo::ErrorKind::BadLength},
        {"one short: the check digit is offered", U"(01)0950110153000",
         "Error, AI (01) GTIN takes 14 digits, not 13 (a GTIN-8, -12 or -13 takes zeros in front); "
         "its check digit would be 3",
         tavimo::ErrorKind::BadLength},
        {"SSCC one short", U"(00)00614141123456789",
         "Error, AI (00) SSCC takes 18 digits, not 17; its check digit would be 0",
         tavimo::ErrorKind::BadLength},
        {"too long", U"(01)095011015300031", "Error, AI (01) GTIN takes 14 digits, not 15",
         tavimo::ErrorKind::BadLength},
        {"variable too long", U"(10)ABCDEFGHIJKLMNOPQRSTU",
         "Error, AI (10) BATCH/LOT takes 1 to 20 characters, not 21", tavimo::ErrorKind::BadLength},
        {"mixed format too short", U"(253)401234500000",
         "Error, AI (253) GDTI takes 13 to 30 characters, not 12", tavimo::ErrorKind::BadLength},
        {"GDTI serial too long", U"(253)4012345000009ABCDEFGHIJKLMNOPQR",
         "Error, AI (253) GDTI takes 13 to 30 characters, not 31", tavimo::ErrorKind::BadLength},
        {"optional part of the wrong length", U"(7007)2501012501",
         "Error, AI (7007) HARVEST DATE takes 6 or 12 digits, not 10",
         tavimo::ErrorKind::BadLength},
        {"letter where digits belong", U"(17)2501A1",
         "Error, AI (17) USE BY or EXPIRY: \"A\" is no digit", tavimo::ErrorKind::BadCharacter},
        {"not in the GS1 set", U"(10)AB\u00e9",
         "Error, AI (10) BATCH/LOT: \"\u00e9\" is not in the "
         "GS1 character set (letters, digits and "
         "!\"%&'()*+,-./:;<=>?_)",
         tavimo::ErrorKind::BadCharacter},
        {"a blank inside the data", U"(10)AB C",
         "Error, AI (10) BATCH/LOT: \" \" is not in the GS1 character set (letters, digits and "
         "!\"%&'()*+,-./:;<=>?_)",
         tavimo::ErrorKind::BadCharacter},
        {"a GS inside the data",
         U"(10)AB\x1d"
         U"C",
         "Error, AI (10) BATCH/LOT: \"\x1d\" is not in the GS1 character set (letters, digits and "
         "!\"%&'()*+,-./:;<=>?_)",
         tavimo::ErrorKind::BadCharacter},
        {"CPID set", U"(8010)AB-c",
         "Error, AI (8010) CPID: \"c\" is not one of the characters "
         "0-9, A-Z, #, - and /",
         tavimo::ErrorKind::BadCharacter},
        {"wrong check digit", U"(01)09501101530004",
         "Error, AI (01) GTIN: wrong check digit 4, the right one is 3",
         tavimo::ErrorKind::WrongCheckDigit},
        {"wrong SSCC check digit", U"(00)006141411234567891",
         "Error, AI (00) SSCC: wrong check digit 1, the right one is 0",
         tavimo::ErrorKind::WrongCheckDigit},
        {"wrong GLN check digit", U"(414)0614141000013",
         "Error, AI (414) LOC No.: wrong check digit 3, the right one is 2",
         tavimo::ErrorKind::WrongCheckDigit},
        {"wrong check digit before the serial", U"(253)4012345000008ABC",
         "Error, AI (253) GDTI: wrong check digit 8, the right one is 9",
         tavimo::ErrorKind::WrongCheckDigit},
        {"wrong GSRN check digit", U"(8018)012345678901234561",
         "Error, AI (8018) GSRN - RECIPIENT: wrong check digit 1, the right one is 0",
         tavimo::ErrorKind::WrongCheckDigit},
        {"month 13", U"(17)251301", "Error, AI (17) USE BY or EXPIRY: 251301 is no date (YYMMDD)",
         tavimo::ErrorKind::Gs1Syntax},
        {"30 February", U"(15)250230",
         "Error, AI (15) BEST BEFORE or BEST BY: 250230 is no date (YYMMDD)",
         tavimo::ErrorKind::Gs1Syntax},
        {"29 February of a common year", U"(11)230229",
         "Error, AI (11) PROD DATE: 230229 is no date (YYMMDD)", tavimo::ErrorKind::Gs1Syntax},
        {"day 00 where a full date is needed", U"(7006)250100",
         "Error, AI (7006) FIRST FREEZE DATE: 250100 is no date (YYMMDD)",
         tavimo::ErrorKind::Gs1Syntax},
        {"hour 24", U"(7003)2501012400",
         "Error, AI (7003) EXPIRY TIME: 2400 is no time of day (HHMM)",
         tavimo::ErrorKind::Gs1Syntax},
        {"yes or no", U"(4321)2",
         "Error, AI (4321) DANGEROUS GOODS: 2 is neither 0 (no) nor 1 (yes)",
         tavimo::ErrorKind::Gs1Syntax},
        {"GRAI without its zero", U"(8003)50614141000012",
         "Error, AI (8003) GRAI: 5 stands where only 0 may", tavimo::ErrorKind::Gs1Syntax},
        {"no data in the middle", U"(10)(17)250101", "Error, AI (10) BATCH/LOT has no data",
         tavimo::ErrorKind::Gs1Syntax},
        {"no data at the end", U"(01)09501101530003(10)", "Error, AI (10) BATCH/LOT has no data",
         tavimo::ErrorKind::Gs1Syntax},
        {"a field cut by a bracket", U"(10)AB(C)(17)250101",
         "Error, \"(C)\" is no Application Identifier (2 to 4 digits in brackets)",
         tavimo::ErrorKind::Gs1Syntax},
        {"same AI, other data", U"(10)A(21)1(10)B",
         "Error, AI (10) BATCH/LOT stands twice, with different data",
         tavimo::ErrorKind::Gs1Syntax},
        {"a blank at the start", U" (01)09501101530003",
         "Error, GS1 data begins with a blank: remove it, so that the data begins with an "
         "Application Identifier in brackets, such as (01)",
         tavimo::ErrorKind::Gs1Syntax},
        {"a blank at the end", U"(01)09501101530003(10)AB ",
         "Error, GS1 data ends with a blank: remove it (the data of an AI holds no blanks)",
         tavimo::ErrorKind::Gs1Syntax},
        {"49 characters and more to come",
         U"(400)123456789012345678901234567890(21)1234567890123(10)A(11)250101",
         "Error, a GS1-128 bar code holds at most 48 characters of AIs, data and separators, not "
         "49 or more",
         tavimo::ErrorKind::TooLong},
        {"a check failing before the limit", U"(400)123456789012345678901234567890(17)251301(10)A",
         "Error, AI (17) USE BY or EXPIRY: 251301 is no date (YYMMDD)",
         tavimo::ErrorKind::Gs1Syntax},
        {"49 characters", U"(400)123456789012345678901234567890(21)1234567890123",
         "Error, a GS1-128 bar code holds at most 48 characters of AIs, data and separators, not "
         "49",
         tavimo::ErrorKind::TooLong},
    };
    // One result passes through all the rows, so an error text, kind or font string left from the
    // row before would be noticed.
    Encoding reused;
    Options o;
    o.mode = Mode::GS1;
    for (const Refused& c : cases) {
        tavimo::Encode(c.input, o, reused);
        EXPECT_FALSE(reused.ok) << c.name;
        EXPECT_EQ(reused.error, c.message) << c.name;
        EXPECT_EQ(reused.errorKind, c.kind) << c.name;
        // Fields in front of the failing one may be valid, as in (10)A(21)1(10)B, and still no
        // partial bar code may remain.
        EXPECT_TRUE(reused.fontString.empty()) << c.name;
        EXPECT_TRUE(reused.humanReadableText.empty()) << c.name;
    }
}

TEST(Gs1, CompletesTheCheckDigitOnlyWhenAsked) {
    // The 17 digits lack only the check digit of an SSCC. Without the option this is refused, even
    // though the message can say which digit is needed.
    const Encoding plain = EncodeGs1(U"(00)00614141123456789(10)A");
    EXPECT_FALSE(plain.ok);
    const Encoding completed = EncodeGs1(U"(00)00614141123456789(10)A", true);
    ASSERT_TRUE(completed.ok) << completed.error;
    EXPECT_EQ(completed.humanReadableText, U"(00) 006141411234567890 (10) A");
    // The digit becomes part of the value itself: the weighted total of the 17 digits is 140, so a
    // 0 is added.
    EXPECT_EQ(completed.elementValue(0), U"006141411234567890");
    const tavimo_test::Reading r =
        tavimo_test::ReadFontString(completed.fontString, completed.family);
    // The batch follows directly behind the completed SSCC, since AI 00 has a predefined length
    // and needs no GS.
    EXPECT_EQ(tavimo_test::Gs1Text(r), "0000614141123456789010A");

    // A full field is checked as ever; two digits short is still refused; a
    // field whose check digit stands before more data is not completed.
    EXPECT_EQ(EncodeGs1(U"(01)09501101530004", true).error,
              "Error, AI (01) GTIN: wrong check digit 4, the right one is 3");
    // With two digits missing, the check digit cannot be computed, because one digit of the number
    // itself is unknown.
    EXPECT_EQ(EncodeGs1(U"(01)095011015300", true).error,
              "Error, AI (01) GTIN takes 14 digits, not 12 (a GTIN-8, -12 or -13 takes zeros in "
              "front)");
    // AI 8006 takes 14 digits ending in a check digit and then four more. The 17 digits given are
    // one short, but the check digit belongs in the middle of the field and not at its end.
    EXPECT_FALSE(EncodeGs1(U"(8006)0614141000012"
                           U"0102",
                           true)
                     .ok);
}

// The digits of a (01) GTIN given as a valid GTIN-8, -12 or -13 are never
// taken for a GTIN-14 without its check digit: refused with both remedies.
TEST(Gs1, CompleteCheckDigitNeverGuesses) {
    struct Case {
        const char* name;
        std::u32string input;
        std::string message; // empty: completed
        // The value after completion. Read only for rows with an empty message, and only when
        // completion is asked for.
        std::u32string completed;
    };
    // Whether 13 digits are taken as complete depends on their last digit. For 9501101530003 the
    // first twelve give 33 + 14 = 47, so the final 3 is right and the field is refused as a
    // possible GTIN-13. For 0950110153000 the first twelve give 42 + 11 = 53 and would need a 7;
    // the last digit is 0, so a 14th digit, 3, is added.
    const Case cases[] = {
        {"valid GTIN-13", U"(01)9501101530003",
         "Error, AI (01) GTIN takes 14 digits, not 13: 9501101530003 is itself a valid GTIN-13: "
         "write it with zeros in front to 14 digits, (01)09501101530003, or give it without its "
         "check digit, (01)950110153000, to have the check digit completed",
         U""},
        {"GTIN-12 with one zero in front", U"(01)0614141123452",
         "Error, AI (01) GTIN takes 14 digits, not 13: 0614141123452 is itself a valid GTIN-13: "
         "write it with zeros in front to 14 digits, (01)00614141123452, or give it without its "
         "check digit, (01)061414112345, to have the check digit completed",
         U""},
        {"valid GTIN-12", U"(01)614141123452",
         "Error, AI (01) GTIN takes 14 digits, not 12 (a GTIN-8, -12 or -13 takes zeros in front)",
         U""},
        {"valid GTIN-8", U"(01)95010138",
         "Error, AI (01) GTIN takes 14 digits, not 8 (a GTIN-8, -12 or -13 takes zeros in front)",
         U""},
        {"SSCC ending in a valid check digit", U"(00)00614141123456781",
         "Error, AI (00) SSCC takes 18 digits, not 17: 00614141123456781 already ends in a valid "
         "check digit: write it with zeros in front to 18 digits, (00)000614141123456781, or give "
         "it without its check digit, (00)0061414112345678, to have the check digit completed",
         U""},
        {"GTIN without its check digit", U"(01)0950110153000", "", U"09501101530003"},
        {"GLN without its check digit", U"(414)061414100001", "", U"0614141000012"},
    };
    for (const Case& c : cases) {
        // Each row runs with and without completion. A row with a message must be refused in the
        // same words both times, so asking for completion does not change the answer.
        for (bool complete : {true, false}) {
            const Encoding e = EncodeGs1(c.input, complete);
            if (c.message.empty() && complete) {
                ASSERT_TRUE(e.ok) << c.name << ": " << e.error;
                EXPECT_EQ(e.elementValue(0), c.completed) << c.name;
            } else if (!c.message.empty()) {
                EXPECT_FALSE(e.ok) << c.name;
                EXPECT_EQ(e.error, c.message) << c.name;
                EXPECT_EQ(e.errorKind, tavimo::ErrorKind::BadLength) << c.name;
            } else {
                // The rows that can be completed are refused when completion is off; their wording
                // is not compared here.
                EXPECT_FALSE(e.ok) << c.name;
            }
        }
    }
}

// The dictionary, parsed here on its own, against the generated table: every
// entry's AIs, title, FNC1 flag, components with their checks, and pairings.
TEST(Gs1Dictionary, GeneratedTableMatchesEntryByEntry) {
    std::ifstream file(TAVIMO_GS1_DICTIONARY);
    // The path comes from a macro of the build. If the file does not open, the test ends here,
    // before the loop reads nothing.
    ASSERT_TRUE(file) << TAVIMO_GS1_DICTIONARY;
    // The groups are: 1 an opening square bracket for an optional component, 2 the character set,
    // 3 the first number, 4 the two dots of a variable length, 5 the upper number, 6 the closing
    // bracket, 7 the checks with their commas. N18,csum,gcppos2 gives N, 18 and ",csum,gcppos2";
    // X..20 gives X, the dots and 20.
    const std::regex component(R"(^(\[?)([NXYZ])(\d*)(\.\.)?(\d+)?(\]?)((?:,[a-z0-9]+)*)$)");
    std::string line;
    std::size_t entries = 0;
    // Counts single AIs, while entries counts lines: a range from 3100 to 3105 adds one to entries
    // and six here.
    std::size_t ais = 0;
    while (std::getline(file, line)) {
        const std::size_t hash = line.find('#');
        // Passes over blank lines and lines whose first mark is #. Behind an entry the #
        // introduces the title instead.
        if (line.find_first_not_of(" \t") == std::string::npos ||
            hash == line.find_first_not_of(" \t"))
            continue;
        ++entries;
        std::string title = hash == std::string::npos ? "" : line.substr(hash + 1);
        title.erase(0, title.find_first_not_of(' '));
        // For a title that is empty, find_last_not_of returns npos, and npos + 1 wraps round to 0,
        // so erase leaves the string empty.
        title.erase(title.find_last_not_of(' ') + 1);
        // Only the part before the # is split into words, so words of a title are not taken for
        // components. Without a #, hash is npos and substr takes the whole line.
        std::istringstream words(line.substr(0, hash));
        std::string range;
        words >> range;
        std::vector<std::string> rest;
        for (std::string w; words >> w;)
            rest.push_back(w);
        std::string flags;
        // The flags are optional. A second word that begins with none of N, X, Y, Z and [ cannot
        // be a component, so it is taken as the flags and removed from the rest.
        if (!rest.empty() && std::string("NXYZ[").find(rest[0][0]) == std::string::npos) {
            flags = rest[0];
            rest.erase(rest.begin());
        }
        std::vector<std::string> parts;
        std::string req;
        std::string ex;
        for (const std::string& w : rest) {
            // rfind with position 0 looks only at the start of the word, so this tests for a
            // prefix. Several req= words are joined by a blank, and ex= words likewise. A
            // component counts only before the first of these; words of other kinds are passed
            // over.
            if (w.rfind("req=", 0) == 0)
                req += (req.empty() ? "" : " ") + w.substr(4);
            else if (w.rfind("ex=", 0) == 0)
                ex += (ex.empty() ? "" : " ") + w.substr(3);
            else if (w.find('=') == std::string::npos &&
                     std::string("NXYZ[").find(w[0]) != std::string::npos && req.empty() &&
                     ex.empty())
                parts.push_back(w);
        }
        // Without a dash, npos makes the substring the whole word, and the entry is a range of one
        // AI.
        const std::size_t dash = range.find('-');
        const int first = std::stoi(range.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        // The width is needed because numbers lose their leading zeros: AI 00 becomes 0, to_string
        // gives "0", and one zero is put in front to make "00" again.
        const std::size_t width = range.substr(0, dash).size();
        for (int ai = first; ai <= last; ++ai) {
            ++ais;
            std::string text = std::to_string(ai);
            text.insert(0, width - text.size(), '0');
            SCOPED_TRACE("AI " + text);
            const tavimo::Gs1AiInfo* info = tavimo::FindGs1Ai(text);
            ASSERT_NE(info, nullptr);
            // Each AI of a range leads to the same entry, whose ai() is the range as the
            // dictionary writes it and not the AI looked up.
            EXPECT_EQ(info->ai(), range);
            EXPECT_EQ(info->title(), title);
            // A * among the flags marks a predefined length, so a separator is due exactly when it
            // is absent.
            EXPECT_EQ(info->separator, flags.find('*') == std::string::npos);
            EXPECT_EQ(info->req(), req);
            EXPECT_EQ(info->ex(), ex);
            // Has to stop the test on a difference, because the loop below indexes the components
            // of the table by the number of parts read here.
            ASSERT_EQ(info->componentCount, parts.size());
            std::string format;
            for (std::size_t k = 0; k < parts.size(); ++k) {
                format += (k ? " " : "") + parts[k];
                std::smatch m;
                ASSERT_TRUE(std::regex_match(parts[k], m, component)) << parts[k];
                const tavimo::Gs1Component& c = info->components[k];
                EXPECT_EQ(c.optional, m[1].length() == 1) << parts[k];
                // Uses the enumerator as an index, so the character sets must be numbered in the
                // order N, X, Y, Z.
                EXPECT_EQ("NXYZ"[int(c.charset)], m[2].str()[0]) << parts[k];
                const bool variable = m[4].length() > 0;
                // X..20 has no lower number and starts at 1. N6 has no dots, so its one number is
                // both the lower and the upper limit.
                const int low = variable ? (m[3].length() ? std::stoi(m[3]) : 1) : std::stoi(m[3]);
                const int high = variable ? std::stoi(m[5]) : low;
                EXPECT_EQ(c.min, low) << parts[k];
                EXPECT_EQ(c.max, high) << parts[k];
                // A comma goes before each name, as in group 7 of the pattern, so the order of the
                // checks is compared too. None stands for an unused place and is left out.
                std::string checks;
                for (tavimo::Gs1Linter l : c.linters)
                    if (l != tavimo::Gs1Linter::None)
                        checks += "," + std::string(tavimo::Gs1LinterName(l));
                EXPECT_EQ(checks, m[7].str()) << parts[k];
            }
            EXPECT_EQ(info->format(), format);
        }
    }
    // The loop shows that each entry of the dictionary is in the table; equal counts then show
    // that the table has none besides.
    EXPECT_EQ(tavimo::Gs1AiCount(), entries);
    // Guards against a parser that passes over most lines and so compares very little.
    EXPECT_GT(ais, 500u);
}

// Every content check the dictionary names, on element strings that pass it
// and element strings that fail it with its message.
TEST(Gs1Checks, EveryNamedCheck) {
    struct Case {
        // Must be spelled as Gs1LinterName gives it. The cases are counted under this name, so a
        // misspelt one would not count for the check it was meant for.
        const char* check;
        std::u32string input;
        std::string message; // empty: encodes
    };
    // Many failing rows lie right beside a passing one. 0202 is piece 2 of 2 and 0302 is piece 3
    // of 2. 1800000000 is the highest latitude, and one more fails. 20240229 is a date and
    // 21000229 is not, since 2100 is no leap year. Day 00 passes yymmd0 in 250200 but fails yymmdd
    // in 250100.
    const Case cases[] = {
        {"csum", U"(01)09501101530003", ""},
        {"csum", U"(01)09501101530004",
         "Error, AI (01) GTIN: wrong check digit 4, the right one is 3"},
        {"csumalpha", U"(8013)1987654Ad4X4bL5ttr2310c2K", ""},
        {"csumalpha", U"(8013)1987654Ad4X4bL5ttr2310c2L",
         "Error, AI (8013) GMN: wrong check characters 2L, the right ones are 2K"},
        {"csumalpha", U"(8013)1K",
         "Error, AI (8013) GMN: 1K is too short for its two check characters"},
        {"gcppos1", U"(401)0614141XYZ", ""},
        {"gcppos1", U"(401)061A",
         "Error, AI (401) GINC: 061A does not begin with a GS1 Company Prefix (at least 4 digits)"},
        {"gcppos2", U"(00)006141411234567890", ""},
        {"hasnondigit", U"(8014)1987654Ad4X4bL5ttr2310c2K(01)09501101530003", ""},
        {"hasnondigit", U"(8014)100096",
         "Error, AI (8014) MUDI: 100096 has digits only; it needs a character that is no digit"},
        {"hh", U"(8008)25010123", ""},
        {"hh", U"(8008)25010124", "Error, AI (8008) PROD TIME: 24 is no hour (00 to 23)"},
        {"mi", U"(8008)2501012359", ""},
        {"mi", U"(8008)2501012399", "Error, AI (8008) PROD TIME: 99 is no minute (00 to 59)"},
        {"ss", U"(8008)250101235959", ""},
        {"ss", U"(8008)250101235960", "Error, AI (8008) PROD TIME: 60 is no second (00 to 59)"},
        {"hhmi", U"(7003)2501012359", ""},
        {"hhmi", U"(7003)2501012360",
         "Error, AI (7003) EXPIRY TIME: 2360 is no time of day (HHMM)"},
        {"hyphen", U"(4330)001250-", ""},
        {"hyphen", U"(4330)001250+",
         "Error, AI (4330) MAX TEMP F.: + stands where only a minus sign \"-\" may"},
        {"iban", U"(8007)GB82WEST12345698765432", ""},
        {"iban", U"(8007)XK051212012345678906", ""},
        {"iban", U"(8007)GB82WEST12345698765433",
         "Error, AI (8007) IBAN: GB82WEST12345698765433 is no IBAN: its check digits do not "
         "match (modulo 97)"},
        {"iban", U"(8007)QQ82WEST12345698765432",
         "Error, AI (8007) IBAN: QQ82WEST12345698765432 is no IBAN: its first two letters are no "
         "ISO 3166 country code"},
        {"iban", U"(8007)GB681234",
         "Error, AI (8007) IBAN: GB681234 is no IBAN: it is too short (more than 10 characters)"},
        {"iban", U"(8007)GB82west12345698765432",
         "Error, AI (8007) IBAN: GB82west12345698765432 is no IBAN: it takes two capitals, two "
         "check digits, then capitals and digits"},
        {"importeridx", U"(7040)1ABc", ""},
        {"importeridx", U"(7040)1AB.",
         "Error, AI (7040) UIC+EXT: . is no importer index (a digit, a letter, - or _)"},
        {"iso3166", U"(422)276", ""},
        {"iso3166", U"(422)999", "Error, AI (422) ORIGIN: 999 is no ISO 3166 country code"},
        {"iso3166999", U"(7030)999ABC", ""},
        {"iso3166999", U"(7030)000ABC",
         "Error, AI (7030) PROCESSOR # 0: 000 is no ISO 3166 country code nor 999"},
        {"iso3166alpha2", U"(4307)DE", ""},
        {"iso3166alpha2", U"(4307)XX",
         "Error, AI (4307) SHIP TO COUNTRY: XX is no ISO 3166 two-letter country code"},
        {"iso4217", U"(3911)978123", ""},
        {"iso4217", U"(3911)000123", "Error, AI (3911) AMOUNT: 000 is no ISO 4217 currency code"},
        {"iso5218", U"(7252)9", ""},
        {"iso5218", U"(7252)3",
         "Error, AI (7252) BIO SEX: 3 is no sex code of ISO/IEC 5218 (0, 1, 2 or 9)"},
        {"latitude", U"(4309)18000000003600000000", ""},
        {"latitude", U"(4309)18000000013600000000",
         "Error, AI (4309) SHIP TO GEO: 1800000001 is no latitude (0000000000 to 1800000000)"},
        {"longitude", U"(4309)00000000000000000000", ""},
        {"longitude", U"(4309)00000000003600000001",
         "Error, AI (4309) SHIP TO GEO: 3600000001 is no longitude (0000000000 to 3600000000)"},
        {"mediatype", U"(7241)01", ""},
        {"mediatype", U"(7241)00",
         "Error, AI (7241) AIDC MEDIA TYPE: 00 is no AIDC media type (01 to 10, or 80 to 99)"},
        {"nonzero", U"(8001)01230123401201", ""},
        {"nonzero", U"(8001)00000123401201",
         "Error, AI (8001) DIMENSIONS: 0000 is 0 where a number above 0 belongs"},
        {"winding", U"(8001)01230123401291", ""},
        {"winding", U"(8001)01230123401221",
         "Error, AI (8001) DIMENSIONS: 2 is no winding direction (0 face out, 1 face in, 9 "
         "undefined)"},
        {"nozeroprefix", U"(8011)0", ""},
        {"nozeroprefix", U"(8011)0123",
         "Error, AI (8011) CPID SERIAL: 0123 begins with 0 (only the number 0 itself may)"},
        {"packagetype", U"(7041)BX", ""},
        {"packagetype", U"(7041)bx",
         "Error, AI (7041) UFRGT UNIT TYPE: bx is no package type code of GS1's PackageTypeCode "
         "list"},
        {"packagetype", U"(7041)0000",
         "Error, AI (7041) UFRGT UNIT TYPE: 0000 is no package type code of GS1's PackageTypeCode "
         "list"},
        {"packagetype", U"(7041)ZZZZ",
         "Error, AI (7041) UFRGT UNIT TYPE: ZZZZ is no package type code of GS1's PackageTypeCode "
         "list"},
        {"packagetype", U"(7041)200", ""},

        {"pcenc", U"(4300)ACME%20Ltd", ""},
        {"pcenc", U"(4300)ACME%2",
         "Error, AI (4300) SHIP TO COMP: ACME%2 has a \"%\" without two hexadecimal digits after "
         "it (percent-encoding)"},
        {"pieceoftotal", U"(8006)095011015300030202", ""},
        {"pieceoftotal", U"(8006)095011015300030302",
         "Error, AI (8006) ITIP: 0302 is no piece number and total (piece 1 to the total)"},
        {"pieceoftotal", U"(8026)095011015300030001",
         "Error, AI (8026) ITIP CONTENT: 0001 is no piece number and total (piece 1 to the total)"},
        {"posinseqslash", U"(7258)1/2", ""},
        {"posinseqslash", U"(7258)1A2",
         "Error, AI (7258) BIRTH SEQUENCE: 1A2 is no position in a sequence (such as 1/2)"},
        {"posinseqslash", U"(7258)3/2",
         "Error, AI (7258) BIRTH SEQUENCE: 3/2 is no position in a sequence (such as 1/2)"},
        {"yesno", U"(4321)1", ""},
        {"yesno", U"(4321)2", "Error, AI (4321) DANGEROUS GOODS: 2 is neither 0 (no) nor 1 (yes)"},
        {"zero", U"(8003)00614141000012X9", ""},
        {"zero", U"(8003)50614141000012", "Error, AI (8003) GRAI: 5 stands where only 0 may"},
        {"yymmd0", U"(17)250200", ""},
        {"yymmd0", U"(17)250230", "Error, AI (17) USE BY or EXPIRY: 250230 is no date (YYMMDD)"},
        {"yymmdd", U"(7006)240229", ""},
        {"yymmdd", U"(7006)250100",
         "Error, AI (7006) FIRST FREEZE DATE: 250100 is no date (YYMMDD)"},
        {"yyyymmdd", U"(7250)20240229", ""},
        {"yyyymmdd", U"(7250)21000229", "Error, AI (7250) DOB: 21000229 is no date (YYYYMMDD)"},
        {"couponcode", U"(8110)00614141234562501101233251231", ""},
        {"couponcode", U"(8110)00614141234562",
         "Error, AI (8110): 00614141234562 is no North American coupon code: the save value and "
         "its length digit (1 to 5) is missing or wrong"},
        {"couponcode", U"(8110)006141412345625011012332512314260101",
         "Error, AI (8110): 006141412345625011012332512314260101 is no North American coupon "
         "code: its start date is after its expiration date"},
        {"couponcode", U"(8110)006141412345625011012332512",
         "Error, AI (8110): 006141412345625011012332512 is no North American coupon code: "
         "the expiration date (YYMMDD) is missing or wrong"},
        {"couponposoffer", U"(8112)000614141234560123456", ""},
        {"couponposoffer", U"(8112)0006141412345601234567",
         "Error, AI (8112): 0006141412345601234567 is no positive offer coupon code: there is "
         "data after the serial number"},
    };
    std::map<std::string, std::pair<int, int>> seen; // valid and invalid cases per check
    Encoding e;
    Options o;
    o.mode = Mode::GS1;
    for (const Case& c : cases) {
        tavimo::Encode(c.input, o, e);
        if (c.message.empty()) {
            EXPECT_TRUE(e.ok) << c.check << ": " << e.error;
            // Counted whether or not the expectation above held: the tally is about which checks
            // have cases, not about their success.
            ++seen[c.check].first;
        } else {
            EXPECT_FALSE(e.ok) << c.check;
            EXPECT_EQ(e.error, c.message) << c.check;
            ++seen[c.check].second;
        }
    }
    // Every check of the table has cases; every one that data of the right
    // characters can fail has a failing case too.
    for (std::size_t i = 0; i < tavimo::Gs1AiCount(); ++i) {
        const tavimo::Gs1AiInfo& info = tavimo::Gs1AiAt(i);
        for (std::size_t k = 0; k < info.componentCount; ++k) {
            for (tavimo::Gs1Linter l : info.components[k].linters) {
                if (l == tavimo::Gs1Linter::None)
                    continue;
                const std::string name(tavimo::Gs1LinterName(l));
                // operator[] creates a pair of zeros for a name without cases, so a check newly
                // used in the table fails here until rows for it are added above.
                EXPECT_GT(seen[name].first, 0) << name << " has no passing case";
                // Only gcppos2 is let off a failing case.
                if (name != "gcppos2") {
                    EXPECT_GT(seen[name].second, 0) << name << " has no failing case";
                }
            }
        }
    }
}

// Entries the dictionary corrects or adds.
TEST(Gs1Checks, DictionaryEntries) {
    struct Case {
        std::u32string input;
        std::string message; // empty: encodes
    };
    // 8008 has eight digits and may add two for the minute and two more for the second, so 8, 10
    // and 12 are possible and 9 and 11 are not. 423 grows in groups of three. In 276041 the length
    // is right, so the refusal comes from the second group, 041. 8043 ends in an optional part of
    // one or two digits, which gives 18 to 20.
    const Case cases[] = {
        {U"(423)276", ""},
        {U"(423)276040250", ""},
        {U"(423)276040250056208", ""},
        {U"(423)2760",
         "Error, AI (423) COUNTRY - INITIAL PROCESS takes 3, 6, 9, 12 or 15 digits, not 4"},
        {U"(423)276041",
         "Error, AI (423) COUNTRY - INITIAL PROCESS: 041 is no ISO 3166 country code"},
        {U"(425)276", ""},
        {U"(425)27604",
         "Error, AI (425) COUNTRY - DISASSEMBLY takes 3, 6, 9, 12 or 15 digits, not 5"},
        {U"(8008)25010112", ""},
        {U"(8008)2501011230", ""},
        {U"(8008)250101123059", ""},
        {U"(8008)250101123", "Error, AI (8008) PROD TIME takes 8, 10 or 12 digits, not 9"},
        {U"(8008)25010112305", "Error, AI (8008) PROD TIME takes 8, 10 or 12 digits, not 11"},
        {U"(8043)123456789012345678", ""},
        {U"(8043)12345678901234567890", ""},
        {U"(8043)12345678901234567", "Error, AI (8043) PSIM takes 18 to 20 digits, not 17"},
        {U"(4330)00125", "Error, AI (4330) MAX TEMP F. takes 6 or 7 characters, not 5"},
        {U"(01)09501101530003(21)1(717)AB", ""},
        {U"(01)09501101530003(21)1(8040)490154203237518", ""},
        {U"(8041)490154203237518", ""},
        {U"(8042)12345678901234567890123456789012", ""},
        {U"(8006)095011015300030102(8006)095011015300030202",
         "Error, AI (8006) ITIP stands twice, with different data"},
    };
    for (const Case& c : cases) {
        // The default options apply, so pairing rules may add warnings here: (10) or (423) without
        // its partner still encodes, and only ok and the error are looked at.
        const Encoding e = EncodeGs1(c.input);
        if (c.message.empty()) {
            EXPECT_TRUE(e.ok) << tavimo::ToUtf8(c.input) << ": " << e.error;
        } else {
            EXPECT_FALSE(e.ok) << tavimo::ToUtf8(c.input);
            EXPECT_EQ(e.error, c.message) << tavimo::ToUtf8(c.input);
        }
    }
}

// The pairing rules hold for all the bar codes on an item: a broken one is a
// warning, and the bar code is made.
TEST(Gs1, PairingWarnings) {
    struct Case {
        std::u32string input;
        std::vector<std::string> warnings;
    };
    // AI 250 needs a combination: (01) alone is not enough, and adding (21) settles it. 31nn is a
    // pattern, which 3103 satisfies for 3922. Two AIs that exclude each other give one warning for
    // the pair, not one from each side, as the row with 3103 and 3102 shows.
    const std::vector<Case> cases = {
        {U"(01)09501101530003(17)250101(10)ABC123", {}},
        {U"(10)ABC123",
         {"AI (10) BATCH/LOT needs (01), (02), (03), (8006) or (8026) on the same item"}},
        {U"(01)09501101530003(250)X",
         {"AI (250) SECONDARY SERIAL needs (01) with (21), (03) with (21) or (8006) with (21) on "
          "the same item"}},
        {U"(01)09501101530003(21)1(250)X", {}},
        {U"(00)006141411234567890(4330)001250-(4331)001250",
         {"AIs (4330) and (4331) must not stand together on an item"}},
        // An AI does not exclude itself, though it matches its own pattern.
        {U"(01)09501101530003(3103)000123", {}},
        {U"(01)09501101530003(3103)000123(3102)001230",
         {"AIs (3103) and (3102) must not stand together on an item"}},
        {U"(01)09501101530003(02)09501101530003(37)1",
         {"AIs (01) and (02) must not stand together on an item",
          "AIs (01) and (37) must not stand together on an item",
          "AI (37) COUNT needs (00) with (02) or (00) with (8026) on the same item"}},
        {U"(01)09501101530003(3922)123",
         {"AI (3922) PRICE needs (01) with (30), (01) with (31nn), (01) with (32nn), (01) with "
          "(35nn) or (01) with (36nn) on the same item"}},
        {U"(01)09501101530003(3922)123(3103)000100", {}},
    };
    Encoding e;
    Options o;
    o.mode = Mode::GS1;
    for (const Case& c : cases) {
        tavimo::Encode(c.input, o, e);
        // A broken pairing rule must not turn into a failure, so ok is required for the rows with
        // warnings as well.
        ASSERT_TRUE(e.ok) << tavimo::ToUtf8(c.input) << ": " << e.error;
        // Multisets leave the order of the warnings open but still notice one that is given twice
        // or left out.
        std::multiset<std::string> got(e.warnings.begin(), e.warnings.end());
        std::multiset<std::string> want(c.warnings.begin(), c.warnings.end());
        EXPECT_EQ(got, want) << tavimo::ToUtf8(c.input);
    }
    // A failed or another mode's encoding leaves no warnings behind.
    tavimo::Encode(U"(10)A(17)1", o, e);
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.warnings.empty());
    // Fills the warnings again, since the next call would otherwise have nothing to clear.
    tavimo::Encode(U"(10)A", o, e);
    EXPECT_FALSE(e.warnings.empty());
    o.mode = Mode::SubsetB;
    // The mode alone has changed. In subset B the same input is plain text, brackets included, and
    // pairing rules do not apply.
    tavimo::Encode(U"(10)A", o, e);
    EXPECT_TRUE(e.warnings.empty());
}

// Unchecked element strings: AIs the table does not know, syntax only.
TEST(Gs1, Unchecked) {
    struct Case {
        const char* name;
        std::u32string input;
        std::string message; // empty: encodes
        // The text the scanner reads, with GS between fields; left empty and not looked at for
        // refused rows.
        std::string read;
    };
    const std::string GS = "\x1d";
    // Predefined lengths still hold, for unknown AIs too: 14 takes six digits and gets no
    // separator, and for 20 the four digits include the AI, so 2092 leaves no room for data. Other
    // unknown AIs, such as 7777, get a separator. The contents are free, so month 13 passes, but
    // the character set and the limit of 48 stay: 4 + 46 = 50 is refused.
    const Case cases[] = {
        {"an unknown AI gets a separator", U"(7777)AB(10)1", "", "7777AB" + GS + "101"},
        {"a known AI's content is not checked", U"(17)251301(10)A", "",
         "17251301"
         "10A"},
        {"an unknown AI of predefined length", U"(14)123456(10)A", "",
         "14123456"
         "10A"},
        {"the # of CSET 39", U"(8010)AB#1", "", "8010AB#1"},
        {"no pairing warnings", U"(10)A", "", "10A"},
        {"the predefined length of a known AI", U"(01)123",
         "Error, AI (01) GTIN takes 14 digits, not 3 (a GTIN-8, -12 or -13 takes zeros in front)",
         ""},
        {"the predefined length of an unknown AI", U"(14)12",
         "Error, AI (14) takes 6 digits (AIs beginning 14 have a predefined length), not 2", ""},
        {"an AI too long for its predefined length", U"(2092)1",
         "Error, AI (2092): the AIs beginning 20 have a predefined length of 4 digits, AI and "
         "data",
         ""},
        {"digits where they are predefined", U"(14)12345A", "Error, AI (14): \"A\" is no digit",
         ""},
        {"the GS1 character set", U"(7777)A B",
         "Error, AI (7777): \" \" is not in the GS1 character set (letters, digits and "
         "!\"%&'()*+,-./:;<=>?_)",
         ""},
        {"still no AI", U"(77777)A",
         "Error, \"(77777)\" is no Application Identifier (2 to 4 digits in brackets)", ""},
        {"still the symbol's length", U"(7777)1234567890123456789012345678901234567890123456",
         "Error, a GS1-128 bar code holds at most 48 characters of AIs, data and separators, not "
         "50",
         ""},
    };
    for (const Case& c : cases) {
        const Encoding e = EncodeGs1(c.input, false, true);
        if (c.message.empty()) {
            ASSERT_TRUE(e.ok) << c.name << ": " << e.error;
            // With checking on, (10)A alone brings a pairing warning; here it must not.
            EXPECT_TRUE(e.warnings.empty()) << c.name;
            const tavimo_test::Reading r = tavimo_test::ReadFontString(e.fontString, e.family);
            EXPECT_EQ(tavimo_test::Gs1Text(r), c.read) << c.name;
        } else {
            EXPECT_FALSE(e.ok) << c.name;
            EXPECT_EQ(e.error, c.message) << c.name;
        }
    }
    // The same AI that encodes above is refused as unknown when the option is off.
    EXPECT_EQ(EncodeGs1(U"(7777)AB").errorKind, tavimo::ErrorKind::UnknownAi);
}

TEST(Gs1, ChecksumReportAndMadeBarCode) {
    Options o;
    o.mode = Mode::GS1;
    o.showChecksum = true;
    const Encoding e = tavimo::Encode(U"(01)09501101530003(17)250101(10)ABC123", o);
    ASSERT_TRUE(e.ok);
    // The eight characters are three blanks, "Sum:" and a blank. The report of the shipping codes
    // has Mod10 in this place; GS1 data goes without, although its AIs may have check digits of
    // their own.
    EXPECT_EQ(e.report.substr(0, 8), U"   Sum: ");
    const std::optional<tavimo::MadeBarCode> made = tavimo::MadeBarCodeOf(e, o);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->humanReadableText, U"(01) 09501101530003 (17) 250101 (10) ABC123");
    EXPECT_EQ(made->checksumReport, e.report);
    // The human-readable face is asked for and not given, as with the shipping codes and
    // AutoSense. The line of AIs and data is in humanReadableText instead.
    EXPECT_EQ(tavimo::BarCodeFontName(Mode::GS1, true, 'd'), "StrivaneC d");
}

} // namespace
