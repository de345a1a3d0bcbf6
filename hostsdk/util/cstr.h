// Host SDK, utility library: the host's owned text, as the plug-ins build and hand
// texts to the host. Depends on the standard C library only.
#pragma once

class CStr {
public:
    CStr();
    CStr(const char* text);  // NOLINT: the host converts texts implicitly
    CStr(const CStr& other);
    CStr& operator=(const CStr& other);
    CStr& operator=(const char* text);
    ~CStr();

    // Replaces the text with the formatted one, whatever its length.
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int Length() const;
    const char* data() const { return buf_; }
    operator const char*() const { return buf_; }  // NOLINT: the host's text conversion

private:
    char* buf_;
};

using TSTR = CStr;
