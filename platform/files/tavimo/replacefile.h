// Replacing a file whole. Every program that writes a file the user names
// (the settings file, pictures, vector files, label PDFs) writes it through a
// ReplacementFile:
//
// - The new content goes into a temporary file in the target's folder, made
//   with O_CREAT | O_EXCL under an unpredictable name (no other file can be
//   taken over, and the process's umask is never changed). commit() flushes
//   and syncs it and renames it over the target in one step.
// - Until then the target is untouched: when anything fails (a full disk, an
//   exception, an object destroyed without commit()), the temporary file is
//   removed and the old file stays whole.
// - A replaced file keeps its permission bits (and its owner and group where
//   the user may keep them); a new file gets 0666 less the umask, as any file
//   the program creates.
// - A symbolic link is written through: the link stays and the file it names
//   (resolved with realpath, or the link's text when it names no file yet)
//   gets the new content.
// - A target that exists but is not a regular file (a device, a pipe:
//   /dev/stdout) is written to directly, as it cannot be replaced.
// - An existing file without write permission is refused (EACCES) as writing
//   it in place would be, for a privileged user too.
//
// Errors are errno values: 0 is success. The messages are the caller's.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tavimo {

class ReplacementFile {
public:
    ReplacementFile() = default;
    // Abandons an uncommitted file: the temporary is closed and removed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Prepares to replace path: resolves a link and makes the temporary file.
    // Returns 0 or the errno value of the failure.
    int open(const std::string& path);

    // The file the content ends up in (the link's target for a link).
    const std::string& targetPath() const { return target_; }
    // The temporary file being written, empty when none is (not opened yet,
    // committed, abandoned, or a device written directly). For a signal
    // handler that removes it.
    const std::string& temporaryPath() const { return temporary_; }
    // Whether the target is a device or pipe, written in place (nothing can
    // be rolled back then).
    bool writesDirectly() const { return direct_; }
    // The open descriptor, -1 when none is open.
    int descriptor() const { return fd_; }
    // A stdio stream on the descriptor, owned by this object (commit flushes
    // and closes it). Null, with errno set, when it cannot be made.
    std::FILE* stream();

    // Writes all of bytes to the descriptor (use either this or stream()).
    // Returns 0 or the errno value (ENOSPC for a write that made no progress).
    int write(std::string_view bytes);

    // Flushes, syncs and closes the file and renames it over the target.
    // Returns 0 or the errno value; on failure the temporary file is removed
    // and the target is as it was.
    int commit();
    // Closes and removes the temporary file, leaving the target as it was.
    void abandon() noexcept;

private:
    std::string target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    int fd_ = -1;
    bool direct_ = false;       // a device or pipe, written in place
    bool replacing_ = false;    // the target exists: keep its mode
    unsigned mode_ = 0;         // the target's permission bits
    unsigned owner_ = 0, group_ = 0;
};

// Writes bytes as the whole new content of path through a ReplacementFile.
// Returns 0 or the errno value.
int replaceFileContent(const std::string& path, std::string_view bytes);

} // namespace tavimo
