// frame-times-floor: the floor the demo's frame times are held against. It
// opens the same 960x640 window as morvane-scout, with the same context
// attributes, design size and animation interval, and runs either an empty
// engine scene or the starter scene `HelloWorld` in the same run loop, so
// tools/frame_times/frame_times.py --floor measures what the engine, the
// backend and llvmpipe cost before the program draws anything.
//
//   frame-times-floor [--scene empty|hello] --close-after SECONDS
//
// The resources (HelloWorld's images) come from the folder that
// MORVANE_SCOUT_RESOURCES names, as for the program.

#include "2d/Scene.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLViewImpl.h"
#include "ui/scene/main/HelloWorld.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr float kWidth = 960.0f;
constexpr float kHeight = 640.0f;
constexpr const char* kUsage = "usage: frame-times-floor [--scene empty|hello] --close-after SECONDS\n";

struct Options {
    bool hello = false;
    float closeAfter = 0.0f;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--scene" && (value == "empty" || value == "hello")) {
            options.hello = value == "hello";
        } else if (name == "--close-after") {
            char* end = nullptr;
            options.closeAfter = std::strtof(value.c_str(), &end);
            if (*end != '\0' || !(options.closeAfter > 0.0f)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && options.closeAfter > 0.0f;
}

class FloorApplication : public kite::Application {
public:
    explicit FloorApplication(Options options) : _options(options) {}

    void initContextAttributes() override { kite::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8, 0}); }

    bool applicationDidFinishLaunching() override
    {
        auto* view = kite::GLViewImpl::createWithRect("Morvane Scout", kite::Rect(0, 0, kWidth, kHeight), 1.0f, true);
        if (!view) {
            return false;
        }
        kite::Director* director = kite::Director::getInstance();
        director->setOpenGLView(view);
        director->setAnimationInterval(1.0f / 60.0f);
        director->setContentScaleFactor(1.0f);
        view->setDesignResolutionSize(kWidth, kHeight, kite::ResolutionPolicy::NO_BORDER);
        kite::FileUtils::getInstance()->setSearchPaths({"desktop/sd", ""});
        kite::Scene* scene = _options.hello ? HelloWorld::create() : kite::Scene::create();
        if (!scene) {
            return false;
        }
        director->runWithScene(scene);
        director->getScheduler()->schedule([view](float) { glfwSetWindowShouldClose(view->getWindow(), GLFW_TRUE); },
                                           this, 0.0f, 0, _options.closeAfter, false, "close");
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    Options _options;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    FloorApplication application(options);
    return kite::Application::getInstance()->run();
}
