// tavimo-encode: encodes many data items into Code 128 font strings in one run.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "batch.h"

#ifndef TAVIMO_VERSION
#define TAVIMO_VERSION "7.3"
#endif

namespace {

using tavimo::Mode;
using tavimo::cli::OutputFormat;

constexpr int kExitOk = 0;
constexpr int kExitItemFailed = 1;
constexpr int kExitUsage = 2;

// Everything the command line sets. A new option adds its field here, its
// declaration in AddOptions and, when it works per item, a sink in Run.
struct CommandLine {
    tavimo::Options options;
    bool escapes = false;
    bool codes = false;
    bool json = false;
    std::string input; // file name, "-" for standard input
    std::vector<std::string> data;

    OutputFormat format() const {
        return json ? OutputFormat::Json : codes ? OutputFormat::Codes : OutputFormat::Text;
    }
};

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
  checksumValue, checksumChar, checksumText, mod10Digit, humanReadable and
  error. A failed item leaves an empty line (with --json an object whose error
  is set and whose other result fields are null) and is reported on standard
  error as "tavimo-encode: line N: MESSAGE"; the run goes on.

Escapes (--escapes):
  {FNC1} {FNC2} {FNC3} {FNC4} {CodeA} {CodeB} {CodeC} {Null} {Bell} {Tab}
  {Line Feed} {Form Feed} {Carriage Return} {Escape} {Ctrl-A} ... {Ctrl-Z}
  (all letters but G, I, J, L, M and O) stand for the character that the
  Insert command adds in the chosen mode. Names are case-sensitive. Subset A takes the whole list, subsets B and C the items
  legal there, AUTO only {FNC1}, SCC14 and SSCC18 none. {{ is a literal {; a
  } on its own stays as it is.

Exit status:
  0 every item encoded, 1 some item failed, 2 bad options or unreadable input.

Examples:
  tavimo-encode "Bar Code"
  tavimo-encode --mode C --codes 123456
  tavimo-encode --mode SCC14 --json 1234567890123
  tavimo-encode --mode C --escapes "{FNC1}0112345678901231"
  tavimo-encode --mode A --escapes "PART{Tab}42"
  tavimo-encode --mode auto --input labels.txt > fontstrings.txt
  cut -d, -f2 orders.csv | tavimo-encode --mode SSCC18 --show-checksum
)";

// The mode named by --mode, in any case.
bool ParseMode(std::string text, Mode& mode) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (Mode m : {Mode::SubsetA, Mode::SubsetB, Mode::SubsetC, Mode::SCC14, Mode::SSCC18,
                   Mode::AutoSense}) {
        if (text == tavimo::cli::ModeName(m)) {
            mode = m;
            return true;
        }
    }
    return false;
}

void AddOptions(CLI::App& app, CommandLine& cl) {
    app.add_option_function<std::string>(
           "--mode,-m", [&cl](const std::string& text) { ParseMode(text, cl.options.mode); },
           "Encoding mode: A, B or C (subsets), SCC14 or SSCC18 (shipping container codes), "
           "AUTO (subsets B and C as the data needs); default B")
        ->check(
            [](const std::string& text) -> std::string {
                Mode mode;
                return ParseMode(text, mode)
                           ? std::string()
                           : "unknown mode \"" + text + "\" (use A, B, C, SCC14, SSCC18 or AUTO)";
            },
            "MODE")
        ->option_text("MODE");
    app.add_flag("--ucc-ean", cl.options.uccEan, "UCC/EAN form: FNC1 after the start character");
    app.add_flag("--no-quotes", cl.options.noQuotes,
                 "Write a data double quote as the alternate character 226");
    app.add_flag("--show-checksum", cl.options.showChecksum,
                 "Append the checksum report to each font string");
    app.add_flag("--escapes,-e", cl.escapes,
                 "Read {NAME} escapes for special characters (see below)");
    auto* codes =
        app.add_flag("--codes", cl.codes, "Write the decimal character codes, separated by blanks");
    auto* json = app.add_flag("--json", cl.json, "Write one JSON object per item");
    codes->excludes(json);
    auto* input = app.add_option("--input,-i", cl.input,
                                 "Read items one a line from FILE (- for standard input)")
                      ->option_text("FILE");
    auto* data = app.add_option("data", cl.data, "Data items to encode")->option_text("DATA...");
    input->excludes(data);
}

std::string ErrnoText(int number) {
    return std::strerror(number);
}

// Runs the batch; returns the exit status.
int Run(const CommandLine& cl) {
    using namespace tavimo::cli;

    int fd = STDIN_FILENO;
    std::string inputName = "standard input";
    if (cl.data.empty() && !cl.input.empty() && cl.input != "-") {
        fd = ::open(cl.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "tavimo-encode: cannot open %s: %s\n", cl.input.c_str(),
                         ErrnoText(errno).c_str());
            return kExitUsage;
        }
        inputName = cl.input;
    }

    FdWriter out(STDOUT_FILENO);
    FdWriter err(STDERR_FILENO, 64 << 10);
    BatchEncoder batch(cl.options, cl.escapes, out, err);
    const auto output = MakeOutputSink(cl.format(), cl.options.mode, out);
    batch.addSink(output.get());

    int status = kExitOk;
    if (!cl.data.empty()) {
        std::size_t number = 0;
        for (const std::string& item : cl.data)
            batch.encode(item, ++number);
    } else {
        int readErrno = 0;
        if (!batch.encodeLines(fd, readErrno)) {
            batch.flush();
            std::fprintf(stderr, "tavimo-encode: cannot read %s: %s\n", inputName.c_str(),
                         ErrnoText(readErrno).c_str());
            status = kExitUsage;
        }
        if (fd != STDIN_FILENO)
            ::close(fd);
    }
    if (!batch.flush()) {
        std::fprintf(stderr, "tavimo-encode: cannot write the output: %s\n",
                     ErrnoText(out.failed() ? out.errorNumber() : err.errorNumber()).c_str());
        return kExitUsage;
    }
    if (status == kExitOk && batch.failures() > 0)
        status = kExitItemFailed;
    return status;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Encode data as Code 128 font strings for the Strivane bar code fonts.",
                 "tavimo-encode"};
    app.set_version_flag("--version", "tavimo-encode " TAVIMO_VERSION);
    app.footer(kFooter);
    app.get_formatter()->column_width(24);

    CommandLine cl;
    AddOptions(app, cl);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        // Help and version succeed; every usage error is status 2.
        return code == 0 ? kExitOk : kExitUsage;
    }
    return Run(cl);
}
