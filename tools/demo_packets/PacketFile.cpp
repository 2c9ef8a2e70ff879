/*
 * Collects packets into one in-memory file and writes it to disk only if a parser can read it
 * back. Each packet is parsed alone as it is added, and the whole buffer is framed again before
 * writing, which catches packets that are sound by themselves but cut differently once joined.
 * Every failed check throws std::runtime_error.
 */
#include "PacketFile.h"

#include "protocols/AccessoryProtocol.h"
#include "radio/AccessPoint.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace demo {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

void checkPacket(const AccessoryProtocol& protocol, const Bytes& p, const PacketExpectation& expected)
{
    const unsigned size = static_cast<unsigned>(p.size());
    // The framing must claim the entire packet; a shorter or longer length would shift the start
    // of the next one in the file.
    if (protocol.getFrameLength(p.data(), size) != static_cast<int>(size))
        fail("a packet's frame length differs from its size");
    float values[1000];
    unsigned count = 0;
    uint8_t index = 255;
    // Only the status, the counts and the spectrum band are compared; index, triggered, start and
    // complete just receive the parser's output.
    switch (expected.kind) {
    case PacketExpectation::Spectrum: {
        int band = 0;
        if (protocol.parseSpectrumPacket(p.data(), size, values, 768, &count, &band, &index) != ParseStatus::ok ||
            band != expected.bandCode || count != expected.values)
            fail("the parser refuses a spectrum packet");
        break;
    }
    case PacketExpectation::Power: {
        bool triggered = false;
        if (protocol.parsePowerPacket(p.data(), size, values, 1000, &count, &index, &triggered) != ParseStatus::ok ||
            count != expected.values)
            fail("the parser refuses a power packet");
        break;
    }
    case PacketExpectation::Ssid: {
        bool start = false, complete = false;
        AccessPointList records;
        if (protocol.parseSsidRecords(p.data(), size, &start, &complete, &records) != ParseStatus::ok ||
            records.size() != expected.accessPoints)
            fail("the parser refuses an SSID packet");
        break;
    }
    }
}

} // namespace

void PacketFile::add(const Bytes& packet, const PacketExpectation& expected)
{
    // Checked before anything is stored, so a refused packet leaves the buffer and the count
    // unchanged.
    checkPacket(protocol_, packet, expected);
    bytes_.insert(bytes_.end(), packet.begin(), packet.end());
    ++packets_;
}

void PacketFile::write(const std::string& path) const
{
    // chunk_ must not be zero. With chunks of 64, 640 bytes pass and 650 throw.
    if (bytes_.empty() || bytes_.size() % chunk_ != 0)
        fail(path + ": not a whole number of chunks");
    unsigned framed = 0;
    for (size_t at = 0; at < bytes_.size(); ++framed) {
        const int length = protocol_.getFrameLength(bytes_.data() + at, static_cast<unsigned>(bytes_.size() - at));
        // A length of zero would also keep the loop from ever advancing.
        if (length <= 0)
            fail(path + ": the framing stops inside the file");
        at += static_cast<size_t>(length);
    }
    if (framed != packets_)
        fail(path + ": the framing finds other packets than were written");
    writeFile(path, bytes_);
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test covers opening and
    // writing.
    if (!out)
        fail(path + ": cannot be written");
}

} // namespace demo
