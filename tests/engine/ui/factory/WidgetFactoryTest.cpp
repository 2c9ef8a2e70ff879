// The director's purge empties the object factory, and the widget tests
// purge it after each test; so the registrations are checked in a program
// of their own, which never purges it. A class registers from its own
// object file, which a program links once it names the class.

#include "../../renderer/TestDevice.h"

#include "base/AutoreleasePool.h"
#include "base/ObjectFactory.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/Slider.h"
#include "ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kite::test {

namespace {

TEST(WidgetFactoryTest, EveryWidgetClassIsRegisteredUnderItsName)
{
    InstalledTestDevice gpu;
    AutoreleasePool pool;
    const Ref* (*const linked[])() = {
        [] { return static_cast<const Ref*>(ui::Button::create()); },
        [] { return static_cast<const Ref*>(ui::ImageView::create()); },
        [] { return static_cast<const Ref*>(ui::Text::create()); },
        [] { return static_cast<const Ref*>(ui::LoadingBar::create()); },
        [] { return static_cast<const Ref*>(ui::Slider::create()); },
    };
    for (auto make : linked) {
        EXPECT_NE(make(), nullptr);
    }
    const std::pair<const char*, std::string> classes[] = {
        {"Widget", "Widget"}, {"Button", "Button"},         {"ImageView", "ImageView"},
        {"Text", "Label"},    {"LoadingBar", "LoadingBar"}, {"Slider", "Slider"},
    };
    for (const auto& [name, description] : classes) {
        auto* made = dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createByName(name));
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->getDescription(), description);
    }
    pool.clear();
}

} // namespace

} // namespace kite::test
