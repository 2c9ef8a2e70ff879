#pragma once

#include <new>
#include <utility>

// Two-phase creation of the view layers that take constructor arguments
// (the state they show, the host they report to): construct without
// throwing, init, autorelease; null, with the layer destroyed, when init
// fails. Layers befriend it to keep their constructors protected.
struct LayerFactory {
    template <typename T, typename... Args>
    static T* make(Args&&... args)
    {
        T* layer = new (std::nothrow) T(std::forward<Args>(args)...);
        if (!layer)
            return nullptr;
        if (!layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }
};
