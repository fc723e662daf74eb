// tavimo-labels: sheets of bar code labels from a CSV file, standard input or
// a number sequence, written as a vector PDF.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <CLI/CLI.hpp>

#include <tavimo/encoder.h>
#include <tavimo/labels/render.h>
#include <tavimo/labels/run.h>
#include <tavimo/labels/sheets.h>
#include <tavimo/modes.h>
#include <tavimo/units.h>
#include <tavimo/version.h>

#include "designcommand.h"

namespace {

using namespace tavimo::labels;

// The three exit statuses are promised to scripts in the footer's text, so their values must not
// change. kExitRecordFailed also answers a --list-sheets search that finds nothing.
constexpr int kExitOk = 0;
constexpr int kExitRecordFailed = 1;
constexpr int kExitUsage = 2;

// Holds what the options say. AddOptions binds the parser to these members by reference, so one
// object must stay in place from AddOptions until parsing is over; Run and RunDesign read it
// afterwards.
struct CommandLine {
    std::string sheet;
    std::string sheetsFile;
    std::vector<std::string> listWords;
    std::string data;
    std::string sequence;
    std::string delimiter;
    bool noHeader = false;
    std::string output;
    bool stopOnError = false;
    // Options write straight into this member, so whatever is not given keeps the default
    // RunOptions has. Run hands it whole to LabelRun, while RunDesign picks single values from it.
    RunOptions run;
    std::string design; // --design PROJECT
    // Set in main from the option's count after parsing: style.minModule has a default, so its
    // value alone cannot tell whether the user gave one.
    bool minModuleGiven = false;
};

// The mark @DIALOG_SHEETS@ must stand in this text exactly once: FooterText replaces the first one
// it finds, and with none the replace would throw std::out_of_range.
constexpr const char* kFooter = R"(
Sheets:
  --sheet names a label sheet by maker and part number ("Avery 5160"), or by
  part number alone when one maker has it. The eight sheets of the label
  dialog are built in (Avery @DIALOG_SHEETS@);
  the gLabels template database (Debian's glabels-data, in
  /usr/share/libglabels-3.0/templates) adds about 1,750 products when it is
  installed, and --sheets-file adds your own file in its XML format (its
  products come first). --list-sheets WORDS lists the sheets whose maker,
  part number or description hold all the words. Rectangular, round,
  elliptic and CD labels are supported; free-form labels are listed as not.

Data:
  --data FILE reads a CSV file (- for standard input): fields separated by
  commas, semicolons or tabs (found from the first line, or --delimiter),
  fields in double quotes may hold delimiters, line ends and doubled quotes.
  The first row names the fields unless --no-header; fields are also named by
  number, 1, 2, ... Every row has as many fields as the first; a row that
  differs, or an unclosed quote, is reported as a failed record. Lines end in
  LF, CRLF or CR. UTF-8 with or without byte order mark, or UTF-16 with one;
  a field that is not UTF-8 is read as Windows-1252. --sequence
  START:COUNT[:STEP] makes COUNT records of one field, n, keeping START's zero
  padding (0001:500); its numbers must stay within the 64-bit range.

Templates:
  --barcode and --text take a field's name or number, or a template in which
  {NAME} or {NUMBER} stands for a field: "{sku}-{lot}". {{ and }} are braces.
  With --escapes the bar code's data may hold {FNC1}, {Tab} ... as
  tavimo-encode reads them; a {NAME} that is no field stays for them.

Layout:
  The bar code is centred in the label less a margin (the template's, else
  1.5 mm; --margin), its text lines under it; on round, elliptic and CD
  labels in the largest rectangle inside the shape (beside a CD's hole).
  --rotate 90 or 270 turns it with its lines, --rotate auto when that gives
  a larger module. The bars are at most 1 in high, or 33 modules when that is
  more (--bar-height); --max-module caps the fitted module. Its module is the largest that
  fits the width with quiet zones of 10 modules, or --module; with --dpi a
  whole number of printer dots, every bar edge on the printer's grid of dots.
  A record whose bar code does not fit at --min-module (default 0.25 mm) is
  refused; modules below 0.05 mm are refused. Lengths take mm, cm, in, pt or
  mil (a thousandth of an inch); a bare number is millimetres.

Errors and exit status:
  A record that makes no bar code is reported as
  "tavimo-labels: line N: MESSAGE" (N the record's first line) and its labels
  are left blank; --stop-on-error stops the run instead and writes no PDF.
  Errors of the options are reported once, before any page. A run in which
  no record made a label writes no PDF and keeps an existing one. The PDF
  is written under a temporary name and renamed when complete; -o - writes
  it to standard output. An output that is the data file is refused.
  0 every record made its labels, 1 some did not, 2 bad options or input.

Designs:
  --design PROJECT.glabels prints a gLabels 3 project as gLabels does: its
  template (embedded, or from the catalogue), its text, Code 128 and GS1-128
  bar codes (made by this encoder; each fitted into its box at the largest
  module that fits with quiet zones, warned below 0.25 mm, refused below
  --min-module when given), boxes, lines, ellipses and PNG or JPEG pictures,
  one record of its merge (Text/Comma, Tab, Colon, Semicolon) a label, or of
  --data in its place; without a merge its one label. --copies,
  --first-position, --outlines, --dpi and --stop-on-error apply; what it
  cannot draw (a QR code, an EAN-13 object, a vCard merge) is refused.

Examples:
  tavimo-labels --list-sheets avery address
  tavimo-labels --sheet "Avery 5160" --data orders.csv --barcode '{order}' \
    --text '{customer}' --mode AUTO -o labels.pdf
  tavimo-labels --sheet 5167 --sequence 000001:800 --human-readable -o serials.pdf
  tavimo-labels --sheet 5161 --data orders.csv --barcode 2 -o out.pdf
  seq -f 'ITEM%05g' 1 300 | tavimo-labels --sheet 5161 --data - --no-header -o out.pdf
)";

// The help's footer, with the label dialog's sheets named from their table.
std::string FooterText() {
    std::string parts;
    for (const DialogSheet& sheet : dialogSheetTable()) {
        // The separator goes before each part but the first, so the list neither starts nor ends
        // with a comma.
        if (!parts.empty())
            parts += ", ";
        parts += sheet.part;
    }
    std::string footer = kFooter;
    const std::string_view mark = "@DIALOG_SHEETS@";
    footer.replace(footer.find(mark), mark.size(), parts);
    return footer;
}

// Text from the command line or a file, its control characters written
// visibly ("U+001B"), so that messages cannot drive a terminal; bytes that
// are not UTF-8 are replaced first.
std::string Visible(std::string_view text) {
    return tavimo::VisibleText(tavimo::ToUtf8(tavimo::FromUtf8(text)));
}

// The mode named by --mode, in any case, from the mode table.
bool ParseMode(const std::string& text, tavimo::Mode& mode) {
    // mode is written only when the name is known. The --mode option relies on this twice: its
    // check parses into a throwaway variable, and its callback then stores the same name's mode.
    const tavimo::ModeInfo* info = tavimo::FindMode(text);
    if (info == nullptr)
        return false;
    mode = info->mode;
    return true;
}

// A length option (ParseLength: mm, cm, in, pt or mil; a bare number is
// millimetres) of at most a metre.
bool ParseOptionLength(const std::string& text, double& points) {
    const std::optional<double> length = tavimo::ParseLength(text, tavimo::BareNumber::Millimetres);
    // Only the upper bound is tested here: 1000 mm passes and 1001 mm does not. The lower bound
    // differs from option to option and belongs to AddLength. points keeps its old value when the
    // text is refused.
    if (!length || *length > 1000 * tavimo::kPointsPerMm)
        return false;
    points = *length;
    return true;
}

// A length option; minimum (points) is the smallest length taken, 0 when
// zero is allowed, negative when any length above zero is.
CLI::Option* AddLength(CLI::App& app, const std::string& name, double& points,
                       const std::string& help, double minimum = -1) {
    // The text is parsed twice. CLI11 runs the check first and calls the storing function only for
    // a text that passed, which is why that function can ignore ParseOptionLength's result. points
    // is captured by reference and must outlive the parsing.
    return app
        .add_option_function<std::string>(
            name, [&points](const std::string& text) { ParseOptionLength(text, points); }, help)
        ->check(
            [minimum](const std::string& text) -> std::string {
                double p = 0;
                if (!ParseOptionLength(text, p))
                    return "\"" + Visible(text) +
                           "\" is no length (a number with mm, cm, in, pt or mil, at most 1000 "
                           "mm)";
                // The tolerance of 1e-9 points keeps a length typed as exactly the minimum from
                // being refused when its conversion to points rounds down. A negative minimum has
                // no tolerance: 0 fails p > 0, whereas with minimum 0 it passes.
                if (minimum < 0 ? p > 0 : p >= minimum - 1e-9)
                    return {};
                if (minimum <= 0)
                    return "\"" + Visible(text) + "\" is no length above zero";
                // Only a positive minimum gets this far, and only the three module options pass
                // one; that is why the message speaks of modules. Another kind of length with a
                // positive minimum would need its own wording.
                char smallest[32];
                std::snprintf(smallest, sizeof smallest, "%.2f mm", minimum / kPointsPerMm);
                return Visible(text) + " is narrower than " + smallest +
                       ", the narrowest module printers and scanners resolve";
            },
            "LENGTH")
        ->option_text("LENGTH");
}

// Registers every option with the place its value goes to; nothing is stored before main calls
// parse. Ranges, allowed words and options that need or exclude each other are checked during
// parsing, so such mistakes end the run before any data or output file is opened.
void AddOptions(CLI::App& app, CommandLine& cl) {
    app.add_option("--sheet,-s", cl.sheet, "The label sheet: maker and part number, \"Avery 5160\"")
        ->option_text("NAME");
    app.add_option("--sheets-file", cl.sheetsFile,
                   "Also read the label sheets of FILE (gLabels template XML)")
        ->option_text("FILE");
    // The option may stand without any word, so main asks app.count whether it was given instead
    // of looking at listWords.
    app.add_option("--list-sheets", cl.listWords,
                   "List the sheets whose maker, part number or description hold all WORDS, and "
                   "stop")
        ->expected(0, -1)
        ->option_text("[WORDS]");
    auto* data = app.add_option("--data,-d", cl.data,
                                "Read records from the CSV file FILE (- for "
                                "standard input)")
                     ->option_text("FILE");
    auto* sequence = app.add_option("--sequence", cl.sequence,
                                    "Make records of a number sequence: START:COUNT[:STEP]")
                         ->option_text("START:COUNT[:STEP]");
    // Because the two sources exclude each other, Run can test for a sequence first without
    // dropping a data file silently.
    data->excludes(sequence);
    // The check admits one-character delimiters and the word "tab" and nothing else, which lets
    // Run take the first character of whatever is not "tab". Needing --data also keeps this option
    // from being combined with --sequence.
    app.add_option("--delimiter", cl.delimiter,
                   "The CSV field delimiter: , ; or tab (default: found from the first line)")
        ->check(CLI::IsMember({",", ";", "tab", "\t"}))
        ->option_text(", ; tab")
        ->needs(data);
    app.add_flag("--no-header", cl.noHeader,
                 "The CSV file has no header row: fields are named 1, 2, ...")
        ->needs(data);
    app.add_option("--barcode,-b", cl.run.barcode,
                   "The bar code's data: a field's name or number, or a template such as "
                   "\"{sku}-{lot}\"; default the first field")
        ->option_text("TEMPLATE");
    app.add_option("--text,-t", cl.run.text,
                   "A text line under the bar code (up to 4; repeat the option): a template, or "
                   "=WORDS for the same words on every label")
        ->option_text("TEMPLATE");
    // The default named in the help is read from a default-constructed Options, so the help
    // follows if that default changes. The callback can ignore ParseMode's result, as the check
    // has already refused unknown names.
    app.add_option_function<std::string>(
           "--mode,-m", [&cl](const std::string& text) { ParseMode(text, cl.run.encoder.mode); },
           "Encoding mode: " + tavimo::ModeNameList() + " (as tavimo-encode --mode); default " +
               std::string(tavimo::InfoOf(tavimo::Options().mode).name))
        ->check(
            [](const std::string& text) -> std::string {
                tavimo::Mode mode;
                return ParseMode(text, mode) ? std::string()
                                             : "unknown mode \"" + Visible(text) + "\" (use " +
                                                   tavimo::ModeNameList() + ")";
            },
            "MODE")
        ->option_text("MODE");
    app.add_flag("--ucc-ean", cl.run.encoder.uccEan, "UCC/EAN form: FNC1 after the start");
    app.add_flag("--complete-check-digit", cl.run.encoder.completeCheckDigit,
                 "GS1: complete a check-digit field given one digit short");
    app.add_flag("--escapes,-e", cl.run.escapes,
                 "Read {FNC1}, {Tab} ... escapes in the bar code data");
    app.add_flag("--human-readable", cl.run.humanReadable,
                 "The human-readable line under the bars (the data; for SCC14, SSCC18 and GS1 "
                 "their line)");
    AddLength(app, "--module", cl.run.style.module,
              "The module (X dimension), e.g. 0.33mm or 13mil; default the largest that fits",
              kMinPrintableModule);
    AddLength(app, "--min-module", cl.run.style.minModule,
              "The smallest module a bar code may get; default 0.25mm", kMinPrintableModule);
    AddLength(app, "--max-module", cl.run.style.maxModule,
              "The largest module a fitted bar code gets; default any", kMinPrintableModule);
    app.add_option_function<std::string>(
           "--rotate",
           [&cl](const std::string& text) {
               // The last branch stands for "0" alone: the IsMember check below lets no other text
               // reach this point. A new angle must be added in both places, or it would be
               // accepted and drawn unturned.
               cl.run.style.rotation = text == "90"     ? Rotation::Quarter
                                       : text == "270"  ? Rotation::ThreeQuarters
                                       : text == "auto" ? Rotation::Auto
                                                        : Rotation::None;
           },
           "Turn the bar code and its text lines clockwise: 0, 90, 270, or auto (turned when "
           "that gives a larger module, on narrow labels); default 0")
        ->check(CLI::IsMember({"0", "90", "270", "auto"}))
        ->option_text("0|90|270|auto");
    app.add_option("--dpi", cl.run.style.dpi,
                   "The printer's resolution: every module a whole number of its dots, every "
                   "bar edge on its grid of dots")
        ->check(CLI::Range(72, 9600))
        ->option_text("DPI");
    // No minimum is passed here, so the default of -1 applies and a height of zero is refused. The
    // margin below passes 0 instead, as a label without a margin is allowed.
    AddLength(app, "--bar-height", cl.run.style.barHeight,
              "The height of the bars; default the room left, at most 1 in or 33 modules");
    AddLength(app, "--margin", cl.run.style.margin,
              "The margin inside each label; default the sheet's, else 1.5mm", 0);
    app.add_option("--text-size", cl.run.style.textSize,
                   "The text lines' size in points; default 8")
        ->check(CLI::Range(2.0, 72.0))
        ->option_text("POINTS");
    app.add_flag("--bold", cl.run.style.bold, "The text lines in bold");
    app.add_option("--copies", cl.run.copies, "Labels per record; default 1")
        ->check(CLI::Range(1, 10000))
        ->option_text("N");
    // The range is only a coarse bound. How many labels the sheet has is not known while parsing,
    // since the sheet is looked up later, in Run.
    app.add_option("--first-position", cl.run.firstPosition,
                   "The first label to use on the first sheet, from 1 (a sheet partly used)")
        ->check(CLI::Range(1, 100000))
        ->option_text("N");
    app.add_flag("--outlines", cl.run.style.outlines, "Draw the labels' outlines (test prints)");
    app.add_flag("--stop-on-error", cl.stopOnError,
                 "Stop at the first record that makes no label, writing no PDF");
    app.add_option("--output,-o", cl.output, "The PDF file to write (- for standard output)")
        ->option_text("FILE");
    app.add_option("--design", cl.design,
                   "Print the gLabels 3 project PROJECT (.glabels) instead of the simple layout")
        ->option_text("PROJECT");
}

// Turns points into millimetres with one decimal for the sheet list: 72 points, which are one
// inch, give "25.4".
std::string Mm(double points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", points / tavimo::kPointsPerMm);
    return text;
}

// The PDF being written, removed when the program is interrupted: no
// half-written file is left behind.
char gTemporary[4096];

// Runs inside a signal, so it may call only what POSIX allows there: unlink, signal and raise are
// on that list, while allocating memory is not. This is why the path is kept in a fixed array and
// not in a std::string.
extern "C" void RemoveTemporaryAndExit(int signal) {
    // An empty path means that there is no temporary file to remove: none was opened yet, or the
    // PDF is complete.
    if (gTemporary[0] != 0)
        ::unlink(gTemporary);
    // With the default action restored, raising the signal again ends the process by that signal,
    // so a shell or parent process sees an interrupted run and not an ordinary exit status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Removes the temporary file on the signals that end a run, except those
// ignored when the program started (nohup): they stay ignored.
void RemoveTemporaryOnSignals() {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A null new action makes sigaction report the present one without changing it. If even
        // that fails, the handler is installed all the same.
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        std::signal(s, RemoveTemporaryAndExit);
    }
}

// True when the files at a and b are one file (links and other spellings of
// its name too).
bool SameFile(const struct stat& a, const struct stat& b) {
    // Inode numbers are unique only within one device, so both numbers have to agree.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Refuses an output that is the data file itself, which the PDF would replace.
void CheckOutputIsNotData(const CommandLine& cl) {
    // With --sequence there is no data file that the PDF could replace.
    if (cl.data.empty())
        return;
    struct stat data {};
    // For "-" the open descriptor is examined, so a redirection is noticed too: "--data - -o
    // orders.csv < orders.csv" is refused. Both callers run this check before OpenOutput can be
    // reached.
    const bool dataKnown =
        cl.data == "-" ? ::fstat(STDIN_FILENO, &data) == 0 : ::stat(cl.data.c_str(), &data) == 0;
    struct stat out {};
    const bool outExists =
        cl.output == "-" ? ::fstat(STDOUT_FILENO, &out) == 0 : ::stat(cl.output.c_str(), &out) == 0;
    // Only a regular file has contents to lose. Without that test, data and output both sent to
    // /dev/null, or both on one terminal, would be refused. An output that does not exist yet
    // cannot be the data file.
    if (dataKnown && outExists && S_ISREG(data.st_mode) && SameFile(data, out))
        throw LabelsError("the output " + (cl.output == "-" ? "standard output" : cl.output) +
                          " is the data file " + (cl.data == "-" ? "standard input" : cl.data) +
                          ": the PDF would replace it (give another -o FILE)");
}

// Prints one line for each sheet found, with columns separated by tabs. The name, size, labels per
// sheet, paper and description come first and always in these places; the aliases and the note on
// an unsupported shape follow only where they apply, so a script can rely on the first five
// columns.
int ListSheets(const Catalogue& catalogue, const std::vector<std::string>& words) {
    std::string query;
    // Every word is followed by a blank, the last one too; the message below cuts that one off
    // again.
    for (const std::string& w : words)
        query += w + " ";
    const auto found = catalogue.search(query);
    std::string out;
    for (const Product* p : found) {
        out += p->name() + "\t" + Mm(p->labelWidth) + " x " + Mm(p->labelHeight) + " mm\t" +
               std::to_string(p->labelsPerSheet()) + " per sheet\t" + p->paper + "\t" +
               p->description;
        if (!p->aliases.empty()) {
            out += "\t(also";
            for (const std::string& a : p->aliases)
                out += " " + a;
            out += ")";
        }
        if (!p->supported())
            out += "\t[" + std::string(shapeName(p->shape)) + " labels: not supported]";
        out += "\n";
    }
    std::fputs(out.c_str(), stdout);
    if (found.empty()) {
        // Without any words query is empty and size() - 1 wraps round to the largest size_t;
        // substr cuts the count to what is there and gives an empty text.
        std::fprintf(stderr, "tavimo-labels: no label sheet matches \"%s\"\n",
                     Visible(query.substr(0, query.size() - 1)).c_str());
        return kExitRecordFailed;
    }
    return kExitOk;
}

// Standard output as the PDF's file must not be a terminal.
void CheckOutputIsNotTerminal(const CommandLine& cl) {
    if (cl.output == "-" && ::isatty(STDOUT_FILENO))
        throw LabelsError("standard output is a terminal: give -o FILE, or send it to a file or "
                          "program");
}

// Opens the PDF when the first label is made: standard output for "-", else
// a temporary file beside the output that the signals which end a run remove.
std::unique_ptr<PdfWriter> OpenOutput(const CommandLine& cl) {
    // Standard output has no temporary name, so gTemporary stays empty and no signal handler is
    // installed.
    if (cl.output == "-")
        return std::make_unique<PdfWriter>(STDOUT_FILENO, "standard output");
    auto writer = std::make_unique<PdfWriter>(cl.output);
    // The comparison leaves room for the terminating zero that is copied along: a path of 4095
    // characters still fits into the 4096 bytes.
    if (writer->temporaryPath().size() < sizeof gTemporary) {
        std::memcpy(gTemporary, writer->temporaryPath().c_str(),
                    writer->temporaryPath().size() + 1);
        // The handlers are installed after the path has been copied, so that a signal arriving in
        // between cannot make them unlink a half-copied name.
        RemoveTemporaryOnSignals();
    }
    return writer;
}

// Carries the options that apply to a design over to a DesignCommand and makes both output checks
// before the design is run. The PDF is opened through the callback, so OpenOutput and its signal
// handling serve designs and simple layouts alike.
int RunDesign(const CommandLine& cl) {
    DesignCommand command;
    command.design = cl.design;
    command.sheetsFile = cl.sheetsFile;
    command.data = cl.data;
    command.sequence = cl.sequence;
    command.delimiter = cl.delimiter;
    command.noHeader = cl.noHeader;
    command.output = cl.output;
    command.copies = cl.run.copies;
    command.firstPosition = cl.run.firstPosition;
    command.outlines = cl.run.style.outlines;
    command.dpi = cl.run.style.dpi;
    // Zero tells runDesign that no minimum was given. Passing the default of the simple layout
    // instead would look like a limit the user had asked for.
    command.minModule = cl.minModuleGiven ? cl.run.style.minModule : 0;
    command.stopOnError = cl.stopOnError;
    CheckOutputIsNotData(cl);
    CheckOutputIsNotTerminal(cl);
    const int status = runDesign(command, Visible, [&cl] { return OpenOutput(cl); });
    // From here on a signal must leave the file system alone: the temporary name no longer belongs
    // to a PDF being written.
    gTemporary[0] = 0;
    return status;
}

// Chooses between a listing, a design and the simple layout. For the simple layout the missing
// options are reported first, then the sheet is looked up, and only then is the data opened.
// Errors leave as LabelsError, which main turns into status 2; failed records are told by the
// returned status.
int Run(CommandLine& cl, bool listing) {
    if (!cl.design.empty() && !listing)
        return RunDesign(cl);
    Catalogue catalogue = standardCatalogue(cl.sheetsFile);
    // A listing wins over --design and needs neither a sheet nor data nor output, so it comes
    // before the checks for those.
    if (listing)
        return ListSheets(catalogue, cl.listWords);
    if (cl.sheet.empty())
        throw LabelsError("--sheet is required (--list-sheets WORDS finds one)");
    if (cl.output.empty())
        throw LabelsError("--output FILE is required");
    if (cl.data.empty() && cl.sequence.empty())
        throw LabelsError("--data FILE or --sequence START:COUNT is required");
    const Product& product = catalogue.find(cl.sheet);
    CheckOutputIsNotData(cl);

    std::unique_ptr<RecordSource> source;
    CsvOptions csv;
    csv.header = !cl.noHeader;
    // Zero means that no delimiter was given, and the reader finds it from the first line. Both
    // the word "tab" and a real tab character end up as a tab.
    csv.delimiter = cl.delimiter.empty() ? 0 : cl.delimiter == "tab" ? '\t' : cl.delimiter[0];
    // One of the two sources is set, by the check above, and never both, by the option rules; the
    // last branch therefore always has a file name.
    if (!cl.sequence.empty())
        source = openSequence(parseSequence(cl.sequence));
    else if (cl.data == "-")
        source = openCsv(STDIN_FILENO, "standard input", csv);
    else
        source = openCsvFile(cl.data, csv);

    // The run works on *source without owning it. As source is declared earlier, it is destroyed
    // after run and outlives it.
    LabelRun run(product, *source, cl.run);
    // The returned value tells the run whether to go on; with --stop-on-error it is false and
    // run.stopped() is tested after the loop. The message may quote data from the file, so it goes
    // through Visible.
    run.onError = [&cl](const RecordError& e) {
        std::fprintf(stderr, "tavimo-labels: line %zu: %s\n", e.line, Visible(e.message).c_str());
        return !cl.stopOnError;
    };
    const bool toStdout = cl.output == "-";
    CheckOutputIsNotTerminal(cl);

    // The file is opened with the first label made: a run in which every
    // record fails writes nothing and leaves an existing file as it was. The
    // pages before it hold no label and are all alike.
    std::unique_ptr<PdfWriter> writer;
    // Counts the pages finished before any label was made. With 20 labels a sheet and one copy
    // each, if records 1 to 45 fail and 46 succeeds, pages 1 and 2 are counted here and page 3
    // opens the PDF. The two are then written before it, so every label keeps its place in the
    // stack of sheets.
    std::size_t blankPages = 0;
    PageDrawing page;
    while (run.nextPage(page)) {
        if (!writer) {
            if (run.labels() == 0) {
                ++blankPages;
                continue;
            }
            writer = OpenOutput(cl);
            // The style is needed even for a page without labels, since it carries the --outlines
            // setting.
            const PageDrawing blank = blankPage(product, cl.run.style);
            for (; blankPages > 0; --blankPages)
                writer->addPage(blank);
        }
        writer->addPage(page);
    }
    // Returning before finish() means that the PDF is never completed, so an output file of that
    // name is not replaced. This holds even if earlier pages were already added.
    if (run.stopped())
        return kExitRecordFailed;
    const std::string input = cl.sequence.empty()
                                  ? (cl.data == "-" ? std::string("standard input") : cl.data)
                                  : "--sequence " + cl.sequence;
    // This must come before the test for a missing writer, which is also true when there are no
    // records and would report that none of 0 records made a label. Input without records counts
    // as bad input, status 2, and not as failed records, status 1.
    if (run.records() == 0)
        throw LabelsError(input + " has no records, only its header row: no PDF written");
    if (!writer) {
        std::fprintf(
            stderr, "tavimo-labels: none of the %zu records of %s made a label: no PDF written%s\n",
            run.records(), Visible(input).c_str(),
            toStdout ? "" : (", " + Visible(cl.output) + " left as it was").c_str());
        return kExitRecordFailed;
    }
    // The path is cleared only after finish() has returned: cleared earlier, an interruption
    // during the last writes would leave the temporary file behind.
    writer->finish();
    gTemporary[0] = 0;
    // A PDF was written in either case. Status 1 tells the caller that some labels in it are
    // blank.
    return run.failures() > 0 ? kExitRecordFailed : kExitOk;
}

} // namespace

// Parses the options, refuses those that do not go with a design, and runs the command.
// LabelsError and lack of memory are turned into a message and status 2 here.
int main(int argc, char** argv) {
    // A reader that went away (standard output, or standard error piped to
    // "head") makes writes fail instead of ending the run: the PDF is still
    // made, a failed write to it is reported.
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App app{"Sheets of Code 128 bar code labels from a CSV file, standard input or a number "
                 "sequence, written as a vector PDF.",
                 "tavimo-labels"};
    app.set_version_flag("--version", "tavimo-labels " TAVIMO_VERSION);
    app.footer(FooterText());
    CommandLine cl;
    AddOptions(app, cl);
    app.get_formatter()->column_width(24);
    // Usage errors echo the arguments: their control characters are shown.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "tavimo-labels: " + Visible(e.what()) + "\nRun with --help for more information.\n";
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit() prints the help, the version or the error and returns CLI11's own number for it,
        // which differs from one kind of error to another. Only whether it is zero matters here.
        const int code = app.exit(e);
        // Help and version succeed; every usage error is status 2.
        return code == 0 ? kExitOk : kExitUsage;
    }
    cl.minModuleGiven = app.count("--min-module") > 0;
    // The count is asked, not the value, so that an option given with its default value is refused
    // as well instead of being silently ignored.
    if (!cl.design.empty())
        for (const char* option : {"--sheet", "--barcode", "--text", "--mode", "--ucc-ean",
                                   "--complete-check-digit", "--escapes", "--human-readable",
                                   "--module", "--bar-height", "--margin", "--text-size"})
            if (app.count(option) > 0) {
                std::fprintf(stderr,
                             "tavimo-labels: %s cannot be used with --design (the "
                             "project decides it)\n",
                             option);
                return kExitUsage;
            }
    try {
        return Run(cl, app.count("--list-sheets") > 0);
    } catch (const LabelsError& e) {
        std::fprintf(stderr, "tavimo-labels: %s\n", Visible(e.what()).c_str());
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        // A fixed text written with fputs needs no new string, which might fail again when memory
        // has run out.
        std::fputs("tavimo-labels: not enough memory\n", stderr);
        return kExitUsage;
    }
}
