/*
 * Creates the views' labels; the zero size passed as dimensions means the text has no box.
 */
#include "ui/views/common/ViewLabels.h"

#include "2d/Label.h"

kite::Label* createViewLabel(const std::string& text, float fontSize, const char* fontFile)
{
    return kite::Label::createWithTTF(text, fontFile, fontSize, kite::Size::ZERO, kite::TextHAlignment::LEFT,
                                      kite::TextVAlignment::TOP);
}
