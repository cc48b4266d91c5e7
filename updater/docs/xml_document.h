// A small, failure-tolerant view of an XML document on the MSXML 3 DOM:
// create with a root, load, save, walk child elements, find or add a child
// by name, read and write attributes, serialise. Every operation reports
// failure by returning false; reads never leave a partial value. The
// calling thread must have initialised COM.
#pragma once

#include "compat/compat.h"

#include <msxml2.h>

#include <cstddef>

// A shared reference to one element: copies share the element and a heap
// counter of their own; the last copy released releases the element.
class CXmlNode {
public:
    CXmlNode() = default;
    // Takes over one reference of `element`.
    explicit CXmlNode(IXMLDOMElement* element);
    CXmlNode(const CXmlNode& other);
    CXmlNode& operator=(const CXmlNode& other);
    ~CXmlNode();

    bool Empty() const { return m_element == nullptr; }
    IXMLDOMElement* Element() const { return m_element; }
    void Reset();

private:
    IXMLDOMElement* m_element = nullptr;
    LONG* m_count = nullptr;
};

class CXmlDocument {
public:
    CXmlDocument() = default;
    virtual ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // A new document holding `<?xml version = "1.0" ?><name></name>`.
    bool CreateWithRoot(const char* name);
    // Loads a file synchronously; on failure the document is left empty.
    bool Load(const char* path);
    bool Save(const char* path) const;
    void Release();
    bool IsEmpty() const { return m_document == nullptr; }

    bool Root(CXmlNode& out) const;
    // The first child node or the next sibling, as an element: false when
    // there is none or when that node is not an element.
    bool FirstChild(const CXmlNode& node, CXmlNode& out) const;
    bool NextSibling(const CXmlNode& node, CXmlNode& out) const;
    // The first child element of that name.
    bool FindChild(const CXmlNode& node, const char* name, CXmlNode& out) const;
    bool AddChild(const CXmlNode& node, const char* name, CXmlNode& out);
    bool RemoveChild(const CXmlNode& node, const CXmlNode& child);
    bool Parent(const CXmlNode& node, CXmlNode& out) const;

    // False when the attribute is absent or when its value in the ANSI code
    // page with its NUL does not fit `size` bytes; else copies it.
    bool GetAttribute(const CXmlNode& node, const char* name, char* buffer, size_t size) const;
    // The value's length in ANSI bytes without the NUL; -1 when absent.
    int AttributeLength(const CXmlNode& node, const char* name) const;
    bool SetAttribute(const CXmlNode& node, const char* name, const char* text);

    // The document's XML text in the ANSI code page. `length` gets its
    // length in bytes without the NUL; with no buffer only the length is
    // given. False when the text (with its NUL) does not fit `size`.
    bool ToText(char* buffer, size_t size, size_t* length) const;

private:
    // A new DOMDocument 3.0 instance, in the running state; null on failure.
    static IXMLDOMDocument2* MakeInstance();

    IXMLDOMDocument2* m_document = nullptr;
};
