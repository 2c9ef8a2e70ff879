/*
 * Clips drawing to a shape by giving each nesting level one bit of the stencil buffer.
 * beginClipping queues a full-viewport quad; when it is drawn, its before callback claims a level,
 * saves the renderer state and prepares the quad to reset that level's bit, and its after callback
 * prepares the shape's draws to mark it. beginContent then limits drawing to the marked pixels,
 * and endClipping restores the state and frees the level. These last two act on the renderer at
 * once, so they must run during drawing, after the quad.
 */
#include "base/StencilStateManager.h"

#include "base/Director.h"
#include "base/Mat4.h"
#include "base/Types.h"
#include "console/Log.h"
#include "renderer/Renderer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramState.h"

namespace kite {

namespace {

using backend::CompareFunction;
using backend::StencilOperation;

// Shared by every manager: the nesting level of the clip being drawn.
int currentLayer = -1;

Renderer* renderer()
{
    return Director::getInstance()->getRenderer();
}

} // namespace

int StencilStateManager::getCurrentLayer()
{
    return currentLayer;
}

StencilStateManager::StencilStateManager()
{
    _programState = new backend::ProgramState(backend::BuiltinShaders::uniformColorVertex,
                                              backend::BuiltinShaders::uniformColorFragment);
    PipelineDescriptor& pipeline = _customCommand.getPipelineDescriptor();
    pipeline.programState = _programState;
    if (backend::Program* program = _programState->getProgram()) {
        const auto attributes = program->getActiveAttributes();
        auto position = attributes.find("a_position");
        if (position != attributes.end()) {
            pipeline.vertexLayout.setAttribute("a_position", static_cast<uint32_t>(position->second.location),
                                               backend::VertexFormat::FLOAT2, 0, false);
        }
    }
    // Each vertex is two packed floats, x and y, so the stride is 8 bytes.
    pipeline.vertexLayout.setLayout(2 * sizeof(float));
    _mvpMatrixLocation = _programState->getUniformLocation("u_MVPMatrix");
    _colorUniformLocation = _programState->getUniformLocation("u_color");

    // The whole viewport in clip space, as two triangles.
    const float vertices[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    const unsigned short indices[] = {0, 1, 2, 0, 2, 3};
    _customCommand.createVertexBuffer(2 * sizeof(float), 4, backend::BufferUsage::STATIC);
    _customCommand.createIndexBuffer(backend::IndexFormat::UINT16, 6, backend::BufferUsage::STATIC);
    if (_customCommand.getVertexBuffer() && _customCommand.getIndexBuffer()) {
        _customCommand.updateVertexBuffer(vertices, sizeof vertices);
        _customCommand.updateIndexBuffer(indices, sizeof indices);
    }
    // The colour never shows, because the quad is drawn with a stencil test that always fails.
    const Color4F white(1, 1, 1, 1);
    _programState->setUniform(_colorUniformLocation, &white, sizeof white);
    _customCommand.setBeforeCallback([this] { claimLayer(); });
    _customCommand.setAfterCallback([this] { afterClearQuad(); });
}

StencilStateManager::~StencilStateManager()
{
    _programState->release();
}

void StencilStateManager::beginClipping(float globalOrder)
{
    _customCommand.init(globalOrder);
    renderer()->addCommand(&_customCommand);
    // The corners are already in clip space, so they must pass through untransformed.
    _programState->setUniform(_mvpMatrixLocation, Mat4::IDENTITY.m, sizeof(Mat4::IDENTITY.m));
}

void StencilStateManager::claimLayer()
{
    ++currentLayer;
    _clipping = currentLayer < STENCIL_BITS;
    // Saved before the branch because both the clipped and the unclipped path restore from it.
    saveRendererState();
    if (!_clipping) {
        log("StencilStateManager: clipping nested %d deep exceeds the %d stencil bits; drawn unclipped",
            currentLayer + 1, STENCIL_BITS);
        // The quad is still drawn once this callback returns, so it has to be made to leave no
        // trace.
        ignoreClearQuad();
        return;
    }
    const unsigned layerBit = 1u << currentLayer;
    // This level's bit and all the bits below it: level 2 has bit 4 and mask 7.
    _layerMask = layerBit | (layerBit - 1);
    prepareClearQuad(layerBit);
}

void StencilStateManager::afterClearQuad()
{
    if (!_clipping) {
        // A level too deep for the buffer gets its state back here already, which is why
        // beginContent and endClipping leave the state alone for it.
        restoreRendererState();
        return;
    }
    prepareStencilDraw(1u << currentLayer);
}

void StencilStateManager::saveRendererState()
{
    const Renderer* target = renderer();
    _savedStencilEnabled = target->getStencilTest();
    _savedStencilWriteMask = target->getStencilWriteMask();
    _savedStencilFunc = target->getStencilCompareFunction();
    _savedStencilRef = target->getStencilReferenceValue();
    _savedStencilReadMask = target->getStencilReadMask();
    _savedStencilFail = target->getStencilFailureOperation();
    _savedStencilPassDepthFail = target->getStencilDepthFailureOperation();
    _savedStencilPassDepthPass = target->getStencilPassOperation();
    _savedDepthWrite = target->getDepthWrite();
}

void StencilStateManager::restoreStencilState()
{
    Renderer* target = renderer();
    target->setStencilCompareFunction(_savedStencilFunc, _savedStencilRef, _savedStencilReadMask);
    target->setStencilOperation(_savedStencilFail, _savedStencilPassDepthFail, _savedStencilPassDepthPass);
    target->setStencilWriteMask(_savedStencilWriteMask);
    target->setStencilTest(_savedStencilEnabled);
}

void StencilStateManager::restoreRendererState()
{
    restoreStencilState();
    renderer()->setDepthWrite(_savedDepthWrite);
}

void StencilStateManager::ignoreClearQuad()
{
    Renderer* target = renderer();
    target->setStencilTest(true);
    target->setStencilWriteMask(0);
    target->setDepthWrite(false);
    target->setStencilCompareFunction(CompareFunction::NEVER, 0, 0);
    target->setStencilOperation(StencilOperation::KEEP, StencilOperation::KEEP, StencilOperation::KEEP);
}

void StencilStateManager::prepareClearQuad(unsigned layerBit)
{
    Renderer* target = renderer();
    target->setStencilTest(true);
    // Only this level's bit is writable, so the marks of the enclosing levels survive. The mask
    // stays in force for the shape's draws that follow.
    target->setStencilWriteMask(layerBit);
    target->setDepthWrite(false);
    target->setStencilCompareFunction(CompareFunction::NEVER, layerBit, layerBit);
    // With NEVER each fragment fails the test, so no colour is written and only the first
    // operation, the one for failure, takes effect. It zeroes the bit across the viewport, or sets
    // it when inverted.
    target->setStencilOperation(_inverted ? StencilOperation::REPLACE : StencilOperation::ZERO, StencilOperation::KEEP,
                                StencilOperation::KEEP);
}

void StencilStateManager::prepareStencilDraw(unsigned layerBit)
{
    Renderer* target = renderer();
    target->setStencilCompareFunction(CompareFunction::NEVER, layerBit, layerBit);
    // The opposite of the quad's operation: the shape sets the bit where it covers, or clears it
    // when inverted, leaving the area outside marked.
    target->setStencilOperation(_inverted ? StencilOperation::ZERO : StencilOperation::REPLACE, StencilOperation::KEEP,
                                StencilOperation::KEEP);
}

void StencilStateManager::beginContent()
{
    if (!_clipping) {
        return;
    }
    Renderer* target = renderer();
    target->setDepthWrite(_savedDepthWrite);
    // A pixel passes only if this level and all enclosing ones marked it. At level 2 the stored
    // value masked with 7 must equal 7; a pixel holding 5 lies outside level 1 and is rejected.
    target->setStencilCompareFunction(CompareFunction::EQUAL, _layerMask, _layerMask);
    target->setStencilOperation(StencilOperation::KEEP, StencilOperation::KEEP, StencilOperation::KEEP);
}

void StencilStateManager::endClipping()
{
    if (_clipping) {
        restoreStencilState();
        _clipping = false;
    }
    // Runs for unclipped levels too, since claimLayer counted them; otherwise later clips would
    // start at too high a bit.
    --currentLayer;
}

} // namespace kite
