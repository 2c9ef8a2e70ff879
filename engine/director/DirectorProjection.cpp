// The director's view geometry: the three matrix stacks, the projection
// built from the window size, and the conversion between view and scene
// coordinates.
#include "base/Director.h"

#include "base/Vec4.h"
#include "platform/GLView.h"

namespace kite {

namespace {

// The distance at which a vertical field of view of 60 degrees spans the
// window height: height / (2 / sqrt(3)).
constexpr float kZEyeDivisor = 1.1547005f;
constexpr float kFieldOfView = 60.0f;
constexpr float kNearPlane3D = 10.0f;
constexpr float kDirectorOrthographicDepth = 1024.0f;

void resetToIdentity(std::vector<Mat4>& stack)
{
    stack.clear();
    stack.push_back(Mat4::IDENTITY);
}

} // namespace

// The result points at the director's own stack, so callers change it in place. A value outside
// the three enumerators gives nullptr, which is why the methods below test it first.
std::vector<Mat4>* Director::matrixStack(MatrixStackType type)
{
    switch (type) {
    case MatrixStackType::MATRIX_STACK_MODELVIEW:
        return &_modelViewMatrixStack;
    case MatrixStackType::MATRIX_STACK_PROJECTION:
        return &_projectionMatrixStack;
    case MatrixStackType::MATRIX_STACK_TEXTURE:
        return &_textureMatrixStack;
    }
    return nullptr;
}

// Duplicates the top entry, so later loads and multiplies leave the saved one below untouched. The
// stack must already hold a matrix, as it does after resetMatrixStack.
void Director::pushMatrix(MatrixStackType type)
{
    if (std::vector<Mat4>* stack = matrixStack(type)) {
        stack->push_back(stack->back());
    }
}

// Pops must not outnumber pushes: the other methods read back() and need one entry left.
void Director::popMatrix(MatrixStackType type)
{
    if (std::vector<Mat4>* stack = matrixStack(type)) {
        stack->pop_back();
    }
}

void Director::loadIdentityMatrix(MatrixStackType type)
{
    loadMatrix(type, Mat4::IDENTITY);
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat)
{
    if (std::vector<Mat4>* stack = matrixStack(type)) {
        stack->back() = mat;
    }
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat)
{
    if (std::vector<Mat4>* stack = matrixStack(type)) {
        stack->back().multiply(mat);
    }
}

// The reference is to a vector element, so a push, pop or reset of that stack can invalidate it.
// An unknown type falls back to the model-view stack.
const Mat4& Director::getMatrix(MatrixStackType type) const
{
    switch (type) {
    case MatrixStackType::MATRIX_STACK_PROJECTION:
        return _projectionMatrixStack.back();
    case MatrixStackType::MATRIX_STACK_TEXTURE:
        return _textureMatrixStack.back();
    case MatrixStackType::MATRIX_STACK_MODELVIEW:
        break;
    }
    return _modelViewMatrixStack.back();
}

void Director::resetMatrixStack()
{
    resetToIdentity(_modelViewMatrixStack);
    resetToIdentity(_projectionMatrixStack);
    resetToIdentity(_textureMatrixStack);
}

void Director::setProjection(Projection projection)
{
    const Size size = _winSizeInPoints;
    // A zero height would divide by zero in the aspect ratio below. The mode stays as it was and
    // no event is sent.
    if (size.width == 0 || size.height == 0) {
        return;
    }
    setViewport();

    switch (projection) {
    case Projection::_2D: {
        Mat4 orthographic;
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -kDirectorOrthographicDepth,
                                          kDirectorOrthographicDepth, &orthographic);
        loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, orthographic);
        loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_3D: {
        // For a height of 640, zeye is about 554.3. Half the height over it, 320 / 554.3, is the
        // tangent of 30 degrees, so the plane z = 0 fills the window. The far plane at 874.3 keeps
        // content down to 320 behind that plane.
        const float zeye = getZEye();
        Mat4 perspective;
        Mat4 lookAt;
        Mat4::createPerspective(kFieldOfView, size.width / size.height, kNearPlane3D, zeye + size.height / 2,
                                &perspective);
        const Vec3 eye(size.width / 2, size.height / 2, zeye);
        const Vec3 center(size.width / 2, size.height / 2, 0.0f);
        Mat4::createLookAt(eye, center, Vec3(0.0f, 1.0f, 0.0f), &lookAt);
        // The camera is folded into the projection entry, so the model-view stack can start from
        // identity.
        loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, perspective * lookAt);
        loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::CUSTOM:
        // The caller loads its own projection.
        break;
    }

    // Recorded and announced last, so listeners find the new matrices in place.
    _projection = projection;
    dispatch(_eventProjectionChanged);
}

void Director::setViewport()
{
    if (_openGLView) {
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

float Director::getZEye() const
{
    return _winSizeInPoints.height / kZEyeDivisor;
}

Size Director::getWinSizeInPixels() const
{
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const
{
    return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

Rect Director::getSafeAreaRect() const
{
    return _openGLView ? _openGLView->getSafeAreaRect() : Rect::ZERO;
}

void Director::getClipTransform(Mat4* clipTransform) const
{
    if (clipTransform) {
        Mat4::multiply(getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION),
                       getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW), clipTransform);
    }
}

// Turns the point into clip coordinates, flipping y, and sends it back through the inverse
// transform. With a 960 by 640 design, (240, 160) becomes clip (-0.5, 0.5), which a 2D projection
// of the same size maps to (240, 480).
Vec2 Director::convertToGL(const Vec2& point) const
{
    if (!_openGLView) {
        return point;
    }
    Mat4 transform;
    getClipTransform(&transform);
    const Mat4 inverse = transform.getInversed();
    // This is the clip depth of the scene's origin. Using it puts the result on the plane z = 0
    // when the camera faces that plane squarely.
    const float zClip = transform.m[14] / transform.m[15];
    const Size design = _openGLView->getDesignResolutionSize();
    const Vec4 clip(2.0f * point.x / design.width - 1.0f, 1.0f - 2.0f * point.y / design.height, zClip, 1.0f);
    Vec4 world;
    inverse.transformVector(clip, &world);
    return Vec2(world.x / world.w, world.y / world.w);
}

Vec2 Director::convertToUI(const Vec2& point) const
{
    if (!_openGLView) {
        return point;
    }
    Mat4 transform;
    getClipTransform(&transform);
    Vec4 clip;
    // The point is taken to lie at z = 0, which makes this the reverse of convertToGL.
    transform.transformVector(Vec4(point.x, point.y, 0.0f, 1.0f), &clip);
    clip.x /= clip.w;
    clip.y /= clip.w;
    clip.z /= clip.w;
    const Size design = _openGLView->getDesignResolutionSize();
    return Vec2(design.width * (clip.x * 0.5f + 0.5f), design.height * (-clip.y * 0.5f + 0.5f));
}

} // namespace kite
