#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <future>
#include <thread>

#include "TempFolder.h"
#include "platform/ManualClock.h"
#include "support/TestSeams.h"
#include "utils/ProcessUtils.h"
#include "utils/StringUtils.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::wstring wide(const fs::path& path) { return StringUtils::fromUTF8String(path.string()); }

std::wstring upperAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return text;
}

void writeFile(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "content";
}

std::wstring ownImageName() {
    return StringUtils::fromUTF8String(fs::read_symlink("/proc/self/exe").filename().string());
}

// A child process that holds each given file open on a descriptor of its
// own (3, 4, ...) and then sleeps as "sleep", until the test ends it.
class HoldingChild {
  public:
    explicit HoldingChild(const std::vector<fs::path>& files,
                          const std::string& preload = std::string()) {
        std::string script = "exec";
        for (std::size_t i = 0; i < files.size(); ++i) {
            script += " " + std::to_string(3 + i) + "<\"${" + std::to_string(i + 1) + "}\"";
        }
        script += "; echo ready; exec sleep 60";
        std::vector<std::string> arguments = {"sh", "-c", script, "sh"};
        for (const auto& file : files) arguments.push_back(file.string());
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("LD_PRELOAD=", 0) != 0) environment.emplace_back(*e);
        }
        if (!preload.empty()) environment.push_back("LD_PRELOAD=" + preload);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        const int failed =
            posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (failed != 0) {
            close(pipeEnds[0]);
            throw std::runtime_error("spawn");
        }
        std::string line;
        char c;
        while (read(pipeEnds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        close(pipeEnds[0]);
        ready = line == "ready";
        // "ready" is written before the final exec: wait until the image is sleep.
        for (int i = 0; i < 2000 && imageName() != "sleep"; ++i) usleep(1000);
    }
    ~HoldingChild() {
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
    }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    std::string imageName() const { return imagePath().filename().string(); }
    fs::path imagePath() const {
        std::error_code error;
        return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    }

    pid_t pid = -1;
    bool ready = false;
};

class ProcessUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = temp.root / "Sync" / "Folder";
        heldDirectly = folder / "a.txt";
        heldTwice = folder / "Sub" / "b.txt";
        inSibling = temp.root / "Sync" / "Folder (1)" / "c.txt";
        outside = temp.root / "Sync" / "Other" / "d.txt";
        // Deeper than the 260 characters of the original platform's buffers.
        fs::path deep = folder;
        for (int i = 0; i < 4; ++i) deep /= std::string(80, static_cast<char>('k' + i));
        longPath = deep / "long.txt";
        for (const auto& file : {heldDirectly, heldTwice, inSibling, outside, longPath}) {
            writeFile(file);
        }
    }

    std::size_t countEntries(const ProcessPathMap& map, const fs::path& key,
                             const std::wstring& image) {
        std::size_t n = 0;
        const auto [begin, end] = map.equal_range(wide(key));
        for (auto it = begin; it != end; ++it) n += it->second == image ? 1 : 0;
        return n;
    }

    TempFolder temp;
    fs::path folder, heldDirectly, heldTwice, inSibling, outside, longPath;
    test_support::TestSeams seams;
};

TEST_F(ProcessUtilsTest, FindsFilesAnotherProcessHoldsUnderTheFolder) {
    HoldingChild child({heldDirectly, heldTwice, heldTwice, inSibling, outside, longPath});
    ASSERT_TRUE(child.ready);
    ASSERT_EQ(child.imageName(), "sleep");

    ProcessPathMap found;
    // Given in other case; the keys keep the case of the files themselves.
    ASSERT_TRUE(ProcessUtils::findProcessesUsingPath(upperAscii(wide(folder)), found));

    EXPECT_EQ(countEntries(found, heldDirectly, L"sleep"), 1u);
    EXPECT_EQ(countEntries(found, heldTwice, L"sleep"), 2u);
    // No separator is required after the folder, so its sibling "Folder (1)" matches too.
    EXPECT_EQ(countEntries(found, inSibling, L"sleep"), 1u);
    EXPECT_EQ(countEntries(found, longPath, L"sleep"), 1u);
    EXPECT_EQ(found.count(wide(outside)), 0u);
    EXPECT_EQ(found.size(), 5u);
}

TEST_F(ProcessUtilsTest, SameFileHeldByTwoProcessesGivesTwoEntries) {
    HoldingChild first({heldDirectly});
    HoldingChild second({heldDirectly});
    ASSERT_TRUE(first.ready && second.ready);
    ProcessPathMap found;
    ASSERT_TRUE(ProcessUtils::findProcessesUsingPath(wide(folder), found));
    EXPECT_EQ(countEntries(found, heldDirectly, L"sleep"), 2u);
}

// The full path of the C maths library this program runs with.
fs::path mathLibrary() {
    void* cosine = dlsym(RTLD_DEFAULT, "cos");
    Dl_info info{};
    if (cosine == nullptr || dladdr(cosine, &info) == 0 || info.dli_fname == nullptr) return {};
    return fs::canonical(info.dli_fname);
}

TEST_F(ProcessUtilsTest, ModulesLoadedFromUnderTheFolderAreReported) {
    const fs::path system = mathLibrary();
    ASSERT_FALSE(system.empty());
    const fs::path copy = folder / "Lib" / "LibMaths.so";
    fs::create_directories(copy.parent_path());
    fs::copy_file(system, copy);
    HoldingChild child({}, copy.string());
    ASSERT_TRUE(child.ready);

    ProcessPathMap modules;
    EXPECT_TRUE(ProcessUtils::scanModulesForPath(upperAscii(wide(folder)), modules));
    // Below the folder: lower case, relative to it, beginning with the separator.
    const auto below = modules.equal_range(L"/lib/libmaths.so");
    ASSERT_EQ(std::distance(below.first, below.second), 1);
    EXPECT_EQ(below.first->second, wide(child.imagePath()));

    // The module's own path: its lower-case file name.
    modules.clear();
    EXPECT_TRUE(ProcessUtils::scanModulesForPath(upperAscii(wide(copy)), modules));
    ASSERT_EQ(modules.count(L"libmaths.so"), 1u);
    EXPECT_EQ(modules.find(L"libmaths.so")->second, wide(child.imagePath()));

    // Through the whole search the image becomes its file name.
    ProcessPathMap found;
    ASSERT_TRUE(ProcessUtils::findProcessesUsingPath(wide(folder), found));
    ASSERT_EQ(found.count(L"/lib/libmaths.so"), 1u);
    EXPECT_EQ(found.find(L"/lib/libmaths.so")->second, L"sleep");
}

TEST_F(ProcessUtilsTest, HandleOfAnotherProcessIsNeverReadInThisProcess) {
    // A process that has ended: its descriptor numbers mean nothing here.
    pid_t gone = -1;
    char program[] = "true";
    char* argv[] = {program, nullptr};
    ASSERT_EQ(posix_spawnp(&gone, "true", nullptr, nullptr, argv, environ), 0);
    int status;
    ASSERT_EQ(waitpid(gone, &status, 0), gone);

    const int ours = open(heldDirectly.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(ours, 0);
    const platform::SystemHandleList handles = {{gone, ours}, {getpid(), ours}};
    ProcessPathMap found;
    EXPECT_TRUE(ProcessUtils::scanHandlesForPath(wide(folder), found, handles));
    close(ours);

    // Only our own handle, against our own image.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->first, wide(heldDirectly));
    EXPECT_EQ(found.begin()->second, ownImageName());
}

TEST_F(ProcessUtilsTest, UnreadableProcessTableLeavesTheMapUnchanged) {
    seams.setProcessTableRoot((temp.root / "no-such-table").string());
    ProcessPathMap found = {{L"kept", L"entry"}};
    EXPECT_FALSE(ProcessUtils::findProcessesUsingPath(L"", found));
    seams.setProcessTableRoot("");
    EXPECT_EQ(found, (ProcessPathMap{{L"kept", L"entry"}}));
}

TEST_F(ProcessUtilsTest, FoundNothingIsStillSuccess) {
    ProcessPathMap found;
    EXPECT_TRUE(ProcessUtils::findProcessesUsingPath(wide(outside.parent_path()), found));
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(ProcessUtils::scanHandlesForPath(L"", found, {}));
    EXPECT_TRUE(found.empty());
}

// Scripted handle resolution: descriptor number -> path, over this process's
// id so that the image name can be read.
struct ScriptedResolver {
    static inline std::map<int, std::string> paths;
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline int hangOn = -1;  // the descriptor whose resolution blocks
    static inline bool hanging = false;
    static inline bool released = false;
    static inline bool returned = false;
    static inline std::map<int, int> calls;

    static bool resolve(const platform::HandleEntry& entry, std::string& path) {
        std::unique_lock lock(mutex);
        ++calls[entry.handle];
        if (entry.handle == hangOn) {
            hanging = true;
            changed.notify_all();
            changed.wait(lock, [] { return released; });
            returned = true;
            changed.notify_all();
        }
        const auto it = paths.find(entry.handle);
        if (it == paths.end()) return false;
        path = it->second;
        return true;
    }

    static void reset(std::map<int, std::string> newPaths) {
        std::lock_guard lock(mutex);
        paths = std::move(newPaths);
        hangOn = -1;
        hanging = released = returned = false;
        calls.clear();
    }
};

class ScriptedHandleScanTest : public ::testing::Test {
  protected:
    void SetUp() override { seams.setHandlePathFunction(&ScriptedResolver::resolve); }

    static platform::SystemHandleList handlesFor(std::initializer_list<int> descriptors) {
        platform::SystemHandleList handles;
        for (const int fd : descriptors) handles.push_back({getpid(), fd});
        return handles;
    }

    test_support::TestSeams seams;
};

TEST_F(ScriptedHandleScanTest, MatchesPrefixWithoutCaseAndKeepsResolvedCase) {
    ScriptedResolver::reset({
        {1, "/data/sync/A.txt"},
        {2, "/data/SYNC (1)/b"},
        {3, "/data/syn"},
        {4, "/other/data/sync/x"},
        {6, "/Data/Sync"},
    });
    const auto handles = handlesFor({1, 2, 3, 4, 5, 6});
    struct Case {
        const wchar_t* path;
        std::vector<std::wstring> keys;
    };
    const Case cases[] = {
        {L"/Data/Sync", {L"/Data/Sync", L"/data/SYNC (1)/b", L"/data/sync/A.txt"}},
        {L"/data/sync/", {L"/data/sync/A.txt"}},
        // An empty path matches every handle that resolves.
        {L"",
         {L"/Data/Sync", L"/data/SYNC (1)/b", L"/data/syn", L"/data/sync/A.txt",
          L"/other/data/sync/x"}},
    };
    for (const auto& c : cases) {
        ProcessPathMap found;
        EXPECT_TRUE(ProcessUtils::scanHandlesForPath(c.path, found, handles));
        std::vector<std::wstring> keys;
        for (const auto& [key, image] : found) {
            keys.push_back(key);
            EXPECT_EQ(image, ownImageName());
        }
        EXPECT_EQ(keys, c.keys) << "path: " << c.path;
    }
}

TEST_F(ScriptedHandleScanTest, HungHandleIsSkippedAndItsWorkerLeftToFinish) {
    platform::ManualClock clock(/*autoAdvance=*/false);
    seams.setClock(&clock);
    ScriptedResolver::reset({{1, "/data/one"}, {2, "/data/two"}, {3, "/data/three"}});
    ScriptedResolver::hangOn = 2;
    const auto handles = handlesFor({1, 2, 3});

    ProcessPathMap found;
    auto scan = std::async(std::launch::async, [&] {
        return ProcessUtils::scanHandlesForPath(L"/data", found, handles);
    });
    {
        std::unique_lock lock(ScriptedResolver::mutex);
        ScriptedResolver::changed.wait(lock, [] { return ScriptedResolver::hanging; });
    }
    // The scanner has begun its bounded wait for the second handle.
    while (clock.waits().size() < 2) std::this_thread::yield();
    EXPECT_EQ(clock.waits()[1], ProcessUtils::kHandleResolveLimitMs);
    clock.advance(ProcessUtils::kHandleResolveLimitMs);
    ASSERT_TRUE(scan.get());
    seams.setClock(nullptr);

    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(found.count(L"/data/one"), 1u);
    EXPECT_EQ(found.count(L"/data/three"), 1u);

    // The hung call was not cut short: it returns once it is released, and
    // its worker then leaves without touching the list again.
    {
        std::unique_lock lock(ScriptedResolver::mutex);
        ScriptedResolver::released = true;
        ScriptedResolver::changed.notify_all();
        ScriptedResolver::changed.wait(lock, [] { return ScriptedResolver::returned; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(ScriptedResolver::mutex);
    EXPECT_EQ(ScriptedResolver::calls[1], 1);
    EXPECT_EQ(ScriptedResolver::calls[2], 1);
    EXPECT_EQ(ScriptedResolver::calls[3], 1);
}

}  // namespace
