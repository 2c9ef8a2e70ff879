#include "base/ObjectFactory.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Ref.h"
#include "base/Scheduler.h"

#include <gtest/gtest.h>

using kite::Director;
using kite::ObjectFactory;
using kite::Ref;

namespace {

struct Widget : Ref {
    int kind = 0;
};

Ref* makeFirst()
{
    auto* widget = new Widget;
    widget->kind = 1;
    return widget->autorelease();
}

Ref* makeSecond()
{
    auto* widget = new Widget;
    widget->kind = 2;
    return widget->autorelease();
}

// Registered during static initialisation, as the widget classes do.
const ObjectFactory::TypeEntry staticEntry("StaticWidget", makeFirst);

// Whether the registry knew a load-time entry before main ran, asked at load
// through a creator that makes nothing (no pool exists yet). Tests that purge
// the director empty the registry later, so it cannot be asked afterwards.
int loadProbeCalls = 0;
Ref* countLoadProbeCall()
{
    ++loadProbeCalls;
    return nullptr;
}
const ObjectFactory::TypeEntry loadProbe("LoadProbe", countLoadProbeCall);
const bool registeredAtLoad = ObjectFactory::getInstance()->createByName("LoadProbe") == nullptr && loadProbeCalls == 1;

int kindOf(Ref* object) { return object ? static_cast<Widget*>(object)->kind : 0; }

class ObjectFactoryTest : public testing::Test {
protected:
    void TearDown() override { kite::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ObjectFactoryTest, StaticRegistrationAndFirstEntryWins)
{
    EXPECT_TRUE(registeredAtLoad);
    ObjectFactory* factory = ObjectFactory::getInstance();
    // An earlier test may have purged the director, and the registry with
    // it: register the load-time entry again, as loading did.
    factory->addType(staticEntry);
    Ref* made = factory->createByName("StaticWidget");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(kindOf(made), 1);
    EXPECT_TRUE(kite::AutoreleasePoolStack::getInstance()->containsObject(made));

    ObjectFactory::TypeEntry again("StaticWidget", makeSecond);
    EXPECT_EQ(kindOf(factory->createByName("StaticWidget")), 1);
}

TEST_F(ObjectFactoryTest, UnknownNamesAndEmptyEntriesGiveNull)
{
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory->createByName("Later"), nullptr);
    ObjectFactory::TypeEntry later("Later", ObjectFactory::InstanceFunc([] { return makeSecond(); }));
    EXPECT_EQ(kindOf(factory->createByName("Later")), 2);

    ObjectFactory::TypeEntry empty;
    empty.className = "Empty";
    factory->addType(empty);
    EXPECT_EQ(factory->createByName("Empty"), nullptr);
}

TEST_F(ObjectFactoryTest, RegistryOutlivesEntriesUntilDestroyed)
{
    {
        ObjectFactory::TypeEntry scoped("Scoped", makeSecond);
    }
    EXPECT_EQ(kindOf(ObjectFactory::getInstance()->createByName("Scoped")), 2);
    ObjectFactory::destroyInstance();
    EXPECT_EQ(ObjectFactory::getInstance()->createByName("StaticWidget"), nullptr);
    EXPECT_EQ(ObjectFactory::getInstance()->createByName("Scoped"), nullptr);
}

TEST_F(ObjectFactoryTest, DirectorDestructionEmptiesTheRegistry)
{
    Director* director = Director::getInstance();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(Director::getInstance(), director);
    ASSERT_NE(director->getScheduler(), nullptr);
    ObjectFactory::TypeEntry entry("ForDirector", makeFirst);
    ASSERT_NE(ObjectFactory::getInstance()->createByName("ForDirector"), nullptr);

    // The last release is the director's shutdown: a new one comes next.
    director->release();
    EXPECT_EQ(ObjectFactory::getInstance()->createByName("ForDirector"), nullptr);
    Director* next = Director::getInstance();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->getScheduler(), nullptr);
}

} // namespace
