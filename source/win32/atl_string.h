// The framework's string class as the front end uses it: a growable text of chars (the
// front end is built without UNICODE) that converts to a C string wherever one is expected.
#ifndef KIV_ATL_STRING_H
#define KIV_ATL_STRING_H

#include <string>

class CString {
public:
    CString() {}
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* text, int length) : m_text(text ? text : "", text && length > 0 ? length : 0) {}

    CString& operator=(const char* text) { m_text.assign(text ? text : ""); return *this; }
    CString& operator+=(const char* text) { if (text) m_text.append(text); return *this; }
    CString& operator+=(const CString& other) { m_text.append(other.m_text); return *this; }
    CString& operator+=(char c) { m_text.push_back(c); return *this; }

    operator const char*() const { return m_text.c_str(); }
    int GetLength() const { return (int)m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    char GetAt(int index) const { return m_text[(size_t)index]; }

    // A writable buffer of at least minLength characters and a terminator; ReleaseBuffer
    // takes the text back up to the given length, or up to its terminator when that is -1.
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }

private:
    std::string m_text;
};

#endif
