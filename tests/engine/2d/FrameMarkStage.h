#pragma once

// A scene with a sprite, a label and a draw node on a view without a
// window, for the tests of the frame mark: the view counts its swaps.

#include "../base/DirectorStage.h"
#include "../renderer/TestDevice.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/BuiltinShaders.h"

#include <gtest/gtest.h>

namespace kite::test {

// A scene with a sprite, a label and a draw node, drawn until nothing
// changes any more.
class FrameMarkStage {
public:
    FrameMarkStage()
    {
        using namespace backend::BuiltinShaders;
        const Reflection vertex = Reflection()
                                      .attribute("a_position", 0)
                                      .attribute("a_color", 1)
                                      .attribute("a_texCoord", 2)
                                      .value("u_MVPMatrix", UniformKind::MAT4)
                                      .value("u_alpha", UniformKind::FLOAT);
        for (const char* source : {colorVertex, drawNodeTriangleVertex, drawNodePointVertex, textureColorVertex}) {
            _gpu.device->reflections[source] = vertex;
        }
        _gpu.device->reflections[textureColorFragment] = Reflection().texture("u_texture", 0);
        _view = HeadlessView::create(320, 240);
        _view->retain();
        director()->setOpenGLView(_view);
        const unsigned char pixels[4 * 4 * 4] = {};
        _texture = new Texture2D;
        EXPECT_TRUE(_texture->initWithData(pixels, sizeof pixels, backend::PixelFormat::RGBA8888,
                                           backend::PixelFormat::RGBA8888, 4, 4, Size(4, 4)));
        scene = Scene::create();
        sprite = Sprite::createWithTexture(_texture);
        label = Label::createWithSystemFont("one", "", 12.0f);
        shapes = DrawNode::create();
        shapes->drawLine(Vec2(0, 0), Vec2(10, 10), Color4F::WHITE);
        for (Node* node : {static_cast<Node*>(sprite), static_cast<Node*>(label), static_cast<Node*>(shapes)}) {
            scene->addChild(node);
        }
        director()->runWithScene(scene);
        settle();
    }
    ~FrameMarkStage()
    {
        _texture->release();
        _view->release();
    }
    FrameMarkStage(const FrameMarkStage&) = delete;
    FrameMarkStage& operator=(const FrameMarkStage&) = delete;

    static Director* director() { return Director::getInstance(); }
    Texture2D* texture() const { return _texture; }
    HeadlessView* view() const { return _view; }
    // Every call the renderer made on the backend, in order.
    CallLog& backendCalls() const { return _gpu.device->calls; }

    // The swaps of one frame.
    int frame()
    {
        const int before = _view->swaps;
        director()->mainLoop(kStep);
        return _view->swaps - before;
    }
    // Frames until one presents nothing; false when they never stop.
    bool settle()
    {
        for (int i = 0; i < 10; ++i) {
            if (frame() == 0) {
                return true;
            }
        }
        return false;
    }

    Scene* scene = nullptr;
    Sprite* sprite = nullptr;
    Label* label = nullptr;
    DrawNode* shapes = nullptr;

private:
    InstalledTestDevice _gpu;
    DirectorGuard _guard;
    HeadlessView* _view = nullptr;
    Texture2D* _texture = nullptr;
};

} // namespace kite::test
