// Tests of the INI file layer: reading and writing rules, preservation of the
// rest of the file, and failed writes.
#include "inifile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tavimo::IniChanges;
using tavimo::IniFile;
using tavimo::IniWriteError;

namespace {

// Binary mode keeps CR, LF and bytes that are no valid UTF-8 exactly as stored, which the byte
// comparisons below depend on. A file that cannot be opened loads as empty text, so a missing file
// compares equal to "".
std::string load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates and rewrites the file itself, so an existing file keeps its permission bits. The
// stream closes when the function returns; the bytes are then there for the next reader.
void store(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The mask drops the file type from st_mode and leaves the permission, set-id and sticky bits, so
// the result compares directly with an octal mode such as 0644.
unsigned modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Directory order is unspecified, hence the sort: two listings of the same folder must compare
// equal. Names starting with a dot are listed too, so a leftover temporary file shows up whatever
// it is called.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a scratch folder of its own. Tests put content at `file` through make() or
// store(), act through IniFile or IniDocument, and then look at the raw bytes, modes and names on
// disk with the helpers above, so that a fault in the reader cannot hide one in the writer.
class IniFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "tavimo-ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Resolves symbolic links in the temporary folder's path. ErrorNamesTheFullPath compares
        // an error text with a path built from `dir`, and the two would differ if the temporary
        // folder were reached through a link.
        dir = fs::canonical(pattern);
        file = dir / "Tavimotips.ini";
    }
    void TearDown() override {
        // Undo the permission changes some tests make, then clean up.
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            // chmod follows links, so a link is passed over and its target is changed only where
            // it is met as an entry itself. A folder gets its bits back here before the iterator
            // steps into it, since that happens on the next increment.
            if (!entry.is_symlink()) {
                ::chmod(entry.path().c_str(), 0700);
            }
        }
        ::chmod(dir.c_str(), 0700);
        // Deleting entries needs write permission on the folder holding them, which is why the
        // modes are reset first.
        fs::remove_all(dir);
    }

    // A fresh file holding `bytes`; nullopt leaves the file missing.
    IniFile make(const std::optional<std::string>& bytes) {
        // Removing first, rather than overwriting, means that neither the mode nor the content of
        // an earlier case carries over. A file that is not there is no error for fs::remove.
        fs::remove(file);
        if (bytes) {
            store(file, *bytes);
        }
        return IniFile(file);
    }

    // Canonical path of the scratch folder, emptied and deleted in TearDown.
    fs::path dir;
    // The usual INI path inside `dir`. SetUp only names it; nothing exists there until a test
    // creates it.
    fs::path file;
};

// ---------------------------------------------------------------------------
// Reading

TEST_F(IniFileTest, ReadStringFollowsTheProfileRules) {
    // Invalid as UTF-8 in several ways: 0xC3 announces a two-byte character but 0x28 cannot
    // continue it, 0xFF and 0xFE occur nowhere in UTF-8, and 0x80 continues a character that never
    // began. Read as Windows-1252 the same bytes are "Ã(ÿþ€".
    const std::string invalid = "\xC3\x28\xFF\xFE\x80";
    struct Case {
        const char* what;
        std::string file;
        const char* section;
        const char* key;
        std::string expected;
    };
    // The default asked for is "dflt", so an expected "" means the key was found with an empty
    // value and "dflt" means it was not found. String literals are split after some hex escapes
    // because a following letter such as e would be taken as one more hex digit: "\xDFe" is not ß
    // and e.
    const Case cases[] = {
        {"plain value", "[Settings]\nData=Bar Code\n", "Settings", "Data", "Bar Code"},
        {"blanks around key and value", "[Settings]\n \t Data \t=  Bar Code \t\n", "Settings",
         "Data", "Bar Code"},
        {"double quotes dropped, inner blanks kept", "[S]\nk=  \"  a b  \"  \n", "S", "k",
         "  a b  "},
        {"single quotes dropped", "[S]\nk='x'\n", "S", "k", "x"},
        {"different quotes kept", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
        {"only one pair dropped", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
        {"a lone quotation mark kept", "[S]\nk=\"\n", "S", "k", "\""},
        {"opening quote only kept", "[S]\nk=\"abc\n", "S", "k", "\"abc"},
        {"empty quotes give empty text", "[S]\nk=\"\"\n", "S", "k", ""},
        {"empty value is not the default", "[S]\nk=\n", "S", "k", ""},
        {"value holding =", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"section and key case ignored", "[SeTTings]\nCOUNT=3\n", "settings", "count", "3"},
        {"blanks around the section name", "[  Settings \t]\nk=1\n", "Settings", "k", "1"},
        {"blanks around the names asked for", "[Settings]\nk=1\n", " Settings ", " k ", "1"},
        {"text after the header", "[S]  ; note\nk=1\n", "S", "k", "1"},
        {"indented header", "  [S]\nk=1\n", "S", "k", "1"},
        {"first key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"first section wins", "[S]\nk=1\n[s]\nk=2\nonly=3\n", "S", "k", "1"},
        {"second section of a name not searched", "[S]\nk=1\n[s]\nonly=3\n", "S", "only", "dflt"},
        {"missing key", "[S]\nk=1\n", "S", "other", "dflt"},
        {"missing section", "[S]\nk=1\n", "T", "k", "dflt"},
        {"key of another section", "[S]\n[T]\nk=1\n", "S", "k", "dflt"},
        {"key before any section", "k=1\n[S]\n", "S", "k", "dflt"},
        {"line without = is no key", "[S]\nk\n", "S", "k", "dflt"},
        {"comment is no key", "[S]\n;k=1\n  ; k=2\n", "S", "k", "dflt"},
        {"header without ] is no header", "[T\nk=1\n", "T", "k", "dflt"},
        {"CRLF lines", "[S]\r\nk=1\r\nj=2\r\n", "S", "j", "2"},
        {"last line without line end", "[S]\nk=1", "S", "k", "1"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "1"},
        {"UTF-8 text", "[S]\nk=Grüße €\n", "S", "k", "Grüße €"},
        {"not UTF-8: read as Windows-1252",
         "[S]\nk=Gr\xF6\xDF"
         "e \x80\n",
         "S", "k", "Größe €"},
        {"Windows-1252: the undefined bytes as C1 controls", "[S]\nk=" + invalid + "\x81\n", "S",
         "k", "Ã(ÿþ€\u0081"},
        {"Windows-1252 in other lines", "[S]\n" + invalid + "\nk=1\n", "S", "k", "1"},
        {"byte order mark keeps invalid UTF-8 as it is", "\xEF\xBB\xBF[S]\nk=" + invalid + "\n",
         "S", "k", invalid},
        {"empty file", "", "S", "k", "dflt"},
    };
    for (const Case& c : cases) {
        // Names the table row in a failure message; without it all rows would fail at the same
        // source line.
        SCOPED_TRACE(c.what);
        const IniFile ini = make(c.file);
        EXPECT_EQ(ini.readString(c.section, c.key, "dflt"), c.expected);
    }
}

// The limit applies to the bytes as the file holds them, after quotes are dropped and before
// decoding. With 2046 letters and a two-byte é the value has 2048 bytes; cutting at 2047 would
// split the é, so all of it goes and 2046 bytes remain.
TEST_F(IniFileTest, ReadStringCutsAt2047BytesOnACharacterBoundary) {
    const std::string a2047(2047, 'a');
    struct Case {
        const char* what;
        std::string value;
        std::string expected;
    };
    // The quoted row has 2049 bytes between = and the line end. Cutting before the quotes are
    // dropped would lose a letter and keep the opening quote; the expected text is all 2047
    // letters.
    const Case cases[] = {
        {"2047 bytes kept", a2047, a2047},
        {"2048 bytes cut", a2047 + "b", a2047},
        {"quotes dropped before the cut", "\"" + a2047 + "\"", a2047},
        {"two-byte character ending at 2047 kept", std::string(2045, 'a') + "é",
         std::string(2045, 'a') + "é"},
        {"two-byte character across the cut", std::string(2046, 'a') + "é", std::string(2046, 'a')},
        {"three-byte character across the cut", std::string(2045, 'a') + "€",
         std::string(2045, 'a')},
        {"four-byte character across the cut", std::string(2044, 'a') + "\xF0\x9F\x98\x80",
         std::string(2044, 'a')},
        {"Windows-1252 cut at 2047 characters", std::string(3000, '\x80'),
         [] {
             // Each stored byte 0x80 becomes a three-byte € when decoded, so the result is 2047
             // characters and 6141 bytes long: text returned from a Windows-1252 file may exceed
             // 2047 bytes.
             std::string euros;
             for (int i = 0; i < 2047; ++i)
                 euros += "€";
             return euros;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IniFile ini = make("[Tips]\n0=" + c.value + "\n");
        EXPECT_EQ(ini.readString("Tips", "0", ""), c.expected);
    }
    // In a UTF-8 file, bytes that form no character are cut one by one.
    const IniFile marked = make("\xEF\xBB\xBF[Tips]\n0=" + std::string(3000, '\x80') + "\n");
    // The byte order mark settles the encoding as UTF-8, so these bytes are not turned into euro
    // signs. They all look like the middle of a character; backing up to find a first byte would
    // eat the whole value, yet exactly 2047 bytes must remain.
    EXPECT_EQ(marked.readString("Tips", "0", ""), std::string(2047, '\x80'));
}

// A value counts only if the whole text, after blanks and one pair of quotes are dropped, is a
// number that fits an int. Otherwise the caller's default comes back; nothing is clamped, wrapped
// or read up to the first bad character.
TEST_F(IniFileTest, ReadIntegerReadsDecimalAndHexadecimal) {
    struct Case {
        const char* value; // nullptr: no key
        int expected;
    };
    // No row has -77 as its number, so a result of -77 can only be the fallback.
    const int d = -77; // the default
    // Hexadecimal takes no sign, on either side of the 0x. It is also held to the int range:
    // 0x7FFFFFFF gives INT_MAX, while 0x80000000, one more, gives the default and not a negative
    // number. Leading zeros do not mean octal, as 007 shows.
    const Case cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+7", 7},
        {"007", 7},
        {"  42  ", 42},
        {"\"42\"", 42},
        {"0x20", 32},
        {"0X1f", 31},
        {"0x7FFFFFFF", INT_MAX},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {nullptr, d},
        {"", d},
        {"abc", d},
        {"12abc", d},
        {"1 2", d},
        {"-", d},
        {"+-5", d},
        {"0x", d},
        {"0xG", d},
        {"0x-1", d},
        {"-0x10", d},
        {"2147483648", d},
        {"-2147483649", d},
        {"0x80000000", d},
        {"99999999999999999999", d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no key)");
        // Without a value the section is still there with another key, so the row tests a missing
        // key and not a missing section. The test for null must come first, because std::string
        // cannot be built from a null pointer.
        const IniFile ini =
            make(c.value ? "[S]\nn=" + std::string(c.value) + "\n" : std::string("[S]\nm=1\n"));
        EXPECT_EQ(ini.readInteger("S", "n", d), c.expected);
    }
}

TEST_F(IniFileTest, ReadBoolIsAnyNumberButZero) {
    struct Case {
        const char* value; // nullptr: no key
        bool def;
        bool expected;
    };
    // In the rows holding a number the default is the opposite of the expected result, so
    // returning the default by mistake fails. "abc" and a missing key appear with both defaults,
    // to show that the default itself comes back.
    const Case cases[] = {
        {"1", false, true},    {"0", true, false},    {"2", false, true},
        {"-1", false, true},   {"0x0", true, false},  {"abc", true, true},
        {"abc", false, false}, {nullptr, true, true}, {nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "(no key)") + (c.def ? " def 1" : " def 0"));
        const IniFile ini =
            make(c.value ? "[S]\nb=" + std::string(c.value) + "\n" : std::string("[S]\n"));
        EXPECT_EQ(ini.readBool("S", "b", c.def), c.expected);
    }
}

// A section counts as existing only through its keys: a header followed by comments, blank lines
// or lines without = answers false.
TEST_F(IniFileTest, SectionExistsWhenItHoldsAKey) {
    struct Case {
        const char* what;
        std::string file;
        const char* section;
        bool expected;
    };
    // With [S], [T], [S] and k=1, the first S decides: it is empty, so the answer is false
    // although a later S holds a key. Keys before any header do not form a section with an empty
    // name.
    const Case cases[] = {
        {"section with a key", "[TipoftheDay]\nPosition=0\n", "TipoftheDay", true},
        {"case ignored", "[tipoftheday]\nPosition=0\n", "TIPOFTHEDAY", true},
        {"key with empty value", "[S]\nk=\n", "S", true},
        {"header alone", "[S]\n", "S", false},
        {"only comments, odd and blank lines", "[S]\n; c=1\nodd\n\n[T]\nk=1\n", "S", false},
        {"first section of the name is the one", "[S]\n[T]\n[S]\nk=1\n", "S", false},
        {"missing section", "[S]\nk=1\n", "T", false},
        {"keys before any header", "k=1\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IniFile ini = make(c.file);
        EXPECT_EQ(ini.sectionExists(c.section), c.expected);
    }
}

// Unlike readString, entries() leaves the quotes around a value. A caller copying entries
// elsewhere needs them, since dropping them on the way would also lose the blanks they protect.
TEST_F(IniFileTest, EntriesListTheKeysOfASectionAsSpelled) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        std::string file;
        const char* section;
        Entries expected;
    };
    // Order is that of the file, not of the alphabet. For a repeated key the first one is listed
    // with its own spelling, so K=1 and k=2 give the single pair K, 1, the same one a read of "k"
    // would find.
    const Case cases[] = {
        {"file order, blanks trimmed", "[Tips]\n1 = b \n0=a\n", "Tips", {{"1", "b"}, {"0", "a"}}},
        {"quotes and empty values kept", "[S]\nq=\"x\"\ne=\n", "S", {{"q", "\"x\""}, {"e", ""}}},
        {"case ignored, first of a repeated key", "[s]\nK=1\nk=2\n; c=3\nodd\n", "S", {{"K", "1"}}},
        {"ends at the next section", "[S]\na=1\n[T]\nb=2\n", "S", {{"a", "1"}}},
        {"first section of the name only", "[S]\na=1\n[T]\n[S]\nb=2\n", "S", {{"a", "1"}}},
        {"missing section", "[S]\na=1\n", "T", {}},
        {"CRLF lines", "[S]\r\na=1\r\n", "S", {{"a", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IniFile ini = make(c.file);
        EXPECT_EQ(ini.entries(c.section), c.expected);
    }
    EXPECT_TRUE(IniFile(dir / "none.ini").entries("S").empty());
}

TEST_F(IniFileTest, EntriesOfAWindows1252FileAreDecodedLikeReadString) {
    // 0xF6, 0xDF and 0x80 are ö, ß and € in Windows-1252; 0x93 and 0x94 are curly quotation marks.
    // Those stand inside a pair of straight ones, so the two kinds can be told apart below.
    const IniFile ini = make("[Settings]\r\nData=Gr\xF6\xDF"
                             "e \x80\r\nQ=\"\x93x\x94\"\r\n");
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini.entries("Settings"), (Entries{{"Data", "Größe €"}, {"Q", "\"\u201Cx\u201D\""}}));
    // Data has no quotes around it, so the two ways of reading must agree exactly here.
    EXPECT_EQ(ini.entries("Settings")[0].second, ini.readString("Settings", "Data", ""));
    // Copied into a UTF-8 file, they read back the same there.
    IniFile copy(dir / "copy.ini");
    // The check mark in the comment is valid UTF-8, which makes this a UTF-8 file before anything
    // is copied into it. The section has no key yet, so the copied ones land right after the
    // header and ahead of the comment.
    store(copy.path(), "[Settings]\n; \xE2\x9C\x93\n");
    IniChanges changes;
    for (const auto& [key, value] : ini.entries("Settings"))
        changes.setString("Settings", key, value);
    copy.write(changes);
    EXPECT_EQ(load(copy.path()), "[Settings]\nData=Größe €\nQ=\"\u201Cx\u201D\"\n; \xE2\x9C\x93\n");
    // Only the straight pair is dropped on reading; the curly marks are part of the value.
    EXPECT_EQ(copy.readString("Settings", "Q", ""), "\u201Cx\u201D");
}

// Reading reports no error. A path that yields no text behaves as an empty file, and each reader
// falls back to its default or to false.
TEST_F(IniFileTest, MissingOrUnreadableFileReadsAsEmpty) {
    const IniFile missing(dir / "none.ini");
    EXPECT_EQ(missing.readString("S", "k", "dflt"), "dflt");
    EXPECT_EQ(missing.readInteger("S", "k", 10), 10);
    EXPECT_TRUE(missing.readBool("S", "k", true));
    EXPECT_FALSE(missing.sectionExists("S"));

    const IniFile folder(dir); // a folder in place of the file
    EXPECT_EQ(folder.readString("S", "k", "dflt"), "dflt");
    EXPECT_FALSE(folder.sectionExists("S"));

    const IniFile inMissingFolder(dir / "none" / "x.ini");
    EXPECT_EQ(inMissingFolder.readInteger("S", "k", 4), 4);
}

// IniFile holds no copy of the text, so two objects on one path see each other's writes, changes
// made from outside, and even the file's removal. IniDocument, tested at the end, behaves
// differently on purpose of its interface.
TEST_F(IniFileTest, EveryCallReadsTheDiskAfresh) {
    const IniFile first = make("[S]\nk=1\n");
    IniFile second(file);
    EXPECT_EQ(first.readInteger("S", "k", 0), 1);
    store(file, "[S]\nk=2\n");
    EXPECT_EQ(first.readInteger("S", "k", 0), 2);
    second.writeInteger("S", "k", 3);
    EXPECT_EQ(first.readInteger("S", "k", 0), 3);
    fs::remove(file);
    EXPECT_EQ(first.readInteger("S", "k", 0), 0);
}

TEST_F(IniFileTest, ConstructionTouchesNoDisk) {
    // The folder "sub" does not exist, so a constructor that opened or created anything would fail
    // or leave a trace in `dir`.
    const IniFile ini(dir / "sub" / "x.ini");
    EXPECT_EQ(ini.path(), dir / "sub" / "x.ini");
    EXPECT_TRUE(namesIn(dir).empty());
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(IniFileTest, WriteStringPlacesTheKeyAndKeepsEverythingElse) {
    // 0xFF and 0xFE, and 0xC3 right before a line end, are not valid UTF-8. Without a byte order
    // mark, a file containing this line is therefore treated as Windows-1252, and é and € must be
    // written into it as the single bytes 0xE9 and 0x80.
    const std::string odd = "\xFF\xFE garbage \xC3\n";
    struct Case {
        const char* what;
        std::optional<std::string> before; // nullopt: no file
        const char* section;
        const char* key;
        const char* value;
        // The whole file as raw bytes, so a change to any untouched line, line end or byte order
        // mark fails the row.
        std::string after;
    };
    // Replacing keeps the text up to the value and drops blanks after it: "  COUNT = 1  " becomes
    // "  COUNT = 2". A new key goes after the last key of the first matching section, or right
    // after its header if it has none. A new section goes to the end behind one blank line,
    // reusing a blank line already there. Each CR and each LF in a value turns into one blank, so
    // "x\r\ny\nz" is stored as "x  y z".
    const Case cases[] = {
        {"creates the file", std::nullopt, "Settings", "Data", "Bar Code",
         "[Settings]\nData=Bar Code\n"},
        {"fills an empty file", "", "S", "k", "v", "[S]\nk=v\n"},
        {"replaces in place", "[S]\na=1\nb=2\n", "S", "a", "9", "[S]\na=9\nb=2\n"},
        {"keeps the key's spelling and layout", "[S]\n  COUNT = 1  \nb=2\n", "s", "count", "2",
         "[S]\n  COUNT = 2\nb=2\n"},
        {"fills an empty value", "[S]\na = \n", "S", "a", "x", "[S]\na = x\n"},
        {"replaces only the first of a key", "[S]\na=1\na=2\n", "S", "A", "3", "[S]\na=3\na=2\n"},
        {"replaces in the first section of a name", "[S]\na=1\n[S]\na=2\n", "S", "a", "3",
         "[S]\na=3\n[S]\na=2\n"},
        {"appends after the section's last key, before blank lines", "[S]\na=1\n\n\n[T]\nx=1\n",
         "S", "b", "2", "[S]\na=1\nb=2\n\n\n[T]\nx=1\n"},
        {"appends before a trailing comment", "[S]\na=1\n; about T\n[T]\n", "S", "b", "2",
         "[S]\na=1\nb=2\n; about T\n[T]\n"},
        {"appends after a header without keys", "[S]\n; note\n\n[T]\n", "S", "b", "2",
         "[S]\nb=2\n; note\n\n[T]\n"},
        {"appends to the first section of a name", "[S]\n[T]\nx=1\n[S]\na=1\n", "S", "a", "2",
         "[S]\na=2\n[T]\nx=1\n[S]\na=1\n"},
        {"adds a section after a blank line", "[S]\na=1\n", "T", "k", "v",
         "[S]\na=1\n\n[T]\nk=v\n"},
        {"adds a section after existing blank lines", "[S]\na=1\n\n", "T", "k", "v",
         "[S]\na=1\n\n[T]\nk=v\n"},
        {"adds a section after a last line without line end", "[S]\na=1", "T", "k", "v",
         "[S]\na=1\n\n[T]\nk=v\n"},
        {"appends to a last line without line end", "[S]\na=1", "S", "b", "2", "[S]\na=1\nb=2\n"},
        {"replaces a last line without line end", "[S]\na=1", "S", "a", "2", "[S]\na=2"},
        {"keeps CRLF when replacing", "[S]\r\na=1\r\nb=2\r\n", "S", "a", "9",
         "[S]\r\na=9\r\nb=2\r\n"},
        {"uses CRLF when appending", "[S]\r\na=1\r\n", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
        {"uses CRLF for a new section", "[S]\r\na=1\r\n", "T", "k", "v",
         "[S]\r\na=1\r\n\r\n[T]\r\nk=v\r\n"},
        {"keeps a line's own LF ending in a CRLF file", "[S]\r\nx\n; c\r\n", "S", "k", "v",
         "[S]\r\nk=v\r\nx\n; c\r\n"},
        {"keeps comments, odd lines and a file's Windows-1252",
         "; top\n" + odd + "[S]\n" + odd + "a=1\n  ;a=2\n" + odd, "S", "a", "é€",
         "; top\n" + odd + "[S]\n" + odd + "a=\xE9\x80\n  ;a=2\n" + odd},
        {"a character Windows-1252 lacks turns the file into UTF-8",
         "[S]\nd=Gr\xF6\xDF"
         "e\n",
         "S", "a", "Ω", "[S]\nd=Größe\na=Ω\n"},
        {"keeps invalid UTF-8 after a byte order mark", "\xEF\xBB\xBF[S]\n" + odd + "a=1\n", "S",
         "a", "é", "\xEF\xBB\xBF[S]\n" + odd + "a=é\n"},
        {"keeps the byte order mark",
         "\xEF\xBB\xBF"
         "a=0\n[S]\n",
         "S", "a", "1",
         "\xEF\xBB\xBF"
         "a=0\n[S]\na=1\n"},
        {"keeps the byte order mark of a header line", "\xEF\xBB\xBF[S]\na=1\n", "S", "a", "2",
         "\xEF\xBB\xBF[S]\na=2\n"},
        {"leaves keys before any section alone", "a=1\n[S]\n", "S", "a", "2", "a=1\n[S]\na=2\n"},
        {"writes line breaks as blanks", "[S]\n", "S", "a", "x\r\ny\nz", "[S]\na=x  y z\n"},
        {"trims the names", "[S]\n", " T ", " k ", "v", "[S]\n\n[T]\nk=v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini = make(c.before);
        ini.writeString(c.section, c.key, c.value);
        EXPECT_EQ(load(file), c.after);
    }
}

TEST_F(IniFileTest, WrittenValuesReadBack) {
    IniFile ini = make(std::nullopt);
    struct Case {
        const char* key;
        const char* written;
        const char* read;
    };
    // What comes back follows the reading rules, not the text passed in: outer blanks and one pair
    // of quotes are lost. To keep outer blanks a caller must put quotes around the value.
    const Case strings[] = {
        {"Data", "Bar Code", "Bar Code"},
        {"Blanks", "  padded  ", "padded"},
        {"Quoted", "\"quoted\"", "quoted"},
        {"Empty", "", ""},
    };
    for (const Case& c : strings) {
        SCOPED_TRACE(c.key);
        ini.writeString("Settings", c.key, c.written);
        EXPECT_EQ(ini.readString("Settings", c.key, "dflt"), c.read);
    }
    // Both ends of the int range are included because INT_MIN has no positive counterpart in an
    // int. The default 10 is none of these numbers, so a failed read cannot pass unnoticed.
    for (const int n : {0, 11, -5, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(n);
        ini.writeInteger("Settings", "Count", n);
        EXPECT_EQ(ini.readInteger("Settings", "Count", 10), n);
        EXPECT_EQ(ini.readString("Settings", "Count", ""), std::to_string(n));
    }
    ini.writeBool("TipoftheDay", "Enabled", false);
    EXPECT_EQ(ini.readString("TipoftheDay", "Enabled", ""), "0");
    // The default is true, so false can only come from the stored 0.
    EXPECT_FALSE(ini.readBool("TipoftheDay", "Enabled", true));
    ini.writeBool("TipoftheDay", "Enabled", true);
    EXPECT_EQ(ini.readString("TipoftheDay", "Enabled", ""), "1");
    EXPECT_TRUE(ini.sectionExists("TipoftheDay"));
}

// A file of the Windows program, every byte from 0x80 on in it: read as
// Windows-1252, and written back byte for byte apart from the value written.
TEST_F(IniFileTest, Windows1252FileRoundTripsByteForByte) {
    // All 128 byte values above ASCII. The counter is an int because an unsigned char would wrap
    // from 0xFF to 0 and the loop would not end.
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high += static_cast<char>(b);
    const std::string before = "[Tips]\r\n0=" + high +
                               "\r\n[Settings]\r\nData=Gr\xF6\xDF"
                               "e\r\n";
    IniFile ini = make(before);
    const std::string data = ini.readString("Settings", "Data", "");
    EXPECT_EQ(data, "Größe");
    const std::string tip = ini.readString("Tips", "0", "");
    // The tip is now UTF-8 text with several bytes per character. Writing it must map every
    // character back to its one original byte, including the C1 controls that stand for bytes
    // Windows-1252 leaves undefined, such as 0x81.
    ini.writeString("Tips", "0", tip);
    ini.writeString("Settings", "Data", data);
    EXPECT_EQ(load(file), before);
    // ß and € both exist in Windows-1252, so the file keeps its encoding: they are stored as 0xDF
    // and 0x80, and the tip line does not change.
    ini.writeString("Settings", "Data", "Maße €");
    EXPECT_EQ(load(file), "[Tips]\r\n0=" + high +
                              "\r\n[Settings]\r\nData=Ma\xDF"
                              "e \x80\r\n");
}

// A batch is defined by its equivalence to single writes in the same order. This covers the
// encoding as well: one character outside Windows-1252 must convert the whole file, even if
// earlier changes in the batch would have fitted.
TEST_F(IniFileTest, ChangesWrittenTogetherEqualOneWriteAfterTheOther) {
    struct Case {
        const char* what;
        std::optional<std::string> file;
        std::vector<std::array<const char*, 3>> changes;
    };
    // In the row with a key given twice, the second S/a replaces the 1 by 3 where it stands, and c
    // joins the first section although T was added in between: "[S]", a=3, c=4, a blank line,
    // "[T]", b=2.
    const Case cases[] = {
        {"Windows-1252 file stays Windows-1252",
         "[Settings]\r\nData=Gr\xF6\xDF"
         "e\r\nLeft=1\r\n",
         {{"Settings", "Data", "Maße"}, {"Settings", "Left", "-5"}, {"Settings", "Top", "7"}}},
        {"a character Windows-1252 lacks makes it UTF-8",
         "[Settings]\nData=\xF6\n",
         {{"Settings", "Left", "1"}, {"Settings", "Data", "\u0141\u00F6"}}},
        {"UTF-8 file stays UTF-8",
         "\xEF\xBB\xBF[S]\na=\xC3\xB6\n",
         {{"S", "a", "x"}, {"S", "b", "\u00DF"}}},
        {"new file, new sections, a key twice",
         std::nullopt,
         {{"S", "a", "1"}, {"T", "b", "2"}, {"S", "a", "3"}, {"S", "c", "4"}}},
        {"line breaks and blanks",
         "[S]\n  a = 1 \n\n; end\n",
         {{" S ", "a", "x\ny"}, {"S", "b", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile one = make(c.file);
        for (const auto& [section, key, value] : c.changes)
            one.writeString(section, key, value);
        // Has to be read before the next make(), which puts the starting content back at the same
        // path.
        const std::string expected = load(file);
        IniFile together = make(c.file);
        IniChanges changes;
        for (const auto& [section, key, value] : c.changes)
            changes.setString(section, key, value);
        together.write(changes);
        EXPECT_EQ(load(file), expected);
    }
    // Nothing to write touches nothing.
    IniFile(dir / "none.ini").write(IniChanges());
    // An empty batch must not even create the file.
    EXPECT_FALSE(fs::exists(dir / "none.ini"));
}

TEST_F(IniFileTest, ChangesThatFailPartWayLeaveTheOldFile) {
    // Fourteen keys, as the settings have; the new values would outgrow the
    // file size limit half way through. One key at a time, the first half
    // would be saved and the rest not; together, none is.
    std::string original = "[Settings]\n";
    IniChanges changes;
    for (int i = 0; i < 14; ++i) {
        original += "Key" + std::to_string(i) + "=0\n";
        changes.setString("Settings", "Key" + std::to_string(i), std::string(20, 'x'));
    }
    IniFile ini = make(original);
    // The size limit holds for the whole process, so the old one is kept and put back before any
    // check runs.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the signal lets
    // write() fail with an error, which the code under test can turn into an exception.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The original has 113 bytes, so the limit is 253. Each new value adds 19 bytes: seven of them
    // give 246 bytes and fit, an eighth gives 265 and does not. Only the soft limit is lowered, as
    // a hard limit could not be raised again by an ordinary user.
    small.rlim_cur = original.size() + 7 * 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Carries the outcome past the restoring of limit and signal handler, so the checks themselves
    // run under normal conditions.
    bool thrown = false;
    try {
        ini.write(changes);
    } catch (const IniWriteError&) {
        thrown = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(load(file), original);
    // The failed attempt must not leave a partly written file beside the old one.
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"Tavimotips.ini"});
}

TEST_F(IniFileTest, RewriteKeepsPermissionsAndLeavesNoTemporaryFile) {
    // 0664 shows whether the mode is really carried over: a new file under the common umask 022
    // would come out as 0644. 0604 gives others more than the group, which a mode built from a few
    // standard choices would miss.
    for (const unsigned mode : {0600u, 0640u, 0664u, 0604u}) {
        SCOPED_TRACE(mode);
        IniFile ini = make("[S]\na=1\n");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ini.writeInteger("S", "a", 2);
        EXPECT_EQ(modeOf(file), mode);
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"Tavimotips.ini"});
    }
}

TEST_F(IniFileTest, NewFileGetsTheUsualPermissions) {
    // Fixes the umask, since the expected mode depends on it: 0666 without the bits of 022 is
    // 0644. It belongs to the whole process and is put back before the check.
    const mode_t saved = ::umask(022);
    IniFile(file).writeInteger("S", "a", 1);
    ::umask(saved);
    EXPECT_EQ(modeOf(file), 0644u);
}

TEST_F(IniFileTest, WriteThroughASymbolicLinkKeepsTheLink) {
    const fs::path real = dir / "real.ini";
    store(real, "[S]\na=1\n");
    fs::create_symlink(real, file);
    IniFile(file).writeInteger("S", "a", 2);
    // is_symlink looks at the name itself. Renaming a new file over the link would pass a check of
    // the content read through it, but would leave real.ini unchanged and the link gone.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(load(real), "[S]\na=2\n");
}

TEST_F(IniFileTest, FailedWritesThrowAndLeaveTheFileAlone) {
    // Running as root makes access() allow everything; a file or folder without
    // any write permission bit still counts as read-only, so these cases hold
    // for root and other users alike.
    struct Case {
        const char* what;
        fs::path path;
        std::optional<unsigned> fileMode; // nullopt: no file
        // Applied only after the folder has been filled, because 0555 would keep an ordinary user
        // from creating the file in it.
        unsigned folderMode;
    };
    const fs::path folder = dir / "folder";
    // A writable file in a folder without write permission is a failure too: replacing a file
    // means creating and renaming entries in its folder. The two paths below "missing" and "plain"
    // fail because the parent is absent or is no folder.
    const Case cases[] = {
        {"read-only file", folder / "a.ini", 0444u, 0755u},
        {"file only readable by its owner", folder / "a.ini", 0400u, 0755u},
        {"unwritable folder, no file yet", folder / "a.ini", std::nullopt, 0555u},
        {"unwritable folder, writable file", folder / "a.ini", 0644u, 0555u},
        {"missing folder", folder / "missing" / "a.ini", std::nullopt, 0755u},
        {"folder that is a file", folder / "plain" / "a.ini", std::nullopt, 0755u},
        {"path that is a folder", folder / "sub", std::nullopt, 0755u},
    };
    const std::string original = "; keep\n[S]\na=1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from a new tree, so neither modes nor files of the row before have an
        // effect.
        fs::remove_all(folder);
        fs::create_directories(folder / "sub");
        store(folder / "plain", "x");
        if (c.fileMode) {
            store(c.path, original);
            ASSERT_EQ(::chmod(c.path.c_str(), *c.fileMode), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        // Taken with the final modes set. 0555 still lets the folder be listed, so a stray
        // temporary file would show in the comparison after the write.
        const auto before = namesIn(folder);

        IniFile ini(c.path);
        try {
            ini.writeString("S", "a", "2");
            // Reached only if the write did not throw; without it, a silent success could pass the
            // rows that have no file to compare.
            ADD_FAILURE() << "no error";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + c.path.string());
        }
        EXPECT_EQ(namesIn(folder), before);
        if (c.fileMode) {
            EXPECT_EQ(load(c.path), original);
            EXPECT_EQ(modeOf(c.path), *c.fileMode);
        }
        // Gives write permission back so that remove_all can empty the folder for the next row.
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    }
}

TEST_F(IniFileTest, WriteThatRunsOutOfSpaceKeepsTheOldFile) {
    // A file size limit makes write() fail part way, as a full disk does.
    const std::string original = "[S]\na=1\n";
    IniFile ini = make(original);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The original has 8 bytes and the new text 1007, so writing starts normally and hits the
    // limit after 64 bytes. The old content can survive only if it is not overwritten before the
    // new text is complete.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool thrown = false;
    try {
        ini.writeString("S", "a", std::string(1000, 'x'));
    } catch (const IniWriteError&) {
        thrown = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(load(file), original);
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"Tavimotips.ini"});
}

TEST_F(IniFileTest, ErrorNamesTheFullPath) {
    // The working folder is shared by the whole process. It is put back before the check and
    // before TearDown deletes the folder the test has moved into.
    const fs::path cwd = fs::current_path();
    fs::create_directory(dir / "ro");
    store(dir / "ro" / "a.ini", "[S]\n");
    ASSERT_EQ(::chmod((dir / "ro" / "a.ini").c_str(), 0444), 0);
    fs::current_path(dir / "ro");
    // A relative path with ".." and "." in it: the message has to give it in absolute form with
    // both resolved, so it makes sense whatever the working folder is.
    IniFile ini(fs::path("..") / "ro" / "." / "a.ini");
    std::string message;
    try {
        ini.writeBool("S", "b", true);
    } catch (const IniWriteError& e) {
        message = e.what();
    }
    fs::current_path(cwd);
    EXPECT_EQ(message, "Unable to write to " + (dir / "ro" / "a.ini").string());
}

} // namespace

// ---------------------------------------------------------------------------
// The document in memory

namespace {

using tavimo::IniDocument;

struct DocumentCase {
    const char* what;
    std::optional<std::string> before; // nullopt: no file
};

// Starting texts for comparing IniDocument with IniFile. Among them are a last line without line
// end, an indented key in other case with a quoted value, a Windows-1252 value beyond the 2047
// limit, and text without any section.
const DocumentCase kDocumentCases[] = {
    {"no file", std::nullopt},
    {"utf-8", "[Settings]\nData=Größe\n; note\n\n[Tips]\n0=Tip\n"},
    {"crlf and bom", "\xEF\xBB\xBF[Settings]\r\n  data = \"x\" \r\nLast=1"},
    {"windows-1252", "[Settings]\r\nData=Gr\xF6\xDF"
                     "e \x80\r\n[Tips]\r\n0=Caf\xE9\r\n"},
    {"windows-1252 long", "[Tips]\n0=" + std::string(3000, '\xE9') + "\n"},
    {"no section yet", "junk line\n"},
};

} // namespace

// Reads from the document after its writes answer what IniFile reads after
// the same writes on disk, at every step, and saving stores the same bytes.
TEST_F(IniFileTest, DocumentReadsAndSavesAsTheFileDoes) {
    for (const DocumentCase& c : kDocumentCases) {
        SCOPED_TRACE(c.what);
        const fs::path twin = dir / "twin.ini";
        fs::remove(twin);
        if (c.before) {
            store(twin, *c.before);
        }
        // Works on a second file with the same start. IniFile stores each write at once, while the
        // document keeps its changes in memory, so `file` stays untouched for the check before
        // saving.
        IniFile reference(twin);
        // make() is called for its effect on the disk and its IniFile is dropped. The document has
        // to be built after it, as the constructor is where the text is read.
        IniDocument doc = [&] {
            make(c.before);
            return IniDocument(file);
        }();
        // Compares every reader over four sections and seven keys. "None" is not written by any
        // step, and most keys are missing at first, so defaults and missing sections are compared
        // as well.
        const auto same = [&] {
            for (const char* section : {"Settings", "New", "Tips", "None"}) {
                EXPECT_EQ(doc.sectionExists(section), reference.sectionExists(section));
                EXPECT_EQ(doc.entries(section), reference.entries(section));
                for (const char* key : {"Data", "Count", "Checksum", "Key", "0", "1", "Name"}) {
                    EXPECT_EQ(doc.readString(section, key, "def"),
                              reference.readString(section, key, "def"));
                    EXPECT_EQ(doc.readInteger(section, key, 5),
                              reference.readInteger(section, key, 5));
                    EXPECT_EQ(doc.readBool(section, key, true),
                              reference.readBool(section, key, true));
                }
            }
        };
        same();
        // Writes that exercise every placement rule, a value Windows-1252
        // cannot hold last (it turns such a file into UTF-8); key by key,
        // comparing after each.
        const std::vector<std::array<std::string, 3>> writes = {
            {"Settings", "Data", "Größe €"},
            {"Settings", "Count", "-7"},
            {"Settings", "Checksum", "1"},
            {"New", "Key", "line\nbreak"},
            {" settings ", "DATA", "second"},
            {"Tips", "1", std::string(2100, 'x')},
            {"Settings", "Name", "\xE2\x9C\x93 check"}};
        // Comparing after each write catches a state that a later write would cover up. " settings
        // " and "DATA" must find the existing key and replace "Größe €" there; the 2100-byte value
        // must read back cut to 2047 on both sides although it is still pending in the document.
        for (const auto& [section, key, value] : writes) {
            doc.writeString(section, key, value);
            reference.writeString(section, key, value);
            same();
        }
        EXPECT_TRUE(doc.modified());
        EXPECT_EQ(doc.saves(), 0);
        // With no starting file, load() gives "" for the missing path, which also matches
        // value_or.
        EXPECT_EQ(load(file), c.before.value_or("")); // nothing written yet
        doc.save();
        EXPECT_EQ(doc.saves(), 1);
        EXPECT_FALSE(doc.modified());
        // One save of all changes must give the same bytes as seven separate writes, including
        // placement, line ends and the change to UTF-8.
        EXPECT_EQ(load(file), load(twin));
        doc.save(); // nothing pending: no write
        EXPECT_EQ(doc.saves(), 1);
        same();
    }
}

TEST_F(IniFileTest, DocumentReadsTheDiskOnlyWhenMadeReloadedOrSaved) {
    make("[S]\nk=1\n");
    IniDocument doc(file);
    // Changes the disk behind the document's back. The next read still gives 1 because it comes
    // from the text taken in by the constructor.
    store(file, "[S]\nk=2\nother=x\n");
    EXPECT_EQ(doc.readInteger("S", "k", 0), 1);
    doc.writeInteger("S", "mine", 3);
    doc.reload(); // the disk's text with the pending change made on it again
    EXPECT_EQ(doc.readInteger("S", "k", 0), 2);
    EXPECT_EQ(doc.readInteger("S", "mine", 0), 3);
    // Another outside change, now with "mine" pending. Saving applies just the pending key to the
    // disk's current text, so k becomes 4 and is not set back to the 2 the document held.
    store(file, "[S]\nk=4\nother=y\n");
    doc.save(); // keys another program wrote meanwhile stay
    EXPECT_EQ(load(file), "[S]\nk=4\nother=y\nmine=3\n");
    // Saving also brings the merged text into memory: "other" reads y, not the x from the earlier
    // reload.
    EXPECT_EQ(doc.readString("S", "other", ""), "y");
}

TEST_F(IniFileTest, FailedDocumentSaveKeepsTheFileAndTheChanges) {
    make("[S]\nk=1\n");
    IniDocument doc(file);
    doc.writeInteger("S", "k", 2);
    // A file with no write bit is refused even for root, as in the failed-write test above, so the
    // save fails for any user.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_THROW(doc.save(), IniWriteError);
    EXPECT_EQ(load(file), "[S]\nk=1\n");
    // The pending change outlives the failure: it still reads back, and save() can be called again
    // once the cause is gone, with no need to repeat the write.
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(doc.saves(), 0);
    EXPECT_EQ(doc.readInteger("S", "k", 0), 2);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    doc.save();
    EXPECT_EQ(load(file), "[S]\nk=2\n");
    // Only the successful attempt counts, so two calls to save() give 1.
    EXPECT_EQ(doc.saves(), 1);
}
