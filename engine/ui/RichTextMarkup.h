#pragma once

#include "base/Types.h"
#include "base/Value.h"
#include "platform/SAXParser.h"
#include "ui/RichText.h"

#include <string>
#include <tuple>
#include <vector>

namespace kite::ui {

// Turns markup into the elements of one rich text: style tags push a style
// at their start tag and pop it at their end tag, element tags append an
// element, and every run of text becomes a text element styled by the
// stack. Tags come from the process-wide table that RichText::registerTag
// fills; constructing a visitor registers the built-in tags again.
class MyXMLVisitor : public SAXDelegator {
public:
    struct TagEntry {
        bool isFontElement = false;
        RichText::TagHandler handleFunc;
    };

    struct StyleEntry {
        std::string face;
        std::string url;
        float fontSize = -1.0f;
        Color3B color = Color3B(0, 0, 0);
        bool hasColor = false;
        bool bold = false;
        bool italic = false;
        // 0 none, 1 underline, 2 strike-through.
        int line = 0;
        // 0 none, 1 outline, 2 shadow, 3 glow.
        int effect = 0;
        Color3B outlineColor = Color3B(0, 0, 0);
        int outlineSize = -1;
        Color3B shadowColor = Color3B(0, 0, 0);
        Size shadowOffset = Size(0.0f, 0.0f);
        int shadowBlurRadius = 0;
        Color3B glowColor = Color3B(0, 0, 0);
    };

    // The widget is not retained and must outlive the visitor.
    explicit MyXMLVisitor(RichText* richText);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void characters(void* ctx, const char* text, size_t length) override;

    // Each name with a value; a later duplicate wins.
    static ValueMap attributesToValueMap(const char** atts);

    void pushStyle(const StyleEntry& style) { _styleStack.push_back(style); }
    // Nothing on an empty stack.
    void popStyle();
    void addElement(RichElement* element);

    // Looked up from the top of the stack down, with fallbacks when no
    // style sets them.
    Color3B getColor() const;
    float getFontSize() const;
    std::string getFace() const;
    std::string getUrl() const;
    bool getBold() const;
    bool getItalic() const;
    bool getUnderline() const;
    bool getStrikethrough() const;
    std::tuple<bool, Color3B, int> getOutline() const;
    std::tuple<bool, Color3B, Size, int> getShadow() const;
    std::tuple<bool, Color3B> getGlow() const;

    static std::unordered_map<std::string, TagEntry>& tagTable();

private:
    StyleEntry styleFrom(const ValueMap& map) const;
    template <typename Has>
    const StyleEntry* find(Has has) const;

    std::vector<StyleEntry> _styleStack;
    // One flag per open tag: whether its start tag pushed a style, so only
    // those end tags pop one.
    std::vector<bool> _openTagPushed;
    RichText* _richText;
};

// Whether an image named in markup may be loaded: a relative path that
// stays inside the resource search paths (not absolute, no ".." part).
bool isMarkupImagePathAllowed(const std::string& path);

// The text with &, <, >, " and ' written as entities.
std::string escapeXMLAttribute(const std::string& text);

} // namespace kite::ui
