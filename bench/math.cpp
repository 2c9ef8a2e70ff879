// The per-frame matrix paths: product, point transform and inverse.
#include <benchmark/benchmark.h>

#include "base/Mat4.h"

using namespace kite;

namespace {

// Times three matrix operations on one fixed matrix that mixes translation, rotation and uneven
// scale. Each benchmark builds its inputs before its loop, so that setup stays untimed.
Mat4 sample()
{
    Mat4 m;
    m.translate(3.0f, -2.0f, 7.5f);
    m.rotate(Vec3(1.0f, 2.0f, 0.5f), 0.7f);
    m.scale(1.5f, 0.25f, 3.0f);
    return m;
}

void Mat4Multiply(benchmark::State& state)
{
    Mat4 a = sample(), b = sample().getTransposed(), dst;
    for (auto _ : state) {
        // Makes the compiler treat the inputs as changed on each pass, so the product can't be
        // computed once and moved out of the loop.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        Mat4::multiply(a, b, &dst);
        benchmark::DoNotOptimize(dst);
    }
}
BENCHMARK(Mat4Multiply);

void Mat4TransformPoint(benchmark::State& state)
{
    Mat4 m = sample();
    Vec3 p(1.5f, -2.0f, 0.5f), dst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(p);
        // The fourth component of 1 makes p a point, so the translation counts; 0 would drop it.
        m.transformVector(p.x, p.y, p.z, 1.0f, &dst);
        benchmark::DoNotOptimize(dst);
    }
}
BENCHMARK(Mat4TransformPoint);

void Mat4Inverse(benchmark::State& state)
{
    Mat4 m = sample();
    for (auto _ : state) {
        // A fresh copy keeps m the same for each pass; its cost is timed too.
        Mat4 inv = m;
        benchmark::DoNotOptimize(inv);
        benchmark::DoNotOptimize(inv.inverse());
        benchmark::DoNotOptimize(inv);
    }
}
BENCHMARK(Mat4Inverse);

} // namespace
