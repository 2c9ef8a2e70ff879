#include "glslopt/SourceRewrite.h"

#include <cctype>
#include <string_view>

namespace glslopt {

namespace {

struct Rename {
    std::string_view from;
    std::string_view to;
};

constexpr Rename kRenames[] = {
    {"texture2D", "texture"},         {"textureCube", "texture"},        {"texture2DLod", "textureLod"},
    {"textureCubeLod", "textureLod"}, {"texture2DProj", "textureProj"}, {"gl_FragColor", "xlat_FragColor"},
};

constexpr std::string_view kDeclarationKeywords[] = {"uniform", "attribute", "varying"};

bool isIdentifierStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isIdentifierPart(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool isDeclarationKeyword(std::string_view word)
{
    for (std::string_view keyword : kDeclarationKeywords) {
        if (word == keyword) {
            return true;
        }
    }
    return false;
}

std::string_view renamed(std::string_view word, std::string_view entryPoint)
{
    if (word == "main") {
        return entryPoint;
    }
    for (const Rename& rename : kRenames) {
        if (word == rename.from) {
            return rename.to;
        }
    }
    return word;
}

} // namespace

std::string rewriteBody(const std::string& preprocessed, const std::string& entryPoint)
{
    std::string out;
    out.reserve(preprocessed.size() + 64);
    int depth = 0;
    bool atStatementStart = true;
    bool skippingDeclaration = false;
    bool atLineStart = true;
    size_t i = 0;
    while (i < preprocessed.size()) {
        const char c = preprocessed[i];
        if (atLineStart && c == '#') {
            // Version, extension and pragma lines: the output has its own.
            while (i < preprocessed.size() && preprocessed[i] != '\n') {
                ++i;
            }
            continue;
        }
        atLineStart = c == '\n' || (atLineStart && (c == ' ' || c == '\t'));
        if (isIdentifierStart(c)) {
            size_t end = i + 1;
            while (end < preprocessed.size() && isIdentifierPart(preprocessed[end])) {
                ++end;
            }
            const std::string_view word(preprocessed.data() + i, end - i);
            if (depth == 0 && atStatementStart && isDeclarationKeyword(word)) {
                skippingDeclaration = true;
            }
            atStatementStart = false;
            if (!skippingDeclaration) {
                out += renamed(word, entryPoint);
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '(') {
            ++depth;
        } else if (c == '}' || c == ')') {
            --depth;
        }
        if (!skippingDeclaration) {
            out += c;
        }
        if (depth == 0 && (c == ';' || c == '}')) {
            atStatementStart = true;
            skippingDeclaration = false;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            atStatementStart = false;
        }
        ++i;
    }
    return out;
}

} // namespace glslopt
