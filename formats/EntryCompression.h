#pragma once

#include "EntryReplacement.h"

#include <cstdint>
#include <functional>
#include <string>

class CFileStream;

// How an entry keeps its content, as the game reads it from the entry's
// 32-byte header (the same rule in both variants):
// - word 1 is the size of the stored payload;
// - word 6 is the size of the content: 0 when the payload is the content as it
//   is, else the payload is one zlib stream (RFC 1950, as zlib's compress
//   writes it) that inflates to exactly that many bytes;
// - word 0 of an entry where it repeats word 6 (what a patch entry of kind 1
//   sets) goes on repeating it; elsewhere word 0 is no size and stays.
// Every other header word belongs to the entry, whatever its content. A
// header below is the entry's 32 header bytes.

using ContentSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

bool IsCompressed(const std::uint8_t* header);

// Inflates the storedSize bytes at the stream's position into the sink, a
// bounded buffer at a time. False with problem set when they are no zlib stream
// of the header's content size; false with problem empty when reading or the
// sink failed.
bool InflatePayload(CFileStream& in, std::uint64_t storedSize, const std::uint8_t* header, const ContentSink& sink,
                    std::string& problem);

// One zlib stream held in memory: inflated only when it gives exactly
// expected bytes and ends where the data ends; expected is checked against a
// bound before memory is reserved.
bool InflateExactly(const std::string& data, std::size_t expected, std::string& content);
// Content as one zlib stream, as the game's entries keep it.
std::string Deflate(const std::string& content);

// The payload that stores content in an entry that had this header, and the
// header words set to match: compressed where the entry was (an empty content
// is stored as it is: it has no size to put in word 6).
std::string EncodeContent(const std::string& content, std::uint8_t* header);
