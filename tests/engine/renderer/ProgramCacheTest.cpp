/*
 * Checks the caches that share compiled programs and shader modules, by counting the calls a test
 * device records. Making the ProgramCache instance registers every built-in program; later
 * requests for the same pair of sources return the cached object without reaching the device.
 * Programs are held by reference count, one for the cache and one for each ProgramState, and that
 * decides what a removal may free. Both caches depend on the installed device, so each test
 * installs its own first, except where being without one is the point.
 */
#include "TestDevice.h"

#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramCache.h"
#include "renderer/backend/ProgramState.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

using namespace kite;
using namespace kite::backend;
using kite::test::InstalledTestDevice;
using kite::test::Reflection;
using kite::test::TestProgram;
using kite::test::UniformKind;

namespace {

// Distinct sources among the built-in programs: 9 vertex, 14 fragment.
constexpr size_t builtinShaderSources = 23;
// Taken from the table itself, so a new built-in program changes this count by itself, while the
// number of distinct sources above has to be updated by hand.
constexpr size_t builtinProgramCount = std::size(builtinPrograms);

// The first getInstance() does all the compiling. The rest of the test looks the programs up
// through newProgram(), a second getInstance() and a ProgramState, and the call counts must not
// move.
TEST(ProgramCacheTest, BuiltinProgramsAreMadeOnceAndFoundAgainWithoutCompiling)
{
    InstalledTestDevice gpu;
    ProgramCache::getInstance();
    EXPECT_EQ(gpu.device->calls.count("newProgram"), builtinProgramCount);
    EXPECT_EQ(gpu.device->calls.count("newShaderModule"), builtinShaderSources)
        << "a source shared by several programs compiles once";

    // Collecting the pointers in a set shows that no two entries of the table share a program: a
    // pair that appeared twice would make the set smaller than the table.
    std::set<Program*> programs;
    for (const BuiltinProgramSources& builtin : builtinPrograms) {
        auto* program =
            static_cast<TestProgram*>(ProgramCache::newProgram(builtin.vertexShader, builtin.fragmentShader));
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->getVertexShader(), builtin.vertexShader);
        EXPECT_EQ(program->getFragmentShader(), builtin.fragmentShader);
        // newProgram() returns a pointer without adding a reference for the caller, so the test
        // must not release what it gets here.
        EXPECT_EQ(program->getReferenceCount(), 1u) << "held by the cache alone";
        programs.insert(program);
    }
    EXPECT_EQ(programs.size(), builtinProgramCount);

    ProgramCache::getInstance();
    // A state asks the cache for its program, so it ends up with the same object that the lookup
    // below returns.
    auto* state = new ProgramState(BuiltinShaders::textureColorVertex, BuiltinShaders::textureColorFragment);
    const auto& first = builtinProgramSources(BuiltinProgram::TEXTURE_COLOR);
    EXPECT_EQ(state->getProgram(), ProgramCache::newProgram(first.vertexShader, first.fragmentShader));
    EXPECT_EQ(gpu.device->calls.count("newProgram"), builtinProgramCount);
    EXPECT_EQ(gpu.device->calls.count("newShaderModule"), builtinShaderSources);
    state->release();
}

TEST(ProgramCacheTest, ANewPairCompilesOnlyTheSourceNotSeenBefore)
{
    InstalledTestDevice gpu;
    ProgramCache::getInstance();
    // Forgets the calls that registering the built-in programs made, so that only those of the
    // next request are compared.
    gpu.device->calls.clear();
    Program* program = ProgramCache::newProgram(BuiltinShaders::textureColorVertex, "void main() {}");
    ASSERT_NE(program, nullptr);
    // The vertex source is already cached, so the one module compiled is that of the new fragment
    // source. The program call is logged first because the modules are requested while the program
    // is being made.
    EXPECT_EQ(gpu.device->calls.lines, (std::vector<std::string>{"newProgram", "newShaderModule 1"}));
}

// The caches compare whole sources: neither a hash collision nor a source
// split differently between the two stages finds another's entry.
TEST(ProgramCacheTest, WholeSourcesKeyTheCaches)
{
    InstalledTestDevice gpu;
    // Both pairs join to the text abc, so a key made from the joined sources would mix them up.
    Program* ab = ProgramCache::newProgram("ab", "c");
    Program* a = ProgramCache::newProgram("a", "bc");
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(ab, a);
    EXPECT_EQ(a->getVertexShader(), "a");
    EXPECT_EQ(ProgramCache::newProgram("ab", "c"), ab);

    // The stage is part of the identity of a module too: equal text gives one module as a vertex
    // shader and another as a fragment shader.
    ShaderModule* vertex = ShaderCache::newVertexShaderModule("same text");
    ShaderModule* fragment = ShaderCache::newFragmentShaderModule("same text");
    EXPECT_NE(vertex, fragment);
    EXPECT_EQ(vertex->getShaderStage(), ShaderStage::VERTEX);
    EXPECT_EQ(fragment->getShaderStage(), ShaderStage::FRAGMENT);
    EXPECT_EQ(ShaderCache::newVertexShaderModule("same text"), vertex);
}

TEST(ProgramCacheTest, UniformLookupNamesTheStageAndEachStagesLocation)
{
    InstalledTestDevice gpu;
    // Reflections are stored under the source text and have to be in place before the programs are
    // made from those sources below.
    gpu.device->reflections[BuiltinShaders::textureColorVertex] = Reflection().value("u_MVPMatrix", UniformKind::MAT4);
    gpu.device->reflections[BuiltinShaders::textureColorFragment] = Reflection().texture("u_texture", 0);
    gpu.device->reflections["shared vertex"] =
        Reflection().value("u_MVPMatrix", UniformKind::MAT4).value("u_tint", UniformKind::VEC4);
    gpu.device->reflections["shared fragment"] =
        Reflection().value("u_tint", UniformKind::VEC4).texture("u_texture", 3);

    Program* sprite =
        ProgramCache::newProgram(BuiltinShaders::textureColorVertex, BuiltinShaders::textureColorFragment);
    Program* shared = ProgramCache::newProgram("shared vertex", "shared fragment");
    // For a uniform of both stages, location is the one in the fragment stage and vertexLocation
    // the one in the vertex stage. The vertex block of the shared program starts with a 64-byte
    // matrix, so u_tint lies at 64 there and at 0 in the fragment block. A name that neither stage
    // knows gives -1.
    const struct {
        Program* program;
        const char* name;
        UniformLocation expected;
    } cases[] = {
        {sprite, "u_texture", {0, ShaderStage::FRAGMENT}},
        {sprite, "u_MVPMatrix", {0, ShaderStage::VERTEX}},
        {sprite, "u_missing", {-1, ShaderStage::VERTEX}},
        {shared, "u_tint", {0, ShaderStage::VERTEX_AND_FRAGMENT, 64}},
        {shared, "u_texture", {3, ShaderStage::FRAGMENT}},
    };
    for (const auto& c : cases) {
        UniformLocation found = c.program->getUniformLocation(c.name);
        EXPECT_EQ(found.location, c.expected.location) << c.name;
        EXPECT_EQ(found.shaderStage, c.expected.shaderStage) << c.name;
        EXPECT_EQ(found.vertexLocation, c.expected.vertexLocation) << c.name;
    }
    // The maximum is one past the highest location of a value uniform, 64 + 1 here, so it can
    // serve as a table size. A stage without value uniforms reports -1, not 0.
    EXPECT_EQ(shared->getMaxVertexLocation(), 65);
    EXPECT_EQ(shared->getMaxFragmentLocation(), 1);
    EXPECT_EQ(sprite->getMaxFragmentLocation(), -1) << "textures are no value uniforms";
}

// Follows one program that a state uses through both kinds of removal. Its references are one from
// the cache and one from the state.
TEST(ProgramCacheTest, RemovalsReleaseOnlyWhatTheyForget)
{
    InstalledTestDevice gpu;
    auto* state = new ProgramState(BuiltinShaders::textureColorVertex, BuiltinShaders::textureColorFragment);
    Program* used = state->getProgram();
    // Drops the programs that only the cache holds, which here is every built-in program but the
    // one in use.
    ProgramCache::removeIdlePrograms();
    gpu.device->calls.clear();

    EXPECT_EQ(ProgramCache::newProgram(BuiltinShaders::textureColorVertex, BuiltinShaders::textureColorFragment), used);
    EXPECT_EQ(gpu.device->calls.count("newProgram"), 0u) << "a program in use stays cached";
    ProgramCache::newProgram(BuiltinShaders::colorVertex, BuiltinShaders::colorFragment);
    EXPECT_EQ(gpu.device->calls.count("newProgram"), 1u) << "an idle built-in program was removed";

    // A null program is accepted and changes nothing.
    ProgramCache::removeProgram(nullptr);
    ProgramCache::removeProgram(used);
    EXPECT_EQ(used->getReferenceCount(), 1u) << "the state still holds it";
    // The pair is no longer cached, so it is compiled again into a second program, although the
    // first still lives in the state.
    ProgramCache::newProgram(BuiltinShaders::textureColorVertex, BuiltinShaders::textureColorFragment);
    EXPECT_EQ(gpu.device->calls.count("newProgram"), 2u);
    // The cache now holds the new program for this pair, not the old one. This call must leave the
    // old one alone, as its last reference belongs to the state and is given back by the release
    // below.
    ProgramCache::removeProgram(used);
    state->release();
}

TEST(ProgramCacheTest, ACacheMadeAgainRegistersTheBuiltinsOverTheCachedShaders)
{
    InstalledTestDevice gpu;
    ProgramCache::getInstance();
    // Destroying the program cache leaves the shader cache filled, which is why the programs are
    // made anew below without one module being compiled.
    ProgramCache::destroyInstance();
    gpu.device->calls.clear();
    ProgramCache::getInstance();
    EXPECT_EQ(gpu.device->calls.count("newProgram"), builtinProgramCount);
    EXPECT_EQ(gpu.device->calls.count("newShaderModule"), 0u);
}

// The caches' objects belong to the device that made them: a device that
// goes takes them along, and the next device builds its own.
TEST(ProgramCacheTest, ANewDeviceBuildsItsOwnProgramsAndShaders)
{
    {
        // The inner scope ends this device before the second one is installed.
        InstalledTestDevice first;
        ProgramCache::getInstance();
    }
    InstalledTestDevice second;
    ProgramCache::getInstance();
    EXPECT_EQ(second.device->calls.count("newProgram"), builtinProgramCount);
    EXPECT_EQ(second.device->calls.count("newShaderModule"), builtinShaderSources);
}

// A program state made while headless has no program, and leaves nothing
// behind that would keep a device installed later from getting the
// built-in programs.
TEST(ProgramCacheTest, WithoutADeviceNothingIsCachedAndADeviceLaterGetsTheBuiltins)
{
    auto* headless = new ProgramState(BuiltinShaders::colorVertex, BuiltinShaders::colorFragment);
    // Without a program the state stays usable: its table is empty and each lookup answers as for
    // a missing uniform.
    EXPECT_EQ(headless->getProgram(), nullptr);
    EXPECT_TRUE(headless->getVertexUniforms().empty());
    EXPECT_EQ(headless->getUniformLocation("u_MVPMatrix").location, -1);
    headless->release();

    InstalledTestDevice gpu;
    // Nothing has asked for the cache since the device arrived, so making this state is what
    // registers the built-in programs.
    auto* state = new ProgramState(BuiltinShaders::colorVertex, BuiltinShaders::colorFragment);
    EXPECT_NE(state->getProgram(), nullptr);
    EXPECT_EQ(gpu.device->calls.count("newProgram"), builtinProgramCount);
    // The state is released while the device it was made with is still installed, because gpu goes
    // out of scope only after this.
    state->release();
}

} // namespace
