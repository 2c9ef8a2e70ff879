/*
 * Registers the Metal test environment with GoogleTest during static initialisation.
 */
#include "../../renderer/metal/MetalFixture.h"

namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new kite::test::MetalEnvironment);

} // namespace
