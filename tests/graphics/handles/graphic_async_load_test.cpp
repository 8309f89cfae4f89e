// Graphics made by the loader threads: the handle comes at once and is found only by the relaxed lookup
// until its job has ended; meanwhile draws of it are refused and its size is read whole, also while the
// job grows and moves the entry of a graphic cut into many textures; a graphic deleted while its job runs
// goes once the job has ended; a device released while jobs run serves them first; a load that fails
// leaves no handle.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/frame/library_init.h"
#include "engine/core/memory/async_load.h"
#include "engine/graphics/draw/draw_settings.h"
#include "engine/graphics/handles/graphic_create_params.h"
#include "engine/graphics/handles/graphic_loading.h"
#include "engine/graphics/handles/graphic_read_back.h"
#include "engine/graphics/loss/device_restart.h"
#include "platform/d3d9/d3d9_control.h"
#include "tests/graphics/handles/graphics_fixture.h"
#include "tests/wait_until.h"

namespace {

class GraphicAsyncLoadTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Start();
        ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
        SetAsyncLoadEnabled(1);
    }
    void TearDown() override {
        SetAsyncLoadEnabled(0);
        StopAsyncLoadThreads();
        EndAsyncLoad();
        ResetGraphicsRestartForTests();
        GraphicsTest::TearDown();
    }
    // Runs the loader threads and serves their device calls until no handle is loading any more; each
    // round also runs `step`. A round goes as a game's frame: the pump, the frame's wait, then the step's
    // calls, the first after the wait, so that what a job changed meanwhile meets them before any other
    // call of this thread takes a lock the job took.
    static void RunLoads(const std::vector<int>& handles, const std::function<void()>& step = nullptr) {
        ASSERT_EQ(StartAsyncLoadThreads(2), 0);
        // Real pauses: the virtual clock's Sleep gives the loader threads no time to run.
        WaitUntil([&] { return !AnyLoading(handles); },
                  [&] {
                      ProcessMainThreadRequests();
                      usleep(1000);
                      if (step) step();
                  });
        ASSERT_FALSE(AnyLoading(handles));
    }
    static bool AnyLoading(const std::vector<int>& handles) {
        for (int h : handles)
            if (IsHandleLoading(h) == 1) return true;
        return false;
    }
    // Once a job has started: it waits for the main thread to make its first texture.
    static bool WaitForAJobToStart() {
        return WaitUntil([] { return GetMainThreadCallCount() > 0; }, [] { usleep(1000); });
    }

    struct Load {
        int handle, width, height;
    };
    // The loads' handles, each a handle given.
    static void HandlesOf(const std::vector<Load>& loads, std::vector<int>* handles) {
        for (const Load& load : loads) {
            ASSERT_GE(load.handle, 0);
            handles->push_back(load.handle);
        }
    }
    // Noise (0x00RRGGBB), so that a job spends a while decoding it before it sets the size.
    static uint32_t Noise(int x, int y) {
        return ((uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u)) & 0xFFFFFF;
    }
    // The noise as a PNG; its Windows path.
    std::string NoisePng(const std::string& name, int width, int height) {
        SoftImage image = RgbImage(width, height, Noise);
        const std::string path = WritePng(name, &image);
        ReleaseSoftImage(&image);
        return path;
    }
    // Runs the loads with a draw of each graphic and a question of its size every round, once more when
    // they have ended: every size is the empty entry's 0 x 0 or the loaded one, never a side of each, a
    // graphic that took the draw has its loaded size, and every graphic takes the draw in the end.
    static void ExpectDrawnAndSizedWhileLoading(const std::vector<Load>& loads) {
        libraryFlags.initialised = 1;  // as after library init: the draws refuse to run before it
        std::vector<std::string> wrong;
        auto drawAndAsk = [&] {
            for (const Load& load : loads) {
                const bool drawn = DrawImageAt(0, 0, load.handle, 0) == 0;
                int width = -1, height = -1;
                const int asked = GetGraphicSize(load.handle, &width, &height);
                const bool loaded = width == load.width && height == load.height;
                if (asked != 0 || !(loaded || (!drawn && width == 0 && height == 0)))
                    wrong.push_back(std::to_string(load.handle) + ": " + std::to_string(width) + " x " +
                                    std::to_string(height) + (drawn ? ", drawn" : ""));
            }
        };
        std::vector<int> handles;
        ASSERT_NO_FATAL_FAILURE(HandlesOf(loads, &handles));
        ASSERT_NO_FATAL_FAILURE(RunLoads(handles, drawAndAsk));
        for (const Load& load : loads) ASSERT_EQ(DrawImageAt(0, 0, load.handle, 0), 0);
        drawAndAsk();
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " reads, the first " << wrong.front();
    }
    // A graphic made while the creation settings hold its textures to 32 texels a side.
    template <class Make>
    static int InSmallTextures(Make make) {
        SetGraphicCreateParamWord(CREATE_MAX_TEXTURE_SIZE, 32);
        const int graphic = make();
        SetGraphicCreateParamWord(CREATE_MAX_TEXTURE_SIZE, 0);
        return graphic;
    }
};

TEST_F(GraphicAsyncLoadTest, LoadedGraphicIsAliveOnlyOnceItsJobHasEnded) {
    SoftImage image = RgbImage(4, 4, [](int x, int) { return x < 2 ? 0xFF0000u : 0x0000FFu; });
    const std::string path = WritePng("async.png", &image);
    ReleaseSoftImage(&image);
    const int file = LoadGraphFile(path.c_str(), 0);
    const int target = MakeDrawTarget(64, 32, 0);
    for (int handle : {file, target}) {
        ASSERT_GE(handle, 0);
        EXPECT_EQ(IsGraphicAlive(handle), 0) << std::hex << handle;
        EXPECT_EQ(LookupGraphic(handle, 0), nullptr);
        EXPECT_NE(LookupGraphic(handle, 1), nullptr);
        EXPECT_EQ(SelectDrawTarget(handle), -1);
    }
    ASSERT_NO_FATAL_FAILURE(RunLoads({file, target}));
    EXPECT_EQ(IsGraphicAlive(file), 1);
    EXPECT_EQ(IsGraphicAlive(target), 1);
    IDirect3DTexture9* texture = Tile(file, 0).texture;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Texel(texture, 0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Texel(texture, 3, 3) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(TextureDesc(Tile(target, 0).texture).Usage, DWORD(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(SelectDrawTarget(target), 0);
    SelectDrawTarget(-2);
}

// Sizes asked while the jobs fill the graphics, each after a draw that a loading graphic refuses.
TEST_F(GraphicAsyncLoadTest, SizeOfALoadingGraphicIsReadWhole) {
    const std::string path = NoisePng("sized.png", 200, 120);
    ExpectDrawnAndSizedWhileLoading(
        {{LoadGraphFile(path.c_str(), 0), 200, 120}, {MakeDrawTarget(64, 32, 0), 64, 32}});
}

// In 32-texel textures a graphic of 200 x 120 takes 7 x 5 of them (6 x 32 + 8 across, 3 x 32 + 16 + 8
// down), more draw tiles than an entry holds: its job grows the entry, which moves, while the main
// thread draws the graphic and asks its size every round.
TEST_F(GraphicAsyncLoadTest, GraphicWhoseJobGrowsItsEntryIsDrawnAndSizedWhileItLoads) {
    const std::string path = NoisePng("split.png", 200, 120);
    const std::vector<Load> loads = {
        {InSmallTextures([&] { return LoadGraphFile(path.c_str(), 0); }), 200, 120},
        {InSmallTextures([] { return MakeDrawTarget(200, 120, 0); }), 200, 120}};
    ASSERT_NO_FATAL_FAILURE(ExpectDrawnAndSizedWhileLoading(loads));
    for (const Load& load : loads) {
        EXPECT_EQ(Entry(load.handle)->drawTileCount, 35);
        EXPECT_EQ(Entry(load.handle)->header.dataSize, uint32_t(GraphicEntrySize(35)));
    }
}

// A graphic deleted while its job runs, before the job grows its entry: the delete waits for the job,
// serving its device calls, while the job moves the entry; then the graphic is gone. Deleted alone (the
// graphics there before stay) and with all graphics.
TEST_F(GraphicAsyncLoadTest, GraphicDeletedWhileItsJobGrowsItsEntryGoesWhenTheJobEnds) {
    const std::string path = NoisePng("deleted.png", 200, 120);
    struct Delete {
        const char* name;
        int (*remove)(int graphic);
        bool all;
    };
    const Delete deletes[] = {{"FreeGraphic", [](int graphic) { return FreeGraphic(graphic, 0); }, false},
                              {"FreeAllGraphics", [](int) { return FreeAllGraphics(0); }, true}};
    ASSERT_EQ(StartAsyncLoadThreads(2), 0);
    for (const Delete& d : deletes) {
        SCOPED_TRACE(d.name);
        const int before = handleTypes[kGraphicHandleType].count;
        const int graphic = InSmallTextures([&] { return LoadGraphFile(path.c_str(), 0); });
        ASSERT_GE(graphic, 0);
        // The job grows the entry after it has all of its textures.
        ASSERT_TRUE(WaitForAJobToStart());
        ASSERT_EQ(IsHandleLoading(graphic), 1);
        EXPECT_EQ(d.remove(graphic), 0);
        EXPECT_EQ(LookupGraphic(graphic, 1), nullptr);
        EXPECT_EQ(handleTypes[kGraphicHandleType].count, d.all ? 0 : before);
    }
}

// A draw target is refused as the depth draw target while its job runs, also while the job grows and
// moves its entry, and taken once the job has ended. Each round asks first, and only then whether the job
// still runs: a target taken must have ended its job by then.
TEST_F(GraphicAsyncLoadTest, DrawTargetIsTakenAsTheDepthDrawTargetOnlyOnceLoaded) {
    const int target = InSmallTextures([] { return MakeDrawTarget(200, 120, 0); });
    ASSERT_GE(target, 0);
    int takenWhileLoading = 0;
    ASSERT_NO_FATAL_FAILURE(RunLoads({target}, [&] {
        if (SetDepthDrawTarget(target) == 0 && IsHandleLoading(target) != 0) ++takenWhileLoading;
        SetDepthDrawTarget(-2);
    }));
    EXPECT_EQ(takenWhileLoading, 0);
    EXPECT_EQ(SetDepthDrawTarget(target), 0);
    EXPECT_EQ(drawSettings.depthDrawTarget, target);
}

// The calls on the device and on the objects it made (not those on the Direct3D or DirectDraw object).
std::vector<std::string> DeviceObjectCalls(const std::vector<std::string>& trace) {
    std::vector<std::string> calls;
    for (const std::string& call : trace)
        if (call.rfind("IDirect3D", 0) == 0 && call.rfind("IDirect3D9", 0) != 0) calls.push_back(call);
    return calls;
}

// A full-screen deactivation releases the device while load jobs run, one of them growing and moving its
// entry: the release serves the loads first, so that every graphic is loaded with its size when the
// device goes, and nothing calls the device or its objects while it is down; the restart then refills
// the graphics, the files' ones with their pixels.
TEST_F(GraphicAsyncLoadTest, DeviceReleasedWhileJobsRunServesThemFirstAndTheRestartRefillsThem) {
    const std::string path = NoisePng("released.png", 200, 120);
    ASSERT_EQ(StartAsyncLoadThreads(2), 0);
    const std::vector<Load> loads = {
        {InSmallTextures([&] { return LoadGraphFile(path.c_str(), 0); }), 200, 120},
        {LoadGraphFile(path.c_str(), 0), 200, 120},
        {InSmallTextures([] { return MakeDrawTarget(200, 120, 0); }), 200, 120}};
    std::vector<int> handles;
    ASSERT_NO_FATAL_FAILURE(HandlesOf(loads, &handles));
    ASSERT_TRUE(WaitForAJobToStart());
    ASSERT_EQ(ReleaseGraphicsDevice(), 0);
    ASSERT_EQ(HasD3DDevice(), 0);
    EXPECT_FALSE(AnyLoading(handles)) << "the device went while jobs ran";
    for (const Load& load : loads) {
        int width = -1, height = -1;
        EXPECT_EQ(IsGraphicAlive(load.handle), 1);
        EXPECT_EQ(GetGraphicSize(load.handle, &width, &height), 0);
        EXPECT_EQ(width, load.width);
        EXPECT_EQ(height, load.height);
    }

    D3D9SetTraceEnabled(true);
    D3D9TakeTrace();
    ASSERT_EQ(RestartGraphicsKeepMode(), 0);
    const std::vector<std::string> trace = D3D9TakeTrace();
    const auto madeAgain = std::find_if(trace.begin(), trace.end(), [](const std::string& call) {
        return call.rfind("IDirect3D9::CreateDevice", 0) == 0;
    });
    ASSERT_NE(madeAgain, trace.end());
    EXPECT_EQ(DeviceObjectCalls({trace.begin(), madeAgain}), std::vector<std::string>{});
    ASSERT_EQ(Direct3DMode, 1);
    for (const Load& load : loads) {
        ASSERT_NE(Entry(load.handle)->block, nullptr);
        for (int i = 0; i < Entry(load.handle)->block->textureCount; ++i)
            EXPECT_NE(Tile(load.handle, i).texture, nullptr) << load.handle << ", tile " << i;
    }
    for (int file : {loads[0].handle, loads[1].handle}) {
        SoftImage image{};
        ASSERT_EQ(ReadGraphicToImage(file, &image, nullptr), 0);
        int wrong = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                wrong += (GetImagePixelArgb(&image, x, y) & 0xFFFFFF) != Noise(x, y);
        ReleaseSoftImage(&image);
        EXPECT_EQ(wrong, 0) << "pixels not refilled from the file";
    }
}

TEST_F(GraphicAsyncLoadTest, FailedLoadLeavesNoGraphic) {
    const int before = handleTypes[kGraphicHandleType].count;
    const int missing = LoadGraphFile(("C:" + folder_ + "/absent.png").c_str(), 0);
    ASSERT_GE(missing, 0);
    EXPECT_NE(LookupGraphic(missing, 1), nullptr);
    ASSERT_NO_FATAL_FAILURE(RunLoads({missing}));
    EXPECT_EQ(IsGraphicAlive(missing), 0);
    EXPECT_EQ(LookupGraphic(missing, 1), nullptr);
    EXPECT_EQ(handleTypes[kGraphicHandleType].count, before);
}

}  // namespace
