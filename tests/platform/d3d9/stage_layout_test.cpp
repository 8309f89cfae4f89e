// The Direct3D stand-in's folders are the stages of the pipeline it models, and a file includes only files
// of its own stage and of the stages below it: api, shader, geometry, pixel, texture, formats. The
// declarations at the stand-in's top, which every stage may include, include no stage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace d3d9_test {
namespace {

namespace fs = std::filesystem;

constexpr int kTop = -1;  // the declarations at the top
constexpr int kUnknown = -2;

// The rank of the stage a path below platform/d3d9/ lies in, higher above: kTop for a file at the top,
// kUnknown for a folder that is no stage.
int StageOf(const std::string& path) {
    static const std::map<std::string, int> kStages = {{"api", 5},   {"shader", 4},  {"geometry", 3},
                                                       {"pixel", 2}, {"texture", 1}, {"formats", 0}};
    const size_t slash = path.find('/');
    if (slash == std::string::npos) return kTop;
    const auto found = kStages.find(path.substr(0, slash));
    return found == kStages.end() ? kUnknown : found->second;
}

// Why a file (its path below platform/d3d9/) may not include another (likewise), or "" where it may.
std::string Refusal(const std::string& file, const std::string& included) {
    const int from = StageOf(file), to = StageOf(included);
    if (from == kUnknown) return file + " lies in no stage";
    if (to == kUnknown) return file + " includes " + included + ", which lies in no stage";
    if (to > from) return file + " includes " + included + " of a stage above it";
    return "";
}

TEST(StageLayoutTest, TheRuleRefusesIncludesThatRunUpward) {
    struct Case {
        const char* file;
        const char* included;
        bool refused;
    };
    const Case cases[] = {
        {"texture/shader_sampling.cpp", "pixel/texel_lanes.h", true},
        {"formats/color.h", "texture/lanes.h", true},
        {"draw.h", "geometry/draw.h", true},  // a declaration at the top that forwards into a stage
        {"pixel/blend.h", "vertex/stream.h", true},
        {"pixel/quad_rows.cpp", "pixel/pixel_write.h", false},
        {"api/device.cpp", "formats/surface_store.h", false},
        {"shader/machine.h", "texture/lanes.h", false},
        {"formats/surface_store.h", "d3d9_control.h", false},
        {"d3d9.h", "d3d9_types.h", false},
    };
    for (const Case& c : cases) EXPECT_EQ(!Refusal(c.file, c.included).empty(), c.refused) << c.file;
}

TEST(StageLayoutTest, EveryIncludeOfTheStandInRunsDownward) {
    const fs::path root = fs::path(KORVALUND_SOURCE_DIR) / "platform/d3d9";
    const std::regex include("^\\s*#\\s*include\\s*\"platform/d3d9/([^\"]+)\"");
    std::map<int, int> files_by_stage;
    std::vector<std::string> refusals;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        const std::string file = entry.path().lexically_relative(root).generic_string();
        ++files_by_stage[StageOf(file)];
        std::ifstream in(entry.path());
        std::smatch match;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, match, include)) continue;
            const std::string why = Refusal(file, match[1].str());
            if (!why.empty()) refusals.push_back(why);
            if (!fs::exists(root / match[1].str()))
                refusals.push_back(file + " includes a missing " + match[1].str());
        }
    }
    for (int stage = kTop; stage <= 5; ++stage) EXPECT_GT(files_by_stage[stage], 0) << "stage " << stage;
    EXPECT_TRUE(refusals.empty()) << ::testing::PrintToString(refusals);
}

}  // namespace
}  // namespace d3d9_test
