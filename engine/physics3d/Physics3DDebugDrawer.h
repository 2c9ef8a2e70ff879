#pragma once

#include "2d/LineBands3D.h"
#include "renderer/BlendFunc.h"
#include "renderer/CustomCommand.h"
#include "renderer/backend/Types.h"

#include <LinearMath/btIDebugDraw.h>

#include <vector>

namespace kite {

class Renderer;

namespace backend {
class ProgramState;
}

// The sink Bullet draws a world's debug view into: coloured line segments,
// submitted once a frame as one command drawn with the depth test on and no
// culling, each
// segment a band one point wide on the screen (2d/LineBands3D) at any
// density.
class Physics3DDebugDrawer : public btIDebugDraw {
public:
    // Position at byte 0, colour at byte 16.
    struct Vertex {
        float x, y, z, unused;
        float r, g, b, a;
    };

    Physics3DDebugDrawer();
    ~Physics3DDebugDrawer() override;
    Physics3DDebugDrawer(const Physics3DDebugDrawer&) = delete;
    Physics3DDebugDrawer& operator=(const Physics3DDebugDrawer&) = delete;

    // Two vertices of the colour, alpha 1.
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    // From the point along the normal by the distance.
    void drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB, btScalar distance, int lifeTime,
                          const btVector3& color) override;
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int mode) override { _debugMode = mode; }
    int getDebugMode() const override { return _debugMode; }

    void clearLines() override
    {
        _vertices.clear();
        _dirty = true;
    }
    // Queues the lines under the director's projection.
    void submit(Renderer* renderer);

    const std::vector<Vertex>& getVertices() const { return _vertices; }
    const std::vector<LineBandCorner>& getBandCorners() const { return _corners; }
    CustomCommand& getCommand() { return _command; }

private:
    void initProgram();

    std::vector<Vertex> _vertices;
    std::vector<LineBandCorner> _corners;
    backend::UniformLocation _mvpLocation;
    backend::UniformLocation _pointToNdcLocation;
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    CustomCommand _command;
    backend::ProgramState* _programState = nullptr;
    bool _dirty = true;
    int _debugMode = DBG_DrawWireframe | DBG_DrawConstraints | DBG_DrawConstraintLimits;
    bool _savedDepthTest = false;
    backend::CullMode _savedCullMode = backend::CullMode::NONE;
    Renderer* _renderer = nullptr;
};

} // namespace kite
