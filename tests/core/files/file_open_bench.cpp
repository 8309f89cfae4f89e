// Opening and reading data files through the library's archive-aware file set, beside a plain POSIX
// open, read and close of the same files: a 4 KB file by a name as written, in another case (looked up
// ignoring case) and as a member of a streamed archive standing for its folder; the first open in a
// folder (its folder not yet remembered: the folders are made, and the file set then told that names
// were made, as the library's own making of them would); and a game's data set of 99 files in four
// folders, read whole, with the file set's memory of the folders kept (warm) or dropped before each pass
// (cold). Each case's time over its POSIX counterpart's is the figure to quote.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/core/files/archive_file_set.h"
#include "platform/kernel/kernel32.h"
#include "platform/kernel/path_mapping.h"
#include "tests/core/files/archive_test_support.h"

namespace {

constexpr size_t kFileBytes = 4096;

// A game-like tree a few folders below the temporary folder: plain\data\map\stage.bin, and
// packed\data.TVA holding map\stage.bin.
class BenchTree {
  public:
    BenchTree() {
        folder_.Write("game/plain/data/map/stage.bin", PatternBytes(kFileBytes, 7));
        folder_.Write("game/plain/data/map/other.bin", PatternBytes(kFileBytes, 8));
        ArchiveWriterEntry root =
            FolderEntry("", {FolderEntry("map", {FileEntry("stage.bin", PatternBytes(kFileBytes, 7))})});
        folder_.Write("game/packed/data.TVA", BuildOrDie(root, {}));
        SetFileFunctionTable(nullptr);
    }
    std::string Linux(const std::string& name) const { return folder_.Linux(name); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) { folder_.Write(name, bytes); }
    std::string Windows(const std::string& name) const { return folder_.Windows(name); }

  private:
    TempFolder folder_;
};

BenchTree& Tree() {
    static BenchTree tree;
    return tree;
}

void PosixOpenRead(benchmark::State& state) {
    const std::string path = Tree().Linux("game/plain/data/map/stage.bin");
    std::vector<char> buffer(kFileBytes);
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(read(fd, buffer.data(), buffer.size()));
        close(fd);
    }
}
BENCHMARK(PosixOpenRead);

// One open, read and close through the file set; false (the benchmark stopped) when it does not open.
bool FileSetReadOnce(benchmark::State& state, const std::string& path, std::vector<char>& buffer) {
    uintptr_t file = CallFileOpen(path.c_str(), 0, 1, 0);
    if (file == 0) {
        state.SkipWithError("the file did not open");
        return false;
    }
    benchmark::DoNotOptimize(CallFileRead(buffer.data(), 1, buffer.size(), file));
    CallFileClose(file);
    return true;
}

void FileSetOpenRead(benchmark::State& state, const char* name) {
    const std::string path = Tree().Windows(name);
    std::vector<char> buffer(kFileBytes);
    for (auto _ : state)
        if (!FileSetReadOnce(state, path, buffer)) break;
}
// The first open in a folder: each open reads stage.bin from a folder not opened before, beside the
// folders opened already (the file set then knows the folders above it), through the names as written
// and in another case. The folders are made before the timed opens, outside the library.
constexpr int kFirstOpens = 500;

// A new batch of kFirstOpens folders f<i> holding stage.bin; its name inside the tree.
std::string MakeFirstOpenBatch() {
    static int run = 0;
    const std::string batch = "game/plain/data/first" + std::to_string(run++);
    for (int i = 0; i < kFirstOpens; ++i)
        Tree().Write(batch + "/f" + std::to_string(i) + "/stage.bin", PatternBytes(kFileBytes, 9));
    // A folder's listing is kept once it has not changed for a moment.
    usleep(100000);
    ForgetFolderListings();
    return batch;
}

void PosixFirstOpenInFolder(benchmark::State& state) {
    const std::string folder = Tree().Linux(MakeFirstOpenBatch());
    std::vector<char> buffer(kFileBytes);
    int i = 0;
    for (auto _ : state) {
        const std::string path = folder + "/f" + std::to_string(i++) + "/stage.bin";
        int fd = open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(read(fd, buffer.data(), buffer.size()));
        close(fd);
    }
}
BENCHMARK(PosixFirstOpenInFolder)->Iterations(kFirstOpens);

// A name written in another case, opened the POSIX way: the folder (its own folders spelled right) is
// listed for the name ignoring case, which is then opened. Nothing is remembered: this is the least a
// first open in a folder costs where the name's case is not the disk's.
void PosixFirstOpenInFolderIgnoringCase(benchmark::State& state) {
    const std::string folder = Tree().Linux(MakeFirstOpenBatch());
    std::vector<char> buffer(kFileBytes);
    int i = 0;
    for (auto _ : state) {
        const std::string in = folder + "/f" + std::to_string(i++);
        std::string path;
        if (DIR* listing = opendir(in.c_str())) {
            while (const dirent* entry = readdir(listing))
                if (strcasecmp(entry->d_name, "STAGE.BIN") == 0) path = in + "/" + entry->d_name;
            closedir(listing);
        }
        int fd = open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(read(fd, buffer.data(), buffer.size()));
        close(fd);
    }
}
BENCHMARK(PosixFirstOpenInFolderIgnoringCase)->Iterations(kFirstOpens);

void FileSetFirstOpenInFolder(benchmark::State& state, bool otherCase) {
    const std::string folder = Tree().Windows(MakeFirstOpenBatch());
    std::vector<char> buffer(kFileBytes);
    int i = 0;
    for (auto _ : state) {
        std::string path = folder + "\\f" + std::to_string(i++) + "\\stage.bin";
        if (otherCase) std::transform(path.begin(), path.end(), path.begin(), ::toupper);
        if (!FileSetReadOnce(state, path, buffer)) break;
    }
}
BENCHMARK_CAPTURE(FileSetFirstOpenInFolder, as_written, false)->Iterations(kFirstOpens);
BENCHMARK_CAPTURE(FileSetFirstOpenInFolder, other_case, true)->Iterations(kFirstOpens);

BENCHMARK_CAPTURE(FileSetOpenRead, plain_folder, "game\\plain\\data\\map\\stage.bin");
BENCHMARK_CAPTURE(FileSetOpenRead, other_case, "GAME\\PLAIN\\DATA\\MAP\\STAGE.BIN");
BENCHMARK_CAPTURE(FileSetOpenRead, streamed_archive, "game\\packed\\data\\map\\stage.bin");

// A game's data set: its four folders with the number of files and the sizes of the game's own (99
// files, 3 bytes to 110 KB, half of them under 3.5 KB), under data\ of a folder of its own.
struct DataSet {
    std::string root;                // Linux path of the folder holding data/
    std::vector<std::string> names;  // "data/map/1.dat" ...
    size_t largest = 0;
};

const DataSet& GameDataSet() {
    static const DataSet set = [] {
        struct Folder {
            const char* name;
            int files;
            size_t smallest, largest;
        };
        const Folder folders[] = {{"data", 2, 3, 90000},
                                  {"data/graphics", 13, 8000, 113024},
                                  {"data/map", 50, 1200, 6000},
                                  {"data/se", 34, 1500, 20000}};
        DataSet made;
        uint32_t seed = 11;
        for (const Folder& folder : folders) {
            for (int i = 0; i < folder.files; ++i) {
                const size_t bytes = folder.smallest + (folder.largest - folder.smallest) * i / folder.files;
                const std::string name = std::string(folder.name) + "/file" + std::to_string(i) + ".bin";
                Tree().Write("set/" + name, PatternBytes(bytes, seed++));
                made.names.push_back(name);
                made.largest = std::max(made.largest, bytes);
            }
        }
        made.root = Tree().Linux("set");
        usleep(100000);
        ForgetFolderListings();
        return made;
    }();
    return set;
}

// One pass over the data set from its folder (the current folder of the process, as the game reads its
// data), each file read whole.
void PosixDataSet(benchmark::State& state) {
    const DataSet& set = GameDataSet();
    if (chdir(set.root.c_str()) != 0) state.SkipWithError("no data set folder");
    std::vector<char> buffer(set.largest);
    for (auto _ : state) {
        for (const std::string& name : set.names) {
            int fd = open(name.c_str(), O_RDONLY);
            benchmark::DoNotOptimize(read(fd, buffer.data(), buffer.size()));
            close(fd);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(set.names.size()));
}
BENCHMARK(PosixDataSet);

// The same through the file set, by the names the game writes (data\map\1.dat); cold: the memory of
// the folders dropped before each pass, as when the library has made or deleted a name.
void FileSetDataSet(benchmark::State& state, bool cold) {
    const DataSet& set = GameDataSet();
    SetCurrentDirectoryA(ToWindowsPath(set.root).c_str());
    std::vector<std::string> names;
    for (std::string name : set.names) {
        std::replace(name.begin(), name.end(), '/', '\\');
        names.push_back(name);
    }
    std::vector<char> buffer(set.largest);
    for (auto _ : state) {
        if (cold) ForgetFolderListings();
        for (const std::string& name : names)
            if (!FileSetReadOnce(state, name, buffer)) return;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK_CAPTURE(FileSetDataSet, warm, false);
BENCHMARK_CAPTURE(FileSetDataSet, cold, true);

}  // namespace
