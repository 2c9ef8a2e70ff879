#include "2d/GridBase.h"

#include "base/Director.h"
#include "base/Mat4.h"

namespace kite {

void GridBase::setActive(bool active)
{
    _active = active;
    if (!active) {
        Director* director = Director::getInstance();
        director->setProjection(director->getProjection());
    }
}

void GridBase::set2DProjection()
{
    Director* director = Director::getInstance();
    const Size size = director->getWindowSizeInPixels();
    director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthographic);
    director->multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, orthographic);
    director->loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

} // namespace kite
