#pragma once

#include "2d/Sprite.h"

namespace kite {

// The sprite a label hands out for one of its letters. It never draws
// itself: it writes its quad into the label's page atlas, so moving,
// scaling, colouring or hiding it changes how the label draws that letter.
class LabelLetter : public Sprite {
public:
    static LabelLetter* create();
    // A letter over the glyph's rectangle of the page texture.
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    // Hiding leaves the quad in place with alpha 0; the node's own
    // visibility (always off) is not touched.
    void setVisible(bool visible) override;
    bool isVisible() const override { return _letterVisible; }
    void updateTransform() override;
    void updateColor() override;

protected:
    friend class Node;

    LabelLetter() = default;
    ~LabelLetter() override = default;

private:
    // The quad colour of the letter's displayed colour and opacity; alpha 0
    // while hidden.
    Color4B ownColor() const;

    bool _letterVisible = true;
};

} // namespace kite
