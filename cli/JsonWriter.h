#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Writes indented JSON for scripts. Texts given to it are the engine's
// Windows-1250 bytes and come out as UTF-8; where they hold one of the texts
// the user gave (see MessageToUtf8), that part keeps its bytes.
class CJsonWriter {
public:
    explicit CJsonWriter(std::FILE* out, std::vector<std::string> given = {}) : m_out(out), m_given(std::move(given))
    {
    }
    ~CJsonWriter();

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(const std::string& name);
    void String(const std::string& text);
    // A path: as a text when it holds a given text, else its bytes as they
    // are when they are UTF-8, else as Windows-1250.
    void Path(const std::string& path);
    // A text already in UTF-8 (a line as the terminal shows it); one that is
    // not valid UTF-8 is taken as Windows-1250.
    void Utf8(const std::string& text);
    void Number(std::uint64_t value);
    void Bool(bool value);
    void Null();

    // Opens a command's report: "ok", "command", and after a failure "error"
    // with the run's first failure (its message, path and reason, each null
    // when not known). The command adds its fields and closes the object.
    void BeginReport(const char* command, bool ok);

    template <typename T>
    void Field(const std::string& name, const T& value)
    {
        Key(name);
        Write(value);
    }

private:
    void Write(const std::string& text) { String(text); }
    void Write(const char* text) { String(text); }
    void Write(bool value) { Bool(value); }
    template <typename T>
    void Write(T value)
    {
        Number(static_cast<std::uint64_t>(value));
    }

    void Quoted(const std::string& utf8);
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);
    void NewLine();

    std::FILE* m_out;
    std::vector<std::string> m_given;
    std::vector<bool> m_hasItems; // per open container
    bool m_afterKey = false;
};
