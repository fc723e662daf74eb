// tavimo-encode: encodes many data items into Code 128 font strings in one run.
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "batch.h"
#include "export.h"
#ifdef TAVIMO_PICTURES
#include <tavimo/picture/exportchoices.h>
#endif
#include <tavimo/modes.h>
#include <tavimo/units.h>
#include <tavimo/version.h>

namespace {

using tavimo::Mode;
using tavimo::cli::OutputFormat;

constexpr int kExitOk = 0;
// Used only where nothing worse happened: a status of 2 is kept even when items failed as well.
constexpr int kExitItemFailed = 1;
// Also returned when the output cannot be written or the pictures' folder does not exist.
constexpr int kExitUsage = 2;

// Everything the command line sets. A new option adds its field here, its
// declaration in AddOptions and, when it works per item, a sink in Run.
struct CommandLine {
    // Its default mode is also the one that the --mode help names as default.
    tavimo::Options options;
    bool escapes = false;
    bool codes = false;
    bool json = false;
    // Empty when --input is absent, which Run treats like "-".
    std::string input; // file name, "-" for standard input
    // When this holds anything, Run encodes it and reads no input at all.
    std::vector<std::string> data;
    tavimo::cli::PictureOptions picture; // path: --export FILE or PATTERN, empty without it

    // JSON would win if both flags were set, but AddOptions makes --codes and --json exclude each
    // other.
    OutputFormat format() const {
        return json ? OutputFormat::Json : codes ? OutputFormat::Codes : OutputFormat::Text;
    }
};

// A raw string, shown as laid out here, line breaks included. It opens with a line break and ends
// with one, so main can append the next section directly. Behaviour described here is implemented
// elsewhere and has to be kept in step by hand.
constexpr const char* kFooter = R"(
Data:
  Each DATA argument is one item. Without DATA, items are read one a line from
  --input FILE, or from standard input. Input is UTF-8 with LF or CRLF line
  ends; a byte order mark at the start is skipped. Every line is an item, an
  empty one too. Put -- before data that begins with a dash.

Output:
  One line per item, in input order: the font string as the font string box
  shows it (with --show-checksum followed by the checksum report), or with
  --codes the decimal character codes of that text, or with --json one JSON
  object with the fields data, mode, fontString, barTextOut, codes, sum,
  checksumValue, checksumChar, checksumText, family (of the faces: AB or C),
  mod10Digit, humanReadable, in GS1 mode elements (an array of objects with
  ai, title and value) and warnings (an array of texts), and error. A failed
  item leaves an empty line (with
  --json an object whose error is set and whose other result fields are null)
  and is reported on standard error as "tavimo-encode: line N: MESSAGE"; the
  run goes on.

Escapes (--escapes):
  {FNC1} {FNC2} {FNC3} {FNC4} {CodeA} {CodeB} {CodeC} {Null} {Bell} {Tab}
  {Line Feed} {Form Feed} {Carriage Return} {Escape} {Ctrl-A} ... {Ctrl-Z}
  (all letters but G, I, J, L, M and O) stand for the character that the
  Insert command adds in the chosen mode. Names are case-sensitive. Subset A takes the whole list, subsets B and C the items
  legal there, AUTO only {FNC1}, SHORTEST the function characters and the
  control characters, SCC14, SSCC18 and GS1 none. {{ is a literal {; a } on its
  own stays as it is.

Shortest (--mode SHORTEST):
  The shortest font string for the data: start set, code set switches, shifts
  and FNC4 over subsets A, B and C chosen for the fewest symbols. Takes
  characters 0 to 255: ASCII (control characters as themselves) and Latin-1
  (such as e with an accent), which a scanner reads as extended characters
  after FNC4 (a run of them after a double FNC4). FNC1 to FNC4 only as
  {FNC1} ... {FNC4} with --escapes (U+E001 to U+E004 are refused); {FNC4}
  must stand before a character of 0 to 127 and makes it one of 128 to 255.
  Written for the C family of faces.

GS1-128 (--mode GS1):
  The data is a GS1 element string, each Application Identifier in brackets
  and its data after it: (01)09501101530003(17)250101(10)ABC123. Square
  brackets work too, and let ( and ) stand in the data: [10]A(1)[21]7. Each AI
  is checked against the table made from the GS1 Barcode Syntax Dictionary:
  known, its length, digits where the format wants digits, the GS1 character
  sets, and the content checks the dictionary names (check digits, dates,
  times, country and currency codes, IBAN, ...). FNC1 follows the start, and
  a separator FNC1 follows every element but the last whose AI has no
  predefined length; the encoding is the shortest. The human-readable line is
  "(01) 09501101530003 (17) 250101 (10) ABC123"; a check digit field one digit
  short is refused with its check digit, or completed with
  --complete-check-digit (unless its digits are a whole number of their own,
  such as a GTIN-13 in the 14 digits of (01)). At most 48 characters of AIs,
  data and separators. AIs that must or must not stand together on an item
  (the dictionary's pairing rules, which hold for all the bar codes on the
  item) give a warning, "tavimo-encode: line N: warning: MESSAGE", and the
  item is still encoded. --gs1-unchecked encodes AIs newer than the table,
  checking the syntax only.
)";

#ifdef TAVIMO_PICTURES
// Goes between the length note and the exit status section, and only in builds that have the
// picture options.
constexpr const char* kPictureFooter = R"(
Pictures (--export FILE, --export PATTERN):
  --export FILE saves the bar code of exactly one item (one DATA argument, or
  an input of one line) as a picture, drawn as the Export command of the
  window draws it, pixel for pixel; the output line is written as usual.
  --export PATTERN saves one picture per item, any number of items: {n} in
  the file name stands for the item's line (or argument) number, {n:W} for
  the number zero-padded to W digits (W 1 to 9), so "labels/label-{n:4}.png"
  gives labels/label-0001.png, labels/label-0002.png, ... The placeholder may
  stand in the file name only, never in its folder: every picture stays in
  the pattern's folder, which must exist. The pictures take their names 64 at
  a time, after one sync of the disk for the group, each whole or not at all;
  a picture that cannot take its name is reported then.
  The extension chooses the format: .bmp, .gif, .jpg or .jpeg, .png, and the
  vector files .pdf, .svg and .eps (bars as exact rectangles, the text as
  real text: an embedded font, or glyph outlines with the text beside them;
  an EPS narrows its bars by one pixel of the printer at print time). The picture holds the font string alone,
  without the --show-checksum report.
  --resolution, --height, --width and --human-readable act as the controls of
  the window: with --human-readable, modes A, B and C take the face with the
  text under the bars (the data's text: the checksum character has none),
  SCC14, SSCC18 and GS1 get the human-readable line under the bars, AUTO and
  SHORTEST have neither. The text is black and white, hinted for the
  picture's size, so every picture holds two colours (a 1-bit PNG);
  --grey-text draws it antialiased in greys. A failed item writes no picture. A picture that cannot be made or
  written is reported as "tavimo-encode: MESSAGE" (with a pattern
  "tavimo-encode: line N: MESSAGE") and gives exit status 1. No display is
  needed: pictures are drawn without any GUI library.
  A vector file has the picture's proportions and its size at --resolution;
  or give the size in real units: --module (the X dimension, as 0.33mm or
  13mil), --bar-height (as 15mm; default the --height letter's bars, D 48
  modules) and --bar-reduction (taken off every bar for ink spread, as
  0.02mm). The page holds the quiet zones (10 modules either side, and the
  picture's margins without --module); the PDF's
  metadata, the SVG's <desc> and the EPS's comments state the sizes.
)";
#endif

// Kept apart from the first section so that the picture section can stand before it. The examples
// come last so that more of them can be appended.
constexpr const char* kExitFooter = R"(
Exit status:
  0 every item encoded, 1 some item failed, 2 bad options or unreadable input.

Examples:
  tavimo-encode "Bar Code"
  tavimo-encode --mode C --codes 123456
  tavimo-encode --mode SCC14 --json 1234567890123
  tavimo-encode --mode C --escapes "{FNC1}0112345678901231"
  tavimo-encode --mode A --escapes "PART{Tab}42"
  tavimo-encode --mode auto --input labels.txt > fontstrings.txt
  tavimo-encode --mode GS1 "(01)09501101530003(17)250101(10)ABC123"
  tavimo-encode --mode GS1 --complete-check-digit --json "(00)00614141123456789"
  tavimo-encode --mode SHORTEST --escapes "Lot 12345678{Tab}ok"
  cut -d, -f2 orders.csv | tavimo-encode --mode SSCC18 --show-checksum
)";

#ifdef TAVIMO_PICTURES
// Begins right after the opening parenthesis, without a line break, so that these lines continue
// the list of examples without a gap.
constexpr const char* kPictureExamples =
    R"(  tavimo-encode --mode SCC14 --human-readable --resolution 300 --export case.png 1234567890123
  tavimo-encode --height A --width 36 --export label.gif "Bar Code"
  tavimo-encode --mode GS1 --human-readable --export gs1.png "(01)09501101530003(10)AB1"
  tavimo-encode --mode SSCC18 --human-readable --input sscc.txt --export "labels/sscc-{n:4}.png"
  tavimo-encode --mode GS1 --human-readable --module 0.33mm --bar-height 15mm --export sscc.pdf "(00)012345678901234560"
  tavimo-encode --module 13mil --bar-reduction 1mil --export code.eps "Bar Code"
)";
#endif

// The mode named by --mode, in any case.
bool ParseMode(const std::string& text, Mode& mode) {
    // Used twice for each --mode: by the option's check, which reports a bad name, and by its
    // callback, which stores the mode. An unknown name leaves mode as it was.
    const tavimo::ModeInfo* info = tavimo::FindMode(text);
    if (info == nullptr)
        return false;
    mode = info->mode;
    return true;
}

// The --mode option's help: every mode of the table with what it makes.
std::string ModeHelp() {
    // Each mode adds "NAME (description), ", and the comma after the last one leads into "in any
    // case".
    std::string help = "Encoding mode: ";
    for (const tavimo::ModeInfo& info : tavimo::Modes()) {
        help += info.name;
        help += " (";
        help += info.description;
        help += "), ";
    }
    help += "in any case; default ";
    // Read from a default-constructed Options, so the help follows a change of the default mode by
    // itself.
    help += tavimo::InfoOf(tavimo::Options().mode).name;
    return help;
}

// The options keep references into cl and write to it during parsing, so cl must stay alive and in
// place until app.parse() has returned.
void AddOptions(CLI::App& app, CommandLine& cl) {
    app.add_option_function<std::string>(
           "--mode,-m", [&cl](const std::string& text) { ParseMode(text, cl.options.mode); },
           ModeHelp())
        ->check(
            [](const std::string& text) -> std::string {
                // Only a scratch value: the check decides, and the callback above stores. CLI11
                // runs the check first and takes an empty string as a pass, other text as the
                // error message, so the callback can ignore ParseMode's result.
                Mode mode;
                return ParseMode(text, mode) ? std::string()
                                             : "unknown mode \"" + tavimo::cli::VisibleText(text) +
                                                   "\" (use " + tavimo::ModeNameList() + ")";
            },
            "MODE")
        ->option_text("MODE");
    app.add_flag("--ucc-ean", cl.options.uccEan, "UCC/EAN form: FNC1 after the start character");
    app.add_flag("--no-quotes", cl.options.noQuotes,
                 "Write a data double quote as the alternate character 226");
    app.add_flag("--complete-check-digit", cl.options.completeCheckDigit,
                 "GS1: add the check digit to a field given one digit short, such as (00) with "
                 "17 digits");
    app.add_flag("--gs1-unchecked", cl.options.gs1Unchecked,
                 "GS1: check the syntax only (any AI of 2 to 4 digits, the GS1 character set, the "
                 "symbol's length), for AIs newer than the table; no content checks or warnings");
    app.add_flag("--show-checksum", cl.options.showChecksum,
                 "Append the checksum report to each font string");
    app.add_flag("--escapes,-e", cl.escapes,
                 "Read {NAME} escapes for special characters (see below)");
    auto* codes =
        app.add_flag("--codes", cl.codes, "Write the decimal character codes, separated by blanks");
    auto* json = app.add_flag("--json", cl.json, "Write one JSON object per item");
    // One output line has one format, so giving both flags is a usage error.
    codes->excludes(json);
    auto* input = app.add_option("--input,-i", cl.input,
                                 "Read items one a line from FILE (- for standard input)")
                      ->option_text("FILE");
    // A positional option bound to a vector: it gathers every argument that belongs to no named
    // option, in order, and that order gives the item numbers.
    auto* data = app.add_option("data", cl.data, "Data items to encode")->option_text("DATA...");
    // Items come from one source only; DATA together with --input is refused instead of one being
    // silently dropped.
    input->excludes(data);
}

#ifdef TAVIMO_PICTURES
// The height letter 'a' to 'f' named by --height, in any case.
bool ParseHeight(const std::string& text, char& letter) {
    // Refuses the empty text too, so text[0] below exists.
    if (text.size() != 1)
        return false;
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // bytes of 0x80 and above; hence the cast.
    const char c = char(std::tolower(static_cast<unsigned char>(text[0])));
    if (c < 'a' || c > 'f')
        return false;
    // Stored in lower case, the form PictureOptions::height uses: "D" and "d" both give 'd'. A
    // refused text leaves letter alone.
    letter = c;
    return true;
}

void AddPictureOptions(CLI::App& app, CommandLine& cl) {
    // The option is kept in a variable because the picture options below name it in needs():
    // without --export they are usage errors.
    auto* exportFile =
        app.add_option("--export", cl.picture.path,
                       "Save the bar code of the one item as a picture, or of every item with "
                       "{n} (or {n:W}) in the name standing for its line number; the extension "
                       "(.bmp, .gif, .jpg, .jpeg, .png, or .pdf, .svg, .eps for vector files) "
                       "chooses the format")
            ->check(
                [](const std::string& path) -> std::string {
                    // Only the error matters here. ParseNamePattern also returns nothing for a
                    // plain file name, but then leaves error empty, and the name goes on to the
                    // extension test. Run parses the path again to get the pattern itself.
                    std::string error;
                    tavimo::cli::ParseNamePattern(path, error);
                    if (!error.empty())
                        return tavimo::cli::VisibleText(error);
                    return tavimo::cli::IsPictureFileName(path)
                               ? std::string()
                               : "unknown picture format of \"" + tavimo::cli::VisibleText(path) +
                                     "\" (use a name ending in .bmp, .gif, .jpg, .jpeg, .png, "
                                     ".pdf, .svg or .eps)";
                },
                "FILE")
            ->option_text("FILE|PATTERN");
    // The resolutions of the picture module's table, named in its order.
    std::vector<int> resolutions;
    // Built in the same loop as the list of accepted values, so the help and the check cannot
    // disagree.
    std::string resolutionText;
    for (const tavimo::ExportResolutionChoice& r : tavimo::kExportResolutions) {
        // The separator is chosen before the entry is added, so size() counts the entries already
        // named. With a table of four, " or " comes when three are in the list (3 + 1 == 4): "300,
        // 600, 900 or 1200".
        if (!resolutions.empty())
            resolutionText +=
                resolutions.size() + 1 == tavimo::kExportResolutions.size() ? " or " : ", ";
        resolutions.push_back(r.dpi);
        resolutionText += std::to_string(r.dpi);
    }
    // The help takes its default from kExportDefaultDpi, while a run without the option uses the
    // initial value of PictureOptions::resolution; a change to one needs the same change to the
    // other.
    app.add_option("--resolution", cl.picture.resolution,
                   "Picture resolution in dpi: " + resolutionText + "; default " +
                       std::to_string(tavimo::kExportDefaultDpi))
        ->check(CLI::IsMember(resolutions))
        ->option_text("DPI")
        ->needs(exportFile);
    // As with --mode, the check tries the text on a scratch letter first, so the callback stores
    // only a letter from 'a' to 'f'.
    app.add_option_function<std::string>(
           "--height", [&cl](const std::string& text) { ParseHeight(text, cl.picture.height); },
           "Bar height: A (lowest) to F; default D")
        ->check(
            [](const std::string& text) -> std::string {
                char letter;
                return ParseHeight(text, letter)
                           ? std::string()
                           : "unknown height \"" + tavimo::cli::VisibleText(text) +
                                 "\" (use A, B, C, D, E or F)";
            },
            "A..F")
        ->option_text("A..F")
        ->needs(exportFile);
    app.add_option_function<std::string>(
           "--width",
           [&cl](const std::string& text) {
               // The result is not tested because the check below has already accepted this same
               // text; the call is made for the number it stores.
               tavimo::CheckWidth(text, cl.picture.widthPoints);
           },
           "The Width value: the bar code's point size in the window; default 22")
        ->check(
            [](const std::string& text) -> std::string {
                // Receives the parsed number only to satisfy CheckWidth; the check looks at the
                // verdict alone.
                int points = 0;
                return tavimo::CheckWidth(text, points) == tavimo::WidthCheck::Ok
                           ? std::string()
                           : "the width \"" + tavimo::cli::VisibleText(text) +
                                 "\" is no whole number of points from " +
                                 std::to_string(tavimo::kMinWidth) + " to " +
                                 std::to_string(tavimo::kMaxWidth);
            },
            "POINTS")
        ->option_text("POINTS")
        ->needs(exportFile);
    app.add_flag("--human-readable", cl.picture.humanReadable,
                 "Human-readable text: the face with text under the bars for A, B and C, the "
                 "human-readable line for SCC14, SSCC18 and GS1")
        ->needs(exportFile);
    app.add_flag("--grey-text", cl.picture.greyText,
                 "Pictures: the text under the bars antialiased in greys (a 2-bit PNG) "
                 "instead of black and white (1-bit)")
        ->needs(exportFile);

    // Sizes in real units, for the vector files.
    const auto length = [](const char* what, double& points, bool zeroAllowed) {
        // The returned check outlives this call, so it holds what and zeroAllowed by value and
        // refers to points, a field of cl, which lives on. Capturing the helper's own parameters
        // by reference would leave them dangling.
        return [what, &points, zeroAllowed](const std::string& text) -> std::string {
            // A number without a unit counts as millimetres, so "15" and "15mm" mean the same bar
            // height.
            const std::optional<double> length =
                tavimo::ParseLength(text, tavimo::BareNumber::Millimetres);
            // Text that is no length gives an empty optional. Zero is refused for the module and
            // the bar height because 0 in those fields means that the option was not given.
            if (length && (zeroAllowed || *length > 0)) {
                // The check itself stores the value, so the text is parsed once and the options
                // using it have empty callbacks.
                points = *length;
                return std::string();
            }
            return std::string("the ") + what + " \"" + tavimo::cli::VisibleText(text) +
                   "\" is no length (a number with mm, cm, in, pt or mil; a bare number is mm)";
        };
    };
    // Kept in a variable for the needs() of the two sizes below. The callback is empty because the
    // check has already stored the length; dropping the check would lose the value, not just the
    // validation.
    auto* module = app.add_option_function<std::string>(
                          "--module", [](const std::string&) {},
                          "Vector files: the module width (X dimension), as 0.33mm or 13mil; "
                          "without it the Width, height and resolution give the size")
                       ->check(length("module", cl.picture.modulePoints, false), "LENGTH")
                       ->option_text("LENGTH")
                       ->needs(exportFile);
    // Depends on --module and through it on --export. Without this option the field stays 0, which
    // selects the bars of the height letter.
    app.add_option_function<std::string>(
           "--bar-height", [](const std::string&) {},
           "Vector files: the bar height, as 15mm; default the "
           "height letter's (D: 48 modules)")
        ->check(length("bar height", cl.picture.barHeightPoints, false), "LENGTH")
        ->option_text("LENGTH")
        ->needs(module);
    // Zero is allowed here, unlike for the other two lengths: taking nothing off the bars equals
    // leaving the option out.
    app.add_option_function<std::string>(
           "--bar-reduction", [](const std::string&) {},
           "Vector files: taken off every bar's width for ink spread, as 0.02mm or 1mil")
        ->check(length("bar width reduction", cl.picture.barReductionPoints, true), "LENGTH")
        ->option_text("LENGTH")
        ->needs(module);
}
#endif

std::string ErrnoText(int number) {
    // Copied into a string at once, since a later strerror call may overwrite the text it points
    // to.
    return std::strerror(number);
}

// Flushes the output and turns item failures into the exit status.
int Finish(tavimo::cli::BatchEncoder& batch, const tavimo::cli::FdWriter& out,
           const tavimo::cli::FdWriter& err, int status) {
    // A failed flush overrides whatever status came in, because the output is incomplete. The
    // message goes straight to stderr and not through err, which may be the writer that failed.
    // When both failed, the output's error is the one named.
    if (!batch.flush()) {
        std::fprintf(stderr, "tavimo-encode: cannot write the output: %s\n",
                     ErrnoText(out.failed() ? out.errorNumber() : err.errorNumber()).c_str());
        return kExitUsage;
    }
    // Only a status of 0 is raised to 1; a read or usage error keeps its 2.
    if (status == kExitOk && batch.failures() > 0)
        status = kExitItemFailed;
    return status;
}

#ifdef TAVIMO_PICTURES
// With --export FILE: encodes the one item, whose picture the picture sink
// writes. The item is the one DATA argument or the one line of the input.
// Returns the exit status.
int ExportOne(const CommandLine& cl, tavimo::cli::BatchEncoder& batch, int fd,
              const std::string& inputName) {
    using namespace tavimo::cli;

    // Tested before anything is encoded, so a refused call writes neither an output line nor a
    // picture.
    if (cl.data.size() > 1) {
        std::fprintf(stderr,
                     "tavimo-encode: --export takes exactly one data item, not %zu arguments "
                     "(use {n} in the name for a picture per item)\n",
                     cl.data.size());
        return kExitUsage;
    }
    if (cl.data.size() == 1) {
        // The result of encode() can be ignored: the batch counts the failure and Finish turns it
        // into the exit status.
        batch.encode(cl.data.front(), 1);
        return kExitOk;
    }
    // Read the whole input first, so that nothing is written for input with
    // more than one item.
    LineReader reader(fd);
    // A view into the reader's buffer, valid only until the next call of next(); that is why the
    // first line is copied into item.
    std::string_view line;
    std::string item;
    bool itemTruncated = false;
    std::size_t lines = 0;
    // Stops at the second line, which is enough to refuse the input. For "A", "B", "C" on three
    // lines, item holds "A", lines reaches 2, and "C" is not asked for.
    while (lines < 2 && reader.next(line)) {
        if (++lines == 1) {
            item.assign(line);
            // Taken along with the copy, because truncated() speaks of the latest line and the
            // loop asks for another.
            itemTruncated = reader.truncated();
        }
    }
    // Tested before the count: a read error also ends the loop and could pass for an empty input
    // or for a single complete line.
    if (reader.errorNumber() != 0) {
        std::fprintf(stderr, "tavimo-encode: cannot read %s: %s\n", inputName.c_str(),
                     ErrnoText(reader.errorNumber()).c_str());
        return kExitUsage;
    }
    // An input of one empty line counts as one item and goes on to be encoded; only an input
    // without any line is called empty.
    if (lines != 1) {
        std::fprintf(stderr,
                     "tavimo-encode: --export takes exactly one data item, but %s %s (use {n} "
                     "in the name for a picture per item)\n",
                     inputName.c_str(), lines == 0 ? "is empty" : "has more than one line");
        return kExitUsage;
    }
    // The flag makes the batch refuse a cut line as too long instead of encoding its first part.
    batch.encode(item, 1, itemTruncated);
    return kExitOk;
}
#endif

#ifdef TAVIMO_PICTURES
// Whether the folder of a picture name pattern exists; says why not.
bool CheckPictureFolder(const tavimo::cli::NamePattern& pattern) {
    // The text before the placeholder holds the whole folder, since ParseNamePattern refuses a
    // slash after it.
    const std::size_t slash = pattern.before.rfind('/');
    if (slash == std::string::npos)
        return true; // the working folder
    // "labels/label-" gives "labels". For "/{n}.png" the slash is at 0, and one character is kept
    // so that the folder is "/" and not empty.
    const std::string folder = pattern.before.substr(0, slash == 0 ? 1 : slash);
    // The overloads taking an error code return false on failure instead of throwing, so a bad
    // path ends in a message here.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    // Asked only to choose the wording: something of that name that is no folder, or nothing there
    // at all.
    const bool exists = std::filesystem::exists(folder, error);
    std::fprintf(stderr, "tavimo-encode: cannot save the pictures in \"%s\": %s\n",
                 tavimo::cli::VisibleText(folder).c_str(),
                 exists ? "it is no folder" : "no such folder (create it first)");
    return false;
}
#endif

// Runs the batch; returns the exit status.
int Run(const CommandLine& cl) {
    using namespace tavimo::cli;

    // Stays standard input unless a file is opened below. The later comparisons with STDIN_FILENO
    // make sure that only a descriptor opened here is closed.
    int fd = STDIN_FILENO;
    std::string inputName = "standard input";
    // "-" and a missing --input both mean standard input, and DATA arguments leave the input
    // unopened.
    if (cl.data.empty() && !cl.input.empty() && cl.input != "-") {
        fd = ::open(cl.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Nothing has been buffered yet, so this message can go directly to stderr without
            // getting ahead of others.
            std::fprintf(stderr, "tavimo-encode: cannot open %s: %s\n", cl.input.c_str(),
                         ErrnoText(errno).c_str());
            return kExitUsage;
        }
        inputName = cl.input;
    }

    // Declared before the batch and the sinks, which hold references to the writers; locals are
    // destroyed in reverse order, so the writers go last.
    FdWriter out(STDOUT_FILENO);
    FdWriter err(STDERR_FILENO, 64 << 10);
    BatchEncoder batch(cl.options, cl.escapes, out, err);
    // The batch keeps only the raw pointer, so this owner has to live until the last item is
    // encoded.
    const auto output = MakeOutputSink(cl.format(), cl.options.mode, out);
    batch.addSink(output.get());

    int status = kExitOk;
#ifdef TAVIMO_PICTURES
    // Declared outside the block because the batch keeps a raw pointer to the sink, and its
    // failures are read at the end of Run.
    std::unique_ptr<PictureSink> picture;
    if (!cl.picture.path.empty()) {
        std::string error;
        // The error needs no test: the check of --export has already refused a malformed name, so
        // an empty result here means one plain file.
        auto pattern = ParseNamePattern(cl.picture.path, error);
        // Every picture of a pattern goes into its folder: a missing one is
        // reported once, before anything is encoded.
        if (pattern && !CheckPictureFolder(*pattern)) {
            if (fd != STDIN_FILENO)
                ::close(fd);
            return kExitUsage;
        }
        // The sink gets a copy of pattern, which is still needed just below to choose between one
        // file and many.
        picture = std::make_unique<PictureSink>(cl.picture, cl.options.mode, pattern, err);
        batch.addSink(picture.get());
        // A single picture is written without a group, so this path returns without calling
        // finish() on the sink.
        if (!pattern) {
            status = ExportOne(cl, batch, fd, inputName);
            if (fd != STDIN_FILENO)
                ::close(fd);
            status = Finish(batch, out, err, status);
            // A picture failure is unknown to the batch, so Finish cannot see it; it raises the
            // status only from 0.
            return status == kExitOk && picture->failures() > 0 ? kExitItemFailed : status;
        }
    }
#endif
    if (!cl.data.empty()) {
        // Incremented before each call, so the first argument is item 1, as the first line of an
        // input would be.
        std::size_t number = 0;
        for (const std::string& item : cl.data)
            batch.encode(item, ++number);
    } else {
        int readErrno = 0;
        if (!batch.encodeLines(fd, readErrno)) {
            // Pushes out the lines and messages of the items before the error, so that they appear
            // ahead of the read message, which bypasses the err writer.
            batch.flush();
            std::fprintf(stderr, "tavimo-encode: cannot read %s: %s\n", inputName.c_str(),
                         ErrnoText(readErrno).c_str());
            // The run does not return here: the input is still closed, the waiting pictures are
            // committed and the writers flushed. Finish leaves this 2 as it is.
            status = kExitUsage;
        }
        if (fd != STDIN_FILENO)
            ::close(fd);
    }
#ifdef TAVIMO_PICTURES
    // Must come before Finish: committing can add failure messages to the err buffer, and Finish
    // flushes it. Without this call the last pictures, up to 63, would not get their names.
    if (picture)
        picture->finish(); // the last group of pictures
#endif
    status = Finish(batch, out, err, status);
#ifdef TAVIMO_PICTURES
    // Read after the last commit, when the sink's count is complete; an earlier look would miss
    // failures of the final group.
    if (status == kExitOk && picture && picture->failures() > 0)
        status = kExitItemFailed;
#endif
    return status;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Encode data as Code 128 font strings for the Strivane bar code fonts.",
                 "tavimo-encode"};
    // TAVIMO_VERSION is a string literal, which the compiler joins to the program name.
    app.set_version_flag("--version", "tavimo-encode " TAVIMO_VERSION);
    // The help's footer, made only when the help is shown (a run that
    // encodes does not build its 14 KB); CLI11 ends it with a line end.
    app.footer([] {
        // The order matters: the last two pieces form one list of examples, so nothing may come
        // between them.
        std::string footer = kFooter;
        // The limit is taken from the encoder's constant, which a fixed raw string could not
        // follow.
        footer += "\nLength:\n  A bar code holds at most " +
                  std::to_string(tavimo::kMaxSymbolCharacters) +
                  " symbol characters (start to stop); longer data is\n  refused as too much "
                  "data.\n";
#ifdef TAVIMO_PICTURES
        footer += kPictureFooter;
#endif
        footer += kExitFooter;
#ifdef TAVIMO_PICTURES
        footer += kPictureExamples;
#endif
        // Every section ends with a line break of its own; one is taken off so that the help does
        // not end in an empty line.
        if (!footer.empty() && footer.back() == '\n')
            footer.pop_back();
        return footer;
    });
    app.get_formatter()->column_width(24);

    // Lives in main because the options registered below write into it while parsing and Run reads
    // it afterwards.
    CommandLine cl;
    AddOptions(app, cl);
#ifdef TAVIMO_PICTURES
    AddPictureOptions(app, cl);
#endif
    // Usage errors echo the arguments: their control characters are shown.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        // Covers the messages CLI11 makes itself, such as one naming an unknown option; the checks
        // above treat the text they echo in the same way.
        return tavimo::cli::VisibleText(e.what()) + "\nRun with --help for more information.\n";
    });
    try {
        // CLI11 throws here for --help and --version too, so they end in the handler below like
        // errors do. Testing modulePoints alone covers all three sizes, because the other two need
        // --module, and a given module is above 0. The ValidationError is a ParseError, so it gets
        // the same handling.
        app.parse(argc, argv);
#ifdef TAVIMO_PICTURES
        // Sizes in real units are those of vector files; pictures are pixels.
        if (cl.picture.modulePoints > 0 &&
            !tavimo::isVectorFormat(
                tavimo::formatOfFileName(cl.picture.path).value_or(tavimo::ImageFormat::Png)))
            throw CLI::ValidationError("--module",
                                       "--module, --bar-height and --bar-reduction size PDF, SVG "
                                       "and EPS files; a picture's size is --width, --height "
                                       "and --resolution");
#endif
    } catch (const CLI::ParseError& e) {
        // Prints the help, the version or the error message, and returns 0 only for the first two.
        const int code = app.exit(e);
        // Help and version succeed; every usage error is status 2.
        return code == 0 ? kExitOk : kExitUsage;
    }
    // Reached only after a parse without errors, so Run can rely on the option checks having
    // passed.
    return Run(cl);
}
