/*
 * Keeps a list of layers, each retained by hand, and swaps which one is the child. The list's own
 * reference keeps a hidden layer alive after removeChild, and the destructor gives it back.
 * Switching works from _enabledLayer: the layer in that slot is taken out, the index is moved, and
 * the layer in the new slot is added.
 */
#include "2d/LayerMultiplex.h"

#include "base/StringUtils.h"

namespace kite {

LayerMultiplex::~LayerMultiplex()
{
    // Hidden layers are not children, so their cleanup is run from here, before release may
    // destroy them. Null slots were let go earlier.
    for (Layer* layer : _layers) {
        if (layer) {
            layer->cleanup();
            layer->release();
        }
    }
}

LayerMultiplex* LayerMultiplex::create()
{
    return createNode<LayerMultiplex>();
}

LayerMultiplex* LayerMultiplex::create(Layer* layer, ...)
{
    auto* multiplex = new (std::nothrow) LayerMultiplex;
    if (!multiplex) {
        return nullptr;
    }
    va_list rest;
    va_start(rest, layer);
    multiplex->initWithLayers(layer, rest);
    va_end(rest);
    multiplex->autorelease();
    return multiplex;
}

LayerMultiplex* LayerMultiplex::createWithLayer(Layer* layer)
{
    Vector<Layer*> layers;
    layers.pushBack(layer);
    return createWithArray(layers);
}

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers)
{
    auto* multiplex = new (std::nothrow) LayerMultiplex;
    if (!multiplex) {
        return nullptr;
    }
    multiplex->initWithArray(layers);
    multiplex->autorelease();
    return multiplex;
}

bool LayerMultiplex::init()
{
    Layer::init();
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithLayers(Layer* layer, va_list rest)
{
    Vector<Layer*> layers;
    // A null first layer ends the loop at once and gives an empty multiplex.
    for (Layer* next = layer; next; next = va_arg(rest, Layer*)) {
        layers.pushBack(next);
    }
    return initWithArray(layers);
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers)
{
    Layer::init();
    _layers.reserve(static_cast<std::size_t>(layers.size()));
    for (Layer* layer : layers) {
        addLayer(layer);
    }
    _enabledLayer = 0;
    if (!_layers.empty()) {
        addChild(_layers.front());
    }
    return true;
}

std::string LayerMultiplex::getDescription() const
{
    return StringUtils::format("<LayerMultiplex | Tag = %d, Layers = %d", getTag(),
                               static_cast<int>(getChildrenCount()));
}

void LayerMultiplex::addLayer(Layer* layer)
{
    layer->retain();
    _layers.push_back(layer);
}

void LayerMultiplex::switchTo(int index)
{
    switchTo(index, true);
}

// Needs at least one layer, as at throws std::out_of_range on an empty list.
void LayerMultiplex::switchTo(int index, bool cleanup)
{
    removeChild(_layers.at(_enabledLayer), cleanup);
    _enabledLayer = static_cast<unsigned>(index);
    addChild(_layers.at(_enabledLayer));
}

void LayerMultiplex::switchToAndReleaseCurrent(int index)
{
    // A reference to the slot, so that the null below lands in the list and the destructor does
    // not release the layer again. The slot itself stays, which keeps the other indices valid:
    // letting go of 0 out of three leaves 1 and 2 in place. The new index must name another slot
    // that is still held.
    Layer*& current = _layers.at(_enabledLayer);
    removeChild(current, true);
    current->release();
    current = nullptr;
    _enabledLayer = static_cast<unsigned>(index);
    addChild(_layers.at(_enabledLayer));
}

} // namespace kite
