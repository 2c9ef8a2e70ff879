/*
 * Stores vertex attributes under their names, with the stride and step mode beside them; the last
 * call for a name, or for the layout, wins.
 */
#include "renderer/backend/VertexLayout.h"

namespace kite::backend {

void VertexLayout::setAttribute(const std::string& name, uint32_t index, VertexFormat format, uint32_t offset,
                                bool needToBeNormalized)
{
    _attributes[name] = Attribute{name, format, offset, index, needToBeNormalized};
}

void VertexLayout::setLayout(uint32_t stride, VertexStepMode stepMode)
{
    _stride = stride;
    _stepMode = stepMode;
}

} // namespace kite::backend
