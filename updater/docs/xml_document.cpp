#include "updater/docs/xml_document.h"

#include <oleauto.h>

#include <cstring>
#include <new>
#include <string>

namespace {

// DOMDocument 3.0 and its IXMLDOMDocument2 interface.
LOBBY_DEFINE_GUID(kClsidDomDocument30, 0xF5078F32, 0xC551, 0x11D3, 0x89, 0xB9, 0x00, 0x00, 0xF8,
                  0x1F, 0xE2, 0x21);
LOBBY_DEFINE_GUID(kIidXmlDomDocument2, 0x2933BF95, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F,
                  0x98, 0x3E, 0x60);

// A BSTR made from an ANSI string; null when that fails.
class CBstr {
public:
    explicit CBstr(const char* text)
    {
        if (!text)
            return;
        const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        if (length <= 0)
            return;
        m_value = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
        if (m_value && MultiByteToWideChar(CP_ACP, 0, text, -1, m_value, length) != length) {
            SysFreeString(m_value);
            m_value = nullptr;
        }
    }
    ~CBstr() { SysFreeString(m_value); }
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;

    BSTR Get() const { return m_value; }
    explicit operator bool() const { return m_value != nullptr; }

private:
    BSTR m_value = nullptr;
};

// A VARIANT cleared when it goes.
struct CVariant {
    CVariant() { VariantInit(&value); }
    ~CVariant() { VariantClear(&value); }
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;
    VARIANT value;
};

// The ANSI bytes of a UTF-16 text, without the NUL; -1 when it cannot be
// converted.
int AnsiLength(const wchar_t* text, UINT length)
{
    if (length == 0)
        return 0;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
    return bytes > 0 ? bytes : -1;
}

// Converts into `buffer` with a NUL when it fits `size`; nothing written
// otherwise.
bool CopyAnsi(const wchar_t* text, UINT length, char* buffer, size_t size)
{
    const int bytes = AnsiLength(text, length);
    if (bytes < 0 || !buffer || static_cast<size_t>(bytes) + 1 > size)
        return false;
    if (bytes > 0 &&
        WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), buffer, bytes, nullptr,
                            nullptr) != bytes)
        return false;
    buffer[bytes] = '\0';
    return true;
}

// The element behind a node, when the node is one; takes over `node`.
IXMLDOMElement* AsElement(IXMLDOMNode* node)
{
    if (!node)
        return nullptr;
    DOMNodeType type = NODE_INVALID;
    IXMLDOMElement* element = nullptr;
    if (SUCCEEDED(node->get_nodeType(&type)) && type == NODE_ELEMENT)
        node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element));
    node->Release();
    return element;
}

// `out` takes over `element`; false when there is none.
bool Hand(IXMLDOMElement* element, CXmlNode& out)
{
    out.Reset();
    if (!element)
        return false;
    out = CXmlNode(element);
    return !out.Empty();
}

}  // namespace

CXmlNode::CXmlNode(IXMLDOMElement* element)
{
    if (!element)
        return;
    m_count = new (std::nothrow) LONG(1);
    if (!m_count) {
        element->Release();
        return;
    }
    m_element = element;
}

CXmlNode::CXmlNode(const CXmlNode& other) : m_element(other.m_element), m_count(other.m_count)
{
    if (m_count)
        InterlockedIncrement(m_count);
}

CXmlNode& CXmlNode::operator=(const CXmlNode& other)
{
    if (this != &other) {
        if (other.m_count)
            InterlockedIncrement(other.m_count);
        Reset();
        m_element = other.m_element;
        m_count = other.m_count;
    }
    return *this;
}

CXmlNode::~CXmlNode()
{
    Reset();
}

void CXmlNode::Reset()
{
    if (m_count && InterlockedDecrement(m_count) == 0) {
        m_element->Release();
        delete m_count;
    }
    m_element = nullptr;
    m_count = nullptr;
}

CXmlDocument::~CXmlDocument()
{
    Release();
}

IXMLDOMDocument2* CXmlDocument::MakeInstance()
{
    IUnknown* unknown = nullptr;
    if (FAILED(CoCreateInstance(kClsidDomDocument30, nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))) ||
        !unknown)
        return nullptr;
    IXMLDOMDocument2* document = nullptr;
    if (FAILED(OleRun(unknown)) ||
        FAILED(unknown->QueryInterface(kIidXmlDomDocument2, reinterpret_cast<void**>(&document))))
        document = nullptr;
    unknown->Release();
    return document;
}

bool CXmlDocument::CreateWithRoot(const char* name)
{
    Release();
    if (!name || !*name)
        return false;
    const std::string text = std::string("<?xml version = \"1.0\" ?><") + name + "></" + name + ">";
    CBstr xml(text.c_str());
    if (!xml)
        return false;
    m_document = MakeInstance();
    if (!m_document)
        return false;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(m_document->loadXML(xml.Get(), &loaded)) || loaded != VARIANT_TRUE) {
        Release();
        return false;
    }
    return true;
}

bool CXmlDocument::Load(const char* path)
{
    Release();
    CBstr file(path);
    if (!file)
        return false;
    m_document = MakeInstance();
    if (!m_document)
        return false;
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = file.Get();  // still owned by `file`
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(m_document->put_async(VARIANT_FALSE)) || FAILED(m_document->load(source, &loaded)) ||
        loaded != VARIANT_TRUE) {
        Release();
        return false;
    }
    return true;
}

bool CXmlDocument::Save(const char* path) const
{
    CBstr file(path);
    if (!m_document || !file)
        return false;
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_BSTR;
    target.bstrVal = file.Get();  // still owned by `file`
    return SUCCEEDED(m_document->save(target));
}

void CXmlDocument::Release()
{
    if (m_document) {
        m_document->Release();
        m_document = nullptr;
    }
}

bool CXmlDocument::Root(CXmlNode& out) const
{
    IXMLDOMElement* element = nullptr;
    if (!m_document || m_document->get_documentElement(&element) != S_OK)
        element = nullptr;
    return Hand(element, out);
}

bool CXmlDocument::FirstChild(const CXmlNode& node, CXmlNode& out) const
{
    IXMLDOMNode* child = nullptr;
    if (node.Empty() || node.Element()->get_firstChild(&child) != S_OK)
        child = nullptr;
    return Hand(AsElement(child), out);
}

bool CXmlDocument::NextSibling(const CXmlNode& node, CXmlNode& out) const
{
    IXMLDOMNode* sibling = nullptr;
    if (node.Empty() || node.Element()->get_nextSibling(&sibling) != S_OK)
        sibling = nullptr;
    return Hand(AsElement(sibling), out);
}

bool CXmlDocument::FindChild(const CXmlNode& node, const char* name, CXmlNode& out) const
{
    CBstr query(name);
    IXMLDOMNode* child = nullptr;
    if (node.Empty() || !query || node.Element()->selectSingleNode(query.Get(), &child) != S_OK)
        child = nullptr;
    return Hand(AsElement(child), out);
}

bool CXmlDocument::AddChild(const CXmlNode& node, const char* name, CXmlNode& out)
{
    out.Reset();
    CBstr tag(name);
    IXMLDOMElement* element = nullptr;
    if (!m_document || node.Empty() || !tag ||
        FAILED(m_document->createElement(tag.Get(), &element)) || !element)
        return false;
    IXMLDOMNode* added = nullptr;
    const HRESULT appended = node.Element()->appendChild(element, &added);
    if (added)
        added->Release();
    if (FAILED(appended)) {
        element->Release();
        return false;
    }
    return Hand(element, out);
}

bool CXmlDocument::RemoveChild(const CXmlNode& node, const CXmlNode& child)
{
    if (node.Empty() || child.Empty())
        return false;
    IXMLDOMNode* removed = nullptr;
    const HRESULT result = node.Element()->removeChild(child.Element(), &removed);
    if (removed)
        removed->Release();
    return SUCCEEDED(result);
}

bool CXmlDocument::Parent(const CXmlNode& node, CXmlNode& out) const
{
    IXMLDOMNode* parent = nullptr;
    if (node.Empty() || node.Element()->get_parentNode(&parent) != S_OK)
        parent = nullptr;
    return Hand(AsElement(parent), out);
}

bool CXmlDocument::GetAttribute(const CXmlNode& node, const char* name, char* buffer,
                                size_t size) const
{
    CBstr attribute(name);
    CVariant value;
    if (node.Empty() || !attribute ||
        node.Element()->getAttribute(attribute.Get(), &value.value) != S_OK ||
        value.value.vt != VT_BSTR)
        return false;
    return CopyAnsi(value.value.bstrVal, SysStringLen(value.value.bstrVal), buffer, size);
}

int CXmlDocument::AttributeLength(const CXmlNode& node, const char* name) const
{
    CBstr attribute(name);
    CVariant value;
    if (node.Empty() || !attribute ||
        node.Element()->getAttribute(attribute.Get(), &value.value) != S_OK ||
        value.value.vt != VT_BSTR)
        return -1;
    return AnsiLength(value.value.bstrVal, SysStringLen(value.value.bstrVal));
}

bool CXmlDocument::SetAttribute(const CXmlNode& node, const char* name, const char* text)
{
    CBstr attribute(name);
    CBstr content(text);
    if (node.Empty() || !attribute || !content)
        return false;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = content.Get();  // still owned by `content`
    return SUCCEEDED(node.Element()->setAttribute(attribute.Get(), value));
}

bool CXmlDocument::ToText(char* buffer, size_t size, size_t* length) const
{
    BSTR xml = nullptr;
    if (!m_document || FAILED(m_document->get_xml(&xml)) || !xml)
        return false;
    const UINT wide = SysStringLen(xml);
    const int bytes = AnsiLength(xml, wide);
    bool done = bytes >= 0;
    if (done && length)
        *length = static_cast<size_t>(bytes);
    if (done && buffer)
        done = CopyAnsi(xml, wide, buffer, size);
    SysFreeString(xml);
    return done;
}
