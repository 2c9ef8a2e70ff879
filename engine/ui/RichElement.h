#pragma once

#include "base/Ref.h"
#include "base/Types.h"
#include "ui/Widget.h"

#include <cstdint>
#include <string>

namespace kite {

class Node;

namespace ui {

// One piece of a rich text: styled text, an image, a caller's node or a
// forced line break. Elements are reference counted and made autoreleased
// by their create functions.
class RichElement : public Ref {
public:
    enum class Type : int32_t { TEXT = 0, IMAGE = 1, CUSTOM = 2, NEWLINE = 3 };

    bool init(int tag, const Color3B& color, uint8_t opacity);
    bool isType(Type type) const { return _type == type; }
    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }
    void setColor(const Color3B& color) { _color = color; }

protected:
    explicit RichElement(Type type) : _type(type) {}
    ~RichElement() override = default;

    Type _type;
    int _tag = 0;
    Color3B _color = Color3B::WHITE;
    uint8_t _opacity = 255;
};

// A run of UTF-8 text in one font and style; it may hold line feeds.
class RichElementText : public RichElement {
public:
    static constexpr uint32_t FLAG_ITALIC = 1;
    static constexpr uint32_t FLAG_BOLD = 2;
    static constexpr uint32_t FLAG_UNDERLINE = 4;
    static constexpr uint32_t FLAG_STRIKETHROUGH = 8;
    static constexpr uint32_t FLAG_URL = 16;
    static constexpr uint32_t FLAG_OUTLINE = 32;
    static constexpr uint32_t FLAG_SHADOW = 64;
    static constexpr uint32_t FLAG_GLOW = 128;

    // The effect parameters are read only where their flag is set. Callers
    // without effects pass an empty url, white outline of size -1, black
    // shadow at (2, -2) without blur and white glow.
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize, uint32_t flags, const std::string& url,
                                   const Color3B& outlineColor = Color3B::WHITE, int outlineSize = -1,
                                   const Color3B& shadowColor = Color3B::BLACK, const Size& shadowOffset = Size(2, -2),
                                   int shadowBlurRadius = 0, const Color3B& glowColor = Color3B::WHITE);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize, uint32_t flags, const std::string& url, const Color3B& outlineColor, int outlineSize,
              const Color3B& shadowColor, const Size& shadowOffset, int shadowBlurRadius, const Color3B& glowColor);

    std::string _text;
    // A font file when one exists under that name, else a system font name.
    std::string _fontName;
    float _fontSize = 0.0f;
    uint32_t _flags = 0;
    std::string _url;
    Color3B _outlineColor = Color3B::WHITE;
    int _outlineSize = -1;
    Color3B _shadowColor = Color3B::BLACK;
    Size _shadowOffset = Size(2, -2);
    int _shadowBlurRadius = 0;
    Color3B _glowColor = Color3B::WHITE;

protected:
    RichElementText() : RichElement(Type::TEXT) {}
};

// An image file or sprite frame, at its own size or a wanted one.
class RichElementImage : public RichElement {
public:
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath,
                                    const std::string& url = "",
                                    Widget::TextureResType textureType = Widget::TextureResType::FILE);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath, const std::string& url,
              Widget::TextureResType textureType);

    // -1 keeps the image's own width or height.
    void setWidth(int width) { _width = width; }
    void setHeight(int height) { _height = height; }
    void setUrl(const std::string& url) { _url = url; }

    std::string _filePath;
    Widget::TextureResType _textureType = Widget::TextureResType::FILE;
    int _width = -1;
    int _height = -1;
    std::string _url;

protected:
    RichElementImage() : RichElement(Type::IMAGE) {}
};

// A node the caller made; retained, and placed again by every layout.
class RichElementCustomNode : public RichElement {
public:
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);

    Node* _customNode = nullptr;

protected:
    RichElementCustomNode() : RichElement(Type::CUSTOM) {}
    ~RichElementCustomNode() override;
};

// Ends the current row.
class RichElementNewLine : public RichElement {
public:
    static RichElementNewLine* create(int tag, const Color3B& color, uint8_t opacity);

protected:
    RichElementNewLine() : RichElement(Type::NEWLINE) {}
};

} // namespace ui
} // namespace kite
