#include "renderer/backend/BuiltinShaders.h"

#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

using namespace kite::backend;

namespace {

struct Source {
    const char* name;
    const char* text;
    bool vertex;
};

#define KITE_SOURCE(name, vertex)                                                                                      \
    Source { #name, BuiltinShaders::name, vertex }
const Source sources[] = {
    KITE_SOURCE(colorVertex, true),
    KITE_SOURCE(colorFragment, false),
    KITE_SOURCE(uniformColorVertex, true),
    KITE_SOURCE(uniformColorFragment, false),
    KITE_SOURCE(textureVertex, true),
    KITE_SOURCE(textureFragment, false),
    KITE_SOURCE(textureColorVertex, true),
    KITE_SOURCE(textureColorFragment, false),
    KITE_SOURCE(textureColorAlphaTestFragment, false),
    KITE_SOURCE(grayScaleFragment, false),
    KITE_SOURCE(etc1AlphaFragment, false),
    KITE_SOURCE(etc1AlphaGrayFragment, false),
    KITE_SOURCE(labelNormalFragment, false),
    KITE_SOURCE(labelDistanceFieldFragment, false),
    KITE_SOURCE(labelOutlineFragment, false),
    KITE_SOURCE(labelDistanceFieldGlowFragment, false),
    KITE_SOURCE(drawNodeTriangleVertex, true),
    KITE_SOURCE(drawNodeTriangleFragment, false),
    KITE_SOURCE(drawNodePointVertex, true),
    KITE_SOURCE(positionVertex, true),
    KITE_SOURCE(radialGradientFragment, false),
    KITE_SOURCE(lineColor3DVertex, true),
    KITE_SOURCE(lineBand3DVertex, true),
};
#undef KITE_SOURCE

// Compiles text with glslangValidator as the given stage; without a
// #version line it reads OpenGL ES 1.00, the dialect of these sources.
// Returns the exit status, and the messages in log. The source goes to a
// folder of the call's own: another run of the program at the same time
// would otherwise write and remove the same file under this one.
int validate(const std::string& name, const std::string& text, bool vertex, std::string& log)
{
    const kite::test::TempFolder folder;
    const std::string path = folder.write(std::string("builtin-") + name + (vertex ? ".vert" : ".frag"), text);
    const std::string command = "glslangValidator -S " + std::string(vertex ? "vert " : "frag ") + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        log += buffer;
    }
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BuiltinShadersTest, EverySourceCompilesAsOpenGLES100OfItsStage)
{
    for (const Source& source : sources) {
        std::string log;
        EXPECT_EQ(validate(source.name, source.text, source.vertex, log), 0) << source.name << "\n" << log;
    }
}

// The validator must be judging, not waving everything through: a fragment
// shader without a precision for its floats is not ES 1.00.
TEST(BuiltinShadersTest, TheValidatorRefusesAFragmentFloatWithoutPrecision)
{
    std::string log;
    EXPECT_NE(validate("unqualified", "varying vec4 v;\nvoid main() { gl_FragColor = v; }\n", false, log), 0);
}

// The names of the varyings a source declares, one declaration a line.
std::set<std::string> varyings(const char* text)
{
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        std::string last;
        if (!(words >> word) || word != "varying") {
            continue;
        }
        while (words >> word) {
            last = word;
        }
        names.insert(last.substr(0, last.find(';')));
    }
    return names;
}

TEST(BuiltinShadersTest, EachProgramsVertexStageFeedsEveryVaryingItsFragmentStageReads)
{
    for (const BuiltinProgramSources& program : builtinPrograms) {
        std::set<std::string> written = varyings(program.vertexShader);
        EXPECT_FALSE(varyings(program.fragmentShader).empty()) << static_cast<int>(program.program);
        for (const std::string& read : varyings(program.fragmentShader)) {
            EXPECT_TRUE(written.count(read)) << "program " << static_cast<int>(program.program) << " reads " << read;
        }
    }
}

TEST(BuiltinShadersTest, ProgramsAreListedInTheirNumberedOrder)
{
    for (uint32_t number = 1; number <= std::size(builtinPrograms); ++number) {
        EXPECT_EQ(static_cast<uint32_t>(builtinProgramSources(static_cast<BuiltinProgram>(number)).program), number);
    }
    EXPECT_EQ(builtinProgramSources(BuiltinProgram::LINE_COLOR_3D).fragmentShader, BuiltinShaders::colorFragment);
    EXPECT_EQ(builtinProgramSources(BuiltinProgram::LINE_BAND_3D).vertexShader, BuiltinShaders::lineBand3DVertex);
}

} // namespace
