#pragma once

#include <cstdint>

namespace kite {

// An owned byte buffer. The block comes from malloc and is freed with free,
// so buffers made by C libraries can be adopted without copying. Copying
// duplicates the bytes; moving transfers them and leaves the source empty.
class Data {
public:
    // The shared empty buffer returned by reference where there is nothing.
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    // Takes other's bytes and size, leaving other empty.
    void move(Data& other);
    // Replaces the contents with a copy of size bytes and returns size. A
    // size of 0 or less changes nothing and returns 0; the buffer's own
    // pointer only sets the recorded size.
    int64_t copy(const unsigned char* bytes, int64_t size);
    // Takes ownership of a malloc'ed block as it is. A different block held
    // before is freed.
    void adoptBytes(unsigned char* bytes, int64_t size);
    // Hands the block to the caller (to free with free) and empties the
    // buffer; the size is written through size when it is not null.
    unsigned char* takeBytes(int64_t* size);
    void clear();

    bool isNull() const { return _bytes == nullptr || _size == 0; }
    unsigned char* getBytes() const { return _bytes; }
    int64_t getSize() const { return _size; }

private:
    unsigned char* _bytes = nullptr;
    int64_t _size = 0;
};

} // namespace kite
