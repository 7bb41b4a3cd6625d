/*
 * Emits JSON to a FILE stream token by token, indented by two spaces per level. m_hasItems holds
 * one flag per open container, telling whether a comma is due before its next value, and
 * m_afterKey marks that a key was just written so the value follows on the same line. Every value
 * writer calls BeforeValue first, and Open and Close push and pop the flags, so Begin and End
 * calls must pair up. Texts pass through MessageToUtf8 or PathToUtf8 before Quoted escapes them.
 */
#include "JsonWriter.h"

#include "CommandFailure.h"
#include "Cp1250.h"

// Ends the output with a newline and flushes, even when a report returned early.
CJsonWriter::~CJsonWriter()
{
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

void CJsonWriter::BeginObject()
{
    Open('{');
}

void CJsonWriter::EndObject()
{
    Close('}');
}

void CJsonWriter::BeginArray()
{
    Open('[');
}

void CJsonWriter::EndArray()
{
    Close(']');
}

void CJsonWriter::Key(const std::string& name)
{
    String(name);
    std::fputs(": ", m_out);
    m_afterKey = true;
}

void CJsonWriter::String(const std::string& text)
{
    Quoted(MessageToUtf8(text, m_given));
}

void CJsonWriter::Path(const std::string& path)
{
    // A path holding any non-empty given text is written as a String, so those bytes are kept.
    for (const std::string& part : m_given)
        if (!part.empty() && path.find(part) != std::string::npos)
            return String(path);
    Quoted(PathToUtf8(path));
}

void CJsonWriter::Utf8(const std::string& text)
{
    Quoted(PathToUtf8(text));
}

void CJsonWriter::Quoted(const std::string& utf8)
{
    BeforeValue();
    std::string quoted = "\"";
    for (char c : utf8) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    std::fputs((quoted + "\"").c_str(), m_out);
}

void CJsonWriter::Number(std::uint64_t value)
{
    BeforeValue();
    std::fprintf(m_out, "%llu", static_cast<unsigned long long>(value));
}

void CJsonWriter::Bool(bool value)
{
    BeforeValue();
    std::fputs(value ? "true" : "false", m_out);
}

void CJsonWriter::Null()
{
    BeforeValue();
    std::fputs("null", m_out);
}

void CJsonWriter::BeginReport(const char* command, bool ok)
{
    BeginObject();
    Field("ok", ok);
    Field("command", command);
    if (ok)
        return;
    // Used when no failure was recorded: "info failed", with null path and reason.
    const CommandFailure unknown = {std::string(command) + " failed", {}, {}};
    const CommandFailure& failure = FirstFailure() ? *FirstFailure() : unknown;
    Key("error");
    BeginObject();
    Key("message");
    Utf8(failure.message);
    Key("path");
    failure.path.empty() ? Null() : Path(failure.path);
    Key("reason");
    failure.reason.empty() ? Null() : Utf8(failure.reason);
    EndObject();
}

void CJsonWriter::BeforeValue()
{
    // A value right after a key gets neither comma nor new line.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasItems.empty())
        return;
    // The second and later values in a container get a comma, then each one starts on its own
    // indented line.
    if (m_hasItems.back())
        std::fputc(',', m_out);
    m_hasItems.back() = true;
    NewLine();
}

void CJsonWriter::Open(char bracket)
{
    BeforeValue();
    std::fputc(bracket, m_out);
    m_hasItems.push_back(false);
}

void CJsonWriter::Close(char bracket)
{
    const bool hadItems = m_hasItems.back();
    m_hasItems.pop_back();
    // An empty container closes on the same line, giving "[]" or "{}".
    if (hadItems)
        NewLine();
    std::fputc(bracket, m_out);
}

void CJsonWriter::NewLine()
{
    std::fputc('\n', m_out);
    for (std::size_t i = 0; i < m_hasItems.size(); ++i)
        std::fputs("  ", m_out);
}
