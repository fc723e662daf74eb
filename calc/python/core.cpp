// tavimo128._core: the compiled part of the Python module tavimo128, over
// the C++ encoder. Items that encode go through the encoder directly, from
// the Python strings' own code points to result strings built in place;
// items that fail, and the lists and tables, go through the C interface's
// functions (compiled into this module), so that every status and message is
// the one C programs get.
#include <pybind11/pybind11.h>

#include <tavimo/encoder.h>
#include <tavimo/escapes.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tavimo128.h"

namespace py = pybind11;

namespace {

// The encoder's mode of a C mode value; the values are the enum's order.
tavimo::Mode EncoderMode(int mode) {
    static constexpr tavimo::Mode kModes[] = {
        tavimo::Mode::SubsetA, tavimo::Mode::SubsetB,   tavimo::Mode::SubsetC,  tavimo::Mode::SCC14,
        tavimo::Mode::SSCC18,  tavimo::Mode::AutoSense, tavimo::Mode::Shortest, tavimo::Mode::GS1,
    };
    static_assert(TAVIMO128_MODE_A == 0 && TAVIMO128_MODE_GS1 == 7);
    if (mode < 0 || mode >= int(std::size(kModes)))
        throw py::value_error("tavimo128: unknown mode value");
    return kModes[mode];
}

// One str's characters as code points; false for a lone surrogate, which
// the C interface refuses as invalid UTF-8.
bool ReadText(PyObject* text, std::u32string& out) {
    const Py_ssize_t n = PyUnicode_GET_LENGTH(text);
    const void* data = PyUnicode_DATA(text);
    out.resize(std::size_t(n));
    switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND: {
        const auto* p = static_cast<const Py_UCS1*>(data);
        for (Py_ssize_t i = 0; i < n; ++i)
            out[std::size_t(i)] = p[i];
        return true;
    }
    case PyUnicode_2BYTE_KIND: {
        const auto* p = static_cast<const Py_UCS2*>(data);
        bool valid = true;
        for (Py_ssize_t i = 0; i < n; ++i) {
            out[std::size_t(i)] = p[i];
            valid &= (p[i] & 0xF800) != 0xD800;
        }
        return valid;
    }
    default: {
        const auto* p = static_cast<const Py_UCS4*>(data);
        bool valid = true;
        for (Py_ssize_t i = 0; i < n; ++i) {
            out[std::size_t(i)] = p[i];
            valid &= (p[i] & 0xFFFFF800) != 0xD800;
        }
        return valid;
    }
    }
}

// A new str of code points, of the narrowest kind that holds them.
PyObject* MakeText(std::u32string_view text) {
    char32_t widest = 0;
    for (char32_t c : text)
        widest = std::max(widest, c);
    const Py_UCS4 maxchar = widest < 0x80      ? 0x7F
                            : widest < 0x100   ? 0xFF
                            : widest < 0x10000 ? 0xFFFF
                                               : 0x10FFFF;
    PyObject* out = PyUnicode_New(Py_ssize_t(text.size()), maxchar);
    if (!out)
        throw py::error_already_set();
    void* data = PyUnicode_DATA(out);
    const int kind = PyUnicode_KIND(out);
    for (std::size_t i = 0; i < text.size(); ++i)
        PyUnicode_WRITE(kind, data, Py_ssize_t(i), text[i]);
    return out;
}

// A new str of Latin-1 bytes (font strings: every character is below 256).
PyObject* MakeLatin1(const char* bytes, std::size_t length, bool ascii) {
    PyObject* out = PyUnicode_New(Py_ssize_t(length), ascii ? 0x7F : 0xFF);
    if (!out)
        throw py::error_already_set();
    if (length)
        std::memcpy(PyUnicode_DATA(out), bytes, length);
    return out;
}

py::str Steal(PyObject* object) {
    return py::reinterpret_steal<py::str>(object);
}

// The data as the line under the bars: the str itself, or a plain str of a
// subclass's text.
py::object ExactText(PyObject* text) {
    if (PyUnicode_CheckExact(text))
        return py::reinterpret_borrow<py::object>(text);
    PyObject* exact = PyObject_Str(text);
    if (!exact)
        throw py::error_already_set();
    return Steal(exact);
}

// The UTF-8 bytes of a str, lone surrogates passed through (for the C
// interface, which refuses them).
std::string Utf8(PyObject* text) {
    PyObject* bytes = PyUnicode_AsEncodedString(text, "utf-8", "surrogatepass");
    if (!bytes)
        throw py::error_already_set();
    std::string out(PyBytes_AS_STRING(bytes), std::size_t(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return out;
}

// The encoder set up for one mode and option flags, reusing its buffers
// from item to item.
struct ItemEncoder {
    tavimo::Options options;
    bool escapes = false;
    std::u32string decoded, translated;
    std::string escapeError;
    tavimo::Encoding encoding;

    ItemEncoder(int mode, unsigned flags) {
        options.mode = EncoderMode(mode);
        options.uccEan = flags & TAVIMO128_UCC_EAN;
        options.noQuotes = flags & TAVIMO128_NO_QUOTES;
        options.completeCheckDigit = flags & TAVIMO128_COMPLETE_CHECK_DIGIT;
        options.gs1Unchecked = flags & TAVIMO128_GS1_UNCHECKED;
        escapes = flags & TAVIMO128_ESCAPES;
    }

    // Encodes decoded; false when the item fails (its status and message
    // then come from the C interface).
    bool encode() {
        std::u32string_view text = decoded;
        if (escapes &&
            !tavimo::TranslateEscapes(decoded, options.mode, translated, text, escapeError))
            return false;
        tavimo::Encode(text, options, encoding);
        return encoding.ok;
    }

    // The line under the bars of the shipping codes and GS1-128; the other
    // modes print the data.
    bool ownHumanReadable() const {
        return encoding.shippingCode || options.mode == tavimo::Mode::GS1;
    }
};

// The status and message of an item that failed, as tavimo128_encode_batch
// gives them (the whole message, its control characters written visibly).
py::object Failure(const py::object& errorClass, PyObject* item, int mode, unsigned flags) {
    const std::string bytes = Utf8(item);
    const size_t offsets[2] = {0, bytes.size()};
    std::string text(4 * bytes.size() + 1024, '\0');
    for (;;) {
        unsigned char status = 0;
        size_t done = 0, failed = 0, used = 0;
        const tavimo128_status s = tavimo128_encode_batch(
            bytes.data(), offsets, 1, tavimo128_mode(mode), flags, 0, text.data(), text.size(),
            nullptr, &status, &done, &failed, &used);
        if (s == TAVIMO128_ERROR_BUFFER_TOO_SMALL) {
            text.resize(text.size() * 2);
            continue;
        }
        if (s != TAVIMO128_OK)
            return errorClass(tavimo128_status_text(s), int(s));
        const std::size_t length = std::strlen(text.data());
        return errorClass(py::str(text.data(), length), int(status));
    }
}

py::list Warnings(const tavimo::Encoding& encoding) {
    py::list out;
    for (const std::string& warning : encoding.warnings) {
        const std::string visible = tavimo::VisibleText(warning);
        out.append(py::str(visible.data(), visible.size()));
    }
    return out;
}

// encode(): (font_string, human_readable, sum, checksum_value,
// checksum_char, mod10_digit, warnings), or for data that fails (message,
// status).
py::tuple Encode(py::object data, int mode, unsigned flags) {
    PyObject* item = data.ptr();
    if (!PyUnicode_Check(item))
        throw py::type_error("tavimo128: data must be a str");
    ItemEncoder encoder(mode, flags);
    if (!ReadText(item, encoder.decoded) || !encoder.encode()) {
        // tavimo128_encode's message: the one the window shows, visible.
        const std::string bytes = Utf8(item);
        tavimo128_result result{};
        const tavimo128_status status =
            tavimo128_encode(bytes.data(), bytes.size(), tavimo128_mode(mode), flags, nullptr, 0,
                             nullptr, 0, &result);
        // Returned, not raised: pybind11's error_already_set takes the GIL
        // through a thread state of its own on the way out, which deadlocks
        // in an embedding interpreter that made this thread's state itself
        // (LibreOffice's Python). The Python layer raises it.
        return py::make_tuple(py::str(result.message), int(status));
    }
    const tavimo::Encoding& e = encoder.encoding;
    py::object hr = encoder.ownHumanReadable() ? py::object(Steal(MakeText(e.humanReadableText)))
                                               : ExactText(item);
    return py::make_tuple(Steal(MakeText(e.fontString)), hr, e.sum, e.checksumValue,
                          Steal(MakeText(std::u32string_view(&e.checksumChar, 1))),
                          e.shippingCode ? Steal(MakeText(std::u32string_view(&e.mod10Digit, 1)))
                                         : py::str(""),
                          Warnings(e));
}

// What encode_many keeps of an item that encoded, until the strings are
// built: the font string's place in one buffer, and with fields its numbers
// and line.
struct BatchItem {
    bool ok = false;
    bool ascii = true;
    std::size_t begin = 0, length = 0;
    std::int64_t sum = 0;
    int checksumValue = 0;
    char32_t checksumChar = 0, mod10Digit = 0;
    bool shippingCode = false;
    std::u32string humanReadable; // with fields, for the modes with a line of their own
    bool ownHumanReadable = false;
};

// encode_many(): the font strings (or with fields the tuples of BatchResult)
// of a list or tuple of str, failures as errorClass values. The items go in
// chunks: the encoding of a chunk runs without the GIL, its items held by a
// reference each meanwhile, into buffers that stay warm in the cache from
// chunk to chunk; then the chunk's strings are built.
py::list EncodeMany(py::object items, int mode, unsigned flags, bool fields, py::object errorClass,
                    py::object batchResult) {
    py::object sequence = py::reinterpret_steal<py::object>(
        PySequence_Fast(items.ptr(), "tavimo128: encode_many takes a list of items"));
    if (!sequence)
        throw py::error_already_set();
    const std::size_t count = std::size_t(PySequence_Fast_GET_SIZE(sequence.ptr()));
    const auto typeError = [](std::size_t i, PyObject* item) {
        const bool binary = PyBytes_Check(item) || PyByteArray_Check(item);
        // A pybind11 exception sets the error without error_already_set (see Encode).
        throw py::type_error("tavimo128: item " + std::to_string(i) + " is a " +
                             Py_TYPE(item)->tp_name + ", not a str" +
                             (binary ? " (decode it first)" : ""));
    };
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* item = PySequence_Fast_GET_ITEM(sequence.ptr(), Py_ssize_t(i));
        if (!PyUnicode_Check(item))
            typeError(i, item);
    }

    PyObject* out = PyList_New(Py_ssize_t(count));
    if (!out)
        throw py::error_already_set();
    py::list list = py::reinterpret_steal<py::list>(out);
    py::str empty("");
    constexpr std::size_t kChunk = 2048;
    ItemEncoder encoder(mode, flags);
    std::vector<BatchItem> results(std::min(count, kChunk));
    std::string fontStrings;
    std::vector<py::object> chunk(std::min(count, kChunk));
    for (std::size_t first = 0; first < count; first += kChunk) {
        const std::size_t n = std::min(kChunk, count - first);
        // Another thread may change a list between chunks.
        if (std::size_t(PySequence_Fast_GET_SIZE(sequence.ptr())) != count)
            throw py::value_error("tavimo128: the list of items changed size during encode_many");
        PyObject* texts[kChunk];
        for (std::size_t k = 0; k < n; ++k) {
            PyObject* item = PySequence_Fast_GET_ITEM(sequence.ptr(), Py_ssize_t(first + k));
            if (!PyUnicode_Check(item))
                typeError(first + k, item);
            chunk[k] = py::reinterpret_borrow<py::object>(item);
            texts[k] = item;
        }
        {
            py::gil_scoped_release release;
            fontStrings.clear();
            for (std::size_t k = 0; k < n; ++k) {
                BatchItem& r = results[k];
                r.ok = ReadText(texts[k], encoder.decoded) && encoder.encode();
                if (!r.ok)
                    continue;
                const tavimo::Encoding& e = encoder.encoding;
                r.begin = fontStrings.size();
                r.length = e.fontString.size();
                fontStrings.resize(r.begin + r.length);
                char* p = fontStrings.data() + r.begin;
                char32_t high = 0;
                for (char32_t c : e.fontString) {
                    *p++ = char(c);
                    high |= c;
                }
                r.ascii = high < 0x80;
                if (fields) {
                    r.sum = e.sum;
                    r.checksumValue = e.checksumValue;
                    r.checksumChar = e.checksumChar;
                    r.shippingCode = e.shippingCode;
                    r.mod10Digit = e.mod10Digit;
                    r.ownHumanReadable = encoder.ownHumanReadable();
                    if (r.ownHumanReadable)
                        r.humanReadable = e.humanReadableText;
                }
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            const BatchItem& r = results[k];
            PyObject* item = texts[k];
            PyObject* value;
            if (!r.ok) {
                py::object error = Failure(errorClass, item, mode, flags);
                value = fields
                            ? batchResult(empty, empty, 0, 0, empty, empty, error).release().ptr()
                            : error.release().ptr();
            } else if (!fields) {
                value = MakeLatin1(fontStrings.data() + r.begin, r.length, r.ascii);
            } else {
                py::str font = Steal(MakeLatin1(fontStrings.data() + r.begin, r.length, r.ascii));
                py::object hr = r.ownHumanReadable ? py::object(Steal(MakeText(r.humanReadable)))
                                                   : ExactText(item);
                value = batchResult(
                            font, hr, r.sum, r.checksumValue,
                            Steal(MakeText(std::u32string_view(&r.checksumChar, 1))),
                            r.shippingCode
                                ? py::object(Steal(MakeText(std::u32string_view(&r.mod10Digit, 1))))
                                : py::object(empty),
                            py::none())
                            .release()
                            .ptr();
            }
            PyList_SET_ITEM(out, Py_ssize_t(first + k), value);
        }
    }
    return list;
}

py::tuple Names(const char* (*name)(size_t)) {
    py::list out;
    for (size_t i = 0; const char* n = name(i); ++i)
        out.append(py::str(n));
    return py::tuple(out);
}

} // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The compiled part of tavimo128: the encoder itself.";
    m.def(
        "version", [] { return std::string(tavimo128_version()); },
        "The library's version, such as \"7.3\".");
    m.def("modes", [] { return Names([](size_t i) { return tavimo128_mode_name(int(i)); }); });
    m.def("options", [] { return Names(tavimo128_option_name); });
    m.def("special_names", [] { return Names(tavimo128_special_name); });
    m.def("mode_from_name",
          [](const std::string& name) { return tavimo128_mode_from_name(name.c_str()); });
    m.def("option_from_name",
          [](const std::string& name) { return tavimo128_option_from_name(name.c_str()); });
    m.def("status_text", [](int status) { return std::string(tavimo128_status_text(status)); });
    m.def("face_name", [](int mode, unsigned flags, char height) {
        char buffer[64];
        const tavimo128_status status =
            tavimo128_face_name(tavimo128_mode(mode), flags, height, buffer, sizeof buffer);
        return py::make_tuple(int(status), py::str(status == TAVIMO128_OK ? buffer : ""));
    });
    m.def("special_character", [](int mode, const std::string& name) {
        char buffer[16];
        tavimo128_result result{};
        const tavimo128_status status = tavimo128_special_character(
            tavimo128_mode(mode), name.c_str(), buffer, sizeof buffer, &result);
        return py::make_tuple(int(status),
                              py::str(status == TAVIMO128_OK ? buffer : result.message));
    });
    m.def("encode", &Encode);
    m.def("encode_many", &EncodeMany);
}
