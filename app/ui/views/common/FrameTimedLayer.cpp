/*
 * Runs a per-frame update between onEnter and onExit and keeps the latest time step.
 */
#include "ui/views/common/FrameTimedLayer.h"

void FrameTimedLayer::onEnter()
{
    kite::Node::onEnter();
    scheduleUpdate();
}

void FrameTimedLayer::onExit()
{
    kite::Node::onExit();
    unscheduleUpdate();
}

void FrameTimedLayer::update(float dt)
{
    kite::Node::update(dt);
    lastDeltaTime_ = dt;
}
