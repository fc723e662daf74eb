/*
 * Makes a PDF of labels from a design and one source of records, and returns the exit status. The
 * output is opened only when a page holds the first label, so a run that makes none leaves an
 * existing file alone. Failed records are reported and skipped unless the command asks to stop,
 * and they still turn the status to 1.
 */
#include "designcommand.h"

#include <tavimo/labels/design.h>
#include <tavimo/labels/render.h>

#include <cstdio>
#include <optional>
#include <vector>

#include <unistd.h>

namespace tavimo::labels {

int runDesign(const DesignCommand& command,
              const std::function<std::string(std::string_view)>& visible,
              const std::function<std::unique_ptr<PdfWriter>()>& openOutput) {
    if (command.output.empty())
        throw LabelsError("--output FILE is required");
    // The template database is read only for a project that names its
    // template without embedding it.
    std::optional<Catalogue> catalogue;
    // The catalogue is built on the first call and kept in the optional, so the reference handed
    // out stays valid and a second call does not read the files again.
    Design design = loadDesign(command.design, [&]() -> const Catalogue& {
        if (!catalogue)
            catalogue = standardCatalogue(command.sheetsFile);
        return *catalogue;
    });

    std::unique_ptr<RecordSource> source;
    // The first of these that is given wins: a sequence, a data file, then the design's own merge
    // source.
    if (!command.sequence.empty()) {
        source = openSequence(parseSequence(command.sequence));
    } else if (!command.data.empty()) {
        // The design's CSV settings are the starting point, and the command line overrides them
        // one by one. Of a delimiter other than "tab" only the first character counts.
        CsvOptions csv = design.merge.type.empty() ? CsvOptions{} : designCsvOptions(design);
        if (!command.delimiter.empty())
            csv.delimiter = command.delimiter == "tab" ? '\t' : command.delimiter[0];
        if (command.noHeader)
            csv.header = false;
        source = command.data == "-" ? openCsv(STDIN_FILENO, "standard input", csv)
                                     : openCsvFile(command.data, csv);
    } else {
        source = openDesignMerge(design);
    }

    DesignOptions options;
    options.copies = command.copies;
    options.firstPosition = command.firstPosition;
    options.outlines = command.outlines;
    options.dpi = command.dpi;
    options.minModule = command.minModule;
    // design is moved from here and must not be used below. The run gets a bare pointer, so source
    // has to outlive it, which its earlier declaration ensures.
    DesignRun run(std::move(design), source.get(), options);
    run.onError = [&](const RecordError& e) {
        std::fprintf(stderr, "tavimo-labels: line %zu: %s\n", e.line, visible(e.message).c_str());
        return !command.stopOnError;
    };
    run.onWarning = [&](const std::string& message) {
        std::fprintf(stderr, "tavimo-labels: warning: %s\n", visible(message).c_str());
    };

    // The pages before the first label hold none and are all alike.
    std::unique_ptr<PdfWriter> writer;
    std::vector<DesignPage> blankPages;
    DesignPage page;
    while (run.nextPage(page)) {
        if (!writer) {
            // Equal counts mean that no record has made a label yet. With 30 labels a sheet and
            // the first 45 records failing, page 1 is held back; page 2 opens the output, and page
            // 1 is written ahead of it.
            if (run.records() == run.failures()) {
                blankPages.push_back(page);
                continue;
            }
            writer = openOutput();
            for (const DesignPage& blank : blankPages)
                writer->addPage(blank.width, blank.height,
                                [&run, &blank](cairo_t* cr) { run.drawPage(cr, blank); });
            blankPages.clear();
        }
        writer->addPage(page.width, page.height,
                        [&run, &page](cairo_t* cr) { run.drawPage(cr, page); });
    }
    // A stopped run returns before finish() is called, even if pages were added.
    if (run.stopped())
        return 1;
    // Tested before the missing writer, since a source without records leaves no writer either.
    if (run.records() == 0)
        throw LabelsError("no records in the data: no PDF written");
    if (!writer) {
        std::fprintf(stderr,
                     "tavimo-labels: none of the %zu records made a label: no PDF written%s\n",
                     run.records(),
                     command.output == "-"
                         ? ""
                         : (", " + visible(command.output) + " left as it was").c_str());
        return 1;
    }
    writer->finish();
    // The PDF is complete at this point; 1 tells the caller that some records are not in it.
    return run.failures() > 0 ? 1 : 0;
}

} // namespace tavimo::labels
