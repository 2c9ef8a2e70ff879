#pragma once

// What the scene-graph tests share: a node class that records its draws
// (by name, with the visiting camera's flag and the visit flags) and its
// lifecycle calls into a shared log; an enter or exit is marked "*" when
// the parent does not report running at that moment.

#include "2d/Camera.h"
#include "2d/Node.h"

#include <string>
#include <vector>

namespace kite::test {

struct DrawLog {
    std::vector<std::string> calls;
    std::vector<uint32_t> flags;

    std::string joined() const
    {
        std::string out;
        for (const std::string& call : calls) {
            out += (out.empty() ? "" : " ") + call;
        }
        return out;
    }
    void clear()
    {
        calls.clear();
        flags.clear();
    }
};

template <typename Base>
class DrawProbe : public Base {
public:
    static DrawProbe* create(const std::string& name, DrawLog* log)
    {
        DrawProbe* probe = Node::createNode<DrawProbe>();
        probe->setName(name);
        probe->_log = log;
        return probe;
    }

    void draw(Renderer*, const Mat4&, uint32_t flags) override
    {
        std::string call = this->getName();
        if (const Camera* camera = Camera::getVisitingCamera()) {
            call += "@" + std::to_string(static_cast<int>(camera->getCameraFlag()));
        }
        _log->calls.push_back(call);
        _log->flags.push_back(flags);
    }
    void onEnter() override
    {
        _log->calls.push_back(this->getName() + " enter" +
                              (this->getParent() && this->getParent()->isRunning() ? "" : "*"));
        Base::onEnter();
    }
    void onExit() override
    {
        _log->calls.push_back(this->getName() + " exit" +
                              (this->getParent() && this->getParent()->isRunning() ? "" : "*"));
        Base::onExit();
    }

private:
    DrawLog* _log = nullptr;
};

} // namespace kite::test
