// The game's draws give the same picture through the device's texture stages, through the library's
// pixel shaders (on a shader-model-2 and a shader-model-3 device) and through the software renderer:
// the rows of the draw table, the stage configurations the game reaches and the blend graphic's kinds, at
// 32 and 16 bits, every pixel within the row's steps per channel of the fixed-function picture.
#include <gtest/gtest.h>

#include "engine/graphics/device/builtin_shaders.h"
#include "engine/graphics/handles/graphic_create_params.h"
#include "engine/graphics/target/frame_flip.h"
#include "platform/d3d9/d3d9_control.h"
#include "tests/graphics/entries/draw_agreement_rows.h"

namespace entries_test {
namespace {

enum class Way { kStages, kShaderModel2, kShaderModel3, kSoftware };

const char* Name(Way way) {
    switch (way) {
        case Way::kStages:
            return "texture stages";
        case Way::kShaderModel2:
            return "shader model 2";
        case Way::kShaderModel3:
            return "shader model 3";
        default:
            return "software";
    }
}

// The stage configurations the game reaches beyond the table's rows: alpha and no blending over
// colour-keyed sheets drawn with and without the transparent flag, tinted, and sheets drawn in turn
// under add (whose 16-bit software picture adds up to two steps less on these sheets: not compared).
const std::vector<Row>& GameStageRows() {
    static const std::vector<Row> rows = {
        {"sheet pieces under alpha, tinted, opaque and keyed",
         [](const Sheets& s) {
             SetBlend(kBlendAlpha, 90);
             SetBright(120, 255, 200);
             DrawImagePart(10, 10, 0, 0, 120, 80, s.player, 1, 0);
             DrawImagePart(150, 10, 0, 0, 120, 80, s.player, 0, 0);
         }},
        {"two sheets in turn under add, tinted: the later draws change the texture alone",
         [](const Sheets& s) {
             SetBright(255, 33, 0);
             SetBlend(kBlendAdd, 120);
             for (int i = 0; i < 3; ++i) {
                 DrawImagePart(20 + 90 * i, 100, 20, 220, 40, 80, s.player, 1, 0);
                 DrawImagePart(20 + 90 * i, 200, 0, 0, 60, 60, s.map, 1, 0);
             }
         },
         false, false, nullptr, 1, true, false},
        {"sheet pieces without blending, tinted, opaque and keyed",
         [](const Sheets& s) {
             SetBright(255, 128, 64);
             DrawImagePart(10, 200, 0, 0, 120, 80, s.logo, 1, 0);
             DrawImagePart(150, 200, 0, 0, 120, 80, s.logo, 0, 0);
         }},
    };
    return rows;
}

// The blend graphic's rows: a 160 x 120 graphic with an alpha channel (colours ramping across, alpha in
// a sawtooth over every level) drawn four times, opaque and with its alpha (alpha states 0 and 1), without
// blending and under alpha 160, through a blend image of its size whose grey, its alpha too, ramps
// diagonally: cross-fade by 100, the border blend at border 60 with ranges 1, 64 and 255, and the alpha
// multiply. Every pixel is compared, touched or not (an alpha near 0 leaves the background on one side
// and a level off it on the other), within two steps: the stages truncate the blend's product and the
// draw's (bright or blending) where the shaders round once.
// The software renderer has only the border blend (its weight image), and at ranges below 2 it weighs
// the graphic's alpha by a two-level ramp of the gate where the device tests their product against the
// border without blending: it is compared at ranges 64 and 255.
constexpr int kBlendWidth = 160, kBlendHeight = 120, kBorder = 60, kBlendedAlpha = 160;

uint32_t BlendRowGraphic(int x, int y) {
    return uint32_t((x + y) * 5 % 256) << 24 | uint32_t(x * 255 / (kBlendWidth - 1)) << 16 |
           uint32_t(y * 2) << 8 | uint32_t(200 - x);
}
uint32_t BlendRowGate(int x, int y) {
    const uint32_t grey = uint32_t((x + 2 * y) * 255 / (kBlendWidth - 1 + 2 * (kBlendHeight - 1)));
    return grey << 24 | grey << 16 | grey << 8 | grey;
}

int MakeArgbGraphic(bool blendImage, uint32_t (*argb)(int x, int y)) {
    SoftImage image{};
    EXPECT_EQ(CreateSoftImageArgb8(kBlendWidth, kBlendHeight, &image), 0);
    for (int y = 0; y < kBlendHeight; ++y)
        for (int x = 0; x < kBlendWidth; ++x) {
            const uint32_t c = argb(x, y);
            SetImagePixelRgba(&image, x, y, int(c >> 16) & 255, int(c >> 8) & 255, int(c) & 255,
                              int(c >> 24));
        }
    SetGraphicCreateParamWord(CREATE_BLEND_IMAGE, blendImage ? 1 : 0);
    const int graphic = CreateGraphicFromSoftImages(&image, nullptr, 0);
    SetGraphicCreateParamWord(CREATE_BLEND_IMAGE, 0);
    ReleaseSoftImage(&image);
    EXPECT_GE(graphic, 0);
    return graphic;
}

// Where the draw with the transparent flag and the blending lands.
int BlendDrawX(int transparent) {
    return 20 + 200 * transparent;
}
int BlendDrawY(int blended) {
    return 15 + 150 * blended;
}

void DrawThroughBlendGraphic(int kind, int first, int second) {
    const int graphic = MakeArgbGraphic(false, BlendRowGraphic);
    const int blend = MakeArgbGraphic(true, BlendRowGate);
    for (int blended = 0; blended < 2; ++blended)
        for (int transparent = 0; transparent < 2; ++transparent) {
            SetBlend(blended ? kBlendAlpha : kBlendNone, blended ? kBlendedAlpha : 0);
            EXPECT_EQ(SetBlendGraphicKind(blend, kind, first, second), 0);
            EXPECT_EQ(DrawImageAt(BlendDrawX(transparent), BlendDrawY(blended), graphic, transparent), 0);
            SetBlendGraphicCore(-1, 0, nullptr);
        }
    FreeGraphic(graphic, 0);
    FreeGraphic(blend, 0);
}

// Below range 2 the border blend tests the graphic's alpha times the gate (times the blending's alpha)
// against the border: where that product lies within two levels of the border, the stages' truncation
// and the shaders' rounding may fall on either side of the test.
bool NearTheBorderTest(int x, int y) {
    const int blended = y >= BlendDrawY(1), transparent = x >= BlendDrawX(1);
    const int gx = x - BlendDrawX(transparent), gy = y - BlendDrawY(blended);
    if (gx < 0 || gy < 0 || gx >= kBlendWidth || gy >= kBlendHeight) return false;
    double tested = double(BlendRowGraphic(gx, gy) >> 24) * double(BlendRowGate(gx, gy) >> 24) / 255.0;
    if (blended) tested = tested * kBlendedAlpha / 255.0;
    return tested > kBorder - 1.5 && tested < kBorder + 2.5;
}

Row BlendGraphicRow(const char* name, int kind, int first, int second, bool software) {
    Row row{name, [=](const Sheets&) { DrawThroughBlendGraphic(kind, first, second); }};
    row.steps = 2;
    row.sameTouched = false;
    row.software = software;
    if (kind == 1 && second < 2) row.onOutline = NearTheBorderTest;
    return row;
}

const std::vector<Row>& BlendGraphicRows() {
    static const std::vector<Row> rows = {
        BlendGraphicRow("cross-fade by 100", 0, 100, 0, false),
        BlendGraphicRow("border 60, range 1", 1, kBorder, 1, false),
        BlendGraphicRow("border 60, range 64", 1, kBorder, 64, true),
        BlendGraphicRow("border 60, range 255", 1, kBorder, 255, true),
        BlendGraphicRow("alpha multiply", 2, 0, 0, false),
    };
    return rows;
}

class ThreeWayAgreement : public RowDrawing, public ::testing::WithParamInterface<int> {
  protected:
    std::vector<Picture> DrawAll(Way way, int bits) {
        D3D9CapabilityProfile profile = D3D9DefaultCapabilityProfile();
        D3D9ApplyShaderProfile(&profile, way == Way::kShaderModel2   ? D3D9ShaderProfile::kSm2
                                         : way == Way::kShaderModel3 ? D3D9ShaderProfile::kSm3
                                                                     : D3D9ShaderProfile::kFixed);
        D3D9SetCapabilityProfile(profile);
        Start(way != Way::kSoftware, bits);
        const bool shaders = way == Way::kShaderModel2 || way == Way::kShaderModel3;
        EXPECT_EQ(GetProgrammableShaderFlag(), shaders ? 1 : 0) << Name(way);  // software: none either
        std::vector<Picture> pictures = DrawTables({&Rows(), &GameStageRows(), &BlendGraphicRows()});
        Stop();
        return pictures;
    }
};

TEST_P(ThreeWayAgreement, StagesShadersAndSoftwareGiveTheSamePicture) {
    const int bits = GetParam();
    std::vector<const Row*> rows;
    for (const std::vector<Row>* table : {&Rows(), &GameStageRows(), &BlendGraphicRows()})
        for (const Row& row : *table) rows.push_back(&row);
    const std::vector<Picture> stages = DrawAll(Way::kStages, bits);
    ASSERT_EQ(stages.size(), rows.size());
    // The table's last row is the cleared target alone: the background of every comparison.
    const Picture& cleared = stages[Rows().size() - 1];
    for (Way way : {Way::kShaderModel2, Way::kShaderModel3, Way::kSoftware}) {
        const std::vector<Picture> other = DrawAll(way, bits);
        ASSERT_EQ(other.size(), rows.size()) << Name(way);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (way == Way::kSoftware && (!rows[i]->software || (bits == 16 && !rows[i]->software16)))
                continue;
            SCOPED_TRACE(std::string(Name(way)) + ": " + rows[i]->name);
            EXPECT_TRUE(Agree(stages[i], other[i], cleared, *rows[i]));
        }
    }
    for (size_t i = Rows().size(); i < rows.size(); ++i) {
        int touched = 0;
        for (int y = 0; y < stages[i].height; ++y)
            for (int x = 0; x < stages[i].width; ++x) touched += Touched(stages[i], cleared, x, y);
        EXPECT_GT(touched, 0) << rows[i]->name << " draws nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ThreeWayAgreement, ::testing::Values(32, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Bits";
                         });

}  // namespace
}  // namespace entries_test
