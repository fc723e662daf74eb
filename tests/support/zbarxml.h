// zbarimg --xml output read back: the data zbarimg found in each file.
#pragma once

#include <map>
#include <string>

namespace tavimo_test {

// The data read from each file, by the file name of its <source href='...'>.
inline std::map<std::string, std::string> ZbarXmlResults(const std::string& xml) {
    std::map<std::string, std::string> found;
    std::size_t at = 0;
    std::string source;
    while (true) {
        const std::size_t s = xml.find("<source href='", at);
        const std::size_t d = xml.find("<![CDATA[", at);
        if (s == std::string::npos && d == std::string::npos)
            break;
        if (s != std::string::npos && (d == std::string::npos || s < d)) {
            const std::size_t end = xml.find('\'', s + 14);
            source = xml.substr(s + 14, end - s - 14);
            at = end;
        } else {
            const std::size_t end = xml.find("]]>", d);
            found[source] = xml.substr(d + 9, end - d - 9);
            at = end;
        }
    }
    return found;
}

} // namespace tavimo_test
