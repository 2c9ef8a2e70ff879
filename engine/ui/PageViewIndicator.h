#pragma once

#include "2d/ProtectedNode.h"
#include "ui/ScrollView.h"

#include <string>

namespace kite {
class Sprite;
}

namespace kite::ui {

// One dot per page of a page view, centred on the indicator's origin (left
// to right, or top to bottom), and a highlight dot over the current page's
// dot, whose own dot hides meanwhile. The dots are a built-in white disc
// unless a texture is given.
class PageViewIndicator : public ProtectedNode {
public:
    static constexpr float DEFAULT_SPACE_BETWEEN_INDEX_NODES = 23.0f;
    static constexpr uint8_t DEFAULT_INDEX_NODES_OPACITY = 76;

    static PageViewIndicator* create();
    bool init() override;

    void setDirection(ScrollView::Direction direction);
    // As many dots as pages; the highlight shows while there is one.
    void reset(int64_t numberOfTotalPages);
    // Ignored for an index without a dot.
    void indicate(int64_t index);
    void clear();

    void setSpaceBetweenIndexNodes(float space);
    float getSpaceBetweenIndexNodes() const { return _spaceBetweenIndexNodes; }
    void setSelectedIndexColor(const Color3B& color);
    const Color3B& getSelectedIndexColor() const;
    void setSelectedIndexOpacity(uint8_t opacity);
    uint8_t getSelectedIndexOpacity() const;
    void setIndexNodesColor(const Color3B& color);
    const Color3B& getIndexNodesColor() const { return _indexNodesColor; }
    void setIndexNodesOpacity(uint8_t opacity);
    uint8_t getIndexNodesOpacity() const { return _indexNodesOpacity; }
    void setIndexNodesScale(float scale);
    float getIndexNodesScale() const { return _indexNodesScale; }
    void setIndexNodesTexture(const std::string& texName,
                              Widget::TextureResType texType = Widget::TextureResType::FILE);

    const Vector<Sprite*>& getIndexNodes() const { return _indexNodes; }
    Sprite* getCurrentOverlappingIndexNode() const { return _currentOverlappingIndexNode; }

protected:
    friend class Node;

    PageViewIndicator() = default;
    ~PageViewIndicator() override;

    void increaseNumberOfPages();
    void decreaseNumberOfPages();
    void rearrange();

private:
    ScrollView::Direction _direction = ScrollView::Direction::HORIZONTAL;
    Vector<Sprite*> _indexNodes;
    Sprite* _currentOverlappingIndexNode = nullptr;
    Sprite* _currentIndexNode = nullptr;
    float _spaceBetweenIndexNodes = DEFAULT_SPACE_BETWEEN_INDEX_NODES;
    float _indexNodesScale = 1.0f;
    Color3B _indexNodesColor = Color3B::WHITE;
    uint8_t _indexNodesOpacity = DEFAULT_INDEX_NODES_OPACITY;
    bool _useDefaultTexture = true;
    std::string _indexNodesTextureFile;
    Widget::TextureResType _indexNodesTexType = Widget::TextureResType::FILE;
};

} // namespace kite::ui
