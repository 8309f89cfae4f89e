// Time per synthetic game frame on the Direct3D 9 stand-in: 350 tiles of 20x20 from one texture, 40
// alpha-tested 40x40 sprites and 10 alpha-blended ones on a 400x300 R5G6B5 render target, then the
// 2x stretch onto an 800x600 back buffer; its draw part alone, and the same blits through SDL2. The game's
// own shapes (many small quads, copied, blended by texels of random alpha or by sprite-like ones, or
// tinted; its screen at twice its size, a translucent cover), each beside SDL2's and pixman's drawing of
// the same picture, checked equal first (the blends may round 2 apart).
// And the time of a Present of an 800x600 R5G6B5 back buffer into a headless window of that client size.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/host/host.h"
#include "platform/user/user32.h"
#include "tests/platform/d3d9/game_shapes.h"

namespace {

using bench::AppendQuad;
using bench::GameShapes;
using bench::MakeDevice;
using bench::Vertex;

// The synthetic frame's device, atlas and quads.
class SyntheticFrame {
  public:
    // Builds the device with bench::MakeDevice, then takes the back buffer and a 400 x 300 R5G6B5
    // render target that the frame draws into; no HRESULT is checked here.
    SyntheticFrame() {
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        device_ = MakeDevice(d3d_);
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_);
        device_->CreateRenderTarget(400, 300, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, FALSE, &screen_,
                                    nullptr);

        // The 256 x 256 atlas holds random texels, and texels keeps a copy of them so the SDL2
        // benchmark can blit the same data.
        device_->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &atlas_, nullptr);
        D3DLOCKED_RECT lr;
        atlas_->LockRect(0, &lr, nullptr, 0);
        // A fixed seed makes the atlas and the sprite positions the same on every run.
        std::mt19937 rng(1);
        texels.resize(256 * 256);
        // Each texel takes two draws: the first gives about one in four texels alpha 0 and the
        // rest 255, so alpha testing and SDL2 blending pick the same texels; the second gives the
        // colour.
        for (uint32_t& t : texels) t = (rng() % 4 == 0 ? 0u : 0xFF000000u) | (rng() & 0xFFFFFF);
        for (int y = 0; y < 256; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[size_t(y) * 256], 256 * 4);
        atlas_->UnlockRect(0);

        // Tiles sit on a 20-column grid of 20-pixel cells: i = 25 lands at (100, 20) and samples
        // the atlas from (20, 80) to (40, 100).
        for (int i = 0; i < 350; ++i)
            AppendQuad(tiles, float((i % 20) * 20), float((i / 20) * 20), 20, 20, (i % 12) * 20 / 256.0f,
                       (i % 7) * 20 / 256.0f, ((i % 12) * 20 + 20) / 256.0f, ((i % 7) * 20 + 20) / 256.0f,
                       0xFFFFFFFF);
        // Positions below 360 and 260 keep each 40 x 40 sprite inside the 400 x 300 target; all 40
        // sprites sample the atlas block from (0, 160) to (40, 200).
        for (int i = 0; i < 40; ++i)
            AppendQuad(sprites, float(rng() % 360), float(rng() % 260), 40, 40, 0, 160 / 256.0f, 40 / 256.0f,
                       200 / 256.0f, 0xFFFFFFFF);
        // The ten blended sprites sample the next block, (40, 160) to (80, 200), and their diffuse
        // alpha of 0x80 halves the texel alpha under the modulate stages set below.
        for (int i = 0; i < 10; ++i)
            AppendQuad(blended, float(rng() % 360), float(rng() % 260), 40, 40, 40 / 256.0f, 160 / 256.0f,
                       80 / 256.0f, 200 / 256.0f, 0x80FFFFFF);

        // State shared by every draw: no lighting and no culling, the atlas on stage 0, and colour
        // and alpha each taken as texture times diffuse.
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetFVF(0x144);
        device_->SetTexture(0, atlas_);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // The alpha test keeps fragments whose alpha exceeds 16, which drops the alpha-0 texels of
        // the tiles and sprites.
        device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        device_->SetRenderState(D3DRS_ALPHAREF, 16);
    }
    // The atlas is unbound from stage 0 before it is released, and the device is released before
    // the d3d object that made it.
    ~SyntheticFrame() {
        device_->SetTexture(0, nullptr);
        atlas_->Release();
        screen_->Release();
        back_->Release();
        device_->Release();
        d3d_->Release();
    }

    // The 400 quads onto the 400 x 300 target.
    void DrawPart() {
        // The screen target is bound again on every call because StretchPart leaves the back
        // buffer bound.
        device_->SetRenderTarget(0, screen_);
        device_->BeginScene();
        // Tiles and sprites are alpha-tested, with blending off.
        device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        Draw(tiles);
        Draw(sprites);
        device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // The ten blended sprites use source alpha over inverse source alpha, with the alpha test
        // off.
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        Draw(blended);
        device_->EndScene();
    }
    // Copies the 400 x 300 screen onto the whole back buffer without filtering, then binds the
    // back buffer as the render target.
    void StretchPart() {
        device_->StretchRect(screen_, nullptr, back_, nullptr, D3DTEXF_NONE);
        device_->SetRenderTarget(0, back_);
    }

    // Public so that BM_SyntheticDrawPartSdl2 can wrap the atlas texels and read the quads.
    std::vector<uint32_t> texels;
    std::vector<Vertex> tiles, sprites, blended;

  private:
    // Every three vertices make one triangle; the SDL2 code below treats every six vertices as one
    // quad.
    void Draw(const std::vector<Vertex>& v) {
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(Vertex));
    }

    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DSurface9* back_ = nullptr;
    IDirect3DSurface9* screen_ = nullptr;
    IDirect3DTexture9* atlas_ = nullptr;
};

// Times the draw and the stretch together; the setup stays outside the timed loop.
void BM_SyntheticGameFrame(benchmark::State& state) {
    SyntheticFrame frame;
    for (auto _ : state) {
        frame.DrawPart();
        frame.StretchPart();
    }
}
BENCHMARK(BM_SyntheticGameFrame)->Unit(benchmark::kMicrosecond);

// Times the same frame without the stretch.
void BM_SyntheticDrawPart(benchmark::State& state) {
    SyntheticFrame frame;
    for (auto _ : state) frame.DrawPart();
}
BENCHMARK(BM_SyntheticDrawPart)->Unit(benchmark::kMicrosecond);

// The same sprites and tiles through SDL2's blitter: alpha blending of the 0-or-255 texel alpha draws
// what the alpha test draws, and the blended sprites take an alpha modulation of 128.
void BM_SyntheticDrawPartSdl2(benchmark::State& state) {
    SyntheticFrame frame;
    // The SDL surface points at frame.texels instead of copying them, so frame must outlive it; it
    // does, since frame is destroyed only after SDL_FreeSurface at the end of this function.
    SDL_Surface* atlas = SDL_CreateRGBSurfaceWithFormatFrom(frame.texels.data(), 256, 256, 32, 256 * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
    // A 16-bit RGB565 surface, the same format as the Direct3D screen target.
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 400, 300, 16, SDL_PIXELFORMAT_RGB565);
    SDL_SetSurfaceBlendMode(atlas, SDL_BLENDMODE_BLEND);
    auto blit = [&](const std::vector<Vertex>& quads) {
        // Steps six vertices per quad, taking the width from vertex 1 and the height from vertex
        // 2, both relative to vertex 0.
        for (size_t i = 0; i < quads.size(); i += 6) {
            const Vertex& v = quads[i];
            const float w = quads[i + 1].x - v.x, h = quads[i + 2].y - v.y;
            // Texel coordinates turn back into atlas pixels by multiplying by 256 and rounding: u
            // = 20 / 256 gives 20.
            SDL_Rect from{int(v.u * 256 + 0.5f), int(v.v * 256 + 0.5f), int(w), int(h)};
            SDL_Rect to{int(v.x + 0.5f), int(v.y + 0.5f), int(w), int(h)};
            SDL_BlitSurface(atlas, &from, screen, &to);
        }
    };
    for (auto _ : state) {
        // An alpha mod of 255 leaves the 0-or-255 texel alpha as it is; 128 then matches the 0x80
        // diffuse alpha of the blended sprites.
        SDL_SetSurfaceAlphaMod(atlas, 255);
        blit(frame.tiles);
        blit(frame.sprites);
        SDL_SetSurfaceAlphaMod(atlas, 128);
        blit(frame.blended);
        // Keeps the blits' writes to memory from being treated as dead.
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(screen);
    SDL_FreeSurface(atlas);
}
BENCHMARK(BM_SyntheticDrawPartSdl2)->Unit(benchmark::kMicrosecond);

// ---- the game's shapes, on the stand-in and its peers ----

// The small quads copied, alpha-blended by their texels' alpha (the screen's texels as A8R8G8B8 sprite
// texels, of random alpha; or sprite-like texels, SpriteTexels), and tinted by a diffuse colour.
enum class Shape {
    kSmallQuads,
    kSmallQuadsBlended,
    kSmallSprites,
    kSmallQuadsTinted,
    // kScreenDoubled stretches the 400 x 300 screen texels to 800 x 600, and kScreenCover lays
    // translucent black over the top-left quarter, as the SDL2 and pixman classes below draw them.
    kScreenDoubled,
    kScreenCover
};
// Every picture starts from this colour: the Direct3D side clears to it, SDL2 fills with its low
// 24 bits, and pixman's buffer starts as it.
constexpr uint32_t kStartColour = 0xFF204060;
// The tint's red, green and blue factors, each out of 255.
constexpr uint8_t kTint[3] = {192, 128, 64};

// The two shapes drawn by texel alpha; they select the blended paths and the looser tolerance in
// BM_GameShape.
bool Blended(Shape shape) {
    return shape == Shape::kSmallQuadsBlended || shape == Shape::kSmallSprites;
}

// The quads' texel rectangles and places, as the vertices give them (corners half a pixel up and left).
struct QuadRect {
    int u, v, x, y, w, h;
};

// Reads the vertices six at a time and skips a trailing partial quad, taking vertex 0 and vertex 3
// as opposite corners; texel coordinates are scaled to the 400 x 300 sheet.
std::vector<QuadRect> QuadRects(const std::vector<Vertex>& quads) {
    std::vector<QuadRect> out;
    for (size_t i = 0; i + 5 < quads.size(); i += 6) {
        const Vertex &a = quads[i], &b = quads[i + 3];
        // Rounding undoes the half-pixel offset, so an x of 99.5 becomes 100, while the width b.x
        // - a.x (for example 119.5 - 99.5 = 20) needs no rounding.
        out.push_back({int(a.u * 400 + 0.5f), int(a.v * 300 + 0.5f), int(a.x + 0.5f), int(a.y + 0.5f),
                       int(b.x - a.x), int(b.y - a.y)});
    }
    return out;
}

// A 400x300 sheet of sprite-like texels: random colours, their alpha a smooth landscape (shapes some
// texels across, as a game's sprites have) cut where the small quads' texels make it 0 on a quarter of
// the pixels they draw, 255 on 60 % and a ramp between on the rest.
std::vector<uint32_t> SpriteTexels() {
    // Four crossing sine waves give each texel a height between -4 and 4 that changes over a few
    // texels.
    constexpr int kWidth = 400, kHeight = 300;
    std::vector<double> height(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            height[size_t(y) * kWidth + x] = std::sin(x * 0.21 + 1.3) + std::sin(y * 0.17 + 0.4) +
                                             std::sin((x + y) * 0.13 + 2.1) + std::sin((x - y) * 0.11 + 0.7);
    std::vector<double> drawn;
    // Collects the height of every texel the small quads draw, so the cut points follow what is
    // drawn and not the whole sheet; texels under overlapping quads count more than once.
    for (const QuadRect& r : QuadRects(GameShapes().small_))
        for (int j = 0; j < r.h; ++j)
            for (int i = 0; i < r.w; ++i) drawn.push_back(height[size_t(r.v + j) * kWidth + r.u + i]);
    std::sort(drawn.begin(), drawn.end());
    // clear is the 25th percentile and opaque the 40th: heights below clear get alpha 0 (a
    // quarter), heights at or above opaque get 255 (60 %), and the 15 % between them get a ramp.
    const double clear = drawn[drawn.size() / 4], opaque = drawn[drawn.size() * 40 / 100];
    // A fixed seed makes every SpriteTexels call return the same sheet, which the Direct3D side
    // and its peers must share for their pictures to match.
    std::mt19937 rng(3);
    std::vector<uint32_t> texels(height.size());
    for (size_t i = 0; i < texels.size(); ++i) {
        const double h = height[i];
        // The ramp starts at 1, so a texel just above clear is not fully transparent; just below
        // opaque it reaches 1 + 252 = 253.
        const uint32_t alpha = h < clear     ? 0u
                               : h >= opaque ? 255u
                                             : 1u + uint32_t(253.0 * (h - clear) / (opaque - clear));
        // Alpha goes in the top byte over a random 24-bit colour, the ARGB8888 layout that all
        // three libraries read.
        texels[i] = alpha << 24 | (rng() & 0xFFFFFF);
    }
    return texels;
}

class StandInShapes {
  public:
    // Clears the device's target to the start colour before anything is drawn, so both pictures
    // begin alike.
    StandInShapes() {
        IDirect3DDevice9* device = shapes_.device();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kStartColour, 1.0f, 0);
        // sprites_ holds the screen texels themselves, with their random alpha, as an A8R8G8B8
        // texture; sheet_ holds the texels from SpriteTexels.
        sprites_ = Sheet(shapes_.texels);
        sheet_ = Sheet(SpriteTexels());
        tinted_ = shapes_.small_;
        // Every tinted vertex gets the opaque diffuse 0xFFC08040, built from kTint.
        for (Vertex& v : tinted_) v.diffuse = 0xFF000000u | kTint[0] << 16 | kTint[1] << 8 | kTint[2];
    }
    ~StandInShapes() {
        sheet_->Release();
        sprites_->Release();
    }
    // Exactly one branch matches any given shape.
    void Draw(Shape shape) {
        if (shape == Shape::kSmallQuads) shapes_.Draw(shapes_.small_, true);
        if (shape == Shape::kSmallQuadsBlended) DrawBlended(sprites_);
        if (shape == Shape::kSmallSprites) DrawBlended(sheet_);
        if (shape == Shape::kSmallQuadsTinted) shapes_.Draw(tinted_, true);
        if (shape == Shape::kScreenDoubled) shapes_.Draw(shapes_.doubled_, true);
        if (shape == Shape::kScreenCover) shapes_.Draw(shapes_.cover_, false);
    }
    // The picture is what GameShapes reads back from the back buffer.
    std::vector<uint32_t> Picture() const { return shapes_.ReadBackBuffer(); }

  private:
    // A 400x300 A8R8G8B8 texture of the texels.
    IDirect3DTexture9* Sheet(const std::vector<uint32_t>& texels) {
        IDirect3DTexture9* sheet = nullptr;
        shapes_.device()->CreateTexture(400, 300, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &sheet, nullptr);
        D3DLOCKED_RECT lr;
        sheet->LockRect(0, &lr, nullptr, 0);
        // Rows are copied one at a time to honour the lock's Pitch; texels must hold 400 * 300
        // values.
        for (int y = 0; y < 300; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[size_t(y) * 400], 400 * 4);
        sheet->UnlockRect(0);
        return sheet;
    }

    void DrawBlended(IDirect3DTexture9* sheet) {
        IDirect3DDevice9* device = shapes_.device();
        device->BeginScene();
        device->SetTexture(0, sheet);
        // Alpha comes from the texture alone, so the blend weights are the texels' own alpha.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetFVF(0x144);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(shapes_.small_.size() / 3), shapes_.small_.data(),
                                sizeof(Vertex));
        // ALPHAOP is left at SELECTARG2 afterwards, and the sheet and blending stay bound.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device->EndScene();
    }

    GameShapes shapes_;
    IDirect3DTexture9 *sprites_ = nullptr, *sheet_ = nullptr;
    std::vector<Vertex> tinted_;
};

// SDL2's blitter on an 800x600 RGB888 surface: the quads as rectangle blits, the screen through
// SDL_BlitScaled, the cover as a blended blit of a translucent black surface.
class SdlShapes {
  public:
    // Each GameShapes() temporary supplies one field; texels_ and sheet_texels_ are owned here
    // because the surfaces below point into them without copying, and these members outlive the
    // destructor body that frees those surfaces.
    SdlShapes()
        : texels_(GameShapes().texels),
          sheet_texels_(SpriteTexels()),
          rects_(QuadRects(GameShapes().small_)) {
        // texture_ and sprites_ share texels_: RGB888 ignores the alpha byte, so texture_ copies
        // opaquely, while sprites_ reads the same memory as ARGB8888 and blends.
        texture_ =
            SDL_CreateRGBSurfaceWithFormatFrom(texels_.data(), 400, 300, 32, 400 * 4, SDL_PIXELFORMAT_RGB888);
        sprites_ = SDL_CreateRGBSurfaceWithFormatFrom(texels_.data(), 400, 300, 32, 400 * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(sprites_, SDL_BLENDMODE_BLEND);
        sheet_ = SDL_CreateRGBSurfaceWithFormatFrom(sheet_texels_.data(), 400, 300, 32, 400 * 4,
                                                    SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(sheet_, SDL_BLENDMODE_BLEND);
        // The 800 x 600 RGB888 target matches the 32-bit layout the comparison reads; the cover is
        // a 400 x 300 ARGB8888 surface filled with black at alpha 0xC8.
        target_ = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_RGB888);
        cover_ = SDL_CreateRGBSurfaceWithFormat(0, 400, 300, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(cover_, nullptr, 0xC8000000);
        // texture_ has no blending, so both the plain and the tinted blits replace the target
        // pixels.
        SDL_SetSurfaceBlendMode(texture_, SDL_BLENDMODE_NONE);
        SDL_SetSurfaceBlendMode(cover_, SDL_BLENDMODE_BLEND);
        SDL_FillRect(target_, nullptr, kStartColour & 0xFFFFFF);
    }
    ~SdlShapes() {
        SDL_FreeSurface(cover_);
        SDL_FreeSurface(sheet_);
        SDL_FreeSurface(sprites_);
        SDL_FreeSurface(target_);
        SDL_FreeSurface(texture_);
    }
    void Draw(Shape shape) {
        if (shape == Shape::kSmallQuads || Blended(shape) || shape == Shape::kSmallQuadsTinted) {
            // The colour mod is set on every call, so a tint never carries into a later untinted
            // draw; it affects only blits from texture_.
            const bool tinted = shape == Shape::kSmallQuadsTinted;
            SDL_SetSurfaceColorMod(texture_, tinted ? kTint[0] : 255, tinted ? kTint[1] : 255,
                                   tinted ? kTint[2] : 255);
            SDL_Surface* from_surface = shape == Shape::kSmallQuadsBlended ? sprites_
                                        : shape == Shape::kSmallSprites    ? sheet_
                                                                           : texture_;
            for (const QuadRect& r : rects_) {
                SDL_Rect from{r.u, r.v, r.w, r.h}, to{r.x, r.y, r.w, r.h};
                SDL_BlitSurface(from_surface, &from, target_, &to);
            }
        } else if (shape == Shape::kScreenDoubled) {
            // A null source rectangle scales the whole 400 x 300 surface to 800 x 600.
            SDL_Rect to{0, 0, 800, 600};
            SDL_BlitScaled(texture_, nullptr, target_, &to);
        } else {
            // The cover is blended onto the top-left 400 x 300 only.
            SDL_Rect to{0, 0, 400, 300};
            SDL_BlitSurface(cover_, nullptr, target_, &to);
        }
    }
    std::vector<uint32_t> Picture() const {
        std::vector<uint32_t> pixels(800 * 600);
        // Copies row by row because the surface pitch may exceed 800 * 4 bytes.
        for (int y = 0; y < 600; ++y)
            std::memcpy(&pixels[size_t(y) * 800],
                        static_cast<const uint8_t*>(target_->pixels) + y * target_->pitch, 800 * 4);
        return pixels;
    }

  private:
    std::vector<uint32_t> texels_, sheet_texels_;
    std::vector<QuadRect> rects_;
    SDL_Surface *texture_ = nullptr, *sprites_ = nullptr, *sheet_ = nullptr, *target_ = nullptr,
                *cover_ = nullptr;
};

// pixman on an 800x600 x8r8g8b8 image: the quads as SRC composites, the screen through a nearest
// half-scale transform, the cover as OVER of a solid translucent black.
class PixmanShapes {
  public:
    // pixels_ starts as kStartColour; the x8r8g8b8 format ignores its top byte.
    PixmanShapes()
        : texels_(GameShapes().texels),
          rects_(QuadRects(GameShapes().small_)),
          pixels_(800 * 600, kStartColour) {
        // texture_ and scaled_ wrap the same texels_ without copying; scaled_ adds the transform
        // and the filter.
        texture_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, 400, 300, texels_.data(), 400 * 4);
        scaled_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, 400, 300, texels_.data(), 400 * 4);
        pixman_transform_t half;
        // pixman transforms map destination coordinates to source coordinates, so a scale of 0.5
        // doubles the picture: destination (10, 6) samples source (5, 3) with nearest filtering.
        pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
        pixman_image_set_transform(scaled_, &half);
        pixman_image_set_filter(scaled_, PIXMAN_FILTER_NEAREST, nullptr, 0);
        target_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, 800, 600, pixels_.data(), 800 * 4);
        // pixman colours have 16-bit channels, and multiplying by 257 widens 8 bits exactly,
        // turning 0xC8 into 0xC8C8, the same cover alpha SDL2 uses.
        const pixman_color_t black{0, 0, 0, uint16_t(0xC8 * 257)};
        cover_ = pixman_image_create_solid_fill(&black);
        // premultiplied_ and sheet_texels_ are members because the a8r8g8b8 images point into
        // them.
        premultiplied_ = Premultiplied(texels_);
        sprites_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, 400, 300, premultiplied_.data(), 400 * 4);
        sheet_texels_ = Premultiplied(SpriteTexels());
        sheet_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, 400, 300, sheet_texels_.data(), 400 * 4);
        const pixman_color_t tint{uint16_t(kTint[0] * 257), uint16_t(kTint[1] * 257),
                                  uint16_t(kTint[2] * 257), 0xFFFF};
        // With component alpha set, the tint used as a mask scales red, green and blue separately,
        // by 192, 128 and 64 out of 255.
        tint_ = pixman_image_create_solid_fill(&tint);
        pixman_image_set_component_alpha(tint_, 1);
    }
    ~PixmanShapes() {
        // Each of the seven images is unreferenced once.
        for (pixman_image_t* image : {tint_, sheet_, sprites_, cover_, target_, scaled_, texture_})
            pixman_image_unref(image);
    }
    void Draw(Shape shape) {
        if (shape == Shape::kSmallQuads || shape == Shape::kSmallQuadsTinted) {
            // SRC with the tint mask writes texel times tint; with no mask it is a plain copy.
            pixman_image_t* mask = shape == Shape::kSmallQuadsTinted ? tint_ : nullptr;
            for (const QuadRect& r : rects_)
                pixman_image_composite32(PIXMAN_OP_SRC, texture_, mask, target_, r.u, r.v, 0, 0, r.x, r.y,
                                         r.w, r.h);
        } else if (Blended(shape)) {
            // OVER with premultiplied sources gives the same source-alpha blend the Direct3D side
            // draws.
            pixman_image_t* from = shape == Shape::kSmallSprites ? sheet_ : sprites_;
            for (const QuadRect& r : rects_)
                pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, target_, r.u, r.v, 0, 0, r.x, r.y,
                                         r.w, r.h);
        } else if (shape == Shape::kScreenDoubled) {
            // The half-scale transform fills the whole 800 x 600 target from the 400 x 300 texels.
            pixman_image_composite32(PIXMAN_OP_SRC, scaled_, nullptr, target_, 0, 0, 0, 0, 0, 0, 800, 600);
        } else {
            // The solid black covers only the top-left 400 x 300.
            pixman_image_composite32(PIXMAN_OP_OVER, cover_, nullptr, target_, 0, 0, 0, 0, 0, 0, 400, 300);
        }
    }
    std::vector<uint32_t> Picture() const { return pixels_; }

  private:
    // pixman's sprites carry their colours premultiplied by their alpha.
    static std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& texels) {
        std::vector<uint32_t> out(texels.size());
        for (size_t i = 0; i < texels.size(); ++i) {
            const uint32_t t = texels[i], a = t >> 24;
            uint32_t p = a << 24;
            // Rounds c * a / 255 to the nearest value: c 200 with a 128 gives (25600 + 127) / 255
            // = 100; alpha 0 zeroes the colour and alpha 255 keeps it.
            for (int shift : {0, 8, 16}) p |= ((((t >> shift) & 255) * a + 127) / 255) << shift;
            out[i] = p;
        }
        return out;
    }

    std::vector<uint32_t> texels_;
    std::vector<QuadRect> rects_;
    std::vector<uint32_t> pixels_, premultiplied_, sheet_texels_;
    pixman_image_t *texture_ = nullptr, *scaled_ = nullptr, *target_ = nullptr, *cover_ = nullptr;
    pixman_image_t *sprites_ = nullptr, *sheet_ = nullptr, *tint_ = nullptr;
};

// Largest channel difference of two pictures (0xXXRRGGBB).
int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // Only the three colour bytes are compared, so top bytes that differ between libraries do not
    // count; b must be at least as long as a.
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
    return worst;
}

// Times one shape on one library, after checking that the library draws the stand-in's picture.
template <class Library>
void BM_GameShape(benchmark::State& state, Shape shape) {
    // The reference is a fresh StandInShapes drawn once, so its picture is the start colour plus
    // one draw of the shape.
    StandInShapes reference;
    reference.Draw(shape);
    // The library under test is drawn once on its own fresh target before the check, and that same
    // object is then timed.
    Library library;
    library.Draw(shape);
    const int difference = LargestDifference(reference.Picture(), library.Picture());
    // max_diff shows in the output for every run, whether it is skipped or not.
    state.counters["max_diff"] = difference;
    // Blends may round 2 apart, a tint 1.
    const int allowed = shape == Shape::kScreenCover || Blended(shape) ? 2
                        : shape == Shape::kSmallQuadsTinted            ? 1
                                                                       : 0;
    // Copies and the doubled screen allow 0, so they must match exactly; a library whose picture
    // differs by more than allowed is reported as an error and never timed.
    if (difference > allowed) {
        state.SkipWithError("a different picture from the stand-in's");
        return;
    }
    // Repeated draws land on the already drawn target; only the first draw was checked.
    for (auto _ : state) {
        library.Draw(shape);
        benchmark::ClobberMemory();
    }
    // Items are counted only for the quad shapes, 1000 per iteration, so their rates can be
    // compared across libraries.
    if (shape == Shape::kSmallQuads || Blended(shape) || shape == Shape::kSmallQuadsTinted)
        state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
// Plain functions for BENCHMARK_CAPTURE, one per library.
void BM_StandIn(benchmark::State& state, Shape shape) {
    BM_GameShape<StandInShapes>(state, shape);
}
void BM_Sdl2(benchmark::State& state, Shape shape) {
    BM_GameShape<SdlShapes>(state, shape);
}
void BM_Pixman(benchmark::State& state, Shape shape) {
    BM_GameShape<PixmanShapes>(state, shape);
}
// Each shape is registered for the three libraries in turn, so their times sit together in the
// output.
BENCHMARK_CAPTURE(BM_StandIn, SmallQuads, Shape::kSmallQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sdl2, SmallQuads, Shape::kSmallQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, SmallQuads, Shape::kSmallQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StandIn, SmallQuadsBlended, Shape::kSmallQuadsBlended)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sdl2, SmallQuadsBlended, Shape::kSmallQuadsBlended)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, SmallQuadsBlended, Shape::kSmallQuadsBlended)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StandIn, SmallSprites, Shape::kSmallSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sdl2, SmallSprites, Shape::kSmallSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, SmallSprites, Shape::kSmallSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StandIn, SmallQuadsTinted, Shape::kSmallQuadsTinted)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sdl2, SmallQuadsTinted, Shape::kSmallQuadsTinted)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, SmallQuadsTinted, Shape::kSmallQuadsTinted)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StandIn, ScreenDoubled, Shape::kScreenDoubled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sdl2, ScreenDoubled, Shape::kScreenDoubled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, ScreenDoubled, Shape::kScreenDoubled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StandIn, ScreenCover, Shape::kScreenCover)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sdl2, ScreenCover, Shape::kScreenCover)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pixman, ScreenCover, Shape::kScreenCover)->Unit(benchmark::kMicrosecond);

void BM_Present(benchmark::State& state) {
    // The headless host is chosen before the window is made.
    SetHostKind(HostKind::kHeadless);
    HWND window = bench::MakeBenchWindow();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    // The device gets an R5G6B5 back buffer for that window.
    IDirect3DDevice9* device = MakeDevice(d3d, D3DFMT_R5G6B5, window);
    // The back buffer is cleared once, so every timed Present shows the same unchanged frame.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
    for (auto _ : state) device->Present(nullptr, nullptr, nullptr, nullptr);
    // Releases in reverse order of creation: the device before d3d, and both before the window is
    // destroyed.
    device->Release();
    d3d->Release();
    DestroyWindow(window);
}
BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);

}  // namespace
