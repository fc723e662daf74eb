// An INI file read and written one key at a time, with the semantics of the
// Windows profile-string functions that the settings and the tips rely on.
//
// File format
// - Texts pass in and out as UTF-8. A file that is valid UTF-8, or starts with
//   the UTF-8 byte order mark, is UTF-8 (in the second case invalid bytes are
//   carried along untouched). Any other file, such as one written by the
//   Windows program in its ANSI code page, is read as Windows-1252 (its five
//   undefined bytes as the C1 controls of the same numbers) and written back
//   in Windows-1252, so every byte the write does not replace stays as it was;
//   only a value holding a character that Windows-1252 lacks turns the whole
//   file into UTF-8, so that nothing is lost. Lines end in LF or CRLF; a UTF-8
//   byte order mark at the start of the file is skipped when parsing and kept
//   when writing.
// - A line whose first non-blank character is "[" and that holds a "]" opens a
//   section; the name is the text between the "[" and the last "]", blanks
//   trimmed. A line whose first non-blank character is ";" is a comment. Any
//   other line holding "=" is a key line: the key is the text before the first
//   "=", the value the text after it, both with blanks (space, tab, CR, VT, FF)
//   trimmed. Every other line is kept as it is and means nothing.
// - Section and key names compare without regard to ASCII case; surrounding
//   blanks of the names passed in are ignored. The first section of a name is
//   the only one used, and within it the first line of a key. Key lines before
//   the first section header belong to no section and are never found.
//
// Reading
// - IniDocument (below) reads the file once and answers from memory; IniFile
//   reads it from disk anew at every call, through an IniDocument, so nothing
//   is cached and several programs may share the file. A missing or
//   unreadable file reads as empty.
// - readString drops one pair of enclosing quotation marks ('...' or "...",
//   the same at both ends) and returns at most 2047 bytes, cut at a UTF-8
//   character boundary (from a Windows-1252 file at most 2047 characters, its
//   own bytes). readInteger reads that text as a decimal number with an
//   optional sign, or as hexadecimal digits after "0x" or "0X"; anything else,
//   trailing characters, and numbers outside the range of int give the
//   default. readBool is readInteger with the default 1 or 0, and any number
//   other than 0 is true.
// - sectionExists is true when the section holds at least one key line.
// - entries lists the keys of a section in file order, each with its value as
//   the file spells it (blanks trimmed, quotation marks and length kept) and
//   decoded as readString decodes it (UTF-8 out, also from a Windows-1252
//   file), so that writing them elsewhere reads back the same. A key that
//   repeats is listed once, with its first value, the one readString finds.
//
// Writing
// - An existing key line is replaced in place: its text up to the start of the
//   old value (the key's own spelling, indentation and the blanks around "=")
//   is kept and followed by the new value. A missing key is added as
//   "key=value" after the last key line of its section (directly after the
//   header when the section has none), which keeps trailing blank lines and
//   comments below it. A missing section is added at the end of the file,
//   after one blank line separating it from the text before it. A missing file
//   is created. Every other line stays byte for byte as it was, except that a
//   last line without a line end gets one when a line goes after it. New lines
//   use the file's line ending (that of its first line; LF for a new file).
// - Line breaks in the section, key or value would break the line structure of
//   the file and are written as blanks. Keys holding "=" or starting with ";"
//   or "[" cannot be read back, as on Windows.
// - Integers are written in decimal with "-" when negative, booleans as "1" or
//   "0".
// - The new contents go to a temporary file in the same folder, which is
//   flushed to disk and then renamed over the file, so the file is never left
//   half written. The file keeps its permission bits (and its owner, where
//   allowed). When the file is a symbolic link, the file it points to is
//   replaced and the link kept.
// - A file that may not be written fails even though the rename would succeed:
//   a file counts as read-only when access(W_OK) refuses it or when none of its
//   write permission bits is set. The second rule gives the read-only attribute
//   of Windows to a privileged user (root passes every access() check). The
//   folder is judged the same way; a missing folder fails too.
// - write(IniChanges) writes many keys in one go: the file is read once, the
//   changes are made in their order exactly as writeString would make them one
//   after the other, and the result replaces the file once, so either every
//   change lands or none does.
// - A write that fails for any reason throws IniWriteError, leaves the file as
//   it was and removes the temporary file.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavimo {

// A failed write; what() is "Unable to write to " followed by the file's full
// path.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const std::filesystem::path& fullPath);
};

// Keys to write together with IniFile::write or IniDocument::write.
class IniChanges {
public:
    IniChanges& setString(std::string_view section, std::string_view key, std::string_view value);
    IniChanges& setInteger(std::string_view section, std::string_view key, int value);
    IniChanges& setBool(std::string_view section, std::string_view key, bool value);
    bool empty() const { return changes_.empty(); }

private:
    friend class IniDocument;
    struct Change {
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<Change> changes_;
};

// The file on disk, one call at a time: a thin layer over IniDocument. Each
// read reads the file anew (an IniDocument of it as it is now), each write
// stores its changes at once (as IniDocument::save stores them).
class IniFile {
public:
    // Only remembers the path; the disk is touched by the reads and writes.
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    int readInteger(std::string_view section, std::string_view key, int def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    bool sectionExists(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    // Every change, or none on failure (IniWriteError).
    void write(const IniChanges& changes);

private:
    std::filesystem::path path_;
};

// The file as one document in memory, the one reader of the format: parsed
// once when it is made, the reads answered from memory, the writes kept as
// pending changes and made in memory exactly as they are made on disk (so a
// read after a write sees what the file would read back after saving, and a
// Windows-1252 file stays one until a value needs UTF-8). save() stores every
// pending change in one write: the file is read once more and the changes are
// made on it in their order, so keys that another program (tavimo-setup)
// wrote meanwhile stay, and the file is replaced in one atomic step.
class IniDocument {
public:
    // Reads the file; a missing or unreadable file is an empty document.
    explicit IniDocument(std::filesystem::path path);
    ~IniDocument();
    IniDocument(IniDocument&&) noexcept;
    IniDocument& operator=(IniDocument&&) noexcept;

    const std::filesystem::path& path() const { return path_; }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    int readInteger(std::string_view section, std::string_view key, int def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    bool sectionExists(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    // Changes in memory only; save() stores them.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void write(const IniChanges& changes);

    bool modified() const { return !pending_.empty(); }
    // Stores the pending changes in one write (nothing when there are none)
    // and reads the file anew. A failure throws IniWriteError, leaves the file
    // as it was and keeps the changes pending.
    void save();
    // Reads the file anew (after another program changed it) and makes the
    // pending changes on it again.
    void reload();
    // How many times save() has written the file.
    int saves() const { return saves_; }

private:
    friend class IniFile;
    struct Parsed;
    // Makes changes on the file on disk in one write (the writing rules
    // above); throws IniWriteError.
    static void store(const std::filesystem::path& path, const IniChanges& changes);
    void apply(std::string_view section, std::string_view key, std::string_view value);

    std::filesystem::path path_;
    std::unique_ptr<Parsed> parsed_;
    IniChanges pending_;
    int saves_ = 0;
};

} // namespace tavimo
