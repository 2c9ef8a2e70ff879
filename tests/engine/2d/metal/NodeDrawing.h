#pragma once

// Scene-graph nodes drawn by the renderer on the GPU backend into a small
// drawable, in a projection of one point a pixel, and read back.

#include "../../renderer/metal/MetalFixture.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/CaptureScreenCommand.h"
#include "renderer/Renderer.h"

#include <array>
#include <cfloat>
#include <memory>
#include <vector>

namespace kite::test {

using Pixel = std::array<int, 4>;
// What the cleared drawable reads back as.
inline const Pixel kBlack{0, 0, 0, 255};

class NodeDrawing : public MetalFixture {
protected:
    static constexpr int kSide = 64;

    void SetUp() override
    {
        MetalFixture::SetUp();
        renderer = std::make_unique<Renderer>();
        renderer->init();
        Director::getInstance()->pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
        useDrawable(kSide, kSide);
    }

    // Draws from now on into a drawable of this size, one point a pixel.
    void useDrawable(int width, int height)
    {
        width_ = width;
        height_ = height;
        setDrawableSize(width, height);
        renderer->setViewPort(0, 0, width, height);
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, static_cast<float>(width), 0, static_cast<float>(height), -1024, 1024,
                                          &projection);
        Director::getInstance()->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, projection);
    }

    void TearDown() override
    {
        Director::getInstance()->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
        renderer.reset();
        pool.clear();
        MetalFixture::TearDown();
    }

    // The end of a test that gave the director a view: the director is
    // ended too. The purge that drops the view would drop the GPU device
    // with it, and the tests after this one draw on that device.
    void tearDownWithTheDirector()
    {
        Director* director = Director::getInstance();
        director->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
        renderer.reset();
        pool.clear();
        backend::Device* gpu = backend::Device::getInstance();
        gpu->retain();
        director->end();
        director->mainLoop();
        backend::Device::setInstance(gpu);
        gpu->release();
        MetalFixture::TearDown();
    }

    // One frame over opaque black with the nodes visited in order; the
    // pixels of the drawable in use, rows from the top.
    std::vector<unsigned char> drawFrame(const std::vector<Node*>& nodes)
    {
        renderer->beginFrame();
        renderer->clear(ClearFlag::ALL, Color4F(0, 0, 0, 1), 1.0f, 0, -10000);
        for (Node* node : nodes) {
            node->visit(renderer.get(), Mat4::IDENTITY, 0);
        }
        std::vector<unsigned char> captured;
        CaptureScreenCallbackCommand capture;
        readBackInto(*renderer, capture, captured);
        renderer->render();
        renderer->endFrame();
        ::mtl::waitForAllCommandBuffers();
        return captured;
    }

    // Queues, last in the renderer's frame, the read-back of the drawable in
    // use into the image (left empty when the frame is not drawn).
    void readBackInto(Renderer& drawing, CaptureScreenCallbackCommand& capture, std::vector<unsigned char>& image)
    {
        capture.init(FLT_MAX);
        capture.func = [this, &image](const unsigned char* pixels, int width, int height) {
            if (pixels && width == width_ && height == height_) {
                image.assign(pixels, pixels + width * height * 4);
            }
        };
        drawing.addCommand(&capture);
    }

    // The pixel at (x, y) of a square drawable counted from the bottom left,
    // as nodes place.
    static Pixel at(const std::vector<unsigned char>& image, int x, int y)
    {
        const unsigned char* p = &image[static_cast<std::size_t>((kSide - 1 - y) * kSide + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    static ::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, int tolerance)
    {
        for (int i = 0; i < 4; ++i) {
            if (std::abs(actual[i] - expected[i]) > tolerance) {
                return ::testing::AssertionFailure()
                       << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                       << ") is not (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                       << expected[3] << ") within " << tolerance;
            }
        }
        return ::testing::AssertionSuccess();
    }

    AutoreleasePool pool;
    std::unique_ptr<Renderer> renderer;

private:
    int width_ = kSide;
    int height_ = kSide;
};

// The same over a drawable of a fixed size from the start.
template <int Width, int Height>
class NodeDrawingOf : public NodeDrawing {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    void SetUp() override
    {
        NodeDrawing::SetUp();
        useDrawable(kWidth, kHeight);
    }

    static Pixel at(const std::vector<unsigned char>& image, int x, int y)
    {
        const unsigned char* p = &image[static_cast<std::size_t>((kHeight - 1 - y) * kWidth + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

} // namespace kite::test
