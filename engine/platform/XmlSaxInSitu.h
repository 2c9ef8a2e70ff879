#pragma once

// A streaming, non-validating XML parser that works in place: it writes NUL
// terminators and expanded references into the caller's buffer and reports
// names, attributes and text as pointers into it. Errors are thrown as
// parse_error; the SAX front end turns them into a false result.

#include <cstddef>
#include <exception>
#include <vector>

namespace rapidxml {

class parse_error : public std::exception {
public:
    parse_error(const char* what, void* where) : _what(what), _where(where) {}
    const char* what() const noexcept override { return _what; }
    // The position in the text where the error was found.
    void* where() const { return _where; }

private:
    const char* _what;
    void* _where;
};

// Raw events of the parser.
class xml_sax3_handler {
public:
    virtual ~xml_sax3_handler() = default;
    // The name is not NUL-terminated yet.
    virtual void sax3ElementName(char* name, size_t length) = 0;
    // Both NUL-terminated; the value has its references expanded.
    virtual void sax3Attribute(const char* name, size_t nameLength, const char* value, size_t valueLength) = 0;
    // The start tag has been read up to its last attribute.
    virtual void sax3AttributesEnd() = 0;
    virtual void sax3ElementEnd(const char* name, size_t length) = 0;
    virtual void sax3Text(const char* text, size_t length) = 0;
};

// Assembles the raw events into element starts with a null-terminated array
// of alternating attribute names and values.
class xml_sax2_handler : public xml_sax3_handler {
public:
    xml_sax2_handler() { _attributes.reserve(64); }

    void sax3ElementName(char* name, size_t length) override;
    void sax3Attribute(const char* name, size_t nameLength, const char* value, size_t valueLength) override;
    void sax3AttributesEnd() override;
    void sax3ElementEnd(const char* name, size_t length) override;
    void sax3Text(const char* text, size_t length) override;

    // `count` is the number of entries before the terminating null pointer.
    virtual void sax2StartElement(const char* name, size_t length, const char** attributes, size_t count) = 0;
    virtual void sax2EndElement(const char* name, size_t length) = 0;
    virtual void sax2Text(const char* text, size_t length) = 0;

private:
    char* _name = nullptr;
    size_t _nameLength = 0;
    std::vector<const char*> _attributes;
};

class xml_sax3_reader {
public:
    explicit xml_sax3_reader(xml_sax3_handler* handler) : _handler(handler) {}

    // Parses the whole text: `length` bytes followed by a NUL byte, writable
    // and owned by the caller. A length below 1 parses nothing.
    void parse(char* text, int length);

private:
    struct OpenElement {
        char* name;
        size_t length;
    };

    void skipWhitespace(char*& p) const;
    char* skipElementName(char* p) const;
    char* skipAttributeName(char* p) const;
    // Parses the node after a '<'; returns true when it opened an element
    // whose content follows.
    bool parseNode(char*& p);
    bool parseElement(char*& p);
    void parseAttributes(char*& p);
    // Reads content up to the next tag of the innermost open element; true
    // when that tag closed it.
    bool parseContentStep(char*& p);
    void closeElement();

    xml_sax3_handler* _handler;
    char* _end = nullptr;
    std::vector<OpenElement> _open;
};

} // namespace rapidxml
