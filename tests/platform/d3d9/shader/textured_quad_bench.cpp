// Pixel throughput of one textured quad covering a 1024x768 target, its texels (a 256x256 A8R8G8B8
// texture, four times magnified) times a constant colour, point and linear: through the stand-in's texture
// stages (texture times diffuse, the axis-aligned path; texture times TFACTOR), a ps_2_0 and a ps_3_0
// program (texld, mul by c0, mov to oC0), and, where EGL and OpenGL ES are at hand, Mesa's llvmpipe with one
// rasteriser thread on a surfaceless display running the same program in GLSL. The same quad turned by ten
// degrees (shape 1, 800x560 about the target's centre) takes the stand-in's general triangle paths, and
// paths 5 and 6 draw it through the stages' generic cascade (see Path), with paths 7 and 8 their peers on
// llvmpipe (the same arithmetic in GLSL, a colour per corner interpolated as the stages' diffuse is). Each
// picture is checked against the stand-in's ps_2_0 picture of its shape (one step apart at most; for the
// turned quad inside its edges only, where coverage rules may differ, and but for texel-edge pixels) before
// it is timed. Times are the process's CPU time (llvmpipe shades on its own thread); items are the quad's
// pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_control.h"
#include "tests/platform/d3d9/game_shapes.h"
#include "tools/shaders/shader_tokens.h"

#if KORVALUND_LLVMPIPE_PEER
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#endif

namespace {

constexpr int kWidth = 1024, kHeight = 768, kSize = 256;
constexpr D3DCOLOR kTint = 0xFFC08040;
constexpr float kTintF[4] = {0xC0 / 255.0f, 0x80 / 255.0f, 0x40 / 255.0f, 1.0f};

// kStagesTwo and kStagesGouraud draw the turned quad's picture through the stages' generic cascade: a
// second stage multiplying by a white diffuse colour, and a diffuse alpha that varies over the quad (which
// the X8R8G8B8 target drops) modulating the texel's. kLlvmpipeTwo and kLlvmpipeGouraud run the same
// arithmetic on llvmpipe.
enum Path {
    kStagesDiffuse,
    kStagesFactor,
    kPs20,
    kPs30,
    kLlvmpipe,
    kStagesTwo,
    kStagesGouraud,
    kLlvmpipeTwo,
    kLlvmpipeGouraud
};
enum Shape { kAxisAligned, kTurned };

struct Point {
    double x, y;
};
constexpr int kQuadWidth = 800, kQuadHeight = 560;  // the turned quad
constexpr double kTurn = 10 * 3.14159265358979323846 / 180, kHalfWidth = kQuadWidth / 2,
                 kHalfHeight = kQuadHeight / 2;

// The quad's corners (top left, top right, bottom left, bottom right) in window coordinates, pixel (x, y)
// covering [x, x + 1) x [y, y + 1).
std::array<Point, 4> Corners(Shape shape) {
    if (shape == kAxisAligned) return {{{0, 0}, {kWidth, 0}, {0, kHeight}, {kWidth, kHeight}}};
    std::array<Point, 4> corners;
    for (int k = 0; k < 4; ++k) {
        const double x = (k & 1 ? 1 : -1) * kHalfWidth, y = (k >> 1 ? 1 : -1) * kHalfHeight;
        corners[k] = {kWidth / 2 + x * std::cos(kTurn) - y * std::sin(kTurn),
                      kHeight / 2 + x * std::sin(kTurn) + y * std::cos(kTurn)};
    }
    return corners;
}

// Whether pixel i of the target is compared: every pixel of the axis-aligned quad, those of the turned
// quad whose centres lie two pixels or more inside its edges.
bool Compared(Shape shape, size_t i) {
    if (shape == kAxisAligned) return true;
    const double x = double(i % kWidth) + 0.5 - kWidth / 2, y = double(i / kWidth) + 0.5 - kHeight / 2;
    const double along = x * std::cos(kTurn) + y * std::sin(kTurn),
                 across = -x * std::sin(kTurn) + y * std::cos(kTurn);
    return std::abs(along) < kHalfWidth - 2 && std::abs(across) < kHalfHeight - 2;
}

// The texture's texels, 0xAARRGGBB, rows top to bottom.
const std::vector<uint32_t>& Texels() {
    static const std::vector<uint32_t> texels = [] {
        std::vector<uint32_t> t(kSize * kSize);
        std::mt19937 rng(68);
        for (uint32_t& texel : t) texel = rng();
        return t;
    }();
    return texels;
}

// How two pictures of the shape differ (0xXXRRGGBB by row): the largest channel difference (red, green,
// blue) and the number of pixels more than one step apart.
struct Difference {
    int largest = 0;
    int64_t pixels = 0;
};
Difference Compare(Shape shape, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return {256, int64_t(std::max(a.size(), b.size()))};
    Difference d;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!Compared(shape, i)) continue;
        int worst = 0;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
        d.largest = std::max(d.largest, worst);
        d.pixels += worst > 1;
    }
    return d;
}

std::vector<uint32_t> PixelShaderTokens(bool sm3) {
    ShaderProgram p = sm3 ? ShaderProgram{{0xFFFF0300u}} : ShaderProgram::Pixel();
    if (sm3)
        p.Op(kOpDcl, {0x80000000u | 5 /* texture coordinates */, Destination(kRegInput, 0)});
    else
        p.DeclarePixelInput(kRegTexture, 0);
    p.DeclareSampler2D(0).Define(0, kTintF[0], kTintF[1], kTintF[2], kTintF[3]);
    p.Op(kOpTexld,
         {Destination(kRegTemp, 0), Source(sm3 ? kRegInput : kRegTexture, 0), Source(kRegSampler, 0)});
    // A 2.0 program writes oC0 by a plain mov.
    p.Op(kOpMul, {Destination(kRegTemp, 0), Source(kRegTemp, 0), Source(kRegConst, 0)});
    p.Op(kOpMov, {Destination(kRegColourOut, 0), Source(kRegTemp, 0)});
    const std::vector<uint8_t> bytes = p.End();
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

// The diffuse colour of corner k (top left, top right, bottom left, bottom right) on the path.
D3DCOLOR CornerDiffuse(Path path, int k) {
    if (path == kStagesTwo || path == kLlvmpipeTwo) return 0xFFFFFFFF;
    return path == kStagesGouraud || path == kLlvmpipeGouraud ? 0x00FFFFFF | D3DCOLOR(0x40 + 0x30 * k) << 24
                                                              : kTint;
}

// The quad on the stand-in, drawn by one of its paths.
class StandInQuad {
  public:
    StandInQuad(Path path, Shape shape, DWORD filter) : shaded_(path == kPs20 || path == kPs30) {
        D3D9CapabilityProfile profile;
        D3D9ApplyShaderProfile(&profile, D3D9ShaderProfile::kSm3);
        D3D9SetCapabilityProfile(profile);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        device_ =
            bench::MakeDevice(d3d_, D3DFMT_X8R8G8B8, reinterpret_cast<HWND>(uintptr_t(1)), kWidth, kHeight);
        device_->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr);
        D3DLOCKED_RECT lr;
        texture_->LockRect(0, &lr, nullptr, 0);
        for (int y = 0; y < kSize; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &Texels()[size_t(y) * kSize],
                        kSize * 4);
        texture_->UnlockRect(0);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_TEXTUREFACTOR, kTint);
        device_->SetTexture(0, texture_);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        const bool factor = path == kStagesFactor || path == kStagesTwo || path == kStagesGouraud;
        device_->SetTextureStageState(0, D3DTSS_COLORARG2, factor ? D3DTA_TFACTOR : D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(
            0, D3DTSS_ALPHAARG2, path == kStagesFactor || path == kStagesTwo ? D3DTA_TFACTOR : D3DTA_DIFFUSE);
        if (path == kStagesTwo) {
            device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
            device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        }
        if (path == kPs20 || path == kPs30) {
            const std::vector<uint32_t> words = PixelShaderTokens(path == kPs30);
            if (device_->CreatePixelShader(reinterpret_cast<const DWORD*>(words.data()), &shader_) != D3D_OK)
                return;
            device_->SetPixelShader(shader_);
        }
        // Direct3D's pixel centres lie on whole coordinates, half a pixel before the window's.
        const std::array<Point, 4> c = Corners(shape);
        auto corner = [&](int k) {
            return bench::Vertex{float(c[k].x - 0.5), float(c[k].y - 0.5), 0, 1, CornerDiffuse(path, k),
                                 float(k & 1),        float(k >> 1)};
        };
        quad_ = {corner(0), corner(1), corner(2), corner(3), corner(2), corner(1)};
        device_->SetFVF(0x144);
    }
    ~StandInQuad() {
        device_->SetPixelShader(nullptr);
        device_->SetTexture(0, nullptr);
        if (shader_) shader_->Release();
        texture_->Release();
        device_->Release();
        d3d_->Release();
        D3D9ResetControls();
    }
    bool Ready() const { return device_ && texture_ && (shader_ || !shaded_); }
    void Draw() {
        device_->BeginScene();
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad_.data(), sizeof(bench::Vertex));
        device_->EndScene();
    }
    std::vector<uint32_t> Picture() const {
        IDirect3DSurface9 *back = nullptr, *copy = nullptr;
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        device_->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                             nullptr);
        device_->GetRenderTargetData(back, copy);
        D3DLOCKED_RECT lr;
        copy->LockRect(&lr, nullptr, D3DLOCK_READONLY);
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[size_t(y) * kWidth], static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch,
                        kWidth * 4);
        copy->UnlockRect();
        copy->Release();
        back->Release();
        return pixels;
    }

  private:
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
    IDirect3DPixelShader9* shader_ = nullptr;
    bool shaded_;
    std::vector<bench::Vertex> quad_;
};

#if KORVALUND_LLVMPIPE_PEER
// The quad through OpenGL ES 3 on Mesa's llvmpipe, one rasteriser thread, surfaceless, into a framebuffer
// object of RGBA8.
class LlvmpipeQuad {
  public:
    LlvmpipeQuad(Path path, Shape shape, bool linear) {
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("LP_NUM_THREADS", "1", 1);
        auto get_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!get_display) return;
        display_ = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return;
        const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                            EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        eglBindAPI(EGL_OPENGL_ES_API);
        if (!eglChooseConfig(display_, config_attributes, &config, 1, &count) || count < 1) return;
        const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, context_attributes);
        if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return;
        renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        MakeTarget();
        MakeTexture(linear);
        ready_ = MakeProgram(path, Corners(shape));
    }
    ~LlvmpipeQuad() {
        if (context_ != EGL_NO_CONTEXT) {
            glDeleteProgram(program_);
            glDeleteTextures(1, &texture_);
            glDeleteFramebuffers(1, &framebuffer_);
            glDeleteRenderbuffers(1, &colour_);
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        if (display_ != EGL_NO_DISPLAY) eglTerminate(display_);
    }
    bool Ready() const { return ready_ && renderer_.find("llvmpipe") != std::string::npos; }
    void Draw() {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
    }
    // 0xXXRRGGBB by row, top row first (the framebuffer's rows run bottom up).
    std::vector<uint32_t> Picture() const {
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = &rgba[(size_t(kHeight - 1 - y) * kWidth + x) * 4];
                pixels[size_t(y) * kWidth + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
        return pixels;
    }

  private:
    void MakeTarget() {
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        glViewport(0, 0, kWidth, kHeight);
    }
    void MakeTexture(bool linear) {
        std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
        for (size_t i = 0; i < Texels().size(); ++i) {
            const uint32_t t = Texels()[i];
            rgba[i * 4 + 0] = uint8_t(t >> 16), rgba[i * 4 + 1] = uint8_t(t >> 8);
            rgba[i * 4 + 2] = uint8_t(t), rgba[i * 4 + 3] = uint8_t(t >> 24);
        }
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    static GLuint Compile(GLenum kind, const char* text) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        return shader;
    }
    // The texel times c0 (kLlvmpipe); the stages' two steps, times c0 then the corners' colour
    // (kLlvmpipeTwo); the texel's colour times c0's and its alpha times the corners' (kLlvmpipeGouraud).
    static const char* FragmentText(Path path) {
        if (path == kLlvmpipeTwo) return "colour = texture(s0, uv) * c0 * diffuse;";
        if (path == kLlvmpipeGouraud) return "colour = texture(s0, uv) * vec4(c0.rgb, diffuse.a);";
        return "colour = texture(s0, uv) * c0;";
    }
    bool MakeProgram(Path path, const std::array<Point, 4>& corners) {
        // The strip's corners (window coordinates, y down), texture coordinates ((0,0) at the top left, as
        // the stand-in's quad has) and colours.
        const GLuint vertex = Compile(GL_VERTEX_SHADER,
                                      "#version 300 es\n"
                                      "uniform vec2 corners[4];\n"
                                      "uniform vec4 colours[4];\n"
                                      "uniform vec2 size;\n"
                                      "out vec2 uv;\n"
                                      "out vec4 diffuse;\n"
                                      "void main() {\n"
                                      "  uv = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                                      "  diffuse = colours[gl_VertexID];\n"
                                      "  vec2 at = corners[gl_VertexID] / size;\n"
                                      "  gl_Position = vec4(at.x * 2.0 - 1.0, 1.0 - at.y * 2.0, 0, 1);\n"
                                      "}\n");
        const std::string fragment_text = std::string(
                                              "#version 300 es\n"
                                              "precision highp float;\n"
                                              "uniform sampler2D s0;\n"
                                              "uniform vec4 c0;\n"
                                              "in vec2 uv;\n"
                                              "in vec4 diffuse;\n"
                                              "out vec4 colour;\n"
                                              "void main() { ") +
                                          FragmentText(path) + " }\n";
        const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragment_text.c_str());
        program_ = glCreateProgram();
        glAttachShader(program_, vertex);
        glAttachShader(program_, fragment);
        glLinkProgram(program_);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked) return false;
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "s0"), 0);
        glUniform4fv(glGetUniformLocation(program_, "c0"), 1, kTintF);
        float at[8];
        for (int k = 0; k < 4; ++k) at[2 * k] = float(corners[k].x), at[2 * k + 1] = float(corners[k].y);
        glUniform2fv(glGetUniformLocation(program_, "corners"), 4, at);
        // Red, green, blue and alpha of 0xAARRGGBB.
        const int shifts[4] = {16, 8, 0, 24};
        float colours[16];
        for (int k = 0; k < 4; ++k)
            for (int ch = 0; ch < 4; ++ch)
                colours[4 * k + ch] = float(CornerDiffuse(path, k) >> shifts[ch] & 255) / 255.0f;
        glUniform4fv(glGetUniformLocation(program_, "colours"), 4, colours);
        glUniform2f(glGetUniformLocation(program_, "size"), float(kWidth), float(kHeight));
        GLuint vertex_array = 0;
        glGenVertexArrays(1, &vertex_array);
        glBindVertexArray(vertex_array);
        return true;
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    std::string renderer_;
    GLuint colour_ = 0, framebuffer_ = 0, texture_ = 0, program_ = 0;
    bool ready_ = false;
};
#endif

// The stand-in's ps_2_0 picture of the shape and filter, which every path must draw within one step.
const std::vector<uint32_t>& Reference(Shape shape, DWORD filter) {
    static std::vector<uint32_t> pictures[2][2];
    std::vector<uint32_t>& picture = pictures[shape][filter == D3DTEXF_LINEAR];
    if (picture.empty()) {
        StandInQuad quad(kPs20, shape, filter);
        quad.Draw();
        picture = quad.Picture();
    }
    return picture;
}

template <class Quad>
void TimeQuad(benchmark::State& state, Quad& quad, Shape shape, DWORD filter) {
    if (!quad.Ready()) {
        state.SkipWithError("the path could not be set up");
        return;
    }
    quad.Draw();
    const Difference difference = Compare(shape, Reference(shape, filter), quad.Picture());
    state.counters["max_diff"] = difference.largest;
    state.counters["pixels_off"] = double(difference.pixels);
    // The turned quad's texel positions come from the stages' exact fixed-point planes, the shader's floats
    // and llvmpipe's own arithmetic: where one lands a hair before a texel edge and another on it, they take
    // neighbouring texels or weights a step apart, on a few pixels in a thousand at most.
    const int64_t allowed = shape == kTurned ? int64_t(kQuadWidth * kQuadHeight / 200) : 0;
    if (difference.largest > 1 && difference.pixels > allowed) {
        state.SkipWithError("a different picture from the stand-in's ps_2_0 one");
        return;
    }
    for (auto _ : state) quad.Draw();
    state.SetItemsProcessed(int64_t(state.iterations()) *
                            (shape == kTurned ? kQuadWidth * kQuadHeight : kWidth * kHeight));
}

void BM_TexturedQuad(benchmark::State& state) {
    const Path path = Path(state.range(0));
    const DWORD filter = DWORD(state.range(1));
    const Shape shape = Shape(state.range(2));
    if (path == kLlvmpipe || path == kLlvmpipeTwo || path == kLlvmpipeGouraud) {
#if KORVALUND_LLVMPIPE_PEER
        LlvmpipeQuad quad(path, shape, filter == D3DTEXF_LINEAR);
        TimeQuad(state, quad, shape, filter);
#else
        state.SkipWithError("built without EGL and OpenGL ES");
#endif
        return;
    }
    StandInQuad quad(path, shape, filter);
    TimeQuad(state, quad, shape, filter);
}
BENCHMARK(BM_TexturedQuad)
    ->ArgNames({"path", "filter", "shape"})
    ->ArgsProduct({{kStagesDiffuse, kStagesFactor, kPs20, kPs30, kLlvmpipe},
                   {D3DTEXF_POINT, D3DTEXF_LINEAR},
                   {kAxisAligned}})
    ->ArgsProduct({{kStagesDiffuse, kStagesFactor, kPs20, kLlvmpipe, kStagesTwo, kStagesGouraud, kLlvmpipeTwo,
                    kLlvmpipeGouraud},
                   {D3DTEXF_POINT, D3DTEXF_LINEAR},
                   {kTurned}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
