#include "2d/TransitionScene.h"

namespace kite {

TransitionScene* TransitionScene::create()
{
    return createNode<TransitionScene>();
}

} // namespace kite
