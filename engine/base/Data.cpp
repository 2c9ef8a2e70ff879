/*
 * Keeps a malloc'ed byte block together with its size. Copies duplicate the bytes, while moves and
 * takeBytes hand the pointer over and reset the giving side to null and 0, so that its destructor
 * has nothing left to free. Releasing an empty buffer needs no test, because free accepts null.
 */
#include "base/Data.h"

#include <cstdlib>
#include <cstring>

namespace kite {

const Data Data::Null;

Data::Data(const Data& other)
{
    if (other._bytes != nullptr && other._size > 0) {
        _bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(other._size)));
        std::memcpy(_bytes, other._bytes, static_cast<size_t>(other._size));
        _size = other._size;
    }
}

Data::Data(Data&& other) noexcept
{
    // The members already hold null and 0 from their default initialisers, so move frees nothing
    // here.
    move(other);
}

Data::~Data()
{
    clear();
}

Data& Data::operator=(const Data& other)
{
    if (this != &other) {
        copy(other._bytes, other._size);
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other) {
        move(other);
    }
    return *this;
}

void Data::move(Data& other)
{
    if (&other == this) {
        return;
    }
    if (_bytes != other._bytes) {
        std::free(_bytes);
    }
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
}

int64_t Data::copy(const unsigned char* bytes, int64_t size)
{
    if (size <= 0) {
        return 0;
    }
    if (bytes == _bytes) {
        _size = size;
        return size;
    }
    // The old block goes only after the copy: bytes may lie inside it.
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    std::memcpy(block, bytes, static_cast<size_t>(size));
    clear();
    _bytes = block;
    _size = size;
    return size;
}

void Data::adoptBytes(unsigned char* bytes, int64_t size)
{
    // Adopting the block already held, for instance to record another size, must not free it.
    if (bytes != _bytes) {
        std::free(_bytes);
    }
    _bytes = bytes;
    _size = size;
}

unsigned char* Data::takeBytes(int64_t* size)
{
    unsigned char* bytes = _bytes;
    if (size != nullptr) {
        *size = _size;
    }
    _bytes = nullptr;
    _size = 0;
    return bytes;
}

void Data::clear()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

} // namespace kite
