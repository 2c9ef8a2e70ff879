/*
 * Keeps usage counters in a packed block of AppState and translates between the block's order and
 * the offsets of the outgoing record. blockLayout lists the record offset of each word, and
 * positions inverts that list at compile time, so increment and value find a counter with one
 * table look-up. Updates and reads are relaxed atomics: concurrent increments are not lost, but
 * copyToRecord may catch some counters before and others after a concurrent update.
 */
#include "services/UsageCounters.h"

#include "state/AppState.h"

#include <array>
#include <atomic>

namespace {

constexpr int reservedWord = -1;
// Marks a word that holds two hour bytes. It is negative like reservedWord, so code that looks for
// 16-bit counters passes over both.
constexpr int hourWords = -2;
constexpr size_t wordCount = AppState::usageCountersSize / 2;
constexpr int usageRecordSize = 616;

// The record offset of each 16-bit word of the block, in block order.
constexpr std::array<int, wordCount> blockLayout()
{
    std::array<int, wordCount> words{};
    size_t n = 0;
    auto add = [&](int offset) { words[n++] = offset; };
    auto addRange = [&](int first, int last) {
        for (int offset = first; offset <= last; offset += 2)
            add(offset);
    };
    add(usage::minuteCount);
    addRange(128, 132);
    addRange(290, 304);
    addRange(306, 334);
    add(reservedWord);
    addRange(336, 358);
    // The block holds 364 before 362, so 360, 364 and 362 sit at bytes 80, 82 and 84.
    add(360);
    add(364);
    add(362);
    addRange(366, 426);
    for (int i = 0; i < 12; ++i)
        add(hourWords);
    add(574);
    add(reservedWord);
    addRange(428, 552);
    add(reservedWord);
    addRange(554, 560);
    addRange(564, 570);
    add(562);
    add(572);
    addRange(576, 590);
    add(220);
    // A list that comes up short yields all zeros, which the assertion on layout[0] turns into a
    // build error.
    return n == wordCount ? words : std::array<int, wordCount>{};
}

constexpr std::array<int, wordCount> layout = blockLayout();
static_assert(layout[0] == usage::minuteCount && layout[wordCount - 1] == 220, "block layout must fill 171 words");

constexpr size_t hourBlockByte()
{
    for (size_t i = 0; i < wordCount; ++i)
        if (layout[i] == hourWords)
            return i * 2;
    return 0;
}

// Block byte position of each record offset's counter; -1 where none.
constexpr std::array<int, usageRecordSize> positions()
{
    std::array<int, usageRecordSize> at{};
    for (int& p : at)
        p = -1;
    for (size_t i = 0; i < wordCount; ++i)
        if (layout[i] >= 0)
            at[static_cast<size_t>(layout[i])] = static_cast<int>(i * 2);
    // The hour words begin at word 74, so offset 592 maps to byte 148 and offset 615 to byte 171.
    for (int h = 0; h < 24; ++h)
        at[static_cast<size_t>(usage::firstHourByte + h)] = static_cast<int>(hourBlockByte()) + h;
    return at;
}

constexpr std::array<int, usageRecordSize> blockPosition = positions();

bool isHourByte(int recordOffset)
{
    return recordOffset >= usage::firstHourByte && recordOffset < usage::firstHourByte + 24;
}

uint8_t* block(AppState& state) { return state.usageCounters.data(); }

// The atomic_ref helpers take non-const data, although value only loads through this pointer.
uint8_t* block(const AppState& state) { return const_cast<uint8_t*>(state.usageCounters.data()); }

// position must be even and the block aligned for uint16_t, as atomic_ref requires.
std::atomic_ref<uint16_t> word(uint8_t* data, int position)
{
    return std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(data + position));
}

std::atomic_ref<uint8_t> byte(uint8_t* data, int position) { return std::atomic_ref<uint8_t>(data[position]); }

void putLittleEndian(uint8_t* out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

namespace usage {

void increment(AppState& state, int recordOffset)
{
    if (recordOffset < 0 || recordOffset >= usageRecordSize || blockPosition[static_cast<size_t>(recordOffset)] < 0)
        return;
    const int position = blockPosition[static_cast<size_t>(recordOffset)];
    // Hour counters are single bytes: 255 wraps to 0 without carrying into the next hour.
    if (isHourByte(recordOffset))
        byte(block(state), position).fetch_add(1, std::memory_order_relaxed);
    else
        word(block(state), position).fetch_add(1, std::memory_order_relaxed);
}

unsigned value(const AppState& state, int recordOffset)
{
    if (recordOffset < 0 || recordOffset >= usageRecordSize || blockPosition[static_cast<size_t>(recordOffset)] < 0)
        return 0;
    const int position = blockPosition[static_cast<size_t>(recordOffset)];
    if (isHourByte(recordOffset))
        return byte(block(state), position).load(std::memory_order_relaxed);
    return word(block(state), position).load(std::memory_order_relaxed);
}

void clear(AppState& state)
{
    // Goes by words, so the hour bytes and the reserved words are zeroed too.
    for (size_t i = 0; i < wordCount; ++i)
        word(block(state), static_cast<int>(i * 2)).store(0, std::memory_order_relaxed);
}

// record needs room for 616 bytes; bytes that carry no counter are left as they were.
void copyToRecord(const AppState& state, uint8_t* record)
{
    for (size_t i = 0; i < wordCount; ++i) {
        const int offset = layout[i];
        if (offset < 0)
            continue;
        // The minute counter itself has 16 bits, so the upper two of its four record bytes are 0.
        putLittleEndian(record + offset, value(state, offset), offset == minuteCount ? 4 : 2);
    }
    for (int h = 0; h < 24; ++h)
        record[firstHourByte + h] = static_cast<uint8_t>(value(state, firstHourByte + h));
}

} // namespace usage
