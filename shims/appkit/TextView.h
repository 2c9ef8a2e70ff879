#pragma once

#include "appkit/TextEditingView.h"

#include <string>

namespace appkit {

// A multi-line text control: lines wrap at the frame's width, Return
// starts a new line, Tab and Shift-Tab end editing with that movement. Its
// delegate is asked before editing begins and before each change.
class TextView : public TextEditingView {
public:
    explicit TextView(const Rect& frame) : TextEditingView(frame) {}

    std::string string() const;
    void setString(const std::string& text);
    bool isVerticallyResizable() const { return _verticallyResizable; }
    void setVerticallyResizable(bool resizable) { _verticallyResizable = resizable; }
    TextViewDelegate* delegate() const { return _delegate; }
    void setDelegate(TextViewDelegate* delegate) { _delegate = delegate; }

private:
    bool shouldBeginEditing() override;
    void didBeginEditing() override {}
    bool shouldChangeText(TextRange range, const std::u16string& replacement, const std::u16string& proposed) override;
    void didChangeText() override;
    void didEndEditing(TextMovement movement) override;
    bool insertsLineBreaks() const override { return true; }
    void drawText(TextBitmap& bitmap, double scale) override;

    TextViewDelegate* _delegate = nullptr;
    bool _verticallyResizable = true;
};

} // namespace appkit
