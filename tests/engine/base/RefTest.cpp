/*
 * Checks how reference counts and autorelease pools decide when an object dies. Probes report
 * their deletion through an int owned by the test, which stays readable after the object is gone.
 * An autorelease leaves the count alone and records the object in the pool on top of a global
 * stack; clearing or destroying that pool performs the release. The stack outlives a single test,
 * so the tests empty what they put into it.
 */
#include "base/Ref.h"
#include "base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <functional>

using kite::AutoreleasePool;
using kite::AutoreleasePoolStack;
using kite::Ref;

namespace {

// Counts its own deletion and may run a hook from its destructor.
class RefProbe : public Ref {
public:
    // The counter is written from the destructor, so it must outlive the probe.
    explicit RefProbe(int* deaths, std::function<void()> onDestroy = {})
        : _deaths(deaths), _onDestroy(std::move(onDestroy))
    {}
    ~RefProbe() override
    {
        ++*_deaths;
        // The hook is optional, and calling an empty std::function would throw.
        if (_onDestroy) {
            _onDestroy();
        }
    }

private:
    int* _deaths;
    std::function<void()> _onDestroy;
};

// Looks the pool up anew on each call, since nested pools and destroyInstance() change which one
// is current.
AutoreleasePool* currentPool() { return AutoreleasePoolStack::getInstance()->getCurrentPool(); }

} // namespace

TEST(RefTest, ObjectIdsFollowConstructionOrder)
{
    int deaths = 0;
    // Declarators are constructed left to right with no other Ref created in between, so the ids
    // are consecutive. Being on the stack, these probes must never be released to zero.
    RefProbe a(&deaths), b(&deaths), c(&deaths);
    EXPECT_EQ(b.getObjectId(), a.getObjectId() + 1);
    EXPECT_EQ(c.getObjectId(), b.getObjectId() + 1);
    EXPECT_EQ(a.getReferenceCount(), 1u);
    EXPECT_EQ(a.getScriptId(), 0);
    EXPECT_EQ(a.getScriptObject(), nullptr);
    EXPECT_FALSE(a.isRooted());
}

TEST(RefTest, ReleaseDeletesAtZero)
{
    int deaths = 0;
    auto* p = new RefProbe(&deaths);
    p->retain();
    EXPECT_EQ(p->getReferenceCount(), 2u);
    p->release();
    EXPECT_EQ(deaths, 0);
    p->release();
    EXPECT_EQ(deaths, 1);
}

TEST(RefTest, ClearReleasesOncePerAutorelease)
{
    // The object is given one reference per autorelease, then retained
    // `retains` more times; the clear hands back exactly the autoreleased ones.
    struct Case {
        int autoreleases;
        unsigned retains;
    };
    // For {2, 2} the count is 4 before the clear and 2 after it; for {2, 0} one clear takes both
    // references and the object dies.
    const Case cases[] = {{1, 0}, {1, 1}, {2, 0}, {2, 2}, {3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoreleases << " autoreleases, " << c.retains << " retains");
        int deaths = 0;
        auto* p = new RefProbe(&deaths);
        // Starts at 1 because construction already supplied the first reference.
        for (int i = 1; i < c.autoreleases; ++i) {
            p->retain();
        }
        for (int i = 0; i < c.autoreleases; ++i) {
            EXPECT_EQ(p->autorelease(), p);
        }
        for (unsigned i = 0; i < c.retains; ++i) {
            p->retain();
        }
        EXPECT_TRUE(currentPool()->contains(p));
        EXPECT_TRUE(AutoreleasePoolStack::getInstance()->containsObject(p));
        currentPool()->clear();
        // With no extra retains p is dangling from here on, so it is used again only inside the
        // branch below.
        EXPECT_EQ(deaths, c.retains > 0 ? 0 : 1);
        if (c.retains > 0) {
            EXPECT_EQ(p->getReferenceCount(), c.retains);
            EXPECT_FALSE(currentPool()->contains(p));
            for (unsigned i = 0; i < c.retains; ++i) {
                p->release();
            }
            EXPECT_EQ(deaths, 1);
        }
    }
}

TEST(RefTest, NewObjectIsInNoPool)
{
    int deaths = 0;
    RefProbe p(&deaths);
    EXPECT_FALSE(AutoreleasePoolStack::getInstance()->containsObject(&p));
    // Had the constructor put the probe into the pool, this clear would take its count below 1.
    currentPool()->clear();
    EXPECT_EQ(p.getReferenceCount(), 1u);
}

TEST(RefTest, ObjectAutoreleasedDuringClearWaitsForNextClear)
{
    int deaths = 0;
    auto* late = new RefProbe(&deaths);
    // Deleting this object autoreleases the other one, at a moment when the pool is in the middle
    // of its clear.
    auto* first = new RefProbe(&deaths, [late] { late->autorelease(); });
    first->autorelease();

    currentPool()->clear();
    EXPECT_EQ(deaths, 1);
    // The late object was recorded in the pool without being released in the same pass, so its
    // original reference is still there.
    EXPECT_TRUE(currentPool()->contains(late));
    EXPECT_EQ(late->getReferenceCount(), 1u);

    currentPool()->clear();
    EXPECT_EQ(deaths, 2);
}

TEST(RefTest, NestedPoolTakesAutoreleasesUntilDestroyed)
{
    AutoreleasePool* outer = currentPool();
    int deaths = 0;
    auto* kept = new RefProbe(&deaths);
    // Recorded before the inner pool exists, so it belongs to the outer one and survives both
    // inner scopes.
    kept->autorelease();
    {
        // Constructing a pool makes it the current one, and leaving its scope makes the previous
        // pool current again.
        AutoreleasePool inner("inner");
        EXPECT_EQ(currentPool(), &inner);
        auto* scoped = new RefProbe(&deaths);
        scoped->autorelease();
        EXPECT_TRUE(inner.contains(scoped));
        EXPECT_FALSE(outer->contains(scoped));
        {
            AutoreleasePool innermost;
            EXPECT_EQ(currentPool(), &innermost);
            EXPECT_TRUE(innermost.getName().empty());
            (new RefProbe(&deaths))->autorelease();
        }
        // Only the unnamed probe of the innermost pool has died; the scoped one follows when the
        // inner pool ends.
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(currentPool(), &inner);
    }
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(currentPool(), outer);
    EXPECT_TRUE(outer->contains(kept));
    outer->clear();
    EXPECT_EQ(deaths, 3);
}

TEST(RefTest, DestroyedPoolAlsoReleasesWhatItsObjectsAutorelease)
{
    int deaths = 0;
    {
        AutoreleasePool pool;
        // No pool is cleared after the scope ends, so the pool's destructor itself has to handle
        // objects added while it is releasing. Both probes being dead afterwards proves that it
        // does.
        auto* late = new RefProbe(&deaths);
        (new RefProbe(&deaths, [late] { late->autorelease(); }))->autorelease();
    }
    EXPECT_EQ(deaths, 2);
}

TEST(RefTest, StackIsRebuiltAfterDestroyInstance)
{
    int deaths = 0;
    (new RefProbe(&deaths))->autorelease();
    // Destroying the stack releases what its pools hold and invalidates any pool pointer fetched
    // earlier.
    AutoreleasePoolStack::destroyInstance();
    EXPECT_EQ(deaths, 1);

    auto* p = new RefProbe(&deaths);
    // This autorelease is the first use after the destruction, and it is enough to bring back a
    // stack with a default pool.
    p->autorelease();
    AutoreleasePool* first = currentPool();
    EXPECT_EQ(first->getName(), "kite autorelease pool");
    EXPECT_TRUE(first->contains(p));
    first->clear();
    EXPECT_EQ(deaths, 2);
}
