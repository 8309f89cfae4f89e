// The lane forms against the scalar formulas over every input, and the lane rows against the scalar
// mix pixel by pixel (including the pixels a row leaves to its caller).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/softrender/pixel_lanes.h"
#include "engine/softrender/pixel_math.h"
#include "engine/softrender/soft_render_state.h"
#include "tests/softrender/soft_test_support.h"

namespace {

using namespace softrender;

#if defined(__SSE2__)

// Copies the 16 bytes of the vector into eight 16-bit values in memory order, so lane i lands at
// index i and each lane can be checked against the scalar formula.
std::vector<uint16_t> Lanes(__m128i v) {
    std::vector<uint16_t> out(8);
    std::memcpy(out.data(), &v, 16);
    return out;
}

// Every weight up to 256 (which the alpha rows give an opaque pixel: the source itself).
TEST(PixelLanes, FloorMixLanesEqualsFloorMixForEveryInput) {
    // Mismatches are counted rather than asserted one by one: the loops make 257 * 256 * 256
    // comparisons, and a broken lane form would otherwise flood the output.
    int mismatches = 0;
    for (int w = 0; w <= 256; ++w) {
        const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(w));
        for (int t = 0; t < 256; ++t) {
            const __m128i target = _mm_set1_epi16(static_cast<int16_t>(t));
            // The destination steps by 8 because each vector holds eight consecutive destination
            // values, so d covers 0..255 in 32 vectors.
            for (int d0 = 0; d0 < 256; d0 += 8) {
                const __m128i d = _mm_setr_epi16(d0, d0 + 1, d0 + 2, d0 + 3, d0 + 4, d0 + 5, d0 + 6, d0 + 7);
                const std::vector<uint16_t> got = Lanes(FloorMixLanes(target, d, weight));
                // The lane form takes (target, destination, weight) while the scalar FloorMix
                // takes (destination, target, weight, shift), so the arguments swap places here.
                for (int i = 0; i < 8; ++i) mismatches += got[i] != FloorMix<int32_t>(d0 + i, t, w, 8);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The byte-lane form of the 32-bit mix: each byte of four pixels by its own weight (0..256), every
// weight on every byte, against FloorMix byte by byte.
TEST(PixelLanes, FloorMixByBytesEqualsFloorMixOnEveryByte) {
    // A fixed seed makes a failing byte reproduce on every run.
    std::mt19937 rng(11);
    int mismatches = 0;
    for (int w = 0; w <= 256; ++w) {
        for (int round = 0; round < 64; ++round) {
            uint32_t t[4], d[4];
            uint16_t weights[16];  // per byte of the 16, in byte order
            for (int i = 0; i < 4; ++i) t[i] = rng(), d[i] = rng();
            for (int b = 0; b < 16; ++b)
                weights[b] = static_cast<uint16_t>((b + round) % 3 == 0 ? w : rng() % 257);
            uint16_t even[8], odd[8];
            // Lane i of the even vector carries the weight of byte 2i and lane i of the odd vector
            // that of byte 2i + 1.
            for (int lane = 0; lane < 8; ++lane)
                even[lane] = weights[2 * lane], odd[lane] = weights[2 * lane + 1];
            __m128i tv, dv, we, wo;
            std::memcpy(&tv, t, 16);
            std::memcpy(&dv, d, 16);
            std::memcpy(&we, even, 16);
            std::memcpy(&wo, odd, 16);
            uint8_t got[16], tb[16], db[16];
            const __m128i out = FloorMix8888x4ByBytes(tv, dv, we, wo);
            std::memcpy(got, &out, 16);
            std::memcpy(tb, t, 16);
            std::memcpy(db, d, 16);
            // Target, destination and result are all read as bytes in memory order, so byte b of
            // the output is checked against the mix of byte b of each input.
            for (int b = 0; b < 16; ++b)
                mismatches += got[b] != FloorMix<int32_t>(db[b], tb[b], weights[b], 8);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PixelLanes, Lerp6LanesEqualsTheTableForEveryInput) {
    // Lerp6Table must be filled before it is read as the expected values.
    softtest::EnsureTables();
    int mismatches = 0;
    // Alpha, source and destination each cover the full 6-bit range 0..63, so all 64 * 64 * 64
    // table entries are compared.
    for (int a = 0; a < 64; ++a) {
        for (int s = 0; s < 64; ++s) {
            for (int d0 = 0; d0 < 64; d0 += 8) {
                const __m128i d = _mm_setr_epi16(d0, d0 + 1, d0 + 2, d0 + 3, d0 + 4, d0 + 5, d0 + 6, d0 + 7);
                const std::vector<uint16_t> got =
                    Lanes(Lerp6Lanes(_mm_set1_epi16(static_cast<int16_t>(s)), d, _mm_set1_epi16(a)));
                for (int i = 0; i < 8; ++i)
                    mismatches += got[i] != g_softBlendTables.Lerp6Table[a][s][d0 + i];
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Random pixels with the edge alphas 0 and 255 among them.
std::vector<uint32_t> RandomPixels(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> out(n);
    for (uint32_t& p : out) {
        p = rng();
        // One pixel in four has its alpha forced to 0xFF or 0, so the alpha rows meet their opaque
        // and clear cases and not only random alphas.
        if (rng() % 4 == 0) p = (p & 0x00FFFFFF) | (rng() % 2 ? 0xFF000000u : 0u);
    }
    return out;
}

// Scalar reference for one 32-bit pixel: each colour byte floor-mixed by the same weight; the old
// pixel d is also handed to Pack8888.
uint32_t Mix8888(uint32_t d, uint32_t t, int w) {
    const Rgb dc = Split8888(d), tc = Split8888(t);
    return Pack8888({FloorMix<int32_t>(dc.r, tc.r, w, 8), FloorMix<int32_t>(dc.g, tc.g, w, 8),
                     FloorMix<int32_t>(dc.b, tc.b, w, 8)},
                    d);
}
uint32_t Mix565(uint32_t d, uint32_t t, int w) {
    const Rgb dc = Split565(d), tc = Split565(t);
    return Pack565({FloorMix<int32_t>(dc.r, tc.r, w, 8), FloorMix<int32_t>(dc.g, tc.g, w, 8),
                    FloorMix<int32_t>(dc.b, tc.b, w, 8)});
}

// A sprite's row: runs of clear, opaque and translucent pixels, long enough to fill whole steps of
// the row loops (which skip the clear ones and copy the opaque ones) and short enough to share steps.
std::vector<uint32_t> SpritePixels(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> out(n);
    for (size_t i = 0; i < n;) {
        // The kind picks the whole run: 0 gives alpha 0, 1 gives alpha 255, 2 gives a random alpha
        // 1..254 per pixel; runs are 1 to 20 pixels long.
        const uint32_t kind = rng() % 3;
        for (size_t end = std::min(n, i + 1 + rng() % 20); i < end; ++i) {
            const uint32_t colour = rng() & 0x00FFFFFF;
            out[i] = colour | (kind == 0 ? 0u : kind == 1 ? 0xFF000000u : (1 + rng() % 254) << 24);
        }
    }
    return out;
}

constexpr int32_t kRow = 37;  // not a multiple of a step: the row returns what it left

// The three variants are the fixed weight 200 row, the alpha row, and the alpha row that stores
// opaque pixels whole; each must stop at a multiple of 4 and leave the rest untouched.
void RowsOf8888EqualTheScalarMix(const std::vector<uint32_t>& src, const std::vector<uint32_t>& start) {
    const int32_t length = static_cast<int32_t>(src.size());
    for (int variant = 0; variant < 3; ++variant) {
        std::vector<uint32_t> dst = start;
        auto* d = reinterpret_cast<uint8_t*>(dst.data());
        const auto* s = reinterpret_cast<const uint8_t*>(src.data());
        const int32_t done = variant == 0   ? FloorMixRow8888(d, s, length, 200)
                             : variant == 1 ? AlphaMixRow8888<false>(d, s, length)
                                            : AlphaMixRow8888<true>(d, s, length);
        // With kRow = 37 the row does 36 pixels and leaves 1; with 185 sprite pixels it does 184.
        EXPECT_EQ(done, length / 4 * 4);
        for (int32_t i = 0; i < length; ++i) {
            const int alpha = static_cast<int>(src[i] >> 24);
            uint32_t want = Mix8888(start[i], src[i], variant == 0 ? 200 : alpha);
            // At weight 255 the floor mix does not reproduce the source, so the <true> form is
            // expected to store the source pixel, alpha byte included.
            if (variant == 2 && alpha == 255) want = src[i];
            EXPECT_EQ(dst[i], i < done ? want : start[i]) << "variant " << variant << " pixel " << i;
        }
    }
}

void RowsOf565EqualTheScalarMixAndLerp(const std::vector<uint32_t>& src, const std::vector<uint32_t>& wide) {
    const int32_t length = static_cast<int32_t>(src.size());
    std::vector<uint16_t> start(length), plain(length);
    for (int32_t i = 0; i < length; ++i)
        start[i] = static_cast<uint16_t>(wide[i]), plain[i] = static_cast<uint16_t>(src[i]);
    // The key is taken from the row itself, so the keyed lerp meets at least one pixel equal to
    // it.
    const uint16_t key = plain[5];
    for (int variant = 0; variant < 4; ++variant) {
        std::vector<uint16_t> dst = start;
        auto* d = reinterpret_cast<uint8_t*>(dst.data());
        // The alpha rows read 32-bit pixels with the alpha in bits 16-23.
        std::vector<uint32_t> alphaSource(length);
        // For example, alpha 0x80 over the 565 value 0x1234 gives 0x00801234.
        for (int32_t i = 0; i < length; ++i) alphaSource[i] = (src[i] >> 24) << 16 | plain[i];
        const auto* alphaBytes = reinterpret_cast<const uint8_t*>(alphaSource.data());
        const auto* plainBytes = reinterpret_cast<const uint8_t*>(plain.data());
        // Variants 2 and 3 lerp at alpha 45; the key 0 of variant 2 is ignored because its keyed
        // flag is false.
        const int32_t done = variant == 0   ? AlphaMixRow565<false>(d, alphaBytes, length)
                             : variant == 1 ? AlphaMixRow565<true>(d, alphaBytes, length)
                             : variant == 2 ? Lerp6Row565<false>(d, plainBytes, length, 45, 0)
                                            : Lerp6Row565<true>(d, plainBytes, length, 45, key);
        // The 565 rows go 8 pixels a step: 37 gives 32 and 185 gives 184.
        EXPECT_EQ(done, length / 8 * 8);
        // The 64 x 64 plane of Lerp6Table for alpha 45, indexed by source and destination channel
        // inside Lerp6Step.
        const uint8_t* plane = &g_softBlendTables.Lerp6Table[45][0][0];
        for (int32_t i = 0; i < length; ++i) {
            const int alpha = static_cast<int>(src[i] >> 24);
            uint32_t want;
            if (variant < 2) {
                want = variant == 1 && alpha == 255 ? plain[i] : Mix565(start[i], plain[i], alpha);
            } else if (variant == 3 && plain[i] == key) {
                want = start[i];
            } else {
                // The lerp works per 5- or 6-bit channel through the table rather than by a weight
                // shift.
                const Rgb dc = Split565(start[i]), sc = Split565(plain[i]);
                want = Pack565({Lerp6Step(plane, sc.r, dc.r), Lerp6Step(plane, sc.g, dc.g),
                                Lerp6Step(plane, sc.b, dc.b)});
            }
            EXPECT_EQ(dst[i], i < done ? want : start[i]) << "variant " << variant << " pixel " << i;
        }
    }
}

TEST(PixelLanes, RowsOf8888EqualTheScalarMix) {
    // Two sources: 37 random pixels, and 185 sprite pixels whose runs fill and share whole steps;
    // each is drawn over random destination pixels of its own length.
    for (const std::vector<uint32_t>& src : {RandomPixels(kRow, 1), SpritePixels(kRow * 5, 5)}) {
        RowsOf8888EqualTheScalarMix(src, RandomPixels(src.size(), 2));
    }
}

TEST(PixelLanes, RowsOf565EqualTheScalarMixAndLerp) {
    softtest::EnsureTables();
    for (const std::vector<uint32_t>& src : {RandomPixels(kRow, 3), SpritePixels(kRow * 5, 6)}) {
        RowsOf565EqualTheScalarMixAndLerp(src, RandomPixels(src.size(), 4));
    }
}

// Key pixels leave the destination, every other pixel is stored whole, whatever the runs.
TEST(PixelLanes, KeyCopyRowsStoreAllButTheKey) {
    std::mt19937 rng(7);
    const uint32_t key = 0x00FF00FF;
    std::vector<uint32_t> wide(kRow * 5);
    for (size_t i = 0; i < wide.size();) {
        const bool keyed = rng() % 2 == 0;
        for (size_t end = std::min(wide.size(), i + 1 + rng() % 20); i < end; ++i)
            wide[i] = keyed ? key : rng() % 8 == 0 ? key ^ 0xFF000000u : rng();
    }
    const std::vector<uint32_t> start = RandomPixels(wide.size(), 8);
    const int32_t n = static_cast<int32_t>(wide.size());
    std::vector<uint32_t> dst = start;
    // The 32-bit copy goes 8 pixels a step: 185 pixels give 184.
    const int32_t done = KeyCopyRow<4>(reinterpret_cast<uint8_t*>(dst.data()),
                                       reinterpret_cast<const uint8_t*>(wide.data()), n, key);
    EXPECT_EQ(done, n / 8 * 8);
    for (int32_t i = 0; i < n; ++i)
        EXPECT_EQ(dst[i], i >= done || wide[i] == key ? start[i] : wide[i]) << "32-bit pixel " << i;
    std::vector<uint16_t> narrow(wide.size()), start16(wide.size());
    for (size_t i = 0; i < wide.size(); ++i)
        narrow[i] = static_cast<uint16_t>(wide[i]), start16[i] = static_cast<uint16_t>(start[i]);
    std::vector<uint16_t> dst16 = start16;
    const int32_t done16 = KeyCopyRow<2>(reinterpret_cast<uint8_t*>(dst16.data()),
                                         reinterpret_cast<const uint8_t*>(narrow.data()), n, key & 0xFFFF);
    // The 16-bit copy goes 16 pixels a step: 185 pixels give 176.
    EXPECT_EQ(done16, n / 16 * 16);
    for (int32_t i = 0; i < n; ++i)
        EXPECT_EQ(dst16[i], i >= done16 || narrow[i] == (key & 0xFFFF) ? start16[i] : narrow[i])
            << "565 pixel " << i;
}

#endif

}  // namespace
