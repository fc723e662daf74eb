#include "designcommand.h"

#include <tavimo/labels/design.h>
#include <tavimo/labels/render.h>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace tavimo::labels {

int runDesign(const DesignCommand& command,
              const std::function<std::string(std::string_view)>& visible,
              const std::function<void(const std::string&)>& temporaryFile) {
    if (command.output.empty())
        throw LabelsError("--output FILE is required");
    // The template database is read only for a project that names its
    // template without embedding it.
    std::optional<Catalogue> catalogue;
    Design design = loadDesign(command.design, [&]() -> const Catalogue& {
        if (!catalogue)
            catalogue = standardCatalogue(command.sheetsFile);
        return *catalogue;
    });

    std::unique_ptr<RecordSource> source;
    if (!command.sequence.empty()) {
        source = openSequence(parseSequence(command.sequence));
    } else if (!command.data.empty()) {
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
    DesignRun run(std::move(design), source.get(), options);
    run.onError = [&](const RecordError& e) {
        std::fprintf(stderr, "tavimo-labels: line %zu: %s\n", e.line, visible(e.message).c_str());
        return !command.stopOnError;
    };
    run.onWarning = [&](const std::string& message) {
        std::fprintf(stderr, "tavimo-labels: warning: %s\n", visible(message).c_str());
    };

    PdfWriter writer(command.output);
    temporaryFile(writer.temporaryPath());
    DesignPage page;
    while (run.nextPage(page))
        writer.addPage(page.width, page.height,
                       [&run, &page](cairo_t* cr) { run.drawPage(cr, page); });
    if (run.stopped())
        return 1;
    if (writer.pages() == 0)
        throw LabelsError("no records in the data: no PDF written");
    writer.finish();
    temporaryFile({});
    return run.failures() > 0 ? 1 : 0;
}

} // namespace tavimo::labels
