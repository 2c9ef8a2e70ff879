/*
 * Turns preprocessed ES source into GLSL 4.50 body text in a single pass over its characters,
 * without building a syntax tree. rewriteBody cuts out identifiers, replaces them through renamed
 * and copies the rest, dropping directives and the global declarations that the translator prints
 * itself. outputName applies the same prefix rule to those declarations, so that both sides agree
 * on a variable's name.
 */
#include "glslopt/SourceRewrite.h"

#include <cctype>
#include <string_view>

namespace glslopt {

namespace {

struct Rename {
    std::string_view from;
    std::string_view to;
};

// One texture name serves both 2D and cube lookups, since GLSL 4.50 picks the overload from the
// sampler's type.
constexpr Rename kRenames[] = {
    {"texture2D", "texture"},         {"textureCube", "texture"},       {"texture2DLod", "textureLod"},
    {"textureCubeLod", "textureLod"}, {"texture2DProj", "textureProj"}, {"gl_FragColor", "xlat_FragColor"},
};

constexpr std::string_view kDeclarationKeywords[] = {"uniform", "attribute", "varying"};

// Names an ES shader may use freely that GLSL 4.50 reserves or gives to the
// built-in functions the renames above produce; they get a prefix.
constexpr std::string_view kTakenNames[] = {
    "texture",   "textureLod",    "textureProj", "sample",  "patch",    "centroid",       "flat",
    "smooth",    "noperspective", "buffer",      "shared",  "coherent", "volatile",       "restrict",
    "readonly",  "writeonly",     "subroutine",  "precise", "uint",     "double",         "common",
    "partition", "active",        "resource",    "filter",  "layout",   "xlat_FragColor",
};

bool isIdentifierStart(char c)
{
    // The cast matters: isalpha is undefined for a negative char, which a non-ASCII byte can be.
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

bool isTakenName(std::string_view word)
{
    for (std::string_view taken : kTakenNames) {
        if (word == taken) {
            return true;
        }
    }
    return false;
}

// Maps one whole word, once. A shader's own variable called texture becomes xlat_texture, while
// texture2D becomes texture and is not looked up again, so the two cannot collide.
std::string renamed(std::string_view word, std::string_view entryPoint)
{
    if (word == "main") {
        return std::string(entryPoint);
    }
    if (isTakenName(word)) {
        return outputName(std::string(word));
    }
    for (const Rename& rename : kRenames) {
        if (word == rename.from) {
            return std::string(rename.to);
        }
    }
    return std::string(word);
}

} // namespace

std::string outputName(const std::string& name)
{
    return isTakenName(name) ? "xlat_" + name : name;
}

std::string rewriteBody(const std::string& preprocessed, const std::string& entryPoint)
{
    std::string out;
    out.reserve(preprocessed.size() + 64);
    // Braces and parentheses both count, so parameters and function bodies are never at depth 0,
    // where declarations are looked for.
    int depth = 0;
    bool atStatementStart = true;
    bool skippingDeclaration = false;
    bool atLineStart = true;
    size_t i = 0;
    while (i < preprocessed.size()) {
        const char c = preprocessed[i];
        // The newline is left for the next round, which copies it, so the lines around a directive
        // stay apart.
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
        // The semicolon that ends a skipped declaration was dropped above; copying resumes after
        // it. In "uniform float a; float b;" just " float b;" remains.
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
