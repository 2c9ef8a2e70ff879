/*
 * Checks the matrices that nodes build from position, rotation, scale, skew and anchor, and the
 * dirty flags and draw order of a visit. Matrix tests send a point through a transform and compare
 * the result within a tolerance. Visit tests call visitRoot, which empties the log, visits the
 * tree with no parent flags and returns what the last drawn probe received. A visit uses up
 * pending flags, so tests that look for a single change first visit once to settle the tree.
 */
#include "../base/EventStage.h"
#include "DrawProbe.h"

#include "2d/Camera.h"
#include "2d/Node.h"
#include "base/TransformConversions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace kite;
using kite::test::DrawLog;
using kite::test::DrawProbe;

namespace {

::testing::AssertionResult samePoint(const Vec2& actual, const Vec2& expected, float tolerance = 1e-4f)
{
    // Each axis may be off by the tolerance on its own, since float sines and cosines do not land
    // exactly on 0 or 1. A NaN coordinate makes its comparison false and so counts as a failure.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}

// Maps a point from the node's own space into its parent's.
Vec2 apply(const Node* node, const Vec2& p) { return pointApplyTransform(p, node->getNodeToParentTransform()); }

class NodeTransformTest : public ::testing::Test {
protected:
    // Visits the node as a root and returns the flags it handed to draw.
    uint32_t visitRoot(Node* node)
    {
        log.clear();
        // Parent flags of 0 mean that any flag in the log comes from within the visited tree.
        node->visit(stage.director->getRenderer(), Mat4::IDENTITY, 0);
        // In a tree this belongs to the node drawn last, which need not be the root. The result is
        // also 0 when nothing was drawn, so a test that expects 0 from a hidden node has to look
        // at the log too.
        return log.flags.empty() ? 0 : log.flags.back();
    }

    // Before the stage, which may still log while it tears down.
    DrawLog log;
    EventStage stage;
};

TEST_F(NodeTransformTest, AnchorPointShiftsTheContentUnlessIgnored)
{
    Node* node = Node::create();
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setContentSize(Size(100, 50));
    node->setPosition(10, 10);
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(50, 25));
    // The anchor lies at 0.5 x 100 = 50 and 0.5 x 50 = 25. The content's origin lands that far
    // before the position: 10 - 50 = -40 and 10 - 25 = -15.
    EXPECT_TRUE(samePoint(apply(node, Vec2(0, 0)), Vec2(-40, -15)));
    node->setIgnoreAnchorPointForPosition(true);
    EXPECT_TRUE(samePoint(apply(node, Vec2(0, 0)), Vec2(10, 10)));
}

TEST_F(NodeTransformTest, RotationIsClockwiseAndTheSkewPartsTurnOneAxisEach)
{
    Node* node = Node::create();
    node->setRotation(90);
    // With y pointing up, a clockwise quarter turn takes the X axis to negative y and the Y axis
    // to positive x.
    EXPECT_TRUE(samePoint(apply(node, Vec2(10, 0)), Vec2(0, -10)));
    EXPECT_TRUE(samePoint(apply(node, Vec2(0, 10)), Vec2(10, 0)));

    Node* skewed = Node::create();
    skewed->setRotationSkewX(90);
    EXPECT_TRUE(samePoint(apply(skewed, Vec2(10, 0)), Vec2(10, 0))) << "the X part leaves the X axis alone";
    EXPECT_TRUE(samePoint(apply(skewed, Vec2(0, 10)), Vec2(10, 0)));

    // The last call compares with the X part only, which is already 30.
    Node* repeated = Node::create();
    repeated->setRotation(30);
    repeated->setRotationSkewY(40);
    const Mat4 before = repeated->getNodeToParentTransform();
    // Since the X part is already 30 this call returns early; otherwise it would pull the Y part
    // back from 40 to 30.
    repeated->setRotation(30);
    EXPECT_EQ(repeated->getRotationSkewX(), 30);
    EXPECT_EQ(repeated->getRotationSkewY(), 40);
    EXPECT_EQ(repeated->getNodeToParentTransform(), before);

    Node* quat = Node::create();
    // Angle to quaternion and back passes through trigonometric functions, hence the tolerance of
    // 1e-3 degrees below.
    quat->setRotationQuat(node->getRotationQuat());
    EXPECT_NEAR(quat->getRotation(), 90, 1e-3);
    EXPECT_NEAR(quat->getRotationSkewY(), 90, 1e-3);
}

TEST_F(NodeTransformTest, ScaleSkewAndTheirOrder)
{
    Node* node = Node::create();
    node->setScale(2);
    // The form with two values leaves Z alone, so Z keeps the 2 set by the uniform call.
    node->setScale(2, 3);
    EXPECT_EQ(node->getScaleZ(), 2);
    EXPECT_TRUE(samePoint(apply(node, Vec2(1, 1)), Vec2(2, 3)));

    Node* skew = Node::create();
    skew->setSkewX(45);
    // The skew moves x by y times the tangent of the angle: 10 x tan 45 = 10.
    EXPECT_TRUE(samePoint(apply(skew, Vec2(0, 10)), Vec2(10, 10)));

    // translation x rotation x scale x translation(-anchor)
    Node* all = Node::create();
    all->setContentSize(Size(10, 10));
    all->setAnchorPoint(Vec2(0.5f, 0.5f));
    all->setScale(2);
    all->setRotation(90);
    all->setPosition(100, 100);
    // Traced for (10, 5): minus the anchor (5, 5) gives (5, 0), scaled (10, 0), turned clockwise
    // (0, -10), moved (100, 90). Another order of the steps would end elsewhere.
    EXPECT_TRUE(samePoint(apply(all, Vec2(10, 5)), Vec2(100, 90)));
}

TEST_F(NodeTransformTest, SettersChangeNothingForEqualValues)
{
    Node* node = DrawProbe<Node>::create("n", &log);
    node->setPosition(5, 5);
    // At 0.5 neighbouring floats lie FLT_EPSILON / 2 apart, so the size case below can pass a
    // value that really differs yet is within epsilon. At 10 the same sum would round back to 10.
    node->setContentSize(Size(0.5f, 10));
    visitRoot(node);
    EXPECT_EQ(visitRoot(node), 0u) << "a still node hands no dirty flags on";

    struct Case {
        const char* what;
        void (*change)(Node*);
        uint32_t flags;
    };
    // The cases run in order on one node, so each starts from the values its predecessors left.
    // Position is compared exactly and reacts to the smallest float step, whereas anchor and size
    // ignore differences within epsilon.
    const Case cases[] = {
        {"same position", [](Node* n) { n->setPosition(5, 5); }, 0},
        {"position by a float step", [](Node* n) { n->setPosition(std::nextafter(5.0f, 6.0f), 5); },
         Node::TRANSFORM_DIRTY_FLAG},
        {"anchor within epsilon", [](Node* n) { n->setAnchorPoint(Vec2(FLT_EPSILON / 2, 0)); }, 0},
        {"size within epsilon", [](Node* n) { n->setContentSize(Size(0.5f + FLT_EPSILON / 2, 10)); }, 0},
        {"size", [](Node* n) { n->setContentSize(Size(20, 10)); },
         Node::TRANSFORM_DIRTY_FLAG | Node::CONTENT_SIZE_DIRTY_FLAG},
        {"same scale", [](Node* n) { n->setScale(1, 1); }, 0},
        {"same skew", [](Node* n) { n->setSkewX(0); }, 0},
        {"same rotation 3D", [](Node* n) { n->setRotation3D(Vec3(0, 0, 0)); }, 0},
        {"visible again", [](Node* n) { n->setVisible(true); }, 0},
        {"scale Z", [](Node* n) { n->setScaleZ(2); }, Node::TRANSFORM_DIRTY_FLAG},
    };
    for (const Case& c : cases) {
        c.change(node);
        // This visit also uses up the flags of the case, so the next one starts from a settled
        // node.
        EXPECT_EQ(visitRoot(node), c.flags) << c.what;
    }
}

TEST_F(NodeTransformTest, InvisibleNodesHideTheirSubtreeAndRefreshWhenShownAgain)
{
    Node* parent = DrawProbe<Node>::create("p", &log);
    parent->addChild(DrawProbe<Node>::create("c", &log));
    visitRoot(parent);
    EXPECT_EQ(log.joined(), "p c");
    parent->setVisible(false);
    visitRoot(parent);
    EXPECT_EQ(log.joined(), "");
    parent->setVisible(true);
    // The returned flag is the one that c received, so showing the parent again refreshes its
    // subtree as well.
    EXPECT_EQ(visitRoot(parent), Node::TRANSFORM_DIRTY_FLAG);
    EXPECT_EQ(log.joined(), "p c");
}

TEST_F(NodeTransformTest, ChildrenDrawByZOrderAroundTheirParent)
{
    Node* parent = DrawProbe<Node>::create("P", &log);
    parent->addChild(DrawProbe<Node>::create("a", &log), 0);
    parent->addChild(DrawProbe<Node>::create("b", &log), -1);
    parent->addChild(DrawProbe<Node>::create("c", &log), 0);
    // Nobody calls sortAllChildren here; the visit sorts first. b at -1 is drawn before the
    // parent, a and c at 0 after it in order of arrival.
    visitRoot(parent);
    EXPECT_EQ(log.joined(), "b P a c");
}

TEST_F(NodeTransformTest, ModelViewMatricesComposeDownTheTreeAndFollowMoves)
{
    Node* parent = DrawProbe<Node>::create("p", &log);
    Node* child = DrawProbe<Node>::create("c", &log);
    parent->addChild(child);
    parent->setPosition(10, 0);
    child->setPosition(0, 5);
    visitRoot(parent);
    EXPECT_TRUE(samePoint(pointApplyTransform(Vec2(), child->getModelViewTransform()), Vec2(10, 5)));
    EXPECT_EQ(log.flags, (std::vector<uint32_t>{3, 3})) << "new nodes: moved, and their size is new";

    parent->setPosition(20, 0);
    visitRoot(parent);
    // Only the parent moved, yet the child gets the same flag, because a node adds its parent's
    // flags to its own. The size flag is gone since the first visit.
    EXPECT_EQ(log.flags, (std::vector<uint32_t>{1, 1}));
    EXPECT_TRUE(samePoint(pointApplyTransform(Vec2(), child->getModelViewTransform()), Vec2(20, 5)))
        << "a moved parent refreshes its still children";
    EXPECT_EQ(stage.director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY)
        << "the visit leaves the model-view stack as it found it";
}

TEST_F(NodeTransformTest, NormalizedPositionFollowsTheParentsSizeUntilAPlainPosition)
{
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    parent->addChild(child);
    child->setPositionNormalized(Vec2(0.5f, 0.5f));
    // The fraction becomes a position during the visit, so getPosition is read after it: 0.5 x 200
    // = 100 and 0.5 x 100 = 50.
    visitRoot(parent);
    EXPECT_EQ(child->getPosition(), Vec2(100, 50));

    parent->setContentSize(Size(400, 100));
    visitRoot(parent);
    EXPECT_EQ(child->getPosition(), Vec2(200, 50));

    // A plain position ends the tie to the parent's size; otherwise the 10 x 10 parent would put
    // the child at (5, 5).
    child->setPosition(1, 1);
    parent->setContentSize(Size(10, 10));
    visitRoot(parent);
    EXPECT_EQ(child->getPosition(), Vec2(1, 1));
}

TEST_F(NodeTransformTest, CameraMaskDecidesOnlyWhetherTheNodeItselfDraws)
{
    Camera* camera = Camera::create();
    camera->setCameraFlag(CameraFlag::USER1);
    Node* parent = DrawProbe<Node>::create("p", &log);
    Node* child = DrawProbe<Node>::create("c", &log);
    parent->addChild(child);
    // Passing false limits the mask to this one node, so parent and child can be seen by different
    // cameras.
    parent->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT), false);
    child->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1), false);

    // Uses up the flags of the new nodes while no camera is set, so the move below is the only
    // change pending.
    visitRoot(parent);
    Camera::setVisitingCamera(camera);
    parent->setPosition(3, 0);
    visitRoot(parent);
    // The visiting camera is static state. Left in place, it would decide what later visits draw,
    // including those of other tests.
    Camera::setVisitingCamera(nullptr);
    EXPECT_EQ(log.joined(), "c@2");
    EXPECT_EQ(log.flags, std::vector<uint32_t>{0u}) << "the skipped parent passes its parent's flags on";
    EXPECT_EQ(visitRoot(parent), Node::TRANSFORM_DIRTY_FLAG) << "its move is kept for a camera that sees it";

    parent->setCameraMask(4);
    EXPECT_EQ(child->getCameraMask(), 4) << "applyChildren gives the subtree the mask";
}

TEST_F(NodeTransformTest, AdditionalTransformFollowsAndCanBeTakenOff)
{
    Node* node = Node::create();
    node->setPosition(10, 0);
    const Mat4 plain = node->getNodeToParentTransform();
    Mat4 scale;
    Mat4::createScale(2, 2, 1, &scale);
    node->setAdditionalTransform(scale);
    // The extra matrix acts on the point before the node's own: 1 x 2 + 10 = 12. The other way
    // round it would be (1 + 10) x 2 = 22.
    EXPECT_TRUE(samePoint(apply(node, Vec2(1, 0)), Vec2(12, 0)));
    node->setAdditionalTransform(nullptr);
    EXPECT_EQ(node->getNodeToParentTransform(), plain);
}

TEST_F(NodeTransformTest, ProductsConversionsAndBoundingBox)
{
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    root->setPosition(100, 0);
    middle->setRotation(90);
    middle->setScale(2);
    leaf->setPosition(5, 0);

    // Traced upwards: leaf adds 5 and gives (6, 0), middle scales to (12, 0) and turns it to (0,
    // -12), root moves it to (100, -12).
    const Vec2 world = leaf->convertToWorldSpace(Vec2(1, 0));
    EXPECT_TRUE(samePoint(world, Vec2(100, -12)));
    EXPECT_TRUE(samePoint(leaf->convertToNodeSpace(world), Vec2(1, 0)));
    // With an ancestor given, the product stops below it: leaf's own offset counts, while the
    // scale and turn of middle do not.
    EXPECT_TRUE(samePoint(pointApplyTransform(Vec2(1, 0), leaf->getNodeToParentTransform(middle)), Vec2(6, 0)));
    const AffineTransform affine = leaf->getNodeToWorldAffineTransform();
    EXPECT_TRUE(samePoint(pointApplyAffineTransform(Vec2(1, 0), affine), world));
    EXPECT_TRUE(samePoint(pointApplyAffineTransform(world, leaf->getWorldToNodeAffineTransform()), Vec2(1, 0)));
    EXPECT_TRUE(samePoint(pointApplyTransform(world, leaf->getWorldToNodeTransform()), Vec2(1, 0)));

    leaf->setContentSize(Size(4, 2));
    leaf->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The anchor of a 4 x 2 leaf lies at (2, 1), so the origin of the AR forms is that point in
    // the plain forms.
    EXPECT_TRUE(samePoint(leaf->convertToWorldSpaceAR(Vec2()), leaf->convertToWorldSpace(Vec2(2, 1))));
    EXPECT_TRUE(samePoint(leaf->convertToNodeSpaceAR(leaf->convertToWorldSpace(Vec2(2, 1))), Vec2()));

    Node* box = Node::create();
    box->setContentSize(Size(40, 10));
    box->setAnchorPoint(Vec2(0.5f, 0.5f));
    box->setRotation(90);
    // A quarter turn swaps the sides, so the box around the 40 x 10 node is 10 wide and 40 high.
    const Rect bounds = box->getBoundingBox();
    EXPECT_NEAR(bounds.size.width, 10, 1e-4);
    EXPECT_NEAR(bounds.size.height, 40, 1e-4);
}

} // namespace
