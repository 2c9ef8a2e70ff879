// The node's matrices, built lazily from its geometry, the conversions
// between coordinate spaces and the per-frame traversal.
#include "2d/Node.h"

#include "2d/Camera.h"
#include "base/Director.h"
#include "base/MathCommon.h"
#include "base/Touch.h"
#include "base/TransformConversions.h"
#include "renderer/Renderer.h"

#include <cmath>
#include <optional>

namespace kite {

namespace {

AffineTransform toAffine(const Mat4& m)
{
    AffineTransform t;
    mat4ToAffine(m.m, &t);
    return t;
}

} // namespace

// Builds translation * rotation * scale * skew and then shifts by the anchor. Read from the
// point's side, the anchor moves to the origin, then skew, scale and rotation apply, and the
// position comes last. Changing the order of the steps changes the picture. The result goes into
// the cached _transform, which is why a const method can do this.
void Node::rebuildNodeToParentTransform() const
{
    float x = _position.x;
    float y = _position.y;
    // Adding the anchor offsets the shift at the end, so an unscaled, unrotated node has its
    // origin at the position. Scaling and rotation still happen around the anchor: at x 100,
    // anchor x 50 and scale 2, the origin lands at 100 + 50 - 100 = 50.
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    const bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;

    Mat4 translation;
    Mat4::createTranslation(x, y, _positionZ, &translation);
    Mat4::createRotation(_rotationQuat, &_transform);

    // Points into _transform itself, so the scale and anchor steps still work on the current
    // matrix after the assignments below.
    float* m = _transform.m;
    // With differing parts updateRotationQuat leaves Z out of the quaternion, so it is applied
    // here as a 2D matrix from the left. With equal angles the same formula would be a plain
    // rotation.
    if (_rotationZ_X != _rotationZ_Y) {
        const float rx = -_rotationZ_X * math::kRadiansPerDegree;
        const float ry = -_rotationZ_Y * math::kRadiansPerDegree;
        const float cx = std::cos(rx), sx = std::sin(rx);
        const float cy = std::cos(ry), sy = std::sin(ry);
        for (int column = 0; column < 12; column += 4) {
            // Both rows need the old pair, so it is copied before either element is overwritten.
            const float first = m[column];
            const float second = m[column + 1];
            m[column] = cy * first - sx * second;
            m[column + 1] = sy * first + cx * second;
        }
    }
    _transform = translation * _transform;

    const float scales[3] = {_scaleX, _scaleY, _scaleZ};
    for (int axis = 0; axis < 3; ++axis) {
        // Multiplying a column by its factor equals a scale matrix on the right; a factor of 1
        // would change nothing.
        if (scales[axis] != 1.0f) {
            for (int row = 0; row < 3; ++row) {
                m[axis * 4 + row] *= scales[axis];
            }
        }
    }

    if (needsSkew) {
        Mat4 skew = Mat4::IDENTITY;
        skew.m[1] = std::tan(_skewY * math::kRadiansPerDegree);
        // Element 4 adds a share of y to x: with a skew of 45 degrees the tangent is 1 and the
        // point (0, 10) moves to (10, 10).
        skew.m[4] = std::tan(_skewX * math::kRadiansPerDegree);
        _transform = _transform * skew;
    }

    const Vec2& anchor = _anchorPointInPoints;
    if (anchor.x != 0.0f || anchor.y != 0.0f) {
        for (int row = 0; row < 3; ++row) {
            // Moves the anchor onto the position. With position (100, 50), anchor (50, 20) and
            // scale 2 the translation becomes (0, 10), and the anchor maps to (2 * 50 + 0, 2 * 20
            // + 10) = (100, 50).
            m[12 + row] += m[row] * -anchor.x + m[4 + row] * -anchor.y;
        }
    }
}

const Mat4& Node::getNodeToParentTransform() const
{
    if (_transformDirty) {
        rebuildNodeToParentTransform();
    }
    // Slot 0 holds the extra matrix and slot 1 the node's own. The product starts from slot 1 and
    // not from _transform, so repeated calls before the traversal clears _transformUpdated do not
    // apply the extra matrix twice.
    if (_additionalTransform) {
        if (_transformDirty) {
            _additionalTransform[1] = _transform;
        }
        if (_transformUpdated) {
            _transform = _additionalTransform[1] * _additionalTransform[0];
        }
    }
    _transformDirty = false;
    _additionalTransformDirty = false;
    return _transform;
}

void Node::setNodeToParentTransform(const Mat4& transform)
{
    _transform = transform;
    // Keeps the given matrix from being rebuilt. It lasts until a geometry setter marks the node
    // dirty, after which the matrix comes from the geometry fields again.
    _transformDirty = false;
    _transformUpdated = true;
    if (_additionalTransform) {
        _additionalTransform[1] = transform;
    }
}

void Node::setAdditionalTransform(const Mat4* additionalTransform)
{
    if (!additionalTransform) {
        if (_additionalTransform) {
            // Brings back the node's own matrix without the extra one.
            _transform = _additionalTransform[1];
            _additionalTransform.reset();
        }
    } else {
        if (!_additionalTransform) {
            _additionalTransform = std::make_unique<Mat4[]>(2);
            // If _transform is out of date at this point, the next getNodeToParentTransform
            // rebuilds it and refreshes this copy.
            _additionalTransform[1] = _transform;
        }
        _additionalTransform[0] = *additionalTransform;
    }
    _inverseDirty = true;
    _additionalTransformDirty = true;
    _transformUpdated = true;
}

void Node::setAdditionalTransform(const Mat4& additionalTransform)
{
    setAdditionalTransform(&additionalTransform);
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform)
{
    Mat4 matrix;
    affineToMat4(additionalTransform, matrix.m);
    setAdditionalTransform(&matrix);
}

const Mat4& Node::getParentToNodeTransform() const
{
    if (_inverseDirty) {
        // Goes through the getter so that a pending rebuild happens before the inversion.
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const
{
    Mat4 t = getNodeToParentTransform();
    // Each parent multiplies from the left, up to but not including the ancestor. With null, or a
    // node that is not above this one, the walk runs to the root and gives the world transform.
    for (const Node* p = _parent; p && p != ancestor; p = p->_parent) {
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    return toAffine(getNodeToParentTransform());
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const
{
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p && p != ancestor; p = p->_parent) {
        // The inner transform is the first argument here, the reverse of the matrix product above.
        t = affineTransformConcat(t, p->getNodeToParentAffineTransform());
    }
    return t;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    return toAffine(getParentToNodeTransform());
}

Mat4 Node::getNodeToWorldTransform() const
{
    return getNodeToParentTransform(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    return getNodeToParentAffineTransform(nullptr);
}

Mat4 Node::getWorldToNodeTransform() const
{
    // Computed anew on each call, because an ancestor can move without marking this node; _inverse
    // covers just the step to the parent.
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return affineTransformInvert(getNodeToWorldAffineTransform());
}

Mat4 Node::transform(const Mat4& parentTransform) const
{
    return parentTransform * getNodeToParentTransform();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    return pointApplyTransform(worldPoint, getWorldToNodeTransform());
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    return pointApplyTransform(nodePoint, getNodeToWorldTransform());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    // Measures from the anchor instead of the node's origin: with the anchor at (50, 20), the node
    // point (60, 25) becomes (10, 5).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertToWindowSpace(const Vec2& nodePoint) const
{
    return Director::getInstance()->convertToUI(convertToWorldSpace(nodePoint));
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const
{
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const
{
    return convertToNodeSpaceAR(touch->getLocation());
}

Rect Node::getBoundingBox() const
{
    const Rect rect(0, 0, _contentSize.width, _contentSize.height);
    // The size rectangle starts at the node's origin, and the result is in the parent's space.
    // Children do not widen it.
    return rectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children) {
            child->setCameraMask(mask, true);
        }
    }
}

bool Node::isVisitableByVisitingCamera() const
{
    const Camera* camera = Camera::getVisitingCamera();
    // Without a visiting camera the node counts as visible. Otherwise one shared bit is enough:
    // mask 3 matches flag 2 but not flag 4.
    return !camera || (static_cast<uint32_t>(camera->getCameraFlag()) & _cameraMask) != 0;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    // Comes before _transformUpdated is read below, because markTransformDirty sets it and the new
    // position must reach the flags in this same visit.
    if (_usingNormalizedPosition && ((parentFlags & CONTENT_SIZE_DIRTY_FLAG) || _normalizedPositionDirty)) {
        // A parentless node has no size to follow and keeps its position.
        if (_parent) {
            const Size& size = _parent->_contentSize;
            _position = Vec2(_normalizedPosition.x * size.width, _normalizedPosition.y * size.height);
            markTransformDirty();
        }
        _normalizedPositionDirty = false;
    }
    if (!isVisitableByVisitingCamera()) {
        // Leaves _transformUpdated and _contentSizeDirty set, so a later visit by a camera that
        // sees the node still picks up the change.
        return parentFlags;
    }
    uint32_t flags = parentFlags;
    if (_transformUpdated) {
        flags |= TRANSFORM_DIRTY_FLAG;
    }
    if (_contentSizeDirty) {
        flags |= CONTENT_SIZE_DIRTY_FLAG;
    }
    if (flags & (TRANSFORM_DIRTY_FLAG | CONTENT_SIZE_DIRTY_FLAG)) {
        _modelViewTransform = transform(parentTransform);
    }
    // Cleared once the change is in the returned flags, which carry it on to the children.
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

// Needs the children sorted by z-order, as it stops at the first one that is not negative. The
// returned index is where visitChildrenFrom goes on: orders -2, -1, 0, 3 give 2.
int64_t Node::visitChildrenBehind(const Vector<Node*>& children, Renderer* renderer, uint32_t flags)
{
    const int64_t count = children.size();
    int64_t i = 0;
    for (; i < count; ++i) {
        Node* child = children.at(i);
        if (!child || child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    return i;
}

void Node::visitChildrenFrom(const Vector<Node*>& children, int64_t index, Renderer* renderer, uint32_t flags)
{
    for (const int64_t count = children.size(); index < count; ++index) {
        children.at(index)->visit(renderer, _modelViewTransform, flags);
    }
}

Node::ModelViewScope::ModelViewScope(const Mat4& modelView)
{
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, modelView);
}

// Popping in the destructor keeps the matrix stack balanced however the enclosing block is left.
Node::ModelViewScope::~ModelViewScope()
{
    Director::getInstance()->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Node::visitChildrenAndDraw(Renderer* renderer, uint32_t flags)
{
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty()) {
        // Has to come before the split into children behind and in front, which relies on the
        // order.
        sortAllChildren();
        const int64_t front = visitChildrenBehind(_children, renderer, flags);
        if (visibleByCamera) {
            drawWatched(renderer, flags);
        }
        visitChildrenFrom(_children, front, renderer, flags);
    } else if (visibleByCamera) {
        drawWatched(renderer, flags);
    }
}

void Node::drawWatched(Renderer* renderer, uint32_t flags)
{
    // Taken before the draw, so that a different count afterwards shows that commands were queued.
    const uint64_t queued = renderer->getAddedCommands();
    _notedThisDraw = false;
    draw(renderer, _modelViewTransform, flags);
    if (!_notedThisDraw) {
        // A draw that queued nothing drew nothing; one that queued commands
        // without a note may have drawn anywhere. A node that said where it
        // drew and now draws without a word draws this frame whole, and its
        // next change too, as one that says it drew where no area says.
        _drawUnknown = renderer->getAddedCommands() != queued;
        if (_drawnAreaKnown) {
            if (_drawUnknown) {
                noteDrawnPixels(std::nullopt, false);
            } else {
                noteDrewNothing();
            }
        }
    }
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible) {
        // The subtree is skipped with its dirty flags untouched, so pending changes wait until the
        // node is shown.
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    const ModelViewScope scope(_modelViewTransform);
    visitChildrenAndDraw(renderer, flags);
}

void Node::visit()
{
    Director* director = Director::getInstance();
    // Starts a traversal here with the current matrix as the parent's. The dirty flag is forced
    // because nothing tells whether that matrix differs from the one used last.
    visit(director->getRenderer(), director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW), TRANSFORM_DIRTY_FLAG);
}

// Queues no commands, which drawWatched takes as having drawn nothing.
void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::draw()
{
    // Uses the matrix left by the last visit; geometry changed since then does not show.
    draw(Director::getInstance()->getRenderer(), _modelViewTransform, TRANSFORM_DIRTY_FLAG);
}

void Node::updateTransform()
{
    for (Node* child : _children) {
        child->updateTransform();
    }
}

} // namespace kite
