#pragma once

// The alerts standing on a scene, read as a person reads them: every label
// text of each, and the answer given.

#include "2d/Label.h"
#include "2d/Node.h"
#include "ui/dialogs/AlertViewLayer.h"

#include <string>
#include <vector>

namespace menus_test {

inline void collectLabelTexts(const kite::Node& node, std::vector<std::string>& texts)
{
    for (const kite::Node* child : node.getChildren()) {
        if (const auto* label = dynamic_cast<const kite::Label*>(child))
            texts.push_back(label->getString());
        collectLabelTexts(*child, texts);
    }
}

// Every label text of the alerts on the scene that are not answered yet.
inline std::vector<std::string> shownAlertTexts(const kite::Node& scene)
{
    std::vector<std::string> texts;
    for (const kite::Node* child : scene.getChildren())
        if (const auto* alert = dynamic_cast<const AlertViewLayer*>(child); alert && !alert->isDismissed())
            collectLabelTexts(*alert, texts);
    return texts;
}

// Answers every alert on the scene with the button.
inline void answerShownAlerts(const kite::Node& scene, int buttonIndex)
{
    for (kite::Node* child : scene.getChildren())
        if (auto* alert = dynamic_cast<AlertViewLayer*>(child); alert && !alert->isDismissed())
            alert->dismiss(buttonIndex);
}

} // namespace menus_test
