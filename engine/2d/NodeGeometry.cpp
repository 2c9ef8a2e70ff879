// The node's geometry setters with their change tests, and the rotation
// bookkeeping between the Euler angles and the quaternion.
#include "2d/Node.h"

#include "base/Director.h"

#include <algorithm>
#include <cmath>

#include "base/MathCommon.h"

namespace kite {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

} // namespace

// Computes no matrix, so several setters in a row cost one rebuild. _transformDirty makes
// getNodeToParentTransform rebuild, _inverseDirty makes getParentToNodeTransform invert again, and
// _transformUpdated outlives the rebuild until the traversal turns it into the flag that children
// receive.
void Node::markTransformDirty()
{
    _transformDirty = _inverseDirty = _transformUpdated = true;
    markFrameChanged();
}

void Node::setScaleX(float scaleX)
{
    if (_scaleX == scaleX) {
        return;
    }
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY)
{
    if (_scaleY == scaleY) {
        return;
    }
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ)
{
    if (_scaleZ == scaleZ) {
        return;
    }
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale)
{
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) {
        return;
    }
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY) {
        return;
    }
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setPosition(const Vec2& position)
{
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y)
{
    // A position that is not a number (a view without a scale yet) is the
    // same position when set again: nothing moved.
    const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(_position.x, x) && same(_position.y, y)) {
        return;
    }
    _position.x = x;
    _position.y = y;
    markTransformDirty();
    // A position in points ends the normalized mode; otherwise processParentFlags could overwrite
    // it with a fraction of the parent's size.
    _usingNormalizedPosition = false;
}

void Node::getPosition(float* x, float* y) const
{
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x)
{
    setPosition(x, _position.y);
}

void Node::setPositionY(float y)
{
    setPosition(_position.x, y);
}

void Node::setPositionZ(float z)
{
    if (_positionZ == z) {
        return;
    }
    markTransformDirty();
    _positionZ = z;
}

void Node::setPosition3D(const Vec3& position)
{
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setPositionNormalized(const Vec2& position)
{
    if (_normalizedPosition.equals(position)) {
        return;
    }
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    // The position itself is worked out in processParentFlags on a later visit, since it depends
    // on the parent's size: (0.5, 0.25) in a 400 by 200 parent becomes (200, 50).
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setSkewX(float degrees)
{
    if (_skewX == degrees) {
        return;
    }
    _skewX = degrees;
    markTransformDirty();
}

void Node::setSkewY(float degrees)
{
    if (_skewY == degrees) {
        return;
    }
    _skewY = degrees;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    if (_anchorPoint.equals(anchorPoint)) {
        return;
    }
    _anchorPoint = anchorPoint;
    // This product depends on both the anchor and the size, so setContentSize has to refresh it
    // too. Anchor (0.5, 0.5) on a 100 by 40 node gives (50, 20).
    _anchorPointInPoints = Vec2(_contentSize.width * anchorPoint.x, _contentSize.height * anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize)
{
    if (_contentSize.equals(contentSize)) {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints = Vec2(contentSize.width * _anchorPoint.x, contentSize.height * _anchorPoint.y);
    markTransformDirty();
    // Lets processParentFlags pass CONTENT_SIZE_DIRTY_FLAG down, which makes children with a
    // normalized position place themselves again.
    _contentSizeDirty = true;
}

void Node::setVisible(bool visible)
{
    if (_visible == visible) {
        return;
    }
    // Shown or hidden, the node was or becomes part of the screen when its
    // ancestors are shown.
    if (_parent ? _parent->isShownOnStage() : _running) {
        markDrawingChanged();
    }
    _visible = visible;
    if (visible) {
        // While hidden, the node returns from visit before it reads its parent's flags, so it may
        // have missed an ancestor's move. Marking it here makes the next visit compute its
        // model-view matrix afresh.
        markTransformDirty();
    }
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    if (_ignoreAnchorPointForPosition == ignore) {
        return;
    }
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setRotation(float degrees)
{
    if (_rotationZ_X == degrees) {
        return;
    }
    _rotationZ_X = _rotationZ_Y = degrees;
    markTransformDirty();
    // The matrix is built from the quaternion, not from the angles, so a changed angle has no
    // effect on screen until it is carried over.
    updateRotationQuat();
}

void Node::setRotationSkewX(float degrees)
{
    if (_rotationZ_X == degrees) {
        return;
    }
    _rotationZ_X = degrees;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewY(float degrees)
{
    if (_rotationZ_Y == degrees) {
        return;
    }
    _rotationZ_Y = degrees;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation)
{
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) {
        return;
    }
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationQuat(const Quaternion& quat)
{
    // A camera aims itself again at every projection change: the same
    // rotation moves nothing on screen.
    if (_rotationQuat == quat) {
        return;
    }
    _rotationQuat = quat;
    // Keeps the angle fields in step. A later setRotation builds a new quaternion from the stored
    // X and Y angles and would otherwise bring back old ones.
    updateRotation3D();
    markTransformDirty();
}

// The quaternion carries rotation X and Y, and the Z rotation only while
// both of its parts agree; differing parts are applied to the matrix.
void Node::updateRotationQuat()
{
    const float halfX = _rotationX * math::kRadiansPerDegree / 2;
    const float halfY = _rotationY * math::kRadiansPerDegree / 2;
    // The sign flips because a positive node angle turns clockwise, while a positive quaternion Z
    // turns the other way. With X and Y at 0, setRotation(90) gives a half angle of -45 degrees,
    // so z is about -0.707 and w about 0.707.
    const float halfZ = _rotationZ_X == _rotationZ_Y ? -_rotationZ_X * math::kRadiansPerDegree / 2 : 0.0f;
    const float cx = std::cos(halfX), sx = std::sin(halfX);
    const float cy = std::cos(halfY), sy = std::sin(halfY);
    const float cz = std::cos(halfZ), sz = std::sin(halfZ);
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D()
{
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotationX = std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)) * kDegreesPerRadian;
    // Rounding can push the sine slightly past 1, where asin would return NaN and spoil the stored
    // angle.
    _rotationY = std::asin(std::clamp(2 * (w * y - z * x), -1.0f, 1.0f)) * kDegreesPerRadian;
    const float rotationZ = std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)) * kDegreesPerRadian;
    // Undoes the sign flip of updateRotationQuat: z -0.707 with w 0.707 reads as -90 and is stored
    // as 90. A quaternion has a single Z turn, so both parts receive the same value.
    _rotationZ_X = _rotationZ_Y = -rotationZ;
}

} // namespace kite
