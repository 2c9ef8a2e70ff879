#pragma once

#include "2d/Action.h"
#include "base/Size.h"

namespace kite {

// Changes the target's content size to a final size.
class ResizeTo : public ActionInterval {
public:
    static ResizeTo* create(float duration, const Size& finalSize);
    bool initWithDuration(float duration, const Size& finalSize);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    ResizeTo* clone() const override;
    ResizeTo* reverse() const override { return nullptr; }

private:
    Size _initialSize;
    Size _finalSize;
    Size _sizeDelta;
};

// Changes the target's content size by a delta.
class ResizeBy : public ActionInterval {
public:
    static ResizeBy* create(float duration, const Size& deltaSize);
    bool initWithDuration(float duration, const Size& deltaSize);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    ResizeBy* clone() const override;
    ResizeBy* reverse() const override;

private:
    Size _sizeDelta;
    Size _startSize;
};

} // namespace kite
