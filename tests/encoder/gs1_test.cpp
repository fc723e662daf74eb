// GS1-128: element strings checked against the AI table, refused with a
// message naming the AI, or encoded with FNC1 after the start and separator
// FNC1s, read back from the font string as a scanner reads the bar code.
#include <gtest/gtest.h>

#include <tavimo/encoder.h>
#include <tavimo/gs1.h>

#include "../support/code128read.h"

namespace {

using tavimo::Encoding;
using tavimo::Mode;
using tavimo::Options;

Encoding EncodeGs1(std::u32string_view data, bool complete = false) {
    Options o;
    o.mode = Mode::GS1;
    o.completeCheckDigit = complete;
    return tavimo::Encode(data, o);
}

TEST(Gs1Table, ReadsAndAnswers) {
    EXPECT_TRUE(tavimo::Gs1TableValid());
    struct Case {
        const char* ai;
        const char* format;
        const char* title;
        bool separator;
    };
    const Case cases[] = {
        {"00", "N2+N18,csum", "SSCC", false},
        {"01", "N2+N14,csum", "GTIN", false},
        {"10", "N2+X..20", "BATCH/LOT", true},
        {"17", "N2+N6,yymmd0", "USE BY OR EXPIRY", false},
        {"3103", "N4+N6", "NET WEIGHT (kg)", false},
        {"3955", "N4+N6", "PRICE/UoM", true},
        {"414", "N3+N13,csum", "LOC No.", false},
        {"7035", "N4+N3+X..27", "PROCESSOR # s", true},
        {"8006", "N4+N14,csum+N2+N2", "ITIP", true},
        {"99", "N2+X..90", "INTERNAL", true},
    };
    for (const Case& c : cases) {
        const tavimo::Gs1AiInfo* info = tavimo::FindGs1Ai(c.ai);
        ASSERT_NE(info, nullptr) << c.ai;
        EXPECT_EQ(info->format, c.format) << c.ai;
        EXPECT_EQ(info->title, c.title) << c.ai;
        EXPECT_EQ(info->separator, c.separator) << c.ai;
    }
    for (const char* unknown : {"04", "23", "3106", "3944", "4", "12345", "1A", "", "717"})
        EXPECT_EQ(tavimo::FindGs1Ai(unknown), nullptr) << unknown;
    // Every AI with predefined length (first two digits 00-04, 11-20, 31-36,
    // 41) goes without a separator, every other one with.
    for (std::size_t i = 0; i < tavimo::Gs1AiCount(); ++i) {
        const tavimo::Gs1AiInfo& info = tavimo::Gs1AiAt(i);
        const int prefix = (info.ai[0] - '0') * 10 + (info.ai[1] - '0');
        const bool predefined = prefix <= 4 || (prefix >= 11 && prefix <= 20) ||
                                (prefix >= 31 && prefix <= 36) || prefix == 41;
        EXPECT_EQ(info.separator, !predefined) << info.ai;
        if (i > 0) {
            EXPECT_LT(tavimo::Gs1AiAt(i - 1).ai, info.ai);
        }
    }
}

TEST(Gs1CheckDigit, KnownKeys) {
    EXPECT_EQ(tavimo::Gs1CheckDigit(U"0950110153000"), U'3');
    EXPECT_EQ(tavimo::Gs1CheckDigit(U"00614141123456789"), U'0');
    EXPECT_EQ(tavimo::Gs1CheckDigit(U"1234567890123"), U'1');
    EXPECT_EQ(tavimo::Gs1CheckDigit(U"0000000000000"), U'0');
}

struct Valid {
    const char* name;
    std::u32string input;
    std::string read; // as the scanner reads it, FNC1 separators as GS
    std::u32string humanReadable;
    std::size_t elements;
};

const std::string GS = "\x1d";

TEST(Gs1, ValidElementStrings) {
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
        const Encoding e = EncodeGs1(c.input);
        ASSERT_TRUE(e.ok) << c.name << ": " << e.error;
        EXPECT_EQ(e.family, tavimo::Family::C) << c.name;
        const tavimo_test::Reading r = tavimo_test::ReadFontString(e.fontString, e.family);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.problem;
        EXPECT_TRUE(r.leadingFnc1) << c.name;
        EXPECT_EQ(tavimo_test::Gs1Text(r), c.read) << c.name;
        EXPECT_EQ(e.humanReadableText, c.humanReadable) << c.name;
        EXPECT_EQ(e.elements.size(), c.elements) << c.name;
    }
}

TEST(Gs1, ElementsNameAiTitleAndValue) {
    Encoding e;
    Options o;
    o.mode = Mode::GS1;
    tavimo::Encode(U"(01)09501101530003(3103)000123(10)ABC123", o, e);
    ASSERT_TRUE(e.ok) << e.error;
    ASSERT_EQ(e.elements.size(), 3u);
    EXPECT_EQ(e.elementAi(1), U"3103");
    EXPECT_EQ(e.elements[1].title, "NET WEIGHT (kg)");
    EXPECT_EQ(e.elementValue(1), U"000123");
    EXPECT_EQ(e.elementAi(2), U"10");
    EXPECT_EQ(e.elementValue(2), U"ABC123");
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
    std::string message;
};

TEST(Gs1, Refusals) {
    const Refused cases[] = {
        {"empty", U"", "Error, no data to bar code"},
        {"no bracket", U"0109501101530003",
         "Error, GS1 data begins with an Application Identifier in brackets, such as (01)"},
        {"unknown AI", U"(23)12", "Error, unknown Application Identifier (23)"},
        {"unknown 4-digit AI", U"(3106)000123", "Error, unknown Application Identifier (3106)"},
        {"no AI in the brackets", U"(1A)12",
         "Error, \"(1A)\" is no Application Identifier (2 to 4 digits in brackets)"},
        {"five digits", U"[12345]1",
         "Error, \"[12345]\" is no Application Identifier (2 to 4 digits in brackets)"},
        {"unclosed bracket", U"(01)09501101530003(17", "Error, \"(17\" has no closing bracket"},
        {"too short", U"(01)095011015300",
         "Error, AI (01) GTIN takes 14 digits, not 12 (a GTIN-8, -12 or -13 takes zeros in front)"},
        {"one short: the check digit is offered", U"(01)0950110153000",
         "Error, AI (01) GTIN takes 14 digits, not 13 (a GTIN-8, -12 or -13 takes zeros in front); "
         "its check digit would be 3"},
        {"SSCC one short", U"(00)00614141123456789",
         "Error, AI (00) SSCC takes 18 digits, not 17; its check digit would be 0"},
        {"too long", U"(01)095011015300031", "Error, AI (01) GTIN takes 14 digits, not 15"},
        {"variable too long", U"(10)ABCDEFGHIJKLMNOPQRSTU",
         "Error, AI (10) BATCH/LOT takes 1 to 20 characters, not 21"},
        {"mixed format too short", U"(253)401234500000",
         "Error, AI (253) GDTI takes 13 to 30 characters, not 12"},
        {"GDTI serial too long", U"(253)4012345000009ABCDEFGHIJKLMNOPQR",
         "Error, AI (253) GDTI takes 13 to 30 characters, not 31"},
        {"optional part of the wrong length", U"(7007)2501012501",
         "Error, AI (7007) HARVEST DATE takes 6 or 12 digits, not 10"},
        {"letter where digits belong", U"(17)2501A1",
         "Error, AI (17) USE BY OR EXPIRY: \"A\" is no digit"},
        {"not in the GS1 set", U"(10)AB\u00e9",
         "Error, AI (10) BATCH/LOT: \"\u00e9\" is not in the "
         "GS1 character set (letters, digits and "
         "!\"%&'()*+,-./:;<=>?_)"},
        {"a blank inside the data", U"(10)AB C",
         "Error, AI (10) BATCH/LOT: \" \" is not in the GS1 character set (letters, digits and "
         "!\"%&'()*+,-./:;<=>?_)"},
        {"a GS inside the data",
         U"(10)AB\x1d"
         U"C",
         "Error, AI (10) BATCH/LOT: \"\x1d\" is not in the GS1 character set (letters, digits and "
         "!\"%&'()*+,-./:;<=>?_)"},
        {"CPID set", U"(8010)AB-c",
         "Error, AI (8010) CPID: \"c\" is not one of the characters "
         "0-9, A-Z, #, - and /"},
        {"wrong check digit", U"(01)09501101530004",
         "Error, AI (01) GTIN: wrong check digit 4, the right one is 3"},
        {"wrong SSCC check digit", U"(00)006141411234567891",
         "Error, AI (00) SSCC: wrong check digit 1, the right one is 0"},
        {"wrong GLN check digit", U"(414)0614141000013",
         "Error, AI (414) LOC No.: wrong check digit 3, the right one is 2"},
        {"wrong check digit before the serial", U"(253)4012345000008ABC",
         "Error, AI (253) GDTI: wrong check digit 8, the right one is 9"},
        {"wrong GSRN check digit", U"(8018)012345678901234561",
         "Error, AI (8018) GSRN - RECIPIENT: wrong check digit 1, the right one is 0"},
        {"month 13", U"(17)251301", "Error, AI (17) USE BY OR EXPIRY: 251301 is no date (YYMMDD)"},
        {"30 February", U"(15)250230",
         "Error, AI (15) BEST BEFORE or BEST BY: 250230 is no date (YYMMDD)"},
        {"29 February of a common year", U"(11)230229",
         "Error, AI (11) PROD DATE: 230229 is no date (YYMMDD)"},
        {"day 00 where a full date is needed", U"(7006)250100",
         "Error, AI (7006) FIRST FREEZE DATE: 250100 is no date (YYMMDD)"},
        {"hour 24", U"(7003)2501012400",
         "Error, AI (7003) EXPIRY TIME: 2400 is no time of day (HHMM)"},
        {"yes or no", U"(4321)2",
         "Error, AI (4321) DANGEROUS GOODS: 2 is neither 0 (no) nor 1 (yes)"},
        {"GRAI without its zero", U"(8003)50614141000012",
         "Error, AI (8003) GRAI: 5 stands where only 0 may"},
        {"no data in the middle", U"(10)(17)250101", "Error, AI (10) BATCH/LOT has no data"},
        {"no data at the end", U"(01)09501101530003(10)", "Error, AI (10) BATCH/LOT has no data"},
        {"a field cut by a bracket", U"(10)AB(C)(17)250101",
         "Error, \"(C)\" is no Application Identifier (2 to 4 digits in brackets)"},
        {"same AI, other data", U"(10)A(21)1(10)B",
         "Error, AI (10) BATCH/LOT stands twice, with different data"},
        {"49 characters", U"(400)123456789012345678901234567890(21)1234567890123",
         "Error, a GS1-128 bar code holds at most 48 characters of AIs, data and separators, not "
         "49"},
    };
    Encoding reused;
    Options o;
    o.mode = Mode::GS1;
    for (const Refused& c : cases) {
        tavimo::Encode(c.input, o, reused);
        EXPECT_FALSE(reused.ok) << c.name;
        EXPECT_EQ(reused.error, c.message) << c.name;
        EXPECT_TRUE(reused.fontString.empty()) << c.name;
        EXPECT_TRUE(reused.humanReadableText.empty()) << c.name;
    }
}

TEST(Gs1, CompletesTheCheckDigitOnlyWhenAsked) {
    const Encoding plain = EncodeGs1(U"(00)00614141123456789(10)A");
    EXPECT_FALSE(plain.ok);
    const Encoding completed = EncodeGs1(U"(00)00614141123456789(10)A", true);
    ASSERT_TRUE(completed.ok) << completed.error;
    EXPECT_EQ(completed.humanReadableText, U"(00) 006141411234567890 (10) A");
    EXPECT_EQ(completed.elementValue(0), U"006141411234567890");
    const tavimo_test::Reading r =
        tavimo_test::ReadFontString(completed.fontString, completed.family);
    EXPECT_EQ(tavimo_test::Gs1Text(r), "0000614141123456789010A");

    // A full field is checked as ever; two digits short is still refused; a
    // field whose check digit stands before more data is not completed.
    EXPECT_EQ(EncodeGs1(U"(01)09501101530004", true).error,
              "Error, AI (01) GTIN: wrong check digit 4, the right one is 3");
    EXPECT_EQ(EncodeGs1(U"(01)095011015300", true).error,
              "Error, AI (01) GTIN takes 14 digits, not 12 (a GTIN-8, -12 or -13 takes zeros in "
              "front)");
    EXPECT_FALSE(EncodeGs1(U"(8006)0614141000012"
                           U"0102",
                           true)
                     .ok);
}

TEST(Gs1, ChecksumReportAndLastBarCode) {
    Options o;
    o.mode = Mode::GS1;
    o.showChecksum = true;
    const Encoding e = tavimo::Encode(U"(01)09501101530003(17)250101(10)ABC123", o);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.report.substr(0, 8), U"   Sum: ");
    tavimo::LastBarCode last;
    e.updateLastBarCode(last, Mode::GS1);
    EXPECT_EQ(last.humanReadableText, U"(01) 09501101530003 (17) 250101 (10) ABC123");
    EXPECT_EQ(tavimo::BarCodeFontName(Mode::GS1, true, 'd'), "StrivaneC d");
}

} // namespace
