/*
 * Keeps a growable array of quads packed at the front, with a parallel index array, for an owner
 * that uploads both. Inserting, moving and removing shift whole blocks of quads so that the used
 * ones stay contiguous from slot 0 to the total. The index array depends only on the capacity, so
 * it is rebuilt on initialising and resizing and never when quads move. Both arrays come from the
 * C allocator, which lets a resize use realloc.
 */
#include "renderer/TextureAtlas.h"

#include "base/Director.h"
#include "base/RefHolding.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kite {

namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kIndexBytes = 6 * sizeof(uint16_t);
// A change to the quad's layout that alters its size stops the build here instead of shifting
// every record the owners upload.
static_assert(kQuadBytes == 96, "owners upload the quads as 96-byte records");

// Shared by both create functions: a failed init deletes the atlas at once, while a successful one
// is autoreleased, so the caller must retain it to keep it.
template <typename Init>
TextureAtlas* made(Init init)
{
    auto* atlas = new (std::nothrow) TextureAtlas;
    if (atlas && init(atlas)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

size_t count(ssize_t quads)
{
    return static_cast<size_t>(quads);
}

} // namespace

TextureAtlas* TextureAtlas::create(const std::string& file, ssize_t capacity)
{
    return made([&](TextureAtlas* atlas) { return atlas->initWithFile(file, capacity); });
}

TextureAtlas* TextureAtlas::create(Texture2D* texture, ssize_t capacity)
{
    return made([&](TextureAtlas* atlas) { return atlas->initWithTexture(texture, capacity); });
}

TextureAtlas::~TextureAtlas()
{
    freeArrays();
    releaseAndClear(_texture);
}

bool TextureAtlas::initWithFile(const std::string& file, ssize_t capacity)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file);
    return texture && initWithTexture(texture, capacity);
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    _capacity = capacity;
    _totalQuads = 0;
    setTexture(texture);
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count(capacity), kQuadBytes));
    _indices = static_cast<uint16_t*>(std::calloc(count(capacity), kIndexBytes));
    // calloc may return null for a zero size, so null counts as a failure only when some capacity
    // was asked for.
    if (capacity > 0 && (!_quads || !_indices)) {
        freeArrays();
        setTexture(nullptr);
        return false;
    }
    fillIndices();
    _dirty = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    assignRetained(_texture, texture);
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    // Set on the call itself, even if the caller only reads. Writes through a pointer kept from an
    // earlier call don't set it again.
    _dirty = true;
    return _quads;
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad& quad, ssize_t index)
{
    _quads[index] = quad;
    // Writing past the end extends the total: index 5 with a total of 2 makes it 6, and slots 2 to
    // 4 then count with whatever they hold.
    _totalQuads = std::max(_totalQuads, index + 1);
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad& quad, ssize_t index)
{
    insertQuads(&quad, index, 1);
}

void TextureAtlas::insertQuads(const V3F_C4B_T2F_Quad* quads, ssize_t index, ssize_t amount)
{
    // Copied first: the quads may lie in the part that moves.
    const std::vector<V3F_C4B_T2F_Quad> inserted(quads, quads + amount);
    // With a total of 5, inserting 2 quads at index 2 moves slots 2 to 4 up to 4 to 6 and makes
    // the total 7, which must fit the capacity. The ranges overlap, hence memmove.
    std::memmove(_quads + index + amount, _quads + index, count(_totalQuads - index) * kQuadBytes);
    std::memcpy(_quads + index, inserted.data(), count(amount) * kQuadBytes);
    _totalQuads += amount;
    _dirty = true;
}

void TextureAtlas::moveQuad(ssize_t from, ssize_t to)
{
    moveQuadBlock(from, 1, to);
}

void TextureAtlas::moveQuadBlock(ssize_t from, ssize_t amount, ssize_t to)
{
    if (from == to) {
        return;
    }
    const std::vector<V3F_C4B_T2F_Quad> block(_quads + from, _quads + from + amount);
    // The block is saved first because the shift overwrites its slots. Moving 2 quads from 1 to 3
    // pulls slots 3 and 4 down to 1 and 2, then writes the block to 3 and 4; moving towards the
    // front pushes the quads between up instead.
    if (to < from) {
        std::memmove(_quads + to + amount, _quads + to, count(from - to) * kQuadBytes);
    } else {
        std::memmove(_quads + from, _quads + from + amount, count(to - from) * kQuadBytes);
    }
    std::memcpy(_quads + to, block.data(), count(amount) * kQuadBytes);
    _dirty = true;
}

void TextureAtlas::removeQuad(ssize_t index)
{
    removeQuads(index, 1);
}

void TextureAtlas::removeQuads(ssize_t index, ssize_t amount)
{
    // Only the tail moves: removing 2 quads at index 1 from 5 copies slots 3 and 4 to 1 and 2. The
    // vacated slots keep their old contents beyond the new total.
    std::memmove(_quads + index, _quads + index + amount, count(_totalQuads - index - amount) * kQuadBytes);
    _totalQuads -= amount;
    _dirty = true;
}

void TextureAtlas::shiftQuadsFrom(ssize_t from, ssize_t to)
{
    // Opening a gap this way leaves old quads in it, and the total still excludes the shifted end
    // until addToTotalQuads is called.
    std::memmove(_quads + to, _quads + from, count(_totalQuads - from) * kQuadBytes);
}

void TextureAtlas::clearQuads(ssize_t index, ssize_t amount)
{
    std::memset(static_cast<void*>(_quads + index), 0, count(amount) * kQuadBytes);
}

bool TextureAtlas::resizeCapacity(ssize_t capacity)
{
    if (capacity == _capacity) {
        return true;
    }
    const ssize_t oldCapacity = _capacity;
    _totalQuads = std::min(_totalQuads, capacity);
    _capacity = capacity;
    // Handled apart because realloc to size zero may return null, which would look like a failure
    // below.
    if (capacity == 0) {
        freeArrays();
        _dirty = true;
        return true;
    }

    auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, count(capacity) * kQuadBytes));
    // Each successful result is stored at once, since realloc has then given up the old block; a
    // failed one leaves the old block valid. Either way freeArrays gets pointers that are still
    // owned.
    if (quads) {
        _quads = quads;
    }
    auto* indices = static_cast<uint16_t*>(std::realloc(_indices, count(capacity) * kIndexBytes));
    if (indices) {
        _indices = indices;
    }
    if (!quads || !indices) {
        freeArrays();
        _totalQuads = 0;
        _capacity = 0;
        return false;
    }
    if (capacity > oldCapacity) {
        // realloc leaves the added part uninitialised; zeroing it matches the calloc in
        // initWithTexture.
        std::memset(static_cast<void*>(_quads + oldCapacity), 0, count(capacity - oldCapacity) * kQuadBytes);
    }
    fillIndices();
    _dirty = true;
    return true;
}

std::string TextureAtlas::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

void TextureAtlas::fillIndices()
{
    for (ssize_t i = 0; i < _capacity; ++i) {
        // Quad 1 gets 4, 5, 6, 7, 6, 5. Quad 16383 ends at vertex 65535, the largest 16-bit value;
        // the next would wrap to 0.
        const auto first = static_cast<uint16_t>(i * 4);
        uint16_t* group = _indices + i * 6;
        group[0] = first;
        group[1] = static_cast<uint16_t>(first + 1);
        group[2] = static_cast<uint16_t>(first + 2);
        group[3] = static_cast<uint16_t>(first + 3);
        group[4] = static_cast<uint16_t>(first + 2);
        group[5] = static_cast<uint16_t>(first + 1);
    }
}

void TextureAtlas::freeArrays()
{
    // An array handed over through setQuads is freed here too, so it must come from malloc, calloc
    // or realloc.
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
}

} // namespace kite
