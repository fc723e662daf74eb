// Every writer of a file the user names replaces it whole through
// ReplacementFile: the settings file, pictures, vector files and label PDFs,
// alone or in a ReplacementGroup (a batch of pictures).
// One table of writers, one of situations: a new file, a replaced file, a
// link, and failures (a full disk, a write refused by the file size limit, a
// read-only file); after each, the target holds the old or the whole new
// content, keeps its permission bits, and no temporary file is left.
#include <tavimo/replacefile.h>

#include "inifile.h"

#ifdef TAVIMO_TEST_PICTURE_AND_LABELS
#include <tavimo/encoder.h>
#include <tavimo/labels/render.h>
#include <tavimo/picture/imagewriters.h>
#include <tavimo/picture/vectorwriter.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void store(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A writer writes a new content of some ten kilobytes or more to a path and
// throws when it cannot.
struct Writer {
    const char* name;
    std::function<void(const std::string&)> write;
};

std::vector<Writer> writers() {
    std::vector<Writer> list;
    list.push_back({"ReplacementFile", [](const std::string& path) {
                        const std::string bytes(40000, 'n');
                        if (const int error = tavimo::replaceFileContent(path, bytes))
                            throw std::runtime_error(std::strerror(error));
                    }});
    list.push_back({"ReplacementGroup", [](const std::string& path) {
                        tavimo::ReplacementGroup group;
                        tavimo::ReplacementFile file;
                        int error = file.open(path);
                        if (error == 0)
                            error = file.write(std::string(40000, 'g'));
                        if (error == 0)
                            error = group.add(file);
                        if (error == 0)
                            error = group.commit().at(0);
                        if (error != 0)
                            throw std::runtime_error(std::strerror(error));
                    }});
    list.push_back({"settings file", [](const std::string& path) {
                        tavimo::IniChanges changes;
                        for (int i = 0; i < 20; ++i)
                            changes.setString("S", "k" + std::to_string(i), std::string(2000, 'n'));
                        tavimo::IniFile(path).write(changes);
                    }});
#ifdef TAVIMO_TEST_PICTURE_AND_LABELS
    // Noise, which no format compresses much.
    static const tavimo::Picture noise = [] {
        tavimo::Picture p = tavimo::Picture::make(200, 200);
        std::mt19937 random(7);
        for (std::uint8_t& level : p.pixels)
            level = std::uint8_t(random() % 256);
        return p;
    }();
    for (const auto& [format, name] :
         {std::pair{tavimo::ImageFormat::Bmp, "BMP picture"}, {tavimo::ImageFormat::Gif, "GIF picture"},
          {tavimo::ImageFormat::Jpeg, "JPEG picture"}, {tavimo::ImageFormat::Png, "PNG picture"}}) {
        list.push_back({name, [format = format](const std::string& path) {
                            tavimo::writeImage(noise, path, format);
                        }});
    }
    list.push_back({"PNG picture in a group", [](const std::string& path) {
                        tavimo::ReplacementGroup group;
                        tavimo::writeImage(noise, path, tavimo::ImageFormat::Png, &group);
                        if (const int error = group.commit().at(0))
                            throw std::runtime_error(std::strerror(error));
                    }});
    list.push_back({"SVG file", [](const std::string& path) {
                        tavimo::Options options;
                        options.mode = tavimo::Mode::SubsetB;
                        const tavimo::Encoding e =
                            tavimo::Encode(U"Replacement of a vector file", options);
                        tavimo::writeVector(
                            tavimo::vectorLayout(e, tavimo::Mode::SubsetB, true, 1, 36), path,
                            tavimo::ImageFormat::Svg);
                    }});
    list.push_back({"label PDF", [](const std::string& path) {
                        tavimo::labels::PdfWriter writer(path);
                        tavimo::labels::PageDrawing page;
                        page.width = 612;
                        page.height = 792;
                        page.outlines = true;
                        tavimo::labels::LabelDrawing label;
                        label.blank = true;
                        for (int i = 0; i < 30; ++i) {
                            label.rect = {double(i), double(i), 100, 50};
                            page.labels.push_back(label);
                        }
                        for (int i = 0; i < 40; ++i)
                            writer.addPage(page);
                        writer.finish();
                    }});
#endif
    return list;
}

const std::string kOld = "[S]\nold=1\n";

class ReplaceFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavimo-replace-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        savedMask = ::umask(027);
    }
    void TearDown() override {
        ::umask(savedMask);
        if (mounted)
            ::umount2(full.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A folder on a tmpfs of 64 KB filled to the last block, holding the old
    // file; false where this process may not mount one.
    bool fullDisk() {
        full = dir / "full";
        fs::create_directories(full);
        if (!mounted) {
            if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
                return false;
            mounted = true;
        }
        for (const auto& entry : fs::directory_iterator(full))
            fs::remove(entry.path());
        store(full / "target", kOld);
        std::ofstream filler(full / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()))
            ;
        return true;
    }

    fs::path dir;
    fs::path full;
    bool mounted = false;
    mode_t savedMask = 0;
};

TEST_F(ReplaceFile, EveryWriterReplacesWholeOrNotAtAll) {
    enum class Outcome { New, Old };
    struct Situation {
        const char* what;
        Outcome outcome;
    };
    const Situation situations[] = {
        {"new file", Outcome::New},
        {"replaced file keeps its permissions", Outcome::New},
        {"link written through", Outcome::New},
        {"link to a file not there yet", Outcome::New},
        {"full disk", Outcome::Old},
        {"write refused by the file size limit", Outcome::Old},
        {"read-only file", Outcome::Old},
    };
    for (const Writer& writer : writers()) {
        for (const Situation& s : situations) {
            SCOPED_TRACE(std::string(writer.name) + ": " + s.what);
            const std::string what = s.what;
            fs::path folder = dir / "files";
            fs::remove_all(folder);
            fs::create_directories(folder);
            fs::path target = folder / "target";
            fs::path path = target; // the name given to the writer
            std::vector<std::string> names{"target"};
            unsigned mode = 0640;   // a new file: 0666 less the umask 027
            if (what == "new file") {
            } else if (what == "replaced file keeps its permissions") {
                store(target, kOld);
                ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
                mode = 0604;
            } else if (what == "link written through") {
                store(target, kOld);
                ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
                mode = 0600;
                path = folder / "link";
                fs::create_symlink("target", path);
                names = {"link", "target"};
            } else if (what == "link to a file not there yet") {
                path = folder / "link";
                fs::create_symlink("target", path);
                names = {"link", "target"};
            } else if (what == "full disk") {
                if (!fullDisk()) {
                    std::cout << "[ SKIPPED  ] no tmpfs can be mounted here\n";
                    continue;
                }
                folder = full;
                target = path = full / "target";
                names = {"filler", "target"};
                mode = modeOf(target);
            } else if (what == "write refused by the file size limit") {
                store(target, kOld);
                mode = modeOf(target);
            } else if (what == "read-only file") {
                store(target, kOld);
                ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
                mode = 0444;
            }

            bool thrown = false;
            rlimit saved{};
            ::getrlimit(RLIMIT_FSIZE, &saved);
            auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            if (what == "write refused by the file size limit") {
                rlimit limited = saved;
                limited.rlim_cur = 1000;
                ::setrlimit(RLIMIT_FSIZE, &limited);
            }
            try {
                writer.write(path.string());
            } catch (const std::exception&) {
                thrown = true;
            }
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);

            EXPECT_EQ(thrown, s.outcome == Outcome::Old);
            if (s.outcome == Outcome::Old) {
                EXPECT_EQ(load(target), kOld);
            } else {
                EXPECT_NE(load(target), kOld);
                EXPECT_GT(fs::file_size(target), 1000u);
            }
            EXPECT_EQ(modeOf(target), mode);
            if (path != target) {
                EXPECT_TRUE(fs::is_symlink(path));
            }
            EXPECT_EQ(namesIn(folder), names);
        }
    }
}

// A writer that fails half-way (an exception, or an object destroyed before
// commit) leaves the old file and no temporary; the temporary file is named
// while it exists, for a signal handler.
TEST_F(ReplaceFile, AbandonedReplacementLeavesTheOldFile) {
    const fs::path target = dir / "target";
    store(target, kOld);
    try {
        tavimo::ReplacementFile file;
        ASSERT_EQ(file.open(target.string()), 0);
        EXPECT_EQ(file.targetPath(), target.string());
        EXPECT_TRUE(fs::exists(file.temporaryPath()));
        EXPECT_EQ(fs::path(file.temporaryPath()).parent_path(), dir);
        ASSERT_EQ(file.write("half of it"), 0);
        throw std::runtime_error("the writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(load(target), kOld);
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"target"});
}

// A group replaces its targets at commit(), not before; a file that cannot
// take its target's name then is reported, removed, and the others still go
// in place (in two folders); what was never committed is removed.
TEST_F(ReplaceFile, GroupReplacesAtCommit) {
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    store(dir / "a" / "kept", kOld);
    ASSERT_EQ(::chmod((dir / "a" / "kept").c_str(), 0604), 0);
    const fs::path targets[] = {dir / "a" / "blocked", dir / "a" / "kept", dir / "b" / "new"};
    {
        tavimo::ReplacementGroup group;
        for (const fs::path& target : targets) {
            tavimo::ReplacementFile file;
            ASSERT_EQ(file.open(target.string()), 0);
            ASSERT_EQ(file.write("new " + target.filename().string()), 0);
            ASSERT_EQ(group.add(file), 0);
            EXPECT_TRUE(file.temporaryPath().empty());
        }
        EXPECT_EQ(group.size(), 3u);
        // Nothing is in place before the commit; a folder takes one name.
        EXPECT_EQ(load(dir / "a" / "kept"), kOld);
        EXPECT_FALSE(fs::exists(dir / "b" / "new"));
        fs::create_directories(dir / "a" / "blocked" / "inside");
        const std::vector<int> errors = group.commit();
        ASSERT_EQ(errors.size(), 3u);
        EXPECT_NE(errors[0], 0);
        EXPECT_EQ(errors[1], 0);
        EXPECT_EQ(errors[2], 0);
        EXPECT_EQ(group.size(), 0u);
    }
    EXPECT_EQ(load(dir / "a" / "kept"), "new kept");
    EXPECT_EQ(modeOf(dir / "a" / "kept"), 0604u);
    EXPECT_EQ(load(dir / "b" / "new"), "new new");
    EXPECT_EQ(namesIn(dir / "a"), (std::vector<std::string>{"blocked", "kept"}));
    EXPECT_EQ(namesIn(dir / "b"), std::vector<std::string>{"new"});

    {
        tavimo::ReplacementGroup group;
        tavimo::ReplacementFile file;
        ASSERT_EQ(file.open((dir / "b" / "new").string()), 0);
        ASSERT_EQ(file.write("never committed"), 0);
        ASSERT_EQ(group.add(file), 0);
        // A device is written as it is, at once.
        tavimo::ReplacementFile device;
        ASSERT_EQ(device.open("/dev/null"), 0);
        ASSERT_EQ(device.write("bytes"), 0);
        EXPECT_EQ(group.add(device), 0);
        EXPECT_EQ(group.size(), 1u);
    }
    EXPECT_EQ(load(dir / "b" / "new"), "new new");
    EXPECT_EQ(namesIn(dir / "b"), std::vector<std::string>{"new"});

    // A process that may open no more descriptors than the file's own: the
    // group cannot keep one, and the file is replaced at once.
    {
        tavimo::ReplacementGroup group;
        tavimo::ReplacementFile file;
        const int lowest = ::dup(0);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit narrow = saved;
        narrow.rlim_cur = rlim_t(lowest) + 1;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &narrow), 0);
        const int opened = file.open((dir / "b" / "new").string());
        const int written = opened == 0 ? file.write("at once") : opened;
        const int added = written == 0 ? group.add(file) : written;
        ::setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_EQ(added, 0);
        EXPECT_EQ(group.size(), 0u);
    }
    EXPECT_EQ(load(dir / "b" / "new"), "at once");
    EXPECT_EQ(namesIn(dir / "b"), std::vector<std::string>{"new"});
}

// Names that cannot be replaced are refused with the reason, and nothing is
// made; a device is written as it is.
TEST_F(ReplaceFile, Refusals) {
    fs::create_directories(dir / "sub");
    store(dir / "plain", "x");
    fs::create_directories(dir / "locked");
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    const struct {
        fs::path path;
        int error;
    } rows[] = {
        {dir / "sub", EISDIR},
        {dir / "missing" / "x", ENOENT},
        {dir / "plain" / "x", ENOTDIR},
        {dir / "locked" / "x", EACCES},
        {"", ENOENT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        tavimo::ReplacementFile file;
        EXPECT_EQ(file.open(row.path.string()), row.error);
        EXPECT_TRUE(file.temporaryPath().empty());
    }
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"locked", "plain", "sub"}));
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
    EXPECT_EQ(tavimo::replaceFileContent("/dev/null", "bytes"), 0);
}

} // namespace
