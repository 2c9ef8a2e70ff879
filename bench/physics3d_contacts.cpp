#include "base/AutoreleasePool.h"
#include "base/Mat4.h"
#include "physics3d/Physics3DRigidBody.h"
#include "physics3d/Physics3DShape.h"
#include "physics3d/Physics3DWorld.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float kTick = 1.0f / 60.0f;

// 20,000 unit boxes resting on one static floor, 200 by 100, every one in
// contact with it.
struct RestingBoxes {
    RestingBoxes()
    {
        world = kite::Physics3DWorld::create(kite::Physics3DWorldInfo{});
        world->retain();
        floor = body(kite::Physics3DShapeObject::createBox(kite::Vec3(250, 0.5f, 150)), 0.0f, kite::Vec3());
        world->addObject(floor);
        kite::Physics3DShapeObject* box = kite::Physics3DShapeObject::createBox(kite::Vec3(0.5f, 0.5f, 0.5f));
        for (int i = 0; i < 20000; ++i) {
            const float x = 2.0f * static_cast<float>(i % 200) - 199.0f;
            const float z = 2.0f * static_cast<float>(i / 200) - 99.0f;
            world->addObject(body(box, 1.0f, kite::Vec3(x, 1.0f, z)));
        }
        // Contacts made and settled.
        for (int i = 0; i < 3; ++i) {
            world->stepSimulate(kTick);
        }
    }
    ~RestingBoxes() { world->release(); }
    RestingBoxes(const RestingBoxes&) = delete;
    RestingBoxes& operator=(const RestingBoxes&) = delete;

    static kite::Physics3DRigidBody* body(kite::Physics3DShapeObject* shape, float mass, const kite::Vec3& at)
    {
        kite::Physics3DRigidBodyInfo info;
        info.mass = mass;
        info.shape = shape;
        info.startTransform.m[12] = at.x;
        info.startTransform.m[13] = at.y;
        info.startTransform.m[14] = at.z;
        return kite::Physics3DRigidBody::create(info);
    }

    kite::Physics3DWorld* world = nullptr;
    kite::Physics3DRigidBody* floor = nullptr;
};

void stepResting(benchmark::State& state, bool floorHasCallback)
{
    kite::AutoreleasePool pool;
    RestingBoxes boxes;
    int heard = 0;
    if (floorHasCallback) {
        boxes.floor->setCollisionCallback([&heard](const kite::Physics3DCollisionRecord&) { ++heard; });
    }
    for (auto _ : state) {
        boxes.world->stepSimulate(kTick);
        pool.clear();
    }
    state.counters["records"] = benchmark::Counter(heard, benchmark::Counter::kAvgIterations);
}

// One step of the resting boxes, no object asking for its contacts.
void BM_StepRestingBoxesWithoutACallback(benchmark::State& state) { stepResting(state, false); }
BENCHMARK(BM_StepRestingBoxesWithoutACallback)->Unit(benchmark::kMillisecond);

// The same with one collision callback, on the floor: every contact's
// objects are looked up and the floor's records gathered.
void BM_StepRestingBoxesWithOneCallback(benchmark::State& state) { stepResting(state, true); }
BENCHMARK(BM_StepRestingBoxesWithOneCallback)->Unit(benchmark::kMillisecond);

} // namespace
