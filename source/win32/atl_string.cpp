/*
 * Buffer access and formatting of CString over its std::string: GetBuffer hands out the string's
 * own storage, ReleaseBuffer trims it back, and Format measures and then writes.
 */
#include "atl_string.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

char* CString::GetBuffer(int minLength)
{
    if (minLength > (int)m_text.size()) m_text.resize((size_t)minLength);
    return &m_text[0];
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0 || newLength > (int)m_text.size()) newLength = (int)strnlen(m_text.c_str(), m_text.size());
    m_text.resize((size_t)newLength);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first pass only measures; the copy serves the second pass, because this list is used up.
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) length = 0;
    std::string text((size_t)length + 1, '\0');
    vsnprintf(&text[0], text.size(), format, again);
    va_end(again);
    text.resize((size_t)length);
    m_text.swap(text);
}
