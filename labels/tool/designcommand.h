// tavimo-labels --design: a gLabels project's labels written as a PDF.
#pragma once

#include <tavimo/labels/render.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tavimo::labels {

struct DesignCommand {
    std::string design;     // the .glabels project
    std::string sheetsFile; // a user's template file, searched first
    std::string data;       // CSV in the place of the project's merge ("-": standard input)
    std::string sequence;   // or a number sequence
    std::string delimiter;  // ",", ";", "tab" or empty: the project's
    bool noHeader = false;
    std::string output;
    int copies = 1;
    int firstPosition = 1;
    bool outlines = false;
    int dpi = 0;
    double minModule = 0; // points, 0 when not given
    bool stopOnError = false;
};

// Runs the command: messages to standard error through visible (which shows
// control characters); openOutput opens the PDF, called when the first label
// is made, so a run in which no record made a label writes nothing and leaves
// an existing file as it was. Returns the exit status; throws LabelsError for
// a project or data that cannot be used (status 2).
int runDesign(const DesignCommand& command,
              const std::function<std::string(std::string_view)>& visible,
              const std::function<std::unique_ptr<PdfWriter>()>& openOutput);

} // namespace tavimo::labels
