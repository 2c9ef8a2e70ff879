#include "NavMeshStage.h"

#include "navmesh/NavMeshGeometry.h"
#include "navmesh/NavMeshTileCacheHooks.h"

#include <DetourNavMesh.h>
#include <lz4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

using namespace kite;
using kite::test::buildFloorTileCacheFile;
using kite::test::floorGeometry;
using kite::test::NavMeshFiles;

namespace {

class NavMeshTest : public ::testing::Test {
protected:
    static const std::vector<unsigned char>& floorFile()
    {
        static const std::vector<unsigned char> file = buildFloorTileCacheFile();
        return file;
    }

    NavMesh* load(const std::string& name, const std::vector<unsigned char>& tiles,
                  const std::string& geometry = floorGeometry())
    {
        const NavMeshFiles files(name, tiles, geometry);
        return NavMesh::create(files.tilePath, files.geometryPath);
    }

    AutoreleasePool pool;
};

TEST_F(NavMeshTest, TheBuiltTileCacheFileLoadsItsTiles)
{
    const std::vector<unsigned char>& file = floorFile();
    ASSERT_GT(file.size(), 92u);
    NavMesh* mesh = load("floor", file);
    ASSERT_NE(mesh, nullptr);
    const dtNavMesh* navMesh = mesh->getDtNavMesh();
    int polygons = 0;
    for (int i = 0; i < navMesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = navMesh->getTile(i);
        polygons += tile->header ? tile->header->polyCount : 0;
    }
    EXPECT_GT(polygons, 0);
    EXPECT_EQ(mesh->getAgents().size(), 128u);
    EXPECT_EQ(mesh->getObstacles().size(), 128u);
    EXPECT_EQ(mesh->getOffMeshConnections().count, 1);
}

TEST_F(NavMeshTest, AFileThatIsNotOursFailsTheCreation)
{
    struct Case {
        const char* name;
        std::size_t offset;
        int32_t value;
    };
    for (const Case c : {Case{"magic", 0, 0x54534555}, Case{"version", 4, 2}, Case{"obstacles", 88, -1},
                         Case{"tiles", 32, 0}, Case{"polygons", 36, 1 << 30}, Case{"radius", 72, 0}}) {
        std::vector<unsigned char> file = floorFile();
        std::memcpy(file.data() + c.offset, &c.value, sizeof c.value);
        EXPECT_EQ(load(c.name, file), nullptr) << c.name;
    }
    EXPECT_EQ(load("short", std::vector<unsigned char>(floorFile().begin(), floorFile().begin() + 91)), nullptr);
    EXPECT_EQ(load("no-geometry", floorFile(), ""), nullptr) << "an empty geometry set";
    const NavMeshFiles files("geometry-missing", floorFile(), floorGeometry());
    EXPECT_EQ(NavMesh::create(files.tilePath, "/nonexistent/none.gset"), nullptr) << "a geometry set that is not there";
}

TEST_F(NavMeshTest, ATileRecordOfABadSizeEndsTheLoadButNotTheMesh)
{
    for (const int32_t size : {0, -5, 1 << 20, 7}) {
        std::vector<unsigned char> file = floorFile();
        std::memcpy(file.data() + 96, &size, sizeof size);
        NavMesh* mesh = load("bad-record", file);
        ASSERT_NE(mesh, nullptr) << size;
        EXPECT_EQ(static_cast<const dtNavMesh*>(mesh->getDtNavMesh())->getTile(0)->header, nullptr)
            << "no tile was loaded";
    }
}

TEST_F(NavMeshTest, ATileWhoseLayerLeavesItsGridIsSkipped)
{
    // The first tile's layer header starts at 100; its usable area may not
    // reach past its width.
    std::vector<unsigned char> file = floorFile();
    file[100 + 51] = 255;
    NavMesh* mesh = load("bad-layer", file);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<const dtNavMesh*>(mesh->getDtNavMesh())->getTile(0)->header, nullptr);
}

// An input the loader's fuzz target once crashed on, kept beside the target.
std::vector<unsigned char> keptCrash(const char* name)
{
    std::ifstream kept(std::string(KITE_SOURCE_DIR) + "/fuzz/crashes/navmesh_tile_cache/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(kept), {}};
}

// Uses whatever the loader accepted, as the fuzz target does.
void pathAndStep(NavMesh* mesh)
{
    std::vector<Vec3> points;
    mesh->computePath(Vec3(2, 0, 2), Vec3(8, 0, 8), points);
    mesh->update(1.0f / 60.0f);
}

// Kept from the loader's fuzz target: a damaged tile whose build needs more
// scratch memory than the buffer holds. Detour asked for its contours'
// array after counting them, and on the refusal freed them by that count
// from a null array; the scratch now lends the heap's memory instead.
TEST_F(NavMeshTest, ATileNeedingMoreThanTheScratchBuffer)
{
    const std::vector<unsigned char> crash = keptCrash("contours-past-the-scratch");
    ASSERT_EQ(crash.size(), 272u);
    NavMesh* mesh = NavMesh::createWithData(crash.data(), crash.size(), floorGeometry());
    ASSERT_NE(mesh, nullptr);
    pathAndStep(mesh);
}

// Kept from the loader's fuzz target: a damaged tile whose regions give an
// outline that crosses itself. Detour's polygon builder failed to
// triangulate it, went on with the failed triangles' indices and read its
// own stack far past an array; the tile is now refused before it is built.
TEST_F(NavMeshTest, ATileWhoseOutlineCrossesItselfIsRefused)
{
    const std::vector<unsigned char> crash = keptCrash("outline-crossing-itself");
    ASSERT_FALSE(crash.empty());
    NavMesh* mesh = NavMesh::createWithData(crash.data(), crash.size(), floorGeometry());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<const dtNavMesh*>(mesh->getDtNavMesh())->getTile(0)->header, nullptr);
    pathAndStep(mesh);
}

TEST_F(NavMeshTest, ATilePlacedAtNoFinitePointIsRefusedBeforeDetourSearchesIt)
{
    // Kept from the loader's fuzz target: a layer whose lower x bound is NaN,
    // so that every squared distance to the tile is NaN and Detour read a
    // null edge while it linked the connection or looked for the path start.
    const std::vector<unsigned char> crash = keptCrash("offmesh-link-null-detail");
    ASSERT_EQ(crash.size(), 272u);
    for (const char* geometry : {floorGeometry(), "no connections\n"}) {
        NavMesh* mesh = NavMesh::createWithData(crash.data(), crash.size(), geometry);
        ASSERT_NE(mesh, nullptr) << geometry;
        EXPECT_EQ(static_cast<const dtNavMesh*>(mesh->getDtNavMesh())->getTile(0)->header, nullptr) << geometry;
        std::vector<Vec3> points;
        mesh->computePath(Vec3(2, 0, 2), Vec3(8, 0, 8), points);
        EXPECT_TRUE(points.empty()) << geometry;
        mesh->update(1.0f / 60.0f);
    }

    // The first tile's layer bounds start at 100 + 20; each one beyond the
    // world refuses the tile and leaves the mesh.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    for (const std::size_t bound : {0u, 1u, 2u, 3u, 4u, 5u}) {
        for (const float value : {kNaN, -kInfinity, 3e38f}) {
            std::vector<unsigned char> file = floorFile();
            std::memcpy(file.data() + 100 + 20 + bound * sizeof(float), &value, sizeof value);
            NavMesh* mesh = load("far-layer", file);
            ASSERT_NE(mesh, nullptr) << bound << " " << value;
            EXPECT_EQ(static_cast<const dtNavMesh*>(mesh->getDtNavMesh())->getTile(0)->header, nullptr)
                << bound << " " << value;
        }
    }
}

TEST_F(NavMeshTest, AHeaderPlacingTheMeshAtNoFinitePointFailsTheCreation)
{
    // Origins at 12 and 40, tile sizes at 24 and 28, cell sizes at 52 and 56,
    // the agent's height, climb and the simplification error at 68, 76, 80.
    for (const std::size_t offset : {12u, 20u, 24u, 28u, 40u, 48u, 52u, 56u, 68u, 76u, 80u}) {
        for (const float value : {std::numeric_limits<float>::quiet_NaN(), 2e9f}) {
            std::vector<unsigned char> file = floorFile();
            std::memcpy(file.data() + offset, &value, sizeof value);
            EXPECT_EQ(load("far-header", file), nullptr) << offset << " " << value;
        }
    }
}

TEST_F(NavMeshTest, APathOnOnePolygonStepsHalfAUnitAtATime)
{
    NavMesh* mesh = load("path", floorFile(), "no connections\n");
    ASSERT_NE(mesh, nullptr);
    std::vector<Vec3> points{Vec3(-7, -7, -7)};
    mesh->computePath(Vec3(3, 0, 5), Vec3(5.2f, 0, 5), points);
    ASSERT_GE(points.size(), 6u);
    EXPECT_EQ(points[0], Vec3(-7, -7, -7)) << "the list is appended to";
    EXPECT_NEAR(points[1].x, 3.0f, 1e-3f);
    EXPECT_NEAR(points.back().x, 5.2f, 1e-3f);
    for (std::size_t i = 2; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].z, 5.0f, 1e-3f);
        const float step = points[i].x - points[i - 1].x;
        if (i + 1 < points.size()) {
            EXPECT_NEAR(step, 0.5f, 1e-3f) << i;
        } else {
            EXPECT_LE(step, 0.5f + 1e-3f);
        }
    }

    const std::size_t before = points.size();
    mesh->computePath(Vec3(100, 0, 100), Vec3(5, 0, 5), points);
    EXPECT_EQ(points.size(), before) << "no polygon near the start: nothing appended";
}

TEST_F(NavMeshTest, GeometrySetLinesMakeOffMeshConnections)
{
    NavMeshOffMeshConnections connections;
    parseGeometrySet("v 1 2 3\n\t c 0 0 0 1 0 1 0.5 1 0 1\r\nc 2 2 2\n\n", connections);
    ASSERT_EQ(connections.count, 2);
    EXPECT_EQ(std::vector<float>(connections.endPoints, connections.endPoints + 6),
              (std::vector<float>{0, 0, 0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(connections.radii[0], 0.5f);
    EXPECT_EQ(connections.directions[0], 1);
    EXPECT_EQ(connections.areas[0], 0);
    EXPECT_EQ(connections.flags[0], 1);
    EXPECT_FLOAT_EQ(connections.endPoints[6 + 2], 2.0f);
    EXPECT_FLOAT_EQ(connections.radii[1], 0.0f) << "missing fields stay 0";

    NavMeshOffMeshConnections none;
    parseGeometrySet("v 1 2 3\nf 1 2 3\n", none);
    EXPECT_EQ(none.count, 0);

    std::string many;
    for (int i = 0; i < 300; ++i) {
        many += "c 1 1 1 2 2 2 0.1 0 0 1\n";
    }
    NavMeshOffMeshConnections full;
    parseGeometrySet(many, full);
    EXPECT_EQ(full.count, 256);
}

TEST_F(NavMeshTest, TheScratchAllocatorAndTheCompressorKeepTheirBounds)
{
    LinearAllocator allocator(100);
    auto* first = static_cast<unsigned char*>(allocator.alloc(60));
    ASSERT_NE(first, nullptr);
    // Past the buffer's room a request comes from the heap (a whole block,
    // which the sanitizer checks here), and the rest of the buffer still
    // serves what fits.
    auto* spilled = static_cast<unsigned char*>(allocator.alloc(41));
    ASSERT_NE(spilled, nullptr);
    std::memset(spilled, 0xab, 41);
    EXPECT_EQ(allocator.getOverflowBytes(), 41u);
    EXPECT_EQ(allocator.alloc(40), first + 60);
    allocator.reset();
    EXPECT_EQ(allocator.getHighWaterMark(), 141u);
    EXPECT_EQ(allocator.getOverflowBytes(), 0u) << "the heap blocks go back at the reset";
    EXPECT_EQ(allocator.alloc(100), first);

    LZ4TileCompressor compressor;
    EXPECT_EQ(compressor.maxCompressedSize(1000), LZ4_compressBound(1000));
    std::vector<unsigned char> input(1000);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<unsigned char>(i * 7 % 13);
    }
    std::vector<unsigned char> packed(static_cast<std::size_t>(compressor.maxCompressedSize(1000)));
    int packedSize = 0;
    ASSERT_TRUE(dtStatusSucceed(
        compressor.compress(input.data(), 1000, packed.data(), static_cast<int>(packed.size()), &packedSize)));
    std::vector<unsigned char> output(1000);
    int outputSize = 0;
    ASSERT_TRUE(dtStatusSucceed(compressor.decompress(packed.data(), packedSize, output.data(), 1000, &outputSize)));
    EXPECT_EQ(outputSize, 1000);
    EXPECT_EQ(output, input);
    EXPECT_TRUE(dtStatusFailed(compressor.decompress(packed.data(), packedSize, output.data(), 999, &outputSize)))
        << "a tile larger than the room fails";
}

} // namespace
