#pragma once

#include "2d/LayerColor.h"
#include "ui/dialogs/AlertViewDelegate.h"
#include "ui/dialogs/DialogDelegate.h"
#include "ui/dialogs/ModalInput.h"

#include <string>
#include <vector>

// The application's modal dialog: a dimmed full-window layer with a
// spotlight behind a panel of title, message and buttons. It takes every
// touch its buttons do not, tells its delegate which button was pressed,
// then fades away and removes itself. An alert whose delegate is a menu
// on its way out is not shown. While it is up it takes every key and the
// wheel: Return presses its first other button (the only one, Yes, OK),
// or the cancel button when it has no other; Escape presses the cancel
// button, or the escape button it was given, or the only button there is.
class AlertViewLayer : public kite::LayerColor {
public:
    // Children of the alert, by tag.
    static constexpr int kContentTag = 10;
    static constexpr int kSpotlightTag = 11;
    static constexpr int kBackgroundTag = 12;
    static constexpr int kZOrder = 100;
    static constexpr int kCancelIndex = -1;

    struct Metrics {
        float panelWidth;
        float marginLeft, marginTop, marginRight, marginBottom;
        float titleFontSize, messageFontSize, buttonFontSize;
        float titleGap, messageGap, buttonGap, rowHeight;
    };
    static Metrics metricsForClass(int deviceClass);
    // Rows the buttons take: the first two share one.
    static int buttonRows(int buttonCount);

    static AlertViewLayer* create(const std::string& title, const std::string& message,
                                  const std::string& cancelButtonTitle,
                                  const std::vector<std::string>& otherButtonTitles);

    using kite::LayerColor::init;
    bool init(const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
              const std::vector<std::string>& otherButtonTitles);

    void setDelegate(AlertViewDelegate* delegate) { delegate_.set(delegate); }
    // The other button Escape presses in an alert without a cancel button
    // (the No of a Yes and No).
    void setEscapeIndex(int index) { escapeIndex_ = index; }
    // Builds the panel and adds the alert to the running scene; once only,
    // and never for a delegate menu that is closing.
    void show();
    // Tells the delegate and fades out. Acts once: a press while the alert
    // fades out must not confirm a second time.
    void dismiss(int buttonIndex);
    // Keeps a shown alert over a window of a new size: the dimming covers
    // the whole window and the panel stays at its centre.
    void fitToWindow();
    bool isDismissed() const { return dismissed_; }
    // The button Return or Escape presses; none (kNoButton) for a key that
    // presses nothing here.
    static constexpr int kNoButton = -2;
    int buttonForKey(DialogKey key) const;

protected:
    friend class kite::Node;
    AlertViewLayer() = default;

private:
    std::string title_;
    std::string message_;
    std::string cancelButtonTitle_;
    std::vector<std::string> otherButtonTitles_;
    DialogDelegate<AlertViewDelegate> delegate_;
    int escapeIndex_ = kNoButton;
    bool shown_ = false;
    bool dismissed_ = false;
};
