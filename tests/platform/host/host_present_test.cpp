// Presents through the host on the headless host: a frame writer is asked for exactly the part of dest
// inside the client area, and the kept picture follows the kept presents (each painting its part over the
// earlier ones, another window or size starting it black) while anything else that changes the window
// afterwards (a drawing lock, a plain present, a resize, the window's end) leaves it as the presents made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/host/host.h"

namespace host_present_test {

// This is both windows' client size and every model's default size.
constexpr int kWidth = 40, kHeight = 30;
// Opaque black with alpha 0xFF; the model of a fresh window or kept picture starts filled with it.
constexpr uint32_t kBlack = 0xFF000000u;

// Handles are plain numbers that the host treats as window identities.
HWND WindowNumber(uintptr_t number) {
    return reinterpret_cast<HWND>(number);
}

// A picture model of the window and of the kept picture, changed as the host is meant to change them.
struct Model {
    int width = kWidth, height = kHeight;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight, kBlack);

    // The part is clipped to the model's bounds, so parts that are negative or past an edge are
    // allowed.
    void Fill(const RECT& part, uint32_t colour) {
        for (int y = std::max<LONG>(part.top, 0); y < std::min<LONG>(part.bottom, height); ++y)
            for (int x = std::max<LONG>(part.left, 0); x < std::min<LONG>(part.right, width); ++x)
                pixels[size_t(y) * width + x] = colour;
    }
};

// Writes a colour that differs at every pixel, and records each part it was asked for.
struct Writer {
    uint32_t base = 0;
    std::vector<RECT> parts;

    // The base picks the present, y goes in bits 8-15 and x in the low byte; with base 0x020000,
    // pixel (5, 7) becomes 0xFF020705.
    static uint32_t Colour(uint32_t base, int x, int y) {
        return kBlack | base | uint32_t(y) << 8 | uint32_t(x);
    }
    // This callback does not clip: it writes the whole part it is given, indexing by the picture's
    // pitch in pixels, and relies on the host passing a part inside the client area.
    static void Write(void* context, const HostPicture& picture, const RECT& part) {
        Writer& writer = *static_cast<Writer*>(context);
        writer.parts.push_back(part);
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                picture.pixels[size_t(y) * picture.pitch + x] = Colour(writer.base, x, y);
    }
    // This applies the same colours as Write but clips the unclipped dest itself, so the model
    // ends up where the host should.
    void Apply(Model& model, const RECT& part) const {
        for (int y = std::max<LONG>(part.top, 0); y < std::min<LONG>(part.bottom, model.height); ++y)
            for (int x = std::max<LONG>(part.left, 0); x < std::min<LONG>(part.right, model.width); ++x)
                model.pixels[size_t(y) * model.width + x] = Colour(base, x, y);
    }
};

class HostPresentTest : public ::testing::Test {
  protected:
    // The headless host is selected before the reset, and the kept picture is cleared before both
    // windows are made.
    void SetUp() override {
        ASSERT_TRUE(SetHostKind(HostKind::kHeadless));
        HostResetForTests();
        HostClearKeptPicture();
        ASSERT_TRUE(MakeWindow(window, kWidth, kHeight));
        ASSERT_TRUE(MakeWindow(other, kWidth, kHeight));
    }
    // Reset again so windows and the kept picture do not carry into the next test.
    void TearDown() override {
        HostResetForTests();
        HostClearKeptPicture();
    }

    static bool MakeWindow(HWND handle, int width, int height) {
        HostWindowDesc desc;
        desc.window = handle;
        desc.width = width;
        desc.height = height;
        return HostCreateWindow(desc);
    }

    // A kept present of `base` colours onto dest, applied to the models of the window and the kept picture.
    void KeptPresent(HWND into, const RECT& dest, uint32_t base, Model* shown, Model* kept) {
        // The third argument is true, so this present is kept; a failing ASSERT leaves the models
        // unchanged.
        Writer writer{base, {}};
        ASSERT_TRUE(HostPresentFrame(into, dest, true, Writer::Write, &writer));
        // A null model means that view is not tracked by this test, such as the other window's own
        // pixels.
        if (shown) writer.Apply(*shown, dest);
        if (kept) writer.Apply(*kept, dest);
    }

    // Only the pixels are compared; the size read back is dropped.
    static std::vector<uint32_t> Shown(HWND of) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(HostReadPicture(of, &pixels, &width, &height));
        return pixels;
    }

    // The kept picture must name the window and match the model's size and every pixel.
    static void ExpectKept(HWND of, const Model& model) {
        HostKeptPicture kept;
        ASSERT_TRUE(HostReadKeptPicture(&kept));
        EXPECT_EQ(kept.window, of);
        EXPECT_EQ(kept.width, model.width);
        EXPECT_EQ(kept.height, model.height);
        EXPECT_EQ(kept.pixels, model.pixels);
    }

    HWND window = WindowNumber(0x7001);
    HWND other = WindowNumber(0x7002);
};

TEST_F(HostPresentTest, TheWriterIsAskedForDestInsideTheClientAreaOnly) {
    struct Case {
        const char* name;
        RECT dest;
        bool asked;
        RECT part;
    };
    const Case cases[] = {
        {"inside", {3, 4, 20, 17}, true, {3, 4, 20, 17}},
        {"the whole client", {0, 0, kWidth, kHeight}, true, {0, 0, kWidth, kHeight}},
        {"past every edge", {-5, -6, kWidth + 7, kHeight + 8}, true, {0, 0, kWidth, kHeight}},
        {"past the right and bottom", {30, 20, 90, 90}, true, {30, 20, kWidth, kHeight}},
        {"outside", {kWidth, 0, kWidth + 10, 10}, false, {}},
        {"empty", {5, 5, 5, 9}, false, {}},
    };
    // The models build up across cases because each plain present paints over the previous one.
    Model shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer writer{0x110000, {}};
        EXPECT_TRUE(HostPresentFrame(window, c.dest, false, Writer::Write, &writer));
        ASSERT_EQ(writer.parts.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(writer.parts[0].left, c.part.left);
            EXPECT_EQ(writer.parts[0].top, c.part.top);
            EXPECT_EQ(writer.parts[0].right, c.part.right);
            EXPECT_EQ(writer.parts[0].bottom, c.part.bottom);
        }
        // This applies the raw dest; Apply clips it, so outside and empty cases change nothing.
        writer.Apply(shown, c.dest);
        EXPECT_EQ(Shown(window), shown.pixels);
    }
    Writer writer;
    // An unknown window fails without calling the writer, even for a kept present.
    EXPECT_FALSE(HostPresentFrame(WindowNumber(0x7999), RECT{0, 0, 4, 4}, true, Writer::Write, &writer));
    EXPECT_TRUE(writer.parts.empty());
    HostKeptPicture kept;
    // Every earlier present in this test passed false, so nothing was kept.
    EXPECT_FALSE(HostReadKeptPicture(&kept)) << "no kept present was made";
}

TEST_F(HostPresentTest, KeptPresentsPaintOverEachOtherAndAnotherWindowOrSizeStartsBlack) {
    Model shown, kept;
    // The first present covers the whole client; the later ones overlap it and each other.
    KeptPresent(window, {0, 0, kWidth, kHeight}, 0x010000, &shown, &kept);
    KeptPresent(window, {5, 5, 25, 20}, 0x020000, &shown, &kept);
    KeptPresent(window, {15, 10, 35, 28}, 0x030000, &shown, &kept);
    KeptPresent(window, {16, 11, 20, 14}, 0x040000, &shown, &kept);  // inside the one before
    ExpectKept(window, kept);
    EXPECT_EQ(Shown(window), shown.pixels);

    // More separate parts than the kept picture tracks before it takes its own copy.
    for (int i = 0; i < 12; ++i)
        KeptPresent(window, {3 * i, i, 3 * i + 2, i + 3}, 0x050000 + 0x10000 * i, &shown, &kept);
    // The small parts here lie at x 0-35 and y 0-14, all inside the client.
    ExpectKept(window, kept);

    // Presenting into the other window replaces the kept picture and starts it black; that
    // window's own pixels are not modelled.
    Model other_kept;
    KeptPresent(other, {2, 2, 12, 12}, 0x200000, nullptr, &other_kept);
    ExpectKept(other, other_kept);
    EXPECT_EQ(Shown(window), shown.pixels) << "the first window keeps its picture";

    // Coming back to the first window starts the kept picture black again, while the window keeps
    // everything it showed.
    Model back;
    KeptPresent(window, {4, 4, 8, 8}, 0x300000, &shown, &back);
    ExpectKept(window, back);

    // After the resize, the kept picture is sized 30 by 20 and starts black.
    HostSetWindowGeometry(window, 0, 0, 30, 20);
    Model resized;
    resized.width = 30;
    resized.height = 20;
    resized.pixels.assign(30 * 20, kBlack);
    KeptPresent(window, {1, 1, 6, 6}, 0x400000, nullptr, &resized);
    ExpectKept(window, resized);

    HostClearKeptPicture();
    HostKeptPicture cleared;
    // Once cleared, there is no kept picture to read.
    EXPECT_FALSE(HostReadKeptPicture(&cleared));
}

TEST_F(HostPresentTest, WhatChangesTheWindowAfterAKeptPresentLeavesTheKeptPicture) {
    enum class Change { kDrawingLock, kPlainPresent, kLayeredPresent, kResize, kEnd };
    for (Change change : {Change::kDrawingLock, Change::kPlainPresent, Change::kLayeredPresent,
                          Change::kResize, Change::kEnd}) {
        SCOPED_TRACE(int(change));
        // Each pass starts with nothing kept, recreates the window if the end pass destroyed it,
        // and restores its size after a resize pass.
        HostClearKeptPicture();
        ASSERT_TRUE(HostHasWindow(window) || MakeWindow(window, kWidth, kHeight));
        HostSetWindowGeometry(window, 0, 0, kWidth, kHeight);
        Model shown, kept;
        // The window's model starts from what earlier passes left on it, not from black.
        shown.pixels = Shown(window);
        KeptPresent(window, {0, 0, 30, 20}, 0x010000, &shown, &kept);
        KeptPresent(window, {10, 10, kWidth, kHeight}, 0x020000, &shown, &kept);
        switch (change) {
            case Change::kDrawingLock: {
                HostPicture picture;
                ASSERT_TRUE(HostLockPicture(window, &picture));
                // Writes straight into the locked picture, bypassing any writer.
                for (int y = 5; y < 25; ++y)
                    for (int x = 5; x < 35; ++x) picture.pixels[size_t(y) * picture.pitch + x] = 0xFF00FF00u;
                HostUnlockPicture(window, true);
                shown.Fill({5, 5, 35, 25}, 0xFF00FF00u);
                break;
            }
            case Change::kPlainPresent:
            case Change::kLayeredPresent: {
                const bool layered = change == Change::kLayeredPresent;
                // Alpha 0x80: a layered present shows it as given, while a plain one shows it with
                // alpha 0xFF.
                const std::vector<uint32_t> frame(20 * 20, 0x800000FFu);
                const RECT dest{8, 8, 28, 28};
                ASSERT_TRUE(HostPresent(window, frame.data(), 20, 20, 20 * 4, &dest, layered));
                shown.Fill(dest, layered ? 0x800000FFu : 0xFF0000FFu);
                break;
            }
            case Change::kResize:
                HostSetWindowGeometry(window, 0, 0, 20, 10);
                break;
            case Change::kEnd:
                HostDestroyWindow(window);
                break;
        }
        // In all five cases the kept picture still holds exactly the two kept presents, even after
        // a resize or the window's end.
        ExpectKept(window, kept);
        // After a resize or the window's end, the window's pixels are not compared.
        if (change == Change::kDrawingLock || change == Change::kPlainPresent ||
            change == Change::kLayeredPresent) {
            EXPECT_EQ(Shown(window), shown.pixels);
        }
        if (change == Change::kDrawingLock || change == Change::kPlainPresent) {
            // The next kept present paints over the kept picture, not over what else the window showed.
            KeptPresent(window, {0, 0, 6, 6}, 0x030000, &shown, &kept);
            // The kept model never took the green or blue fill, so the kept picture must not show
            // it.
            ExpectKept(window, kept);
            EXPECT_EQ(Shown(window), shown.pixels);
        }
    }
}

}  // namespace host_present_test
