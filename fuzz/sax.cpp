// Feeds arbitrary bytes to both back ends of the XML SAX front end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/SAXParser.h"

namespace {

// Touches every byte it is handed, so that a pointer past the text shows.
class Consumer : public kite::SAXDelegator {
public:
    size_t sum = 0;
    void startElement(void*, const char* name, const char** atts) override
    {
        sum += std::char_traits<char>::length(name);
        for (; *atts != nullptr; ++atts)
            sum += std::char_traits<char>::length(*atts);
    }
    void endElement(void*, const char* name) override { sum += std::char_traits<char>::length(name); }
    void characters(void*, const char* text, size_t length) override
    {
        for (size_t i = 0; i < length; ++i)
            sum += static_cast<unsigned char>(text[i]);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Consumer consumer;
    kite::SAXReader reader;
    reader.setDelegator(&consumer);
    std::string text(reinterpret_cast<const char*>(data), size);
    reader.parseInPlace(text.data(), text.size());
    reader.parse(reinterpret_cast<const char*>(data), size);
    return 0;
}
