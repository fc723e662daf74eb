#include <tavimo/replacefile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo {

namespace {

// The folder part of path with its slash ("" for a name in the working folder).
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a write to path ends in: path itself unless it is a symbolic link,
// else the file the link names, followed through every link. A link to a file
// that does not exist yet resolves to the name the file will get.
int resolveLinks(const std::string& path, std::string& resolved) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            resolved = current;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = current;
            return 0;
        }
        if (char* real = ::realpath(current.c_str(), nullptr)) {
            resolved = real;
            std::free(real);
            return 0;
        }
        if (errno != ENOENT)
            return errno;
        // A dangling link: follow its text one step.
        std::string text(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
        if (n < 0)
            return errno;
        text.resize(std::size_t(n));
        current = !text.empty() && text.front() == '/' ? text : folderOf(current) + text;
    }
    return ELOOP;
}

// Whether an existing file or folder may be written: access() must allow it and
// at least one write permission bit must be set, which matters to a privileged
// user, for whom access() allows everything.
bool mayWrite(const std::string& path, const struct stat& st) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::access(path.empty() ? "." : path.c_str(), W_OK) == 0;
}

std::string randomSuffix() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}() ^
                                           (std::uint64_t(::getpid()) << 32)};
    std::string suffix(8, 'x');
    for (char& c : suffix)
        c = kLetters[generator() % (sizeof kLetters - 1)];
    return suffix;
}

// The last step of replacing a file, after its content is durable: when error
// is 0 the temporary file is renamed over the target; when error is not 0, or
// the rename fails, the temporary file is removed and the target is as it was.
// Returns error, or the rename's errno value.
int placeOrDrop(int error, const std::string& temporary, const std::string& target) {
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: the rename has happened already
        ::close(fd);
    }
}

} // namespace

ReplacementFile::~ReplacementFile() {
    abandon();
}

int ReplacementFile::open(const std::string& path) {
    abandon();
    if (path.empty())
        return ENOENT;
    if (const int error = resolveLinks(path, target_))
        return error;
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode)) {
            // A device or pipe cannot be replaced: it is written as it is.
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0)
                return errno;
            direct_ = true;
            return 0;
        }
        if (!mayWrite(target_, st))
            return EACCES;
        replacing_ = true;
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
    } else if (errno != ENOENT) {
        return errno;
    }
    const std::string folder = folderOf(target_);
    struct stat folderStatus {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &folderStatus) != 0)
        return errno;
    if (!S_ISDIR(folderStatus.st_mode))
        return ENOTDIR;
    if (!mayWrite(folder, folderStatus))
        return EACCES;

    // A hidden name beside the target; O_EXCL makes sure it is a new file of
    // ours, and the mode 0666 is narrowed by the umask as for any new file.
    std::string base = "." + target_.substr(folder.size());
    if (base.size() > 200)
        base.resize(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + base + "." + randomSuffix();
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = std::move(name);
            break;
        }
        if (errno != EEXIST)
            return errno;
    }
    if (fd_ < 0)
        return EEXIST;
    if (replacing_) {
        // The owner first: changing it may clear set-id bits that fchmod
        // restores. Only a privileged user may give a file away; others keep
        // their own user and group.
        if (::fchown(fd_, owner_, group_) != 0) {
        }
        if (::fchmod(fd_, mode_) != 0) {
            const int error = errno;
            abandon();
            return error;
        }
    }
    return 0;
}

std::FILE* ReplacementFile::stream() {
    if (!stream_ && fd_ >= 0)
        stream_ = ::fdopen(fd_, "wb");
    return stream_;
}

int ReplacementFile::write(std::string_view bytes) {
    if (fd_ < 0)
        return EBADF;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        bytes.remove_prefix(std::size_t(n));
    }
    return 0;
}

int ReplacementFile::closeFile(bool sync) {
    int error = 0;
    if (stream_) {
        if (std::fflush(stream_) != 0)
            error = errno;
        else if (std::ferror(stream_))
            error = EIO;
    }
    if (error == 0 && sync && !direct_ && ::fsync(fd_) != 0)
        error = errno;
    const int closed = stream_ ? std::fclose(stream_) : ::close(fd_);
    if (closed != 0 && error == 0)
        error = errno;
    stream_ = nullptr;
    fd_ = -1;
    return error;
}

int ReplacementFile::commit() {
    if (fd_ < 0)
        return EBADF;
    int error = closeFile(true);
    if (direct_) {
        direct_ = false;
        return error;
    }
    error = placeOrDrop(error, temporary_, target_);
    temporary_.clear();
    if (error == 0)
        syncFolder(folderOf(target_));
    return error;
}

void ReplacementFile::abandon() noexcept {
    const int saved = errno;
    if (stream_)
        std::fclose(stream_);
    else if (fd_ >= 0)
        ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    direct_ = false;
    replacing_ = false;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    errno = saved;
}

ReplacementGroup::~ReplacementGroup() {
    for (const Pending& file : pending_) {
        ::close(file.fd);
        ::unlink(file.temporary.c_str());
    }
}

int ReplacementGroup::add(ReplacementFile& file) {
    if (file.fd_ < 0)
        return EBADF;
    if (file.direct_)
        return file.commit();
    // A second descriptor of the same open file: commit() syncs through it and
    // learns of any error writing the file back since it was opened. Without
    // one (the process has all it may open) the file is replaced at once.
    const int kept = ::dup(file.fd_);
    if (kept < 0)
        return file.commit();
    if (const int error = file.closeFile(false)) {
        ::close(kept);
        file.abandon(); // removes the temporary file
        return error;
    }
    pending_.push_back({kept, std::move(file.temporary_), file.target_});
    file.temporary_.clear();
    return 0;
}

std::vector<int> ReplacementGroup::commit() {
    // One sync of each file system the files are on writes them all back at
    // once; the sync of each file after it has nothing left to write and
    // reports that file's own errors.
    std::vector<dev_t> synced;
    for (const Pending& file : pending_) {
        struct stat st {};
        if (::fstat(file.fd, &st) == 0 &&
            std::find(synced.begin(), synced.end(), st.st_dev) == synced.end()) {
            ::syncfs(file.fd);
            synced.push_back(st.st_dev);
        }
    }
    std::vector<int> errors(pending_.size(), 0);
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const Pending& file = pending_[i];
        if (::fsync(file.fd) != 0)
            errors[i] = errno;
        if (::close(file.fd) != 0 && errors[i] == 0)
            errors[i] = errno;
        errors[i] = placeOrDrop(errors[i], file.temporary, file.target);
        if (errors[i] != 0)
            continue;
        std::string folder = folderOf(file.target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    pending_.clear();
    for (const std::string& folder : folders)
        syncFolder(folder);
    return errors;
}

int replaceFileContent(const std::string& path, std::string_view bytes) {
    ReplacementFile file;
    if (const int error = file.open(path))
        return error;
    if (const int error = file.write(bytes))
        return error;
    return file.commit();
}

} // namespace tavimo
