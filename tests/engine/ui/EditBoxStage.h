#pragma once

// The edit box's tests on a running scene whose view carries a native
// window (without an X window), so that the box's text controls open in
// it, and a delegate that writes down what it hears.

#include "WidgetStage.h"

#include "appkit/NativeWindow.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImplMac.h"
#include "ui/EditBoxTextInputs.h"
#include "ui/UIEditBoxImplMac.h"

#include <string>

namespace kite::test {

class NativeWindowView : public HeadlessView {
public:
    static NativeWindowView* create(float width, float height)
    {
        auto* view = new NativeWindowView;
        view->setFrameSize(width, height);
        view->setDesignResolutionSize(width, height, ResolutionPolicy::EXACT_FIT);
        view->window.contentView()->setFrameSize({width, height});
        view->autorelease();
        return view;
    }
    void* getCocoaWindow() override { return &window; }

    appkit::Window window{nullptr, 0};
};

class RecordingDelegate : public ui::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(ui::EditBox*) override { heard.push_back("began"); }
    void editBoxTextChanged(ui::EditBox*, const std::string& text) override { heard.push_back("changed " + text); }
    void editBoxReturn(ui::EditBox* box) override { heard.push_back(std::string("return ") + box->getText()); }
    void editBoxEditingDidEndWithAction(ui::EditBox*, EditBoxEndAction action) override
    {
        heard.push_back("ended " + std::to_string(static_cast<int>(action)));
    }

    Heard heard;
};

class EditBoxStage : public WidgetStage {
protected:
    EditBoxStage()
    {
        view = NativeWindowView::create(960, EventStage::kViewHeight);
        stage.director->setOpenGLView(view);
    }
    // A box still being edited ends while the delegate is alive to hear it.
    ~EditBoxStage() override { view->window.makeFirstResponder(nullptr); }

    // A single-line box of 300 x 40 centred at (480, 300) on the scene.
    ui::EditBox* boxOnScene(ui::EditBox::InputMode mode = ui::EditBox::InputMode::SINGLE_LINE)
    {
        ui::EditBox* box = ui::EditBox::create(Size(300, 40), "");
        box->setPosition(Vec2(480, 300));
        box->setInputMode(mode);
        box->setDelegate(&delegate);
        stage.scene->addChild(box);
        return box;
    }

    static ui::UIEditBoxImplMac* sysEditOf(ui::EditBox* box)
    {
        return static_cast<ui::EditBoxImplMac*>(box->getImpl())->getSysEdit();
    }
    static appkit::TextEditingView& controlOf(ui::EditBox* box) { return sysEditOf(box)->textInput()->view(); }

    appkit::Window& window() { return view->window; }

    NativeWindowView* view = nullptr;
    RecordingDelegate delegate;
};

} // namespace kite::test
