#pragma once

class AlertViewLayer;

// Told which button of an alert was pressed: the cancel button is -1, the
// other buttons count 0, 1, 2 ... in the order given.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewButtonClicked(AlertViewLayer* alert, int buttonIndex) = 0;
};
