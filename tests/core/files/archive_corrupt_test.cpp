// Broken archives: every byte flipped, every length cut. The reader must refuse or read what it can,
// never touch memory outside the image (the sanitizer build checks that), and give the caller's
// image back exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/memory/tracked_allocator.h"
#include "platform/kernel/kernel32.h"
#include "tests/core/files/archive_exercise.h"
#include "tests/core/files/archive_test_support.h"

namespace {

ArchiveWriterEntry SmallTree() {
    return FolderEntry("", {FileEntry("a.png", PatternBytes(60, 1)),
                            FolderEntry("sub", {FileEntry("deep.bin", PatternBytes(90, 2)),
                                                FolderEntry("inner", {FileEntry("x.dat", Bytes("xyz"))})})});
}

class CorruptArchive : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(CorruptArchive, EveryFlippedByteIsSurvivedAndTheImageComesBack) {
    ArchiveWriteOptions options;
    options.version = std::get<0>(GetParam());
    options.pack = std::get<1>(GetParam());
    const std::vector<uint8_t> good = BuildOrDie(SmallTree(), options);
    std::vector<uint8_t> image = good;
    ASSERT_TRUE(ExerciseArchiveImage(image));
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
            image = good;
            image[at] ^= mask;
            ASSERT_TRUE(ExerciseArchiveImage(image)) << "byte " << at << " mask " << int(mask);
        }
    }
}

TEST_P(CorruptArchive, EveryCutLengthIsSurvived) {
    ArchiveWriteOptions options;
    options.version = std::get<0>(GetParam());
    options.pack = std::get<1>(GetParam());
    const std::vector<uint8_t> good = BuildOrDie(SmallTree(), options);
    for (size_t length = 0; length < good.size(); ++length) {
        std::vector<uint8_t> image(good.begin(), good.begin() + length);
        ASSERT_TRUE(ExerciseArchiveImage(image)) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, CorruptArchive,
                         ::testing::Combine(::testing::Range(0, 6), ::testing::Bool()));

TEST(CorruptArchive, TruncatedTableFailsTheOpen) {
    std::vector<uint8_t> image = BuildOrDie(SmallTree(), {});
    image.resize(image.size() - 1);
    std::vector<uint8_t> before = image;
    OpenArchive archive;
    ClearArchiveRecord(&archive);
    EXPECT_EQ(OpenArchiveFromMemory(&archive, image.data(), uint32_t(image.size()), nullptr), -1);
    EXPECT_EQ(image, before);
}

// The seed corpus's archive whose root lists itself as its one directory (64 KB of table), opened by a
// thread with a 64 KB stack: the opens that walk the directories refuse it, freeing what they made and
// giving the caller's image back; the streamed open, which does not walk, takes it.
struct SelfListingOpens {
    std::vector<uint8_t> image;
    std::string path;
    int fromMemory = 0, intoMemory = 0, streamed = 0;
    bool imageBack = false, nothingLeft = false;
};

DWORD WINAPI OpenTheSelfListingArchive(LPVOID parameter) {
    auto* opens = static_cast<SelfListingOpens*>(parameter);
    const std::vector<uint8_t> before = opens->image;
    const uint32_t blocks = GetTrackedAllocCount();
    OpenArchive archive;
    ClearArchiveRecord(&archive);
    opens->fromMemory =
        OpenArchiveFromMemory(&archive, opens->image.data(), uint32_t(opens->image.size()), nullptr);
    opens->imageBack = opens->image == before;
    opens->intoMemory = OpenArchiveIntoMemory(&archive, opens->path.c_str(), nullptr, 0);
    opens->nothingLeft = GetTrackedAllocCount() == blocks;
    opens->streamed = OpenArchiveStreamed(&archive, opens->path.c_str(), nullptr);
    CloseArchive(&archive);
    return 0;
}

TEST(CorruptArchive, ADirectoryListingItselfFailsTheWalkingOpensCleanly) {
    std::ifstream in(KORVALUND_SOURCE_DIR
                     "/tests/core/files/archive_reader_fuzz_corpus/v5_self_listing_dir.tva",
                     std::ios::binary);
    SelfListingOpens opens;
    opens.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_GT(opens.image.size(), 65536u);
    TempFolder folder;
    folder.Write("loop.tva", opens.image);
    opens.path = folder.Windows("loop.tva");
    HANDLE thread = CreateThread(nullptr, 65536, OpenTheSelfListingArchive, &opens, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(opens.fromMemory, -1);
    EXPECT_TRUE(opens.imageBack);
    EXPECT_EQ(opens.intoMemory, -1);
    EXPECT_TRUE(opens.nothingLeft);
    EXPECT_EQ(opens.streamed, 0);
}

}  // namespace
