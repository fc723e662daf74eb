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
#include <vector>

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
    friend class ReplacementGroup;
    // Flushes the stream, syncs the file when sync is set, and closes it.
    // Returns 0 or the first errno value.
    int closeFile(bool sync);

    std::string target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    int fd_ = -1;
    bool direct_ = false;       // a device or pipe, written in place
    bool replacing_ = false;    // the target exists: keep its mode
    unsigned mode_ = 0;         // the target's permission bits
    unsigned owner_ = 0, group_ = 0;
};

// Files replaced together, for a program that writes many of them (a batch of
// pictures): each is written as a ReplacementFile and handed to the group,
// which makes them all durable with one sync of their file system instead of
// one sync a file, then renames each over its target and syncs their folders
// once. A file is whole under its target's name or not there at all, as with
// commit(); what changes is that its target is replaced at the group's
// commit(), not when the file is added, and that each file keeps a descriptor
// open until then. Files not committed are removed when the group goes away.
class ReplacementGroup {
public:
    ReplacementGroup() = default;
    // Removes the temporary files of what was not committed.
    ~ReplacementGroup();
    ReplacementGroup(const ReplacementGroup&) = delete;
    ReplacementGroup& operator=(const ReplacementGroup&) = delete;

    // Flushes and closes file (not synced yet) and takes it over: file is then
    // as after its own commit(). Returns 0 or the errno value of the flush or
    // close, when the temporary file is removed and nothing is added. A target
    // written directly (a device, a pipe) is complete at once, and so is a file
    // when the process may open no more descriptors (it is committed alone).
    int add(ReplacementFile& file);
    // The files waiting for commit().
    std::size_t size() const { return pending_.size(); }

    // Syncs the files' file systems, renames each file over its target and
    // syncs the folders. Returns an errno value for each file in the order
    // they were added: 0 when it replaced its target; else it was removed and
    // its target is as it was. The group is empty afterwards.
    std::vector<int> commit();

private:
    struct Pending {
        int fd; // the file, open for its sync
        std::string temporary;
        std::string target;
    };
    std::vector<Pending> pending_;
};

// Writes bytes as the whole new content of path through a ReplacementFile.
// Returns 0 or the errno value.
int replaceFileContent(const std::string& path, std::string_view bytes);

} // namespace tavimo
