/*
 * Checks how a ProgramState stores uniform values, textures and auto bindings, and how a
 * VertexLayout keeps its attributes. The fixture describes two shader sources to the test device
 * and makes a state from them; the tests write through setUniform() and setTexture() and read the
 * stored tables back. Those tables are indexed by location, which for value uniforms is the byte
 * offset in the block of their stage, so one uniform may have a different location in each stage.
 * Three-component data is widened on the way in to the padded layout of the block.
 */
#include "TestDevice.h"

#include "renderer/backend/ProgramState.h"
#include "renderer/backend/VertexLayout.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kite;
using namespace kite::backend;
using kite::test::InstalledTestDevice;
using kite::test::Reflection;
using kite::test::UniformKind;

namespace {

// Gives the raw memory of the values, the form in which a state stores them. T has to be trivially
// copyable, as the bytes are copied with memcpy.
template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A program whose vertex stage holds every kind the widening knows and a
// uniform that the fragment stage declares too, at another offset.
class ProgramStateTest : public ::testing::Test {
protected:
    ProgramStateTest()
    {
        // The order of the value uniforms fixes their offsets. Three-component vectors and matrix
        // columns take 16 bytes each: the matrix fills 0 to 64, u_normal ends at 112, the two
        // u_offsets at 144, u_light at 160, u_cells at 176 and u_flags at 192, where u_tint
        // begins. Moving or adding an entry shifts those behind it.
        gpu.device->reflections["vertex"] = Reflection()
                                                .value("u_MVPMatrix", UniformKind::MAT4)
                                                .value("u_normal", UniformKind::MAT3)
                                                .value("u_offsets", UniformKind::VEC3, 2)
                                                .value("u_light", UniformKind::VEC3)
                                                .value("u_cells", UniformKind::IVEC3)
                                                .value("u_flags", UniformKind::BVEC3)
                                                .value("u_tint", UniformKind::VEC4)
                                                .texture("u_lookup", 2)
                                                .attribute("a_position", 0);
        // u_tint takes the first 16 bytes here, so u_fade lies at 16.
        gpu.device->reflections["fragment"] =
            Reflection().value("u_tint", UniformKind::VEC4).value("u_fade", UniformKind::FLOAT).texture("u_texture", 0);
        // The state compiles its program at once, so both reflections have to be registered before
        // this line.
        state = new ProgramState("vertex", "fragment");
    }
    // Runs before the members are destroyed, so the state goes while its device is still there.
    ~ProgramStateTest() override { state->release(); }

    // The location is asked for the vertex stage explicitly, because for a uniform of both stages
    // the plain location is the fragment one. The name must be a value uniform of the vertex
    // stage, as the result is used as an index without a check. The reference points into the
    // storage of the state.
    const std::vector<uint8_t>& vertexBytes(const char* name)
    {
        return state->getVertexUniforms()[state->getUniformLocation(name).locationIn(ShaderStage::VERTEX)].data;
    }
    // The plain location is right for the fragment stage, also when the vertex stage shares the
    // uniform.
    const std::vector<uint8_t>& fragmentBytes(const char* name)
    {
        return state->getFragmentUniforms()[state->getUniformLocation(name).location].data;
    }
    // The caller owns one reference to the texture and has to release it.
    TextureBackend* newTexture()
    {
        TextureDescriptor descriptor;
        descriptor.width = 4;
        descriptor.height = 4;
        return gpu.device->newTexture(descriptor);
    }

    // Declared before the state, since the device must be installed when the state is made.
    InstalledTestDevice gpu;
    ProgramState* state = nullptr;
};

TEST_F(ProgramStateTest, TablesHoldEachStagesUniformsAtTheirLocations)
{
    EXPECT_EQ(state->getVertexUniforms().size(), static_cast<size_t>(state->getProgram()->getMaxVertexLocation()));
    // The highest fragment location is 16, that of u_fade, and the table reaches one past it. Most
    // entries in between stand for no uniform.
    EXPECT_EQ(state->getFragmentUniforms().size(), 17u);
    EXPECT_EQ(vertexBytes("u_MVPMatrix"), std::vector<uint8_t>(64, 0)) << "room for the value, zeroed";
    EXPECT_EQ(state->getVertexUniforms()[1].uniformInfo.location, -1) << "between uniforms: default entries";
    EXPECT_EQ(state->getFragmentUniforms()[0].uniformInfo.size, 16u);
}

// Each group of three components gets a fourth that is zero, so nine floats of a 3 by 3 matrix
// become twelve. Data that is not three-component, such as the 4 by 4 matrix, is stored as it is.
TEST_F(ProgramStateTest, ThreeComponentDataWidensToTheBlockLayout)
{
    const struct {
        const char* name;
        std::vector<uint8_t> input;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"u_light", bytesOf<float>({1, 2, 3}), bytesOf<float>({1, 2, 3, 0})},
        {"u_offsets", bytesOf<float>({1, 2, 3, 4, 5, 6}), bytesOf<float>({1, 2, 3, 0, 4, 5, 6, 0})},
        {"u_normal", bytesOf<float>({1, 2, 3, 4, 5, 6, 7, 8, 9}), bytesOf<float>({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0})},
        {"u_cells", bytesOf<int32_t>({-1, 7, 9}), bytesOf<int32_t>({-1, 7, 9, 0})},
        {"u_flags", {1, 0, 1}, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // padded up to u_tint
        {"u_MVPMatrix", bytesOf<float>(std::vector<float>(16, 2.5f)), bytesOf<float>(std::vector<float>(16, 2.5f))},
        // A partial trailing element is not read: it stays zero.
        {"u_light", bytesOf<float>({1, 2}), bytesOf<float>({0, 0, 0, 0})},
        {"u_offsets", bytesOf<float>({1, 2, 3, 4}), bytesOf<float>({1, 2, 3, 0, 0, 0, 0, 0})},
    };
    // The rows share one state and run in order. When the short u_light row comes, {1, 2, 3} is
    // already stored, so its zeros show that a partial element clears the old value instead of
    // keeping it.
    for (const auto& c : cases) {
        state->setUniform(state->getUniformLocation(c.name), c.input.data(), c.input.size());
        EXPECT_EQ(vertexBytes(c.name), c.expected) << c.name << " from " << c.input.size() << " bytes";
    }
}

TEST_F(ProgramStateTest, AWriteNeverStoresMoreThanTheUniformHolds)
{
    // Twenty floats are 80 bytes, of which the 64 of the matrix are stored.
    std::vector<float> tooLong(20, 1.0f);
    state->setUniform(state->getUniformLocation("u_MVPMatrix"), tooLong.data(), tooLong.size() * 4);
    EXPECT_EQ(vertexBytes("u_MVPMatrix").size(), 64u);
    // The stored data shrinks to the 8 bytes given, so a reader must go by the size of the data
    // and not by that of the uniform. Three-component uniforms behave differently and are filled
    // up with zeros.
    std::vector<float> short2{5, 6};
    state->setUniform(state->getUniformLocation("u_tint"), short2.data(), 8);
    EXPECT_EQ(vertexBytes("u_tint"), bytesOf(short2)) << "shorter data is kept as given";

    // Twelve floats would widen to four elements of 16 bytes, but u_light has room for one.
    std::vector<float> longer(12, 1.0f);
    state->setUniform(state->getUniformLocation("u_light"), longer.data(), longer.size() * 4);
    EXPECT_EQ(vertexBytes("u_light"), bytesOf<float>({1, 1, 1, 0})) << "widening stops at the uniform's size";

    // A location between real uniforms holds nothing.
    state->setUniform(UniformLocation{1, ShaderStage::VERTEX}, longer.data(), longer.size() * 4);
    EXPECT_TRUE(state->getVertexUniforms()[1].data.empty());
}

// Each stage lays out its own block: the shared uniform lies at 192 in the
// vertex block and at 0 in the fragment one, and a write lands at both.
TEST_F(ProgramStateTest, AUniformOfBothStagesIsWrittenAtEachStagesOwnLocation)
{
    // location is 0, the offset in the fragment block, and vertexLocation is 192. The assertions
    // make sure that they differ, as otherwise a write to the wrong one would go unnoticed.
    UniformLocation tint = state->getUniformLocation("u_tint");
    ASSERT_EQ(tint.shaderStage, ShaderStage::VERTEX_AND_FRAGMENT);
    ASSERT_NE(tint.location, tint.vertexLocation);
    std::vector<float> colour{0.25f, 0.5f, 0.75f, 1};
    state->setUniform(tint, colour.data(), 16);
    EXPECT_EQ(vertexBytes("u_tint"), bytesOf(colour));
    EXPECT_EQ(fragmentBytes("u_tint"), bytesOf(colour));
    EXPECT_EQ(vertexBytes("u_MVPMatrix"), std::vector<uint8_t>(64, 0)) << "the vertex block's offset 0 untouched";
    EXPECT_EQ(fragmentBytes("u_fade"), std::vector<uint8_t>(16, 0));
}

TEST_F(ProgramStateTest, WritesToMissingOrForeignLocationsDoNothing)
{
    auto before = state->getVertexUniforms().size();
    float value[16] = {};
    // Covers a location that was never found, ones far past the end of the tables for one stage
    // and for both, and a stage value that is neither vertex nor fragment nor the two together.
    for (UniformLocation nowhere : {UniformLocation{}, UniformLocation{100000, ShaderStage::VERTEX},
                                    UniformLocation{100000, ShaderStage::VERTEX_AND_FRAGMENT, 100000},
                                    UniformLocation{0, static_cast<ShaderStage>(7)}}) {
        state->setUniform(nowhere, value, sizeof value);
    }
    for (UniformLocation nowhere : {UniformLocation{}, UniformLocation{0, static_cast<ShaderStage>(7)}}) {
        state->setTexture(nowhere, 0, nullptr);
    }
    // An unknown location must not make the table grow to reach it either.
    EXPECT_EQ(state->getVertexUniforms().size(), before);
    EXPECT_EQ(vertexBytes("u_MVPMatrix"), std::vector<uint8_t>(64, 0));
    EXPECT_TRUE(state->getVertexTextures().empty());
    EXPECT_TRUE(state->getFragmentTextures().empty());
}

// The source pointer may lie inside the very storage that is being written. A write that cleared
// or reallocated the storage before reading would lose the value.
TEST_F(ProgramStateTest, AValueMayBeWrittenFromItsOwnStoredBytes)
{
    UniformLocation mvp = state->getUniformLocation("u_MVPMatrix");
    std::vector<float> matrix(16);
    for (int i = 0; i < 16; ++i) {
        matrix[i] = static_cast<float>(i);
    }
    state->setUniform(mvp, matrix.data(), 64);
    state->setUniform(mvp, vertexBytes("u_MVPMatrix").data(), 64);
    EXPECT_EQ(vertexBytes("u_MVPMatrix"), bytesOf(matrix));
    UniformLocation light = state->getUniformLocation("u_light");
    std::vector<float> widened{1, 2, 3, 0};
    // Only 12 of the 16 bytes are passed, the three components without their padding. The next
    // write reads them from the stored, widened value and widens them again in place.
    state->setUniform(light, widened.data(), 12);
    state->setUniform(light, vertexBytes("u_light").data(), 12);
    EXPECT_EQ(vertexBytes("u_light"), bytesOf(widened));
}

// Follows the reference counts. Each texture starts with the one reference of the test, and a
// state adds one for as long as it binds the texture.
TEST_F(ProgramStateTest, TexturesAreHeldOnceAndReleasedWhenReplaced)
{
    TextureBackend* first = newTexture();
    TextureBackend* second = newTexture();
    UniformLocation texture = state->getUniformLocation("u_texture");

    state->setTexture(texture, 0, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    state->setTexture(texture, 0, first);
    EXPECT_EQ(first->getReferenceCount(), 2u) << "the same texture again";
    // A uniform has a single binding, so setting it with another slot replaces slot and texture
    // together instead of adding a second pair.
    state->setTexture(texture, 1, second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    const auto& binding = state->getFragmentTextures().at(0);
    EXPECT_EQ(binding.slots, std::vector<int>{1});
    EXPECT_EQ(binding.textures, std::vector<TextureBackend*>{second});

    // The clone takes its own reference to each bound texture and shares the program. The test
    // owns the clone and has to release it.
    ProgramState* copy = state->clone();
    EXPECT_EQ(second->getReferenceCount(), 3u);
    EXPECT_EQ(copy->getProgram(), state->getProgram());
    copy->release();
    EXPECT_EQ(second->getReferenceCount(), 2u);

    // Releasing the state must give its texture back. A new state takes its place because the
    // destructor of the fixture releases whatever the member points to.
    state->release();
    state = new ProgramState("vertex", "fragment");
    EXPECT_EQ(second->getReferenceCount(), 1u);
    first->release();
    second->release();
}

TEST_F(ProgramStateTest, ACloneCopiesValuesAndTexturesButNotCallbacks)
{
    std::vector<float> colour{1, 0, 0, 1};
    UniformLocation tint = state->getUniformLocation("u_tint");
    state->setUniform(tint, colour.data(), 16);
    state->setUniformCallback(tint, [](ProgramState*, const UniformLocation&) {});
    state->setAutoBinding("u_tint", "colour");
    TextureBackend* lookup = newTexture();
    state->setTexture(state->getUniformLocation("u_lookup"), 0, lookup);

    ProgramState* copy = state->clone();
    Program* program = state->getProgram();
    EXPECT_EQ(program->getReferenceCount(), 3u) << "cache, state and clone";
    // The helpers of the fixture read only its own state, so the tables of the clone are indexed
    // here directly, with the location of each stage.
    EXPECT_EQ(copy->getVertexUniforms()[static_cast<size_t>(tint.vertexLocation)].data, bytesOf(colour));
    EXPECT_EQ(copy->getFragmentUniforms()[static_cast<size_t>(tint.location)].data, bytesOf(colour));
    EXPECT_EQ(copy->getVertexTextures().at(2).textures.front(), lookup);
    EXPECT_TRUE(copy->getCallbackUniforms().empty());
    EXPECT_TRUE(copy->getAutoBindings().empty());
    copy->release();
    EXPECT_EQ(program->getReferenceCount(), 2u);
    // Gives back the reference of the test. The state still holds the texture until the fixture
    // releases it.
    lookup->release();
}

// Notes each offer as uniform=source and answers with a fixed result. Constructing one is enough
// to receive offers, and its destruction ends that, so its lifetime decides which bindings it
// sees.
struct RecordingResolver : ProgramState::AutoBindingResolver {
    explicit RecordingResolver(bool handles) : handles(handles) {}
    bool tryResolve(ProgramState*, const std::string& uniform, const std::string& source) override
    {
        offers.push_back(uniform + "=" + source);
        return handles;
    }
    bool handles;
    std::vector<std::string> offers;
};

// Resolvers are asked in the order of their construction. The first declines, so the second is
// asked as well; the second handles the binding, so the third hears of nothing.
TEST_F(ProgramStateTest, AutoBindingsGoToResolversInOrderUntilOneHandlesThem)
{
    RecordingResolver declines(false);
    RecordingResolver handles(true);
    {
        RecordingResolver unreached(true);
        state->setAutoBinding("u_tint", "colour");
        // A second source for the same uniform is still offered to the resolvers, but the record
        // keeps the first.
        state->setAutoBinding("u_tint", "other");
        EXPECT_TRUE(unreached.offers.empty());
    }
    // The third resolver is gone by now, and the offer has to reach the remaining two without
    // touching it.
    state->offerAutoBinding("u_fade", "time");
    EXPECT_EQ(declines.offers, (std::vector<std::string>{"u_tint=colour", "u_tint=other", "u_fade=time"}));
    EXPECT_EQ(handles.offers, declines.offers);
    EXPECT_EQ(state->getAutoBindings(), (std::unordered_map<std::string, std::string>{{"u_tint", "colour"}}))
        << "the first record stays; an offer records nothing";
}

// Attributes are keyed by name and not by index: a_position moves from index 0 to 2 and takes its
// new format and offset along, which leaves two attributes after three calls.
TEST(VertexLayoutTest, AnAttributeSetAgainReplacesTheFirst)
{
    VertexLayout layout;
    layout.setAttribute("a_position", 0, VertexFormat::FLOAT3, 0, false);
    layout.setAttribute("a_color", 1, VertexFormat::UBYTE4, 12, true);
    layout.setAttribute("a_position", 2, VertexFormat::FLOAT2, 4, false);
    layout.setLayout(16);
    ASSERT_EQ(layout.getAttributes().size(), 2u);
    const auto& position = layout.getAttributes().at("a_position");
    EXPECT_EQ(position.index, 2u);
    EXPECT_EQ(position.format, VertexFormat::FLOAT2);
    EXPECT_EQ(position.offset, 4u);
    EXPECT_TRUE(layout.getAttributes().at("a_color").needToBeNormalized);
    EXPECT_EQ(layout.getStride(), 16u);
    // No step mode was given, so this is the default: the layout advances once for each vertex.
    EXPECT_EQ(layout.getVertexStepMode(), VertexStepMode::VERTEX);
}

} // namespace
