// The filtered rows of axis-aligned quads against the sampler's own rule, texel by texel.
#include "platform/d3d9/pixel/bilinear_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/d3d9/texture/texture_sampling.h"

namespace d3d9 {
namespace {

#if defined(__SSE2__)

using FilterFn = void (*)(const BlendedTexel*, const BilinearColumns&, int, uint8_t*);
void Sse2Columns(const BlendedTexel* blended, const BilinearColumns& c, int n, uint8_t* out) {
    FilterColumnsSse2(blended, c, 0, n, out);
}

// Rows of columns at random coordinates (and at texel centres and edges, where a weight is 0 or the
// snapping rounds up into the next texel) of textures of several sizes, under every address mode, with
// and without the X8R8G8B8 alpha: each pixel is SampleTexels' bilinear texel at its column's u and its
// row's v, on SSE2's lanes and on AVX2's where the processor has them.
TEST(BilinearRows, FilteredRowsAreTheSamplersTexels) {
    std::mt19937 rng(8);
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {3, 2}, {4, 4}, {7, 5}, {16, 9}, {37, 3}};
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR, D3DTADDRESS_BORDER,
                           D3DTADDRESS_MIRRORONCE};
    std::vector<std::pair<const char*, FilterFn>> sets = {{"sse2", &Sse2Columns}};
    if (HasAvx2()) sets.push_back({"avx2", &FilterColumnsAvx2});
    const Color border{200, 40, 90, 130};
    for (const Size& size : sizes)
        for (DWORD mode_u : modes)
            for (uint32_t set : {0u, 0xFF000000u}) {
                const DWORD mode_v = modes[(&mode_u - modes + 2) % std::size(modes)];
                std::vector<uint32_t> texels(size_t(size.width * size.height));
                for (uint32_t& t : texels) t = rng();
                auto fetch = [&](int x, int y) {
                    return ColorFromArgb(texels[size_t(y * size.width + x)] | set);
                };
                // Coordinates of 16 fraction bits from three texture widths before to four after.
                auto coordinate = [&](int length) {
                    const int64_t whole = int64_t(rng() % uint32_t(8 * length)) - 3 * length;
                    switch (rng() % 4) {
                        case 0:
                            return (whole << 16) + 32768;  // a texel centre
                        case 1:
                            return (whole << 16) + 32768 - 128;  // rounds up onto the centre
                        default:
                            return (whole << 16) + int64_t(rng() % 65536);
                    }
                };
                for (int n : {1, 5, 8, 9, 16, 23}) {
                    std::vector<int64_t> us(static_cast<size_t>(n));
                    std::vector<BilinearTap> taps(static_cast<size_t>(n));
                    for (int i = 0; i < n; ++i) {
                        us[size_t(i)] = coordinate(size.width);
                        taps[size_t(i)] = BilinearTapOf(us[size_t(i)], mode_u, size.width);
                    }
                    BilinearColumns columns;
                    columns.Make(taps.data(), n, size.width);
                    const int64_t v = coordinate(size.height);
                    const BilinearTap row = BilinearTapOf(v, mode_v, size.height);
                    const std::vector<uint32_t> border_row(size_t(size.width), ArgbFromColor(border));
                    auto texel_row = [&](int y) {
                        return reinterpret_cast<const uint8_t*>(y < 0 ? border_row.data()
                                                                      : &texels[size_t(y * size.width)]);
                    };
                    std::vector<BlendedTexel> blended(size_t(size.width) + 1);
                    blended[size_t(size.width)] = BlendedBorder(ArgbFromColor(border));
                    BlendTexelRows(texel_row(row.first), row.first < 0 ? 0 : set, texel_row(row.second),
                                   row.second < 0 ? 0 : set, row.weight, columns.lo, columns.hi,
                                   blended.data());
                    for (const auto& [name, filter] : sets) {
                        std::vector<uint32_t> got(size_t(n), 0xDEADBEEF);
                        filter(blended.data(), columns, n, reinterpret_cast<uint8_t*>(got.data()));
                        for (int i = 0; i < n; ++i) {
                            const Color expected =
                                SampleTexels<Color>(size.width, size.height, mode_u, mode_v, border, true,
                                                    us[size_t(i)], v, fetch);
                            ASSERT_EQ(got[size_t(i)], ArgbFromColor(expected))
                                << name << " size " << size.width << "x" << size.height << " modes " << mode_u
                                << "/" << mode_v << " set " << set << " n " << n << " pixel " << i << " u "
                                << us[size_t(i)] << " v " << v;
                        }
                    }
                }
            }
}

#endif

}  // namespace
}  // namespace d3d9
