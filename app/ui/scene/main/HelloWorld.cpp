/*
 * Builds a small scene from a close button, a title and a picture. create makes the object and
 * hands it to autorelease only after init succeeds; init places the children from the director's
 * visible area. The children don't depend on one another, so one that can't be loaded is reported
 * and the rest are still built. Pressing the button ends the director.
 */
#include "ui/scene/main/HelloWorld.h"

#include "2d/Label.h"
#include "2d/Menu.h"
#include "2d/MenuItemSprite.h"
#include "2d/Sprite.h"
#include "base/Director.h"

#include <cstdio>
#include <new>

namespace {

void reportMissing(const char* what)
{
    std::printf("Error while loading: %s\n", what);
    std::printf("Depending on how you compiled you might have to add 'Resources/' in front of filenames in "
                "HelloWorldScene.cpp\n");
}

} // namespace

HelloWorld* HelloWorld::create()
{
    auto* scene = new (std::nothrow) HelloWorld;
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    // Reached with a null pointer, which delete ignores, or with a scene that failed init and was
    // not yet autoreleased.
    delete scene;
    return nullptr;
}

bool HelloWorld::init()
{
    if (!kite::Scene::init())
        return false;
    const kite::Director* director = kite::Director::getInstance();
    const kite::Vec2 origin = director->getVisibleOrigin();
    const kite::Size visible = director->getVisibleSize();

    kite::MenuItemImage* close = kite::MenuItemImage::create("CloseNormal.png", "CloseSelected.png",
                                                             [this](kite::Ref* sender) { menuCloseCallback(sender); });
    // An item without a size counts as missing as well: it is reported and left unplaced, but
    // still goes into the menu.
    if (close && close->getContentSize().width > 0 && close->getContentSize().height > 0) {
        const kite::Size size = close->getContentSize();
        // With the origin at 0, a visible width of 960 and a button 40 wide, x is 940.
        close->setPosition(origin.x + visible.width - size.width / 2, origin.y + size.height / 2);
    } else {
        reportMissing("'CloseNormal.png' and 'CloseSelected.png'");
    }
    kite::Menu* menu = close ? kite::Menu::create(close, nullptr) : kite::Menu::create();
    if (menu) {
        menu->setPosition(kite::Vec2::ZERO);
        addChild(menu, 1);
    }

    if (kite::Label* title = kite::Label::createWithTTF("Hello World", "fonts/Marker Felt.ttf", 24)) {
        title->setPosition(origin.x + visible.width / 2, origin.y + visible.height - title->getContentSize().height);
        addChild(title, 1);
    } else {
        reportMissing("'fonts/Marker Felt.ttf'");
    }

    if (kite::Sprite* picture = kite::Sprite::create("HelloWorld.png")) {
        picture->setPosition(origin + kite::Vec2(visible.width / 2, visible.height / 2));
        addChild(picture, 0);
    } else {
        reportMissing("'HelloWorld.png'");
    }
    return true;
}

void HelloWorld::menuCloseCallback(kite::Ref*) { kite::Director::getInstance()->end(); }
