#pragma once

// The XML SAX front end: turns XML text into calls on a delegate. The
// copying entry points read the text with tinyxml2; the in-place entry point
// runs our own streaming parser over the caller's writable buffer.

#include <cstddef>
#include <string>

namespace kite {

class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    // `atts` alternates attribute names and values in document order and ends
    // with a null pointer. Every pointer is valid only during the call; `ctx`
    // is the SAXReader delivering the event.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void characters(void* ctx, const char* text, size_t length) = 0;
};

class SAXReader {
public:
    SAXReader() = default;
    ~SAXReader() = default;

    // The delegate is not owned and must be set before a parse.
    void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }
    bool init() { return true; }

    // Copying parse of `length` bytes; false when the text is not well-formed XML.
    bool parse(const char* xmlData, size_t length);
    // The same over a whole file read through the file utilities; false when
    // the file cannot be read, is empty or is not well-formed XML.
    bool parse(const std::string& filename);
    // In-place parse: `xmlData` holds `length` bytes followed by a NUL and is
    // rewritten (terminators, expanded references). False at the first error,
    // after the events before it were delivered.
    bool parseInPlace(char* xmlData, size_t length);

    static void startElement(void* ctx, const char* name, const char** atts);
    static void endElement(void* ctx, const char* name);
    static void characters(void* ctx, const char* text, size_t length);

private:
    SAXDelegator* _delegator = nullptr;
};

} // namespace kite
