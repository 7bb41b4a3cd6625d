#pragma once

#include <windows.h>

#include <string>

// An ANSI string (Windows-1250 bytes in this program) with the operations the
// dialogs use. Never null: an empty string converts to "".
class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* text, int length) : m_text(text, static_cast<size_t>(length)) {}
    explicit CString(const std::string& text) : m_text(text) {}

    CString& operator=(const char* text);
    CString& operator+=(const char* text);
    CString& operator+=(const CString& text);
    CString& operator+=(char ch);

    // Loads a string resource from the resource module (AfxGetResourceHandle);
    // FALSE, and the string empty, when there is none. (LoadString is LoadStringA.)
    BOOL LoadString(UINT nID);
    // printf-style; the result replaces the contents.
    void Format(const char* format, ...);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    char GetAt(int index) const { return m_text[static_cast<size_t>(index)]; }
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    // A writable buffer of at least minLength characters plus the terminator;
    // ReleaseBuffer takes the length up to the first null (or the length given).
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    int Compare(const char* text) const;

private:
    std::string m_text;
};

CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, const char* right);
CString operator+(const char* left, const CString& right);
CString operator+(const CString& left, char right);
bool operator==(const CString& left, const CString& right);
bool operator==(const CString& left, const char* right);
bool operator==(const char* left, const CString& right);
bool operator!=(const CString& left, const CString& right);
bool operator!=(const CString& left, const char* right);
bool operator!=(const char* left, const CString& right);
bool operator<(const CString& left, const CString& right);
