#pragma once

#include <functional>
#include <vector>

namespace mtl {

// What render and blit encoders share: the calls are recorded in order
// and run against OpenGL when their command buffer is committed.
class CommandEncoder {
public:
    virtual ~CommandEncoder() = default;
    CommandEncoder(const CommandEncoder&) = delete;
    CommandEncoder& operator=(const CommandEncoder&) = delete;

    void endEncoding() { _ended = true; }
    bool isEnded() const { return _ended; }
    // Runs the recorded calls; called by the command buffer at commit.
    virtual void execute() = 0;

protected:
    CommandEncoder() = default;
    // Calls after endEncoding are not recorded, as Metal forbids them.
    template <typename Call>
    void record(std::vector<Call>& calls, Call call)
    {
        if (!_ended) {
            calls.push_back(std::move(call));
        }
    }

private:
    bool _ended = false;
};

} // namespace mtl
