/*
 * Writes a letter's quad into its label's atlas instead of drawing it. updateTransform places the
 * corners after a move, updateColor rewrites the colours alone, and both take the colour from
 * ownColor, which gives alpha 0 while the letter is hidden. The label sets the atlas and the quad
 * index beforehand; without an atlas, or with an index past its quads, nothing is written.
 */
#include "2d/LabelLetter.h"

#include "2d/QuadColor.h"
#include "renderer/TextureAtlas.h"

#include <new>

namespace kite {

LabelLetter* LabelLetter::create()
{
    return createNode<LabelLetter>();
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    auto* letter = new (std::nothrow) LabelLetter;
    if (!letter) {
        return nullptr;
    }
    if (!letter->initWithTexture(texture, rect, rotated)) {
        delete letter;
        return nullptr;
    }
    // The qualified call switches the node itself off. The override would change _letterVisible
    // instead and hide the letter in the label.
    letter->Node::setVisible(false);
    letter->autorelease();
    return letter;
}

void LabelLetter::setVisible(bool visible)
{
    _letterVisible = visible;
    updateColor();
}

void LabelLetter::updateTransform()
{
    if (isDirty()) {
        const Mat4& m = getNodeToParentTransform();
        const Vec2& offset = getOffsetPosition();
        const float x1 = offset.x;
        const float y1 = offset.y;
        const float x2 = x1 + getTextureRect().size.width;
        const float y2 = y1 + getTextureRect().size.height;
        const float z = getPositionZ();
        const auto place = [&](float x, float y) {
            // Corners are stored in the label's space, since the label's quads are drawn with the
            // label's own transform. The matrix gives x and y, and z comes from the node.
            return Vec3(x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13], z);
        };
        V3F_C4B_T2F_Quad quad = getQuad();
        quad.bl.vertices = place(x1, y1);
        quad.br.vertices = place(x2, y1);
        quad.tl.vertices = place(x1, y2);
        quad.tr.vertices = place(x2, y2);
        // A re-layout writes the label's colour into the atlas; the letter
        // keeps its own, hidden or not.
        TextureAtlas* atlas = getTextureAtlas();
        if (atlas && getAtlasIndex() < atlas->getTotalQuads()) {
            setQuadColor(quad, ownColor());
            atlas->updateQuad(quad, getAtlasIndex());
        }
        setDirty(false);
    }
    Node::updateTransform();
}

void LabelLetter::updateColor()
{
    TextureAtlas* atlas = getTextureAtlas();
    if (!atlas || getAtlasIndex() >= atlas->getTotalQuads()) {
        return;
    }
    V3F_C4B_T2F_Quad quad = atlas->getQuads()[getAtlasIndex()];
    setQuadColor(quad, ownColor());
    atlas->updateQuad(quad, getAtlasIndex());
}

Color4B LabelLetter::ownColor() const
{
    const uint8_t alpha = _letterVisible ? getDisplayedOpacity() : 0;
    return quadColor(getDisplayedColor(), alpha, isOpacityModifyRGB());
}

} // namespace kite
