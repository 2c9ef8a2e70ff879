#pragma once

#include "2d/Node.h"

namespace kite {

// A node with a second list of children that the class itself manages,
// the protected children: widgets keep their own renderers there, leaving
// the ordinary list to the application. Both lists are visited, entered,
// exited, cleaned up, coloured and masked together; protected children are
// interleaved with ordinary ones by local z-order, and always take this
// node's displayed colour and opacity.
class ProtectedNode : public Node {
public:
    static ProtectedNode* create();

    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    // Drawing order: ordinary children behind, protected children behind,
    // this node, protected children in front, ordinary children in front.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // Also moves the protected children, not the ordinary ones.
    void setGlobalZOrder(float globalZOrder) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void onEnter() override;
    void onEnterTransitionFinished() override;
    void onExit() override;
    void onExitTransitionStarted() override;
    void cleanup() override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

protected:
    friend class Node;

    ProtectedNode() = default;
    ~ProtectedNode() override;

    void insertProtectedChild(Node* child, int localZOrder);
    // Sorts both lists and visits them around this node's own draw, in the
    // order visit uses, with the model-view matrix already in place.
    void visitBothLists(Renderer* renderer, uint32_t flags);

private:
    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

} // namespace kite
